// The relay's program as a group starts it: one command and a small configuration, and a clean end on SIGTERM.
#include "Platform/ManualRunLoop.h"
#include "Platform/Net/BeastHttpClient.h"
#include "Platform/Net/NetworkThread.h"
#include "RelayServer/TicketBook.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the relay as a separate process and checks it from outside, through its sockets, exit
// status and log on stderr. Each test writes a configuration into a folder named by its own
// process id, starts the program on a port found free just before, waits until it serves, drives
// it, then sends SIGTERM and reaps it with waitpid before removing the folder. The later tests
// share helpers: startProgram launches, waitFor polls the log through fileText, RoomClient holds a
// seat in a room, and upgradeStatus and exchange make single raw requests. environ is handed to
// posix_spawn, so the relay inherits this process's environment.
extern char** environ;

namespace fernlow {
namespace {

// Binding to port 0 lets the kernel pick an unused port, which local_endpoint then reports. The
// acceptor closes on return, leaving the number for the relay to bind.
unsigned short freePort() {
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

// Polls /health through the platform's own HTTP client until it answers 200 or ten seconds pass,
// then ends the program and judges it by its exit status and by what it wrote to the log.
TEST(RelayProgramTest, StartsFromItsConfigurationAndStopsCleanlyOnSigterm) {
    const auto folder = std::filesystem::temp_directory_path() / ("fernlow-relay-program-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const unsigned short port = freePort();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the program is started.
    std::ofstream(folder / "relay.json") << R"({"listen": "127.0.0.1", "port": )" << port
                                          << R"(, "serverKey": ")" << std::string(64, '7') << R"("})";
    const std::string config = (folder / "relay.json").string();
    const std::string log = (folder / "relay.log").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child before the program begins, so even its first line on stderr
    // lands in the log. O_TRUNC starts the log empty, and 0600 keeps it to the current user.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {FERNLOW_RELAY_PROGRAM, "--config", config.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno, so 0 is the one value
    // that means success.
    ASSERT_EQ(posix_spawn(&pid, FERNLOW_RELAY_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The loop is declared outside the block below, so it outlives the network thread and the
    // client, and it stops being the main loop only after both are gone.
    platform::ManualRunLoop loop;
    platform::RunLoop::setMain(&loop);
    {
        platform::NetworkThread network;
        platform::BeastHttpClient http(network);
        std::optional<int> status;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // An empty optional compares unequal to 200, so the first round runs without a status.
        // Requests made before the relay listens fail and are simply tried again.
        while (status != 200 && std::chrono::steady_clock::now() < deadline) {
            std::optional<platform::Result<platform::HttpResponse>> answer;
            platform::HttpRequest request;
            request.url = "http://127.0.0.1:" + std::to_string(port) + "/health";
            request.timeout = 2;
            // The callback writes into the local answer by reference, so a round must not end
            // before it has run. The inner loop keeps pumping the run loop until then.
            http.send(request, [&](platform::Result<platform::HttpResponse> r) { answer.emplace(std::move(r)); });
            while (!answer) {
                loop.runPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // A failed request leaves status as it was; only a real response sets it, and a
            // response other than 200 also leads to another try.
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
    // True only if the process ended by exiting. Had SIGTERM kept its default action, the process
    // would count as killed by a signal and this would fail.
    EXPECT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 0);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_NE(text.str().find("Listening on 127.0.0.1:" + std::to_string(port)), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Stopped"), std::string::npos) << text.str();
    // The log must lack this text because the configuration above supplies a serverKey.
    EXPECT_EQ(text.str().find("tickets last only"), std::string::npos) << "the configured key is used";
    std::filesystem::remove_all(folder);
}

// Out of descriptors, with one address holding every connection it can: the relay waits between failed accepts
// instead of spinning, says so now and then rather than for every try, and serves again once they are gone.
TEST(RelayProgramTest, RunningOutOfDescriptorsNeitherSpinsNorFloodsTheLog) {
    const auto folder = std::filesystem::temp_directory_path() / ("fernlow-relay-fds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const unsigned short port = freePort();
    // The limit per address is set far above the 120 connections opened below, so that the
    // descriptors run out first and not the relay's own allowance for one address.
    std::ofstream(folder / "relay.json") << R"({"listen": "127.0.0.1", "port": )" << port
                                          << R"(, "limits": {"connectionsPerAddress": 100000}})";
    const std::string config = (folder / "relay.json").string();
    const std::string log = (folder / "relay.log").string();
    // Forks by hand instead of spawning, because the descriptor limit has to be set between fork
    // and exec, and posix_spawn has no attribute for resource limits.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Soft and hard limit are both 48, and both survive exec, so the relay cannot raise its
        // own limit again without privilege. Set in the child, they leave the test process free to
        // open its 120 sockets.
        const rlimit few{48, 48};
        ::setrlimit(RLIMIT_NOFILE, &few);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDERR_FILENO);
        ::execl(FERNLOW_RELAY_PROGRAM, FERNLOW_RELAY_PROGRAM, "--config", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    boost::asio::io_context context;
    const boost::asio::ip::tcp::endpoint relay(boost::asio::ip::make_address("127.0.0.1"), port);
    // Opens a new connection for every call, so true means the relay could accept one at that
    // moment. The socket closes on return and gives its descriptor back.
    const auto healthy = [&] {
        boost::asio::ip::tcp::socket socket(context);
        boost::system::error_code error;
        socket.connect(relay, error);
        if (error) return false;
        const std::string request = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
        boost::asio::write(socket, boost::asio::buffer(request), error);
        std::string answer(64, '\0');
        const std::size_t got = socket.read_some(boost::asio::buffer(answer), error);
        // The prefix "HTTP/1.1 200" is exactly 12 characters, which is why at most 12 are
        // compared. A failed read yields 0 bytes, hence an empty string and false.
        return answer.substr(0, std::min<std::size_t>(got, 12)) == "HTTP/1.1 200";
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!healthy() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(healthy()) << "the relay came up";

    {
        // The sockets live exactly as long as this block. Leaving it destroys the vector and
        // closes them all, which is what frees the relay's descriptors for the check that follows.
        std::vector<boost::asio::ip::tcp::socket> held;
        for (int i = 0; i < 120; ++i) {
            held.emplace_back(context);
            boost::system::error_code error;
            // The error is ignored on purpose: a connect can succeed from the kernel's listen
            // queue before the relay has accepted it, so success here says nothing about the
            // relay's descriptors. The log does.
            held.back().connect(relay, error);
        }
        // Time for repeated accept attempts. A line for each try would by now show up as far more
        // than the two that are allowed below.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::ifstream text(log);
        int failures = 0;
        // The comparison yields a bool, so each matching line adds 1 and any other adds 0.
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
    // RUSAGE_CHILDREN counts only children that have been waited for, so this has to come after
    // waitpid. It sums over all of them, including programs reaped by earlier tests in the same
    // process.
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    // User and system time together, with microseconds brought to seconds: 0 whole seconds with
    // 30000 and 20000 microseconds give 0.05.
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(cpu, 1.0) << "it waited rather than spun";
    std::filesystem::remove_all(folder);
}

// A room socket to the relay's program, spoken to as plainly as a test can.
class RoomClient {
public:
    // Connects and upgrades in one blocking step and reports failure through open() and status()
    // instead of throwing, so that a test can look at a refusal.
    RoomClient(boost::asio::io_context& context, unsigned short port, const std::string& room, const std::string& ticket)
        : ws_(context) {
        boost::system::error_code error;
        ws_.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
        // With no connection, open_ stays false and status_ stays 0, which no HTTP answer would
        // give.
        if (error) return;
        // The decorator is called while handshake builds the request, still inside this
        // constructor, so capturing room and ticket by reference is enough.
        ws_.set_option(boost::beast::websocket::stream_base::decorator([&](boost::beast::websocket::request_type& request) {
            request.set("X-Meadow", room);
            request.set(boost::beast::http::field::authorization, "Bearer " + ticket);
        }));
        boost::beast::websocket::response_type response;
        ws_.handshake(response, "127.0.0.1", "/v2", error);
        // The relay's response is kept even when it declines the upgrade: a full room leaves 429
        // here with open_ false, an accepted one 101 with open_ true.
        status_ = static_cast<int>(response.result_int());
        open_ = !error;
    }
    bool open() const { return open_; }
    int status() const { return status_; }
    // This overload takes no error code, so a failed write throws and fails the test.
    void write(const std::string& text) { ws_.write(boost::asio::buffer(text)); }
    // The texts read up to and with the first that ends with `last`.
    std::vector<std::string> readUntil(const std::string& last) {
        // Blocks until a matching text arrives or the connection ends. On an error the texts read
        // so far are returned, so the last one need not match and the result may be empty. A text
        // that never comes therefore means reading until the relay closes.
        std::vector<std::string> texts;
        while (true) {
            // A new buffer for each message, because read appends to what the buffer already holds
            // and texts would otherwise run together.
            boost::beast::flat_buffer buffer;
            boost::system::error_code error;
            ws_.read(buffer, error);
            if (error) return texts;
            texts.push_back(boost::beast::buffers_to_string(buffer.data()));
            if (texts.back().ends_with(last)) return texts;
        }
    }

private:
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
    int status_ = 0;
    bool open_ = false;
};

// A file that cannot be opened gives an empty string, so a log can be polled before the program
// has created it.
std::string fileText(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// Tests the condition before the first sleep, so one that already holds costs no time. After ten
// seconds it gives up with false, and the callers then print the log.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The relay's program with its log on stderr written to a file; 0 when it did not start.
pid_t startProgram(const std::string& config, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {FERNLOW_RELAY_PROGRAM, "--config", config.c_str(), nullptr};
    pid_t pid = 0;
    // The pid is reset on failure because posix_spawn leaves its value unspecified then. Callers
    // test for a pid above 0 before they signal it: kill with pid 0 would reach the test's own
    // process group.
    if (posix_spawn(&pid, FERNLOW_RELAY_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One plain HTTP exchange with the relay: the whole answer, headers and body.
std::string exchange(unsigned short port, const std::string& request) {
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket(context);
    boost::system::error_code error;
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
    if (error) return {};
    // If the write fails, error is set, the loop below is skipped and the answer stays empty.
    boost::asio::write(socket, boost::asio::buffer(request), error);
    std::string answer;
    std::array<char, 4096> chunk{};
    // Reads until an error, normally the end of the stream, so it returns only once the relay has
    // closed the connection. The last read adds 0 bytes.
    while (!error) {
        const std::size_t got = socket.read_some(boost::asio::buffer(chunk), error);
        answer.append(chunk.data(), got);
    }
    return answer;
}

// The status a room upgrade is answered with, read from the first bytes of the answer.
int upgradeStatus(unsigned short port, const std::string& room, const std::string& ticket) {
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket(context);
    boost::system::error_code error;
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
    if (error) return 0;
    // The upgrade is written by hand so the status line can be read directly, without a WebSocket
    // client. The socket closes on return, so a probe does not keep a seat in the room.
    const std::string request = "GET /v2 HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                                "X-Meadow: " + room + "\r\nAuthorization: Bearer " + ticket + "\r\n\r\n";
    boost::asio::write(socket, boost::asio::buffer(request), error);
    std::array<char, 64> answer{};
    const std::size_t got = socket.read_some(boost::asio::buffer(answer), error);
    const std::string line(answer.data(), got);
    // In "HTTP/1.1 429 ..." the status starts at index 9 and is three characters long, so at least
    // 12 are needed. Anything shorter or different gives 0, as does a failed connection.
    return line.starts_with("HTTP/1.1 ") && line.size() >= 12 ? std::stoi(line.substr(9, 3)) : 0;
}

// A group's relay host changes a limit and sends SIGHUP: the program goes on with its rooms, sockets and kept
// records, and the new limit holds from then on; a broken file is refused and the running configuration stays.
TEST(RelayProgramTest, SighupReloadsTheLimitsAndKeepsTheRooms) {
    const auto folder = std::filesystem::temp_directory_path() / ("fernlow-relay-hup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const unsigned short port = freePort();
    const std::string key(64, '7');
    // Writes beside the real file and renames over it, since a rename replaces the file in one
    // step and the relay reads either the old configuration or the new one, never half of one. The
    // limits text is pasted in as it stands, so a caller can append further top-level settings
    // after it.
    const auto writeConfig = [&](const std::string& limits) {
        std::ofstream(folder / "relay.json.new") << R"({"listen": "127.0.0.1", "port": )" << port
                                                  << R"(, "serverKey": ")" << key << R"(", "limits": )" << limits << "}";
        std::filesystem::rename(folder / "relay.json.new", folder / "relay.json");
    };
    writeConfig(R"({"socketsPerRoom": 2})");
    const std::string config = (folder / "relay.json").string();
    const std::string log = (folder / "relay.log").string();
    const pid_t pid = startProgram(config, log);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitFor([&] { return fileText(log).find("Listening on") != std::string::npos; })) << fileText(log);

    // The same key as in the configuration: 64 characters '7' are, as hexadecimal, 32 bytes of
    // 0x77. Sharing it lets the test issue tickets that the relay accepts.
    std::vector<std::uint8_t> serverKey(32, 0x77);
    const relay::TicketBook tickets(serverKey);
    const std::string room(64, 'a');
    boost::asio::io_context context;
    RoomClient first(context, port, room, tickets.issue(room));
    ASSERT_TRUE(first.open());
    ASSERT_FALSE(first.readUntil("ready").empty());
    // Takes the second of the two seats, so the probe below is one too many.
    RoomClient other(context, port, room, tickets.issue(room));
    ASSERT_TRUE(other.open());
    // Asks the relay to keep this text under a slot. A member who joins later is sent it before
    // "ready", which is how the test sees whether the room's records outlived the reload.
    first.write("keep:slot:600:kept-before");
    EXPECT_EQ(upgradeStatus(port, room, tickets.issue(room)), 429) << "two sockets per room at first";

    writeConfig(R"({"socketsPerRoom": 3})");
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    // The log only grows, so each wait in this test looks for a text that no earlier step has
    // produced. "Reloaded" could not serve again for the later signals.
    ASSERT_TRUE(waitFor([&] { return fileText(log).find("Reloaded") != std::string::npos; })) << fileText(log);
    RoomClient second(context, port, room, tickets.issue(room));
    ASSERT_TRUE(second.open()) << "the new limit lets a third socket in; status " << second.status();
    const auto replayed = second.readUntil("ready");
    // Exactly two texts: the kept record, then "ready". An empty room would have sent "ready"
    // alone.
    ASSERT_EQ(replayed.size(), 2u) << "the record kept before the reload is still there";
    EXPECT_TRUE(replayed.front().ends_with(":kept-before"));
    first.write("after");
    EXPECT_TRUE(second.readUntil(":after").back().ends_with(":after")) << "the first socket still speaks to its room";
    // The seats are now held by first, other and second, so this fourth socket is refused under
    // the new limit.
    EXPECT_EQ(upgradeStatus(port, room, tickets.issue(room)), 429) << "three, and no more";

    // Written straight into the file, cut off in the middle of the JSON, so that the reload meets
    // a configuration it cannot parse.
    std::ofstream(config) << "{\"port\": ";
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    ASSERT_TRUE(waitFor([&] { return fileText(log).find("was not reloaded") != std::string::npos; })) << fileText(log);
    // The store and port cannot change while running: said so, the rest applied.
    writeConfig(R"({"socketsPerRoom": 3}, "store": "redis://127.0.0.1:1")");
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    ASSERT_TRUE(waitFor([&] { return fileText(log).find("The store changes only with a restart") != std::string::npos; }))
        << fileText(log);
    // With WNOHANG, 0 means the child exists and has not ended. An exited program would return its
    // pid here.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "still running";
    // Both sockets date from before the refused reload and the store change, so a text passing
    // between them shows that neither step dropped the room.
    first.write("still");
    EXPECT_TRUE(second.readUntil(":still").back().ends_with(":still")) << "the memory store is still the one in use";

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int wait = 0;
    ASSERT_EQ(::waitpid(pid, &wait, 0), pid);
    EXPECT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 0);
    std::filesystem::remove_all(folder);
}

// The program of four threads, as its configuration asks: members admitted on different threads meet in their
// room with the memory store, the room's limit holds for all of them, and SIGTERM ends it at once.
TEST(RelayProgramTest, ServesOneRoomFromSeveralThreadsAndStopsPromptly) {
    const auto folder = std::filesystem::temp_directory_path() / ("fernlow-relay-threads-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const unsigned short port = freePort();
    const std::string config = (folder / "relay.json").string();
    std::ofstream(config) << R"({"listen": "127.0.0.1", "port": )" << port << R"(, "threads": 4, "serverKey": ")"
                          << std::string(64, '7') << R"(", "limits": {"socketsPerRoom": 4}})";
    const std::string log = (folder / "relay.log").string();
    const pid_t pid = startProgram(config, log);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitFor([&] { return fileText(log).find("Listening on") != std::string::npos; })) << fileText(log);
    EXPECT_NE(fileText(log).find("on 4 threads"), std::string::npos) << fileText(log);

    const relay::TicketBook tickets(std::vector<std::uint8_t>(32, 0x77));
    const std::string room(64, 'c');
    // Declared before the members, so it is destroyed after them; their sockets must not outlive
    // the context they were made with.
    boost::asio::io_context context;
    std::vector<std::unique_ptr<RoomClient>> members;
    for (int i = 0; i < 4; ++i) {
        members.push_back(std::make_unique<RoomClient>(context, port, room, tickets.issue(room)));
        ASSERT_TRUE(members.back()->open()) << "status " << members.back()->status();
        // Reading up to "ready" before the next member joins means that each has been fully
        // admitted, so all four are in the room before the first one writes.
        ASSERT_FALSE(members.back()->readUntil("ready").empty());
    }
    EXPECT_EQ(upgradeStatus(port, room, tickets.issue(room)), 429) << "four sockets in the room, whichever threads";
    members.front()->write("from the first");
    // The sender is among the members, so it must hear its own text as well. Earlier texts in a
    // socket's queue are skipped by readUntil.
    for (auto& member : members) {
        const auto heard = member->readUntil(":from the first");
        EXPECT_TRUE(!heard.empty() && heard.back().ends_with(":from the first"));
    }

    // The members answer the relay's closing handshake as they read on.
    std::vector<std::thread> readers;
    // No text ends this way, so each reader goes on until the connection closes. Reading is also
    // what makes the client side answer a close frame, and the main thread cannot do it while
    // blocked in waitpid. The captured references stay valid because members is not changed before
    // the joins.
    for (auto& member : members) readers.emplace_back([&member] { member->readUntil("\nnever"); });
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int wait = 0;
    ASSERT_EQ(::waitpid(pid, &wait, 0), pid);
    for (auto& reader : readers) reader.join();
    // Taken after the joins, so the one second covers both the program's exit and the end of all
    // four connections.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 1.0);
    EXPECT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 0);
    std::filesystem::remove_all(folder);
}

// A Prometheus scrape of the running program: every sample parses and belongs to a family with its HELP and TYPE,
// the numbers follow what the rooms did, and nothing names a room or an address.
TEST(RelayProgramTest, MetricsTellTheRoomsAndRefusalsToALocalScraperOnly) {
    const auto folder = std::filesystem::temp_directory_path() / ("fernlow-relay-metrics-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const unsigned short port = freePort();
    std::ofstream(folder / "relay.json") << R"({"listen": "127.0.0.1", "port": )" << port << R"(, "serverKey": ")"
                                          << std::string(64, '7') << R"(", "limits": {"socketsPerRoom": 2}})";
    const std::string log = (folder / "relay.log").string();
    const pid_t pid = startProgram((folder / "relay.json").string(), log);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitFor([&] { return fileText(log).find("Listening on") != std::string::npos; })) << fileText(log);

    const relay::TicketBook tickets(std::vector<std::uint8_t>(32, 0x77));
    const std::string room(64, 'b');
    boost::asio::io_context context;
    RoomClient first(context, port, room, tickets.issue(room));
    RoomClient second(context, port, room, tickets.issue(room));
    ASSERT_TRUE(first.open() && second.open());
    // Reading up to "ready", and below up to the record itself, makes sure that the relay has done
    // this work before its numbers are scraped.
    first.readUntil("ready");
    second.readUntil("ready");
    first.write("keep:slot:600:hello");
    second.readUntil(":hello");
    EXPECT_EQ(upgradeStatus(port, room, tickets.issue(room)), 429);
    // The room is still full here, yet the answer is 401 and not 429, so a bad ticket is counted
    // under its own reason.
    EXPECT_EQ(upgradeStatus(port, room, "not-a-ticket"), 401);

    const std::string answer = exchange(port, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_NE(answer.find("text/plain; version=0.0.4"), std::string::npos) << answer;
    // The body starts after the blank line that ends the headers; 4 is the length of that
    // separator.
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    EXPECT_EQ(body.find(room), std::string::npos) << "no room id";
    EXPECT_EQ(body.find("127.0.0.1"), std::string::npos) << "no address";

    // Group 1 is the name, group 2 the labels with their braces, group 3 the last further label,
    // and group 4 the value. Unlabelled samples leave group 2 empty.
    const std::regex sample(R"(([a-z_]+)(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? (-?[0-9.e+-]+|\+Inf|NaN))");
    const std::regex help(R"(# HELP ([a-z_]+) .+)");
    const std::regex type(R"(# TYPE ([a-z_]+) (counter|gauge|histogram|summary))");
    std::map<std::string, std::string> types;
    std::set<std::string> helped;
    std::map<std::string, double> values;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, help)) {
            helped.insert(match[1]);
        } else if (std::regex_match(line, match, type)) {
            types[match[1]] = match[2];
        } else {
            ASSERT_TRUE(std::regex_match(line, match, sample)) << "not a sample: " << line;
            std::string family = match[1];
            // Histogram samples carry a suffix that their HELP and TYPE lines lack:
            // fernlow_relay_store_seconds_bucket is cut to fernlow_relay_store_seconds. A name
            // already known as a family is left whole, even if it ends in one of these.
            for (const char* suffix : {"_bucket", "_sum", "_count"}) {
                if (!types.contains(family) && family.ends_with(suffix)) family.resize(family.size() - std::strlen(suffix));
            }
            // The maps hold only what earlier lines declared, so this also checks the order: a
            // HELP or TYPE after its first sample fails.
            EXPECT_TRUE(types.contains(family) && helped.contains(family)) << "HELP and TYPE before " << line;
            // The key is name plus labels as printed, such as
            // fernlow_relay_refusals_total{reason="limit"}, so lookups below must give labels in
            // the relay's own order. stod also reads +Inf and NaN.
            values[std::string(match[1]) + std::string(match[2])] = std::stod(match[4]);
        }
    }
    // Looking up a missing sample creates it as 0, so a metric that was not printed fails these
    // checks as a wrong number would.
    EXPECT_EQ(values["fernlow_relay_rooms"], 1);
    EXPECT_EQ(values["fernlow_relay_members"], 2);
    EXPECT_GE(values["fernlow_relay_deliveries_total"], 4) << "two readies and the record to both";
    EXPECT_EQ(values[R"(fernlow_relay_refusals_total{reason="limit"})"], 1);
    EXPECT_EQ(values[R"(fernlow_relay_refusals_total{reason="ticket"})"], 1);
    EXPECT_EQ(types["fernlow_relay_store_seconds"], "histogram");
    // At least one replay for each of the two members who joined; the single keep is the one
    // record written above.
    EXPECT_GE(values[R"(fernlow_relay_store_seconds_count{operation="replay"})"], 2);
    EXPECT_EQ(values[R"(fernlow_relay_store_seconds_count{operation="keep"})"], 1);
    // Histogram buckets are cumulative, so the +Inf bucket has to equal the count of the same
    // operation.
    EXPECT_EQ(values[R"(fernlow_relay_store_seconds_bucket{operation="keep",le="+Inf"})"], 1);

    // This request also comes over loopback, so the forwarding header is the only difference from
    // the scrape that was answered with 200.
    const std::string proxied = exchange(port, "GET /metrics HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 203.0.113.9\r\n\r\n");
    EXPECT_TRUE(proxied.starts_with("HTTP/1.1 404")) << "a request through a proxy is not shown the numbers";

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace fernlow
