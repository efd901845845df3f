#pragma once

#include "Circle/Hub/AccessRoom.h"
#include "Circle/Hub/HubAccount.h"
#include "Circle/Hub/PlayPort.h"
#include "Circle/Hub/SceneTouch.h"
#include "Circle/Hub/SecretShelf.h"
#include "Circle/Link/LiveLink.h"
#include "Circle/Relay/Pairing.h"
#include "Circle/Relay/PairingService.h"
#include "Circle/Relay/RelayKeep.h"
#include "Circle/Store/PastureStore.h"
#include "Circle/Touch/TouchLedger.h"
#include "Platform/CloudDatabase.h"
#include "Platform/Defaults.h"
#include "Platform/HttpClient.h"
#include "Platform/RunLoop.h"
#include "Platform/SystemEvents.h"
#include "Platform/WebSocketTask.h"
#include "Records/CircleMember.h"
#include "Records/CircleNudge.h"
#include "Records/CircleSnapshot.h"
#include "Records/FlowerBook.h"
#include "Records/VisitReason.h"
#include "SceneBase/Theme.h"
#include "Wire/ConnectionState.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fernlow::circle {

class FlockRoom;
class RelayBackend;
class RelayLink;

// The one pasture hub: it decides which shared pasture the user is in (a relay group, a two-person pair, or none;
// an iCloud pasture where the build may use one), keeps the own record published with its presence, polls and
// merges everybody else's, runs the live link with its flock room and the touch ledger of the membership, and
// hands the scenes and panels one snapshot of the pasture. Main thread only; every change its views show is
// followed by onChange.
class CircleHub {
public:
    enum class ModeKind { off, cloud, relay, folder, play };
    struct Mode {
        ModeKind kind = ModeKind::off;
        bool owner = false; // cloud and relay only

        static Mode off() { return {}; }
        static Mode cloud(bool owner) { return {ModeKind::cloud, owner}; }
        static Mode relay(bool owner) { return {ModeKind::relay, owner}; }
        static Mode play() { return {ModeKind::play, false}; }
        friend bool operator==(const Mode&, const Mode&) = default;
    };
    enum class Joined { pasture, duo };

    struct Heard {
        std::vector<CircleMember> members;
        std::vector<CircleNudge> nudges;
    };
    struct Visitor {
        CircleMember member;
        double at = 0;
    };
    struct NudgeToMe {
        CircleMember from;
        double at = 0;
    };

    // What the hub is built over. Anything left unset is the program's own: the standard defaults, the main loop,
    // the scene layer's play port, the shared HTTP client and the installed WebSocket factory.
    struct Environment {
        platform::Defaults* defaults = nullptr;
        // Where the touch ledger is kept: the process's ledger store (Defaults::touches()) unless set, or defaults
        // itself when only that is set, so that an environment with a store of its own keeps everything there.
        platform::Defaults* touches = nullptr;
        platform::RunLoop* loop = nullptr;
        std::shared_ptr<PlayPort> play;
        std::shared_ptr<HubAccount> account;
        platform::HttpClient* http = nullptr;
        std::function<std::shared_ptr<platform::WebSocketClient>()> sockets;
        PathWatch* pathWatch = nullptr;
        platform::SystemEvents* systemEvents = nullptr;
        // Seconds since the last input of any kind; none when the desktop does not say (counts as present).
        std::function<std::optional<double>()> idleSeconds;
        // The full name of the login; the passwd entry's when unset.
        std::function<std::string()> userName;
        // The iCloud container of the user, and whether the build may use it (the entitlement's answer unless
        // set). A Linux build has neither.
        std::shared_ptr<platform::CloudContainer> cloud;
        std::optional<bool> cloudAvailable;
        // Where relay memberships and pairings (secrets and tickets) are kept: the keyring when set and readable,
        // else the settings. Records found in the settings move to the keyring once it has been read.
        std::shared_ptr<SecretShelf> secrets;
    };

