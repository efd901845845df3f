/*
 * Runs the picture area of the welcome window: on the dress page it paints the sheep, clouds and
 * snow itself, on the other pages a WelcomeMeadow child fills it. The flow holds the state; button
 * clicks change the flow, which reports back through changed(), and that rebuilds the picture,
 * lays out the controls and repaints. Controls are placed in design points and scaled to the
 * widget. A run-loop timer drives repaints only while the dress page is active and motion is not
 * reduced, and the paint code derives all movement from the time of the redraw.
 */
#include "App/Welcome/WelcomeStage.h"

#include "App/Welcome/WelcomeMeadow.h"
#include "App/Welcome/WelcomePainter.h"
#include "App/Welcome/WelcomeStyle.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace fernlow::app {

using scene::L;
using Page = WelcomeFlow::Page;

namespace {

// Seconds for a full change between the green and the snowy background.
constexpr double snowFade = 0.72;

void sun(QPainter& p, QPointF c, const QColor& color) {
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 3.6, 3.6);
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4;
        const QPointF d(std::cos(a), std::sin(a));
        p.drawLine(c + d * 6, c + d * 8.2);
    }
}

// Three bars 60 degrees apart give six arms of length 8. The barbs start 5 from the centre and
// reach 7.2 along the arm, so they stay inside its tip.
void snowflake(QPainter& p, QPointF c, const QColor& color) {
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const double a = i * std::numbers::pi / 3 + std::numbers::pi / 2;
        const QPointF d(std::cos(a), std::sin(a));
        p.drawLine(c - d * 8, c + d * 8);
        for (int side : {-1, 1}) {
            const QPointF tip = c + d * (5.0 * side);
            const QPointF n(-d.y(), d.x());
            p.drawLine(tip, tip + (d * side + n) * 2.2);
            p.drawLine(tip, tip + (d * side - n) * 2.2);
        }
    }
}

