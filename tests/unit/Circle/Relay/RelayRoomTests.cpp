/*
 * Three RelayBackend stores share one in-memory room, and the tests check what each learns from
 * the others through it. A store's post goes through its Link into the room, which keeps the
 * record if it has a key and then hands the text back to the connected stores, the sender's
 * included. A store that connects later first hears the kept records. The room reads the fixture's
 * virtual clock, so a kept record runs out only when a test advances the loop. Tests hold the
 * pointer that connect returns, because the room itself holds links weakly.
 */
#include "Circle/Store/CircleError.h"
#include "Circle/Relay/RelayBackend.h"
#include "Circle/Relay/RelayRecord.h"
#include "unit/Circle/Relay/RelayTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace fernlow::circle {
namespace {

// One room of the relay service as the stores rely on it: every text goes to every member, the writer included;
// a kept record replaces the one under its key and is replayed to members who connect later until it runs out;
// a dropped key is forgotten.
class RoomStandIn {
public:
    explicit RoomStandIn(const platform::Clock& clock) : clock_(clock) {}

    class Link : public RelayLink {
    public:
        Link(RoomStandIn& room, RelayBackend& store) : room_(room), store_(store) {}
        bool ready() const override { return true; }
        bool post(std::string_view record, const std::optional<std::string>& key, std::int64_t seconds) override {
            room_.forward(std::string(record), key, seconds);
            return true;
        }
        bool drop(const std::string& key) override {
            room_.kept_.erase(key);
            return true;
        }
        void hear(const std::string& record) { store_.heard(record); }

    private:
        RoomStandIn& room_;
        RelayBackend& store_;
    };

    // The store gets its link before the replay starts, so it is connected while it hears the kept
    // records. They come in the order of their keys in the map, not in the order they were posted.
    std::shared_ptr<Link> connect(RelayBackend& store) {
        auto link = std::make_shared<Link>(*this, store);
        store.link = link;
        links_.push_back(link);
        for (const auto& [key, kept] : kept_) {
            // The end is exclusive: a record kept for 60 s from second 100 is replayed at 159 but
            // not at 160.
            if (kept.second > clock_.now()) link->hear(kept.first);
        }
        return link;
    }

    std::size_t keptCount() const { return kept_.size(); }

private:
    void forward(const std::string& record, const std::optional<std::string>& key, std::int64_t seconds) {
        // The end is stored as an absolute time, so posting again under the same key renews the
        // time along with the text. A record without a key reaches the members connected now and
        // is not replayed.
        if (key) kept_[*key] = {record, clock_.now() + static_cast<double>(seconds)};
        for (const auto& weak : links_) {
            if (auto link = weak.lock()) link->hear(record);
        }
    }

    const platform::Clock& clock_;
    std::map<std::string, std::pair<std::string, double>> kept_;
    std::vector<std::weak_ptr<Link>> links_;
};

class RelayRoomTest : public testing::RelayFixture {
protected:
    CircleMember me(const std::string& id, const std::string& name) const {
        CircleMember m;
        m.id = id;
        m.name = name;
        m.timeZone = "Asia/Shanghai";
        m.updated = now();
        return m;
    }

    // The answer lands in a local captured by reference, so the loop must run before it is read. A
    // failed fetch gives an empty list, just as an empty group does; gone tells the two apart.
    std::vector<std::string> memberIds(RelayBackend& store) {
        std::optional<platform::Result<CircleBackend::Fetched>> result;
        store.fetch([&](auto r) { result.emplace(std::move(r)); });
        loop.runPending();
        std::vector<std::string> ids;
        if (result && *result) {
            for (const auto& m : result->value().members) ids.push_back(m.id);
        }
        return ids;
    }

    bool gone(RelayBackend& store) {
        std::optional<platform::Result<CircleBackend::Fetched>> result;
        store.fetch([&](auto r) { result.emplace(std::move(r)); });
        loop.runPending();
        return result && !*result && CircleError::from(result->error())->kind() == CircleError::Kind::pastureGone;
    }

    // The stores below read the secret and the room id while they are built, so both must stay
    // declared before them.
    const Uuid secret = RelayKeep::newSecret();
    const std::string roomId = std::string(64, '7');
    RoomStandIn room{loop.clock()};
    RelayBackend owner{RelayKeep{secret, "a", true, "p-owner"}, roomId};
    RelayBackend guest{RelayKeep{secret, "b", false, "p-guest"}, roomId};
    RelayBackend late{RelayKeep{secret, "c", false, "p-late"}, roomId};
};

TEST_F(RelayRoomTest, LaterMembersHearWhatWasKeptAndNotWhatLeft) {
    auto ownerLink = room.connect(owner);
    ASSERT_TRUE(owner.publishNow(me("p-owner", "Ada")));
    owner.announce("Hillside");
    EXPECT_EQ(owner.confirmed, now()) << "the relay echoes the own record back";
    EXPECT_TRUE(memberIds(owner).empty());

    auto guestLink = room.connect(guest);
    // The guest connected after the owner had posted, so it can know the owner and the title only
    // from the replay.
    EXPECT_EQ(memberIds(guest), std::vector<std::string>{"p-owner"});
    EXPECT_EQ(guest.title, "Hillside");
    ASSERT_TRUE(guest.publishNow(me("p-guest", "Bo")));
    EXPECT_EQ(memberIds(owner), std::vector<std::string>{"p-guest"});

    EXPECT_TRUE(guest.leave());
    EXPECT_TRUE(memberIds(owner).empty());
    auto lateLink = room.connect(late);
    EXPECT_EQ(memberIds(late), std::vector<std::string>{"p-owner"}) << "the leaver's record was dropped";
}

TEST_F(RelayRoomTest, ClosingEndsTheGroupForEveryoneButTheOwner) {
    auto ownerLink = room.connect(owner);
    owner.announce("Hill"); // as the owner's hub does on every connection: it names the owner
    auto guestLink = room.connect(guest);
    ASSERT_TRUE(owner.leave());
    EXPECT_TRUE(gone(guest));
    EXPECT_FALSE(gone(owner));
    auto lateLink = room.connect(late);
    EXPECT_TRUE(gone(late)) << "the closing mark is kept for members who come later";
}

TEST_F(RelayRoomTest, KeptNudgesRunOutWithTheirTime) {
    auto guestLink = room.connect(guest);
    const CircleNudge nudge{"n1", "p-guest", "p-owner", now()};
    std::optional<platform::Result<void>> sent;
    guest.send(nudge, [&](auto r) { sent.emplace(std::move(r)); });
    loop.runPending();
    ASSERT_TRUE(sent && *sent);
    loop.advance(3600);
    auto lateLink = room.connect(late);
    EXPECT_EQ(late.nudges.size(), 1u);
    // The nudge is now 3600 s older than nudgeKeep, and the owner it is addressed to connects too
    // late to hear it.
    loop.advance(RelayKeep::nudgeKeep);
    auto ownerLink = room.connect(owner);
    EXPECT_TRUE(owner.nudges.empty());
}

} // namespace
} // namespace fernlow::circle
