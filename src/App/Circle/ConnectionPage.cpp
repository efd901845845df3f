/*
 * Shows the state of the pasture connection, runs the connection test and offers the help that
 * fits the state. Nearly everything on screen is drawn by refresh(), which reads the hub, the live
 * link and test_ anew; it runs once at construction, then every second and whenever test_ reports
 * a change. Buttons therefore don't touch the labels themselves: they act on test_ or the hub's
 * data and leave the drawing to a refresh. state() merges the hub's view with the test results and
 * picks the help block, while rows() feeds the details box, the copied report and the exported log
 * alike.
 */
#include "App/Circle/ConnectionPage.h"

#include "Circle/Link/LinkHistory.h"
#include "Circle/Relay/RelayHost.h"
#include "Wire/LinkFeatures.h"
#include "Wire/LinkIssue.h"
#include "Platform/Files.h"
#include "SceneBase/Text.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>
#include <sstream>

namespace fernlow::app {

using scene::L;
using circle::ConnectionState;
using circle::LinkIssue;
using Result = ConnectionTest::Result;

namespace {

// Formats seconds since 1970 as UTC, with a dash for a missing date. Rounding down with floor
// keeps fractions before 1970 right too: 1.9 gives second 01, and -0.5 gives 1969-12-31T23:59:59Z
// rather than the first second of 1970.
std::string iso(std::optional<double> date) {
    if (!date) return "—";
    const auto whole = static_cast<std::time_t>(std::floor(*date));
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

QLabel* wrapped(const std::string& text, QWidget* parent, bool secondary = false) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Splits at spaces and drops empty pieces, so a double space doesn't shift the words after it: "a
// b" gives "a" and "b". logLines() relies on this to find the second word.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (std::getline(in, word, ' '))
        if (!word.empty()) words.push_back(word);
    return words;
}

// What a status block says and offers, in order: two blocks with the same key look and act the same.
std::string blockKey(const QWidget& block) {
    // The prefix keeps a label apart from a button with the same text: "LReconnect" against
    // "BReconnect". Only these texts count, so a difference in a button's action or in a colour
    // alone doesn't make a new key, and refresh() would keep the old block.
    std::string key;
    for (const QWidget* part : block.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(part)) key += "L" + label->text().toStdString() + "\n";
        else if (const auto* pressable = qobject_cast<const QPushButton*>(part))
            key += "B" + pressable->text().toStdString() + "\n";
    }
    return key;
}

} // namespace

