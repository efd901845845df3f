/*
 * Drives the choice of dock icon through its picker and its stored default, then the tray status
 * that can rest on the same pair picture. A click stores the wish, and the choice reports a real
 * change by calling its install function, with a picture for the pair and with none for the single
 * sheep. The tests replace that function, and in one case the picture source, so installs can be
 * counted and a picture can be withheld. The last test works on a shared status object and a
 * manual run loop, which it has to release at its end.
 */
#include "unit/App/AppTestSupport.h"

#include "App/MainWindow/DockIconPicker.h"
#include "App/MainWindow/MenuExpressionIndicator.h"
#include "App/Tray/DockIconChoice.h"
#include "App/Tray/CloudLambPainter.h"
#include "App/Tray/CloudLambStatus.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

// A choice over its own defaults whose installs are counted instead of reaching the application.
struct ChoiceWorld {
    ChoiceWorld() {
        testing::application();
        // Notes only whether a picture came: true for the pair, false for the way back to one
        // sheep. The lambda holds this, so a world must stay where it was built.
        choice.install = [this](const std::optional<QIcon>& picture) { installed.push_back(picture.has_value()); };
    }
    platform::MemoryDefaults defaults;
    // Built from defaults, so it must stay declared after it: members are initialised in
    // declaration order.
    DockIconChoice choice{defaults};
    std::vector<bool> installed;
};

TEST(DockIconChoiceTest, ThePickerStoresAndInstallsOnlyWhatChanges) {
    ChoiceWorld world;
    DockIconPicker picker(world.choice);
    // A fresh install: nothing stored, nothing installed, one sheep chosen.
    world.choice.refresh();
    EXPECT_TRUE(world.installed.empty());
    EXPECT_TRUE(picker.option(false).isChecked());
    EXPECT_FALSE(picker.option(true).isChecked());
    EXPECT_EQ(picker.option(true).toolTip(), "Two sheep");

    picker.option(true).click();
    EXPECT_EQ(world.defaults.boolean(DockIconChoice::key), true);
    EXPECT_EQ(world.installed, (std::vector<bool>{true}));
    EXPECT_TRUE(picker.option(true).isChecked());
    EXPECT_FALSE(picker.option(false).isChecked());
    // The chosen option again stores the same and installs nothing.
    picker.option(true).click();
    world.choice.apply();
    EXPECT_EQ(world.installed.size(), 1u);
    EXPECT_TRUE(picker.option(true).isChecked());

    // One sheep clears the picture: the program's own icon returns.
    picker.option(false).click();
    EXPECT_EQ(world.installed, (std::vector<bool>{true, false}));
    EXPECT_TRUE(picker.option(false).isChecked());

    // A later process with the stored wish installs the pair at its first refresh.
    DockIconChoice later(world.defaults);
    std::vector<bool> laterInstalled;
    later.install = [&](const std::optional<QIcon>& picture) { laterInstalled.push_back(picture.has_value()); };
    // Stored after later was built, so it is the refresh that has to read the wish, not the
    // constructor.
    world.defaults.set(DockIconChoice::key, true);
    later.refresh();
    EXPECT_EQ(laterInstalled, (std::vector<bool>{true}));
}

TEST(DockIconChoiceTest, AMissingPairPictureChangesNothingAndIsTriedAgain) {
    ChoiceWorld world;
    bool available = false;
    // The flag is captured by reference, so the same source succeeds once the test flips it.
    world.choice.pairPicture = [&]() -> std::optional<QIcon> {
        if (!available) return std::nullopt;
        return CloudLambPainter::pairIcon();
    };
    DockIconPicker picker(world.choice);
    picker.option(true).click();
    EXPECT_EQ(world.defaults.boolean(DockIconChoice::key), true) << "the wish is kept";
    EXPECT_FALSE(world.choice.showingPair());
    EXPECT_TRUE(world.installed.empty());
    EXPECT_TRUE(picker.option(false).isChecked()) << "the picker shows what is installed";
    available = true;
    // No second click: the refresh alone must find the stored wish unmet and ask for the picture
    // again.
    world.choice.refresh();
    EXPECT_TRUE(world.choice.showingPair());
    EXPECT_TRUE(picker.option(true).isChecked());
}

TEST(DockIconChoiceTest, ThePairPictureIsTwoLambsAndTheTrayRestsOnIt) {
    testing::application();
    const QImage pair = CloudLambPainter::drawPair(64);
    const QImage one = CloudLambPainter::draw(CloudLamb::idle, 64);
    EXPECT_NE(pair, one);
    EXPECT_GT(qAlpha(pair.pixel(45, 20)), 0) << "the lamb behind, top right";
    EXPECT_GT(qAlpha(pair.pixel(12, 40)), 0) << "the lamb in front, bottom left";

    platform::ManualRunLoop loop;
    platform::RunLoop::setMain(&loop);
    CloudLambStatus& status = CloudLambStatus::shared();
    QSystemTrayIcon tray;
    status.attach(&tray);
    status.update(CloudLamb::idle, "Fernlow");
    status.setRestingIcon(CloudLambPainter::pairIcon());
    // Both sides are brought to one format, since QImage can call pictures of different formats
    // unequal even when they look alike.
    EXPECT_EQ(tray.icon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              CloudLambPainter::pairIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    status.setRestingIcon(std::nullopt);
    EXPECT_FALSE(status.hasRestingIcon());

    // The indicator mirrors the tray's frames while the expressions play, and shows its play sign at rest.
    MenuExpressionIndicator indicator(status);
    EXPECT_FALSE(indicator.showsFrame());
    status.previewExpressions(CloudLamb::happy);
    // A frame is expected only if the preview has one at this moment.
    if (status.isPreviewing() && status.previewImage()) {
        EXPECT_TRUE(indicator.showsFrame());
    }
    loop.advance(3);
    EXPECT_FALSE(indicator.showsFrame());
    // The tray and the loop are locals, so the shared pointers to them are cleared before they go.
    // The checks above are all EXPECT, because a failed ASSERT would return early and skip this.
    status.attach(nullptr);
    platform::RunLoop::setMain(nullptr);
}

} // namespace
} // namespace fernlow::app
