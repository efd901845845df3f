/*
 * Drives a hub whose memberships live in a SecretShelf over an in-memory keychain, and checks
 * whether each record ends up in the keychain item, in the settings or in both. The shelf's
 * background work is queued in `jobs` and does not run until settle() is called, so a test can
 * look at the hub before the keyring has answered. A restart is played by resetting the hub,
 * building a new shelf over the same keychain and making the hub again, so only the keychain and
 * the settings carry anything over.
 */
#include "Platform/MemoryKeychain.h"
#include "unit/Circle/Hub/HubFixture.h"

#include <deque>

namespace fernlow::circle {
namespace {

using testing::HubTest;

// The memberships in the keyring: the keyring is reached only from the background, which the test runs by hand.
class HubSecretsTest : public HubTest {
protected:
    HubSecretsTest() { shelve(); }

    // Replaces the shelf with one that has loaded nothing yet. The keychain and the item stay, so
    // what an earlier shelf wrote is still there to be read.
    void shelve() {
        secrets = std::make_shared<SecretShelf>(keychain, item, [this](SecretShelf::Job job) {
            jobs.push_back(std::move(job));
        });
    }
    // Runs what waits for the keyring, then what it handed back to the main loop, until nothing is left.
    void settle() {
        // Each job is taken off the queue before it runs, because the job or the loop may push
        // further jobs onto the same deque.
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
            loop.runPending();
        }
        loop.runPending();
    }
    void storeText(const std::string& key, const nlohmann::json& json) {
        const std::string text = json.dump();
        defaults.set(key, platform::DefaultsValue(platform::Data(text.begin(), text.end())));
    }
    // Reads the item directly, past the shelf. Without an item it gives a null JSON; otherwise it
    // gives the "records" object, whose values are JSON texts and need a second parse.
    nlohmann::json shelved() const {
        const auto found = keychain.items().find(item);
        if (found == keychain.items().end()) return nullptr;
        return nlohmann::json::parse(found->second)["records"];
    }

    platform::MemoryKeychain keychain;
    const platform::KeychainItem item{"app.wendle.wallpaper.circle", "memberships"};
    std::deque<SecretShelf::Job> jobs;
};

TEST_F(HubSecretsTest, StoredMembershipsMoveToTheKeyringOnceAndNothingIsLost) {
    const RelayKeep keep = group();
    const RelayKeep webKeep = group(false, "p-aaaaaaaaaaaa");
    const Pairing pairing = pair(true);
    storeText("circle.relay.v1", keep.toJson());
    storeText("circle.relay.v1.web.acct-1", webKeep.toJson());
    storeText("duo.v2", pairing.toJson());
    // Shares the prefix of the group keys but holds plain text, so choosing keys by prefix alone
    // would move it too. The three records expected below leave it out.
    defaults.set("circle.relay.v1.note", platform::DefaultsValue(std::string("not a membership")));

    make().start();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::off()) << "the hub waits for the keyring";
    settle();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::play());
    EXPECT_EQ(hub->pairing()->secret, pairing.secret);
    const auto records = shelved();
    ASSERT_TRUE(records.is_object());
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(records["circle.relay.v1"].get<std::string>()), keep.toJson());
    EXPECT_EQ(nlohmann::json::parse(records["circle.relay.v1.web.acct-1"].get<std::string>()), webKeep.toJson());
    for (const char* key : {"circle.relay.v1", "circle.relay.v1.web.acct-1", "duo.v2"}) {
        EXPECT_FALSE(defaults.object(key)) << key << " left the settings once the keyring held it";
    }
    EXPECT_TRUE(defaults.object("circle.relay.v1.note"));

    // The next start reads them from the keyring alone.
    hub.reset();
    shelve();
    make().start();
    settle();
    EXPECT_EQ(hub->pairing()->secret, pairing.secret);
    EXPECT_EQ(hub->pairing()->access, pairing.access);
}

TEST_F(HubSecretsTest, NewMembershipsGoToTheKeyringAndNotTheSettings) {
    make().start();
    settle();
    const RelayKeep keep = group();
    hub->enterRelay(keep);
    settle();
    EXPECT_FALSE(defaults.object("circle.relay.v1"));
    EXPECT_EQ(nlohmann::json::parse(shelved()["circle.relay.v1"].get<std::string>()), keep.toJson());
    EXPECT_EQ(hub->relayKeep(), keep);
    hub->forget(false, false, false);
    settle();
    EXPECT_FALSE(shelved().contains("circle.relay.v1"));
    EXPECT_FALSE(hub->relayKeep());
}

TEST_F(HubSecretsTest, AKeyringThatRefusesKeepsTheMembershipsInTheSettings) {
    const RelayKeep keep = group();
    storeText("circle.relay.v1", keep.toJson());
    keychain.refuseWrites = true;
    make().start();
    settle();
    EXPECT_EQ(hub->relayKeep(), keep) << "the shelf holds it for this session";
    EXPECT_TRUE(defaults.object("circle.relay.v1")) << "a failed move leaves the settings' copy";

    hub.reset();
    keychain.refuseWrites = false;
    // With reads failing, the second hub can get the group only from the copy that the failed move
    // left in the settings.
    keychain.refuseReads = true;
    shelve();
    make().start();
    settle();
    EXPECT_EQ(hub->mode(), CircleHub::Mode::relay(true)) << "an unreadable keyring leaves the settings in charge";
    EXPECT_EQ(hub->relayKeep(), keep);
    EXPECT_TRUE(defaults.object("circle.relay.v1"));
}

} // namespace
} // namespace fernlow::circle