// Builds the fixed frame of the page once; the parts that vary stay empty here and are filled by
// refresh(). The callbacks are hooked up after all widgets exist, because refresh() uses them
// without checking for null.
ConnectionPage::ConnectionPage(CircleActions& hub, platform::HttpClient* http, QWidget* parent)
    : QWidget(parent), hub_(hub), test_(hub, http), ticket_(std::make_shared<ConnectionPage*>(this)) {
    setObjectName("connectionPage");
    setFixedSize(490, 540);
    auto* page = new QVBoxLayout(this);
    page->setSpacing(14);
    page->setContentsMargins(22, 22, 22, 22);

    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(QString::fromStdString(L("连接", "Connection")), this);
    QFont bold = heading->font();
    bold.setPointSize(17);
    bold.setBold(true);
    heading->setFont(bold);
    header->addWidget(heading);
    header->addStretch();
    header->addWidget(button(L("完成", "Done"), [this] { done(); }, this));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    QObject::connect(escape, &QShortcut::activated, this, [this] { done(); });
    page->addLayout(header);
    page->addWidget(divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent, since setWidget() below hands it to the scroll area, which then owns
    // it and everything in it.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setSpacing(12);
    column->setContentsMargins(0, 0, 8, 0);

    title_ = new QLabel(body);
    QFont large = title_->font();
    large.setPointSize(21);
    large.setWeight(QFont::DemiBold);
    title_->setFont(large);
    column->addWidget(title_);
    status_ = new QWidget(body);
    statusLayout_ = new QVBoxLayout(status_);
    statusLayout_->setContentsMargins(0, 0, 0, 0);
    statusLayout_->setSpacing(10);
    column->addWidget(status_);
    column->addWidget(divider(body));

    auto* testRow = new QHBoxLayout;
    runButton_ = button(L("运行连接诊断", "Run Connection Test"), [this] { test_.run(false); }, body);
    runButton_->setDefault(true);
    testRow->addWidget(runButton_);
    spinner_ = new QLabel(QString::fromStdString(L("检测中", "Testing") + "…"), body);
    spinner_->setForegroundRole(QPalette::PlaceholderText);
    testRow->addWidget(spinner_);
    testRow->addStretch();
    column->addLayout(testRow);

    results_ = new QWidget(body);
    resultsLayout_ = new QVBoxLayout(results_);
    resultsLayout_->setContentsMargins(0, 0, 0, 0);
    resultsLayout_->setSpacing(4);
    column->addWidget(results_);
    hint_ = wrapped("", body);
    hint_->setStyleSheet("color: rgb(230, 126, 34);");
    column->addWidget(hint_);
    notice_ = wrapped("", body, true);
    column->addWidget(notice_);
    column->addWidget(divider(body));

    disclosure_ = new QToolButton(body);
    disclosure_->setText(QString::fromStdString(L("高级详情", "Advanced Details")));
    disclosure_->setCheckable(true);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setAutoRaise(true);
    // toggled fires only when the checked state really changes, so the setChecked() in refresh(),
    // which repeats the value stored in test_, doesn't come back here in a loop.
    QObject::connect(disclosure_, &QToolButton::toggled, this, [this](bool open) { test_.setDetails(open); });
    column->addWidget(disclosure_);
    detailsBox_ = new QWidget(body);
    auto* detailsColumn = new QVBoxLayout(detailsBox_);
    detailsColumn->setContentsMargins(0, 8, 0, 8);
    details_ = new QLabel(detailsBox_);
    details_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailsColumn->addWidget(details_);
    auto* detailButtons = new QHBoxLayout;
    detailButtons->addWidget(button(L("复制诊断报告", "Copy Diagnostic Report"), [this] { copy(report()); }, detailsBox_));
    detailButtons->addWidget(button(L("导出诊断日志", "Export Diagnostic Logs"), [this] { exportLogs(); }, detailsBox_));
    detailButtons->addStretch();
    detailsColumn->addLayout(detailButtons);
    column->addWidget(detailsBox_);
    column->addStretch();
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    // The test callback and the ticker hold the page weakly through the ticket, so a call that
    // arrives after the page is gone finds nothing to lock and does nothing.
    std::weak_ptr<ConnectionPage*> weak = ticket_;
    test_.onChange = [weak] {
        if (auto self = weak.lock()) (*self)->refresh();
    };
    ticker_ = platform::RunLoop::main().every(1.0, [weak] {
        if (auto self = weak.lock()) (*self)->refresh();
    });
    refresh();
}

ConnectionPage::~ConnectionPage() {
    // The ticket is still alive while this body runs, so the weak pointer in the callback would
    // still lock. Clearing the callback before cancel() keeps a change reported by the cancelling
    // from rebuilding widgets in the middle of destruction.
    test_.onChange = nullptr;
    test_.cancel();
    if (platform::RunLoop::hasMain()) platform::RunLoop::main().cancel(ticker_);
}

// Opens the page as a window of its own, even with a parent, because of the dialog flag. The
// window deletes itself when closed, so a caller must not delete the returned pointer or use it
// after that; a QPointer notices the end.
ConnectionPage* ConnectionPage::open(QWidget* parent) {
    auto* page = new ConnectionPage(CircleActions::shared(), nullptr, parent);
    page->setWindowFlags(Qt::Dialog);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setWindowTitle(QString::fromStdString(L("连接", "Connection")));
    page->show();
    page->raise();
    page->activateWindow();
    return page;
}

void ConnectionPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised,
    // and lets a running test go on. A hide from the program itself, closing included, cancels it.
    if (!event->spontaneous()) test_.cancel();
}

