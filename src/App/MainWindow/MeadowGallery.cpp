/*
 * Builds the scrolling column of the main window, with the live stage on top, then the strip of
 * scene tiles, the companion panel and the resume button, while the wordmark and the toolbar float
 * over it. The state lives in the shared PasturePanel: clicks turn into calls on it, and the
 * widgets read it back when they update. The gallery registers one observer with the panel, which
 * runs MeadowGallery::update, and that passes the change on to the stage area, the strip and the
 * settings sheet. Widths, which the panel does not know, arrive through the resize events instead.
 * The panel is held by reference and must outlive these widgets.
 */
#include "App/MainWindow/MeadowGallery.h"

#include "App/Companion/CompanionPanel.h"
#include "App/MainWindow/DesktopSettings.h"
#include "App/Art/GalleryPoster.h"
#include "App/Widgets/MeadowStyle.h"
#include "App/Widgets/PanelSymbol.h"
#include "Platform/RunLoop.h"
#include "SceneBase/Text.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace fernlow::app {

using scene::L;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Width over height of a tile's poster; heightForWidth and paintEvent both divide by it, so the
// space reserved and the picture drawn stay in step.
constexpr double tileAspect = 1.65;

// One scene of the strip: its poster in a rounded frame, a check mark when it is the wallpaper, a ring when it is
// chosen or under the pointer, and its caption.
class SceneTile final : public QAbstractButton {
public:
    SceneTile(PasturePanel& panel, scene::Theme theme, QWidget* parent)
        : QAbstractButton(parent), panel_(panel), theme_(std::move(theme)) {
        // The name is read from theme_, not from the parameter, which has been moved from by now.
        setObjectName(qs("tile-" + theme_.id));
        setCursor(Qt::PointingHandCursor);
        // Reached with Tab, not taken by a click: the focus is drawn only where the keyboard put it.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The tile doesn't mark itself as chosen: it tells the panel, and paintEvent compares the
        // panel's selection with its own theme. The shortcut set in sync() arrives here too, as a
        // click.
        connect(this, &QAbstractButton::clicked, this, [this] { panel_.select(theme_); });
    }

    // The caption is taller in the compact form, so the layout has to ask for the height again; a
    // repaint alone would leave the second line without room.
    void setCompact(bool compact) {
        compact_ = compact;
        updateGeometry();
        update();
    }

    // Reads again what the panel may have changed about this tile. A scene without a shortcut gets
    // an empty key sequence, which takes away one it had before.
    void sync() {
        const auto shortcut = panel_.shortcut(theme_);
        setShortcut(shortcut.value_or(QKeySequence()));
        setToolTip(qs(theme_.sceneTitle()));
        setAccessibleName(qs(theme_.sceneTitle()));
        setAccessibleDescription(panel_.isApplied(theme_) ? qs(L("已设为壁纸", "Wallpaper set")) : QString());
        update();
    }

    // Layouts ask heightForWidth only when this is true; otherwise the tile would be given the
    // height of its size hint, whatever width the row leaves it.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Adds up what paintEvent draws: the picture, its 3 px margin above and below, the 8 px
        // gap and the caption. A tile 120 wide gives 114 / 1.65 = 69.1, rounded up to 70, so 70 +
        // 6 + 8 + 16 = 100, or 114 in the compact form. Change both places together.
        return static_cast<int>(std::ceil((width - 6) / tileAspect)) + 6 + 8 + captionHeight();
    }
    QSize sizeHint() const override { return QSize(120, heightForWidth(120)); }
    QSize minimumSizeHint() const override { return QSize(60, heightForWidth(60)); }

    const scene::Theme& theme() const { return theme_; }

