/*
 * Builds the modal settings sheet with its three sections and keeps its controls in step with the
 * panel. The sheet holds no settings of its own: a control sends an action to the panel, and
 * update() writes the panel's state back into the widgets. While update() runs, updating_ keeps
 * these writes from being sent back as user actions. Closing also goes through the panel, and an
 * action that needs the sheet gone first is left there as afterSettings. done() reports the
 * dismissal once.
 */
#include "App/DesktopSettings.h"

#include "App/AccountScreen.h"
#include "App/AppDelegate.h"
#include "App/Commerce.h"
#include "App/ConnectionPage.h"
#include "App/MeadowStyle.h"
#include "Scene/Base/AppLanguage.h"
#include "Scene/Base/Text.h"
#include "Wallpaper/DesktopPicture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace fernlow::app {

using Kind = PasturePanel::Action::Kind;
using scene::L;

namespace {

// The texts are UTF-8 in std::string, which fromStdString() expects; the Chinese titles rely on
// it.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The inset moves the left end of the line: 30 between rows of a section, 0 for a line across the
// full width.
QFrame* divider(QWidget* parent, int inset) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(128,128,128,60); margin-left: %1px;").arg(inset));
    return line;
}

QLabel* caption(const QString& words, QWidget* parent) {
    QLabel* label = MeadowStyle::secondaryLabel(words, parent);
    label->setWordWrap(true);
    label->setContentsMargins(30, 0, 0, 10);
    return label;
}

// The arrow is part of the button's text, so whoever sets a new text later has to add it again, as
// update() does for the pause and reset rows.
QPushButton* rowButton(const QString& title, QWidget* parent, const char* name) {
    auto* row = new QPushButton(title + QStringLiteral("   ›"), parent);
    row->setObjectName(name);
    row->setFlat(true);
    row->setMinimumHeight(54);
    row->setStyleSheet("text-align: left; font-size: 14px;");
    return row;
}

QCheckBox* switchRow(const QString& title, QWidget* parent, const char* name) {
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(name);
    box->setMinimumHeight(54);
    // The reversed direction puts the check indicator at the right end of the row.
    box->setLayoutDirection(Qt::RightToLeft);
    box->setStyleSheet("font-size: 14px;");
    return box;
}

std::string versionText() {
    const QString version = QCoreApplication::applicationVersion();
    return L("关于 Fernlow", "About Fernlow") + "  " + version.toStdString() + " (" + version.toStdString() + ")";
}

} // namespace

