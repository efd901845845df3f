#pragma once

#include "App/Portraits/OutfitPortrait.h"
#include "App/Welcome/WelcomeButton.h"
#include "App/Welcome/WelcomeFlow.h"
#include "Platform/RunLoop.h"

#include <QWidget>

#include <array>
#include <functional>

namespace fernlow::app {

class WelcomeStage;

// The content of the welcome window, laid out at the design size 560 x 702 and scaled uniformly to fit, centred:
// the stage, then the story (or on the dressing page the wardrobe), the page dots and the row of the back, primary
// and "Play solo" buttons. The arrow keys move between pages, Return is the primary button.
class WelcomeView : public QWidget {
public:
    static constexpr double designWidth = 560;
    static constexpr double designHeight = 702;

    WelcomeView(WelcomeFlow& flow, std::function<void()> finish, OutfitPortrait::Renderer renderer,
                QWidget* parent = nullptr);
    ~WelcomeView() override;

    // The primary button's label on the current page.
    static std::string primaryLabel(const WelcomeFlow& flow);
    // What the primary button does.
    void primary();
    void back();
    void next();

    WelcomeStage* stage() const { return stage_; }
    QWidget* body() const { return body_; }
    WelcomeButton* primaryButton() const { return primary_; }
    WelcomeButton* backButton() const { return back_; }
    WelcomeButton* soloButton() const { return solo_; }
    WelcomeButton* dot(int index) const { return dots_[index]; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void changed(WelcomeFlow::Field field);
    void rebuildBody();
    void layoutChildren();
    QRect map(QRectF design) const;
    double scale() const;

    WelcomeFlow& flow_;
    std::function<void()> finish_;
    int observer_ = 0;
    WelcomeStage* stage_ = nullptr;
    QWidget* body_ = nullptr;
    std::array<WelcomeButton*, 4> dots_{};
    WelcomeButton* back_ = nullptr;
    WelcomeButton* primary_ = nullptr;
    WelcomeButton* solo_ = nullptr;
    // The reduce-motion setting as last seen; looked at once a second, as nothing tells the views of a change.
    bool reduced_ = false;
    platform::RunLoop::TimerId motionTimer_ = platform::RunLoop::noTimer;
};

} // namespace fernlow::app
