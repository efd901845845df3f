/*
 * Tests FolderBackend on a real directory below the system's temporary one. Members, nudges and
 * threads are written through the store, while put() plants files that the store would not write
 * itself. The store's folder lies one level inside the test's own directory, so a file that
 * escapes it can still be seen and cleaned up.
 */
#include "unit/Circle/Hub/AwaitResult.h"

#include "Circle/Hub/FolderBackend.h"
#include "Platform/Files.h"
#include "Platform/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fernlow::circle {
namespace {

// Gives each test an empty directory, a store inside it and a manual loop as the main one.
class FolderBackendTest : public ::testing::Test {
protected:
    FolderBackendTest() {
        platform::RunLoop::setMain(&loop);
        // Process ID and test name keep parallel runs apart, as in
        // "fernlow-folder-4242-RemovingStaysInsideTheFolder". Process IDs come round again, so
        // leftovers are removed first.
        dir = std::filesystem::temp_directory_path() / ("fernlow-folder-" + std::to_string(getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        store = FolderBackend::make(dir / "pasture").value();
    }
    ~FolderBackendTest() override {
        std::filesystem::remove_all(dir);
        platform::RunLoop::setMain(nullptr);
    }
    template <class T> platform::Result<T> await(std::function<void(std::function<void(platform::Result<T>)>)> start) {
        return testing::awaitResult<T>(loop, start);
    }
    // The name is joined to the store's folder unchecked, so "../" reaches the directory above. A
    // failed assertion here ends only this helper, not the calling test.
    void put(const std::string& name, const std::string& text) {
        ASSERT_TRUE(platform::Files::writeAtomically(store->dir() / name, text));
    }
    // Touches are numbered and timed from 100 upwards: thread(2) holds t0 at 100 and t1 at 101,
    // which is thread(1) with one touch more.
    TouchThread thread(int touches) const {
        TouchThread t;
        t.from = "a";
        t.to = "b";
        for (int i = 0; i < touches; ++i) {
            Touch touch{"t" + std::to_string(i), "a", "b", 100.0 + i, 100.0 + i, 1, std::nullopt};
            t.touches.push_back(touch);
        }
        return t;
    }

    // Declared before the store, so it is destroyed after it.
    platform::ManualRunLoop loop;
    std::filesystem::path dir;
    std::shared_ptr<FolderBackend> store;
};

TEST_F(FolderBackendTest, FetchReadsOnlyMemberAndNudgeFilesThatDecode) {
    CircleMember wren{"wren", "Wren", CircleMember::Mood::calm, CircleMember::Presence::active, "UTC", 10, {}, {}};
    ASSERT_TRUE(await<void>([&](auto done) { store->publish(wren, std::move(done)); }));
    ASSERT_TRUE(await<void>([&](auto done) { store->send({"n1", "wren", "moss", 20}, std::move(done)); }));
    ASSERT_TRUE(await<bool>([&](auto done) { store->sendThread(thread(1), std::nullopt, std::move(done)); }));
    // Holds a valid member, so only the upper-case extension can keep it out; if it were read, two
    // members would come back.
    put("member-caps.JSON", wren.toJson().dump());
    // A file that does not parse is passed over without failing the whole read.
    put("member-broken.json", "{not json");
    put("notes.txt", "hello");
    auto fetched = await<CircleBackend::Fetched>([&](auto done) { store->fetch(std::move(done)); });
    ASSERT_TRUE(fetched);
    ASSERT_EQ(fetched.value().members.size(), 1u);
    EXPECT_EQ(fetched.value().members[0], wren);
    EXPECT_EQ(fetched.value().nudges.size(), 1u);
}

TEST_F(FolderBackendTest, AThreadBetweenTwoMembersHasOneFile) {
    ASSERT_TRUE(await<bool>([&](auto done) { store->sendThread(thread(1), std::nullopt, std::move(done)); }));
    // Goes between the same two members, so it must land in the first thread's file; a second file
    // would show as a second thread.
    ASSERT_TRUE(await<bool>([&](auto done) { store->sendThread(thread(2), std::nullopt, std::move(done)); }));
    auto threads = await<std::vector<TouchThread>>([&](auto done) { store->fetchThreads(std::move(done)); });
    ASSERT_TRUE(threads);
    ASSERT_EQ(threads.value().size(), 1u);
    EXPECT_EQ(threads.value()[0].touches.size(), 2u);
}

TEST_F(FolderBackendTest, RemovingStaysInsideTheFolder) {
    put("../nudge-x.json", "{}");
    // Removal reports success even for an ID that matches no file.
    EXPECT_TRUE(await<void>([&](auto done) { store->remove({"missing", "../../nudge-x", "/etc/x"}, std::move(done)); }));
    EXPECT_TRUE(std::filesystem::exists(dir / "nudge-x.json")) << "an id cannot reach outside the folder";
    const CircleNudge sneaky{"../escape", "a", "b", 1};
    // Sending, unlike removing, answers such an ID with an error.
    EXPECT_FALSE(await<void>([&](auto done) { store->send(sneaky, std::move(done)); }));
}

} // namespace
} // namespace fernlow::circle