protected:
    void enterEvent(QEnterEvent*) override {
        hovered_ = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        hovered_ = false;
        update();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = panel_.selection() == theme_;
        const double radius = compact_ ? 7 : 10;
        // The 3 px margin is the room for the ring, which is drawn 2 px outside the picture with a
        // 2 px pen and so reaches just to the widget's edge.
        const QRectF picture(3, 3, width() - 6, (width() - 6) / tileAspect);
        QPainterPath rounded;
        rounded.addRoundedRect(picture, radius, radius);
        p.save();
        p.setClipPath(rounded);
        // The poster is asked for in device pixels and drawn into the logical rectangle, so it
        // stays sharp on a dense screen: at a ratio of 2, a picture of 114 by 69 uses an image of
        // 228 by 138.
        p.drawImage(picture, GalleryPoster::image(theme_, picture.size().toSize() * devicePixelRatioF()));
        p.restore();
        p.setPen(QPen(QColor(0, 0, 0, 31), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(rounded);
        if (panel_.isApplied(theme_)) {
            const QRectF badge(picture.right() - 5 - 18, picture.top() + 5, 18, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 148));
            p.drawEllipse(badge);
            p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath check;
            check.moveTo(badge.left() + 5, badge.center().y());
            check.lineTo(badge.left() + 8, badge.bottom() - 5);
            check.lineTo(badge.right() - 4.5, badge.top() + 5.5);
            p.drawPath(check);
        }
        // The ring is only an outline: the badge's brush must not fill it over the picture.
        p.setBrush(Qt::NoBrush);
        // Transparent stands for no ring. Being chosen wins over being under the pointer, so a
        // chosen tile looks the same when hovered.
        QColor ring = Qt::transparent;
        if (selected) {
            ring = palette().color(QPalette::Highlight);
        } else if (hovered_) {
            ring = palette().color(QPalette::WindowText);
            ring.setAlphaF(0.3f);
        }
        if (ring.alpha() > 0) {
            p.setPen(QPen(ring, 2));
            p.drawRoundedRect(picture.adjusted(-2, -2, 2, 2), radius + 3, radius + 3);
        }
        QFont font = this->font();
        font.setPixelSize(compact_ ? 11 : 12);
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        p.setFont(font);
        QColor caption = palette().color(QPalette::WindowText);
        if (!selected) caption.setAlphaF(0.6f);
        // The compact form breaks the caption into two lines, which is why captionHeight is 30
        // there and 16 otherwise.
        const QString words = qs(theme_.collection() + (compact_ ? "\n" : " · ") + theme_.timeTitle());
        const QRectF captionBox(0, picture.bottom() + 8, width(), captionHeight());
        if (hasFocus()) {
            // The tile under the keyboard's focus carries its caption on the selection colour, apart from the ring
            // that marks the chosen scene.
            const QRectF used = p.boundingRect(captionBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, words);
            p.setPen(Qt::NoPen);
            p.setBrush(palette().color(QPalette::Highlight));
            p.drawRoundedRect(used.adjusted(-6, -1, 6, 1), 5, 5);
            caption = palette().color(QPalette::HighlightedText);
        }
        p.setPen(caption);
        p.drawText(captionBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, words);
    }

private:
    int captionHeight() const { return compact_ ? 30 : 16; }

    PasturePanel& panel_;
    scene::Theme theme_;
    bool compact_ = false;
    bool hovered_ = false;
};

// The shade at the foot of the stage, over the live scene, so that the title and the button read on any sky.
class StageShade final : public QWidget {
public:
    StageShade(PasturePanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
        // The shade covers the lower part of the stage; without this it would take the clicks and
        // drags meant for the scene beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        // While a note is written both ends of the gradient are fully transparent, so the scene is
        // seen without any shade.
        shade.setColorAt(1, QColor(0, 0, 0, panel_.writing() ? 0 : 112));
        p.fillRect(rect(), shade);
    }

private:
    PasturePanel& panel_;
};

