/*
 * Shows the days spent with one companion as a row of flowers, under a title and a caption for the
 * chosen day. The constructor builds everything from inputs_, which holds the days, the person and
 * the selection, and measures all flowers against one common peak. Presses do not change the
 * widgets here: a day goes to selectDate() and the title to setShowDetails(). The details live in
 * a popup window that openDetails() builds, that deletes itself on closing, and whose end is
 * reported back so that details_ and nudge_ do not dangle.
 */
#include "App/Companion/CompanionWeek.h"

#include "App/Art/CompanionFlower.h"
#include "App/Companion/CompanionText.h"
#include "App/Portraits/SheepPortrait.h"
#include "SceneBase/Text.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace fernlow::app {

using scene::L;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Taken from the widget's own palette, so the muted text follows light and dark colours.
QColor secondary(const QWidget& widget) {
    QColor c = widget.palette().color(QPalette::WindowText);
    c.setAlphaF(0.6f);
    return c;
}

// A day is 123 for the flower, 4 of space and 24 for the capsule, 151 in all. The size hints, the
// fixed height and the painting each add this up and have to change together.
constexpr int flowerHeight = 123;

// One day of the week: its flower over a small capsule with "Today" or the day of the month.
class DayButton final : public QAbstractButton {
public:
    DayButton(int index, double seconds, double peak, QString label, bool selected, QWidget* parent)
        : QAbstractButton(parent), index_(index), seconds_(seconds), peak_(peak), selected_(selected) {
        setText(label);
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // With no minimum width and an expanding policy, the days can share even a narrow row
        // evenly.
        setMinimumWidth(0);
        setFixedHeight(flowerHeight + 4 + 24);
    }
    bool selected() const { return selected_; }
    QSize sizeHint() const override { return QSize(44, flowerHeight + 4 + 24); }
    QSize minimumSizeHint() const override { return QSize(0, flowerHeight + 4 + 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        CompanionFlower::paint(p, width(), flowerHeight, index_, seconds_, peak_);
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
        // Measured after the weight is set, because the selected day's heavier letters are wider.
        const QFontMetricsF metrics(font);
        const double textWidth = metrics.horizontalAdvance(text());
        // At least 28 wide, otherwise the text plus 8 on each side, but never wider than the
        // button.
        const double capsuleWidth = std::min<double>(width(), std::max(28.0, textWidth + 16));
        const QRectF capsule((width() - capsuleWidth) / 2, flowerHeight + 4, capsuleWidth, 24);
        QColor primary = palette().color(QPalette::WindowText);
        if (selected_) {
            QColor fill = primary;
            fill.setAlphaF(0.09f);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(capsule, 12, 12);
        }
        // Shrinks to 72 % before the label is cut.
        const double room = capsule.width() - 16;
        // Text 30 wide in a button 44 wide: the capsule is held to 44, which leaves room for 28,
        // and 12 * 28 / 30 = 11.2 is cut to 11 pixels.
        if (textWidth > room && textWidth > 0) font.setPixelSize(std::max(1, int(12 * std::max(0.72, room / textWidth))));
        p.setFont(font);
        p.setPen(selected_ ? primary : secondary(*this));
        p.drawText(capsule, Qt::AlignCenter, text());
    }

private:
    int index_;
    double seconds_;
    double peak_;
    bool selected_;
};

class TitleButton final : public QPushButton {
public:
    using QPushButton::QPushButton;
};

} // namespace

// Seconds together on that day. A day without an entry for the person's key counts as 0.
double CompanionWeek::together(const Day& day, const Companion& person) {
    const auto found = day.shared.find(person.key.value_or(std::string()));
    return found == day.shared.end() ? 0.0 : found->second;
}

double CompanionWeek::peak(const std::vector<Day>& days, const Companion& person) {
    double best = 0;
    const std::string key = person.key.value_or(std::string());
    for (const Day& day : days) {
        const auto found = day.shared.find(key);
        if (found != day.shared.end()) best = std::max(best, found->second);
    }
    // The floor of one minute keeps the peak above zero and keeps a few seconds from counting as a
    // full day. Days of 20 and 45 seconds give 60; days of 20 and 300 give 300.
    return std::max(60.0, best);
}

std::string CompanionWeek::caption(const Day& day, const std::vector<Day>& days, const Companion& person) {
    // Today is the last day of the list, whatever the clock says. The days must therefore run from
    // oldest to newest; with an empty list the date is written instead.
    const bool today = !days.empty() && day.id == days.back().id;
    std::string text = today ? L("今天", "Today") : monthDay(day.id);
    text += "  ";
    const double time = together(day, person);
    // 720 seconds on the last day read "Today  Together for 12m"; zero gets words of its own
    // instead of "0s".
    if (time > 0) {
        text += L("一起在线 {0}", "Together for {0}", duration(time));
    } else {
        text += L("暂无共同在线记录", "No time together recorded");
    }
    return text;
}

