#include "Circle/Touch/TouchLedger.h"

#include "Records/RecordJson.h"
#include "Platform/Log.h"
#include "Platform/RunLoop.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <set>
#include <vector>

namespace fernlow::circle {

namespace {

constexpr std::string_view category = "circle";

nlohmann::json storedOut(const TouchLedger::Out& out) {
    nlohmann::json json = {{"touch", out.touch.toJson()}, {"state", number(out.state)}, {"stateAt", out.stateAt}};
    if (out.live) json["live"] = *out.live;
    return json;
}

nlohmann::json storedIn(const TouchLedger::In& in) {
    nlohmann::json json = {{"touch", in.touch.toJson()}, {"heardAt", in.heardAt}, {"opened", in.opened},
                           {"replied", in.replied},      {"legacy", in.legacy},   {"played", in.played}};
    if (in.openedAt) json["openedAt"] = *in.openedAt;
    return json;
}

std::optional<TouchLedger::Out> readOut(const nlohmann::json& json) {
    if (!json.is_object() || !json.contains("touch")) return std::nullopt;
    auto touch = Touch::fromJson(json.at("touch"));
    const auto state = RecordJson::integer(json, "state");
    const auto stateAt = RecordJson::number(json, "stateAt");
    if (!touch.ok() || !state || !stateAt) return std::nullopt;
    const auto known = touchStateFromNumber(*state);
    if (!known) return std::nullopt;
    TouchLedger::Out out{std::move(touch).value(), *known, *stateAt, std::nullopt};
    if (!RecordJson::absent(json, "live")) {
        out.live = RecordJson::boolean(json, "live");
        if (!out.live) return std::nullopt;
    }
    return out;
}

std::optional<TouchLedger::In> readIn(const nlohmann::json& json) {
    if (!json.is_object() || !json.contains("touch")) return std::nullopt;
    auto touch = Touch::fromJson(json.at("touch"));
    const auto heardAt = RecordJson::number(json, "heardAt");
    const auto opened = RecordJson::boolean(json, "opened");
    const auto replied = RecordJson::boolean(json, "replied");
    const auto legacy = RecordJson::boolean(json, "legacy");
    const auto played = RecordJson::boolean(json, "played");
    if (!touch.ok() || !heardAt || !opened || !replied || !legacy || !played) return std::nullopt;
    TouchLedger::In in{std::move(touch).value(), *heardAt, *opened, std::nullopt, *replied, *legacy, *played};
    if (!RecordJson::absent(json, "openedAt")) {
        in.openedAt = RecordJson::number(json, "openedAt");
        if (!in.openedAt) return std::nullopt;
    }
    return in;
}

template <class Entry> bool expired(const Entry& entry, double now) { return now - entry.touch.last > Touch::lifetime; }

} // namespace

TouchLedger::TouchLedger(std::string me, std::string_view scope, platform::Defaults& defaults, bool readReceipts,
                         const platform::Clock& clock, platform::Defaults* settings)
    : me_(std::move(me)), key_("touch.v1." + std::string(scope)), defaults_(defaults),
      settings_(settings != &defaults ? settings : nullptr), readReceipts_(readReceipts), clock_(clock) {
    moveOver();
    load();
    expire(clock_.now());
    // A ledger stored before its bounds were kept is held to them from the start; the next save writes it so.
    bound();
}

void TouchLedger::moveOver() {
    if (!settings_) return;
    auto old = settings_->object(key_);
    if (!old) return;
    // A ledger already in its own store is the later one; the copy in the settings is left from a move cut short.
    if (!defaults_.object(key_)) defaults_.set(key_, std::move(*old));
    // Waits once for the ledger's file, so that a quit in between leaves two copies rather than none.
    if (defaults_.waitUntilWritten()) settings_->remove(key_);
}

void TouchLedger::load() {
    const auto stored = defaults_.data(key_);
    if (!stored) return;
    const auto json = nlohmann::json::parse(stored->begin(), stored->end(), nullptr, false);
    const bool framed = !json.is_discarded() && json.is_object() && json.contains("out") && json["out"].is_array() &&
                        json.contains("inbox") && json["inbox"].is_array();
    if (!framed) {
        platform::logError(category, "The touch ledger " + key_ + " does not read and starts empty; the next save "
                                     "replaces it.");
        return;
    }
    // An entry that does not read is dropped alone: the others are the user's touches still.
    std::size_t dropped = 0;
    for (const auto& item : json["out"]) {
        auto entry = readOut(item);
        if (!entry) {
            ++dropped;
            continue;
        }
        if (entry->touch.from == me_) outgoing_.insert_or_assign(entry->touch.id, std::move(*entry));
    }
    for (const auto& item : json["inbox"]) {
        auto entry = readIn(item);
        if (!entry) {
            ++dropped;
            continue;
        }
        if (entry->touch.to == me_) incoming_.insert_or_assign(entry->touch.id, std::move(*entry));
    }
    if (dropped > 0)
        platform::logWarning(category, "The touch ledger " + key_ + " held " + std::to_string(dropped) +
                                           " entries that do not read; they were dropped and the others kept.");
}

TouchLedger::~TouchLedger() {
    // The owner flushes before it lets the ledger go (the settings store may already be gone by now); a write
    // still waiting must not fire on a ledger that is no more.
    if (saveTimer_ != platform::RunLoop::noTimer && platform::RunLoop::hasMain()) {
        platform::RunLoop::main().cancel(saveTimer_);
    }
}

void TouchLedger::save() {
    bound();
    unsaved_ = true;
    if (!platform::RunLoop::hasMain()) {
        flush();
        return;
    }
    // A burst of threads (a friend's replayed records, or a hostile member's flood) is written once: every write
    // encodes the whole ledger here and has its file rewritten and synced.
    if (saveTimer_ != platform::RunLoop::noTimer) return;
    saveTimer_ = platform::RunLoop::main().after(saveDelay, [this] {
        saveTimer_ = platform::RunLoop::noTimer;
        flush();
    });
}

void TouchLedger::flush() {
    if (saveTimer_ != platform::RunLoop::noTimer && platform::RunLoop::hasMain()) {
        platform::RunLoop::main().cancel(saveTimer_);
    }
    saveTimer_ = platform::RunLoop::noTimer;
    if (!unsaved_) return;
    unsaved_ = false;
    write();
}

bool TouchLedger::bound() {
    bool dropped = false;
    // Oldest latest tap first; the id orders equal times so every run drops the same entries.
    const auto trim = [&dropped](auto& entries, auto belongs, std::size_t limit) {
        std::vector<typename std::decay_t<decltype(entries)>::iterator> held;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (belongs(it->second)) held.push_back(it);
        }
        if (held.size() <= limit) return;
        std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) {
            if (a->second.touch.last != b->second.touch.last) return a->second.touch.last < b->second.touch.last;
            return a->first < b->first;
        });
        for (std::size_t i = 0; i < held.size() - limit; ++i) entries.erase(held[i]);
        dropped = true;
    };
    std::set<std::string> senders;
    for (const auto& [id, entry] : incoming_) senders.insert(entry.touch.from);
    for (const std::string& sender : senders) {
        trim(incoming_, [&](const In& entry) { return entry.touch.from == sender; }, keptFromFriend);
    }
    std::set<std::string> addressees;
    for (const auto& [id, entry] : outgoing_) addressees.insert(entry.touch.to);
    for (const std::string& addressee : addressees) {
        trim(outgoing_, [&](const Out& entry) { return entry.touch.to == addressee; }, keptForFriend);
    }
    trim(incoming_, [](const In&) { return true; }, keptInAll);
    trim(outgoing_, [](const Out&) { return true; }, keptInAll);
    // A flood must not grow what waits for the disk either.
    std::erase_if(unstored_, [this](const std::string& id) { return !incoming_.contains(id); });
    return dropped;
}

