#pragma once

#include "unit/App/AppTestSupport.h"

#include "App/Welcome/WelcomePalette.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/ReduceMotionSource.h"
#include "SceneBase/Motion.h"

#include <gtest/gtest.h>

#include <string>

namespace fernlow::app::testing {

// A colour panel that remembers what the flow did to it, and lets a test pick colours and close it as a user would.
class FakePalette final : public WelcomePalette {
public:
    void setTitle(const std::string& text) override { title = text; }
    void setColor(double r, double g, double b) override {
        red = r;
        green = g;
        blue = b;
        // Setting the colour must not count as a pick: the flow clears the action first.
        if (action) ++picksWhileSetting;
    }
    bool isVisible() const override { return visible; }
    int width() const override { return panelWidth; }
    void moveTopLeft(QPoint point) override {
        topLeft = point;
        ++moves;
    }
    void bringToFront() override { visible = true; }
    void close() override {
        visible = false;
        std::function<void()> closing = willClose;
        if (closing) closing();
    }
    void pick(double r, double g, double b) {
        if (action) action(r, g, b);
    }

    std::string title;
    double red = -1, green = -1, blue = -1;
    bool visible = false;
    int panelWidth = 240;
    QPoint topLeft;
    int moves = 0;
    int picksWhileSetting = 0;
};

// Qt on the offscreen platform, a virtual-time main loop and a reduce-motion setting of the test's own.
class WelcomeTest : public ::testing::Test {
protected:
    // Fixtures of their own build widgets as members, before SetUp runs.
    WelcomeTest() {
        application();
        platform::RunLoop::setMain(&loop);
        scene::Motion::setSource(&motion);
    }
    void TearDown() override {
        scene::Motion::setSource(nullptr);
        platform::RunLoop::setMain(nullptr);
    }

    platform::ManualRunLoop loop;
    platform::MemoryReduceMotionSource motion;
    FakePalette palette;
};

} // namespace fernlow::app::testing