DesktopSettings::DesktopSettings(PasturePanel& panel, QWidget* parent) : QDialog(parent), panel_(panel) {
    setObjectName("settingsSheet");
    setWindowTitle(qs(L("设置", "Settings")));
    setModal(true);
    setFixedSize(MeadowStyle::panelWidth, MeadowStyle::panelHeight);
    // The question is a replaceable function, so a caller can answer it without a message box.
    // This default returns true only for the button that repeats the title; Cancel, Escape and
    // closing the box all return false.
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
    title->setFont(big);
    header->addWidget(title);
    header->addStretch(1);
    // The order here has to match the values of Section and the order in which the pages are added
    // below, because showSection() uses one number for both the tab and the page.
    const std::pair<Section, std::string> names[] = {{Section::general, L("通用", "General")},
                                                     {Section::wallpaper, L("壁纸", "Wallpaper")},
                                                     {Section::appearance, L("外观", "Appearance")}};
    for (const auto& [which, name] : names) {
        auto* tab = new QPushButton(qs(name), this);
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setMinimumSize(48, 30);
        // The section is copied into the handler, since the loop's names are gone by the time of a
        // click.
        connect(tab, &QPushButton::clicked, this, [this, which = which] { showSection(which); });
        header->addWidget(tab);
        tabs_.push_back(tab);
    }
    header->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName("close");
    close->setFlat(true);
    close->setFixedSize(26, 26);
    close->setToolTip(qs(L("关闭", "Close")));
    close->setAccessibleName(qs(L("关闭", "Close")));
    // The button changes the panel's state instead of closing the dialog itself, so the panel
    // knows that the settings are no longer showing.
    connect(close, &QPushButton::clicked, this, [this] { panel_.setShowingSettings(false); });
    header->addWidget(close);
    layout->addLayout(header);
    layout->addSpacing(18);

    sections_ = new QStackedWidget(this);
    // The three builders return pages without a parent; setWidget() gives each to its scroll area,
    // which then owns it. They also create the controls that update() fills, so they have to run
    // before it.
    for (QWidget* section : {general(), wallpaper(), appearance()}) {
        auto* scroll = new QScrollArea(sections_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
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
    about_->setToolTip(qs(L("关于 Fernlow", "About Fernlow")));
    connect(about_, &QPushButton::clicked, this, [this] { closeThen(Kind::about); });
    footer->addWidget(about_);
    footer->addStretch(1);
    auto* help = new QPushButton(qs(L("使用说明", "How to play") + " ↗"), this);
    help->setObjectName("help");
    help->setFlat(true);
    connect(help, &QPushButton::clicked, this, [this] {
        // A stored address replaces the default one, and a missing final slash is added before the
        // support path. An empty stored address becomes just "/", which has no scheme, so the
        // check below opens nothing. The same holds for an address that is malformed or does not
        // use https.
        std::string root = panel_.settings().d.string(AppDelegate::websiteKey).value_or(AppDelegate::defaultWebsite);
        if (root.empty() || root.back() != '/') root += '/';
        const QUrl page(qs(root + scene::AppLanguage::supportPath()), QUrl::StrictMode);
        if (page.isValid() && page.scheme() == QLatin1String("https")) QDesktopServices::openUrl(page);
    });
    footer->addWidget(help);
    layout->addLayout(footer);

    // The account page takes the whole sheet; its back button returns to the settings.
    accountScreen_ = new AccountScreen(&panel_.circle(),
                                       {nullptr, [this] { panel_.setShowingAccount(false); }, panel_.selection()}, this);
    // The account page has two ways out: the callback passed above hides only the account page,
    // while this one closes the whole settings sheet.
    accountScreen_->dismiss = [this] { panel_.setShowingSettings(false); };
    accountScreen_->setAutoFillBackground(true);
    accountScreen_->move(0, 0);
    accountScreen_->hide();

    // These calls come last because update() writes to the rows of all three sections and to
    // accountScreen_ without checking that they exist.
    showSection(Section::general);
    update();
}

ConnectionPage* DesktopSettings::connectionPage() const { return connectionPage_.data(); }

// While a connection page exists, a second request brings its window to the front instead of
// opening another. Both calls go to window(), since raising a widget inside a window would only
// reorder it among its siblings.
void DesktopSettings::openConnection() {
    if (connectionPage_) {
        connectionPage_->window()->raise();
        connectionPage_->window()->activateWindow();
        return;
    }
    connectionPage_ = ConnectionPage::open(this);
}

DesktopSettings::~DesktopSettings() {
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
    account_ = new QLabel(page);
    QFont name = account_->font();
    name.setPixelSize(17);
    name.setWeight(QFont::DemiBold);
    account_->setFont(name);
    account->addWidget(account_, 1);
    auto* manage = new QPushButton(qs(L("账号", "Account") + "  ›"), page);
    manage->setObjectName("accountButton");
    manage->setFlat(true);
    connect(manage, &QPushButton::clicked, this, [this] { panel_.setShowingAccount(true); });
    account->addWidget(manage);
    rows->addLayout(account);
    rows->addWidget(divider(page, 0));
    login_ = switchRow(qs(L("登录时启动", "Open at login")), page, "login");
    // toggled fires for setChecked() as well as for the user, hence the flag. The action names
    // only its kind and not the wanted state, so it is sent only when the box differs from the
    // panel's value. The interaction and background switches follow the same pattern.
    connect(login_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_ && on != panel_.login) send(Kind::login);
    });
    rows->addWidget(login_);
    rows->addWidget(divider(page, 30));
    auto* connection = rowButton(qs(L("连接", "Connection")), page, "connection");
    connect(connection, &QPushButton::clicked, this, [this] { openConnection(); });
    rows->addWidget(connection);
    rows->addWidget(divider(page, 30));
    auto* replay = rowButton(qs(L("重看引导", "Replay introduction")), page, "replay");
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
    interaction_ = switchRow(qs(L("鼠标互动", "Mouse interaction")), page, "interaction");
    connect(interaction_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_ && on != panel_.settings().interactive()) send(Kind::interaction);
    });
    rows->addWidget(interaction_);
    rows->addWidget(divider(page, 30));

    auto* rate = new QHBoxLayout();
    auto* rateLabel = new QLabel(qs(L("流畅度", "Frame rate")), page);
    rateLabel->setMinimumHeight(54);
    rate->addWidget(rateLabel);
    rate->addStretch(1);
    quality_ = new QButtonGroup(this);
    quality_->setExclusive(true);
    // The quality's numeric value serves as the button's id in the group, which is how
    // qualityButton() finds it again. The group is exclusive, so checking one segment unchecks the
    // one before.
    for (scene::Quality quality : scene::allQualities) {
        const std::string title =
            quality == scene::Quality::balanced ? L("均衡", "Balanced") : scene::title(quality);
        auto* segment = new QPushButton(qs(title), page);
        segment->setObjectName(qs("quality-" + std::string(scene::rawValue(quality))));
        segment->setCheckable(true);
        quality_->addButton(segment, static_cast<int>(quality));
        rate->addWidget(segment);
        // Pressing the segment that is already chosen still emits clicked, so the panel can be
        // asked for the quality it has.
        connect(segment, &QPushButton::clicked, this, [this, quality] {
            if (!updating_) panel_.perform(PasturePanel::Action::choose(quality));
        });
    }
    rows->addLayout(rate);
    // The caption, pause and reset rows start without words because theirs depend on the panel's
    // state; the update() at the end of the constructor supplies them.
    qualityCaption_ = caption({}, page);
    rows->addWidget(qualityCaption_);
    rows->addWidget(divider(page, 30));
    pause_ = rowButton({}, page, "pause");
    connect(pause_, &QPushButton::clicked, this, [this] { send(Kind::pause); });
    rows->addWidget(pause_);
    rows->addWidget(divider(page, 30));
    reset_ = rowButton({}, page, "reset");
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
    auto* dress = rowButton(qs(L("装扮小羊", "Dress my sheep")), page, "dress");
    // Dressing starts only after the sheet has closed, whereas the tray expressions further down
    // are sent at once and leave the sheet open.
    connect(dress, &QPushButton::clicked, this, [this] { closeThen(Kind::dress); });
    rows->addWidget(dress);
    rows->addWidget(divider(page, 30));
    // The desktop's background follows the scene's light: the counterpart of a menu bar that follows the picture.
    follow_ = switchRow(qs(L("桌面背景随场景", "Match desktop background")), page, "follow");
    connect(follow_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_ && on != wallpaper::DesktopPicture::isEnabled(panel_.settings().d)) send(Kind::menuBar);
    });
    rows->addWidget(follow_);
    rows->addWidget(caption(qs(L("用场景静帧临时替换系统桌面图片，关闭后恢复。",
                                   "Temporarily uses a still as the system wallpaper. Turn off to restore it.")),
                            page));
    rows->addWidget(divider(page, 30));
    auto* expressions = rowButton(qs(L("托盘图标表情", "Tray icon expressions")), page, "expressions");
    expressions->setToolTip(qs(L("依次看一遍", "Play all")));
    connect(expressions, &QPushButton::clicked, this, [this] { send(Kind::expressions); });
    rows->addWidget(expressions);
    rows->addStretch(1);
    return page;
}

