/*
 * Shows a day's activity as a flat button, either a short chip or a line of three figures, and
 * opens a popover with the same figures for a chosen period. Opening builds the period buttons and
 * value labels, and choosing a period passes through one method that checks the button and
 * refreshes the labels. The popover is deleted when it closes, so the lists pointing at its
 * widgets are valid only while it lives and are cleared with it.
 */
#include "App/Companion/ActivityCard.h"

#include "App/Widgets/PanelSymbol.h"

#include "App/Companion/CompanionText.h"
#include "SceneBase/Text.h"
#include "Scene/Settings/WallpaperUsage.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace fernlow::app {

using scene::L;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Groups digits the way the system locale does, so 12345 may read as 12,345.
std::string count(std::int64_t n) { return QLocale::system().toString(static_cast<qlonglong>(n)).toStdString(); }

} // namespace

CompanionMetrics::CompanionMetrics(Day day, std::vector<Day> days, bool example, bool compact,
                                   platform::Defaults* counters, std::function<double()> runningTime, QWidget* parent)
    : QWidget(parent), day_(std::move(day)), days_(std::move(days)), example_(example), compact_(compact),
      counters_(counters), runningTime_(std::move(runningTime)) {
    setObjectName(compact_ ? "activityChip" : "activityLine");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(this);
    button->setObjectName("activity");
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(qs(L("使用统计", "Activity")));
    QPalette muted = button->palette();
    QColor secondary = muted.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    muted.setColor(QPalette::ButtonText, secondary);
    button->setPalette(muted);
    QFont font = button->font();
    font.setPixelSize(13);
    button->setFont(font);
    if (compact_) {
        // The chart symbol, the text and a chevron, drawn as our own symbols around the text.
        button->setText(qs(compactText()));
        button->setIcon(PanelSymbol::icon(PanelSymbol::Name::chartBarFill, secondary, 13));
        button->setIconSize(QSize(13, 13));
        auto* chevron = new QLabel(button);
        chevron->setObjectName("activityChevron");
        // Clicks on the chevron fall through to the button beneath it.
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        chevron->setPixmap(PanelSymbol::icon(PanelSymbol::Name::chevronForward, secondary, 9).pixmap(QSize(9, 9), 2.0));
        chevron->setFixedSize(9, 9);
        button->setMinimumHeight(28);
        // The right padding of 16 keeps the text clear of the chevron, which takes 9 plus a margin
        // of 3.
        button->setStyleSheet("QPushButton { border: none; padding: 0 16px 0 2px; }");
        button->installEventFilter(this);
        chevron_ = chevron;
    } else {
        const auto texts = fullTexts();
        button->setText(qs(texts[0] + "     " + texts[1] + "     " + texts[2]));
        button->setStyleSheet("QPushButton { border: none; padding: 0; text-align: left; }");
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    button_ = button;
    connect(button, &QPushButton::clicked, this, [this] { open(); });
    row->addWidget(button);
}

bool CompanionMetrics::eventFilter(QObject* watched, QEvent* event) {
    // The chevron keeps to the trailing edge of the chip, vertically centred, whatever width the chip gets.
    if (watched == button_ && chevron_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        // In a chip 120 wide and 28 high the chevron lands at x = 120 - 9 - 3 = 108 and y = (28 -
        // 9) / 2 = 9. The event is passed on afterwards, so the button still handles it.
        chevron_->move(button_->width() - chevron_->width() - 3, (button_->height() - chevron_->height()) / 2);
    }
    return QWidget::eventFilter(watched, event);
}

CompanionMetrics::~CompanionMetrics() {
    // The popover is a child of this widget and would otherwise be deleted by the base class,
    // after the members here are gone. Clearing the pointer first makes the handler of its
    // destruction return without touching the lists.
    if (popover_) {
        QWidget* popup = popover_;
        popover_ = nullptr;
        delete popup;
    }
}

std::string CompanionMetrics::compactText() const {
    // An active time below 60 shows the plain title instead of a tiny duration: 59 gives
    // "Activity", 60 gives "Today" and the duration.
    if (day_.active >= 60) return L("今天", "Today") + " " + duration(day_.active);
    return L("使用统计", "Activity");
}

std::vector<std::string> CompanionMetrics::fullTexts() const {
    return {L("使用时长", "Time active") + " " + duration(day_.active), L("点击次数", "Clicks") + " " + count(day_.clicks),
            L("好友互动", "Interactions") + " " + count(day_.actions)};
}

// Period 1 adds up the days given at construction, so active times of 600, 0 and 1200 make 1800.
// Period 2 reads the running time and the stored counters at the moment of the call, with zero for
// a source or key that is absent. Period 0, and period 2 of an example, fall back to the single
// day's figures.
CompanionMetrics::Figures CompanionMetrics::figures(int period) const {
    Figures f;
    if (period == 1) {
        for (const Day& day : days_) {
            f.active += day.active;
            f.clicks += day.clicks;
            f.actions += day.actions;
        }
    } else if (period == 2 && !example_) {
        f.active = runningTime_ ? runningTime_() : 0;
        if (counters_) {
            f.clicks = counters_->integer(scene::WallpaperUsage::clicksKey).value_or(0);
            f.actions = counters_->integer(scene::WallpaperUsage::friendsKey).value_or(0);
        }
    } else {
        f = {day_.active, day_.clicks, day_.actions};
    }
    return f;
}

std::string CompanionMetrics::periodTitle(int period) const {
    switch (period) {
    // The last entry in the list of days counts as today; a card for an earlier day, or one with
    // no list, is titled with its date.
    case 0: return !days_.empty() && day_.id == days_.back().id ? L("今天", "Today") : monthDay(day_.id);
    case 1: return L("近七天", "Last 7 days");
    default: return L("累计", "All time");
    }
}

// Periods outside the offered range are ignored. Checking a button from code does not emit the
// group's click signal, so this cannot call itself again.
void CompanionMetrics::setPeriod(int period) {
    if (period < 0 || period >= periods()) return;
    period_ = period;
    if (period_ < static_cast<int>(segments_.size())) segments_[static_cast<std::size_t>(period_)]->setChecked(true);
    showFigures();
}

void CompanionMetrics::open() {
    period_ = 0;
    // While a popover exists it is reused and only returns to the first period.
    if (popover_) {
        setPeriod(0);
        return;
    }
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName("activityPopover");
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFixedWidth(300 + 0);
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* headline = new QLabel(qs(L("使用统计", "Activity")), popup);
    QFont bold = headline->font();
    bold.setWeight(QFont::DemiBold);
    headline->setFont(bold);
    column->addWidget(headline);
    auto* picker = new QWidget(popup);
    picker->setAccessibleName(qs(L("时间", "Time of day")));
    auto* segmentsRow = new QHBoxLayout(picker);
    segmentsRow->setContentsMargins(0, 0, 0, 0);
    segmentsRow->setSpacing(0);
    auto* group = new QButtonGroup(picker);
    group->setExclusive(true);
    // Pointers from an earlier popover must go before new ones are added, since both lists are
    // indexed by position.
    segments_.clear();
    for (int i = 0; i < periods(); ++i) {
        auto* segment = new QToolButton(picker);
        segment->setObjectName(QStringLiteral("period%1").arg(i));
        segment->setText(qs(periodTitle(i)));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(segment, i);
        segmentsRow->addWidget(segment);
        segments_.push_back(segment);
    }
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { setPeriod(id); });
    column->addWidget(picker);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    values_.clear();
    const std::string names[] = {L("使用时长", "Time active"), L("点击次数", "Clicks"), L("好友互动", "Interactions")};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(qs(names[i]), popup), i, 0);
        auto* value = new QLabel(popup);
        value->setObjectName(QStringLiteral("value%1").arg(i));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, i, 1);
        values_.push_back(value);
    }
    column->addLayout(grid);
    QPointer<CompanionMetrics> self(this);
    // The handler may act only for the popover it was made for: the comparison keeps a late
    // destruction from clearing the lists of another one, and the guarded pointer covers this
    // widget being gone.
    connect(popup, &QObject::destroyed, this, [self, popup] {
        if (!self || self->popover_ != popup) return;
        self->popover_ = nullptr;
        self->values_.clear();
        self->segments_.clear();
    });
    popover_ = popup;
    // Runs once both lists are full, so that the first button is checked and the labels hold their
    // text before the popover is measured.
    setPeriod(0);
    popup->adjustSize();
    popup->move(button_->mapToGlobal(QPoint(0, button_->height())));
    popup->show();
}

void CompanionMetrics::showFigures() {
    // With no popover open there are no labels to fill, so a period can be set without one.
    if (values_.size() != 3) return;
    const Figures f = figures(period_);
    values_[0]->setText(qs(duration(f.active)));
    values_[1]->setText(qs(count(f.clicks)));
    values_[2]->setText(qs(count(f.actions)));
}

} // namespace fernlow::app
