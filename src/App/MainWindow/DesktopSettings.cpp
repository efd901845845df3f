/*
 * Lays out the modal settings sheet and keeps it in step with the panel. The constructor builds
 * the header tabs, three scrolled pages and the footer; the page builders leave the widgets that
 * change later in members, and update() fills those from the panel, its settings and the shared
 * Commerce. User input runs the other way, as an action performed on the panel or as a page opened
 * over the sheet. While update() runs, updating_ is set, so that the switches it moves do not come
 * back as actions.
 */
#include "App/MainWindow/DesktopSettings.h"

#include "App/Account/AccountScreen.h"
#include "App/Account/Commerce.h"
#include "App/Portraits/SheepPortraitMeadow.h"
#include "App/Circle/ConnectionPage.h"
#include "App/MainWindow/DockIconPicker.h"
#include "App/Widgets/MeadowClose.h"
#include "App/MainWindow/MenuExpressionIndicator.h"
#include "App/Widgets/MeadowStyle.h"
#include "App/Widgets/PanelSymbol.h"
#include "App/MainWindow/PreferenceLabel.h"
#include "App/MainWindow/PreferenceRow.h"
#include "App/MainWindow/PreferenceSwitch.h"
#include "App/Tray/DockIconChoice.h"
#include "App/Tray/CloudLambPainter.h"
#include "App/Tray/CloudLambStatus.h"
#include "SceneBase/Text.h"
#include "Wallpaper/DesktopPicture/DesktopPicture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace fernlow::app {

using Kind = PasturePanel::Action::Kind;
using scene::L;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The inset becomes the left margin: 0 draws across the full width, 30 starts the line at the same
// distance as the words of caption().
QFrame* divider(QWidget* parent, int inset) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(128,128,128,60); margin-left: %1px;").arg(inset));
    line->setFixedHeight(1);
    return line;
}

QLabel* caption(const QString& words, QWidget* parent) {
    QLabel* label = MeadowStyle::secondaryLabel(words, parent);
    label->setWordWrap(true);
    label->setContentsMargins(30, 0, 0, 10);
    return label;
}

PreferenceRow* rowButton(const QString& title, PanelSymbol::Name icon, QWidget* parent, const char* name) {
    auto* row = new PreferenceRow(title, icon, parent);
    row->setObjectName(name);
    return row;
}

PreferenceSwitch* switchRow(const QString& title, PanelSymbol::Name icon, QWidget* parent, const char* name) {
    auto* box = new PreferenceSwitch(title, icon, parent);
    box->setObjectName(name);
    return box;
}

// The section tabs and the frame-rate segments: accent text on a faint accent capsule when chosen.
QString capsuleStyle(const QColor& accent, int radius, int pixels, int padding) {
    // arg() fills the lowest number still open, so the chain below must follow %1 to %7 and not
    // the order in the text, where %6 and %7 stand before %2. Radius 15, pixels 13 and padding 12
    // give border-radius 15px, padding 0 12px and font-size 13px. The alpha of 31 out of 255 tints
    // the chosen capsule at about 12 %.
    return QStringLiteral("QPushButton { border: none; border-radius: %1px; padding: 0 %6px; font-size: %7px;"
                          " font-weight: 500; color: palette(window-text); background: transparent; }"
                          "QPushButton:checked { color: %2; font-weight: 600; background: rgba(%3,%4,%5,31); }")
        .arg(radius)
        .arg(accent.name())
        .arg(accent.red())
        .arg(accent.green())
        .arg(accent.blue())
        .arg(padding)
        .arg(pixels);
}

// The tabs' type and padding that let the header hold the title, the three tabs and the close button on one line
// with its gaps kept: the full 13 px and 12 px of padding when they fit, else smaller type down to 80 % of it and
// then less padding. A wide desktop font would otherwise push the chosen tab into the close button.
struct TabFit {
    int pixels = 13;
    int padding = 12;
    std::vector<int> widths;
};

