/*
 * Runs one room's live connection over a WebSocket: it opens the socket, queues sealed frames,
 * checks and routes what arrives, and reconnects with growing pauses. Incoming text goes through
 * receive and hearPeer, which keep the tables of who is present, what they support and whether
 * they answer; state derives the status from those tables. Outgoing events pass send, encode and
 * push, and writeNext sends the queue one frame at a time. Failures lead through failed to
 * shutdown, which empties the connection's state. Socket callbacks compare their task with ws_, so
 * those of an earlier connection have no effect.
 */
#include "Circle/Link/LiveLink.h"

#include "Wire/PlayEventWire.h"
#include "Platform/Log.h"
#include "Platform/NetError.h"
#include "Platform/Paths.h"
#include "SceneBase/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>

namespace fernlow::circle {

namespace {

using platform::Error;
using platform::NetError;

constexpr int closeGoingAway = 1001;
constexpr int closeNormal = 1000;
// A move is refused once more than 6 frames wait, that is from 7 on; other events still queue.
constexpr std::size_t moveShedAbove = 6;
// With 20 frames waiting, an event other than a move ends the connection as overflowed.
constexpr std::size_t stallAt = 20;
// Raw records are refused at the same depth of 20, but leave the connection standing.
constexpr std::size_t recordQueueLimit = 19;

struct UrlParts {
    std::string scheme;
    std::string authority; // host[:port]
    std::string path;
};

UrlParts splitUrl(std::string_view url) {
    UrlParts parts;
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        parts.path = std::string(url);
        return parts;
    }
    parts.scheme = std::string(url.substr(0, schemeEnd));
    std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto rest = url.substr(schemeEnd + 3);
    const auto authorityEnd = rest.find_first_of("/?#");
    parts.authority = std::string(rest.substr(0, authorityEnd));
    if (authorityEnd == std::string_view::npos) return parts;
    rest = rest.substr(authorityEnd);
    const auto pathEnd = rest.find_first_of("?#");
    parts.path = std::string(rest.substr(0, pathEnd));
    return parts;
}

double defaultJitter() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // The distribution excludes its upper bound; the next number above 1.2 makes 1.2 itself
    // possible.
    return std::uniform_real_distribution<double>(0.8, std::nextafter(1.2, 2.0))(generator);
}

std::optional<double> parseStamp(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be one finite number: "12x" and "inf" are refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::function<std::shared_ptr<platform::WebSocketClient>()>& clientFactory() {
    // Empty until setClientFactory fills it. As a local static it is constructed on first use,
    // whatever the order of static initialization.
    static std::function<std::shared_ptr<platform::WebSocketClient>()> make;
    return make;
}

// Relay keys travel inside the colon-separated keep and drop words.
bool usableKey(std::string_view key) {
    // The comparison with the space also rejects control characters such as a line break.
    return !key.empty() && std::none_of(key.begin(), key.end(), [](unsigned char c) { return c == ':' || c <= ' '; });
}

} // namespace

void LiveLink::setClientFactory(std::function<std::shared_ptr<platform::WebSocketClient>()> factory) {
    clientFactory() = std::move(factory);
}

// The endpoint.

std::optional<LiveLink::Config> LiveLink::Config::bundled() {
    std::ifstream file(platform::Paths::resources() / "LiveTest.json");
    if (!file) return std::nullopt;
    const auto json = nlohmann::json::parse(file, nullptr, false);
    // A parse error gives a discarded value, which is not an object either.
    if (!json.is_object()) return std::nullopt;
    const auto endpoint = json.find("endpoint");
    const auto access = json.find("access");
    if (endpoint == json.end() || access == json.end() || !endpoint->is_string() || !access->is_string()) {
        return std::nullopt;
    }
    Config config{endpoint->get<std::string>(), access->get<std::string>()};
    const auto parts = splitUrl(config.url);
    // The access text goes out in a request header, so the bundled endpoint must be an encrypted
    // one.
    if (parts.scheme != "wss" || parts.authority.empty() || config.access.empty()) return std::nullopt;
    return config;
}

std::string LiveLink::Config::path() const { return splitUrl(url).path; }

