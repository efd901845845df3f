#include "Circle/Hub/SecretShelf.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryKeychain.h"

#include <gtest/gtest.h>

#include <deque>

namespace fernlow::circle {
namespace {

class SecretShelfTest : public ::testing::Test {
protected:
    SecretShelfTest() { platform::RunLoop::setMain(&loop); }
    ~SecretShelfTest() override { platform::RunLoop::setMain(nullptr); }

    SecretShelf shelf() {
        return SecretShelf(keychain, item, [this](SecretShelf::Job job) { jobs.push_back(std::move(job)); });
    }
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
    EXPECT_TRUE(damaged.loaded());
    EXPECT_FALSE(damaged.usable());
    EXPECT_EQ(keychain.writes, 0);
    EXPECT_EQ(keychain.items().at(item), "{not json");
}

TEST_F(SecretShelfTest, WhatIsSetWhileTheItemIsReadStaysAndEveryChangeIsWrittenInOrder) {
    keychain.put(item, R"({"format":"fernlow.circle.secrets","version":1,"records":{"a":"old","b":"kept"}})");
    SecretShelf secrets = shelf();
    secrets.load({});
    std::vector<bool> written;
    secrets.set("a", std::string("new"), [&](bool ok) { written.push_back(ok); });
    settle();
    EXPECT_TRUE(secrets.usable());
    EXPECT_EQ(secrets.get("a"), "new") << "set after the read was asked for is newer";
    EXPECT_EQ(secrets.get("b"), "kept");
    {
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
