#pragma once

#include "Circle/Relay/RelayKeep.h"
#include "Circle/Relay/RelayLink.h"
#include "Circle/Store/PastureStore.h"
#include "Circle/Touch/TouchThread.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace fernlow::circle {

// The pasture store of a relay group. It has no server to ask: what it writes goes out as records that the group's
// live link asks the relay to keep, and what it knows comes from the records that link hears, live or replayed by
// the relay after each connection. Main thread only.
class RelayBackend : public CircleBackend {
public:
    // The byte limit of an encoded thread record: sealed with its nonce and tag it is exactly the link's longest
    // frame of base64.
    static constexpr std::size_t recordLimit = 1124;

    // The store's own error: the record did not go out as a kept record.
    struct NotConnected {
        static std::string description();
        static platform::Error error();
        static bool is(const platform::Error& error);
    };

    // room: the room id derived from keep.liveSecret(), which every slot is made from.
    RelayBackend(RelayKeep keep, std::string room);

    std::string label() const override { return "relay"; }
    void publish(const CircleMember& member, Done<void> done) override;
    void send(const CircleNudge& nudge, Done<void> done) override;
    void fetch(Done<Fetched> done) override;
    void remove(const std::vector<std::string>& nudges, Done<void> done) override;
    void sendThread(const TouchThread& thread, const std::optional<CircleNudge>& legacy, Done<bool> done) override;

    // Publishes the own record at once; the hub's last record before it closes the link goes this way.
    platform::Result<void> publishNow(const CircleMember& member);
    // The owner's title record; a member who does not own the group sends nothing. Nothing is reported.
    void announce(const std::string& title);
    // The owner closes the group; a member says it leaves and drops its own record. True when the record went out.
    bool leave();
    // Applies one received record; what does not decode or breaks a limit is ignored. stamp: the relay's clock
    // when it forwarded or kept the record (seconds since 1970). A member record counts as written no earlier than
    // that stamp and no later than now, so neither a member's clock running behind nor one running ahead decides
    // when that member looks asleep; a nudge from the future counts as sent now.
    void heard(std::string_view bytes, std::optional<double> stamp = std::nullopt);

    const RelayKeep keep;
    const std::string room;
    // Set by the hub on every opening of the group's link; never kept alive by the store.
    std::weak_ptr<RelayLink> link;
    std::map<std::string, CircleMember> members;
    std::map<std::string, CircleNudge> nudges;
    std::optional<std::string> title;
    // The group's owner: the user when the user made the group, else the owner the first info record named. Only
    // the owner's info and closed records count; any member holds the room key, so nobody else may end the group.
    std::optional<std::string> owner;
    bool closed = false;
    std::function<void()> onNews;
    std::function<void(const TouchThread&)> onThread;
    // The `updated` of the own record as last heard back from the relay.
    std::optional<double> confirmed;

private:
    std::shared_ptr<RelayLink> readyLink() const;
    void heardInfo(const std::string& by, const std::string& text);
    void heardClosed(const std::string& by);
    platform::Result<void> keepRecord(const std::optional<std::string>& encoded, const std::string& key,
                                      std::int64_t seconds);
    void news() const;
    double now() const;

    // A closed record heard before any info record; it counts once an info record names the same owner, since the
    // relay replays kept records in no set order.
    std::optional<std::string> closedBeforeInfo_;
    // Threads from ids that no member record has named yet, the latest per sender, handed on when the member is
    // heard: receipts go only to members, and a made-up sender cannot make the user write to slots of its choosing.
    std::map<std::string, TouchThread> strangers_;
    bool toldOfCrowd_ = false;
};

} // namespace fernlow::circle
