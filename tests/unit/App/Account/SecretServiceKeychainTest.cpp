/*
 * Tests the keychain with a session bus that is missing, dead or silent. Without a usable bus a
 * file in the given folder holds the item and a warning is logged once. Asynchronous answers
 * arrive through the main run loop, which a test registers and then runs by hand. The registered
 * log and loop are locals of the test, so the keychain lives in an inner scope and is gone before
 * they are unregistered.
 */
#include "unit/App/AppTestSupport.h"

#include "Platform/CapturedLog.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/Secret/SecretServiceKeychain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fernlow::platform {
namespace {

// Sets an environment variable (or takes it away) for the scope.
class ScopedVariable {
public:
    // The old value is copied before the variable changes, since setenv may invalidate the pointer
    // from getenv. If there was none, old_ stays empty and the destructor removes the variable
    // again.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, at the end of its own scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

// Points the session bus somewhere for the scope.
class BusAddress : public ScopedVariable {
public:
    explicit BusAddress(const std::string& address) : ScopedVariable("DBUS_SESSION_BUS_ADDRESS", address) {}
};

// Runs the loop's posted tasks until the condition holds; the store answers from a thread of its own.
bool runUntil(ManualRunLoop& loop, const std::function<bool()>& condition) {
    // The limit turns an answer that never comes into a failed test instead of a hang, and the
    // steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
        loop.runPending();
    }
    return true;
}

TEST(SecretServiceKeychain, WithoutASessionBusKeepsTheItemInAPrivateFileAndSaysSo) {
    app::testing::TemporaryFolder empty;
    struct Case {
        const char* what;
        std::optional<std::string> address;
    };
    // A bus address whose socket is gone; and no address at all in an X11 session, where GLib would start a bus
    // with dbus-launch, which is not on the PATH (nor a bus in the runtime folder).
    for (const Case& c : {Case{"a dead bus", "unix:path=/nonexistent/fernlow-test-bus"}, Case{"no bus", std::nullopt}}) {
        SCOPED_TRACE(c.what);
        ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", c.address);
        ScopedVariable display("DISPLAY", std::string(":97"));
        ScopedVariable path("PATH", empty.path().string());
        ScopedVariable runtime("XDG_RUNTIME_DIR", empty.path().string());
        app::testing::TemporaryFolder folder;
        CapturedLog log;
        Log::setShared(&log);
        {
            SecretServiceKeychain keychain(folder.path());
            const KeychainItem item{"app.wendle.wallpaper.desktop.v1", "fernlow.test"};
            ASSERT_TRUE(keychain.write(item, "{\"token\":\"t\"}"));
            EXPECT_EQ(keychain.read(item).value(), "{\"token\":\"t\"}");
            // A FileKeychain on the same folder works out where the item belongs, which proves
            // that the file, not some running service, holds it.
            EXPECT_TRUE(std::filesystem::exists(FileKeychain(folder.path()).pathOf(item)));
            ASSERT_TRUE(keychain.remove(item));
            EXPECT_FALSE(keychain.read(item).value());
        }
        Log::setShared(nullptr);
        int warnings = 0;
        for (const auto& entry : log.entries()) {
            warnings += entry.level == LogLevel::warning;
            EXPECT_EQ(entry.message.find("token"), std::string::npos) << "the log never carries the secret";
        }
        // Write, read, remove and read each fall back to the file, yet four calls leave one
        // warning.
        EXPECT_EQ(warnings, 1) << "one warning, however often the file stands in";
    }
}

TEST(SecretServiceKeychain, AsynchronousCallsAnswerOnTheRunLoopInTheOrderTheyWereMade) {
    BusAddress bus("unix:path=/nonexistent/fernlow-test-bus");
    app::testing::TemporaryFolder folder;
    CapturedLog log;
    Log::setShared(&log);
    ManualRunLoop loop;
    RunLoop::setMain(&loop);
    std::vector<std::string> answers;
    {
        SecretServiceKeychain keychain(folder.path());
        const KeychainItem item{"app.wendle.wallpaper.desktop.v1", "fernlow.test"};
        auto read = [&answers](Result<std::optional<std::string>> r) {
            // Keeps three outcomes apart: the read failed, it found a value, or it worked and
            // found nothing.
            answers.push_back(!r ? "failed" : r.value() ? "read " + *r.value() : "read nothing");
        };
        // Builds a callback that records its own label, so the list shows which call was answered
        // and when.
        auto done = [&answers](const char* what) {
            return [&answers, what](Result<void> r) { answers.push_back(std::string(what) + (r ? "" : " failed")); };
        };
        keychain.writeAsync(item, "one", done("written"));
        keychain.readAsync(item, read);
        keychain.writeAsync(item, "two", done("written"));
        keychain.readAsync(item, read);
        keychain.removeAsync(item, done("removed"));
        keychain.readAsync(item, read);
        // Callers may rely on this: a callback does not run inside the call that was given it,
        // even when the answer is quick.
        EXPECT_TRUE(answers.empty()) << "nothing is answered before the call returns";
        ASSERT_TRUE(runUntil(loop, [&] { return answers.size() == 6; }));
    }
    // Each read sees the write just before it, so the calls themselves run in order and not merely
    // their answers.
    EXPECT_EQ(answers, (std::vector<std::string>{"written", "read one", "written", "read two", "removed",
                                                 "read nothing"}));
    RunLoop::setMain(nullptr);
    Log::setShared(nullptr);
}

TEST(SecretServiceKeychain, AWriteAskedForJustBeforeTheEndStillLands) {
    BusAddress bus("unix:path=/nonexistent/fernlow-test-bus");
    app::testing::TemporaryFolder folder;
    CapturedLog log;
    Log::setShared(&log);
    ManualRunLoop loop;
    RunLoop::setMain(&loop);
    const KeychainItem item{"app.wendle.wallpaper.desktop.v1", "fernlow.test"};
    {
        // The scope ends right after the calls, so the destructor has to let the queued write
        // finish before it returns.
        SecretServiceKeychain keychain(folder.path());
        keychain.writeAsync(item, "kept", [](Result<void>) {});
        keychain.readAsync(item, [](Result<std::optional<std::string>>) {});
    }
    // Read before the loop runs, which shows that the write does not depend on its answer being
    // delivered.
    EXPECT_EQ(FileKeychain(folder.path()).read(item).value(), "kept");
    // Runs what was posted while the loop is still registered. The callbacks capture nothing, so
    // they may run after the store is gone.
    loop.runPending();
    RunLoop::setMain(nullptr);
    Log::setShared(nullptr);
}

TEST(SecretServiceKeychain, ABusThatNeverAnswersHoldsNothingUp) {
    // A socket that takes connections and never says a word: an unlock prompt the user leaves open looks the same
    // to the caller.
    app::testing::TemporaryFolder folder;
    const std::string path = (folder.path() / "bus").string();
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because sun_path also needs a closing zero. The address starts out zeroed, so
    // the byte after the copied path supplies it.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing here calls accept(): the backlog alone lets a client connect, and it then waits for
    // a reply that does not come.
    ASSERT_EQ(::listen(listener, 4), 0);
    BusAddress bus("unix:path=" + path);
    ManualRunLoop loop;
    RunLoop::setMain(&loop);
    int answers = 0;
    {
        SecretServiceKeychain keychain(folder.path() / "keychain");
        keychain.readAsync({"app.wendle.wallpaper.desktop.v1", "fernlow.test"},
                           [&answers](Result<std::optional<std::string>>) { ++answers; });
        // The caller goes on at once; the answer has not come.
        loop.runPending();
        EXPECT_EQ(answers, 0);
        // Closing the store cancels the call under way rather than waiting for the service.
    }
    // The callback refers to answers, so whatever the closed store still posted has to run while
    // that variable exists.
    loop.runPending();
    // A cancelled call may report once or stay silent, but it must not answer twice.
    EXPECT_LE(answers, 1);
    RunLoop::setMain(nullptr);
    ::close(listener);
}

} // namespace
} // namespace fernlow::platform
