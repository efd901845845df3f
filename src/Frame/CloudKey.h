#pragma once

#include <cstdint>

namespace fernlow::frame {

// Who a drawn cloud is and how it looks, so that the compositor can keep its picture while the cloud only moves:
// a changed look means the picture must be drawn again.
struct CloudKey {
    std::int64_t id = 0;
    std::int64_t look = 0;

    friend constexpr bool operator==(const CloudKey&, const CloudKey&) = default;
};

} // namespace fernlow::frame