// Tries the sizes from roomy to tight and returns the first whose tabs fit into room. If none
// fits, the result is the last one tried, 11 px type with 6 px of padding, still wider than room.
TabFit fitTabs(const QFont& base, const std::vector<QString>& names, int room) {
    TabFit fit;
    for (const int padding : {12, 10, 8, 6}) {
        // With 13 * 8 = 104 as the limit, 13, 12 and 11 px are tried (110 passes) and 10 px ends
        // the loop (100 does not). The next smaller padding then starts again at 13 px.
        for (int pixels = 13; pixels * 10 >= 13 * 8; --pixels) {
            QFont chosen = base;
            chosen.setPixelSize(pixels);
            chosen.setWeight(QFont::DemiBold);
            const QFontMetrics metrics(chosen);
            std::vector<int> widths;
            // Starts with the gaps: three tabs have two gaps of 2 px, so 4 px. The 2 repeats the
            // spacing of tabRow in the constructor and has to change with it.
            int total = 2 * (static_cast<int>(names.size()) - 1);
            for (const QString& name : names) {
                // Text, padding on both sides and 2 px to spare, but at least 48 px. With a
                // padding of 12, a title of 60 px gives 60 + 24 + 2 = 86; one of 20 px gives 46
                // and is raised to 48.
                widths.push_back(std::max(48, metrics.horizontalAdvance(name) + 2 * padding + 2));
                total += widths.back();
            }
            fit = {pixels, padding, widths};
            if (total <= room) return fit;
        }
    }
    return fit;
}

QColor secondaryText(const QWidget& widget) {
    QColor colour = widget.palette().color(QPalette::WindowText);
    colour.setAlphaF(0.6f);
    return colour;
}

std::string versionText() {
    // From the build, not from the application object: a composition made without main() sets no version there.
    const std::string version = FERNLOW_VERSION;
    return L("关于 Fernlow", "About Fernlow") + "  " + version + " (" + version + ")";
}

} // namespace

