/*
 * Holds the handler of an accepted start, which press() calls directly until stop() clears it.
 */
#include "Platform/ScriptedDragInput.h"

#include <utility>

namespace fernlow::platform {

bool ScriptedDragInput::start(std::function<void(Button)> onButton) {
    ++starts;
    // A refused start is still counted.
    if (refuses) return false;
    onButton_ = std::move(onButton);
    return true;
}

void ScriptedDragInput::stop() { onButton_ = nullptr; }

void ScriptedDragInput::press(Button button) {
    if (onButton_) onButton_(button);
}

} // namespace fernlow::platform
