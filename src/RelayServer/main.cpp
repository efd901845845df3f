/*
 * Turns the command line into one of three jobs: checking a configuration, printing a ticket, or
 * serving until a signal stops the relay. To serve, it loads the configuration, builds the store
 * and the server, listens, arms the signal waits and reports readiness before it enters run. The
 * signal handlers wait on the server's context and refer to locals of main, which outlive the run.
 * The exit status is 2 for a wrong command line and 1 for a configuration or port that fails.
 */
#include "Platform/Log.h"
#include "Platform/ServiceNotify.h"
#include "RelayServer/RelayConfig.h"
#include "RelayServer/RelayServer.h"

#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace fernlow;

constexpr std::string_view usageText =
    "Usage: fernlow-relay [--config FILE]\n"
    "       fernlow-relay --check-config FILE\n"
    "       fernlow-relay --config FILE --ticket v2|v3 ROOM\n"
    "Serves the relay rooms and the pairing service of Fernlow as the configuration says (without one: plain\n"
    "WebSockets on 127.0.0.1:8443, rooms in memory).\n"
    "\n"
    "  --config FILE        read the configuration from FILE (JSON; see fernlow-relay(8))\n"
    "  --check-config FILE  read FILE, say what is wrong with it, and exit: 0 when it can be served\n"
    "  --ticket v2|v3 ROOM  print an access ticket for a room, signed with the configuration's serverKey, for an\n"
    "                       account service that hands out \"/v3\" tickets itself\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n";

// Returns the exit status, so that main can print the problem and leave in one statement.
int refuse(std::string_view problem) {
    std::cerr << "fernlow-relay: " << problem << "\nTry \"fernlow-relay --help\" for the options.\n";
    return 2;
}

// What --check-config adds to the reading itself: the files the configuration names must be readable by whoever
// checks, which is the service's own user when it runs as the service.
std::optional<std::string> unreadableFile(const relay::RelayConfig& config) {
    // The certificate is tried before the key, and the first failure is the one reported. The
    // pairs hold pointers, which spares copying the paths.
    for (const auto& [name, path] : {std::pair{"certificate", &config.certificate}, std::pair{"key", &config.key}}) {
        if (path->empty()) continue;
        // Only opening the file is tried; its contents are not looked at.
        if (!std::ifstream(*path)) return "The " + std::string(name) + " file " + *path + " cannot be read";
    }
    return std::nullopt;
}

// A notification that fails is logged and goes no further, so the relay carries on without it.
void tellServiceManager(std::string_view state) {
    if (auto told = platform::ServiceNotify::tell(state); !told) platform::logWarning("relay", told.error().message);
}

} // namespace

int main(int argc, char** argv) {
    std::string configPath;
    std::optional<std::string> checkPath;
    std::optional<std::pair<std::string, std::string>> ticket;
    // Help and version act as soon as they are met: a wrong option before them is still refused,
    // one after them is never read. When --config is repeated, the last file counts.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << usageText;
            return 0;
        } else if (argument == "--version") {
            std::cout << "fernlow-relay " << FERNLOW_VERSION << "\n";
            return 0;
        } else if (argument == "--config" || argument == "--check-config") {
            if (i + 1 >= argc) return refuse(std::string(argument) + " needs a file");
            if (argument == "--config") configPath = argv[++i];
            else checkPath = argv[++i];
        } else if (argument == "--ticket") {
            // Two values must follow: with --ticket at i = 1, argc has to be at least 4. Checking
            // first keeps both reads below inside argv.
            if (i + 2 >= argc) return refuse("--ticket needs v2 or v3 and a room id");
            ticket = std::pair{std::string(argv[i + 1]), std::string(argv[i + 2])};
            i += 2;
        } else {
            return refuse("unknown option \"" + std::string(argument) + "\"");
        }
    }
    // Handled ahead of the normal load, so that problems go to standard error under the file's
    // name instead of to the log.
    if (checkPath) {
        if (!configPath.empty() || ticket) return refuse("--check-config goes alone");
        auto checked = relay::RelayConfig::load(*checkPath);
        std::optional<std::string> problem;
        if (!checked) problem = checked.error().message;
        else problem = unreadableFile(checked.value());
        if (problem) {
            std::cerr << *checkPath << ": " << *problem << "\n";
            return 1;
        }
        std::cout << *checkPath << ": the configuration can be served\n";
        return 0;
    }
    // The default configuration is wrapped in a Result so that both branches have one type and
    // share the error check below.
    auto config = configPath.empty() ? platform::Result<relay::RelayConfig>(relay::RelayConfig{})
                                     : relay::RelayConfig::load(configPath);
    if (!config) {
        platform::logError("relay", config.error().message);
        return 1;
    }
    if (ticket) {
        // An empty key is turned away here with a usage message, ahead of the TicketBook
        // constructor, which calls fatal on one. The room is checked too, since issue would sign
        // any text.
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

    // Must come before the next line, which moves the configuration into the server.
    auto makeStore = relay::RelayServer::configuredStore(config.value());
    relay::RelayServer server(std::move(config).value(), std::move(makeStore));
    const auto port = server.listen();
    if (!port) {
        platform::logError("relay", port.error().message);
        return 1;
    }
    boost::asio::signal_set signals(server.context(), SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code& code, int) {
        // An error code means that the wait was cancelled, for example because the signal set is
        // being destroyed, and not that a signal came.
        if (code) return;
        tellServiceManager("STOPPING=1");
        server.stop();
    });
    // SIGHUP reads the configuration again instead of ending the process, which would lose the rooms in memory.
    boost::asio::signal_set hangups(server.context(), SIGHUP);
    // One async_wait delivers one signal, so the handler arms the next wait itself once the reload
    // is done; without that, a second SIGHUP would have no effect. It is a named std::function
    // because the inner lambda has to call it again, and it is captured by reference, so it must
    // stay alive while the server runs.
    std::function<void()> awaitHangup = [&] {
        hangups.async_wait([&](const boost::system::error_code& code, int) {
            if (code) return;
            tellServiceManager("RELOADING=1");
            server.reload(configPath);
            // Ends the reload announced by RELOADING=1; until this arrives the service manager
            // takes the relay to be still reloading.
            tellServiceManager("READY=1");
            awaitHangup();
        });
    };
    awaitHangup();
    // The service manager counts the relay as started once it listens: its clients can connect from here on.
    tellServiceManager("READY=1\nSTATUS=Listening on port " + std::to_string(port.value()));
    server.run();
    platform::logInfo("relay", "Stopped");
    return 0;
}
