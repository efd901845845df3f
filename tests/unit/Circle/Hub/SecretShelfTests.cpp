/*
 * Checks how a SecretShelf reads, merges and rewrites its single keychain item, a JSON document
 * with a "records" object. Loading and writing are queued as jobs and their results come back
 * through the main run loop, so a test can change the shelf between asking for the read and the
 * read itself. What is set in that gap wins over the stored value, key by key. Several shelves
 * over the same item stand for later starts of the program.
 */
#include "Circle/Hub/SecretShelf.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryKeychain.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>

namespace fernlow::circle {
namespace {

class SecretShelfTest : public ::testing::Test {
protected:
    // The manual loop belongs to the fixture, so it is made the main loop for each test and unset
    // before it is destroyed.
    SecretShelfTest() { platform::RunLoop::setMain(&loop); }
    ~SecretShelfTest() override { platform::RunLoop::setMain(nullptr); }

    // Each shelf made here starts unloaded but shares the keychain, the item and the job queue
    // with the others, so a second one reads what the first has written.
    SecretShelf shelf() {
        return SecretShelf(keychain, item, [this](SecretShelf::Job job) { jobs.push_back(std::move(job)); });
    }
    // The loop runs after each job because the job's result comes back there and may queue the
    // next job, such as a write that waited for the read.
    void settle() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
            loop.runPending();
        }
    }

    platform::ManualRunLoop loop;
    platform::MemoryKeychain keychain;
    const platform::KeychainItem item{"test.circle", "memberships"};
    std::deque<SecretShelf::Job> jobs;
};

TEST_F(SecretShelfTest, ADamagedItemIsNeitherUsedNorOverwritten) {
    keychain.put(item, "{not json");
    SecretShelf damaged = shelf();
    bool done = false;
    damaged.load([&] { done = true; });
    EXPECT_FALSE(done) << "the keyring is read in the background";
    settle();
    EXPECT_TRUE(done);
    // Loaded and usable are separate: the read has finished, but its content cannot be used, and
    // the damaged text is left as it was.
    EXPECT_TRUE(damaged.loaded());
    EXPECT_FALSE(damaged.usable());
    EXPECT_EQ(keychain.writes, 0);
    EXPECT_EQ(keychain.items().at(item), "{not json");
}

// A later version of the program may keep records of kinds this one does not read; a rewrite must not lose them.
TEST_F(SecretShelfTest, RecordsAndFieldsItDoesNotUnderstandAreWrittenBackAsTheyAre) {
    // Three cases in one item: "a" is a readable text, "future" and "gone" are objects the shelf
    // cannot read, and "since" is an unknown field outside the records.
    keychain.put(item, R"({"format":"fernlow.circle.secrets","version":1,"since":"2027",)"
                       R"("records":{"a":"old","future":{"ticket":[1,2]},"gone":{"x":1}}})");
    SecretShelf secrets = shelf();
    secrets.load({});
    settle();
    ASSERT_TRUE(secrets.usable());
    EXPECT_FALSE(secrets.get("future")) << "a record it cannot read is not handed out";
    secrets.set("a", std::string("new"));
    secrets.set("gone", std::nullopt);
    settle();
    const auto written = nlohmann::json::parse(keychain.items().at(item));
    EXPECT_EQ(written["records"]["a"], "new");
    EXPECT_EQ(written["records"]["future"], nlohmann::json::parse(R"({"ticket":[1,2]})"));
    EXPECT_FALSE(written["records"].contains("gone")) << "removing a key removes whatever it held";
    EXPECT_EQ(written["since"], "2027");
    EXPECT_EQ(written["format"], "fernlow.circle.secrets");
}

// A key removed while the item is on its way stays removed.
TEST_F(SecretShelfTest, AKeyRemovedBeforeTheItemIsReadStaysRemoved) {
    keychain.put(item, R"({"format":"fernlow.circle.secrets","version":1,"records":{"a":"old","b":"kept"}})");
    SecretShelf secrets = shelf();
    secrets.load({});
    // The read is queued but has not run, so the shelf does not yet know of "a". It has to
    // remember the removal and apply it to what arrives, while "b" is taken over from the item.
    secrets.set("a", std::nullopt);
    settle();
    EXPECT_FALSE(secrets.get("a"));
    EXPECT_EQ(secrets.get("b"), "kept");
}

TEST_F(SecretShelfTest, WhatIsSetWhileTheItemIsReadStaysAndEveryChangeIsWrittenInOrder) {
    keychain.put(item, R"({"format":"fernlow.circle.secrets","version":1,"records":{"a":"old","b":"kept"}})");
    SecretShelf secrets = shelf();
    secrets.load({});
    std::vector<bool> written;
    // The callback reports whether the write succeeded; together with the removal of "b" below,
    // two true results are expected.
    secrets.set("a", std::string("new"), [&](bool ok) { written.push_back(ok); });
    settle();
    EXPECT_TRUE(secrets.usable());
    EXPECT_EQ(secrets.get("a"), "new") << "set after the read was asked for is newer";
    EXPECT_EQ(secrets.get("b"), "kept");
    {
        // Reads the item afresh, which shows what was really written and not just what the first
        // shelf holds in memory.
        SecretShelf reread = shelf();
        reread.load({});
        settle();
        EXPECT_EQ(reread.get("b"), "kept") << "the early write waited for the read and did not drop b";
        EXPECT_EQ(reread.get("a"), "new");
    }
    secrets.set("b", std::nullopt, [&](bool ok) { written.push_back(ok); });
    settle();
    EXPECT_EQ(written, (std::vector<bool>{true, true}));
    SecretShelf again = shelf();
    again.load({});
    settle();
    EXPECT_EQ(again.get("a"), "new");
    EXPECT_FALSE(again.get("b"));
}

} // namespace
} // namespace fernlow::circle
