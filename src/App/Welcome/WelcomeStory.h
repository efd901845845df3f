#pragma once

#include "App/Widgets/FernlowWordmark.h"
#include "App/Welcome/WelcomeFlow.h"

#include <QWidget>

#include <array>
#include <string>

namespace fernlow::app {

// The story under the stage on the cloud, weather and friends pages, 540 x 188 design points: the word mark (first
// page) or the page's title, then two lines that follow what the user did in the demo meadow.
class WelcomeStory : public QWidget {
public:
    explicit WelcomeStory(WelcomeFlow& flow, QWidget* parent = nullptr);
    ~WelcomeStory() override;

    static std::array<std::string, 2> lines(const WelcomeFlow& flow);
    FernlowWordmark* wordmark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double scale() const { return width() / 540.0; }

    WelcomeFlow& flow_;
    int observer_ = 0;
    FernlowWordmark* mark_ = nullptr;
};

} // namespace fernlow::app
