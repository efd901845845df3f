#pragma once

#include <array>
#include <cstddef>

namespace fernlow::platform {

// Whether `all` lists every enumerator of E once, in raw order 0, 1, 2, ..., so that a table sized by all.size()
// lines up with the raw values. `named` is a switch over E with one case per enumerator and no default, answering
// true for each and false past the switch. A new enumerator then fails to build twice over: at that switch (-Wswitch
// under -Werror) until it is named there, and at the static_assert holding this check until `all` lists it too.
template <typename E, std::size_t N, typename Named>
constexpr bool listsEvery(const std::array<E, N>& all, Named named) {
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(all[i]) != i || !named(all[i])) return false;
    }
    return !named(static_cast<E>(N));
}

// The number of enumerators of E, whose raw values run 0, 1, 2, ..., as told by `named` (see listsEvery): the size a
// table indexed by E's raw value must have.
template <typename E, typename Named> constexpr std::size_t enumCount(Named named) {
    std::size_t count = 0;
    while (named(static_cast<E>(count))) ++count;
    return count;
}

} // namespace fernlow::platform