// Shared by the Done button, the Escape key and the "Back to meadow" button. With onDone set,
// leaving the page is up to that callback and the page doesn't close itself.
void ConnectionPage::done() {
    test_.cancel();
    if (onDone) onDone();
    else close();
}

// The new button belongs to the given parent, while the connection is bound to the page. The inner
// lambda takes no argument, which drops the checked flag that clicked carries.
QPushButton* ConnectionPage::button(const std::string& title, std::function<void()> action, QWidget* parent) {
    auto* made = new QPushButton(QString::fromStdString(title), parent);
    QObject::connect(made, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return made;
}

// Refines the hub's state with the last test. The order matters: offline wins over any test
// result, then a failed authentication, then an unreachable server, and otherwise the hub's own
// state stands.
ConnectionState ConnectionPage::state() const {
    const ConnectionState hubState = hub_.connectionState();
    const auto& checks = test_.checks();
    // The checks are looked up by index below, so they count only when the list has its full
    // length. Before the first test, when it is empty, the hub's state is returned as it is.
    const bool full = checks.size() == ConnectionTest::checkCount;
    const auto link = hub_.live();
    if (hubState == ConnectionState::offline) return ConnectionState::offline;
    // A failed authentication check is overruled by a link that is ready, since the result may be
    // older than the link.
    if (full && checks[ConnectionTest::authentication] == Result::fail && (!link || !link->ready()))
        return ConnectionState::auth;
    // A failed server check matters only while the hub is reconnecting. If the hub reports
    // connected in the meantime, the old failure no longer changes the title.
    if (hubState == ConnectionState::reconnecting && full && checks[ConnectionTest::server] == Result::fail)
        return ConnectionState::unavailable;
    return hubState;
}

// Gives one version for the partner side, or none without a link or while no peer has a version to
// display. With several versions the first in text order is taken, so the answer doesn't depend on
// the order of the peers: of "1.10" and "1.9" it is "1.10".
std::optional<std::string> ConnectionPage::partner() const {
    const auto link = hub_.live();
    if (!link) return std::nullopt;
    std::set<std::string> versions;
    for (const auto& [peer, features] : link->features())
        if (auto shown = features.display()) versions.insert(*shown);
    if (versions.empty()) return std::nullopt;
    return *versions.begin();
}

// Each row is present with or without a link; missing values read as a dash or as unknown, and the
// retries as 0. That keeps the order of the rows fixed in the details box and in the report.
std::vector<std::string> ConnectionPage::rows() const {
    const auto link = hub_.live();
    // Points into the live link, so it must not outlive this call. It is null without a link, and
    // each use below checks for that.
    const circle::LinkHistory* history = link ? &link->history() : nullptr;
    const std::string unknown = L("暂时无法确认", "Unknown");
    std::string pairing;
    const auto stored = hub_.pairing();
    // An invalid record comes first, whatever else is stored. A joined pair or the use of a relay
    // counts as saved, nothing stored reads as unknown, and what remains is a pair that nobody has
    // joined yet.
    if (hub_.invalidRecord()) pairing = circle::reason(LinkIssue::invalidPair);
    else if ((stored && stored->joined()) || hub_.usingRelay()) pairing = L("本机已保存", "Saved locally");
    else if (!stored) pairing = unknown;
    else pairing = L("邀请中", "Invited");
    std::string issue = "—  ";
    if (history && history->issue)
        issue = std::string(circle::rawValue(*history->issue)) + "  " + circle::reason(*history->issue);
    std::string rtt = "—";
    // The time is held in seconds and cut to whole milliseconds: 0.0429 shows as 42 ms. Zero or
    // less means there is no measurement to show, and the dash stays.
    if (link && link->rtt() > 0) rtt = std::to_string(static_cast<long long>(link->rtt() * 1000)) + " ms";
    return {
        "ID  " + (history ? history->tag() : std::string("—")),
        "Fernlow  " + circle::LinkFeatures::appVersion(),
        L("对方版本", "Partner version") + "  " + partner().value_or(unknown),
        L("协议", "Protocol") + "  " + std::to_string(circle::LinkFeatures::version),
        L("配对", "Pairing") + "  " + pairing,
        L("实时通道", "Server channel") + "  " + (hub_.connected() ? L("就绪", "Ready") : std::string("—")),
        L("房间连接数", "Room sockets") + "  " + (test_.sockets() ? std::to_string(*test_.sockets()) : std::string("—")),
        L("上次连接", "Last connection") + "  " + iso(history ? history->connected : std::nullopt),
        L("收到消息", "Last message") + "  " + iso(history ? history->received : std::nullopt),
        L("双向同步", "Last sync") + "  " + iso(history ? history->synced : std::nullopt),
        "RTT  " + rtt,
        L("自动重连", "Auto retries") + "  " + std::to_string(history ? history->retries : 0),
        L("上次错误", "Last error") + "  " + issue,
    };
}

// Joins the state's title, the failure hint, the rows and the test results with line breaks
// between them and none at the end. An empty hint still takes its line, so the rows start on the
// third line either way.
std::string ConnectionPage::report() const {
    std::vector<std::string> lines{circle::title(state()), test_.failureHint()};
    for (const std::string& row : rows()) lines.push_back(row);
    const auto& checks = test_.checks();
    // Checks and labels belong together by index; stopping at the shorter list keeps both lookups
    // in range.
    for (std::size_t i = 0; i < checks.size() && i < test_.labels().size(); ++i)
        lines.push_back(test_.labels()[i] + "  " + title(checks[i]));
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

// Picks the log lines of one link by their second word. With the tag "b1", the line "x b1 open"
// stays and "x b2 open" goes. Without a tag only lines of fewer than two words stay, so no line
// that could carry another link's tag gets into the export.
std::vector<std::string> ConnectionPage::logLines(const std::vector<std::string>& lines,
                                                  const std::optional<std::string>& tag) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        const auto words = splitWords(line);
        const bool match = tag ? words.size() >= 2 && words[1] == *tag : words.size() < 2;
        if (match) kept.push_back(line);
    }
    return kept;
}

