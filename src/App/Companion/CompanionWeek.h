#pragma once

#include "App/Companion/Companion.h"
#include "Scene/Settings/CompanionDays.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace fernlow::app {

// A friend's last week as seven day flowers whose stems grow with the time spent online together, under a title
// and the caption of the chosen day. A flower's click chooses its day; the title opens the day's details with the
// friend's portrait and a nudge button.
class CompanionWeek final : public QWidget {
public:
    using Day = scene::CompanionDays::Day;

    struct Inputs {
        Companion person;
        // Seven days, oldest first, the last one today.
        std::vector<Day> days;
        // The chosen day, one of `days`.
        Day day;
        // The week belongs to the built-in example friends.
        bool example = false;
        bool canNudge = true;
        bool showDetails = false;
    };

    CompanionWeek(Inputs inputs, QWidget* parent = nullptr);
    ~CompanionWeek() override;

    // The panel's chosen day: none means today.
    std::function<void(std::optional<double>)> selectDate = [](std::optional<double>) {};
    std::function<void(bool)> setShowDetails = [](bool) {};
    std::function<void()> poke = [] {};

    // The friend's time together on a day: the day's entry for the friend's key (the empty text without a key).
    static double together(const Day& day, const Companion& person);
    // The larger of 60 and the best day's time together.
    static double peak(const std::vector<Day>& days, const Companion& person);
    // "Today  Together for 12m", "Dec 24  No time together recorded".
    static std::string caption(const Day& day, const std::vector<Day>& days, const Companion& person);

    const Inputs& inputs() const { return inputs_; }
    QAbstractButton& titleButton() const { return *title_; }
    QLabel& captionLabel() const { return *caption_; }
    const std::vector<QAbstractButton*>& dayButtons() const { return dayButtons_; }
    // The details popover while it is open.
    QWidget* details() const { return details_; }
    QPushButton* nudgeButton() const { return nudge_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openDetails();

    Inputs inputs_;
    QAbstractButton* title_;
    QLabel* caption_;
    std::vector<QAbstractButton*> dayButtons_;
    QWidget* details_ = nullptr;
    QPushButton* nudge_ = nullptr;
};

} // namespace fernlow::app