std::string LiveLink::Config::endpoint(std::string_view path) const {
    const auto parts = splitUrl(url);
    return std::string(parts.scheme == "ws" ? "http" : "https") + "://" + parts.authority + std::string(path);
}

// Construction.

LiveLink::LiveLink(std::string id, std::string_view secret, Config config,
                   std::shared_ptr<platform::WebSocketClient> client, PathWatch* pathWatch,
                   platform::Defaults* defaults)
    : id_(std::move(id)), config_(std::move(config)), wire_(secret), opened_(now()),
      history_(wire_.room(), defaults ? *defaults : platform::Defaults::standard(), loop().clock()),
      client_(std::move(client)), pathWatch_(pathWatch ? *pathWatch : PathWatch::shared()) {
    // A client passed in wins over the factory; without either the program stops here.
    if (!client_ && clientFactory()) client_ = clientFactory()();
    if (!client_) platform::fatal("a live link needs a WebSocket client, and no factory is installed");
    jitter = defaultJitter;
}

LiveLink::~LiveLink() {
    // A link released while connected goes quietly; its tasks already hold it weakly.
    auto& runLoop = loop();
    for (auto* timer : {&heartbeat_, &reconnect_, &expiry_}) {
        if (*timer != platform::RunLoop::noTimer) runLoop.cancel(*timer);
    }
    // No goodbye goes out on this way, and statusChanged is not called.
    if (ws_) ws_->cancel(closeGoingAway);
    pathWatch_.remove(this);
}

platform::RunLoop& LiveLink::loop() const { return platform::RunLoop::main(); }
// Wall-clock time is for what is compared with other machines or shown to the user. Deadlines use
// monotonic, so that setting the clock neither expires nor prolongs them.
double LiveLink::now() const { return loop().clock().now(); }
double LiveLink::monotonic() const { return loop().clock().uptime(); }
// The match is exact: "/v3?x" counts, since splitUrl cuts the query, but "/v3/" does not.
bool LiveLink::managedPair() const { return config_.path() == "/v3"; }

void LiveLink::tell() {
    if (statusChanged) statusChanged();
}

void LiveLink::cancelTimer(platform::RunLoop::TimerId& timer) {
    if (timer != platform::RunLoop::noTimer) loop().cancel(timer);
    // Resetting the id lets a timer be cancelled twice without reaching the loop again.
    timer = platform::RunLoop::noTimer;
}

// Derived values.

std::set<std::string> LiveLink::peers() const {
    std::set<std::string> ids;
    for (const auto& [member, heard] : lastHeard_) ids.insert(member);
    return ids;
}

std::set<std::string> LiveLink::usablePeers() const {
    std::set<std::string> ids;
    for (const auto& [member, heard] : lastHeard_) {
        const auto block = features_.find(member);
        // A peer whose features are not known yet counts as usable.
        if (block == features_.end() || block->second.compatible()) ids.insert(member);
    }
    return ids;
}

std::optional<LinkFeatures> LiveLink::incompatible() const {
    for (const auto& [member, block] : features_) {
        if (!block.compatible()) return block;
    }
    return std::nullopt;
}

// The first matching case wins: being offline hides a fault, and an auth or unavailable fault
// hides the peers. On a ready link a single peer with a missed probe gives sync, even when others
// have confirmed.
ConnectionState LiveLink::state() const {
    if (pathWatch_.isOffline()) return ConnectionState::offline;
    if (fault_ == LinkIssue::auth) return ConnectionState::auth;
    if (fault_ == LinkIssue::unavailable) return ConnectionState::unavailable;
    if (ready_) {
        if (!usablePeers().empty()) {
            if (!missed_.empty()) return ConnectionState::sync;
            if (!confirmed_.empty()) return ConnectionState::connected;
            if (waiting()) return ConnectionState::connecting;
            return ConnectionState::unknown;
        }
        // No usable peer is present: either those heard are incompatible, or nobody is there.
        return incompatible() ? ConnectionState::update : ConnectionState::waiting;
    }
    if (!fault_ && !history_.connected) return ConnectionState::connecting;
    return ConnectionState::reconnecting;
}

