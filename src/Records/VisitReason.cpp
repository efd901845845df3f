#include "Records/VisitReason.h"

#include "Platform/EnumList.h"
#include "SceneBase/Text.h"

namespace fernlow::circle {

// A new reason fails to build here until the visit menus list it.
static_assert(platform::listsEvery(allVisitReasons, [](VisitReason reason) {
    switch (reason) {
    case VisitReason::hello:
    case VisitReason::water:
    case VisitReason::stretch: return true;
    }
    return false;
}));

std::string title(VisitReason reason) {
    switch (reason) {
    case VisitReason::hello: return scene::L("打个招呼", "Say hello");
    case VisitReason::water: return scene::L("喝水", "Drink water");
    case VisitReason::stretch: return scene::L("起来活动", "Stand and stretch");
    }
    return scene::L("打个招呼", "Say hello");
}

} // namespace fernlow::circle
