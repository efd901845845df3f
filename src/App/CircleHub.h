#pragma once

#include "Scene/Base/Theme.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace fernlow::app {

// The one pasture hub, through which the rest of the program reaches the shared pasture. Memberships, stores, the
// live link and the touch ledger are not built yet: the hub starts, stays in no pasture, and has nobody to tell
// anything at quit. What the application shell calls is here, so that it is wired as it will stay. Main thread only.
class CircleHub {
public:
    // The one hub, made on first use and never released.
    static CircleHub& shared();

    // Starts the hub once; later calls do nothing.
    void start();
    bool isStarted() const { return started_; }
    // At quit, before the wallpaper controller stops: publishes a last asleep record and closes the live link,
    // waiting at most this long on the main thread. In no pasture there is nobody to tell, so it returns at once.
    static constexpr double goodbyeWait = 1.5;
    void goodbye();
    // The account's access changed: the link is reopened or closed, touches reposted, polling rescheduled.
    void accessChanged();
    // The user changed the sheep's look.
    void outfitChanged();
    // A push from the pasture's store arrived.
    void pushed();

    bool isInPasture() const { return false; }
    // The live link has been down for more than 4 seconds while in a pasture.
    bool reconnecting() const { return false; }
    int unopenedVisits() const { return 0; }
    const std::optional<std::string>& problem() const { return problem_; }
    // The companions whose live presence is confirmed.
    std::set<std::string> onlineCompanions() const { return {}; }
    int pushes() const { return pushes_; }

    // Set once at launch by the application; each holds its owner weakly.
    std::function<void(const scene::Theme&)> onSharedTheme;
    std::function<void()> onChange;

private:
    CircleHub() = default;

    bool started_ = false;
    int pushes_ = 0;
    std::optional<std::string> problem_;
};

} // namespace fernlow::app