// A pause hides everything else, then an invalid record; otherwise an existing link speaks for
// itself, and modeOff matters only without one.
ConnectionState hubConnectionState(bool pausedLink, bool invalidRecord, const LiveLink* link, bool modeOff) {
    if (pausedLink) return ConnectionState::paused;
    if (invalidRecord) return ConnectionState::pairing;
    if (link) return link->state();
    return modeOff ? ConnectionState::pairing : ConnectionState::unknown;
}

std::string LiveLink::healthURL() const { return config_.endpoint("/health"); }

LiveLink::DiagnosticRequest LiveLink::diagnosticRequest() const {
    DiagnosticRequest request;
    request.url = config_.endpoint(managedPair() ? "/v3/connection" : "/connection");
    request.headers = {{"Authorization", "Bearer " + config_.access}, {"X-Meadow", room()}};
    return request;
}

// Connecting.

void LiveLink::start() {
    // Does nothing while a socket exists, so repeated calls do not open a second one; after stop
    // the link cannot be started again.
    if (ws_ || stopped_) return;
    // Registered here rather than in the constructor, where weak_from_this is still empty.
    if (!watched_) {
        pathWatch_.add(weak_from_this());
        watched_ = true;
    }
    // No timer is set while offline; the link stays registered with the path watch.
    if (pathWatch_.isOffline()) return;
    if (attempts_ > 0) {
        history_.retries += 1;
        history_.log(LinkHistory::Event::retry);
    }
    // Every connection gets a new session id. It tells this connection's own echoes from other
    // frames, and tells peers to start their view of this member afresh.
    sessionID_ = Uuid::random();
    triedKeep_ = false;
    cancelTimer(reconnect_);

    platform::WebSocketTask::Request request;
    request.url = config_.url;
    request.timeout = connectTimeout;
    request.headers = {{"Authorization", "Bearer " + config_.access}, {"X-Meadow", room()}};
    request.maximumMessageSize = maxMessage;
    auto task = client_->makeTask(std::move(request));
    ws_ = task;

    std::weak_ptr<LiveLink> weak = weak_from_this();
    std::weak_ptr<platform::WebSocketTask> weakTask = task;
    task->resume(
        [weak, weakTask](platform::WebSocketTask::Message message) {
            auto self = weak.lock();
            auto current = weakTask.lock();
            // A callback may arrive after the link has moved on to another socket; only the
            // current one counts.
            if (!self || !current || self->ws_ != current) return;
            if (!message.binary) self->receive(message.data);
        },
        [weak, weakTask](Error error) {
            auto self = weak.lock();
            auto current = weakTask.lock();
            if (!self || !current || self->ws_ != current) return;
            self->connectionFailed(current, std::move(error));
        });

    // The echo deadline starts now, although nothing has come back yet.
    lastEcho_ = monotonic();
    heartbeat_ = loop().every(heartbeatPeriod, [weak, weakTask] {
        auto self = weak.lock();
        auto current = weakTask.lock();
        if (self && current) self->heartbeatTick(current);
    });
}

void LiveLink::connectionFailed(const std::shared_ptr<platform::WebSocketTask>& task, Error error) {
    if (managedPair()) {
        // The pair is in use elsewhere, so no reconnect is scheduled. The text is set first,
        // because shutdown reports the change.
        if (task->closeCode() == pairActiveElsewhere) {
            errorText_ = scene::L("另一台计算机正在使用配对", "Pair active on another computer");
            shutdown();
            return;
        }
        // Posted as a copy, so it runs after this handler and does not depend on the link still
        // existing.
        if (refreshAccount) loop().post([refresh = refreshAccount] { refresh(); });
    }
    failed(std::move(error), std::nullopt);
}

// Receiving.

