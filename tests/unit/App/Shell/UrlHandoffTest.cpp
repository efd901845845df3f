/*
 * Tests how a later start of the program passes its arguments to the one already running. The
 * first two tests cover the message format and its limits without any socket. The others give
 * several hand-off objects the same temporary folder, where a lock file decides who runs and a
 * socket beside it carries the message. The running object answers from the event loop of the
 * test's thread, so a claim that waits for it has to be made on another thread while this one
 * keeps handling events.
 */
#include "unit/App/AppTestSupport.h"

#include "Platform/Qt/QtUrlHandoff.h"
#include "Platform/UrlHandoff.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace fernlow::platform {
namespace {

using app::testing::TemporaryFolder;
using Arguments = UrlHandoff::Arguments;

TEST(UrlHandoff, MessagesCarryEveryArgumentExactly) {
    // No arguments and one empty argument are different messages and must stay so after decoding.
    // The last row also holds an argument of exactly the greatest length allowed.
    const Arguments cases[] = {
        {},
        {""},
        {"--open-window"},
        {"com.quorrin.fernlow://signin/abc", "", "草地 meadow", std::string(UrlHandoff::maxArgumentBytes, 'x')},
    };
    for (const Arguments& arguments : cases) {
        std::optional<Arguments> decoded = UrlHandoff::decode(UrlHandoff::encode(arguments));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, arguments);
    }
}

TEST(UrlHandoff, RefusesWhatIsNotAWholeMessageWithinTheLimits) {
    std::string whole = UrlHandoff::encode({"a", "b"});
    EXPECT_FALSE(UrlHandoff::decode(""));
    EXPECT_FALSE(UrlHandoff::decode("hello\n"));
    EXPECT_FALSE(UrlHandoff::decode(whole.substr(0, whole.size() - 1))) << "cut short";
    EXPECT_FALSE(UrlHandoff::decode("fernlow-handoff 2\na")) << "another version";
    // encode() still builds a message that breaks the limits, and it is decode() that refuses it.
    // One byte or one argument too many is enough, while exactly maxArguments passes below.
    EXPECT_FALSE(UrlHandoff::decode(UrlHandoff::encode({std::string(UrlHandoff::maxArgumentBytes + 1, 'x')})));
    EXPECT_FALSE(UrlHandoff::decode(UrlHandoff::encode(Arguments(UrlHandoff::maxArguments + 1, "x"))));
    EXPECT_FALSE(UrlHandoff::decode(UrlHandoff::encode({"\xff\xfe"}))) << "not UTF-8";
    EXPECT_TRUE(UrlHandoff::decode(UrlHandoff::encode(Arguments(UrlHandoff::maxArguments, "x"))));

    EXPECT_TRUE(UrlHandoff::withinLimits({"a"}));
    // The explicit length of 3 keeps the zero byte and the b after it; built from the literal
    // alone, the string would end at the a and be within the limits.
    EXPECT_FALSE(UrlHandoff::withinLimits({std::string("a\0b", 3)}));
    // Many arguments each within its own limit may still make too long a message.
    EXPECT_FALSE(UrlHandoff::withinLimits(Arguments(UrlHandoff::maxArguments, std::string(2000, 'x'))));
}

class QtUrlHandoffTest : public ::testing::Test {
protected:
    // The application must exist before a hand-off object can be served by the event loop.
    void SetUp() override { app::testing::application(); }
    TemporaryFolder folder;
};

