/*
 * Pairs each visit reason with its Chinese and English label through scene::L; a value outside the
 * enumerators gets the hello label.
 */
#include "Circle/Records/VisitReason.h"

#include "SceneBase/Text.h"

namespace fernlow::circle {

std::string title(VisitReason reason) {
    switch (reason) {
    case VisitReason::hello: return scene::L("打个招呼", "Say hello");
    case VisitReason::water: return scene::L("喝水", "Drink water");
    case VisitReason::stretch: return scene::L("起来活动", "Stand and stretch");
    }
    return scene::L("打个招呼", "Say hello");
}

} // namespace fernlow::circle
