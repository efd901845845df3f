/*
 * Mints touch ids and converts touches to and from JSON. Reading checks the fields before a Touch
 * is built, so the caller gets either a complete touch or an error saying what was wrong. The
 * reply is the one optional field: it is not written when empty and may be absent on reading.
 */
#include "Records/Touch.h"

#include "Records/RecordJson.h"
#include "Records/Uuid.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <limits>

namespace fernlow::circle {

std::string Touch::makeId() {
    std::string id;
    for (char c : Uuid::random().text()) {
        if (c == '-') continue;
        id.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        // The first 12 digits come from bytes 0 to 5, ahead of the fixed version and variant bits
        // in bytes 6 and 8, so all 48 bits are random.
        if (id.size() == 12) break;
    }
    return id;
}

nlohmann::json Touch::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    out["id"] = id;
    out["from"] = from;
    out["to"] = to;
    out["at"] = at;
    out["last"] = last;
    out["count"] = count;
    if (reply) out["reply"] = *reply;
    return out;
}

platform::Result<Touch> Touch::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return platform::Error("a touch is not a JSON object");
    const auto id = RecordJson::text(json, "id");
    const auto from = RecordJson::text(json, "from");
    const auto to = RecordJson::text(json, "to");
    const auto at = RecordJson::number(json, "at");
    const auto last = RecordJson::number(json, "last");
    const auto count = RecordJson::integer(json, "count");
    if (!id || !from || !to || !at || !last || !count) {
        return platform::Error("a touch lacks its id, sender, addressee, times or count");
    }
    // This has to come before the cast below: with a 32-bit int, 2147483648 is refused here
    // instead of being narrowed.
    if (*count < 1 || *count > std::numeric_limits<int>::max()) {
        return platform::Error("a touch's count is out of range");
    }
    Touch touch{*id, *from, *to, *at, *last, static_cast<int>(*count), std::nullopt};
    if (!RecordJson::absent(json, "reply")) {
        const auto reply = RecordJson::text(json, "reply");
        if (!reply) return platform::Error("a touch's reply is not a text");
        touch.reply = *reply;
    }
    return touch;
}

} // namespace fernlow::circle