void LiveLink::receive(std::string_view text) {
    // On a managed pair both words ask for a fresh account, but "ready" goes on to the handling
    // below.
    if (managedPair() && (text == "access" || text == "ready")) {
        if (refreshAccount) loop().post([refresh = refreshAccount] { refresh(); });
        if (text == "access") return;
    }
    if (managedPair() && text == "pong") {
        lastEcho_ = monotonic();
        return;
    }
    if (text == "ready") {
        // A second "ready" on the same connection changes nothing.
        if (ready_) return;
        ready_ = true;
        errorText_.reset();
        fault_.reset();
        opened_ = now();
        history_.connected = opened_;
        history_.log(LinkHistory::Event::ready);
        // Has to follow ready_ = true, since send refuses events before that.
        announce(PlayEvent::Kind::hello);
        tell();
        return;
    }

    // Other frames are "<milliseconds>:<sealed text>"; a stamp of 1500 becomes 1.5 seconds. Words
    // without a colon end here.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return;
    const auto milliseconds = parseStamp(text.substr(0, colon));
    if (!milliseconds) return;
    const double stamp = *milliseconds / 1000;
    const auto plaintext = wire_.open(text.substr(colon + 1));
    if (!plaintext) return;

    const auto json = nlohmann::json::parse(plaintext->begin(), plaintext->end(), nullptr, false);
    auto parsed = json.is_discarded() ? platform::Result<PlayWire::Envelope>(Error("not JSON"))
                                      : PlayWire::Envelope::fromJson(json);
    // What opens but is not a valid play event is offered to the flock first, and to onRecord only
    // when the flock does not claim it.
    if (!parsed || !PlayEventWire::valid(parsed.value().event)) {
        if (flock && flock->receive(*plaintext, stamp)) return;
        if (onRecord) onRecord(*plaintext, stamp);
        return;
    }
    const PlayWire::Envelope envelope = std::move(parsed).value();
    const PlayEvent& event = envelope.event;
    if (!std::isfinite(envelope.created)) return;

    const auto seenEntry = seen_.find(envelope.session);
    // Numbers must rise within a session: after 7, another 7 or a late 6 is dropped and 9 is
    // accepted, so gaps are fine. An unknown session counts as 0.
    if (envelope.seq <= (seenEntry == seen_.end() ? 0 : seenEntry->second)) return;

    // The relay returns this link's own frames, recognized by the session id. A frame that names
    // this member but comes from another session is dropped.
    const bool own = envelope.session == sessionID_;
    if (!own && (event.from == id_ || !allows(event.from))) return;
    if (event.to != id_ && !allows(event.to)) return;

    // Bounds the memory. Both tables are keyed by session and go together; a session's next
    // greeting sets its offset again.
    if (seen_.size() > maxSessions) {
        seen_.clear();
        offsets_.clear();
    }

    const double diff = envelope.created - now();
    const bool greeting = event.kind == PlayEvent::Kind::hello || event.kind == PlayEvent::Kind::welcome;
    // The first greeting of a session fixes how far the sender's clock is off. If that is 5 s, a
    // later message 5.2 s off deviates by only 0.2 s; without an offset the full 5.2 s would count
    // against clockDrift.
    if (!own && greeting && !offsets_.contains(envelope.session)) {
        if (!(std::abs(diff) < clockSkew)) return;
        offsets_[envelope.session] = diff;
    }
    const auto offset = offsets_.find(envelope.session);
    if (!(std::abs(diff - (offset == offsets_.end() ? 0 : offset->second)) < clockDrift)) return;

    // Stored only after all checks, so a rejected message does not use up its number.
    seen_[envelope.session] = envelope.seq;

    if (own) {
        lastEcho_ = monotonic();
        // Clamped, because a clock set back between sending and hearing would give a negative
        // time.
        rtt_ = std::max(0.0, now() - envelope.created);
        if (flock) flock->sample(stamp, rtt_, now());
    } else if (!hearPeer(envelope)) {
        return;
    }

    if (onEvent) onEvent(event, stamp, own);

    // A mood marked as a test is a peer's probe. The welcome carries the probe's token, which the
    // peer matches against its pending entry.
    if (!own && event.kind == PlayEvent::Kind::mood && envelope.features && envelope.features->test == true &&
        event.mood) {
        PlayEvent answer;
        answer.kind = PlayEvent::Kind::welcome;
        answer.from = id_;
        answer.to = id_;
        answer.mood = mood;
        send(std::move(answer), event.token, false);
    }
}

