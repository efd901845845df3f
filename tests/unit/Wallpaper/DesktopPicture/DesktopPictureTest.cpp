/*
 * Drives DesktopPicture against a store and a desktop held in memory, checking how a drawn still
 * takes the place of the user's picture and how that picture returns. What must be put back lives
 * in the store under a key ending in the display number, so the tests look at both the store and
 * the desktop after a step. The last two tests write real picture files into a temporary data
 * folder and check pruning, colours and simultaneous writers.
 */
#include "Wallpaper/DesktopPicture/DesktopPicture.h"

#include "Platform/MemoryDefaults.h"
#include "SceneBase/Theme.h"
#include "unit/Platform/ScopedEnvironment.h"
#include "unit/Platform/TemporaryFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace fernlow::wallpaper {
namespace {

using Picture = platform::DesktopBackground::Picture;

// Members are built in the order they are declared: the folder exists before the variable names
// it, and the store and the desktop before the picture that works on them. Reordering them would
// hand the constructor members that are not built yet.
struct FollowWorld {
    FollowWorld() : data("XDG_DATA_HOME", (home / "data").string()), picture(defaults, background) {}

    std::string stillUri(const char* name) const { return "file://" + (DesktopPicture::folder() / name).string(); }

    platform::testing::TemporaryFolder home;
    platform::testing::ScopedEnvironment data;
    platform::MemoryDefaults defaults;
    platform::MemoryDesktopBackground background;
    DesktopPicture picture;
};

// The placement differs from the "zoom" a still is shown with, so a restore that brought back only
// the address would be noticed.
const Picture userPicture{"file:///home/ann/Pictures/lake.jpg", std::nullopt, "centered", "#102030"};

TEST(DesktopPictureTest, TurningOnRemembersTheUsersPictureOnceAndTurningOffPutsItBack) {
    FollowWorld world;
    world.background.place(1, userPicture);
    // The call sets nothing, yet the still is not lost: turning the mode on below puts it up
    // without a second show.
    world.picture.show(DesktopPicture::folder() / "golden-v14-1440x900.jpg", 1);
    EXPECT_EQ(world.background.sets(), 0) << "the mode is off";

    world.picture.setEnabled(true);
    ASSERT_TRUE(world.background.current(1));
    EXPECT_EQ(world.background.current(1)->uri, world.stillUri("golden-v14-1440x900.jpg"));
    EXPECT_EQ(world.background.current(1)->placement, "zoom");
    // A newer still must not make the first still the remembered picture.
    world.picture.show(DesktopPicture::folder() / "meadow-dusk-v14-1440x900.jpg", 1);
    EXPECT_EQ(world.background.current(1)->uri, world.stillUri("meadow-dusk-v14-1440x900.jpg"));
    // The entry names its parts differently from Picture: placement is kept as "scaling" and the
    // colour as "fill".
    auto remembered = world.defaults.dictionary("desktop.original.1");
    ASSERT_TRUE(remembered);
    EXPECT_EQ(*remembered->at("url").get<std::string>(), userPicture.uri);
    EXPECT_EQ(*remembered->at("scaling").get<std::string>(), "centered");
    EXPECT_EQ(*remembered->at("fill").get<std::string>(), "#102030");

    world.picture.setEnabled(false);
    // Compares the whole picture, so the placement, the colour and the unset second field must
    // come back along with the address.
    EXPECT_EQ(world.background.current(1), userPicture);
    EXPECT_FALSE(world.defaults.object("desktop.original.1"));
    EXPECT_EQ(world.defaults.boolean("desktop.follow"), false);
}

TEST(DesktopPictureTest, ADesktopThatHasNotAnsweredYetIsSetOnlyOnceItKnowsTheUsersPicture) {
    FollowWorld world;
    world.background.place(1, userPicture);
    world.background.setReady(false);
    world.picture.setEnabled(true);
    world.picture.show(DesktopPicture::folder() / "golden-v14-1440x900.jpg", 1);
    // A still set now would cover a picture not yet read, which could then never be put back. Both
    // the set and the entry have to wait.
    EXPECT_EQ(world.background.sets(), 0);
    EXPECT_FALSE(world.defaults.object("desktop.original.1"));

    // Becoming ready is enough to finish the pending work; show is not called again.
    world.background.setReady(true);
    EXPECT_EQ(world.background.current(1)->uri, world.stillUri("golden-v14-1440x900.jpg"));
    ASSERT_TRUE(world.defaults.dictionary("desktop.original.1"));
    EXPECT_EQ(*world.defaults.dictionary("desktop.original.1")->at("url").get<std::string>(), userPicture.uri);

    // Turned off before the desktop answered: the remembered picture is put back once it has.
    world.background.setReady(false);
    world.picture.setEnabled(false);
    // The entry is the only record of the user's picture until the desktop can take it back, so it
    // must outlive the turning off.
    EXPECT_TRUE(world.defaults.object("desktop.original.1"));
    world.background.setReady(true);
    EXPECT_EQ(world.background.current(1), userPicture);
    EXPECT_FALSE(world.defaults.object("desktop.original.1"));
}

TEST(DesktopPictureTest, APictureTheUserChoseMeanwhileStaysAndTheRememberedOneIsForgotten) {
    FollowWorld world;
    world.background.place(1, userPicture);
    world.picture.setEnabled(true);
    world.picture.show(DesktopPicture::folder() / "golden-v14-1440x900.jpg", 1);
    const Picture chosen{"file:///home/ann/Pictures/hills.png", std::nullopt, "scaled", std::nullopt};
    world.background.place(1, chosen);
    // The desktop now shows something other than a still, so restoring leaves it alone and only
    // drops the entry.
    world.picture.restore();
    EXPECT_EQ(world.background.current(1), chosen);
    EXPECT_FALSE(world.defaults.object("desktop.original.1"));
}

TEST(DesktopPictureTest, AStillAlreadyShowingIsNeverRememberedAndScreensWithoutStillsAreLeftAlone) {
    FollowWorld world;
    // A still of another cache version counts as a still too, going by its address, as no such
    // file is written here. Were it taken for the user's picture, turning the mode off would bring
    // back an old still.
    world.background.place(1, Picture{world.stillUri("golden-v13-1440x900.jpg"), {}, {}, {}});
    world.background.place(2, userPicture);
    world.picture.setEnabled(true);
    world.picture.show(DesktopPicture::folder() / "golden-v14-1440x900.jpg", 1);
    EXPECT_FALSE(world.defaults.object("desktop.original.1"));
    EXPECT_EQ(world.background.current(1)->uri, world.stillUri("golden-v14-1440x900.jpg"));
    EXPECT_EQ(world.background.current(2), userPicture);
    EXPECT_FALSE(world.defaults.object("desktop.original.2"));
    // The same still again sets nothing.
    const int sets = world.background.sets();
    world.picture.apply();
    EXPECT_EQ(world.background.sets(), sets);
}

TEST(DesktopPictureTest, ARememberedEntryThatIsNotAPictureCountsAsNothing) {
    FollowWorld world;
    // The address is a number where text is expected, so the entry cannot be used and is cleared.
    world.defaults.set("desktop.original.1", platform::DefaultsValue::Dictionary{{"url", 7}});
    world.defaults.set("desktop.original.x", platform::DefaultsValue::Dictionary{{"url", "file:///a.jpg"}});
    // With a still showing, a usable entry would be put back. The count of zero sets below
    // therefore comes from the bad entry and not from a picture the user chose.
    world.background.place(1, Picture{world.stillUri("golden-v14-1440x900.jpg"), {}, {}, {}});
    world.picture.restore();
    EXPECT_EQ(world.background.sets(), 0);
    EXPECT_FALSE(world.defaults.object("desktop.original.1"));
    // A key of ours whose display is not a number is left as it is.
    EXPECT_TRUE(world.defaults.object("desktop.original.x"));
}

TEST(DesktopPictureTest, WritingAStillPrunesOtherCacheVersionsOfTheSameThemeAndSizeOnly) {
    FollowWorld world;
    const auto folder = DesktopPicture::folder();
    std::filesystem::create_directories(folder);
    // Only the first name shares both theme and size with the still written below and should go;
    // the second differs in size and the third in theme.
    for (const char* name : {"first-snow-v13-2880x1800.jpg", "first-snow-v14-1440x900.jpg", "golden-v13-2880x1800.jpg"}) {
        std::ofstream(folder / name) << "old";
    }
    EXPECT_EQ(DesktopPicture::stillURL(scene::Theme::named("first-snow"), 2880, 1800),
              folder / "first-snow-v16-2880x1800.jpg");

    // Four bytes a pixel make 20,736,000 bytes, which the int product still holds.
    std::vector<std::uint8_t> bgra(2880 * 1800 * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = 200;     // blue
        bgra[i + 1] = 40;  // green
        bgra[i + 2] = 10;  // red
        bgra[i + 3] = 0;   // unused: the picture must not come out transparent or black
    }
    ASSERT_TRUE(DesktopPicture::writeStill(bgra, 2880, 1800, folder / "first-snow-v16-2880x1800.jpg"));
    // The exact list also shows that no part file stays behind.
    EXPECT_EQ(platform::testing::TemporaryFolder::namesIn(folder),
              (std::vector<std::string>{"first-snow-v14-1440x900.jpg", "first-snow-v16-2880x1800.jpg",
                                        "golden-v13-2880x1800.jpg"}));
    QImage written(QString::fromStdString((folder / "first-snow-v16-2880x1800.jpg").string()));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.width(), 2880);
    const QColor pixel = written.pixelColor(100, 100);
    // JPEG is lossy, hence the margin of 6. Blue at 200 and red at 10 lie far enough apart that
    // swapped channels would fail.
    EXPECT_NEAR(pixel.blue(), 200, 6);
    EXPECT_NEAR(pixel.red(), 10, 6);

