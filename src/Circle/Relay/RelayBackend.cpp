#include "Circle/Relay/RelayBackend.h"

#include "Circle/Hub/CircleError.h"
#include "Circle/Relay/RelayRecord.h"
#include "Platform/Graphemes.h"
#include "Platform/RunLoop.h"
#include "Scene/Base/Text.h"

#include <map>

namespace fernlow::circle {

namespace {

class RelayCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "relay"; }
    std::string message(int) const override { return RelayBackend::NotConnected::description(); }
};

const std::error_category& relayCategory() {
    static const RelayCategory category;
    return category;
}

} // namespace

std::string RelayBackend::NotConnected::description() {
    return scene::L("还没连上，连上后会自动发出", "Not connected yet; it goes out once connected");
}

platform::Error RelayBackend::NotConnected::error() {
    return platform::Error(description(), std::error_code(1, relayCategory()));
}

bool RelayBackend::NotConnected::is(const platform::Error& error) { return error.code.category() == relayCategory(); }

RelayBackend::RelayBackend(RelayKeep keep, std::string room) : keep(std::move(keep)), room(std::move(room)) {}

double RelayBackend::now() const { return platform::RunLoop::main().clock().now(); }

void RelayBackend::news() const {
    if (onNews) onNews();
}

std::shared_ptr<RelayLink> RelayBackend::readyLink() const {
    auto held = link.lock();
    if (!held || !held->ready()) return nullptr;
    return held;
}

platform::Result<void> RelayBackend::keepRecord(const std::optional<std::string>& encoded, const std::string& key,
                                                std::int64_t seconds) {
    auto held = readyLink();
    if (held && encoded && held->post(*encoded, key, seconds)) return {};
    return NotConnected::error();
}

platform::Result<void> RelayBackend::publishNow(const CircleMember& member) {
    CircleMember record = member;
    record.name = platform::Graphemes::prefix(record.name, RelayKeep::nameLimit);
    const auto key = RelayRecord::memberSlot(room, record.id);
    return keepRecord(RelayRecord{RelayRecord::Member{std::move(record)}}.encoded(), key, RelayKeep::memberKeep);
}

void RelayBackend::publish(const CircleMember& member, Done<void> done) {
    complete<void>(std::move(done), publishNow(member));
}

void RelayBackend::send(const CircleNudge& nudge, Done<void> done) {
    const auto key = RelayRecord::nudgeSlot(room, nudge.from, nudge.to);
    complete<void>(std::move(done), keepRecord(RelayRecord{RelayRecord::Nudge{nudge}}.encoded(), key,
                                               RelayKeep::nudgeKeep));
}

void RelayBackend::sendThread(const TouchThread& thread, const std::optional<CircleNudge>& legacy, Done<bool> done) {
    const auto fitted = thread.fitting(recordLimit, [&](const TouchThread& candidate) {
        auto encoded = RelayRecord{RelayRecord::Thread{candidate.wireJson(), legacy}}.encoded();
        if (!encoded) return std::optional<std::vector<std::uint8_t>>();
        return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(encoded->begin(), encoded->end()));
    });
    if (!fitted) {
        complete<bool>(std::move(done), NotConnected::error());
        return;
    }
    const auto key = RelayRecord::nudgeSlot(room, fitted->thread.from, fitted->thread.to);
    auto sent = keepRecord(std::string(fitted->bytes.begin(), fitted->bytes.end()), key, RelayKeep::nudgeKeep);
    if (!sent) {
        complete<bool>(std::move(done), sent.error());
        return;
    }
    complete<bool>(std::move(done), true);
}

void RelayBackend::fetch(Done<Fetched> done) {
    if (closed) {
        complete<Fetched>(std::move(done), CircleError::pastureGone().error());
        return;
    }
    const double at = now();
    std::erase_if(nudges, [&](const auto& entry) { return at - entry.second.at > CircleNudge::lifetime; });
    Fetched fetched;
    for (const auto& [id, member] : members) fetched.members.push_back(member);
    for (const auto& [id, nudge] : nudges) fetched.nudges.push_back(nudge);
    complete<Fetched>(std::move(done), std::move(fetched));
}

void RelayBackend::remove(const std::vector<std::string>&, Done<void> done) {
    // Nudges expire on the relay and here; there is nothing to delete.
    complete<void>(std::move(done), {});
}

void RelayBackend::announce(const std::string& text) {
    if (!keep.owner) return;
    const auto encoded = RelayRecord{RelayRecord::Info{keep.me, text, now()}}.encoded();
    auto held = readyLink();
    if (held && encoded) held->post(*encoded, std::string("info"), RelayKeep::memberKeep);
}

bool RelayBackend::leave() {
    auto held = readyLink();
    if (keep.owner) {
        const auto encoded = RelayRecord{RelayRecord::Closed{keep.me}}.encoded();
        return held && encoded && held->post(*encoded, std::string("closed"), RelayKeep::memberKeep);
    }
    const auto encoded = RelayRecord{RelayRecord::Left{keep.me}}.encoded();
    if (!held || !encoded) return false;
    if (!held->post(*encoded, std::nullopt, 0)) return false;
    held->drop(RelayRecord::memberSlot(room, keep.me));
    return true;
}

void RelayBackend::heard(std::string_view bytes) {
    auto record = RelayRecord::decode(bytes);
    if (!record) return;
    std::visit(
        [&](auto& body) {
            using T = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<T, RelayRecord::Member>) {
                const CircleMember& member = body.member;
                if (member.id == keep.me) {
                    confirmed = member.updated;
                    return;
                }
                const auto held = members.find(member.id);
                if (held != members.end() && held->second.updated > member.updated) return;
                members.insert_or_assign(member.id, member);
                news();
            } else if constexpr (std::is_same_v<T, RelayRecord::Nudge>) {
                const CircleNudge& nudge = body.nudge;
                if (now() - nudge.at > CircleNudge::lifetime) return;
                std::erase_if(nudges, [&](const auto& entry) {
                    const CircleNudge& held = entry.second;
                    return held.from == nudge.from && held.to == nudge.to && !(held.at > nudge.at);
                });
                nudges.insert_or_assign(nudge.id, nudge);
                news();
            } else if constexpr (std::is_same_v<T, RelayRecord::Thread>) {
                if (RelayRecord::threadFrom(body.wire) == keep.me && RelayRecord::threadTo(body.wire) == keep.me) return;
                const auto thread = TouchThread::fromWireJson(body.wire);
                if (thread && onThread) onThread(*thread);
            } else if constexpr (std::is_same_v<T, RelayRecord::Info>) {
                title = body.title;
                news();
            } else if constexpr (std::is_same_v<T, RelayRecord::Left>) {
                members.erase(body.by);
                std::erase_if(nudges, [&](const auto& entry) {
                    return entry.second.from == body.by || entry.second.to == body.by;
                });
                news();
            } else {
                if (body.by == keep.me) return;
                closed = true;
                news();
            }
        },
        record->body);
}

} // namespace fernlow::circle