// Updates the tables for one message from a peer and returns whether the event may go on to
// onEvent. Greetings and probe answers are settled here.
bool LiveLink::hearPeer(const PlayWire::Envelope& envelope) {
    using Kind = PlayEvent::Kind;
    const PlayEvent& event = envelope.event;
    const std::string& from = event.from;

    const auto session = sessions_.find(from);
    if (session == sessions_.end() || session->second != envelope.session) {
        // A goodbye from a session other than the current one is ignored: it may be the late end
        // of a connection the peer has already replaced, and must not remove the peer.
        if (event.kind == Kind::bye) return false;
        sessions_[from] = envelope.session;
        features_.erase(from);
        pending_.erase(from);
        confirmed_.erase(from);
        missed_.erase(from);
    }

    // Taken before lastHeard_ changes, for the report near the end.
    const bool isNew = !lastHeard_.contains(from);
    if (event.kind == Kind::bye) {
        lastHeard_.erase(from);
    } else {
        lastHeard_[from] = monotonic();
    }
    history_.received = now();
    if (event.kind == Kind::bye) {
        sessions_.erase(from);
        features_.erase(from);
        pending_.erase(from);
        confirmed_.erase(from);
        missed_.erase(from);
    }

    if (event.kind == Kind::hello || event.kind == Kind::welcome) {
        const auto old = features_.find(from) == features_.end() ? std::optional<LinkFeatures>()
                                                                  : std::optional(features_.at(from));
        // A greeting without features gets a default block with an empty list. This is a copy
        // because send and probe below can end the connection, which empties features_.
        LinkFeatures block = envelope.features.value_or(LinkFeatures{std::nullopt, 1, 1, std::vector<std::string>{},
                                                                     std::nullopt, std::nullopt});
        features_[from] = block;
        if (!block.compatible()) {
            // Logged only when the peer becomes incompatible, not at each of its greetings.
            if (!old || old->compatible()) history_.log(LinkHistory::Event::failure, LinkIssue::protocolGap);
            confirmed_.erase(from);
            pending_.erase(from);
            // Still answered, so that the peer receives this side's features too.
            if (event.kind == Kind::hello) announce(Kind::welcome);
            tell();
            return false;
        }
        if (event.kind == Kind::hello) {
            PlayEvent answer;
            answer.kind = Kind::welcome;
            answer.from = id_;
            answer.to = id_;
            answer.mood = mood;
            send(std::move(answer), event.token, false);
        }
        // Only a welcome that names the token of the running probe confirms a peer; an ordinary
        // welcome beacon does not.
        const auto awaited = pending_.find(from);
        if (awaited != pending_.end() && block.replyTo && *block.replyTo == awaited->second &&
            event.kind == Kind::welcome) {
            pending_.erase(awaited);
            confirmed_.insert(from);
            if (missed_.erase(from) > 0) history_.log(LinkHistory::Event::recovered);
            syncTimeouts_ = 0;
            history_.synced = now();
            // A peer who can acknowledge is probed at its first greeting instead of at a later
            // heartbeat.
            tell();
        } else if (!old && block.lists("ack")) {
            probe();
        }
        if (!old || old->compatible() != block.compatible()) tell();
    }

    // Looked up again, since the calls above may have cleared the table. A new peer heard before
    // any greeting is reported here, because the greeting branch did not run for it.
    const auto stored = features_.find(from);
    if ((isNew && stored == features_.end()) || event.kind == Kind::bye) tell();
    if (stored != features_.end() && !stored->second.compatible()) return false;
    return true;
}

// Sending.

std::optional<std::string> LiveLink::encode(const PlayEvent& event, std::optional<Uuid> reply, bool test) {
    // The number is spent even when sealing fails; receivers only need it to rise.
    seq_ += 1;
    PlayWire::Envelope envelope{event, sessionID_, seq_, now(), std::nullopt};
    if (test || event.kind == PlayEvent::Kind::hello || event.kind == PlayEvent::Kind::welcome) {
        envelope.features = LinkFeatures::ours(reply, test ? std::optional(true) : std::nullopt);
    }
    auto frame = wire_.seal(envelope);
    if (!frame) {
        platform::logWarning("circle", "A live message could not be sealed: " + frame.error().message);
        return std::nullopt;
    }
    return std::move(frame).value();
}

