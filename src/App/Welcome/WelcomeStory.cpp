/*
 * Draws the text block under the stage and keeps it in step with the flow. The constructor makes a
 * word mark if the flow is on the cloud page, and WelcomeView builds a fresh story after a page
 * change. lines() picks the sentences from the flow's state and paintEvent() asks it again at each
 * repaint, so no text is stored. The flow is held by reference and must outlive the widget.
 */
#include "App/Welcome/WelcomeStory.h"

#include "App/Welcome/WelcomeStyle.h"
#include "SceneBase/Text.h"

#include <QPainter>

namespace fernlow::app {

using scene::L;
using Page = WelcomeFlow::Page;

WelcomeStory::WelcomeStory(WelcomeFlow& flow, QWidget* parent) : QWidget(parent), flow_(flow) {
    if (flow_.page() == Page::cloud) {
        mark_ = new FernlowWordmark(272, WelcomeStyle::dark(*this), false, this);
        QPalette palette = mark_->palette();
        palette.setColor(QPalette::WindowText, WelcomeStyle::text(WelcomeStyle::dark(*this)));
        mark_->setPalette(palette);
    }
    // Landing and greeting are the two events that change what lines() returns within a page, so
    // they alone need a repaint.
    observer_ = flow_.observe([this](WelcomeFlow::Field field) {
        if (field == WelcomeFlow::Field::landed || field == WelcomeFlow::Field::greeted) update();
    });
}

// The observer captured this, so it must be gone before the widget is.
WelcomeStory::~WelcomeStory() { flow_.unobserve(observer_); }

std::array<std::string, 2> WelcomeStory::lines(const WelcomeFlow& flow) {
    switch (flow.page()) {
    case Page::cloud:
        return {L("在桌面上，留一片安静的草地。", "A quiet patch of grass on your desktop."),
                flow.landed() ? L("云朵落了地，变成了一只小羊。", "Your cloud landed and turned into a sheep.")
                              : L("把一朵云拉下来，看看会发生什么。", "Pull a cloud down and see what happens.")};
    case Page::weather:
        return {L("换个主题，让草地落一场初雪。", "Switch themes to bring the first snow to the meadow."),
                L("窗口盖住整个桌面时，动画自动暂停，更省电。",
                  "When windows cover the desktop, motion pauses to save power.")};
    case Page::friends:
        if (!flow.greeted()) {
            // The empty first string keeps its slot when painted, so this sentence sits on the
            // second line.
            return {"", L("点点小满或阿栗，让你的小羊过去蹭一蹭。", "Click May or Ash to give them a nuzzle.")};
        }
        return {"", *flow.greeted() == 1 ? L("你的小羊去蹭小满了。", "Your sheep is going to nuzzle May.")
                                         : L("你的小羊去蹭阿栗了。", "Your sheep is going to nuzzle Ash.")};
    case Page::dress: return {"", ""};
    }
    return {"", ""};
}

void WelcomeStory::resizeEvent(QResizeEvent*) {
    if (!mark_) return;
    const double s = scale();
    // Centres the mark: at scale 1 it starts at x = (540 - 272) / 2 = 134. The 10 and 68 must
    // match the space paintEvent() leaves.
    mark_->setGeometry(QRectF(QPointF((540 - 272) / 2.0 * s, 10 * s), QSizeF(272 * s, 68 * s)).toAlignedRect());
}

void WelcomeStory::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double s = scale();
    const bool dark = WelcomeStyle::dark(*this);
    double y = 10;
    if (flow_.page() == Page::cloud) {
        y += 68 + 8;
    } else {
        const QString title = QString::fromStdString(WelcomeFlow::title(flow_.page()));
        p.setFont(WelcomeStyle::fitting(title, 28, QFont::DemiBold, s, 540, 0.68));
        p.setPen(WelcomeStyle::text(dark));
        p.drawText(QRectF(0, y * s, 540 * s, 34 * s), Qt::AlignCenter, title);
        y += 34 + 10;
    }
    p.setPen(WelcomeStyle::story(dark));
    for (const std::string& line : lines(flow_)) {
        const QString text = QString::fromStdString(line);
        // The width is doubled because the text may wrap onto two rows; it shrinks once its
        // unwrapped length passes 1080 points, to no less than 0.8 of 16.
        p.setFont(WelcomeStyle::fitting(text, 16, QFont::Normal, s, 540 * 2, 0.8));
        p.drawText(QRectF(0, y * s, 540 * s, 41 * s), Qt::AlignCenter | Qt::TextWordWrap, text);
        y += 41;
    }
}

} // namespace fernlow::app
