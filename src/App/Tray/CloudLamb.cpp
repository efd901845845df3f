/*
 * Gives each expression a fixed raw name and a label in the user's language, finds an expression
 * by its raw name, and picks the one that fits the current status.
 */
#include "App/Tray/CloudLamb.h"

#include "Platform/EnumList.h"
#include "SceneBase/Text.h"

namespace fernlow::app {

// A new expression fails to build here until the preview menu lists it.
static_assert(platform::listsEvery(allCloudLambs, [](CloudLamb lamb) {
    // There is no default case, so a compiler that warns about unhandled enum values can also
    // point here.
    switch (lamb) {
    case CloudLamb::idle:
    case CloudLamb::visit:
    case CloudLamb::happy:
    case CloudLamb::wink:
    case CloudLamb::sleep:
    case CloudLamb::reconnecting: return true;
    }
    return false;
}));

std::string_view rawValue(CloudLamb lamb) {
    switch (lamb) {
    case CloudLamb::idle: return "Idle";
    case CloudLamb::visit: return "Visit";
    case CloudLamb::happy: return "Happy";
    case CloudLamb::wink: return "Wink";
    case CloudLamb::sleep: return "Sleep";
    case CloudLamb::reconnecting: return "Reconnecting";
    }
    return "Idle";
}

std::optional<CloudLamb> cloudLambNamed(std::string_view raw) {
    for (CloudLamb lamb : allCloudLambs) {
        // The match is exact and case-sensitive: "Sleep" is found, "sleep" gives none.
        if (rawValue(lamb) == raw) return lamb;
    }
    return std::nullopt;
}

std::string label(CloudLamb lamb) {
    using scene::L;
    switch (lamb) {
    case CloudLamb::idle: return L("待机", "Idle");
    case CloudLamb::visit: return L("有人来过", "Visitor");
    case CloudLamb::happy: return L("开心", "Happy");
    case CloudLamb::wink: return L("眨眼", "Wink");
    case CloudLamb::sleep: return L("小睡", "Napping");
    case CloudLamb::reconnecting: return L("重新连接", "Reconnecting");
    }
    return {};
}

CloudLamb cloudLambStatus(bool reconnecting, bool visit, bool paused) {
    // The order is the priority: reconnecting with a visit waiting shows reconnecting, and a visit
    // while paused shows the visit. Happy and wink never come from here.
    if (reconnecting) return CloudLamb::reconnecting;
    if (visit) return CloudLamb::visit;
    if (paused) return CloudLamb::sleep;
    return CloudLamb::idle;
}

} // namespace fernlow::app
