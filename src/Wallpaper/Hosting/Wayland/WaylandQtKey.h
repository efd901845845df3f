#pragma once

#include "Platform/Wayland/WaylandKeyEvent.h"

#include <QKeyEvent>

#include <memory>

namespace fernlow::wallpaper {

// A key of the Wayland keyboard as the Qt widgets it is handed to expect it: the Qt key code of its XKB keysym (a
// letter's key is its capital, whatever the case it types), the modifiers held, and the text.
class WaylandQtKey {
public:
    // Qt::Key_unknown for a keysym without a Qt key and without text.
    static int key(std::uint32_t keysym, const std::string& text);
    static Qt::KeyboardModifiers modifiers(const platform::WaylandKeyEvent& event);
    // A key press or release, ready to send; none for enter and leave.
    static std::unique_ptr<QKeyEvent> event(const platform::WaylandKeyEvent& event);
};

} // namespace fernlow::wallpaper