std::string ConnectionPage::exportText() const {
    const auto link = hub_.live();
    std::optional<std::string> tag;
    if (link) tag = link->history().tag();
    // The report ends without a line break, so the one added here puts the first log line directly
    // below it.
    std::string text = report() + "\n";
    const auto kept = logLines(circle::LinkHistory::lines(), tag);
    for (std::size_t i = 0; i < kept.size(); ++i) text += (i ? "\n" : "") + kept[i];
    return text;
}

// Writes the report and the log to the path and leaves a notice for success as well as failure.
// The file is replaced as a whole, so a failed write doesn't leave half an export, and the mode
// lets other users of the computer read it.
bool ConnectionPage::exportTo(const std::string& path) {
    const bool written = platform::Files::writeAtomically(path, exportText(), 0644).ok();
    test_.setNotice(written ? L("已导出", "Exported") : L("写入失败，请换一个位置。", "Could not save. Choose another location."));
    return written;
}

void ConnectionPage::exportLogs() {
    const QString path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("Fernlow-connection.txt"),
                                                      QStringLiteral("Text (*.txt)"));
    // The dialog answers an empty path when it is cancelled; nothing is written then and the
    // earlier notice stays.
    if (path.isEmpty()) return;
    exportTo(path.toStdString());
}

void ConnectionPage::copy(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
    test_.setNotice(L("已复制", "Copied"));
}

