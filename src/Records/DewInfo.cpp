/*
 * Finds the latest tap by going through the whole list, so touches may be in any order.
 */
#include "Records/DewInfo.h"

#include <algorithm>

namespace fernlow::circle {

double DewInfo::newest() const {
    if (touches.empty()) return 0;
    double latest = touches.front().last;
    for (const Touch& touch : touches) latest = std::max(latest, touch.last);
    return latest;
}

} // namespace fernlow::circle
