#pragma once

#include "App/Widgets/FernlowWordmark.h"
#include "App/Portraits/OutfitPortrait.h"
#include "App/Welcome/WelcomeButton.h"
#include "App/Welcome/WelcomeFlow.h"
#include "App/Welcome/WelcomeStageSheep.h"
#include "Platform/RunLoop.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>

namespace fernlow::app {

class WelcomeMeadow;

// The picture area at the top of the welcome window, 560 x 386 design points. On the cloud, weather and friends
// pages it shows the live demo meadow; on the dressing page the user's dressed sheep in a softly blurred meadow
// under three drifting clouds, with falling snow when the look is snowy, and a click on the sheep makes it hop.
// Over either lie the controls: the word mark, "Skip intro" (or "Shuffle" on the dressing page), the weather picker
// of the weather page and the "Wear scarf" switch of the dressing page. The stage clock runs from the stage's
// making, across page changes; the dressing picture redraws at most 30 times a second and only while the window is
// active and motion is not reduced, else it shows the picture of time 0.
class WelcomeStage : public QWidget {
public:
    static constexpr double designWidth = 560;
    static constexpr double designHeight = 386;

    WelcomeStage(WelcomeFlow& flow, OutfitPortrait::Renderer renderer, QWidget* parent = nullptr);
    ~WelcomeStage() override;

    // The user's sheep of the dressing page, around its current picture.
    StageSheep mySheep();
    // The click target of a stage sheep: the ellipse w × 1.16 by w × 1.26 centred 0.57 w above its feet.
    static QRectF target(const StageSheep& sheep);
    // Clicks the sheep under a design point as the pointer would; false when none is there.
    bool clickAt(QPointF design);

    // The stage clock in seconds: 0 while the picture is paused.
    double clock() const;
    bool animating() const { return timer_ != platform::RunLoop::noTimer; }
    const std::map<int, double>& taps() const { return taps_; }
    double snowOpacity() const;

    WelcomeButton* topButton() const { return top_; }
    WelcomeButton* weatherButton(int index) const { return weather_[index]; }
    WelcomeButton* scarfSwitch() const { return scarf_; }
    WelcomeButton* sheepTarget() const { return sheep_; }
    FernlowWordmark* wordmark() const { return mark_; }
    WelcomeMeadow* meadow() const { return meadow_; }
    OutfitPortrait& portrait() { return portrait_; }

    // Re-reads the reduce-motion setting and the flow's activity (the view calls it when either changes).
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed(WelcomeFlow::Field field);
    void rebuildPicture();
    void layoutControls();
    void updateMeadow();
    void paintDressing(QPainter& p);
    const QImage& background(bool snow);
    double now() const;
    double scale() const { return width() / designWidth; }

    WelcomeFlow& flow_;
    int observer_ = 0;
    OutfitPortrait portrait_;
    double start_ = 0;
    std::map<int, double> taps_;
    WelcomeMeadow* meadow_ = nullptr;
    std::optional<bool> meadowFriends_;
    WelcomeButton* top_ = nullptr;
    WelcomeButton* weather_[2] = {nullptr, nullptr};
    WelcomeButton* scarf_ = nullptr;
    FernlowWordmark* mark_ = nullptr;
    QWidget* picker_ = nullptr;
    WelcomeButton* sheep_ = nullptr;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
    // The snow picture's opacity eases between these over 0.72 s.
    double snowFrom_ = 0;
    double snowTo_ = 0;
    double snowSince_ = -10;
    QImage green_;
    QImage snowy_;
};

} // namespace fernlow::app
