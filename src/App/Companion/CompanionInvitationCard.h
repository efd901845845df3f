#pragma once

#include "Platform/RunLoop.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace fernlow::app {

// The six-digit code of a pair that waits for the partner, with a live countdown and a copy button; once the code
// has run out, a button that makes a new one. It ticks every second on the main run loop while it exists.
class CompanionInvitationCard final : public QWidget {
public:
    CompanionInvitationCard(std::string code, double expires, std::function<double()> now,
                            std::function<void()> copy, std::function<void()> renew, QWidget* parent = nullptr);
    ~CompanionInvitationCard() override;

    // "4:59", "1:00:00": the time left, rounded up to whole seconds.
    static std::string countdown(double seconds);

    bool expired() const { return expired_; }
    QLabel& code() const { return *code_; }
    QLabel& remaining() const { return *remaining_; }
    QPushButton& copyButton() const { return *copy_; }
    QPushButton& renewButton() const { return *renew_; }
    // Shows the card as of the clock's date.
    void tick();

private:
    double expires_;
    std::function<double()> now_;
    QLabel* code_;
    QLabel* remaining_;
    QPushButton* copy_;
    QPushButton* renew_;
    QWidget* live_;
    bool expired_ = false;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
};

} // namespace fernlow::app
