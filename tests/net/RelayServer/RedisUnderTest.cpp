/*
 * Runs a redis-server as a child process for a test. The constructor settles the port and the
 * folder, start() spawns the server and polls the port until a connection succeeds, and stop()
 * ends and reaps it. A pid_ of 0 means that no child is held, which is what lets start() and
 * stop() be called in turn on the same port and folder.
 */
#include "net/RelayServer/RedisUnderTest.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fernlow::testing {

namespace {

constexpr const char* program = "/usr/bin/redis-server";

bool answers(std::uint16_t port) {
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket(context);
    boost::system::error_code error;
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
    return !error;
}

} // namespace

bool RedisUnderTest::installed() { return ::access(program, X_OK) == 0; }

RedisUnderTest::RedisUnderTest(bool durable) : durable_(durable) {
    boost::asio::io_context context;
    // Port 0 lets the kernel pick a free port. The acceptor closes when the constructor returns,
    // which leaves the port for the server to bind.
    boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
    port_ = acceptor.local_endpoint().port();
    folder_ = std::filesystem::temp_directory_path() / ("fernlow-redis-" + std::to_string(::getpid()) + "-" + std::to_string(port_));
    std::filesystem::create_directories(folder_);
}

RedisUnderTest::~RedisUnderTest() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool RedisUnderTest::start() {
    if (pid_) return true;
    const std::string port = std::to_string(port_);
    const std::string folder = folder_.string();
    // The array holds bare pointers into port and folder, so both strings must live until
    // posix_spawn has returned.
    const char* argv[] = {program,     "--port",   port.c_str(), "--bind", "127.0.0.1", "--save", "", "--appendonly",
                          durable_ ? "yes" : "no", "--appendfsync", "always", "--dir", folder.c_str(), "--loglevel",
                          "warning",   nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawn(&pid_, program, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        // After a failed spawn the content of pid_ is unspecified; 0 keeps stop() from signalling
        // a process that is not ours.
        pid_ = 0;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answers(port_)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void RedisUnderTest::stop() {
    if (!pid_) return;
    ::kill(pid_, SIGTERM);
    // Waiting reaps the child and makes sure it has exited before a later start() binds the same
    // port.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
}

} // namespace fernlow::testing
