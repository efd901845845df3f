#include "Wallpaper/Hosting/Wayland/WaylandPointerPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernlow::wallpaper {
namespace {

TEST(WaylandPointerPanelTest, OnlyAPressInsideTheShownFrameIsCaughtAndItsDragAndReleaseFollowWhereverTheyGo) {
    WaylandPointerPanel panel;
    std::vector<std::string> heard;
    panel.onDown = [&heard](ScreenInfo::Point p) { heard.push_back("down " + std::to_string(int(p.x))); };
    panel.onDrag = [&heard](ScreenInfo::Point p) { heard.push_back("drag " + std::to_string(int(p.x))); };
    panel.onUp = [&heard](ScreenInfo::Point p) { heard.push_back("up " + std::to_string(int(p.x))); };
    panel.setFrame({100, 100, 40, 30});

    // Hidden: nothing under the pointer to catch, even inside the frame.
    panel.pressed({110, 110});
    panel.released({110, 110});
    // Shown, but the press lands beside it: the meadow there takes no click.
    panel.orderFront();
    panel.pressed({150, 110});
    panel.moved({120, 110});
    panel.released({120, 110});
    EXPECT_TRUE(heard.empty());

    // On the target: the drag may leave the frame, and the release ends it where it happens.
    panel.pressed({110, 110});
    panel.pressed({111, 110});
    panel.moved({300, 50});
    panel.released({300, 50});
    panel.moved({310, 50});
    panel.released({310, 50});
    EXPECT_EQ(heard, (std::vector<std::string>{"down 110", "drag 300", "up 300"}));
    EXPECT_FALSE(panel.isPressed());
}

} // namespace
} // namespace fernlow::wallpaper