// The parameter is moved into inputs_ at once, so everything below reads the member and not the
// emptied parameter.
CompanionWeek::CompanionWeek(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName("companionWeek");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* title = new TitleButton(qs(L("和{0}的时光", "Time with {0}", inputs_.person.name)), this);
    title->setObjectName("weekTitle");
    title->setFlat(true);
    title->setCursor(Qt::PointingHandCursor);
    title->setStyleSheet("QPushButton { border: none; padding: 0; text-align: left; }");
    QFont big = title->font();
    big.setPixelSize(17);
    big.setWeight(QFont::DemiBold);
    title->setFont(big);
    title->setMinimumHeight(29);
    connect(title, &QPushButton::clicked, this, [this] { setShowDetails(true); });
    // Kept because openDetails() places the popup beneath it.
    title_ = title;
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    caption_ = new QLabel(qs(caption(inputs_.day, inputs_.days, inputs_.person)), this);
    caption_->setObjectName("weekCaption");
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    caption_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = caption_->font();
    small.setPixelSize(13);
    caption_->setFont(small);
    QPalette muted = caption_->palette();
    muted.setColor(QPalette::WindowText, secondary(*this));
    caption_->setPalette(muted);
    // Allows two lines: with a line spacing of 16 that is 34 pixels. A long caption then wraps
    // without pushing the flowers down further.
    caption_->setMaximumHeight(QFontMetrics(small).lineSpacing() * 2 + 2);
    header->addWidget(caption_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* flowers = new QHBoxLayout();
    flowers->setSpacing(0);
    // Computed once for the week, so the flowers can be compared with one another.
    const double weekPeak = peak(inputs_.days, inputs_.person);
    for (std::size_t i = 0; i < inputs_.days.size(); ++i) {
        const Day& day = inputs_.days[i];
        const bool last = i + 1 == inputs_.days.size();
        // Days are matched by id, so the selected day in the inputs has to carry the same id as
        // its entry in the list.
        const bool selected = day.id == inputs_.day.id;
        auto* button = new DayButton(static_cast<int>(i), together(day, inputs_.person), weekPeak,
                                     qs(last ? L("今天", "Today") : dayOfMonth(day.id)), selected, this);
        const QString words = qs(caption(day, inputs_.days, inputs_.person));
        button->setToolTip(words);
        button->setAccessibleName(words);
        if (selected) button->setAccessibleDescription(qs(L("已选择", "Selected")));
        // The last day is handed on as no date at all, the others by their id. The value is
        // captured by copy, as the loop's variables are gone when the press comes.
        const std::optional<double> chosen = last ? std::nullopt : std::optional<double>(day.id);
        connect(button, &QAbstractButton::clicked, this, [this, chosen] { selectDate(chosen); });
        flowers->addWidget(button, 1, Qt::AlignBottom);
        dayButtons_.push_back(button);
    }
    column->addLayout(flowers);
}

CompanionWeek::~CompanionWeek() {
    // The popup is a child and would otherwise be deleted by the base class, after the members are
    // gone. Clearing details_ first makes the destroyed handler return early, so closing down does
    // not call setShowDetails().
    if (details_) {
        QWidget* popup = details_;
        details_ = nullptr;
        delete popup;
    }
}

void CompanionWeek::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (inputs_.showDetails && !details_) {
        QPointer<CompanionWeek> self(this);
        // Opened on the next turn, once the week has its place on screen.
        QTimer::singleShot(0, this, [self] {
            // Checked again because the wish may have been withdrawn, or a popup opened, before
            // this turn came. The timer is tied to the week and does not fire once the week is
            // deleted.
            if (self && self->inputs_.showDetails && !self->details_) self->openDetails();
        });
    }
}

void CompanionWeek::openDetails() {
    // A window of its own, so it can reach beyond the panel, and Qt closes it on a press outside.
    // Closing also deletes it, which leads to the destroyed handler below.
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName("weekDetails");
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(11);
    const Companion& person = inputs_.person;
    column->addWidget(new WoolPortrait(person.look, 78, person.dim, popup), 0, Qt::AlignHCenter);
    auto addText = [&](const std::string& text, const char* name, bool headline) {
        auto* label = new QLabel(qs(text), popup);
        label->setObjectName(name);
        // Names and status lines are shown letter for letter; QLabel would otherwise read text
        // that looks like markup as formatting.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        QFont font = label->font();
        if (headline) font.setWeight(QFont::DemiBold);
        label->setFont(font);
        if (!headline) {
            QPalette muted = label->palette();
            muted.setColor(QPalette::WindowText, secondary(*this));
            label->setPalette(muted);
        }
        column->addWidget(label);
    };
    addText(person.name, "detailsName", true);
    addText(person.status, "detailsStatus", false);
    // Left out when the status already contains the same words, so they do not appear twice.
    if (person.recent && person.status.find(*person.recent) == std::string::npos) {
        addText(*person.recent, "detailsRecent", false);
    }
    addText(caption(inputs_.day, inputs_.days, person), "detailsCaption", false);
    // An example companion gets no button, so nudge_ is set only for a real one.
    if (!inputs_.example) {
        nudge_ = new QPushButton(qs(L("蹭一蹭", "Nuzzle")), popup);
        nudge_->setObjectName("detailsNudge");
        nudge_->setEnabled(inputs_.canNudge);
        connect(nudge_, &QPushButton::clicked, this, [this] {
            // The request to hide the details goes out before the nuzzle.
            setShowDetails(false);
            poke();
        });
        column->addWidget(nudge_, 0, Qt::AlignHCenter);
    }
    popup->setMinimumWidth(195);
    popup->setMaximumWidth(300);
    popup->adjustSize();
    QPointer<CompanionWeek> self(this);
    connect(popup, &QObject::destroyed, this, [self, popup] {
        // The popup is already being destroyed here, so its address is only compared and not used.
        // A popup that is no longer the current one must not reset the state of its successor.
        if (!self || self->details_ != popup) return;
        self->details_ = nullptr;
        self->nudge_ = nullptr;
        // Also covers a press outside the popup, where nothing else would withdraw the wish to
        // show the details.
        self->setShowDetails(false);
    });
    details_ = popup;
    // The popup is a window, so its place is given in screen coordinates: its top left corner
    // meets the title's bottom left.
    const QPoint below = title_->mapToGlobal(QPoint(0, title_->height()));
    popup->move(below);
    popup->show();
}

} // namespace fernlow::app