// Order matters here. The widgets come first, and showSection() and update() last, because those
// two use the tabs, the rows and the account screen without checking that they exist.
DesktopSettings::DesktopSettings(PasturePanel& panel, QWidget* parent) : QDialog(parent), panel_(panel) {
    setObjectName("settingsSheet");
    setWindowTitle(qs(L("设置", "Settings")));
    setModal(true);
    setFixedSize(MeadowStyle::panelWidth, MeadowStyle::panelHeight);
    // The account row follows the session: the address, the button's words and whether it can be pressed.
    accountObserver_ = Commerce::shared().addObserver([this] {
        if (account_) update();
    });
    openPage = [](const std::string& page) { QDesktopServices::openUrl(QUrl(qs(page))); };
    // The title is window title, question and label of the destructive button in one. The answer
    // comes from clickedButton(), because the value exec() returns has no defined meaning for
    // buttons added by hand; Cancel and Escape count as false.
    confirm = [this](const QString& title, const QString& message) {
        QMessageBox box(this);
        box.setWindowTitle(title);
        box.setText(title);
        if (!message.isEmpty()) box.setInformativeText(message);
        QPushButton* yes = box.addButton(title, QMessageBox::DestructiveRole);
        box.addButton(qs(L("取消", "Cancel")), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == yes;
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* title = new QLabel(qs(L("设置", "Settings")), this);
    QFont big = title->font();
    big.setPixelSize(21);
    big.setWeight(QFont::DemiBold);
    // Has to happen before room is computed, since the size hint of the title depends on this
    // font.
    title->setFont(big);
    header->addWidget(title);
    header->addStretch(1);
    auto* tabRow = new QHBoxLayout();
    tabRow->setSpacing(2);
    // The order has to match the values of Section, 0 to 2, and the order of the pages in
    // sections_: showSection() uses one number as index for both.
    const std::pair<Section, std::string> names[] = {{Section::general, L("通用", "General")},
                                                     {Section::wallpaper, L("壁纸", "Wallpaper")},
                                                     {Section::appearance, L("外观", "Appearance")}};
    auto* close = new MeadowClose(this);
    close->setObjectName("settingsClose");
    std::vector<QString> titles;
    for (const auto& [which, name] : names) titles.push_back(qs(name));
    // What the line leaves the tabs: the sheet's inner width less the title, the close button and four gaps.
    const int room = MeadowStyle::panelWidth - 2 * 28 - title->sizeHint().width() - close->width() - 4 * header->spacing();
    const TabFit fit = fitTabs(font(), titles, room);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const Section which = names[i].first;
        auto* tab = new QPushButton(titles[i], this);
        tab->setCheckable(true);
        tab->setFlat(true);
        // Wide enough for the semibold title of the chosen tab, so that choosing it does not clip it.
        tab->setFixedSize(fit.widths[i], 30);
        tab->setCursor(Qt::PointingHandCursor);
        // The fitted type stays with the tab, so that a restyle for a new appearance keeps it.
        tab->setProperty("capsulePixels", fit.pixels);
        tab->setProperty("capsulePadding", fit.padding);
        tab->setStyleSheet(capsuleStyle(MeadowStyle::accent(MeadowStyle::isDark(*this)), 15, fit.pixels, fit.padding));
        // The click has already toggled the tab when this runs. showSection() then sets the
        // checked state of every tab, so a press on the chosen tab leaves it chosen.
        connect(tab, &QPushButton::clicked, this, [this, which] { showSection(which); });
        tabRow->addWidget(tab);
        tabs_.push_back(tab);
    }
    header->addLayout(tabRow);
    header->addStretch(1);
    connect(close, &QAbstractButton::clicked, this, [this] { panel_.setShowingSettings(false); });
    header->addWidget(close);
    layout->addLayout(header);
    layout->addSpacing(18);

    sections_ = new QStackedWidget(this);
    // The pages are made in the order of Section and have no parent yet; setWidget() hands each to
    // its scroll area, which then owns it.
    for (QWidget* section : {general(), wallpaper(), appearance()}) {
        auto* scroll = new QScrollArea(sections_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(section);
        sections_->addWidget(scroll);
    }
    layout->addWidget(sections_, 1);
    layout->addWidget(divider(this, 0));
    layout->addSpacing(16);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(16);
    about_ = new QPushButton(qs(versionText()), this);
    about_->setObjectName("about");
    about_->setFlat(true);
    about_->setCursor(Qt::PointingHandCursor);
    about_->setToolTip(qs(L("关于 Fernlow", "About Fernlow")));
    connect(about_, &QPushButton::clicked, this, [this] { closeThen(Kind::about); });
    footer->addWidget(about_);
    footer->addStretch(1);
    auto* help = new QPushButton(qs(L("使用说明", "How to play")), this);
    help->setObjectName("help");
    help->setFlat(true);
    help->setLayoutDirection(Qt::RightToLeft);
    help->setIcon(PanelSymbol::icon(PanelSymbol::Name::arrowUpRight, secondaryText(*this), 10));
    help->setIconSize(QSize(10, 10));
    help->setCursor(Qt::PointingHandCursor);
    help_ = help;
    connect(help, &QPushButton::clicked, this, [this] {
        if (auto page = PasturePanel::helpPage(panel_.settings()); page && openPage) openPage(*page);
    });
    footer->addWidget(help);
    layout->addLayout(footer);

    // The account page takes the whole sheet; its back button returns to the settings.
    accountScreen_ = new AccountScreen(&panel_.circle(),
                                       {nullptr, [this] { panel_.setShowingAccount(false); }, panel_.selection()}, this);
    accountScreen_->dismiss = [this] { panel_.setShowingSettings(false); };
    accountScreen_->setAutoFillBackground(true);
    accountScreen_->move(0, 0);
    accountScreen_->hide();

    showSection(Section::general);
    update();
}

ConnectionPage* DesktopSettings::connectionPage() const { return connectionPage_.data(); }

void DesktopSettings::openConnection() {
    // The QPointer turns null when the page is destroyed, so a press after that opens a new one,
    // while an earlier press brings the existing window forward.
    if (connectionPage_) {
        connectionPage_->window()->raise();
        connectionPage_->window()->activateWindow();
        return;
    }
    connectionPage_ = ConnectionPage::open(this);
}

DesktopSettings::~DesktopSettings() {
    // The callback captures this and Commerce is shared beyond the sheet, so it is withdrawn
    // before anything else goes.
    Commerce::shared().removeObserver(accountObserver_);
    // The page is a child that goes with the sheet; its going must not reach back into a sheet being destroyed.
    if (connectionPage_) QObject::disconnect(connectionPage_, nullptr, this, nullptr);
}

QWidget* DesktopSettings::general() {
    auto* page = new QWidget();
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(1, 0, 1, 0);
    rows->setSpacing(0);
    auto* account = new QHBoxLayout();
    account->setContentsMargins(0, 16, 0, 16);
    account->setSpacing(16);
    // The user's sheep in its outfit, in the landscape of the selected scene.
    accountPortrait_ = new MeadowPortrait(panel_.settings().sheepLook().value_or(scene::SheepLook{}),
                                          panel_.selection(), false, std::nullopt, page);
    accountPortrait_->setObjectName("accountPortrait");
    accountPortrait_->setFixedSize(98, 65);
    account->addWidget(accountPortrait_, 0, Qt::AlignVCenter);
    account_ = new QLabel(page);
    account_->setObjectName("accountLine");
    QFont name = account_->font();
    name.setPixelSize(17);
    name.setWeight(QFont::DemiBold);
    account_->setFont(name);
    account_->setMinimumWidth(0);
    // An ignored width hint with a minimum of 0 keeps a long address from widening the row: the
    // label takes what is left over, and update() shortens the text to it.
    account_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    account->addWidget(account_, 1);
    accountButton_ = new QPushButton(page);
    accountButton_->setObjectName("settings.account");
    accountButton_->setStyleSheet(MeadowStyle::actionStyleSheet(MeadowStyle::isDark(*page), 10, QStringLiteral("5px 12px")));
    accountButton_->setCursor(Qt::PointingHandCursor);
    connect(accountButton_, &QPushButton::clicked, this, [this] { panel_.setShowingAccount(true); });
    account->addWidget(accountButton_, 0, Qt::AlignVCenter);
    rows->addLayout(account);
    rows->addWidget(divider(page, 0));
    login_ = switchRow(qs(L("登录时启动", "Open at login")), PanelSymbol::Name::power, page, "login");
    // toggled also fires when update() calls setChecked(), which updating_ filters out. The action
    // carries its kind but not the wanted state, so it goes out only if switch and panel differ:
    // with panel_.login false, switching on sends it.
    connect(login_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_ && on != panel_.login) send(Kind::login);
    });
    rows->addWidget(login_);
    rows->addWidget(divider(page, 30));
    auto* connection = rowButton(qs(L("连接", "Connection")), PanelSymbol::Name::antenna, page, "connection");
    connect(connection, &QPushButton::clicked, this, [this] { openConnection(); });
    rows->addWidget(connection);
    rows->addWidget(divider(page, 30));
    auto* replay = rowButton(qs(L("重看引导", "Replay introduction")), PanelSymbol::Name::playRectangle, page, "replay");
    connect(replay, &QPushButton::clicked, this, [this] { closeThen(Kind::welcome); });
    rows->addWidget(replay);
    rows->addStretch(1);
    return page;
}

