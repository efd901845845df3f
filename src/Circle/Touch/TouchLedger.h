#pragma once

#include "Records/CircleNudge.h"
#include "Records/Touch.h"
#include "Records/TouchState.h"
#include "Circle/Touch/TouchThread.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

// For one pasture membership: every touch the user gave the friends of that pasture, with how far each has come,
// and every touch received from them in the last day, with whether the user opened or answered it. The hub builds
// the threads it publishes, the nudges for older peers, the dews and the delivery states from it. It is kept under
// "touch.v1." + the membership's scope in a store of its own (the program's ledger file, Defaults::touches()), apart
// from the settings, and survives restarts. Main thread only.
class TouchLedger {
public:
    struct Out {
        Touch touch;
        TouchState state = TouchState::pending;
        double stateAt = 0;
        // True once handed to the live link; absent otherwise, and again after a folded tap.
        std::optional<bool> live;

        friend bool operator==(const Out&, const Out&) = default;
    };

    struct In {
        Touch touch;
        double heardAt = 0;
        bool opened = false;
        std::optional<double> openedAt;
        bool replied = false;
        // Came as a nudge or as a live touch without an id: no receipt is ever reported for it.
        bool legacy = false;
        // Its arrival has been played in the scene.
        bool played = false;

        friend bool operator==(const In&, const In&) = default;
    };

    // One own touch whose state a receipt moved.
    struct Progress {
        std::string friendId; // who wrote the receipt
        TouchState state = TouchState::delivered;
        Touch touch;

        friend bool operator==(const Progress&, const Progress&) = default;
    };

    // What merging a received thread brought.
    struct Heard {
        std::vector<Touch> play; // received touches to play now, in the thread's order
        bool dews = false;       // received touches were added or changed
        std::vector<Progress> progressed;
    };

    // What a friend can make the user keep is bounded: per friend no more received touches than one thread can
    // carry receipts for, and no more own touches than one thread can carry; in all, six friends' worth. The
    // oldest (by latest tap) go first.
    static constexpr std::size_t keptFromFriend = TouchThread::maxReceipts;
    static constexpr std::size_t keptForFriend = TouchThread::maxTouches;
    static constexpr std::size_t keptInAll = 6 * TouchThread::maxReceipts;
    // Changes are written at most this often (seconds), and at once by flush().
    static constexpr double saveDelay = 2;

    // Seconds.
    static constexpr double tapBackWindow = 10;
    static constexpr double foldWindow = 45;
    static constexpr double playWindow = 20;

    // settings: where ledgers were kept before they had a store of their own (none when that is defaults itself). A
    // ledger found there and not in defaults moves over when the ledger opens, and leaves the settings once
    // defaults has written it.
    TouchLedger(std::string me, std::string_view scope, platform::Defaults& defaults, bool readReceipts,
                const platform::Clock& clock = platform::systemClock(), platform::Defaults* settings = nullptr);
    // Drops a write still waiting: call flush() first to keep it.
    ~TouchLedger();
    TouchLedger(const TouchLedger&) = delete;
    TouchLedger& operator=(const TouchLedger&) = delete;

    const std::string& me() const { return me_; }
    const std::string& key() const { return key_; }
    const std::map<std::string, Out>& outgoing() const { return outgoing_; }
    const std::map<std::string, In>& incoming() const { return incoming_; }
    // Friends whose thread has to be written again; not stored.
    const std::set<std::string>& dirty() const { return dirty_; }
    bool readReceipts() const { return readReceipts_; }
    void setReadReceipts(bool on) { readReceipts_ = on; }

    // Called after the changes that save, but for marking a touch live.
    std::function<void()> onChange;
    // Called on the main loop once received touches are on disk and their friends' threads owe them receipts.
    std::function<void()> onStored;