void TouchLedger::write() {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [id, entry] : outgoing_) out.push_back(storedOut(entry));
    nlohmann::json inbox = nlohmann::json::array();
    for (const auto& [id, entry] : incoming_) inbox.push_back(storedIn(entry));
    std::string text;
    try {
        text = nlohmann::json{{"out", std::move(out)}, {"inbox", std::move(inbox)}}.dump();
    } catch (const nlohmann::json::exception&) {
        // A text that cannot be written as JSON keeps the previous stored value.
        return;
    }
    defaults_.set(key_, platform::DefaultsValue(platform::Data(text.begin(), text.end())));
    releaseWhenStored();
}

void TouchLedger::releaseWhenStored() {
    // One question to the store at a time: while writes fail, the answers would pile up.
    if (unstored_.empty() || awaitingDisk_) return;
    awaitingDisk_ = true;
    std::set<std::string> held = unstored_;
    std::weak_ptr<TouchLedger*> weak = self_;
    auto release = [weak, held = std::move(held)] {
        const auto self = weak.lock();
        if (!self) return;
        TouchLedger& ledger = **self;
        ledger.awaitingDisk_ = false;
        bool owed = false;
        for (const std::string& id : held) {
            if (ledger.unstored_.erase(id) == 0) continue;
            const auto found = ledger.incoming_.find(id);
            if (found == ledger.incoming_.end()) continue;
            ledger.dirty_.insert(found->second.touch.from);
            owed = true;
        }
        // Touches heard since were written while this answer was awaited; a change still waiting asks itself.
        if (!ledger.unsaved_) ledger.releaseWhenStored();
        if (owed && ledger.onStored) ledger.onStored();
    };
    // The store may answer on its writer's thread; the ledger is the main thread's. Without a main loop only an
    // answer given at once (on this thread) is taken: a later one comes while the program ends, and the next start
    // receipts what the file holds.
    auto atOnce = std::make_shared<std::atomic<bool>>(true);
    defaults_.whenWritten([release = std::move(release), atOnce]() mutable {
        if (platform::RunLoop::hasMain()) {
            platform::RunLoop::main().post(std::move(release));
        } else if (atOnce->load()) {
            release();
        }
    });
    atOnce->store(false);
}

