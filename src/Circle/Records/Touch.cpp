/*
 * Pairs each stage of an outgoing touch with its Chinese and English label through scene::L; a
 * value outside the enumerators gives an empty string.
 */
#include "Circle/Records/Touch.h"

#include "Scene/Base/Text.h"

namespace fernlow::circle {

std::string title(TouchState state) {
    switch (state) {
    case TouchState::pending: return scene::L("待发送", "Waiting to send");
    case TouchState::sent: return scene::L("已发出", "Sent");
    case TouchState::delivered: return scene::L("已送达", "Delivered");
    case TouchState::opened: return scene::L("已打开", "Opened");
    case TouchState::replied: return scene::L("已回碰", "Tapped back");
    }
    return {};
}

} // namespace fernlow::circle
