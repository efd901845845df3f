#include "Circle/Hub/ScenePlayPort.h"

#include "Scene/Play/PlayBus.h"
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

void ScenePlayPort::setTransmit(Transmit transmit) { transmit_ = std::move(transmit); }

void ScenePlayPort::transmit(const PlayEvent& event) {
    // Copied first, so that a callback that clears itself while sending stays alive until it returns.
    if (const auto callback = transmit_) callback(event);
}

void ScenePlayPort::send(const PlayEvent& event) { scene::PlayBus::send(event, this); }

void ScenePlayPort::receive(const PlayEvent& event, double stamp, bool own) {
    scene::PlayBus::receive(event, stamp, own);
}

void ScenePlayPort::local(const std::string& from, const std::string& to) { scene::PlayBus::local(from, to); }

void ScenePlayPort::installHooks(Hooks hooks) { hooks_ = std::move(hooks); }

void ScenePlayPort::recordFriendAction() { scene::WallpaperUsage::shared().recordFriendAction(); }

void ScenePlayPort::forgetCompanions(const std::set<std::string>& keys) {
    scene::WallpaperUsage::shared().days.forget(keys);
}

// Each hook is copied before it runs, so that one that installs new hooks while it runs stays alive until it returns.

void ScenePlayPort::myMood(CircleMember::Mood mood) {
    if (const auto hook = hooks_.myMood) hook(mood);
}

bool ScenePlayPort::memberTap(const std::string& member) {
    const auto hook = hooks_.memberTap;
    if (!hook) return false;
    hook(member);
    return true;
}

std::optional<scene::PastureReports::TouchReceipt> ScenePlayPort::touch(const std::string& friendId) {
    const auto hook = hooks_.touch;
    if (!hook) return std::nullopt;
    const std::optional<SceneTouch> recorded = hook(friendId);
    if (!recorded) return std::nullopt;
    return TouchReceipt{recorded->id, recorded->count, recorded->reply};
}

void ScenePlayPort::openDew(const std::string& friendId) {
    if (const auto hook = hooks_.openDew) hook(friendId);
}

void ScenePlayPort::tapBack(const std::string& friendId, const std::string& touch) {
    if (const auto hook = hooks_.tapBack) hook(friendId, touch);
}

} // namespace fernlow::circle