// Returns true once the frame is queued, not when it is delivered. Events for everyone carry this
// member's own id as addressee, which has no entry in features_, so one incompatible peer does not
// block them.
bool LiveLink::send(PlayEvent event, std::optional<Uuid> reply, bool test) {
    const auto block = features_.find(event.to);
    const LinkFeatures* addressee = block == features_.end() ? nullptr : &block->second;
    if (event.kind == PlayEvent::Kind::lick && !(addressee && addressee->lists("lick2"))) return false;
    if (addressee && !addressee->compatible()) return false;
    // An addressee who lists neither feature gets the event without its touch fields.
    if (!(addressee && (addressee->lists("touch") || addressee->lists("nuzzle")))) {
        event.touch.reset();
        event.touchN.reset();
        event.reply.reset();
    }
    if (!ready_ || event.from != id_ || !PlayEventWire::valid(event)) return false;
    if (event.kind == PlayEvent::Kind::move && queue_.size() > moveShedAbove) return false;
    // A queue this long means the socket no longer takes frames, so the link reconnects. This
    // comes before encode, so a refused event uses no number.
    if (queue_.size() >= stallAt) {
        failed(std::nullopt, LinkIssue::overflow);
        return false;
    }
    auto frame = encode(event, reply, test);
    if (!frame || frame->size() > PlayWire::maxFrame) return false;
    push(std::move(*frame));
    return true;
}

void LiveLink::announce(PlayEvent::Kind kind) {
    PlayEvent event;
    event.kind = kind;
    event.from = id_;
    event.to = id_;
    event.mood = mood;
    send(std::move(event), std::nullopt, false);
}

bool LiveLink::post(std::span<const std::uint8_t> record, std::optional<std::string> keep, int ttl) {
    if (!ready_ || queue_.size() > recordQueueLimit) return false;
    auto frame = wire_.sealBytes(record);
    if (!frame || frame.value().size() > PlayWire::maxFrame) return false;
    if (!keep) {
        push(std::move(frame).value());
        return true;
    }
    if (!usableKey(*keep)) return false;
    // The frame still goes out live, but false tells the caller that it is not kept.
    if (!storage_) {
        push(std::move(frame).value());
        return false;
    }
    // Lets classify connect a later "invalid" close with this word.
    triedKeep_ = true;
    // For the key k and a ttl of 60 the text is "keep:k:60:" followed by the sealed frame.
    push("keep:" + *keep + ":" + std::to_string(ttl) + ":" + frame.value());
    return true;
}

bool LiveLink::drop(const std::string& key) {
    if (!ready_ || !storage_ || queue_.size() > recordQueueLimit || !usableKey(key)) return false;
    push("drop:" + key);
    return true;
}

void LiveLink::push(std::string text) {
    queue_.push_back(std::move(text));
    // One write is in flight at a time; its completion takes the next frame, which keeps the
    // order.
    if (sending_ || !ws_) return;
    sending_ = true;
    writeNext(ws_);
}

void LiveLink::writeNext(const std::shared_ptr<platform::WebSocketTask>& task) {
    if (ws_ != task) return;
    if (queue_.empty()) {
        sending_ = false;
        return;
    }
    std::string text = std::move(queue_.front());
    // Removed before it is written, so queue_.size() does not count the frame in flight.
    queue_.pop_front();
    std::weak_ptr<LiveLink> weak = weak_from_this();
    std::weak_ptr<platform::WebSocketTask> weakTask = task;
    task->send(std::move(text), [weak, weakTask](std::optional<Error> error) {
        auto self = weak.lock();
        auto current = weakTask.lock();
        if (!self || !current || self->ws_ != current) return;
        if (error) {
            self->failed(std::move(error), std::nullopt);
            return;
        }
        self->writeNext(current);
    });
}

// Peers.

void LiveLink::probe() {
    if (!ready_) return;
    PlayEvent event;
    event.kind = PlayEvent::Kind::mood;
    event.from = id_;
    event.to = id_;
    event.mood = mood;
    lastProbe_ = monotonic();
    pending_.clear();
    for (const auto& [member, heard] : lastHeard_) {
        const auto block = features_.find(member);
        if (block != features_.end() && block->second.lists("ack") && block->second.compatible()) {
            pending_[member] = event.token;
        }
    }
    // pending_ is filled before sending. If send fails on a full queue, shutdown empties it and no
    // deadline is set below.
    if (!pending_.empty()) {
        send(event, std::nullopt, true);
    } else {
        // Nobody present can acknowledge, so a plain hello asks for their features instead.
        announce(PlayEvent::Kind::hello);
    }
    cancelTimer(expiry_);
    if (pending_.empty()) return;
    std::weak_ptr<LiveLink> weak = weak_from_this();
    expiry_ = loop().after(probeDeadline, [weak] {
        if (auto self = weak.lock()) {
            self->expiry_ = platform::RunLoop::noTimer;
            self->probeExpired();
        }
    });
}