// The capsule of the wallpaper's state. While the desktop bakes, the share done fills it from the leading edge in
// the meadow's green, so that the bake is seen to move; the white title reads on both parts.
QString stateStyle(std::optional<double> fraction) {
    // With no fraction, or one of zero, the capsule stays plain dark.
    QString background = QStringLiteral("rgba(0,0,0,107)");
    if (fraction && *fraction > 0) {
        // Two stops 0.001 apart make a hard edge instead of a fade: a fraction of 0.4 gives green
        // up to 0.400 and dark from 0.401. The cap at 0.999 keeps the second stop from passing 1,
        // the end of a gradient's range.
        const double done = std::clamp(*fraction, 0.0, 0.999);
        background = QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(48,94,74,230), "
                                    "stop:%1 rgba(48,94,74,230), stop:%2 rgba(0,0,0,107), stop:1 rgba(0,0,0,107))")
                         .arg(done, 0, 'f', 3)
                         .arg(done + 0.001, 0, 'f', 3);
    }
    return QStringLiteral("color: white; background: %1; border-radius: 15px; padding: 0 13px;").arg(background);
}

} // namespace

// ---- the stage area

StageArea::StageArea(PasturePanel& panel, QWidget* stage, QWidget* parent)
    : QWidget(parent), panel_(panel), stage_(stage) {
    setObjectName("stageArea");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stage may be null, and then paintEvent draws the poster in its place. Otherwise it
    // becomes a child of this area and goes to the bottom, under the shade and the labels.
    if (stage_) {
        stage_->setParent(this);
        stage_->lower();
    }
    // Siblings stack in the order they are made, so the shade comes before the title, the button
    // and the state, which must be drawn over it.
    shade_ = new StageShade(panel_, this);
    title_ = new QLabel(this);
    title_->setObjectName("sceneTitle");
    QFont big = title_->font();
    big.setPixelSize(22);
    big.setWeight(QFont::DemiBold);
    title_->setFont(big);
    title_->setStyleSheet("color: white;");
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    apply_ = new QPushButton(this);
    apply_->setObjectName("apply");
    // It stands over the picture of the scene, whatever the appearance, so it keeps the light form of the action.
    // Waiting for the preview, the faint disabled capsule of a panel would vanish into the meadow: it waits on the
    // dark capsule of the wallpaper's state instead, in white.
    apply_->setStyleSheet(MeadowStyle::actionStyleSheet(false, 15, QStringLiteral("0 14px")) +
                          QStringLiteral("QPushButton:disabled { background: rgba(0,0,0,107); color: rgba(255,255,255,217); }"));
    apply_->setCursor(Qt::PointingHandCursor);
    apply_->setFocusPolicy(Qt::TabFocus);
    connect(apply_, &QPushButton::clicked, this,
            [this] { panel_.perform(PasturePanel::Action::of(PasturePanel::Action::Kind::apply)); });
    status_ = new QLabel(this);
    status_->setObjectName("wallpaperState");
    status_->setStyleSheet(stateStyle(std::nullopt));
    status_->setFixedHeight(30);
    status_->setAttribute(Qt::WA_TransparentForMouseEvents);
    greeting_ = new QLabel(this);
    greeting_->setObjectName("greeting");
    greeting_->setStyleSheet("background: rgba(255,255,255,215); border-radius: 16px; padding: 9px 16px;");
    greeting_->setAttribute(Qt::WA_TransparentForMouseEvents);
    greeting_->hide();
    // Comes last because it touches each child made above.
    update();
}

int StageArea::heightForWidth(int width) const {
    // The floor of 0.1 keeps a zero or tiny aspect from dividing by zero or giving an endless
    // height. At an aspect of 1.6, a width of 720 gives 450.
    return static_cast<int>(std::lround(width / std::max(0.1, panel_.aspect())));
}

QSize StageArea::sizeHint() const { return QSize(720, heightForWidth(720)); }

// The poster stands in until a first scene has been rendered, and again while a preview is pending
// for a scene other than the rendered one. A pending preview of the same scene keeps the live
// picture.
bool StageArea::posterShown() const {
    const auto& rendered = panel_.renderedTheme();
    if (!rendered) return true;
    return panel_.previewPending() && *rendered != panel_.selection();
}

