#pragma once

#include "Scene/Base/SheepLook.h"
#include "Scene/Base/Theme.h"

#include <optional>

namespace fernlow::app {

// What the user chose in the welcome flow.
struct WelcomeFlow {
    // The dressed look.
    scene::SheepLook look;
    // The scene chosen, if any.
    std::optional<scene::Theme> choice;
    // The user asked to invite a partner once the welcome ends.
    bool inviteAfterWelcome = false;
    // A pulled cloud became a sheep.
    bool landed = false;
};

} // namespace fernlow::app