TEST_F(QtUrlHandoffTest, ALaterStartHandsItsArgumentsToTheRunningOne) {
    QtUrlHandoff running(folder.path());
    ASSERT_EQ(running.claim({"--no-welcome"}).value(), UrlHandoff::Claim::running);
    EXPECT_TRUE(running.isRunningInstance());
    struct stat status {};
    ASSERT_EQ(::stat(running.socketPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // The mask 077 covers the permission bits of the group and of others, so any access for them
    // makes the result nonzero.
    EXPECT_EQ(status.st_mode & 077, 0u) << "the socket is the user's alone";

    std::vector<Arguments> received;
    running.setOnArguments([&](Arguments arguments) { received.push_back(std::move(arguments)); });

    // Each later start blocks until it has its answer, as a second process would; the running one answers from
    // its event loop meanwhile.
    for (const Arguments& sent : {Arguments{"com.quorrin.fernlow://signin/x"}, Arguments{}}) {
        auto later = std::async(std::launch::async, [&] {
            QtUrlHandoff second(folder.path());
            Result<UrlHandoff::Claim> claim = second.claim(sent);
            return claim ? std::optional(claim.value()) : std::nullopt;
        });
        // A wait of zero seconds only polls the future, so this thread goes on handling events.
        // Blocking on the future here would keep the running object from answering, and the claim
        // would not get its reply.
        ASSERT_TRUE(app::testing::runEventsUntil([&] {
            return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        EXPECT_EQ(later.get(), UrlHandoff::Claim::handedOver);
        // The sender may have its answer before the callback has run, so the arrival is waited for
        // separately. The second round sends an empty list, which must be delivered as well.
        ASSERT_TRUE(app::testing::runEventsUntil([&] { return !received.empty() && received.back() == sent; }));
    }
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(QtUrlHandoffTest, TheRunningOneTakesOverASocketLeftByACrashAndRemovesItsOwnAtTheEnd) {
    std::filesystem::path socketPath;
    {
        // This object never claims; it is made only to learn the path of the socket.
        QtUrlHandoff probe(folder.path());
        socketPath = probe.socketPath();
    }
    // What a process that died leaves behind: a bound socket file that nobody listens on.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array holds leaves the last byte zero from the
    // initialisation, so the path stays terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    // Closing a bound socket does not remove its file, which is why it is still here for the next
    // start to deal with.
    ASSERT_TRUE(std::filesystem::exists(socketPath));

    {
        QtUrlHandoff running(folder.path());
        EXPECT_EQ(running.claim({}).value(), UrlHandoff::Claim::running);
    }
    // The destructor removes the socket file, so a normal end leaves nothing to take over.
    EXPECT_FALSE(std::filesystem::exists(socketPath));

    // The lock went with the running one, so the next start runs too.
    QtUrlHandoff next(folder.path());
    EXPECT_EQ(next.claim({}).value(), UrlHandoff::Claim::running);
}

TEST_F(QtUrlHandoffTest, AnInstanceThatHoldsTheLockButNeverAnswersIsReportedAsBusy) {
    QtUrlHandoff probe(folder.path());
    std::filesystem::path lockPath = probe.socketPath();
    // The lock has the socket's name with another extension, so the test can hold it without
    // making a running instance.
    lockPath.replace_extension(".lock");
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    // flock() locks belong to the open file, not to the process. A second open of the same file is
    // therefore refused even within this one process.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    QtUrlHandoff later(folder.path(), 0.3);
    Result<UrlHandoff::Claim> claim = later.claim({"--open-window"});
    ASSERT_FALSE(claim);
    // With the lock taken and no one listening, the start can neither run nor hand over, so the
    // claim is an error and not one of the Claim values.
    EXPECT_TRUE(claim.error().is(std::errc::device_or_resource_busy)) << claim.error().message;
    EXPECT_FALSE(later.isRunningInstance());
    ::close(lock);
}

TEST_F(QtUrlHandoffTest, DropsAMessageThatIsNotAHandoffAndStaysUp) {
    QtUrlHandoff running(folder.path());
    ASSERT_EQ(running.claim({}).value(), UrlHandoff::Claim::running);
    std::vector<Arguments> received;
    running.setOnArguments([&](Arguments arguments) { received.push_back(std::move(arguments)); });

    // Connects with a bare socket to send bytes that encode() would not produce. Closing the
    // writing side tells the receiver that the message has ended, and recv() then waits for an
    // answer or for the close.
    auto rogue = std::async(std::launch::async, [&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, running.socketPath().c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return std::string("no connection");
        const char junk[] = "GET / HTTP/1.0\r\n\r\n";
        ::send(fd, junk, sizeof junk - 1, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char answer[8] = {};
        ssize_t n = ::recv(fd, answer, sizeof answer, 0);
        ::close(fd);
        // recv() gives 0 when the other side closes without answering, which becomes the empty
        // string expected below.
        return std::string(answer, n > 0 ? static_cast<std::size_t>(n) : 0);
    });
    ASSERT_TRUE(app::testing::runEventsUntil(
        [&] { return rogue.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(rogue.get(), "") << "no answer for what is not a hand-off";

    auto later = std::async(std::launch::async, [&] {
        QtUrlHandoff second(folder.path());
        return second.claim({"x"}).ok();
    });
    ASSERT_TRUE(app::testing::runEventsUntil(
        [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(later.get());
    // A count of exactly one shows that the junk was not passed on before the proper message.
    ASSERT_TRUE(app::testing::runEventsUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.front(), Arguments{"x"});
}

TEST_F(QtUrlHandoffTest, TheDefaultFolderIsTheSessionsOrAPrivateOneOfOurOwn) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because the pointer from getenv() may no longer hold it after setenv().
    // Later the pointer serves only to tell whether the variable was set at all.
    std::string savedValue = saved ? saved : "";

    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    EXPECT_EQ(QtUrlHandoff::defaultFolder().value(), folder.path());

    // Without a session folder: one of our own under the temporary folder, private to the user.
    ::setenv("TMPDIR", folder.path().c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    Result<std::filesystem::path> own = QtUrlHandoff::defaultFolder();
    ASSERT_TRUE(own) << own.error().message;
    EXPECT_EQ(own.value().parent_path(), folder.path());
    struct stat status {};
    // lstat() looks at the entry itself, so a link would not pass with the permissions of its
    // target.
    ASSERT_EQ(::lstat(own.value().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u);

    // A folder of that name that others may enter is refused, not used.
    ::chmod(own.value().c_str(), 0755);
    EXPECT_FALSE(QtUrlHandoff::defaultFolder());
    std::filesystem::remove(own.value());
    std::filesystem::create_directory_symlink(folder.path(), own.value());
    EXPECT_FALSE(QtUrlHandoff::defaultFolder()) << "a link to somewhere else";

    ::unsetenv("TMPDIR");
    // If the variable was not set at the start, it stays unset.
    if (saved) ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

} // namespace
} // namespace fernlow::platform
