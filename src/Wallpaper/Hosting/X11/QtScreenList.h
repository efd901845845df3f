#pragma once

#include "Platform/RunLoop.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"

#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QScreen;

namespace fernlow::wallpaper {

// The screens of the Qt application, the primary one first, with their display numbers from the output names.
// Every change Qt reports (a screen added or removed, a new geometry, work area or primary screen) reaches the
// listener once, on a later turn of the run loop, however many signals one change of the layout raises.
class QtScreenList final : public ScreenList {
public:
    explicit QtScreenList(platform::RunLoop& loop);
    ~QtScreenList() override;
    QtScreenList(const QtScreenList&) = delete;
    QtScreenList& operator=(const QtScreenList&) = delete;

    std::vector<ScreenInfo> screens() const override;
    void setOnChange(std::function<void()> onChange) override;

    // The Qt screen behind a display number, or null.
    QScreen* screen(std::uint32_t display) const;

    // What the hosting knows of a Qt screen.
    static ScreenInfo info(const QScreen& screen);
    // The pointer, in screen points.
    static ScreenInfo::Point pointerLocation();

private:
    void watch(QScreen* screen);
    void changed();

    platform::RunLoop& loop_;
    std::unique_ptr<QObject> context_;
    std::function<void()> onChange_;
    bool pending_ = false;
    std::shared_ptr<QtScreenList*> self_ = std::make_shared<QtScreenList*>(this);
};

} // namespace fernlow::wallpaper