void dice(QPainter& p, QRectF box, const QColor& color) {
    p.setPen(QPen(color, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 2.6, 2.6);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const QPointF c = box.center();
    const double k = box.width() * 0.26;
    for (QPointF d : {QPointF(-k, -k), QPointF(k, k), QPointF(0, 0), QPointF(k, -k), QPointF(-k, k)}) {
        p.drawEllipse(c + d, 1.2, 1.2);
    }
}

// Eases in and out over [0, 1].
double ease(double x) {
    // The clamp holds the end value once the time is past the fade. The curve starts and ends
    // flat: 0.25 gives 0.156, 0.5 gives 0.5.
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

QImage blurred(const QImage& picture, double brighten) {
    // The picture fills the stage keeping its proportions, scaled by 1.32 about the centre, then softened.
    const QSize size(1120, 772);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    {
        QPainter p(&frame);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The larger ratio covers the frame and lets the other side overhang. A picture of 1000 x
        // 1000 gives 1.12, is drawn 1478.4 wide and starts at x = -179.2. The picture must not be
        // empty, since its sides are divisors.
        const double fill = std::max(size.width() / double(picture.width()), size.height() / double(picture.height()));
        const QSizeF drawn(picture.width() * fill * 1.32, picture.height() * fill * 1.32);
        p.drawImage(QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn),
                    picture);
        if (brighten > 0) {
            p.setCompositionMode(QPainter::CompositionMode_Plus);
            p.fillRect(frame.rect(), QColor::fromRgbF(static_cast<float>(brighten), static_cast<float>(brighten),
                                                      static_cast<float>(brighten), 0));
        }
    }
    // A 2.6-point blur: down to a fifth and back, smoothed both ways.
    const QImage small = frame.scaled(size / 5, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

WelcomeStage::WelcomeStage(WelcomeFlow& flow, OutfitPortrait::Renderer renderer, QWidget* parent)
    : QWidget(parent), flow_(flow), portrait_(flow.art(), std::move(renderer)) {
    start_ = now();
    // Both ends of the fade start equal, so the stage opens in its look without fading.
    snowFrom_ = snowTo_ = flow_.snow() ? 1 : 0;
    // Set before the first look is handed over, so that a change reported from then on already
    // repaints the stage.
    portrait_.onChange = [this] { update(); };
    portrait_.setLook(flow_.look());

    top_ = new WelcomeButton(QSizeF(120, 31), this);
    top_->setObjectName("stageButton");
    // One button with two jobs: it shuffles the look on the dress page and skips to that page from
    // the others. The palette is closed before the shuffle, so it does not stay open on a colour
    // of the replaced look.
    QObject::connect(top_, &QPushButton::clicked, this, [this] {
        if (flow_.page() == Page::dress) {
            flow_.closePalette();
            flow_.changeLook([](scene::SheepLook& look) { look.shuffle(); });
        } else {
            flow_.setPage(Page::dress);
        }
    });
    top_->setPainter([this](QPainter& p, const WelcomeButton& self) {
        const bool dark = WelcomeStyle::dark(*this);
        QColor pill = WelcomeStyle::pill(dark);
        pill.setAlphaF(0.78f);
        p.setPen(Qt::NoPen);
        p.setBrush(pill);
        const QRectF box(QPointF(0, 0), self.design());
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(WelcomeStyle::text(dark));
        p.setFont(WelcomeStyle::font(13, QFont::Medium, 1));
        if (flow_.page() == Page::dress) {
            dice(p, QRectF(14, 9.5, 12, 12), WelcomeStyle::text(dark));
            // dice() leaves the painter without a pen, and text drawn without one would not show.
            p.setPen(WelcomeStyle::text(dark));
            p.drawText(box.adjusted(32, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, self.text());
        } else {
            p.drawText(box, Qt::AlignCenter, self.text());
        }
    });

    mark_ = new FernlowWordmark(this);
    auto* glow = new QGraphicsDropShadowEffect(mark_);
    glow->setColor(QColor(255, 255, 255, 140));
    glow->setBlurRadius(8);
    glow->setOffset(0, 0);
    mark_->setGraphicsEffect(glow);
    picker_ = new QWidget(this);
    // The picker is just the backdrop of the weather buttons, which are its siblings and not its
    // children. It lets the mouse through, and eventFilter() paints it.
    picker_->setAttribute(Qt::WA_TransparentForMouseEvents);
    picker_->installEventFilter(this);

    // The order matters: index 0 is the sun button and index 1 the snow button, here and in
    // layoutControls(). The handlers keep references to these themes, which must therefore outlive
    // the buttons.
    const scene::Theme* themes[] = {&scene::Theme::golden(), &scene::Theme::firstSnow()};
    for (int i = 0; i < 2; ++i) {
        const scene::Theme& theme = *themes[i];
        auto* button = new WelcomeButton(QSizeF(116, 34), this);
        button->setObjectName(i == 0 ? "weatherSun" : "weatherSnow");
        button->setCheckable(true);
        button->setAccessibleName(QString::fromStdString(theme.landscapeTitle()));
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(0, 0, 116, 34), 17, 17);
        button->setShape(capsule);
        QObject::connect(button, &QPushButton::clicked, this, [this, &theme] {
            // Only the snow part of the choice comes from the button; dusk or day is carried over
            // from the flow's initial theme.
            flow_.setChoice(scene::Theme::pasture(theme.isFirstSnow(), flow_.initialTheme().isDusk()));
            // A click toggles a checkable button by itself, so clicking the selected weather would
            // uncheck it. Laying out again sets both check marks from the flow, even when the
            // choice stays the same.
            layoutControls();
        });
        button->setPainter([this, &theme, i](QPainter& p, const WelcomeButton& self) {
            const bool dark = WelcomeStyle::dark(*this);
            const bool selected = flow_.snow() == theme.isFirstSnow();
            if (selected) {
                p.setPen(Qt::NoPen);
                p.setBrush(dark ? QColor(255, 255, 255, 48) : QColor(Qt::white));
                p.drawRoundedRect(QRectF(QPointF(0, 0), self.design()), 17, 17);
            }
            const QColor symbol = !selected ? WelcomeStyle::text(dark)
                                  : theme.isFirstSnow() ? QColor(10, 132, 255)
                                                        : QColor(255, 149, 0);
            const QFont font = WelcomeStyle::font(14, QFont::Medium, 1);
            const QString word = QString::fromStdString(theme.collection());
            const double textWidth = QFontMetricsF(font).horizontalAdvance(word);
            // Centres symbol, gap and word as one group. A word 40 wide gives left = 27, the
            // symbol's centre at 35 and the text at 49.
            const double left = (116 - (16 + 6 + textWidth)) / 2;
            if (i == 0) {
                sun(p, QPointF(left + 8, 17), symbol);
            } else {
                snowflake(p, QPointF(left + 8, 17), symbol);
            }
            p.setPen(WelcomeStyle::text(dark));
            p.setFont(font);
            p.drawText(QRectF(left + 22, 0, textWidth + 2, 34), Qt::AlignVCenter | Qt::AlignLeft, word);
        });
        weather_[i] = button;
    }

    scarf_ = new WelcomeButton(QSizeF(150, 34), this);
    scarf_->setObjectName("wearScarf");
    scarf_->setCheckable(true);
    scarf_->setAccessibleName(QString::fromStdString(L("戴上围巾", "Wear scarf")));
    // `on` is the state after the click. A palette that is colouring the scarf is closed first;
    // one that is colouring the wool may stay open.
    QObject::connect(scarf_, &QPushButton::clicked, this, [this](bool on) {
        if (flow_.editing() == WelcomeFlow::Fabric::scarf) flow_.closePalette();
        flow_.changeLook([on](scene::SheepLook& look) { look.scarf = on; });
    });
    scarf_->setPainter([this](QPainter& p, const WelcomeButton& self) {
        const bool dark = WelcomeStyle::dark(*this);
        QColor pill = WelcomeStyle::pill(dark);
        pill.setAlphaF(0.83f);
        const QRectF box(QPointF(0, 0), self.design());
        p.setPen(Qt::NoPen);
        p.setBrush(pill);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(WelcomeStyle::text(dark));
        p.setFont(WelcomeStyle::font(13, QFont::Medium, 1));
        // The 56 points kept free on the right are the 32 of the switch, its margin of 14 and a
        // gap of 10. layoutControls() adds up the same figures for the button's width, so both
        // must change together.
        p.drawText(QRectF(14, 0, box.width() - 14 - 56, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(L("戴上围巾", "Wear scarf")));
        const QRectF track(box.width() - 14 - 32, 8, 32, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(self.isChecked() ? WelcomeStyle::tint() : QColor(128, 128, 128, 110));
        p.drawRoundedRect(track, 9, 9);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(self.isChecked() ? track.right() - 9 : track.left() + 9, track.center().y()), 7.5, 7.5);
    });

    // The sheep's click target: an invisible button of the sheep's ellipse, so that assistive technologies find it.
    const QRectF sheepTarget = target(mySheep());
    sheep_ = new WelcomeButton(sheepTarget.size(), this);
    sheep_->setObjectName("mySheep");
    sheep_->setAccessibleName(QString::fromStdString(L("我的小羊", "My sheep")));
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(QPointF(0, 0), sheepTarget.size()));
    sheep_->setShape(ellipse);
    sheep_->setPainter([](QPainter&, const WelcomeButton&) {});
    QObject::connect(sheep_, &QPushButton::clicked, this, [this] {
        // 0 is the id that mySheep() gives its sheep. Only the time is stored; paintDressing()
        // works out the hop from it at each redraw.
        taps_[0] = now();
        update();
    });

    // Observed only now, because changed() uses the controls made above.
    observer_ = flow_.observe([this](WelcomeFlow::Field field) { changed(field); });
    rebuildPicture();
    layoutControls();
    sync();
}

WelcomeStage::~WelcomeStage() {
    // The observer and the timer both call into this object, so both must end before it does.
    flow_.unobserve(observer_);
    if (timer_ != platform::RunLoop::noTimer && platform::RunLoop::hasMain()) platform::RunLoop::main().cancel(timer_);
}

double WelcomeStage::now() const {
    // Without a main run loop time stands at 0, and nothing moves.
    return platform::RunLoop::hasMain() ? platform::RunLoop::main().clock().uptime() : 0;
}

double WelcomeStage::clock() const { return animating() ? now() - start_ : 0; }

StageSheep WelcomeStage::mySheep() {
    return StageSheep{0, portrait_.picture(), 276, 322, 166, L("我的小羊", "My sheep")};
}

// The clickable box in design points, centred above the ground point. For width 166 at (276, 322)
// it is 192.56 x 209.16 around (276, 227.38), so it reaches about 10 points below the ground
// point.
QRectF WelcomeStage::target(const StageSheep& sheep) {
    const double w = sheep.width;
    const QSizeF size(w * 1.16, w * 1.26);
    const QPointF centre(sheep.x, sheep.y - 0.57 * w);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

// Takes design points, not widget pixels. The box's corners miss, because the test uses the
// ellipse, and a hit goes through the button so that it runs the same handler as a real click.
bool WelcomeStage::clickAt(QPointF design) {
    if (flow_.page() != Page::dress) return false;
    QPainterPath ellipse;
    ellipse.addEllipse(target(mySheep()));
    if (!ellipse.contains(design)) return false;
    sheep_->click();
    return true;
}

double WelcomeStage::snowOpacity() const {
    // Under reduced motion the new look is there at once.
    if (scene::Motion::reduced()) return snowTo_;
    return snowFrom_ + (snowTo_ - snowFrom_) * ease((now() - snowSince_) / snowFade);
}

void WelcomeStage::changed(WelcomeFlow::Field field) {
    using Field = WelcomeFlow::Field;
    if (field == Field::page) {
        // Clicks made on the page being left are forgotten.
        taps_.clear();
        rebuildPicture();
    }
    if (field == Field::look) portrait_.setLook(flow_.look());
    if (field == Field::page || field == Field::choice) {
        const double target = flow_.snow() ? 1 : 0;
        if (target != snowTo_) {
            // Reads the current opacity before the target and start time change, so a fade
            // reversed midway goes on from where it is. Turning back 0.36 s into a fade from 0 to
            // 1 starts again from 0.5 instead of jumping to 1.
            snowFrom_ = snowOpacity();
            snowTo_ = target;
            snowSince_ = now();
        }
    }
    // These fields affect the controls, the meadow or the timer; a change of another field just
    // repaints.
    if (field == Field::page || field == Field::look || field == Field::choice || field == Field::active ||
        field == Field::rehearsal) {
        layoutControls();
        updateMeadow();
        sync();
    }
    update();
}

// Keeps a meadow on the pages that show one and none on the dress page. A meadow picks its scene
// when it is made, so moving to or from the friends page needs a new one, while the other pages
// share theirs and the scene runs on.
void WelcomeStage::rebuildPicture() {
    const bool dressing = flow_.page() == Page::dress;
    const bool friends = flow_.page() == Page::friends;
    auto drop = [this] {
        if (!meadow_) return;
        // Hidden at once but deleted from the event loop, so a page change that begins in one of
        // the meadow's own handlers does not destroy it while that handler runs.
        meadow_->hide();
        meadow_->deleteLater();
        meadow_ = nullptr;
    };
    if (dressing) {
        drop();
        meadowFriends_.reset();
    } else if (!meadow_ || meadowFriends_ != friends) {
        drop();
        meadow_ = new WelcomeMeadow(flow_, this);
        meadowFriends_ = friends;
        meadow_->setGeometry(rect());
        // A new child lies on top of its siblings, so the meadow is put beneath the controls. It
        // also needs its own show(), since the stage may already be visible.
        meadow_->lower();
        meadow_->show();
    }
    updateMeadow();
}

void WelcomeStage::updateMeadow() {
    if (meadow_) meadow_->updateFlow(flow_.snow(), flow_.page() == Page::cloud, flow_.active(), scene::Motion::reduced());
}

// May be called at any time: it starts the timer only when none runs and cancels it only when one
// does, so repeated calls never leave two timers.
void WelcomeStage::sync() {
    const bool run = flow_.page() == Page::dress && flow_.active() && !scene::Motion::reduced();
    if (run && timer_ == platform::RunLoop::noTimer && platform::RunLoop::hasMain()) {
        timer_ = platform::RunLoop::main().every(1.0 / 30, [this] { update(); });
    } else if (!run && timer_ != platform::RunLoop::noTimer) {
        platform::RunLoop::main().cancel(timer_);
        timer_ = platform::RunLoop::noTimer;
    }
    updateMeadow();
    update();
}

void WelcomeStage::layoutControls() {
    const double s = scale();
    auto place = [s](QWidget* widget, QRectF design) {
        widget->setGeometry(QRectF(design.topLeft() * s, design.size() * s).toAlignedRect());
    };
    const Page page = flow_.page();
    const QString label = QString::fromStdString(page == Page::dress ? L("换一换", "Shuffle") : L("跳过介绍", "Skip intro"));
    top_->setText(label);
    top_->setAccessibleName(label);
    const double textWidth = QFontMetricsF(WelcomeStyle::font(13, QFont::Medium, 1)).horizontalAdvance(label);
    // 14 points of margin on each side, plus 18 on the dress page for the dice of 12 and a gap of
    // 6. A label 40 wide gives 86 there, and the painter starts the text at 32 to match.
    const double buttonWidth = std::ceil(textWidth + 28 + (page == Page::dress ? 18 : 0));
    top_->setDesign(QSizeF(buttonWidth, 31));
    QPainterPath pill;
    pill.addRoundedRect(QRectF(0, 0, buttonWidth, 31), 15.5, 15.5);
    top_->setShape(pill);
    place(top_, QRectF(designWidth - 16 - buttonWidth, 14, buttonWidth, 31));
    top_->update();

    mark_->setVisible(page != Page::cloud);
    place(mark_, QRectF((designWidth - 126) / 2, 45 - 31.5, 126, 31.5));

    const bool weather = page == Page::weather;
    picker_->setVisible(weather);
    place(picker_, QRectF(160, designHeight - 21 - 42, 240, 42));
    for (int i = 0; i < 2; ++i) {
        weather_[i]->setVisible(weather);
        weather_[i]->setChecked(flow_.snow() == (i == 1));
        // The two buttons fill the picker less a rim of 4 points: they span x 164 to 396 inside
        // its 160 to 400.
        place(weather_[i], QRectF(164 + 116 * i, designHeight - 21 - 4 - 34, 116, 34));
        weather_[i]->update();
    }

    const bool dressing = page == Page::dress;
    scarf_->setVisible(dressing);
    scarf_->setChecked(flow_.look().scarf);
    const double switchText =
        QFontMetricsF(WelcomeStyle::font(13, QFont::Medium, 1)).horizontalAdvance(QString::fromStdString(L("戴上围巾", "Wear scarf")));
    const double switchWidth = std::ceil(14 + switchText + 10 + 32 + 14);
    scarf_->setDesign(QSizeF(switchWidth, 34));
    place(scarf_, QRectF((designWidth - switchWidth) / 2, designHeight - 17 - 34, switchWidth, 34));
    scarf_->update();

    sheep_->setVisible(dressing);
    place(sheep_, target(mySheep()));

    // Each raise puts its widget above those raised before, so the weather buttons must follow the
    // picker or its capsule would cover them.
    sheep_->raise();
    top_->raise();
    mark_->raise();
    picker_->raise();
    for (WelcomeButton* button : weather_) button->raise();
    scarf_->raise();
}

// The blur is costly, so each background is made on first use and kept for the life of the stage.
const QImage& WelcomeStage::background(bool snow) {
    QImage& kept = snow ? snowy_ : green_;
    if (kept.isNull()) kept = blurred(flow_.art().image(snow ? "snow" : "green"), snow ? 0.035 : 0);
    return kept;
}

void WelcomeStage::paintDressing(QPainter& p) {
    const bool snow = flow_.snow();
    p.drawImage(QRectF(0, 0, designWidth, designHeight), background(false));
    const double snowAlpha = snowOpacity();
    // At 0 the snowy picture is skipped, so it is not even blurred until the snow is first needed.
    if (snowAlpha > 0) {
        p.setOpacity(snowAlpha);
        p.drawImage(QRectF(0, 0, designWidth, designHeight), background(true));
        p.setOpacity(1);
    }
    const bool running = animating();
    // When the stage is not animating, d stays at start_, which makes t and the sway 0. A click
    // made since then gets a negative age, for which pose() gives no hop.
    const double d = running ? now() : start_;
    const double t = d - start_;
    // The clouds drift together by up to 18 points to either side, once back and forth in about
    // 28.6 s.
    const double sway = std::sin(0.22 * t);
    p.save();
    p.setOpacity(snow ? 0.78 : 0.95);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(191 - 18 * sway, 7.992, 158, 122.889), flow_.art().image("cloud1"));
    p.drawImage(QRectF(-38 - 18 * sway, -48.288, 188, 146.222), flow_.art().image("cloud3"));
    p.drawImage(QRectF(386.5 - 18 * sway, -27.384, 209, 162.556), flow_.art().image("cloud2"));
    p.restore();
    WelcomePainter painter(p, t);
    const StageSheep sheep = mySheep();
    auto tap = taps_.find(sheep.id);
    painter.animal(sheep, tap == taps_.end() ? -1 : d - tap->second);
    if (snow) painter.snowflakes();
}

void WelcomeStage::paintEvent(QPaintEvent*) {
    // On the other pages the meadow child covers the stage and does the drawing.
    if (flow_.page() != Page::dress) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    p.scale(scale(), scale());
    paintDressing(p);
}

bool WelcomeStage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picker_ && event->type() == QEvent::Paint) {
        // A frosted capsule behind the two weather buttons.
        QPainter p(picker_);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = WelcomeStyle::dark(*this);
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(40, 44, 42, 190) : QColor(255, 255, 255, 150));
        const QRectF box = QRectF(picker_->rect());
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // Returning true keeps the event from the picker's own paint handler; its other events
        // pass through.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WelcomeStage::resizeEvent(QResizeEvent*) {
    if (meadow_) meadow_->setGeometry(rect());
    layoutControls();
}


} // namespace fernlow::app
