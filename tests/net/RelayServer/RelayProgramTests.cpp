// The relay's program as a group starts it: one command and a small configuration, and a clean end on SIGTERM.
#include "Platform/ManualRunLoop.h"
#include "Platform/Net/BeastHttpClient.h"
#include "Platform/Net/NetworkThread.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Out of descriptors, with one address holding every connection it can: the relay waits between failed accepts
// instead of spinning, says so now and then rather than for every try, and serves again once they are gone.
TEST(RelayProgramTest, RunningOutOfDescriptorsNeitherSpinsNorFloodsTheLog) {
    const auto folder = std::filesystem::temp_directory_path() / ("fernlow-relay-fds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const unsigned short port = freePort();
    std::ofstream(folder / "relay.json") << R"({"listen": "127.0.0.1", "port": )" << port
                                          << R"(, "limits": {"connectionsPerAddress": 100000}})";
    const std::string config = (folder / "relay.json").string();
    const std::string log = (folder / "relay.log").string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit few{48, 48};
        ::setrlimit(RLIMIT_NOFILE, &few);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDERR_FILENO);
        ::execl(FERNLOW_RELAY_PROGRAM, FERNLOW_RELAY_PROGRAM, "--config", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    boost::asio::io_context context;
    const boost::asio::ip::tcp::endpoint relay(boost::asio::ip::make_address("127.0.0.1"), port);
    const auto healthy = [&] {
        boost::asio::ip::tcp::socket socket(context);
        boost::system::error_code error;
        socket.connect(relay, error);
        if (error) return false;
        const std::string request = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
        boost::asio::write(socket, boost::asio::buffer(request), error);
        std::string answer(64, '\0');
        const std::size_t got = socket.read_some(boost::asio::buffer(answer), error);
        return answer.substr(0, std::min<std::size_t>(got, 12)) == "HTTP/1.1 200";
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!healthy() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(healthy()) << "the relay came up";

    {
        std::vector<boost::asio::ip::tcp::socket> held;
        for (int i = 0; i < 120; ++i) {
            held.emplace_back(context);
            boost::system::error_code error;
            held.back().connect(relay, error);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::ifstream text(log);
        int failures = 0;
        for (std::string line; std::getline(text, line);) failures += line.find("Accepting a connection failed") != std::string::npos;
        EXPECT_GE(failures, 1) << "the descriptors ran out";
        EXPECT_LE(failures, 2) << "one line now and then, not one for every try";
    }
    const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!healthy() && std::chrono::steady_clock::now() < again) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(healthy()) << "the relay serves again once the connections are gone";

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int wait = 0;
    ASSERT_EQ(::waitpid(pid, &wait, 0), pid);
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(cpu, 1.0) << "it waited rather than spun";
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace fernlow