std::string ConnectionPage::partnerInstructions() const {
    return L("请打开 Fernlow，保持电脑唤醒。进入设置 → 连接，运行连接诊断，比较高级详情里的 ID。",
             "Open Fernlow, keep your computer awake and run Settings → Connection → Run Connection Test. Compare "
             "the IDs under Advanced Details.");
}

// Fills the layout with the text and buttons for the current state. A block can stay on screen
// over many refreshes, so the button actions capture the page at most and never the link or the
// state read here; whatever they need is looked up at the press. Buttons that promise to
// reconnect, resync or refresh the pairing call run(true), and the plain test calls run(false).
void ConnectionPage::buildHelp(QVBoxLayout* into, QWidget* parent) {
    const ConnectionState shown = state();
    const auto link = hub_.live();
    auto row = [&](std::vector<QPushButton*> buttons) {
        auto* line = new QHBoxLayout;
        for (QPushButton* made : buttons) line->addWidget(made);
        line->addStretch();
        into->addLayout(line);
    };
    auto retry = [&] { return button(L("重新连接", "Reconnect"), [this] { test_.run(true); }, parent); };
    switch (shown) {
    case ConnectionState::connected:
    case ConnectionState::sync: {
        if (shown == ConnectionState::sync) into->addWidget(wrapped(circle::reason(LinkIssue::sync), parent));
        // The date is part of the block's text, so a newer sync gives the block another key and
        // the next refresh replaces it.
        into->addWidget(wrapped(L("上次双向同步", "Last two-way sync") + "  " +
                                    iso(link ? link->history().synced : std::nullopt),
                                parent));
        into->addWidget(wrapped(L("重新同步会重建通道、读取最新状态并测试双向回执。",
                                  "Resync reopens the channel, reloads state and checks for a reply."),
                                parent));
        row({button(L("重新同步", "Resync"), [this] { test_.run(true); }, parent),
             button(L("测试互动", "Test Interaction"), [this] { test_.run(false); }, parent)});
        break;
    }
    case ConnectionState::waiting:
    case ConnectionState::paused:
    case ConnectionState::unknown: {
        const auto pairing = hub_.pairing();
        // An invitation without an expiry date never shows this line. The time comes from the main
        // loop's clock, the same loop that drives the ticker, so the line appears by itself within
        // about a second of the expiry.
        if (pairing && pairing->expires && *pairing->expires < platform::RunLoop::main().clock().now())
            into->addWidget(wrapped(L("邀请码已过期。先刷新配对，确认对方未使用后再生成新码。",
                                      "Invitation expired. Refresh pairing before issuing another code."),
                                    parent));
        into->addWidget(wrapped(partnerInstructions(), parent));
        // Having peers in one of these three states means that messages arrive from the partner
        // without a confirmed two-way exchange, hence the advice to try it by hand.
        if (link && !link->peers().empty())
            into->addWidget(wrapped(L("已收到伙伴消息，尚无双向回执。旧版可能不支持回执，请互拍小羊确认。",
                                      "Partner messages received. Older clients may lack receipts. Try tapping each "
                                      "other’s sheep."),
                                    parent));
        row({retry(), button(L("复制给伙伴的步骤", "Copy Instructions for Partner"),
                             [this] { copy(partnerInstructions()); }, parent)});
        row({button(L("刷新配对", "Refresh Pairing"), [this] { test_.run(true); }, parent)});
        break;
    }
    case ConnectionState::pairing:
    case ConnectionState::auth: {
        std::string first;
        // An unreadable pairing is named before a refused one, and the invitation to pair is the
        // fallback for the plain pairing state.
        if (hub_.invalidRecord()) first = circle::reason(LinkIssue::invalidPair);
        else if (shown == ConnectionState::auth) first = circle::reason(LinkIssue::auth);
        else first = L("请先在牧场邀请伙伴或输入六位码。", "Invite your partner or enter their six-digit code in the meadow.");
        into->addWidget(wrapped(first, parent));
        into->addWidget(wrapped(L("先刷新凭证状态并重连。若仍失败，请对照双方 ID，确认配对失效后再重新配对。",
                                  "Refresh the ticket status, then reconnect. Compare both IDs before considering a "
                                  "new pairing."),
                                parent));
        std::vector<QPushButton*> buttons{button(L("刷新配对", "Refresh Pairing"), [this] { test_.run(true); }, parent),
                                          retry()};
        // The way back to the meadow is offered only while the hub's mode is off, next to the two
        // buttons that are there in any case.
        if (hub_.mode() == CircleActions::Mode::off)
            buttons.push_back(button(L("返回牧场", "Back to meadow"), [this] { done(); }, parent));
        row(buttons);
        break;
    }
    case ConnectionState::update: {
        const std::optional<circle::LinkFeatures> incompatible = link ? link->incompatible() : std::nullopt;
        into->addWidget(wrapped("Fernlow " + circle::LinkFeatures::appVersion() + " ↔ " +
                                    partner().value_or(L("暂时无法确认", "Unknown")),
                                parent));
        if (incompatible)
            into->addWidget(wrapped(L("本机协议 1 · 伙伴协议", "Local protocol 1 · Partner protocol") + " " +
                                        std::to_string(incompatible->low.value_or(1)) + "–" +
                                        std::to_string(incompatible->high.value_or(1)),
                                    parent));
        // Decides who has to update. If the partner's lowest protocol is above the local one, this
        // computer is behind: local 1 against a low of 2 gives true. Otherwise the partner is
        // asked. A missing low counts as 1, and so does a link that names no incompatible peer.
        const bool ours = circle::LinkFeatures::version < (incompatible ? incompatible->low.value_or(1) : 1);
        into->addWidget(wrapped(circle::reason(LinkIssue::protocolGap) +
                                    (ours ? L("请更新本机。", " Update this computer.") : L("请伙伴更新。", " Ask your partner to update.")),
                                parent));
        row({button(L("检查更新", "Check for Updates"),
                    [] {
                        // The desktop's software updater, else the product website.
                        if (!QProcess::startDetached("gnome-software", {"--mode=updates"}))
                            QDesktopServices::openUrl(QUrl(QString::fromStdString(circle::RelayHost::accounts() + "/")));
                    },
                    parent)});
        break;
    }
    case ConnectionState::connecting:
    case ConnectionState::reconnecting:
    case ConnectionState::offline:
    case ConnectionState::unavailable: {
        into->addWidget(wrapped(L("1. 检查电脑网络。\n2. 检查 VPN 或代理，尝试切换网络。\n3. 尝试手机热点，再检测。",
                                  "1. Check your computer’s network.\n2. Check VPN or proxy settings.\n3. Try a phone "
                                  "hotspot, then test again."),
                                parent));
        // startDetached() answers false when a program cannot be started, so the second one is
        // tried only after the first fails, and the notice appears only when neither starts.
        row({button(L("打开网络设置", "Open Network Settings"),
                    [this] {
                        // GNOME's network panel, else NetworkManager's own editor.
                        if (!QProcess::startDetached("gnome-control-center", {"network"}) &&
                            !QProcess::startDetached("nm-connection-editor", {}))
                            test_.setNotice(L("打不开网络设置。", "Couldn't open the network settings."));
                    },
                    parent),
             retry()});
        break;
    }
    }
}

