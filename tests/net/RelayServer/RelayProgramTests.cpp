// The relay's program as a group starts it: one command and a small configuration, and a clean end on SIGTERM.
#include "Platform/ManualRunLoop.h"
#include "Platform/Net/BeastHttpClient.h"
#include "Platform/Net/NetworkThread.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fernlow {
namespace {

unsigned short freePort() {
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

TEST(RelayProgramTest, StartsFromItsConfigurationAndStopsCleanlyOnSigterm) {
    const auto folder = std::filesystem::temp_directory_path() / ("fernlow-relay-program-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const unsigned short port = freePort();
    std::ofstream(folder / "relay.json") << R"({"listen": "127.0.0.1", "port": )" << port
                                          << R"(, "serverKey": ")" << std::string(64, '7') << R"("})";
    const std::string config = (folder / "relay.json").string();
    const std::string log = (folder / "relay.log").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {FERNLOW_RELAY_PROGRAM, "--config", config.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, FERNLOW_RELAY_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    platform::ManualRunLoop loop;
    platform::RunLoop::setMain(&loop);
    {
        platform::NetworkThread network;
        platform::BeastHttpClient http(network);
        std::optional<int> status;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (status != 200 && std::chrono::steady_clock::now() < deadline) {
            std::optional<platform::Result<platform::HttpResponse>> answer;
            platform::HttpRequest request;
            request.url = "http://127.0.0.1:" + std::to_string(port) + "/health";
            request.timeout = 2;
            http.send(request, [&](platform::Result<platform::HttpResponse> r) { answer.emplace(std::move(r)); });
            while (!answer) {
                loop.runPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (*answer) status = answer->value().status;
            if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(status, 200) << "the relay answers its health check";
        network.stop();
    }
    platform::RunLoop::setMain(nullptr);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int wait = 0;
    ASSERT_EQ(::waitpid(pid, &wait, 0), pid);
    EXPECT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 0);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_NE(text.str().find("Listening on 127.0.0.1:" + std::to_string(port)), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Stopped"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("tickets last only"), std::string::npos) << "the configured key is used";
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace fernlow
