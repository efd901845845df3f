#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernlow::circle {

// What the relay store needs of the live link of its group: whether the relay has admitted the link, and the
// posting and dropping of kept records. The live link provides it; tests stand in a room of their own.
class RelayLink {
public:
    virtual ~RelayLink() = default;

    // The relay has said "ready" on the current connection.
    virtual bool ready() const = 0;
    // Seals and sends the record; with a key the relay keeps it for that many seconds, replacing the record held
    // under the key. True when it went out as asked.
    virtual bool post(std::string_view record, const std::optional<std::string>& keep, std::int64_t seconds) = 0;
    // Asks the relay to forget the record kept under the key; true when the removal was queued.
    virtual bool drop(const std::string& key) = 0;
};

} // namespace fernlow::circle
