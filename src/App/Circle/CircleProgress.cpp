/*
 * Builds a small floating panel with a step label and a bar, and lets two timers on the main run
 * loop drive it: one shows the panel after the delay, the other moves the bar on each tick. step()
 * writes the label and sets the target that the bar eases towards. finish() cancels both timers
 * and hides the panel, and from then on done_ turns step() and show() into no-ops.
 */
#include "App/Circle/CircleProgress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

namespace {

// The bar counts in hundredths of a step, since the widget holds whole numbers.
constexpr int barScale = 100;

} // namespace

CircleProgress::CircleProgress(const std::string& title, std::vector<std::string> steps,
                               const std::optional<std::string>& note, std::optional<QPoint> anchor)
    : steps_(std::move(steps)), ticket_(std::make_shared<CircleProgress*>(this)) {
    panel_ = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                                    Qt::CustomizeWindowHint);
    panel_->setObjectName("circleProgress");
    panel_->setWindowTitle(QString::fromStdString(title));
    panel_->setAttribute(Qt::WA_ShowWithoutActivating);

    auto* stack = new QVBoxLayout(panel_.get());
    stack->setSpacing(8);
    stack->setContentsMargins(16, 14, 16, 16);
    label_ = new QLabel(panel_.get());
    QFont font = label_->font();
    font.setPointSize(13);
    label_->setFont(font);
    stack->addWidget(label_, 0, Qt::AlignLeft);
    bar_ = new QProgressBar(panel_.get());
    bar_->setRange(0, static_cast<int>(steps_.size()) * barScale);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(barWidth);
    stack->addWidget(bar_, 0, Qt::AlignLeft);
    if (note) {
        auto* noteLabel = new QLabel(QString::fromStdString(*note), panel_.get());
        noteLabel->setWordWrap(true);
        noteLabel->setFixedWidth(barWidth);
        QFont small = noteLabel->font();
        small.setPointSize(11);
        noteLabel->setFont(small);
        noteLabel->setForegroundRole(QPalette::PlaceholderText);
        stack->addWidget(noteLabel, 0, Qt::AlignLeft);
    }
    panel_->adjustSize();

    // screenAt() gives null for a point outside every screen, so the primary screen stands in.
    // Without any screen the panel is left where Qt puts it.
    QScreen* screen = anchor ? QGuiApplication::screenAt(*anchor) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) panel_->setGeometry(place(panel_->size(), anchor, screen->availableGeometry()));

    step(0);
    std::weak_ptr<CircleProgress*> weak = ticket_;
    platform::RunLoop& loop = platform::RunLoop::main();
    timers_.push_back(loop.after(showAfter, [weak] {
        if (auto self = weak.lock()) (*self)->show();
    }));
    timers_.push_back(loop.every(tick, [weak] {
        if (auto self = weak.lock()) (*self)->animate();
    }));
}

CircleProgress::~CircleProgress() {
    // Timers are cancelled only while a main loop exists. After finish() the list is already
    // empty.
    if (platform::RunLoop::hasMain())
        for (auto id : timers_) platform::RunLoop::main().cancel(id);
}

QRect CircleProgress::place(QSize size, std::optional<QPoint> anchor, QRect visible) {
    if (!anchor) {
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(visible.center());
        return frame;
    }
    int left = anchor->x() - size.width() / 2;
    left = std::max(left, visible.left() + 8);
    // Uses left + width because QRect::right() is one less than that. A panel 300 wide under an
    // anchor at x 1900, on a frame from 0 to 1920, starts at 1750 and is pulled back to 1612.
    left = std::min(left, visible.left() + visible.width() - size.width() - 8);
    int top = std::max(anchor->y() + 6, visible.top());
    // A tray at the bottom of the screen (KDE, Xfce): the panel stands over the icon instead, as the friends popover
    // does, inside the visible frame.
    const int bottom = visible.top() + visible.height();
    // With a frame from 0 to 1040, an anchor at y 1050 and a panel 100 high, the top of 1056 would
    // overrun, so it becomes min(1044, 1040) - 100 = 940.
    if (top + size.height() > bottom) top = std::max(visible.top(), std::min(anchor->y() - 6, bottom) - size.height());
    return QRect(QPoint(left, top), size);
}

void CircleProgress::step(int index) {
    if (done_ || index < 0 || index >= static_cast<int>(steps_.size())) return;
    current_ = index;
    label_->setText(QString::fromStdString(std::to_string(index + 1) + "/" + std::to_string(steps_.size()) + "  ·  " +
                                           steps_[static_cast<std::size_t>(index)] + "…"));
    // The bar jumps at least to the start of the new step, and the target stops at nine tenths of
    // it: step 2 starts from 2.0 or more and aims at 2.9, so the bar cannot look complete while
    // the last step still runs.
    value_ = std::max(value_, static_cast<double>(index));
    target_ = index + 0.9;
    bar_->setValue(static_cast<int>(std::lround(value_ * barScale)));
}

void CircleProgress::finish() {
    done_ = true;
    if (platform::RunLoop::hasMain())
        for (auto id : timers_) platform::RunLoop::main().cancel(id);
    timers_.clear();
    panel_->hide();
}

bool CircleProgress::isVisible() const { return panel_->isVisible(); }

QString CircleProgress::label() const { return label_->text(); }

void CircleProgress::show() {
    if (done_) return;
    panel_->show();
    panel_->raise();
}

void CircleProgress::animate() {
    // Each tick covers a fixed share of the remaining gap, so the bar slows as it nears the
    // target. From 0 towards 0.9, thirty ticks bring it to about 0.59, shown as 59.
    value_ += (target_ - value_) * ease;
    bar_->setValue(static_cast<int>(std::lround(value_ * barScale)));
}

} // namespace fernlow::app