void StageArea::update() {
    const bool writing = panel_.writing();
    title_->setText(qs(panel_.selection().sceneTitle()));
    title_->setVisible(!writing);
    // The state capsule and the apply button share the lower right corner; this one flag shows one
    // or the other, and writing a note hides both.
    const bool stateShown = panel_.applied() || panel_.applying();
    const std::string detail = panel_.bakeDetail();
    // The check mark means done, so it is left out while the wallpaper is still being applied.
    status_->setText(qs((panel_.applying() ? "" : "✓  ") + panel_.controlsTitle() +
                        (detail.empty() ? std::string() : "  " + detail)));
    status_->setAccessibleDescription(qs(detail));
    const QString capsule = stateStyle(panel_.bakeFraction());
    // Setting a style sheet makes Qt work out the widget's style anew even when the text is the
    // same, and this runs at each panel update, so an unchanged capsule is left alone.
    if (status_->styleSheet() != capsule) status_->setStyleSheet(capsule);
    status_->setVisible(!writing && stateShown);
    apply_->setText(qs(panel_.controlsTitle()));
    apply_->setVisible(!writing && !stateShown);
    apply_->setEnabled(!panel_.previewPending());
    if (stage_) {
        const auto& rendered = panel_.renderedTheme();
        // The stage takes the mouse only when it shows the chosen scene; until then a click would
        // act on the scene being left.
        stage_->setAttribute(Qt::WA_TransparentForMouseEvents, !(rendered && *rendered == panel_.selection()));
    }
    // A greeting waits until the chosen scene is the one rendered, so it doesn't appear over the
    // previous one.
    const bool greet = panel_.greeting() && panel_.renderedTheme() && *panel_.renderedTheme() == panel_.selection();
    if (greet) {
        greeting_->setText(qs(*panel_.greeting()));
        greeting_->adjustSize();
        // The flag keeps repeated updates from starting a timer each while the greeting is up.
        // Without a main run loop no timer starts, and the greeting stays until the panel drops
        // it.
        if (!greetingTimer_ && platform::RunLoop::hasMain()) {
            greetingTimer_ = true;
            // The area may be destroyed before the timer fires, so the callback holds a pointer
            // that turns null rather than a bare this.
            QPointer<StageArea> self(this);
            platform::RunLoop::main().after(greetingSeconds, [self] {
                if (!self) return;
                self->greetingTimer_ = false;
                // isHidden tells only whether the label itself was hidden, so the greeting is also
                // cleared when the whole window is out of sight; isVisible would be false then.
                if (!self->greeting_->isHidden()) self->panel_.setGreeting(std::nullopt);
            });
        }
    }
    greeting_->setVisible(greet);
    place();
    // The aspect may have changed with the panel, and the wanted height with it, so the layout
    // must ask again.
    updateGeometry();
    // The class name is needed: a plain update() would call this method again without end.
    QWidget::update();
}

// Lays the children out by hand, since they overlap. It runs on a resize and also after each
// update, because new texts change the sizes of the labels.
void StageArea::place() {
    if (stage_) stage_->setGeometry(rect());
    shade_->setGeometry(0, height() - 104, width(), 104);
    shade_->update();
    title_->adjustSize();
    apply_->adjustSize();
    status_->adjustSize();
    const int bottom = height() - 16;
    int right = width() - 24;
    QWidget* side = apply_->isVisible() ? static_cast<QWidget*>(apply_) : status_;
    side->move(right - side->width(), bottom - side->height());
    // The title gets what the capsule leaves, less its 24 px margin and a 12 px gap. In a width of
    // 720 with a capsule of 120, the capsule starts at 576 and the title is 540 wide, ending at
    // 564. In a very narrow area the width stops at 0 rather than going negative.
    const int titleWidth = std::max(0, side->x() - 12 - 24);
    title_->setGeometry(24, bottom - title_->sizeHint().height(), titleWidth, title_->sizeHint().height());
    greeting_->move((width() - greeting_->width()) / 2, (height() - greeting_->height()) / 2);
}

void StageArea::resizeEvent(QResizeEvent*) { place(); }

void StageArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!stage_ || posterShown()) {
        p.drawImage(rect(), GalleryPoster::image(panel_.selection(), size() * devicePixelRatioF()));
    }
}

