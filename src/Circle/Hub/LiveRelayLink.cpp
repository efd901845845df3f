/*
 * Hands the relay store's writes to the live link, and answers false once that link is gone.
 */
#include "Circle/Hub/LiveRelayLink.h"

#include "Circle/Link/LiveLink.h"

#include <climits>

namespace fernlow::circle {

bool LiveRelayLink::ready() const {
    const auto link = link_.lock();
    return link && link->ready();
}

bool LiveRelayLink::post(std::string_view record, const std::optional<std::string>& keep, std::int64_t seconds) {
    const auto link = link_.lock();
    // The link takes its seconds as an int, so a count the cast below could not keep, such as
    // 2147483648 with a 32-bit int, is refused first.
    if (!link || seconds < 0 || seconds > INT_MAX) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.data());
    return link->post(std::span<const std::uint8_t>(bytes, record.size()), keep, static_cast<int>(seconds));
}

bool LiveRelayLink::drop(const std::string& key) {
    const auto link = link_.lock();
    return link && link->drop(key);
}

} // namespace fernlow::circle
