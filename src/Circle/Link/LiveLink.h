#pragma once

#include "Circle/Link/LinkFlock.h"
#include "Circle/Link/LinkHistory.h"
#include "Circle/Link/PathWatch.h"
#include "Records/CircleMember.h"
#include "Records/PlayEvent.h"
#include "Records/Uuid.h"
#include "Wire/ConnectionState.h"
#include "Wire/LinkFeatures.h"
#include "Wire/LinkIssue.h"
#include "Wire/PlayWire.h"
#include "Platform/Error.h"
#include "Platform/RunLoop.h"
#include "Platform/WebSocketTask.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

// The sealed WebSocket session of one member with the relay room of its pasture. The relay forwards every text a
// member writes to every member of the room (the writer too) with its clock stamped in front, and can keep a text
// for members that come later. On top of that the link delivers play events with replay and clock checks, hands
// other records to the flock room or the owner, keeps a bounded send queue, learns which peers are present and
// answering, and comes back after failures with a jittered back-off. Everything runs on the main thread; the link
// must be owned by a shared_ptr, since its tasks hold it weakly.
class LiveLink : public std::enable_shared_from_this<LiveLink> {
public:
    struct Config {
        std::string url;    // "wss://host/path", or "ws://" for a local relay
        std::string access; // the access ticket, sent as a bearer token

        // The test endpoint the program's resources may hold ("LiveTest.json": {"endpoint": "wss://...",
        // "access": "..."}); none unless both are there and the scheme is "wss".
        static std::optional<Config> bundled();
        // The endpoint's path; "/v3" is the account-managed pair socket.
        std::string path() const;
        // The URL of a path on the relay host: "http" for "ws", "https" for any other scheme; host and port kept,
        // query and fragment dropped.
        std::string endpoint(std::string_view path) const;

        friend bool operator==(const Config&, const Config&) = default;
    };

    // A GET request of the relay's connection diagnostics, with the same credentials as the upgrade.
    struct DiagnosticRequest {
        std::string url;
        double timeout = 8;
        std::vector<std::pair<std::string, std::string>> headers;
    };

    static constexpr std::size_t maxMessage = 2048;
    static constexpr double connectTimeout = 15;
    static constexpr double heartbeatPeriod = 15;
    static constexpr double echoDeadline = 34;
    static constexpr double peerSilence = 35;
    static constexpr double probeEvery = 40;
    static constexpr double probeDeadline = 8;
    static constexpr double repairSpacing = 180;
    static constexpr double clockSkew = 86400;
    static constexpr double clockDrift = 12;
    static constexpr std::size_t maxSessions = 256;
    static constexpr double resetAfterReady = 60;
    static constexpr int pairActiveElsewhere = 4001;

    // An idle link for the own member id and the pasture's live secret. The client makes its sockets (none: a new
    // one from the installed factory, so that each link has its own); the path watch is the process's unless one
    // is given (tests).
    LiveLink(std::string id, std::string_view secret, Config config, std::shared_ptr<platform::WebSocketClient> client,
             PathWatch* pathWatch = nullptr, platform::Defaults* defaults = nullptr);
    ~LiveLink();
    LiveLink(const LiveLink&) = delete;

    // Installs what makes each link's WebSocket client (the program installs its Beast client at start-up).
    static void setClientFactory(std::function<std::shared_ptr<platform::WebSocketClient>()> factory);
    LiveLink& operator=(const LiveLink&) = delete;

    // Connecting, sending and ending.
    void start();
    bool send(PlayEvent event, std::optional<Uuid> reply = std::nullopt, bool test = false);
    void announce(PlayEvent::Kind kind);
    bool post(std::span<const std::uint8_t> record, std::optional<std::string> keep = std::nullopt, int ttl = 0);
    bool drop(const std::string& key);
    void probe();
    void failed(std::optional<platform::Error> error, std::optional<LinkIssue> cause);
    void restart();
    void suspendPath();
    bool stop(double waitingAtMost);
    // One text from the relay (the receive loop's step; tests call it through the socket).
    void receive(std::string_view text);