// ---- the strip

SceneStrip::SceneStrip(PasturePanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    setObjectName("sceneStrip");
    setAccessibleName(qs(L("场景", "Scene")));
    auto* row = new QHBoxLayout(this);
    // The offered scenes are read once, here; the tiles then stay the same for the life of the
    // strip, and update() only refreshes them. Equal stretch gives them equal shares of the row.
    for (const scene::Theme& theme : scene::Theme::offered()) {
        auto* tile = new SceneTile(panel_, theme, this);
        row->addWidget(tile, 1, Qt::AlignTop);
        tiles_.push_back(tile);
    }
    // Also gives the row its first spacing and margins, which are set nowhere else.
    setCompact(false);
    update();
}

void SceneStrip::setCompact(bool compact) {
    compact_ = compact;
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setSpacing(compact ? 10 : 14);
    row->setContentsMargins(compact ? 16 : 26, 18, compact ? 16 : 26, 16);
    // tiles_ holds plain QWidget pointers; the cast holds because the constructor puts nothing but
    // SceneTile objects in it.
    for (QWidget* tile : tiles_) static_cast<SceneTile*>(tile)->setCompact(compact);
}

void SceneStrip::update() {
    // Disabling the strip disables its tiles with it, so neither a click nor a shortcut can change
    // the scene while a note is being written.
    setEnabled(!panel_.writing());
    for (QWidget* tile : tiles_) static_cast<SceneTile*>(tile)->sync();
}

// ---- the gallery