void TouchLedger::notify() {
    if (onChange) onChange();
}

void TouchLedger::erase() {
    if (saveTimer_ != platform::RunLoop::noTimer && platform::RunLoop::hasMain()) {
        platform::RunLoop::main().cancel(saveTimer_);
    }
    saveTimer_ = platform::RunLoop::noTimer;
    unsaved_ = false;
    defaults_.remove(key_);
    if (settings_) settings_->remove(key_);
    outgoing_.clear();
    incoming_.clear();
    unstored_.clear();
    awaitingDisk_ = false;
    dirty_.clear();
}

bool TouchLedger::expire(double now) {
    // How far the wall clock stands from the monotonic one; it changes only when the clock is set (or the machine
    // slept, which the monotonic clock does not count).
    const double offset = clock_.now() - clock_.uptime();
    const double uptime = clock_.uptime();
    if (!trustedOffset_) trustedOffset_ = offset;
    const double leap = offset - *trustedOffset_;
    if (leap > clockJump) {
        // The clock leapt ahead: a day's worth of touches must not go with it. They expire by the time that
        // really passed until the new date has held for a day, or the ledger opens again.
        if (!jumpedAt_) jumpedAt_ = uptime;
        if (uptime - *jumpedAt_ < Touch::lifetime) {
            now -= leap;
        } else {
            jumpedAt_.reset();
            trustedOffset_ = offset;
        }
    } else {
        jumpedAt_.reset();
        trustedOffset_ = offset;
    }
    const auto removed = std::erase_if(outgoing_, [now](const auto& item) { return expired(item.second, now); }) +
                         std::erase_if(incoming_, [now](const auto& item) { return expired(item.second, now); });
    return removed > 0;
}

Touch TouchLedger::enter(const std::string& friendId, std::optional<std::string> reply, double now) {
    Touch touch{Touch::makeId(), me_, friendId, now, now, 1, std::move(reply)};
    // Ids are random; a clash with an own touch would overwrite it, so draw again.
    while (outgoing_.contains(touch.id)) touch.id = Touch::makeId();
    outgoing_.insert_or_assign(touch.id, Out{touch, TouchState::pending, now, std::nullopt});
    return touch;
}

