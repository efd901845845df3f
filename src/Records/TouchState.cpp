/*
 * Converts touch states to and from their numbers, and to a status line in Chinese or English.
 */
#include "Records/TouchState.h"

#include "SceneBase/Text.h"

namespace fernlow::circle {

int number(TouchState state) { return static_cast<int>(state); }

std::optional<TouchState> touchStateFromNumber(long long number) {
    // Checked before the cast, since 5 would otherwise become a TouchState that matches no
    // enumerator and no case in title.
    if (number < 0 || number > 4) return std::nullopt;
    return static_cast<TouchState>(number);
}

std::string title(TouchState state) {
    using scene::L;
    switch (state) {
    case TouchState::pending: return L("待发送", "Waiting to send");
    case TouchState::sent: return L("已发出", "Sent");
    case TouchState::delivered: return L("已送达", "Delivered");
    case TouchState::opened: return L("已打开", "Opened");
    case TouchState::replied: return L("已回碰", "Tapped back");
    }
    return L("待发送", "Waiting to send");
}

} // namespace fernlow::circle
