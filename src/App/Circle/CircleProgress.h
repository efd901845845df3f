#pragma once

#include "Platform/RunLoop.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QWidget;

namespace fernlow::app {

// The small floating panel of a multi-step pasture operation: the step's number, the count and its title, and a
// bar that creeps forward while the step runs. It comes on screen only when the operation takes longer than half a
// second, just under the tray icon when one is given. The caller keeps it for the operation, steps it with the
// indices the operation reports and finishes it once, before it shows any result. Main thread only.
class CircleProgress {
public:
    static constexpr double showAfter = 0.5;
    static constexpr double tick = 1.0 / 30.0;
    static constexpr double ease = 0.035;
    static constexpr int barWidth = 268;

    // `anchor` is the bottom centre of the tray icon on screen.
    CircleProgress(const std::string& title, std::vector<std::string> steps, const std::optional<std::string>& note,
                   std::optional<QPoint> anchor);
    ~CircleProgress();
    CircleProgress(const CircleProgress&) = delete;
    CircleProgress& operator=(const CircleProgress&) = delete;

    void step(int index);
    void finish();

    int current() const { return current_; }
    double value() const { return value_; }
    double target() const { return target_; }
    bool done() const { return done_; }
    bool isVisible() const;
    QString label() const;
    QWidget& panel() const { return *panel_; }

    // Where a panel of this size goes: centred under the anchor, kept 8 points inside the visible frame (the right
    // limit wins on a frame too narrow for both), its top 6 points below the anchor but never above the frame; where
    // that would leave the frame's bottom (a tray at the bottom), its bottom 6 points above the anchor, inside the
    // frame. Without an anchor it is centred in the frame.
    static QRect place(QSize size, std::optional<QPoint> anchor, QRect visible);

private:
    void show();
    void animate();

    std::vector<std::string> steps_;
    std::unique_ptr<QWidget> panel_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    int current_ = 0;
    double value_ = 0;
    double target_ = 0;
    std::vector<platform::RunLoop::TimerId> timers_;
    bool done_ = false;
    // The timers hold the panel through this, so that they do nothing once it is gone.
    std::shared_ptr<CircleProgress*> ticket_;
};

} // namespace fernlow::app
