/*
 * Turns a nudge into a JSON object and back, in the date form the caller names. The nudge's age is
 * not looked at here.
 */
#include "Records/CircleNudge.h"

#include <nlohmann/json.hpp>

namespace fernlow::circle {

nlohmann::json CircleNudge::toJson(DateForm form) const {
    return {{"id", id}, {"from", from}, {"to", to}, {"at", RecordJson::dateValue(at, form)}};
}

platform::Result<CircleNudge> CircleNudge::fromJson(const nlohmann::json& json, DateForm form) {
    auto id = RecordJson::text(json, "id");
    auto from = RecordJson::text(json, "from");
    auto to = RecordJson::text(json, "to");
    const auto at = RecordJson::date(json, "at", form);
    // All four are tested before the return below dereferences them, so a nudge is read whole or
    // not at all.
    if (!id || !from || !to || !at) return platform::Error("a nudge record lacks its id, sender, addressee or date");
    return CircleNudge{std::move(*id), std::move(*from), std::move(*to), *at};
}

} // namespace fernlow::circle
