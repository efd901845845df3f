#pragma once

#include "App/Portraits/OutfitPortrait.h"
#include "App/Welcome/WelcomeFlow.h"
#include "Render/Gpu/GPU.h"
#include "SceneBase/SheepLook.h"
#include "SceneBase/Theme.h"

#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fernlow::app {

class WelcomeView;

// The first-run window, or in its dress-only form the window in which the user dresses the sheep later: a fixed
// size window holding the welcome view over one flow. It does not close itself when the user finishes: the
// application reads the flow in onFinish and closes it. Main thread only.
class WelcomeWindow {
public:
    WelcomeWindow(std::shared_ptr<const render::GPU> gpu, const scene::SheepLook& look, const scene::Theme& theme,
                  bool dressOnly, WelcomePalette* palette = nullptr);
    ~WelcomeWindow();
    WelcomeWindow(const WelcomeWindow&) = delete;
    WelcomeWindow& operator=(const WelcomeWindow&) = delete;

    // The content size on a screen of that available frame: the design size 560 x 702 scaled down to fit inside
    // the frame less a 12-point margin on each side, never up; the design size without a screen.
    static QSize contentSize(std::optional<QRect> visible);

    // Brings the window forward, restoring it when minimised.
    void show();
    void close();
    QWidget& window() const;
    bool dressOnly() const { return flow_->dressOnly(); }
    WelcomeFlow& flow() const { return *flow_; }
    WelcomeView& view() const { return *view_; }

    // Called whenever the window closes.
    std::function<void()> onClose;
    // Called with the flow when the user finishes.
    std::function<void(const WelcomeFlow&)> onFinish;

private:
    class Window;
    void willClose();
    void syncActivity();

    std::unique_ptr<WelcomeFlow> flow_;
    std::unique_ptr<Window> window_;
    WelcomeView* view_ = nullptr;
    std::shared_ptr<WelcomeWindow*> self_;
};

} // namespace fernlow::app