    // What the owner, the connection states and the connection page read.
    const std::string& id() const { return id_; }
    const Config& config() const { return config_; }
    const std::string& room() const { return wire_.room(); }
    const PlayWire& wire() const { return wire_; }
    const Uuid& sessionID() const { return sessionID_; }
    bool ready() const { return ready_; }
    bool stopped() const { return stopped_; }
    bool connected() const { return static_cast<bool>(ws_); }
    bool storage() const { return storage_; }
    std::optional<LinkIssue> fault() const { return fault_; }
    const std::optional<std::string>& errorText() const { return errorText_; }
    double rtt() const { return rtt_; }
    int attempts() const { return attempts_; }
    std::uint64_t seq() const { return seq_; }
    std::size_t queued() const { return queue_.size(); }
    int syncTimeouts() const { return syncTimeouts_; }
    LinkHistory& history() { return history_; }
    const LinkHistory& history() const { return history_; }
    const std::map<std::string, LinkFeatures>& features() const { return features_; }
    const std::set<std::string>& confirmed() const { return confirmed_; }
    const std::set<std::string>& missed() const { return missed_; }
    const std::map<std::string, Uuid>& pending() const { return pending_; }
    const std::map<std::string, Uuid>& sessions() const { return sessions_; }
    // When the next reconnection is due (run-loop time from now), or none.
    bool reconnectScheduled() const { return reconnect_ != platform::RunLoop::noTimer; }

    std::set<std::string> peers() const;
    std::set<std::string> usablePeers() const;
    bool waiting() const { return !pending_.empty(); }
    std::optional<LinkFeatures> incompatible() const;
    ConnectionState state() const;

    std::string healthURL() const;
    DiagnosticRequest diagnosticRequest() const;

    // Installed by the owner.
    std::function<bool(const std::string& member)> allows = [](const std::string&) { return false; };
    std::function<void(const PlayEvent& event, double stamp, bool own)> onEvent;
    std::function<void(std::span<const std::uint8_t> record, double stamp)> onRecord;
    std::function<void()> statusChanged;
    // Asks the account to refresh its access (the account-managed pair socket only).
    std::function<void()> refreshAccount;
    std::shared_ptr<LinkFlock> flock;
    CircleMember::Mood mood = CircleMember::Mood::calm;
    // The back-off's random factor, uniform over 0.8 to 1.2; tests may fix it.
    std::function<double()> jitter;

private:
    bool managedPair() const;
    platform::RunLoop& loop() const;
    double now() const;     // seconds since 1970
    double monotonic() const;
    void tell();
    void shutdown();
    std::optional<std::string> encode(const PlayEvent& event, std::optional<Uuid> reply, bool test);
    void push(std::string text);
    void writeNext(const std::shared_ptr<platform::WebSocketTask>& task);
    void connectionFailed(const std::shared_ptr<platform::WebSocketTask>& task, platform::Error error);
    LinkIssue classify(const std::optional<platform::Error>& error);
    void heartbeatTick(const std::shared_ptr<platform::WebSocketTask>& task);
    // The peer tables' side of an accepted envelope; false when the event is not to be delivered.
    bool hearPeer(const PlayWire::Envelope& envelope);
    void probeExpired();
    void clearPeerTables();
    void cancelTimer(platform::RunLoop::TimerId& timer);

    std::string id_;
    Config config_;
    PlayWire wire_;
    Uuid sessionID_ = Uuid::random();
    bool stopped_ = false;
    bool watched_ = false;
    double opened_;
    bool triedKeep_ = false;
    bool storage_ = true;
    std::optional<LinkIssue> fault_;
    std::map<std::string, LinkFeatures> features_;
    std::set<std::string> confirmed_;
    std::set<std::string> missed_;
    std::map<std::string, Uuid> pending_;
    platform::RunLoop::TimerId expiry_ = platform::RunLoop::noTimer;
    int syncTimeouts_ = 0;
    double lastRepair_ = -1e300;
    double lastProbe_ = -1e300;
    std::map<Uuid, double> offsets_;
    std::map<std::string, Uuid> sessions_;
    LinkHistory history_;
    std::shared_ptr<platform::WebSocketClient> client_;
    std::shared_ptr<platform::WebSocketTask> ws_;
    platform::RunLoop::TimerId heartbeat_ = platform::RunLoop::noTimer;
    platform::RunLoop::TimerId reconnect_ = platform::RunLoop::noTimer;
    int attempts_ = 0;
    std::uint64_t seq_ = 0;
    std::deque<std::string> queue_;
    bool sending_ = false;
    std::map<Uuid, std::uint64_t> seen_;
    double lastEcho_ = 0;
    std::map<std::string, double> lastHeard_;
    bool ready_ = false;
    double rtt_ = 0;
    std::optional<std::string> errorText_;
    PathWatch& pathWatch_;
};

// The connection state of the hub: paused while the screen is locked or the displays sleep, "pairing required"
// while a stored membership cannot be used, else its link's state; without a link "pairing required" when no
// pasture is open and "unconfirmed" otherwise.
ConnectionState hubConnectionState(bool pausedLink, bool invalidRecord, const LiveLink* link, bool modeOff);

} // namespace fernlow::circle