MeadowGallery::MeadowGallery(PasturePanel& panel, QWidget* stage, QWidget* parent)
    : QWidget(parent), panel_(panel) {
    setObjectName("gallery");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through what the column holds, which the scroll area brings into view; the area itself is no stop.
    scroll_->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll_);

    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    auto* column = new QWidget();
    column->setObjectName("galleryColumn");
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stageArea_ = new StageArea(panel_, stage, column);
    stack->addWidget(stageArea_);
    strip_ = new SceneStrip(panel_, column);
    stack->addWidget(strip_);
    stack->addWidget(new CompanionPanel(panel_, width(), column));
    auto* resumeRow = new QHBoxLayout();
    resumeRow->setContentsMargins(22, 0, 22, 18);
    resumeRow->addStretch(1);
    resume_ = new QPushButton(qs(L("继续壁纸", "Resume wallpaper")), column);
    resume_->setObjectName("resume");
    resume_->setIcon(PanelSymbol::icon(PanelSymbol::Name::playFill, palette().color(QPalette::ButtonText), 12));
    resume_->setIconSize(QSize(12, 12));
    resume_->setFocusPolicy(Qt::TabFocus);
    // Sends the pause action, the button being shown only while the settings say paused.
    connect(resume_, &QPushButton::clicked, this,
            [this] { panel_.perform(PasturePanel::Action::of(PasturePanel::Action::Kind::pause)); });
    resumeRow->addWidget(resume_);
    stack->addLayout(resumeRow);
    // Takes up the spare height in a tall window, so the rows above stay together at the top.
    stack->addStretch(1);
    scroll_->setWidget(column);
    // One background under the whole column, reaching the window's bottom edge: white in a light appearance, the
    // window's own colour in a dark one.
    for (QWidget* surface : {static_cast<QWidget*>(this), static_cast<QWidget*>(column), scroll_->viewport()}) {
        surface->setAutoFillBackground(true);
    }
    // Must follow setWidget, since it paints the scroll area's widget as well.
    paintBackground();

    // The wordmark and the toolbar are children of the gallery, not of the column, so they stay in
    // place while the column scrolls.
    wordmark_ = new FernlowWordmark(FernlowWordmark::defaultWidth, false, panel_.selection().isNoel(), this);
    wordmark_->setObjectName("wordmark");
    auto* glow = new QGraphicsDropShadowEffect(wordmark_);
    glow->setBlurRadius(8);
    // Without an offset the shadow spreads evenly around the letters as a glow; update() picks its
    // colour by scene.
    glow->setOffset(0, 0);
    wordmark_->setGraphicsEffect(glow);

    toolbar_ = new QWidget(this);
    auto* tools = new QHBoxLayout(toolbar_);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(10);
    notes_ = new QToolButton(toolbar_);
    notes_->setObjectName("notes");
    notes_->setText(qs(L("小羊传话", "Sheep Notes")));
    notes_->setIcon(PanelSymbol::icon(PanelSymbol::Name::pencilAndScribble, Qt::black, 16));
    notes_->setIconSize(QSize(16, 16));
    notes_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont medium = notes_->font();
    medium.setPixelSize(13);
    medium.setWeight(QFont::Medium);
    notes_->setFont(medium);
    // Bordered buttons of frosted white over the stage, as legible on a night sky as on a bright one.
    const QString glass = QStringLiteral(
        "QToolButton { color: black; background: rgba(255,255,255,205); border: 1px solid rgba(0,0,0,28);"
        " border-radius: %1px; padding: %2; }"
        "QToolButton:hover { background: rgba(255,255,255,235); }"
        "QToolButton:pressed { background: rgba(225,225,225,235); }"
        "QToolButton:focus { border: 2px solid rgb(48,94,74); }");
    notes_->setStyleSheet(glass.arg(15).arg("5px 12px"));
    notes_->setMinimumHeight(32);
    notes_->setToolTip(qs(L("小羊传话", "Sheep Notes")) + QStringLiteral("  Ctrl+L"));
    connect(notes_, &QToolButton::clicked, this,
            [this] { panel_.perform(PasturePanel::Action::of(PasturePanel::Action::Kind::notes)); });
    settingsButton_ = new QToolButton(toolbar_);
    settingsButton_->setObjectName("settings");
    settingsButton_->setIcon(PanelSymbol::icon(PanelSymbol::Name::gearshape, QColor(0, 0, 0, 215), 20));
    settingsButton_->setIconSize(QSize(20, 20));
    settingsButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    settingsButton_->setFixedSize(34, 34);
    // A radius of 17 on a button of 34 by 34 makes it a circle.
    settingsButton_->setStyleSheet(glass.arg(17).arg("0"));
    settingsButton_->setToolTip(qs(L("设置", "Settings")));
    settingsButton_->setAccessibleName(qs(L("设置", "Settings")));
    // Only the panel's flag changes here; syncSettingsSheet opens the sheet from it at the next
    // update.
    connect(settingsButton_, &QToolButton::clicked, this, [this] { panel_.setShowingSettings(true); });
    tools->addWidget(notes_);
    tools->addWidget(settingsButton_);
    for (QToolButton* tool : {notes_, settingsButton_}) tool->setFocusPolicy(Qt::TabFocus);

    // The observer stays in the panel's list after the gallery is gone, so it holds a guarded
    // pointer and then does nothing.
    panel_.observers.push_back([self = QPointer<MeadowGallery>(this)] {
        if (self) self->update();
    });
    update();
}

// The members are destroyed after this body but before QWidget's destructor, while the observer's
// pointer still finds the gallery; the flag makes update() return at once during that time.
MeadowGallery::~MeadowGallery() {
    // The panel outlives the gallery, and what the gallery's children do as they go must not redraw it.
    destroying_ = true;
}

// Brings all parts in line with the panel, reading the state afresh instead of tracking what
// changed, so it can be run at any time and repeatedly. The overlays are placed after the toolbar
// and wordmark have been shown or hidden, and the tab order comes last.
void MeadowGallery::update() {
    if (destroying_) return;
    const bool writing = panel_.writing();
    scroll_->verticalScrollBar()->setEnabled(!writing);
    stageArea_->update();
    strip_->update();
    resume_->setVisible(panel_.settings().paused() && !panel_.controller().windowOnly());
    wordmark_->setVisible(!writing && width() >= 540);
    wordmark_->setChristmasEve(panel_.selection().isNoel());
    // White letters whose glow keeps them legible: dark under the bright Christmas-Eve room, light elsewhere.
    auto* glow = static_cast<QGraphicsDropShadowEffect*>(wordmark_->graphicsEffect());
    glow->setColor(panel_.selection().isNoel() ? QColor(0, 0, 0, 115) : QColor(255, 255, 255, 153));
    toolbar_->setVisible(!writing);
    syncSettingsSheet();
    placeOverlays();
    orderTabStops();
}