// The quality has to be one of scene::allQualities: only those have a button, and the result is
// dereferenced unchecked.
QPushButton& DesktopSettings::qualityButton(scene::Quality quality) const {
    return *static_cast<QPushButton*>(quality_->button(static_cast<int>(quality)));
}

// The same words serve as the row's label, the question and its confirming button, so all three
// name the shared flock whenever there is a flock room.
QString DesktopSettings::resetTitle() const {
    return qs(panel_.hasFlockRoom() ? L("重置共享羊群", "Reset shared flock") : L("重新放牧", "New flock"));
}

void DesktopSettings::showSection(Section section) {
    section_ = section;
    sections_->setCurrentIndex(static_cast<int>(section));
    // The tabs are not in an exclusive group, so a click on the open tab unchecks it first.
    // Setting all of them here checks it again and clears the others.
    for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setChecked(static_cast<int>(i) == static_cast<int>(section));
}

// Rereads the state from the panel and Commerce and can be called at any time after construction.
// Unlike QWidget::update(), it sets values instead of asking for a repaint.
void DesktopSettings::update() {
    updating_ = true;
    const auto& account = Commerce::shared().account();
    account_->setText(qs(account ? *account : L("访客", "Guest")));
    account_->setToolTip(account_->text());
    login_->setChecked(panel_.login);
    interaction_->setChecked(panel_.settings().interactive());
    follow_->setChecked(wallpaper::DesktopPicture::isEnabled(panel_.settings().d));
    // The switch stays usable while it is on even if the desktop picture is unavailable, so that
    // it can still be turned off. The line above has to run first, because isChecked() is read
    // here.
    follow_->setEnabled(panel_.controller().desktopPicture().isAvailable() || follow_->isChecked());
    const scene::Quality quality = panel_.settings().quality();
    qualityButton(quality).setChecked(true);
    qualityCaption_->setText(qs(L("平时 {0} 帧 · 互动 {1} 帧 · 遮挡时自动降耗", "{0} fps idle · {1} fps during play",
                                    std::to_string(scene::ambientFPS(quality)),
                                    std::to_string(scene::activeFPS(quality)))));
    pause_->setText(qs((panel_.settings().paused() ? L("继续壁纸", "Resume Wallpaper")
                                                      : L("暂停壁纸", "Pause Wallpaper")) +
                         "   ›"));
    reset_->setText(resetTitle() + QStringLiteral("   ›"));
    // The two values are equal exactly when the page is in the wrong state: hidden though it
    // should show, or shown though it should not. Raising and focusing therefore happen only when
    // it appears, and later updates leave the focus alone. isHidden() reflects the page's own
    // state even before the sheet is on screen, when isVisible() would be false.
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
    // The action is stored before the sheet is told to close, so it is already in place for
    // whatever the closing sets off.
    panel_.afterSettings = PasturePanel::Action::of(kind);
    panel_.setShowingSettings(false);
}

void DesktopSettings::confirmReset() {
    const QString title = resetTitle();
    const QString message =
        panel_.hasFlockRoom() ? qs(L("重新放牧会改变所有人的羊群。", "This will reset the flock for everyone.")) : QString();
    // Without a confirm function nothing is reset. The extra warning is given only for a shared
    // flock; otherwise the question has just its title.
    if (confirm && confirm(title, message)) send(Kind::reset);
}

bool DesktopSettings::event(QEvent* event) {
    // Coming back to the program re-reads the login item, which the user may have changed in the session's settings.
    if (event->type() == QEvent::WindowActivate) panel_.refresh(true);
    return QDialog::event(event);
}

// Accepting and rejecting a QDialog, Escape included, both end here. The flag is set before the
// callback runs, so a second done(), even one made from inside it, does not report again.
void DesktopSettings::done(int result) {
    QDialog::done(result);
    if (dismissed_) return;
    dismissed_ = true;
    if (onDismissed) onDismissed();
}

} // namespace fernlow::app