    static constexpr double presencePeriod = 20;
    static constexpr double goodbyeWait = 1.5;
    static constexpr double sleepWait = 5;
    static constexpr double publishDelay = 0.8;
    static constexpr double flushDelay = 0.35;
    static constexpr double awayAfter = 300;
    static constexpr double republishAfter = 600;
    static constexpr double lostEchoAfter = 20;
    static constexpr double secretSpacing = 60;
    static constexpr double reconnectingAfter = 4;
    static constexpr double readyGrace = 20;
    static constexpr double reconnectRetry = 120;
    static constexpr std::size_t pairRecordLimit = 1124;

    // The process's hub, made on first use and never released.
    static CircleHub& shared();
    // The environment the shared hub is made with; set its fields at launch before the first shared().
    static Environment& sharedEnvironment();

    CircleHub();
    explicit CircleHub(Environment environment);
    ~CircleHub();
    CircleHub(const CircleHub&) = delete;
    CircleHub& operator=(const CircleHub&) = delete;

    // --- state, modes and the snapshot ---
    const Mode& mode() const { return mode_; }
    const CircleSnapshot& snapshot() const { return snapshot_; }
    const std::optional<std::string>& problem() const { return problem_; }
    bool working() const { return working_; }
    const std::optional<std::string>& myID() const { return myID_; }
    const Heard& heard() const { return heard_; }
    const std::optional<CircleMember>& published() const { return published_; }
    bool publishFailed() const { return publishFailed_; }
    int pushes() const { return pushes_; }
    bool locked() const { return locked_; }
    bool screensAsleep() const { return screensAsleep_; }
    const std::optional<Pairing>& pairing() const { return pairing_; }
    const std::shared_ptr<LiveLink>& live() const { return live_; }
    const std::shared_ptr<FlockRoom>& flock() const { return flock_; }
    CircleBackend* backend() const { return backend_.get(); }
    TouchLedger* ledger() const { return ledger_.get(); }
    const std::optional<std::string>& ledgerScope() const { return ledgerScope_; }
    const FlowerBook& flowerBook() const { return flowerBook_; }
    const std::map<std::string, std::string>& companionKeys() const { return companionKeys_; }
    const std::optional<double>& disconnectedSince() const { return disconnectedSince_; }
    const std::optional<CircleMember>& duoPeer() const { return duoPeer_; }
    const std::map<std::string, CircleMember::Mood>& liveMoods() const { return liveMoods_; }
    const std::optional<std::string>& accountScope() const { return accountScope_; }
    bool hasPollTimer() const { return pollTimer_ != platform::RunLoop::noTimer; }
    std::optional<double> pollInterval() const;

    void rebuild();
    std::optional<CircleMember> me() const;
    std::optional<std::int64_t> myFlower();
    std::optional<std::string> ledgerScopeNow() const;
    // The scope as earlier versions named it, with a relay or pair secret in clear: companion keys stay derived
    // from it (they are hashes), and its settings keys move once to the scope's own names.
    std::optional<std::string> legacyScopeNow() const;
    void moveScopedKeys(const std::string& from, const std::string& to);
    void outfitChanged();
    void postDuoMember();

    std::string name() const;
    void setName(const std::string& name);
    CircleMember::Mood mood() const;
    void setMood(CircleMember::Mood mood);

    bool connected() const;
    bool pausedLink() const { return locked_ || screensAsleep_; }
    bool reconnecting() const;
    std::set<std::string> onlineCompanions() const;
    bool companionIsOnline(const std::string& member) const;
    std::optional<double> lastReport(const std::string& member) const;
    std::optional<NudgeToMe> lastNudgeToMe() const;
    ConnectionState connectionState() const;
    std::string relayStatus() const;
    std::string playStatus() const { return relayStatus(); }
    bool isOwner() const;
    bool usingCloud() const { return mode_.kind == ModeKind::cloud; }
    bool usingRelay() const { return mode_.kind == ModeKind::relay; }
    bool isInPasture() const { return mode_.kind != ModeKind::off; }
    bool canUseICloud() const;

