#pragma once

#include "Platform/DragInput.h"

namespace fernlow::platform {

// A drag input driven by the test: it says what the button does and what the drag selection holds.
class ScriptedDragInput final : public DragInput {
public:
    bool start(std::function<void(Button)> onButton) override;
    void stop() override;
    std::int64_t changeCount() override { return changes; }
    std::vector<std::string> types() override { return offered; }

    // Reports a button event while started; does nothing otherwise.
    void press(Button button);
    bool isStarted() const { return static_cast<bool>(onButton_); }

    // Whether the next start is refused.
    bool refuses = false;
    int starts = 0;
    std::int64_t changes = 0;
    std::vector<std::string> offered;

private:
    std::function<void(Button)> onButton_;
};

} // namespace fernlow::platform
