#pragma once

#include "App/Welcome/WelcomeFlow.h"

#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>

class QPushButton;
class QToolButton;

namespace fernlow::app {

class WelcomeMeadow;

// The stand-alone nuzzle preview's content: the friends demo staged as the two-person pair preview, stretched over
// the window above an 80-point bar with a hint, the weather switch, "Nuzzle" (also the space bar) and "Try a reply".
class NuzzlePreview : public QWidget {
public:
    explicit NuzzlePreview(WelcomeFlow& flow, QWidget* parent = nullptr);
    ~NuzzlePreview() override;

    // The window's content size on a screen of that available frame (as for 1280 x 850 without a screen): the meadow
    // keeps the demo's 560 : 386 and is at most 880 wide, plus the bar.
    static QSize windowSize(std::optional<QRect> visible);

    WelcomeMeadow* meadow() const { return meadow_; }
    QPushButton* nuzzleButton() const { return nuzzle_; }
    QPushButton* replyButton() const { return reply_; }
    QToolButton* weatherButton(int index) const { return weather_[index]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sync();

    WelcomeFlow& flow_;
    int observer_ = 0;
    WelcomeMeadow* meadow_ = nullptr;
    QPushButton* nuzzle_ = nullptr;
    QPushButton* reply_ = nullptr;
    QToolButton* weather_[2] = {nullptr, nullptr};
};

} // namespace fernlow::app