void LiveLink::probeExpired() {
    if (pending_.empty()) return;
    for (const auto& [member, token] : pending_) {
        missed_.insert(member);
        confirmed_.erase(member);
    }
    pending_.clear();
    history_.log(LinkHistory::Event::failure, LinkIssue::sync);
    syncTimeouts_ += 1;
    // A first timeout only shows in the status. From the second without a confirmation between,
    // the link reconnects, at most once per repairSpacing.
    if (syncTimeouts_ >= 2 && monotonic() - lastRepair_ > repairSpacing) {
        lastRepair_ = monotonic();
        failed(std::nullopt, LinkIssue::sync);
    } else {
        tell();
    }
}

void LiveLink::heartbeatTick(const std::shared_ptr<platform::WebSocketTask>& task) {
    if (ws_ != task) return;
    // A connection that is not ready by its first heartbeat fails here, as does one whose own
    // frames stopped coming back.
    if (!ready_ || monotonic() - lastEcho_ > echoDeadline) {
        failed(std::nullopt, std::nullopt);
        return;
    }
    const double at = monotonic();
    const auto before = lastHeard_.size();
    // Silent peers leave without a goodbye. Their entry in sessions_ stays; when the same session
    // is heard again, it has no features until its next greeting.
    std::erase_if(lastHeard_, [&](const auto& entry) { return at - entry.second >= peerSilence; });
    if (lastHeard_.size() != before) {
        std::erase_if(features_, [&](const auto& entry) { return !lastHeard_.contains(entry.first); });
        std::erase_if(pending_, [&](const auto& entry) { return !lastHeard_.contains(entry.first); });
        std::erase_if(confirmed_, [&](const auto& member) { return !lastHeard_.contains(member); });
        std::erase_if(missed_, [&](const auto& member) { return !lastHeard_.contains(member); });
        tell();
    }
    if (flock) flock->heartbeat(!lastHeard_.empty());
    // Either branch sends something to the room, and its echo is what keeps lastEcho_ fresh.
    if (!lastHeard_.empty() && at - lastProbe_ > probeEvery) {
        probe();
    } else {
        PlayEvent beacon;
        beacon.kind = PlayEvent::Kind::welcome;
        beacon.from = id_;
        beacon.to = id_;
        beacon.mood = mood;
        send(std::move(beacon), std::nullopt, false);
    }
}

// Failures and ending.

LinkIssue LiveLink::classify(const std::optional<Error>& error) {
    int status = 0;
    std::optional<std::string> closeReason;
    if (ws_) {
        status = ws_->httpStatus();
        closeReason = ws_->closeReason();
    }
    if (status != 0) {
        if (status == 429) return LinkIssue::rate;
        if (status == 403) return LinkIssue::rejected;
        if (status == 401) return LinkIssue::auth;
    }
    if (closeReason == "rate") return LinkIssue::rate;
    if (status > 499) return LinkIssue::unavailable;
    if (error && (error->code == NetError::cannotFindHost || error->code == NetError::cannotConnectToHost ||
                  error->code == NetError::dnsLookupFailed)) {
        return LinkIssue::unavailable;
    }
    LinkIssue cause = error ? LinkIssue::channel : LinkIssue::timeout;
    // The relay closed with "invalid" after a keep word, so it is taken not to know them; from now
    // on post sends records live only.
    if (triedKeep_ && storage_ && closeReason == "invalid") {
        storage_ = false;
        cause = LinkIssue::legacy;
    }
    return cause;
}