QWidget* DesktopSettings::wallpaper() {
    auto* page = new QWidget();
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(1, 0, 1, 0);
    rows->setSpacing(0);
    interaction_ = switchRow(qs(L("鼠标互动", "Mouse interaction")), PanelSymbol::Name::cursorMotion, page, "interaction");
    connect(interaction_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_ && on != panel_.settings().interactive()) send(Kind::interaction);
    });
    rows->addWidget(interaction_);
    rows->addWidget(divider(page, 30));

    auto* rate = new QHBoxLayout();
    auto* rateLabel = new PreferenceLabel(qs(L("流畅度", "Frame rate")), PanelSymbol::Name::speedometer, page);
    rateLabel->setMinimumHeight(54);
    rate->addWidget(rateLabel);
    rate->setSpacing(2);
    rate->addStretch(1);
    quality_ = new QButtonGroup(this);
    quality_->setExclusive(true);
    for (scene::Quality quality : scene::allQualities) {
        const std::string title =
            quality == scene::Quality::balanced ? L("均衡", "Balanced") : scene::title(quality);
        auto* segment = new QPushButton(qs(title), page);
        segment->setObjectName(qs("quality-" + std::string(scene::rawValue(quality))));
        segment->setCheckable(true);
        QFont chosen = segment->font();
        chosen.setPixelSize(13);
        chosen.setWeight(QFont::DemiBold);
        // Measured in the heavier type of the checked state. The 18 is the padding of 8 on both
        // sides plus 2 px to spare, so a title of 50 px gets at least 68.
        segment->setMinimumSize(QFontMetrics(chosen).horizontalAdvance(qs(title)) + 18, 26);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setStyleSheet(capsuleStyle(MeadowStyle::accent(MeadowStyle::isDark(*this)), 13, 13, 8));
        // The id is the value of the quality, by which qualityButton() finds the segment again.
        quality_->addButton(segment, static_cast<int>(quality));
        rate->addWidget(segment);
        // clicked comes from a press and not from setChecked(), so update() does not end up here.
        // A press on the segment already chosen performs the same choice again.
        connect(segment, &QPushButton::clicked, this, [this, quality] {
            if (!updating_) panel_.perform(PasturePanel::Action::choose(quality));
        });
    }
    rows->addLayout(rate);
    // Empty for now, like the pause and reset rows below: update() writes the words, which depend
    // on the panel's state.
    qualityCaption_ = caption({}, page);
    rows->addWidget(qualityCaption_);
    rows->addWidget(divider(page, 30));
    pause_ = rowButton({}, PanelSymbol::Name::pauseCircle, page, "pause");
    connect(pause_, &QPushButton::clicked, this, [this] { send(Kind::pause); });
    rows->addWidget(pause_);
    rows->addWidget(divider(page, 30));
    reset_ = rowButton({}, PanelSymbol::Name::arrowCounterclockwise, page, "reset");
    connect(reset_, &QPushButton::clicked, this, [this] { confirmReset(); });
    rows->addWidget(reset_);
    rows->addStretch(1);
    return page;
}