    // --- memberships ---
    std::optional<LiveLink::Config> relay() const;
    std::optional<RelayKeep> relayKeep() const;
    void setRelayKeep(const std::optional<RelayKeep>& keep);
    bool invalidRecord() const;
    void repairLink();
    void restorePair();
    void enterRelay(const RelayKeep& keep);
    std::optional<Pairing> pendingInvitation() const;
    void switchAccount(const std::optional<std::string>& scope);
    void forget(bool keepCloud, bool preserve, bool switchingAccount);
    void accessChanged();
    void acceptAccess(const std::optional<AccessRoom>& room);
    void savePair();
    void activatePair(const Pairing& pairing);
    void detachPair();
    void closeLive(double waitingAtMost);
    void reconnect(std::function<void()> done = nullptr);
    // Enters the iCloud pasture of a zone; fails when the zone cannot be reached.
    void connectCloud(const std::string& zone, const std::string& zoneOwner, bool owner,
                      std::function<void(platform::Result<void>)> done);

    // --- starting and joining an iCloud pasture ---
    using Progress = std::function<void(int step)>;
    bool expectsInviteOnly() const;
    void startPasture(Progress progress, std::function<void(std::optional<platform::CloudRecord> share)> done);
    void joinLink(const std::string& url, Progress progress, std::function<void(bool joined)> done);
    void accept(const platform::CloudShareMetadata& metadata, Progress progress, std::function<void(bool joined)> done);

    // --- start and the machine's lifecycle ---
    void start();
    bool isStarted() const { return presenceTimer_ != platform::RunLoop::noTimer; }
    void goodbye();
    void goingToSleep();
    bool lastWordThenClose(double waitingAtMost);
    // Publishes a last record through a store. The stores complete on this thread's own loop, so nothing here can
    // wait for them: the answer is whether the store took the record before this returned.
    bool publishBounded(const CircleMember& record, CircleBackend& store, double waitingAtMost);
    void landed(const CircleMember& record);
    // The screen locked or unlocked, the displays slept or woke.
    void setLocked(bool locked);
    void setScreensAsleep(bool asleep);

    // --- publishing, presence and polling ---
    void publishSoon();
    void publishNow(std::function<void()> done = nullptr);
    void presenceChanged();
    void schedulePolling();
    void pushed();
    void refresh(std::function<void()> done = nullptr);
    void checkPresence();

    // --- the live link ---
    void openLive(const std::string& secret);
    void syncLive();
    void noteConnection();

    // --- touches, visits and drawings ---
    void poke(const std::string& member);
    void tapBack(const std::string& friendId, const std::string& touchId);
    std::optional<SceneTouch> sceneTouch(const std::string& friendId);
    void openDew(const std::string& friendId);
    void syncLedger();
    void postTouches();
    void flushSoon();
    void flushTouches();
    void heardThread(const TouchThread& thread);
    bool readReceipts() const;
    void setReadReceipts(bool on);
    int unopenedVisits() const;
    std::vector<Visitor> visitors() const;
    bool canSendVisit(const std::string& member) const;
    void sendVisit(VisitReason reason, const std::string& member);
    std::optional<CircleMember> writingPartner() const;
    bool sendDrawing(const std::vector<std::uint8_t>& drawing, const std::string& member);

    // --- joining and leaving ---
    void inviteToRelay(std::function<void(std::optional<std::string> code)> done);
    void join(const std::string& code, std::function<void(std::optional<Joined>)> done);
    std::optional<std::string> relayTitle() const;
    void leave(std::function<void()> done = nullptr);
    // The text shown for a pasture error.
    static std::string describe(const platform::Error& error);