Touch TouchLedger::tap(const std::string& friendId, double now) {
    // A tap moments after the friend's touch answers it.
    const In* answered = nullptr;
    for (const auto& [id, entry] : incoming_) {
        if (entry.touch.from != friendId || entry.replied || entry.legacy || !(now - entry.heardAt < tapBackWindow)) {
            continue;
        }
        if (!answered || entry.heardAt > answered->heardAt) answered = &entry;
    }
    if (answered) {
        const std::string repliedId = answered->touch.id;
        Touch touch = enter(friendId, repliedId, now);
        markReplied(repliedId, now);
        dirty_.insert(friendId);
        save();
        notify();
        return touch;
    }

    Out* folding = nullptr;
    for (auto& [id, entry] : outgoing_) {
        if (entry.touch.to != friendId || entry.touch.reply) continue;
        if (!folding || entry.touch.last > folding->touch.last) folding = &entry;
    }
    // Taps fold only while the friend has not seen the touch yet, so a delivered touch's count never changes
    // under a receipt.
    if (folding && now - folding->touch.last < foldWindow &&
        (folding->state == TouchState::pending || folding->state == TouchState::sent)) {
        folding->touch.last = now;
        folding->touch.count += 1;
        folding->live.reset();
        dirty_.insert(friendId);
        save();
        notify();
        return folding->touch;
    }

    Touch touch = enter(friendId, std::nullopt, now);
    dirty_.insert(friendId);
    save();
    notify();
    return touch;
}

std::optional<Touch> TouchLedger::reply(const std::string& touchId, double now) {
    const auto found = incoming_.find(touchId);
    if (found == incoming_.end()) return std::nullopt;
    const std::string sender = found->second.touch.from;
    Touch touch = enter(sender, touchId, now);
    markReplied(touchId, now);
    dirty_.insert(sender);
    save();
    notify();
    return touch;
}

void TouchLedger::markReplied(const std::string& touchId, double now) {
    const auto found = incoming_.find(touchId);
    if (found == incoming_.end()) return;
    In& entry = found->second;
    entry.replied = true;
    if (!entry.opened) {
        entry.opened = true;
        entry.openedAt = now;
    }
}

TouchThread TouchLedger::thread(const std::string& friendId) const {
    const double now = clock_.now();
    TouchThread thread{me_, friendId, {}, {}};
    for (const auto& [id, entry] : outgoing_) {
        if (entry.touch.to == friendId && now - entry.touch.last <= Touch::lifetime) {
            thread.touches.push_back(entry.touch);
        }
    }
    for (const auto& [id, entry] : incoming_) {
        if (entry.touch.from != friendId || entry.legacy) continue;
        const double when = entry.openedAt.value_or(entry.heardAt);
        if (entry.replied) {
            // An answer is itself visible to the friend, so it is reported whatever the read-receipt choice.
            thread.receipts[id] = {TouchState::replied, when};
        } else if (entry.opened && readReceipts_) {
            thread.receipts[id] = {TouchState::opened, when};
        } else if (!unstored_.contains(id)) {
            thread.receipts[id] = {TouchState::delivered, entry.heardAt};
        }
    }
    return thread;
}

std::optional<CircleNudge> TouchLedger::legacyNudge(const std::string& friendId) const {
    const Out* newest = nullptr;
    for (const auto& [id, entry] : outgoing_) {
        if (entry.touch.to != friendId || entry.touch.reply || entry.live == true) continue;
        if (!newest || entry.touch.last > newest->touch.last) newest = &entry;
    }
    if (!newest) return std::nullopt;
    return CircleNudge{newest->touch.id, me_, friendId, newest->touch.last};
}

void TouchLedger::markLive(const std::string& touchId) {
    const auto found = outgoing_.find(touchId);
    if (found == outgoing_.end() || found->second.live == true) return;
    found->second.live = true;
    save();
}

void TouchLedger::wrote(const std::string& friendId) { dirty_.erase(friendId); }

std::vector<Touch> TouchLedger::pending() const {
    std::vector<Touch> touches;
    for (const auto& [id, entry] : outgoing_) {
        if (entry.state == TouchState::pending) touches.push_back(entry.touch);
    }
    return touches;
}

void TouchLedger::confirmSent(const std::string& touchId) {
    const auto found = outgoing_.find(touchId);
    if (found == outgoing_.end() || found->second.state != TouchState::pending) return;
    found->second.state = TouchState::sent;
    found->second.stateAt = clock_.now();
    save();
    notify();
}

std::optional<TouchLedger::Out> TouchLedger::latest(const std::string& friendId) const {
    const Out* newest = nullptr;
    for (const auto& [id, entry] : outgoing_) {
        if (entry.touch.to != friendId) continue;
        if (!newest || entry.touch.last > newest->touch.last) newest = &entry;
    }
    if (!newest) return std::nullopt;
    return *newest;
}

} // namespace fernlow::circle