QWidget* DesktopSettings::appearance() {
    auto* page = new QWidget();
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(1, 0, 1, 0);
    rows->setSpacing(0);
    rows->addWidget(new DockIconPicker(DockIconChoice::shared(), page));
    rows->addWidget(divider(page, 30));
    auto* dress = rowButton(qs(L("装扮小羊", "Dress my sheep")), PanelSymbol::Name::tshirt, page, "dress");
    connect(dress, &QPushButton::clicked, this, [this] { closeThen(Kind::dress); });
    rows->addWidget(dress);
    rows->addWidget(divider(page, 30));
    // The desktop's background follows the scene's light: the counterpart of a menu bar that follows the picture.
    follow_ = switchRow(qs(L("桌面背景随场景", "Match desktop background")), PanelSymbol::Name::desktopPanel, page, "follow");
    connect(follow_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_ && on != wallpaper::DesktopPicture::isEnabled(panel_.settings().d)) send(Kind::menuBar);
    });
    rows->addWidget(follow_);
    rows->addWidget(caption(qs(L("用场景静帧临时替换系统桌面图片，关闭后恢复。",
                                   "Temporarily uses a still as the system wallpaper. Turn off to restore it.")),
                            page));
    rows->addWidget(divider(page, 30));
    // The expressions row: its label, each expression's lamb as a small picture in the text colour, and the
    // indicator that mirrors the tray while they play.
    auto* expressions = new QPushButton(page);
    expressions->setObjectName("expressions");
    expressions->setFlat(true);
    expressions->setCursor(Qt::PointingHandCursor);
    expressions->setMinimumHeight(54);
    expressions->setAccessibleName(qs(L("托盘图标表情", "Tray icon expressions")));
    expressions->setToolTip(qs(L("依次看一遍", "Play all")));
    expressions->setStyleSheet("QPushButton { border: none; background: transparent; }");
    auto* line = new QHBoxLayout(expressions);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new PreferenceLabel(qs(L("托盘图标表情", "Tray icon expressions")), PanelSymbol::Name::faceSmiling,
                                        expressions));
    line->addStretch(1);
    for (CloudLamb lamb : allCloudLambs) {
        auto* picture = new QLabel(expressions);
        // Drawn at 36 px and shown at a device pixel ratio of 2, which gives the 18 px of the
        // label.
        QImage shape = CloudLambPainter::draw(lamb, 36);
        {
            // SourceIn keeps the shape's coverage and takes the colour from the fill: a solid
            // pixel ends at 75 % opacity, a half covered edge at 37.5 %. The block ends the
            // painter before the image is used further.
            QPainter tint(&shape);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QColor colour = palette().color(QPalette::WindowText);
            colour.setAlphaF(0.75f);
            tint.fillRect(shape.rect(), colour);
        }
        shape.setDevicePixelRatio(2.0);
        picture->setPixmap(QPixmap::fromImage(shape));
        picture->setFixedSize(18, 18);
        picture->setAccessibleName(qs(label(lamb)));
        line->addWidget(picture);
    }
    line->addWidget(new MenuExpressionIndicator(CloudLambStatus::shared(), expressions));
    // Presses on the children have to reach the button. findChildren() sees only what exists
    // already, so this must stay after the last widget added to the line.
    for (QWidget* child : expressions->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    rows->addWidget(expressions);
    rows->addStretch(1);
    return page;
}

