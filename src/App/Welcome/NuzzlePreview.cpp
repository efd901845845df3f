/*
 * Builds the preview's content and keeps it in step with the welcome flow. Clicks and the space
 * bar only call the flow; the flow's observer then runs sync, which sets the weather buttons and
 * passes the state on to the meadow. The flow is held by reference and must outlive this widget,
 * whose destructor still calls it.
 */
#include "App/Welcome/NuzzlePreview.h"

#include "App/Welcome/WelcomeMeadow.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

using scene::L;

// Takes the smallest of 880, the screen width less 40 and the width whose meadow fits the height
// less 144, of which 80 is the bar. A 1024 x 600 screen gives min(880, 984, 661.6), so 662 wide
// and 456 + 80 = 536 high. With no screen, 395360 is (850 - 144) x 560, and the result is 880 x
// 687.
QSize NuzzlePreview::windowSize(std::optional<QRect> visible) {
    const double across = visible ? visible->width() - 40.0 : 1240.0;
    const double room = visible ? (visible->height() - 144.0) * 560 / 386 : 395360.0 / 386;
    const double width = std::round(std::min({880.0, across, room}));
    return QSize(static_cast<int>(width), static_cast<int>(std::round(width * 386 / 560)) + 80);
}

NuzzlePreview::NuzzlePreview(WelcomeFlow& flow, QWidget* parent) : QWidget(parent), flow_(flow) {
    // This widget takes the keyboard focus and the bar's buttons refuse it, so the space bar
    // arrives in keyPressEvent instead of pressing whichever button was clicked last.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    meadow_ = new WelcomeMeadow(flow_, this);
    column->addWidget(meadow_, 1);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(80);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(12);
    auto* text = new QVBoxLayout();
    text->setSpacing(5);
    auto* headline = new QLabel(QString::fromStdString(L("试着点一下粉围巾的小羊", "Click the sheep in the pink scarf")), bar);
    QFont bold = headline->font();
    bold.setWeight(QFont::DemiBold);
    headline->setFont(bold);
    auto* hint = new QLabel(QString::fromStdString(L("按住依偎，左右移动轻揉。点黄围巾模拟回碰。",
                                                     "Hold to snuggle, stroke sideways, or click the gold scarf to reply.")),
                            bar);
    hint->setForegroundRole(QPalette::PlaceholderText);
    text->addWidget(headline);
    text->addWidget(hint);
    row->addLayout(text);
    row->addStretch(1);

    auto* weather = new QButtonGroup(this);
    weather->setExclusive(true);
    const char* labels[2] = {"☀", "❄"};
    const std::string names[2] = {L("草地", "Meadow"), L("初雪", "First snow")};
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        auto* button = new QToolButton(bar);
        button->setText(QString::fromUtf8(labels[i]));
        button->setAccessibleName(QString::fromStdString(names[i]));
        button->setToolTip(QString::fromStdString(names[i]));
        button->setCheckable(true);
        button->setFixedWidth(41);
        button->setFocusPolicy(Qt::NoFocus);
        weather->addButton(button, i);
        segments->addWidget(button);
        weather_[i] = button;
        // Reacts to clicked, which setChecked doesn't emit, so sync can check a button without
        // setting the theme again.
        QObject::connect(button, &QToolButton::clicked, this, [this, i] {
            flow_.setChoice(i == 0 ? scene::Theme::golden() : scene::Theme::firstSnow());
        });
    }
    row->addLayout(segments);

    nuzzle_ = new QPushButton(QString::fromStdString(L("蹭一蹭", "Nuzzle")), bar);
    nuzzle_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(nuzzle_, &QPushButton::clicked, this, [this] { flow_.tryNuzzle(false); });
    row->addWidget(nuzzle_);
    reply_ = new QPushButton(QString::fromStdString(L("模拟回碰", "Try a reply")), bar);
    reply_->setDefault(true);
    reply_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(reply_, &QPushButton::clicked, this, [this] { flow_.tryNuzzle(true); });
    row->addWidget(reply_);
    column->addWidget(bar);

    // Registered last because sync uses the meadow and both weather buttons. The direct call after
    // it shows the state the flow already has.
    observer_ = flow_.observe([this](WelcomeFlow::Field) { sync(); });
    sync();
}

// Without this the flow would keep a callback into a destroyed widget.
NuzzlePreview::~NuzzlePreview() { flow_.unobserve(observer_); }

// Checking one button unchecks the other through the exclusive group. The reduced motion setting
// is read again on each call.
void NuzzlePreview::sync() {
    weather_[flow_.snow() ? 1 : 0]->setChecked(true);
    meadow_->updateFlow(flow_.snow(), flow_.page() == WelcomeFlow::Page::cloud, flow_.active(), scene::Motion::reduced());
}

// Only the bare space bar nuzzles; with a modifier such as Shift it goes to the base class like
// other keys.
void NuzzlePreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        flow_.tryNuzzle(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace fernlow::app