void LiveLink::failed(std::optional<Error> error, std::optional<LinkIssue> given) {
    const LinkIssue cause = given ? *given : classify(error);
    // Only a connection that stayed ready long enough resets the backoff. One that drops soon
    // after each "ready" keeps waiting longer.
    if (ready_ && now() - opened_ > resetAfterReady) attempts_ = 0;
    // Cause and text are set before shutdown, whose last step reports the status.
    fault_ = cause;
    history_.log(LinkHistory::Event::failure, cause);
    errorText_ = reason(cause);
    shutdown();
    if (stopped_ || pathWatch_.isOffline()) return;

    const double base = cause == LinkIssue::auth ? 180 : cause == LinkIssue::rate ? 15 : 1;
    // Doubles with each attempt: 1, 2, 4 and so on up to 32, then 60 instead of 64. At attempts_ =
    // 3 the 8 s become 6.4 to 9.6 s with the default jitter; a rate fault waits at least 15 s and
    // an auth fault 180 s before jitter.
    const double growth = std::min(std::pow(2.0, std::min(attempts_, 6)), 60.0);
    const double delay = std::max(base, growth) * (jitter ? jitter() : defaultJitter());
    attempts_ += 1;
    std::weak_ptr<LiveLink> weak = weak_from_this();
    reconnect_ = loop().after(delay, [weak] {
        if (auto self = weak.lock()) {
            self->reconnect_ = platform::RunLoop::noTimer;
            self->start();
        }
    });
}

// seen_ is not cleared here, so numbers accepted before a reconnect still count.
void LiveLink::clearPeerTables() {
    pending_.clear();
    features_.clear();
    confirmed_.clear();
    missed_.clear();
    sessions_.clear();
    offsets_.clear();
    lastHeard_.clear();
}

// Ends the connection but not the link: start can open a new one. Frames still queued are lost.
void LiveLink::shutdown() {
    cancelTimer(heartbeat_);
    cancelTimer(reconnect_);
    cancelTimer(expiry_);
    clearPeerTables();
    rtt_ = 0;
    if (ws_) {
        // ws_ is emptied before the cancel, so a callback it causes no longer matches the current
        // socket.
        auto task = std::move(ws_);
        ws_.reset();
        task->cancel(closeGoingAway);
    }
    if (flock) flock->disconnect();
    ready_ = false;
    sending_ = false;
    queue_.clear();
    tell();
}

// Starts at once instead of waiting for the timer. attempts_ is kept, so a later failure continues
// the backoff.
void LiveLink::restart() {
    if (stopped_) return;
    shutdown();
    fault_.reset();
    start();
}

// Sets no reconnect timer.
void LiveLink::suspendPath() { shutdown(); }

// Ends the link for good. Returns true only when the goodbye was reported finished within the
// wait; with a wait of 0 it returns false even though the goodbye was handed over.
bool LiveLink::stop(double waitingAtMost) {
    stopped_ = true;
    pathWatch_.remove(this);
    watched_ = false;

    std::optional<std::string> bye;
    if (ready_ && ws_) {
        PlayEvent event;
        event.kind = PlayEvent::Kind::bye;
        event.from = id_;
        event.to = id_;
        // Encoded while the session is still current; a goodbye from another session would be
        // ignored by peers.
        bye = encode(event, std::nullopt, false);
    }
    if (!bye) {
        client_->invalidate();
        shutdown();
        return false;
    }

    // The goodbye is written by the network side, which signals here; the main thread may wait for it.
    struct Completion {
        std::mutex mutex;
        std::condition_variable signal;
        bool done = false;
    };
    auto completion = std::make_shared<Completion>();
    // Taken out of ws_, so that the shutdown below does not cancel the socket while it is
    // finishing.
    auto task = std::move(ws_);
    ws_.reset();
    std::vector<std::string> texts(queue_.begin(), queue_.end());
    // The goodbye goes last, after the frames that were already queued.
    texts.push_back(std::move(*bye));
    queue_.clear();
    // The callback holds only the shared completion, so it may still run after the wait has timed
    // out and the link is gone.
    task->finish(std::move(texts), closeNormal, [completion](bool) {
        std::lock_guard lock(completion->mutex);
        completion->done = true;
        completion->signal.notify_all();
    });
    client_->invalidate();

    bool inTime = false;
    if (waitingAtMost > 0) {
        std::unique_lock lock(completion->mutex);
        // The condition is checked before sleeping, so a signal that came first is not missed.
        inTime = completion->signal.wait_for(lock, std::chrono::duration<double>(waitingAtMost),
                                             [&] { return completion->done; });
    }
    shutdown();
    return inTime;
}

} // namespace fernlow::circle