    // Sixteen bytes cover four pixels of the 5,184,000 claimed, so the write must refuse and leave
    // no file under that name.
    EXPECT_FALSE(DesktopPicture::writeStill(std::span(bgra).first(16), 2880, 1800, folder / "short-v14-1x1.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "short-v14-1x1.jpg"));
}

TEST(DesktopPictureTest, TwoScreensOfOneSizeWriteTheSameStillAtOnceAndBothSucceed) {
    FollowWorld world;
    const auto url = DesktopPicture::stillURL(scene::Theme::standard(), 640, 400);
    std::vector<std::uint8_t> bgra(640 * 400 * 4, 120);
    // Each host encodes on its own queue; a shared part file would let one writer rename the other's half-written
    // picture, or find its own part gone.
    for (int round = 0; round < 12; ++round) {
        // Both writers start each round without a finished still. In the first round there is
        // nothing to remove, which is no error.
        std::filesystem::remove(url);
        // Each thread writes its own flag and both are read only after the joins, so no lock is
        // needed.
        bool first = false, second = false;
        std::thread a([&] { first = DesktopPicture::writeStill(bgra, 640, 400, url); });
        std::thread b([&] { second = DesktopPicture::writeStill(bgra, 640, 400, url); });
        a.join();
        b.join();
        EXPECT_TRUE(first && second) << "round " << round;
        EXPECT_EQ(platform::testing::TemporaryFolder::namesIn(url.parent_path()),
                  std::vector<std::string>{url.filename().string()});
        // A picture that cannot be decoded is null and has width 0, so this catches a damaged file
        // that has the right name.
        EXPECT_EQ(QImage(QString::fromStdString(url.string())).width(), 640);
    }
}

} // namespace
} // namespace fernlow::wallpaper
