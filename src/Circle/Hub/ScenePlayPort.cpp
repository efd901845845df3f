#include "Circle/Hub/ScenePlayPort.h"

#include "Scene/Play/PlayBus.h"
#include "Scene/Pasture/Simulation.h"
#include "Scene/Settings/WallpaperUsage.h"

namespace fernlow::circle {

std::set<std::string> ScenePlayPort::peers() const {
    const auto& held = scene::PlayBus::peers();
    return {held.begin(), held.end()};
}

void ScenePlayPort::setPeers(std::set<std::string> ids) {
    // Every scene lets go of the play of a member who left.
    scene::PlayBus::setPeers(std::set<std::string, std::less<>>(ids.begin(), ids.end()));
}

void ScenePlayPort::setTransmit(Transmit transmit) {
    transmit_ = transmit;
    scene::PlayBus::transmit() = std::move(transmit);
}

void ScenePlayPort::transmit(const PlayEvent& event) {
    // Copied first, so that a callback that clears itself while sending stays alive until it returns.
    if (const auto callback = transmit_) callback(event);
}

void ScenePlayPort::send(const PlayEvent& event) { scene::PlayBus::send(event); }

void ScenePlayPort::receive(const PlayEvent& event, double stamp, bool own) {
    scene::PlayBus::receive(event, stamp, own);
}

void ScenePlayPort::local(const std::string& from, const std::string& to) { scene::PlayBus::local(from, to); }

void ScenePlayPort::installHooks(Hooks hooks) {
    scene::Simulation::onMemberTap = std::move(hooks.memberTap);
    scene::Simulation::onMyMood = std::move(hooks.myMood);
    scene::Simulation::onOpenDew = std::move(hooks.openDew);
    scene::Simulation::onTapBack = std::move(hooks.tapBack);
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