    // Removes the stored ledger (from the settings too) and empties it.
    void erase();
    // Writes a change still waiting for its coalesced save; the hub calls it before quitting, before sleeping and
    // before it drops or replaces the ledger.
    void flush();
    // Drops every touch whose latest tap is more than a day old; answers whether any went. Neither saves nor
    // notifies. A wall clock that leapt ahead of the ledger's monotonic clock by more than clockJump since the last
    // call is not believed for a day (or until the ledger opens again): touches expire by the time that passed.
    bool expire(double now);
    static constexpr double clockJump = 60;

    // --- the user's own touches ---

    // A tap on a friend's sheep: a tap back when that friend touched the user moments ago, else folded into the
    // user's touch of the last 45 s to that friend while it is not yet delivered, else a new touch.
    Touch tap(const std::string& friendId, double now);
    // Answers a received touch; none when no received touch has that id.
    std::optional<Touch> reply(const std::string& touchId, double now);
    // What to publish to a friend now: the user's touches of the last day to them and receipts for theirs. A receipt
    // says the user holds the touch, so a touch heard is receipted only once the ledger holding it is on disk.
    TouchThread thread(const std::string& friendId) const;
    // The newest own touch to a friend that is no tap back and was not handed to the live link, as a nudge for
    // peers that read only nudges.
    std::optional<CircleNudge> legacyNudge(const std::string& friendId) const;
    void markLive(const std::string& touchId);
    // That friend's thread was written.
    void wrote(const std::string& friendId);
    std::vector<Touch> pending() const;
    // A store saved the touch.
    void confirmSent(const std::string& touchId);
    // The own touch to a friend with the latest tap.
    std::optional<Out> latest(const std::string& friendId) const;

    // --- touches received ---

    // Merges a friend's thread to the user, or the user's own thread just after a store wrote it (which marks
    // its touches sent unless the user tapped again meanwhile).
    Heard heard(const TouchThread& thread, double now);
    // A live tap addressed to the user; `count` is 1 when the event carries none.
    void heardLive(const std::string& from, std::optional<std::string> id, int count, std::optional<std::string> reply,
                   double now);
    // A nudge from a store, for older peers; answers whether it was recorded.
    bool heardNudge(const CircleNudge& nudge, std::optional<double> now = std::nullopt);
    // The received touches not yet opened, from one friend or everybody, oldest first.
    std::vector<Touch> unopened(const std::optional<std::string>& friendId) const;
    // Opens all of a friend's unopened touches and gives them.
    std::vector<Touch> open(const std::string& friendId, double now);

private:
    void moveOver();
    void load();
    // Marks the ledger changed; it is written once, saveDelay seconds later, when a main loop runs, else at once.
    void save();
    void write();
    // After a write: the receipts held back for touches the write holds may go out once the store has them.
    void releaseWhenStored();
    // Drops the oldest entries beyond the limits; answers whether any went.
    bool bound();
    void notify();
    void markReplied(const std::string& touchId, double now);
    Touch enter(const std::string& friendId, std::optional<std::string> reply, double now);

    std::string me_;
    std::string key_;
    platform::Defaults& defaults_;
    platform::Defaults* settings_;
    bool readReceipts_;
    const platform::Clock& clock_;
    std::map<std::string, Out> outgoing_;
    std::map<std::string, In> incoming_;
    std::set<std::string> dirty_;
    // Received touches whose receipts wait for the ledger holding them to be on disk.
    std::set<std::string> unstored_;
    bool awaitingDisk_ = false;
    // Lets a write finished after the ledger went know it.
    std::shared_ptr<TouchLedger*> self_ = std::make_shared<TouchLedger*>(this);
    // The wall clock's distance from the monotonic clock when expire() last believed the date, and when (by the
    // monotonic clock) the wall clock leapt away from it.
    std::optional<double> trustedOffset_;
    std::optional<double> jumpedAt_;
    std::uint64_t saveTimer_ = 0;
    bool unsaved_ = false;
};

} // namespace fernlow::circle