// button() returns null for an unknown id and the result is dereferenced, so quality has to be one
// of scene::allQualities, for which wallpaper() made a segment.
QPushButton& DesktopSettings::qualityButton(scene::Quality quality) const {
    return *static_cast<QPushButton*>(quality_->button(static_cast<int>(quality)));
}

QString DesktopSettings::resetTitle() const {
    return qs(panel_.hasFlockRoom() ? L("重置共享羊群", "Reset shared flock") : L("重新放牧", "New flock"));
}

void DesktopSettings::showSection(Section section) {
    section_ = section;
    sections_->setCurrentIndex(static_cast<int>(section));
    for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setChecked(static_cast<int>(i) == static_cast<int>(section));
}

// The flag goes up at the top and down at the bottom. A return in between would leave it up, and
// the switches would then send nothing when the user moves them.
void DesktopSettings::update() {
    updating_ = true;
    const auto& account = Commerce::shared().account();
    const QString line = qs(account ? *account : L("访客", "Guest"));
    // One line, shortened in the middle so that both the name and the domain of a long address stay readable.
    const int room = std::max(40, account_->width());
    account_->setText(account_->fontMetrics().elidedText(line, Qt::ElideMiddle, room));
    account_->setToolTip(line);
    accountButton_->setText(qs(account ? L("我的账号", "My account") : L("邮箱登录", "Sign in by email")));
    accountButton_->setEnabled(!Commerce::shared().busy());
    accountPortrait_->setLook(panel_.settings().sheepLook().value_or(scene::SheepLook{}));
    accountPortrait_->setTheme(panel_.selection());
    login_->setChecked(panel_.login);
    interaction_->setChecked(panel_.settings().interactive());
    follow_->setChecked(wallpaper::DesktopPicture::isEnabled(panel_.settings().d));
    // Without an available desktop picture the switch is greyed out, except while it is on, so
    // that it can still be turned off. It reads isChecked(), so it follows the line above.
    follow_->setEnabled(panel_.controller().desktopPicture().isAvailable() || follow_->isChecked());
    const scene::Quality quality = panel_.settings().quality();
    qualityButton(quality).setChecked(true);
    qualityCaption_->setText(qs(L("平时 {0} 帧 · 互动 {1} 帧 · 遮挡时自动降耗", "{0} fps idle · {1} fps during play",
                                    std::to_string(scene::ambientFPS(quality)),
                                    std::to_string(scene::activeFPS(quality)))));
    // The row names what a press will do, not the present state: a paused wallpaper shows Resume
    // with the play symbol.
    const bool paused = panel_.settings().paused();
    pause_->setText(qs(paused ? L("继续壁纸", "Resume Wallpaper") : L("暂停壁纸", "Pause Wallpaper")));
    pause_->setIcon(paused ? PanelSymbol::Name::playCircle : PanelSymbol::Name::pauseCircle);
    reset_->setText(resetTitle());
    // Equal means out of step: hidden while the panel shows the account, or not hidden while it
    // does not. isHidden() tells the screen's own state, whereas isVisible() would be false as
    // long as the sheet itself is not shown. Raise and focus happen only at the change, so later
    // updates do not pull the focus back.
    if (accountScreen_->isHidden() == panel_.showingAccount()) {
        accountScreen_->setVisible(panel_.showingAccount());
        if (panel_.showingAccount()) {
            accountScreen_->raise();
            accountScreen_->setFocus();
        }
    }
    updating_ = false;
}

