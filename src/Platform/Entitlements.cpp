/*
 * list() yields an empty vector for every name, so lists(), which searches that result, answers
 * false.
 */
#include "Platform/Entitlements.h"

#include <algorithm>

namespace fernlow::platform {

std::vector<std::string> Entitlements::list(std::string_view) { return {}; }

bool Entitlements::lists(std::string_view entitlement, std::string_view value) {
    const auto values = list(entitlement);
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace fernlow::platform
