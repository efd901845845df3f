#pragma once

#include "Platform/DragInput.h"
#include "Platform/Result.h"
#include "Platform/RunLoop.h"

#include <memory>
#include <string>

namespace fernlow::platform {

// The drag input of an X11 session, on a connection of its own.
//
// - The left button is read by querying the pointer on a timer while started (60 times a second): X11 lets no
//   client see another's button events without a grab, and a grab would take the drag from the file manager.
// - A drag shows itself through the XDND selection: each new owner of "XdndSelection", reported by the XFixes
//   extension with every change even when the same window takes it again, counts as one change.
// - The types are the source's "XdndTypeList" property. A source that offers three types or fewer may leave it
//   out and name them only to the drop target; such a drag reads as offering nothing.
class DragInputX11 final : public DragInput {
public:
    static constexpr double pollInterval = 1.0 / 60;

    // Connects to the named X display, or to $DISPLAY when the name is empty; fails without XFixes.
    static Result<std::unique_ptr<DragInputX11>> open(RunLoop& loop, const std::string& displayName = {});

    ~DragInputX11() override;
    DragInputX11(const DragInputX11&) = delete;
    DragInputX11& operator=(const DragInputX11&) = delete;

    bool start(std::function<void(Button)> onButton) override;
    void stop() override;
    std::int64_t changeCount() override;
    std::vector<std::string> types() override;

private:
    struct Connection;

    DragInputX11(RunLoop& loop, std::unique_ptr<Connection> connection);
    void poll();
    void takeEvents();

    RunLoop& loop_;
    std::unique_ptr<Connection> x_;
    std::function<void(Button)> onButton_;
    RunLoop::TimerId timer_ = RunLoop::noTimer;
    bool held_ = false;
    int lastX_ = 0;
    int lastY_ = 0;
    std::int64_t changes_ = 0;
};

} // namespace fernlow::platform
