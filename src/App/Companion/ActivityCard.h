#pragma once

#include "Platform/Defaults.h"
#include "Scene/Settings/CompanionDays.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;

namespace fernlow::app {

// How much the meadow has been used: its running time, the meadow clicks and the friend interactions. A full line
// of three figures under the week of flowers, or a compact chip in the alone card's title row; either opens a
// popover with the figures of the card's day, of the last seven days or of all time.
class CompanionMetrics final : public QWidget {
public:
    using Day = scene::CompanionDays::Day;

    struct Figures {
        double active = 0;
        std::int64_t clicks = 0;
        std::int64_t actions = 0;
        friend bool operator==(const Figures&, const Figures&) = default;
    };

    // `counters` holds the all-time "usage.clicks" and "usage.friends"; `runningTime` gives the all-time running
    // time, a run in progress included.
    CompanionMetrics(Day day, std::vector<Day> days, bool example, bool compact, platform::Defaults* counters,
                     std::function<double()> runningTime, QWidget* parent = nullptr);
    ~CompanionMetrics() override;

    // The periods of the popover: the card's day, the last seven days, all time (not in the example).
    int periods() const { return example_ ? 2 : 3; }
    int period() const { return period_; }
    void setPeriod(int period);
    Figures figures(int period) const;
    // The title of a period's segment: "Today", the day's date, "Last 7 days", "All time".
    std::string periodTitle(int period) const;
    // The words on the card.
    std::string compactText() const;
    std::vector<std::string> fullTexts() const;

    QAbstractButton& button() const { return *button_; }
    // The popover while it is open.
    QWidget* popover() const { return popover_; }
    // The popover's three value labels, in order, while it is open.
    const std::vector<QLabel*>& values() const { return values_; }
    void open();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFigures();

    Day day_;
    std::vector<Day> days_;
    bool example_;
    bool compact_;
    platform::Defaults* counters_;
    std::function<double()> runningTime_;
    int period_ = 0;
    QAbstractButton* button_;
    QLabel* chevron_ = nullptr;
    QWidget* popover_ = nullptr;
    std::vector<QLabel*> values_;
    std::vector<QAbstractButton*> segments_;
};

} // namespace fernlow::app