void DesktopSettings::send(Kind kind) { panel_.perform(PasturePanel::Action::of(kind)); }

void DesktopSettings::closeThen(Kind kind) {
    // Stored before the flag is cleared, so that the action is in place by the time anything
    // reacts to the closing.
    panel_.afterSettings = PasturePanel::Action::of(kind);
    panel_.setShowingSettings(false);
}

void DesktopSettings::confirmReset() {
    const QString title = resetTitle();
    const QString message =
        panel_.hasFlockRoom() ? qs(L("重新放牧会改变所有人的羊群。", "This will reset the flock for everyone.")) : QString();
    // Without a confirm function the reset is not sent. With no shared flock the message is empty
    // and the box shows the title alone.
    if (confirm && confirm(title, message)) send(Kind::reset);
}

bool DesktopSettings::event(QEvent* event) {
    // Coming back to the program re-reads the login item, which the user may have changed in the session's settings.
    if (event->type() == QEvent::WindowActivate) panel_.refresh(true);
    const bool handled = QDialog::event(event);
    // A window hears of the application's new palette as it takes it, its children as theirs changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) restyle();
    return handled;
}

void DesktopSettings::restyle() {
    const bool dark = MeadowStyle::isDark(*this);
    const QColor accent = MeadowStyle::accent(dark);
    // Each tab brings its own type and padding, since the fit worked out in the constructor is not
    // kept elsewhere.
    for (QPushButton* tab : tabs_)
        tab->setStyleSheet(capsuleStyle(accent, 15, tab->property("capsulePixels").toInt(),
                                        tab->property("capsulePadding").toInt()));
    // Null until wallpaper() has run, so a palette change before that finds no segments to
    // restyle.
    if (quality_)
        for (QAbstractButton* segment : quality_->buttons()) segment->setStyleSheet(capsuleStyle(accent, 13, 13, 8));
    if (accountButton_)
        accountButton_->setStyleSheet(MeadowStyle::actionStyleSheet(dark, 10, QStringLiteral("5px 12px")));
}

// Accepting, rejecting and closing a visible dialog lead here. dismissed_ is not set back, so
// onDismissed runs once for this object; it comes last, and nothing of the sheet is touched after
// it.
void DesktopSettings::done(int result) {
    QDialog::done(result);
    if (dismissed_) return;
    dismissed_ = true;
    if (onDismissed) onDismissed();
}

} // namespace fernlow::app