    // Set once at launch by the application; each holds its owner weakly.
    std::function<void(const scene::Theme&)> onSharedTheme;
    std::function<void()> onChange;

private:
    platform::Defaults& d() const { return *defaults_; }
    platform::Defaults& ledgerStore() const { return *touches_; }
    platform::RunLoop& loop() const;
    double now() const;
    PlayPort& play() const { return *play_; }
    HubAccount* account() const { return environment_.account.get(); }
    bool accountEnabled() const;
    RelayBackend* relayStore() const;
    PairingService pairingService() const;
    std::string relayKeepKey() const;
    // A stored membership record (relay or pair), from the keyring's shelf when it is usable, else the settings.
    std::optional<nlohmann::json> secretJson(std::string_view key) const;
    bool hasSecret(std::string_view key) const;
    // Keeps the record (none removes it) where secretJson reads it.
    void storeSecret(std::string_view key, const std::optional<nlohmann::json>& json);
    bool shelfUsable() const;
    // Moves the membership records still in the settings into the keyring, each removed from the settings only once
    // the keyring holds it.
    void moveSecretsToShelf();
    void changed();
    // Runs the task on the loop soon, or after a delay, while this hub lives.
    void later(std::function<void(CircleHub&)> task);
    platform::RunLoop::TimerId after(double seconds, std::function<void(CircleHub&)> task);
    void watchTheMachine();
    void finishRefresh(const std::shared_ptr<CircleBackend>& store, bool newcomer, std::function<void()> done);
    void settleRefresh(const std::shared_ptr<CircleBackend>& store, bool newcomer, std::function<void()> done);
    void refreshFailed(const std::shared_ptr<CircleBackend>& store, const platform::Error& error,
                       std::function<void()> done);
    void mergeThread(const TouchThread& thread);
    void flushCloud(std::vector<Touch> picked, std::shared_ptr<CircleBackend> store, std::size_t index);
    void flushRelay(std::vector<std::string> friends, std::shared_ptr<CircleBackend> store,
                    std::shared_ptr<TouchLedger> ledger, std::size_t index, bool folder);
    void flushEnded();
    void commonLeaving(std::function<void()> done);
    // Unpairing a pair that no account holds: what its partner learns, and what it does on learning it.
    void tellPartnerPairEnds();
    void partnerEndedPair();
    void linkStatusChanged(const std::shared_ptr<LiveLink>& link);
    void pairRecord(std::span<const std::uint8_t> bytes);
    void liveEvent(const PlayEvent& event, double stamp, bool own);
    void joinClaim(const std::string& code, std::function<void(std::optional<Joined>)> done);
    void joinFailed(const platform::Error& error, std::function<void(std::optional<Joined>)> done);
    bool cloudAvailable() const;
    void enter(const platform::CloudShareMetadata& metadata, Progress progress,
               std::function<void(platform::Result<void>)> done);
    void connectZone(const platform::CloudZoneID& zone, bool owner, std::function<void(platform::Result<void>)> done);

    Environment environment_;
    platform::Defaults* defaults_;
    platform::Defaults* touches_;
    std::shared_ptr<PlayPort> play_;
    std::shared_ptr<CircleHub*> self_;

    Mode mode_;
    CircleSnapshot snapshot_ = CircleSnapshot::empty();
    std::map<std::string, std::string> companionKeys_;
    std::optional<std::string> problem_;
    bool working_ = false;
    std::shared_ptr<FlockRoom> flock_;
    bool liveWasReady_ = false;
    std::shared_ptr<LiveLink> live_;
    // The relay store's view of live_, which the store holds only weakly.
    std::shared_ptr<RelayLink> relayLink_;
    std::map<std::string, CircleMember::Mood> liveMoods_;
    double nextSecretAttempt_ = -1e300;
    std::optional<Pairing> pairing_;
    std::optional<std::string> accountScope_;
    bool playing_ = false;
    bool groupPaused_ = false;
    std::shared_ptr<CircleBackend> backend_;
    std::optional<std::string> myID_;
    Heard heard_;
    std::optional<CircleMember> published_;
    bool publishFailed_ = false;
    bool publishScheduled_ = false;
    bool refreshing_ = false;
    int pushes_ = 0;
    bool locked_ = false;
    bool screensAsleep_ = false;
    platform::RunLoop::TimerId pollTimer_ = platform::RunLoop::noTimer;
    platform::RunLoop::TimerId presenceTimer_ = platform::RunLoop::noTimer;
    bool secretsAsked_ = false;
    platform::SystemEvents::ObserverId observer_ = 0;
    std::optional<CircleMember> duoPeer_;
    std::optional<double> linkReadyAt_;
    bool duoSeenSinceReady_ = false;
    std::optional<double> disconnectedSince_;
    std::shared_ptr<TouchLedger> ledger_;
    std::optional<std::string> ledgerScope_;
    std::optional<std::string> companionScope_;
    FlowerBook flowerBook_;
    bool flushing_ = false;
    bool flushAgain_ = false;
    bool flushScheduled_ = false;
};

} // namespace fernlow::circle
