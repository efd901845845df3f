// The relay's command line as a host runs it from a shell or from its service unit: the answers to --help, --version
// and a wrong option, the configuration check, unknown keys refused, and the service manager told when it is ready
// and when it stops.
#include "RelayServer/RelayConfig.h"
#include "unit/Platform/ProgramRun.h"
#include "unit/Platform/TemporaryFolder.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fernlow {
namespace {

using platform::testing::ProgramRun;
using platform::testing::TemporaryFolder;
using relay::RelayConfig;

// The stream is a temporary, so the file is flushed and closed at the end of that statement,
// before a program is given its path.
std::string write(const TemporaryFolder& folder, const std::string& name, const std::string& text) {
    std::ofstream(folder / name) << text;
    return (folder / name).string();
}

// Runs the real program once for each row and compares its exit code and output: 0 for an answer,
// 2 for a command line it cannot use, 1 for a configuration it refuses.
TEST(RelayCommandLine, AnswersEveryOptionWithItsExitCode) {
    TemporaryFolder folder;
    const std::string good = write(folder, "good.json", R"({"listen": "127.0.0.1", "port": 0})");
    const std::string misspelt = write(folder, "misspelt.json", R"({"listen": "127.0.0.1", "prot": 9000})");
    const std::string badLimit = write(folder, "limit.json", R"({"limits": {"socketsPerRom": 3}})");
    const std::string fourThreads = write(folder, "threads.json", R"({"listen": "127.0.0.1", "threads": 4})");
    const std::string noThreads = write(folder, "nothreads.json", R"({"listen": "127.0.0.1", "threads": 0})");
    const std::string tooManyThreads = write(folder, "manythreads.json", R"({"threads": 65})");
    // The path is spliced in between two raw strings because the folder is only known at run time.
    // The file is never created, and the message has to name it.
    const std::string noCertificate = write(folder, "cert.json", R"({"listen": "::", "certificate": ")" +
                                                                     (folder / "missing.pem").string() +
                                                                     R"(", "key": "/dev/null"})");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string onStdout; // empty: nothing on standard output
        std::string onStderr; // empty: standard error is not looked at
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: fernlow-relay", ""},
        {{"-h"}, 0, "--check-config FILE", ""},
        {{"--version"}, 0, std::string("fernlow-relay ") + FERNLOW_EXPECTED_VERSION + "\n", ""},
        {{"--frobnicate"}, 2, "", "unknown option \"--frobnicate\""},
        {{"--config"}, 2, "", "--config needs a file"},
        {{"--check-config"}, 2, "", "--check-config needs a file"},
        {{"--ticket", "v2"}, 2, "", "--ticket needs"},
        {{"--check-config", good}, 0, "can be served", ""},
        {{"--check-config", misspelt}, 1, "", "Unknown key \"prot\" in the configuration"},
        {{"--check-config", badLimit}, 1, "", "Unknown key \"socketsPerRom\" under \"limits\""},
        {{"--check-config", fourThreads}, 0, "can be served", ""},
        {{"--check-config", noThreads}, 1, "", "\"threads\" must be a whole number from 1 to 64"},
        {{"--check-config", tooManyThreads}, 1, "", "\"threads\" must be a whole number from 1 to 64"},
        {{"--check-config", noCertificate}, 1, "", "missing.pem cannot be read"},
        {{"--check-config", (folder / "absent.json").string()}, 1, "", "cannot be read"},
        {{"--check-config", good, "--config", good}, 2, "", "goes alone"},
        {{"--config", misspelt}, 1, "", "\"prot\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        // NOTIFY_SOCKET gets no value here, so that a notification socket in the environment of
        // the test run plays no part.
        const ProgramRun run = ProgramRun::of(FERNLOW_RELAY_PROGRAM, c.arguments, {{"NOTIFY_SOCKET", std::nullopt}});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // An empty expectation is strict: a refusal must leave standard output empty. A text that
        // is given only has to occur somewhere in the output.
        if (c.onStdout.empty()) {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_NE(run.out.find(c.onStdout), std::string::npos) << run.out;
        }
        if (!c.onStderr.empty()) {
            EXPECT_NE(run.err.find(c.onStderr), std::string::npos) << run.err;
        }
    }
}