// Redraws all that can change. It must stay cheap and free of side effects on the test, as it runs
// every second and also from within button clicks.
void ConnectionPage::refresh() {
    const ConnectionState shown = state();
    title_->setText(QString::fromStdString(circle::title(shown)));

    // The status block is made afresh and shown only when it reads differently from the one on screen: the page
    // ticks every second, and a block replaced under a press would swallow the click that ends it. A block that
    // does change goes later, since a refresh may run inside the click of one of its buttons.
    auto* fresh = new QWidget(status_);
    // Hidden until it is chosen, so a block made just for comparison doesn't flash up on a visible
    // page.
    fresh->hide();
    auto* body = new QVBoxLayout(fresh);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    const auto partnerVersion = partner();
    if (partnerVersion && *partnerVersion != circle::LinkFeatures::appVersion() && shown != ConnectionState::update)
        body->addWidget(wrapped(L("双方版本不同，部分新互动可能不可用。",
                                  "You're using different versions of Fernlow. Some newer interactions may "
                                  "be unavailable."),
                                fresh, true));
    // A link without storage gets the note on older versions, whichever state is shown.
    if (auto link = hub_.live(); link && !link->storage())
        body->addWidget(wrapped(circle::reason(LinkIssue::legacy), fresh, true));
    auto* help = new QVBoxLayout;
    help->setSpacing(8);
    body->addLayout(help);
    buildHelp(help, fresh);
    const std::string key = blockKey(*fresh);
    if (statusBody_ && key == statusKey_) {
        // This block was never shown and none of its buttons can be in the middle of a click, so
        // it can be deleted at once, unlike the one on screen.
        delete fresh;
    } else {
        if (statusBody_) {
            statusLayout_->removeWidget(statusBody_);
            // The deletion waits for the event loop, so the old block is taken out of the layout
            // and hidden now; otherwise both would be visible until then.
            statusBody_->hide();
            statusBody_->deleteLater();
        }
        statusBody_ = fresh;
        statusKey_ = key;
        statusLayout_->addWidget(statusBody_);
        statusBody_->show();
    }
    // Disabling the container disables each button in the block, whether the block is new or kept.
    // That is why the running state needn't be part of the key.
    status_->setEnabled(!test_.running());

    runButton_->setText(QString::fromStdString(test_.checks().empty() ? L("运行连接诊断", "Run Connection Test")
                                                                      : L("重新检测", "Test Again")));
    runButton_->setEnabled(!test_.running());
    spinner_->setVisible(test_.running());

    // takeAt() hands over the layout item but not the widget in it, so the two are released
    // separately. These lines hold no buttons and can be remade on every refresh without losing a
    // click.
    while (QLayoutItem* item = resultsLayout_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (std::size_t i = 0; i < test_.checks().size() && i < test_.labels().size(); ++i) {
        const Result result = test_.checks()[i];
        auto* line = new QWidget(results_);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* sign = new QLabel(QString::fromStdString(mark(result)), line);
        sign->setFixedWidth(16);
        if (result == Result::ok) sign->setStyleSheet("color: rgb(52, 168, 83);");
        else if (result == Result::fail) sign->setStyleSheet("color: rgb(230, 126, 34);");
        else sign->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(sign);
        layout->addWidget(new QLabel(QString::fromStdString(test_.labels()[i]), line));
        layout->addStretch();
        auto* word = new QLabel(QString::fromStdString(title(result)), line);
        word->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(word);
        resultsLayout_->addWidget(line);
    }
    hint_->setText(QString::fromStdString(test_.failureHint()));
    // An empty label would still take up spacing in the column, so the hint and the notice are
    // hidden while they have no text.
    hint_->setVisible(!test_.failureHint().empty());
    notice_->setText(QString::fromStdString(test_.notice()));
    notice_->setVisible(!test_.notice().empty());

    // The open state lives in test_, and the button, its arrow and the box follow it here, so the
    // three cannot drift apart.
    disclosure_->setChecked(test_.details());
    disclosure_->setArrowType(test_.details() ? Qt::DownArrow : Qt::RightArrow);
    detailsBox_->setVisible(test_.details());
    std::string joined;
    for (const std::string& row : rows()) joined += (joined.empty() ? "" : "\n") + row;
    details_->setText(QString::fromStdString(joined));
}

} // namespace fernlow::app
