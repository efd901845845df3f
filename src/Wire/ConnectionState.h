#pragma once

#include <string>
#include <string_view>

namespace fernlow::circle {

// How the shared pasture's connection looks to the user, in menus, the popover and the panels.
enum class ConnectionState {
    connected,
    connecting,
    reconnecting,
    waiting,
    offline,
    unavailable,
    pairing,
    auth,
    sync,
    update,
    paused,
    unknown,
};

// The bilingual title of the state.
std::string title(ConnectionState state);
// The case's name, for logs and tests.
std::string_view name(ConnectionState state);

} // namespace fernlow::circle