TEST(RelayConfigKeys, RefusesEveryKeyTheReaderDoesNotKnow) {
    // A server key is written as 64 hex digits for 32 bytes, so 64 times 'a' is well formed and
    // cannot be what fails the parse.
    const std::string key = std::string(64, 'a');
    // Every key the reader knows, at both levels, is taken.
    const auto known = RelayConfig::parse(R"({"listen": "127.0.0.1", "port": 1, "certificate": "", "key": "",
        "serverKey": ")" + key + R"(", "store": "memory", "threads": 2, "limits": {"messageBytes": 4096, "messagesPerSecond": 5,
        "messageBurst": 9, "outgoingMessages": 64, "socketsPerRoom": 4, "socketsPerAddress": 4, "upgradesPerMinute": 9,
        "keptPerRoom": 8, "keptBytesPerRoom": 8192, "keptBytesTotal": 8192, "longestKeep": 60, "codeSeconds": 60,
        "createsPerHour": 3, "claimsPerMinute": 3, "failedClaimsPerHour": 3, "pongSeconds": 5}})");
    ASSERT_TRUE(known) << known.error().message;

    struct Case {
        const char* json;
        const char* named;
    };
    // The rows differ from known keys by a capital, a missing letter or an empty name, so a lookup
    // that ignored case or passed over strangers would fail here. The error must also list the
    // known keys.
    const Case cases[] = {
        {R"({"Listen": "127.0.0.1"})", "\"Listen\" in the configuration"},
        {R"({"listen": "127.0.0.1", "limit": {}})", "\"limit\" in the configuration"},
        {R"({"limits": {"socketsPerRoom": 4, "socketPerAddress": 2}})", "\"socketPerAddress\" under \"limits\""},
        {R"({"limits": {"": 1}})", "\"\" under \"limits\""},
        {R"({"comment": "a note to self"})", "\"comment\""},
    };
    for (const Case& c : cases) {
        const auto parsed = RelayConfig::parse(c.json);
        ASSERT_FALSE(parsed) << c.json;
        EXPECT_NE(parsed.error().message.find(c.named), std::string::npos) << parsed.error().message;
        EXPECT_NE(parsed.error().message.find("known: "), std::string::npos) << parsed.error().message;
    }
}

// A datagram socket in a private folder, standing in for the service manager's notification socket.
class NotifySocket {
public:
    // Binding happens in the constructor, so the socket is there before the relay is started.
    // SOCK_CLOEXEC keeps the descriptor from staying open in the relay after the exec.
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the copy stops one byte short of the array, so the path
        // stays terminated; a longer path would be cut.
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~NotifySocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool bound() const { return bound_; }
    // The next message, or empty when none comes within the time.
    std::string next(int milliseconds) {
        pollfd wait{fd_, POLLIN, 0};
        // poll() gives 1 when the descriptor has something to report, 0 when the time is up and -1
        // on an error; the last two both read as no message.
        if (::poll(&wait, 1, milliseconds) != 1) return {};
        char buffer[4096];
        // A datagram socket hands over one whole message for each recv(), so two notifications
        // never run together in one answer.
        const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

// Forks and executes the relay by hand instead of through ProgramRun, because the test has to
// signal it while it is still running.
TEST(RelayService, TellsTheServiceManagerWhenReadyAndWhenStopping) {
    TemporaryFolder folder;
    NotifySocket manager((folder / "notify").string());
    ASSERT_TRUE(manager.bound());
    const std::string config = write(folder, "relay.json", R"({"listen": "127.0.0.1", "port": 0})");

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child only sets its environment and executes the relay. Should that fail, _exit() leaves
    // without running the destructors and test teardown it inherited from the parent, and 127
    // shows up in the wait status below.
    if (pid == 0) {
        ::setenv("NOTIFY_SOCKET", (folder / "notify").c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        ::execl(FERNLOW_RELAY_PROGRAM, FERNLOW_RELAY_PROGRAM, "--config", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waiting for this message before sending SIGTERM matters: a signal that came earlier could
    // end the process before its handling is in place. Port 0 in the configuration means the port
    // is not known beforehand, so only the text in front of the number is compared.
    const std::string ready = manager.next(10000);
    EXPECT_NE(ready.find("READY=1"), std::string::npos) << ready;
    EXPECT_NE(ready.find("STATUS=Listening on port "), std::string::npos) << ready;
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Compared as a whole, so the relay must send this word as a message of its own.
    EXPECT_EQ(manager.next(10000), "STOPPING=1");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The relay has to end by itself with 0; a process killed by the signal fails WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace fernlow
