#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fernlow::platform {

// What the program needs to notice a drag that another program carries out over the desktop: the left mouse
// button anywhere on the screen, seen without taking it from anyone, and the drag-and-drop selection, which tells
// that something was picked up and what kinds of content it offers. Main thread only.
class DragInput {
public:
    enum class Button { down, dragged, up };

    virtual ~DragInput() = default;

    // Starts reporting the left button: a press, moves while it is held, the release. False when the window system
    // refuses, in which case nothing is reported and a later start may try again.
    virtual bool start(std::function<void(Button)> onButton) = 0;
    // Stops reporting; nothing is reported after it returns.
    virtual void stop() = 0;
    // Grows each time a drag puts new content up for dropping.
    virtual std::int64_t changeCount() = 0;
    // The content types (MIME types) the current drag offers; empty when there is none or they cannot be read.
    virtual std::vector<std::string> types() = 0;
};

} // namespace fernlow::platform