void MeadowGallery::orderTabStops() {
    // The toolbar floats over the column, and the companion panel makes its controls anew as it changes; each joins
    // the ring of Tab stops where it was made. The ring is put in order again from the top of the window down: the
    // toolbar, the stage's button, the scenes, and then the panel below them.
    std::vector<QWidget*> stops{notes_, settingsButton_, &stageArea_->applyButton()};
    stops.insert(stops.end(), strip_->tiles().begin(), strip_->tiles().end());
    // Each call puts the second widget right after the first, so going through the pairs from the
    // front chains the whole list.
    for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

// Makes the sheet follow the panel's flag: opened when the flag is set and there is no sheet,
// closed when it is cleared, refreshed when both agree that it is open.
void MeadowGallery::syncSettingsSheet() {
    if (panel_.showingSettings() && !settings_) {
        settings_ = std::make_unique<DesktopSettings>(panel_, this);
        DesktopSettings* sheet = settings_.get();
        sheet->onDismissed = [this, sheet] {
            // A sheet that is no longer the current one must not release its successor or clear
            // the flag.
            if (settings_.get() != sheet) return;
            // The sheet is let go of on a later turn: this runs inside its own close.
            settings_.release()->deleteLater();
            // settings_ is already empty here, so an update set off by this change finds no sheet
            // to close and, with the flag cleared, none to open.
            panel_.setShowingSettings(false);
            // The waiting action is taken out before it is performed, so it runs once even if
            // performing it leads back here.
            if (auto after = std::exchange(panel_.afterSettings, std::nullopt)) panel_.perform(*after);
        };
        // Opened only once settings_ holds the sheet and its handler is set, so a dismissal finds
        // both in place.
        sheet->open();
    } else if (!panel_.showingSettings() && settings_) {
        // settings_ isn't reset here: the close runs onDismissed, which lets go of the sheet.
        settings_->close();
    } else if (settings_) {
        settings_->update();
    }
}

void MeadowGallery::paintBackground() {
    // Read from the application's palette, not the widget's own, whose window colour this method
    // overwrites: after one light pass it would be white and could no longer tell a dark
    // appearance.
    const QColor window = QApplication::palette().color(QPalette::Window);
    const QColor background = window.lightness() < 128 ? window : QColor(Qt::white);
    for (QWidget* surface : {static_cast<QWidget*>(this), scroll_->widget(), scroll_->viewport()}) {
        QPalette palette = surface->palette();
        palette.setColor(QPalette::Window, background);
        surface->setPalette(palette);
    }
}

void MeadowGallery::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only a change of the application's palette counts. Setting a palette on a surface sends the
    // gallery its own PaletteChange, and answering that one would make paintBackground set itself
    // off again.
    if (event->type() == QEvent::ApplicationPaletteChange) paintBackground();
}

// Centres the wordmark and keeps the toolbar 18 px from the right edge: in a width of 720, a
// toolbar 180 wide starts at 522. Both are raised last, so they lie above the scroll area.
void MeadowGallery::placeOverlays() {
    wordmark_->resize(wordmark_->sizeHint());
    wordmark_->move((width() - wordmark_->width()) / 2, 13);
    toolbar_->adjustSize();
    toolbar_->move(width() - 18 - toolbar_->width(), 14);
    wordmark_->raise();
    toolbar_->raise();
}

void MeadowGallery::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The limits differ: at a width of 550 the strip is already compact, while the wordmark still
    // shows down to 540.
    strip_->setCompact(width() < 560);
    // The same test as in update(), repeated because a resize doesn't run update().
    wordmark_->setVisible(!panel_.writing() && width() >= 540);
    placeOverlays();
}

} // namespace fernlow::app
