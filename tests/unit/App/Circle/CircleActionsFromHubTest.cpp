/*
 * Binds a hub written for this test to a CircleActions table through fillFromHub, then calls the
 * table and checks that the answers and calls are the hub's. ShapedHub needs no base class: it
 * offers the member names and types that the fill reads, with answers chosen so that a default or
 * a mixed-up field would show. Its callbacks run before the call returns, so the test needs no
 * event loop. The table is filled once and read afterwards, while the hub stays alive beside it.
 */
#include "App/Circle/CircleActionsFromHub.h"

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

// The hub's shape as the actions read it.
struct ShapedHub {
    // These are the hub's own enumerators, of another type than CircleActions::Mode, so the fill
    // has to translate them. The test follows one of them: relay here must come out as relay
    // there.
    enum class ModeKind { off, cloud, relay, folder, play };
    struct Mode {
        ModeKind kind = ModeKind::off;
        bool owner = false;
    };
    enum class Joined { pasture, duo };
    struct Visitor {
        circle::CircleMember member;
        double at = 0;
    };
    // The hub has its own nudge and visitor types, apart from those of the actions, so their
    // fields have to be carried over. The times differ, 5 for the visitor and 7 for the nudge, so
    // that one taken for the other fails the test.
    struct NudgeToMe {
        circle::CircleMember from;
        double at = 0;
    };

    Mode mode_;
    // Set from the start, so that the test can tell the hub's reason from an empty optional.
    std::optional<std::string> problem_ = "far away";
    std::optional<circle::Pairing> pairing_;
    circle::CircleSnapshot snapshot_;
    std::shared_ptr<circle::LiveLink> live_;
    std::string name_ = "Wren";
    std::vector<std::string> log;

    const Mode& mode() const { return mode_; }
    bool isOwner() const { return mode_.owner; }
    bool working() const { return false; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<circle::Pairing>& pairing() const { return pairing_; }
    std::optional<circle::Pairing> pendingInvitation() const { return pairing_; }
    const circle::CircleSnapshot& snapshot() const { return snapshot_; }
    void* ledger() const { return nullptr; }
    bool reconnecting() const { return true; }
    bool pausedLink() const { return false; }
    bool connected() const { return false; }
    circle::ConnectionState connectionState() const { return circle::ConnectionState::waiting; }
    // True for one id only, so the expectation on "b" also shows that the id reaches the hub
    // unchanged.
    bool companionIsOnline(const std::string& id) const { return id == "b"; }
    const std::shared_ptr<circle::LiveLink>& live() const { return live_; }
    std::vector<Visitor> visitors() const { return {{circle::CircleMember{}, 5}}; }
    std::optional<NudgeToMe> lastNudgeToMe() const { return NudgeToMe{circle::CircleMember{}, 7}; }
    circle::CircleMember::Mood mood() const { return circle::CircleMember::Mood::busy; }
    bool readReceipts() const { return false; }
    std::string name() const { return name_; }
    std::string playStatus() const { return "Waiting"; }
    std::string relayStatus() const { return "Waiting"; }
    std::optional<std::string> relayTitle() const { return std::nullopt; }
    bool canUseICloud() const { return false; }
    bool invalidRecord() const { return false; }
    void setMood(circle::CircleMember::Mood) { log.push_back("mood"); }
    void setReadReceipts(bool) { log.push_back("receipts"); }
    // Stores the name where the neighbouring setters write to the log, so that a name set through
    // the actions can be read back through them.
    void setName(const std::string& name) { name_ = name; }
    void poke(const std::string& id) { log.push_back("poke " + id); }
    void repairLink() { log.push_back("repair"); }
    void activatePair(const circle::Pairing&) { log.push_back("activate"); }
    // Answers before it returns, as join and leave do; a caller must have its captured variables
    // ready before the call.
    void inviteToRelay(std::function<void(std::optional<std::string>)> done) { done("123456"); }
    void join(const std::string&, std::function<void(std::optional<Joined>)> done) { done(Joined::duo); }
    // The default argument lets the hub be left without a callback. Calling an empty std::function
    // throws, hence the check before done runs.
    void leave(std::function<void()> done = nullptr) {
        log.push_back("leave");
        if (done) done();
    }
};

TEST(CircleActionsFromHub, ReadsAndCallsTheHub) {
    ShapedHub hub;
    hub.mode_ = {ShapedHub::ModeKind::relay, true};
    // Starts from the table that none() gives and lets the fill replace its entries. The hub is
    // declared first, so it is destroyed after the table that calls into it.
    CircleActions actions = CircleActions::none();
    fillFromHub(actions, hub);
    EXPECT_EQ(actions.mode(), CircleActions::Mode::relay);
    EXPECT_TRUE(actions.isOwner());
    EXPECT_EQ(actions.problem(), "far away");
    EXPECT_TRUE(actions.companionIsOnline("b"));
    EXPECT_EQ(actions.visitors().front().at, 5);
    EXPECT_EQ(actions.lastNudgeToMe()->at, 7);
    // Empty until the callback runs, so a join that never answers fails the comparison below. The
    // result has to change type on its way, from the hub's Joined to that of the actions.
    std::optional<CircleActions::Joined> joined;
    actions.join("123456", [&](std::optional<CircleActions::Joined> result) { joined = result; });
    EXPECT_EQ(joined, CircleActions::Joined::duo);
    actions.setName("Robin");
    EXPECT_EQ(actions.name(), "Robin");
    bool left = false;
    actions.leave([&] { left = true; });
    EXPECT_TRUE(left);
}

} // namespace
} // namespace fernlow::app
