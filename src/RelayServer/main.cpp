#include "Platform/Log.h"
#include "RelayServer/RelayConfig.h"
#include "RelayServer/RelayServer.h"

#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <iostream>
#include <string>
#include <string_view>

namespace {

using namespace fernlow;

int usage() {
    std::cerr << "usage: fernlow-relay [--config FILE]\n"
                 "       fernlow-relay --config FILE --ticket v2|v3 ROOM\n"
                 "Serves the relay rooms and the pairing service as the configuration says (defaults: plain\n"
                 "WebSockets on 127.0.0.1:8443). --ticket prints an access ticket for a room, signed with the\n"
                 "configuration's serverKey, for an account service that hands out \"/v3\" tickets itself.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string configPath;
    std::optional<std::pair<std::string, std::string>> ticket;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--config" && i + 1 < argc) {
            configPath = argv[++i];
        } else if (argument == "--ticket" && i + 2 < argc) {
            ticket = std::pair{std::string(argv[i + 1]), std::string(argv[i + 2])};
            i += 2;
        } else {
            return usage();
        }
    }
    auto config = configPath.empty() ? platform::Result<relay::RelayConfig>(relay::RelayConfig{})
                                     : relay::RelayConfig::load(configPath);
    if (!config) {
        platform::logError("relay", config.error().message);
        return 1;
    }
    if (ticket) {
        if (config.value().serverKey.empty() || (ticket->first != "v2" && ticket->first != "v3") ||
            !relay::TicketBook::isRoom(ticket->second)) {
            std::cerr << "--ticket needs a configuration with a serverKey, v2 or v3, and a room id of 64 "
                         "lowercase hexadecimal digits\n";
            return 2;
        }
        const relay::TicketBook book(config.value().serverKey);
        std::cout << book.issue(ticket->second, ticket->first == "v2" ? relay::TicketBook::Scope::room
                                                                        : relay::TicketBook::Scope::accountPair)
                  << "\n";
        return 0;
    }
    // A client that goes away mid-write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    auto makeStore = relay::RelayServer::configuredStore(config.value());
    relay::RelayServer server(std::move(config).value(), std::move(makeStore));
    const auto port = server.listen();
    if (!port) {
        platform::logError("relay", port.error().message);
        return 1;
    }
    boost::asio::signal_set signals(server.context(), SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code& code, int) {
        if (!code) server.stop();
    });
    server.run();
    platform::logInfo("relay", "Stopped");
    return 0;
}
