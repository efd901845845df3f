#include "Circle/Hub/ScenePlayPort.h"

#include "Scene/PlayBus.h"
#include "Scene/Simulation.h"
#include "Scene/WallpaperUsage.h"

namespace fernlow::circle {

std::set<std::string> ScenePlayPort::peers() const {
    const auto& held = scene::PlayBus::peers();
    return {held.begin(), held.end()};
}

void ScenePlayPort::setPeers(std::set<std::string> ids) {
    scene::PlayBus::peers() = std::set<std::string, std::less<>>(ids.begin(), ids.end());
}

void ScenePlayPort::setTransmit(Transmit transmit) { transmit_ = std::move(transmit); }

void ScenePlayPort::transmit(const PlayEvent& event) {
    // Copied first, so that a callback that clears itself while sending stays alive until it returns.
    if (const auto callback = transmit_) callback(event);
}

void ScenePlayPort::send(const PlayEvent& event) {
    if (!scene::PlayBus::peers().contains(event.to)) return;
    transmit(event);
}

void ScenePlayPort::receive(const PlayEvent&, double, bool) {
    // The scenes do not play a partner's events yet.
}

void ScenePlayPort::local(const std::string& from, const std::string& to) { scene::PlayBus::local(from, to); }

void ScenePlayPort::installHooks(Hooks hooks) {
    scene::Simulation::onMemberTap = std::move(hooks.memberTap);
    scene::Simulation::onMyMood = std::move(hooks.myMood);
    scene::Simulation::onTouch = [touch = std::move(hooks.touch)](
                                     const std::string& friendId) -> std::optional<scene::Simulation::TouchReceipt> {
        if (!touch) return std::nullopt;
        const auto recorded = touch(friendId);
        if (!recorded) return std::nullopt;
        return scene::Simulation::TouchReceipt{recorded->id, recorded->count, recorded->reply};
    };
}

void ScenePlayPort::recordFriendAction() { scene::WallpaperUsage::shared().recordFriendAction(); }

void ScenePlayPort::forgetCompanions(const std::set<std::string>& keys) {
    scene::WallpaperUsage::shared().days.forget(keys);
}

} // namespace fernlow::circle
