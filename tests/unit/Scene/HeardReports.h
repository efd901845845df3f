#pragma once

#include "Scene/Live/PastureReports.h"

#include <functional>
#include <optional>
#include <string>

namespace fernlow::scene {

// What a pasture scene reports, heard by whichever callbacks a test sets; an unset one hears nothing, and a member
// tap then counts as unheard, as it does before the hub starts.
class HeardReports final : public PastureReports {
public:
    std::function<void(circle::CircleMember::Mood)> onMyMood;
    std::function<void(const std::string& member)> onMemberTap;
    std::function<std::optional<TouchReceipt>(const std::string& friendId)> onTouch;
    std::function<void(const std::string& friendId)> onOpenDew;
    std::function<void(const std::string& friendId, const std::string& touch)> onTapBack;
    std::function<void(const circle::PlayEvent& event)> onTransmit;

    void myMood(circle::CircleMember::Mood mood) override {
        if (onMyMood) onMyMood(mood);
    }
    bool memberTap(const std::string& member) override {
        if (!onMemberTap) return false;
        onMemberTap(member);
        return true;
    }
    std::optional<TouchReceipt> touch(const std::string& friendId) override {
        return onTouch ? onTouch(friendId) : std::nullopt;
    }
    void openDew(const std::string& friendId) override {
        if (onOpenDew) onOpenDew(friendId);
    }
    void tapBack(const std::string& friendId, const std::string& touch) override {
        if (onTapBack) onTapBack(friendId, touch);
    }
    void transmit(const circle::PlayEvent& event) override {
        if (onTransmit) onTransmit(event);
    }
};

} // namespace fernlow::scene
