#include "unit/App/AppTestSupport.h"

#include "App/Art/CompanionFlower.h"
#include "App/Portraits/SheepPortrait.h"
#include "App/Portraits/SheepPortraitMeadow.h"
#include "App/Portraits/SheepPortraitPainter.h"
#include "SceneBase/Theme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::app {
namespace {

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage flower(int w, int h, int index, double seconds, double peak) {
    QImage image = canvas(w, h);
    QPainter p(&image);
    CompanionFlower::paint(p, w, h, index, seconds, peak);
    return image;
}

// The topmost row holding any drawn pixel, or the height when none does.
int topmostInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 20) return y;
        }
    }
    return image.height();
}

TEST(CompanionFlower, StemLeavesAndScaleFollowTheirNumbers) {
    struct Case {
        double seconds, peak, stem;
        std::array<bool, 3> leaves;
    };
    const Case cases[] = {
        {0, 60, 0, {false, false, false}},      // the tuft alone
        {1, 1, 115, {true, true, true}},        // full height
        {1, 0, 115, {true, true, true}},        // a peak of 0 counts as 1
        {30, 60, 68.5, {true, true, false}},    // 30 s in a week whose peak is a minute
        {8.0 / 93, 1, 30, {false, false, false}},
        {10.0 / 93, 1, 32, {true, false, false}},
        {23.0 / 93, 1, 45, {true, true, false}},
        {51.0 / 93, 1, 73, {true, true, true}},
    };
    for (const Case& c : cases) {
        const auto layout = CompanionFlower::layout(52, 144, c.seconds, c.peak);
        EXPECT_NEAR(layout.stemHeight, c.stem, 1e-9) << c.seconds;
        EXPECT_EQ(layout.leaves, c.leaves) << c.seconds;
    }
    EXPECT_DOUBLE_EQ(CompanionFlower::layout(36, 52, 1, 1).scale, 52.0 / 144);
    EXPECT_DOUBLE_EQ(CompanionFlower::layout(26, 144, 1, 1).scale, 0.5);
    // Leaves grow with the stem up to 55 units; the third is smaller.
    EXPECT_NEAR(CompanionFlower::layout(52, 144, 1, 1).leafScale[0], 1.0, 1e-12);
    EXPECT_NEAR(CompanionFlower::layout(52, 144, 1, 1).leafScale[2], 0.7, 1e-12);
    EXPECT_NEAR(CompanionFlower::layout(52, 144, 22.0 / 93, 1).leafScale[0], 44.0 / 55, 1e-12);
}

TEST(CompanionFlower, DrawsTheTuftAloneWithoutTimeAndTheHeadAtTheStemTip) {
    testing::application();
    // Without time only the tuft shows: nothing above its 12 units over the foot (3 points above the bottom).
    const QImage bare = flower(52, 144, 0, 0, 60);
    EXPECT_GE(topmostInk(bare), 144 - 3 - 12 - 2);
    EXPECT_EQ(bare, flower(52, 144, 4, 0, 1)) << "whatever the other values";

    // A full-height flower: the centre of its head stands at the stem tip (lean 4 for variety 0).
    const QImage full = flower(52, 144, 0, 1, 1);
    const QColor centre = full.pixelColor(26 + 4, 144 - 3 - 115);
    EXPECT_NEAR(centre.red(), 0xCA, 40);
    EXPECT_NEAR(centre.green(), 0x82, 40);
    // The petals reach about 17 units around it.
    EXPECT_LT(topmostInk(full), 144 - 3 - 115 - 12);
    // Half the peak's time gives a shorter flower.
    EXPECT_GT(topmostInk(flower(52, 144, 0, 30, 60)), topmostInk(full) + 30);
}

class SheepPictures : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        SheepPortraitPainter::setRenderer(nullptr);
        SheepPortraitPainter::reset();
    }
};

double saturation(const QImage& image) {
    double total = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200) total += c.hsvSaturationF() * c.alpha();
        }
    }
    return total;
}

QImage portrait(const scene::SheepLook& look, double size, bool dim) {
    QImage image = canvas(static_cast<int>(size), static_cast<int>(std::ceil(size * 1.08)));
    QPainter p(&image);
    WoolPortrait::paint(p, look, size, dim);
    return image;
}

TEST_F(SheepPictures, DimmedPortraitIsTheSamePictureDesaturated) {
    const scene::SheepLook look(scene::SheepLook::Wool::peach, scene::FlowerKind::redTulip, true);
    const QImage bright = portrait(look, 120, false);
    const QImage dim = portrait(look, 120, true);
    ASSERT_GT(saturation(bright), 0);
    EXPECT_NEAR(saturation(dim) / saturation(bright), 0.55, 0.12);
    // Same shape: the same pixels are covered.
    for (int y = 0; y < bright.height(); y += 3) {
        for (int x = 0; x < bright.width(); x += 3) {
            ASSERT_EQ(qAlpha(bright.pixel(x, y)), qAlpha(dim.pixel(x, y))) << x << "," << y;
        }
    }
}

TEST_F(SheepPictures, RenderedPortraitReplacesTheDrawingOnceItArrives) {
    std::function<void(std::optional<QImage>)> pending;
    int asked = 0;
    SheepPortraitPainter::setRenderer([&](const scene::SheepLook&, std::function<void(std::optional<QImage>)> done) {
        ++asked;
        pending = std::move(done);
    });
    const scene::SheepLook look;
    int ready = 0;
    const QImage first = SheepPortraitPainter::picture(look, [&] { ++ready; });
    SheepPortraitPainter::picture(look, [&] { ++ready; });
    EXPECT_EQ(asked, 1) << "one render per look";
    EXPECT_EQ(first, SheepPortraitPainter::drawing(look));
    QImage rendered(40, 30, QImage::Format_ARGB32_Premultiplied);
    rendered.fill(QColor(10, 200, 30));
    pending(rendered);
    EXPECT_EQ(ready, 2);
    EXPECT_EQ(SheepPortraitPainter::picture(look), rendered);

    // A failed render leaves the drawing, tells nobody, and a later ask tries again.
    const scene::SheepLook other(scene::SheepLook::Wool::sky, std::nullopt, false);
    SheepPortraitPainter::picture(other, [&] { ++ready; });
    pending(std::nullopt);
    EXPECT_EQ(ready, 2);
    EXPECT_EQ(SheepPortraitPainter::picture(other), SheepPortraitPainter::drawing(other));
    EXPECT_EQ(asked, 3);
}

TEST_F(SheepPictures, RenderedSheepIsPlacedWhereTheDrawingsStand) {
    // A rendered sheep filling most of its picture, off centre.
    QImage rendered(864, 672, QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::transparent);
    {
        QPainter p(&rendered);
        p.fillRect(QRect(20, 40, 640, 620), QColor(200, 120, 130));
    }
    const QImage fitted = SheepPortraitPainter::fit(rendered);
    ASSERT_EQ(fitted.size(), rendered.size());
    // Standing on the drawings' ground line, centred, inside their box.
    EXPECT_GT(qAlpha(fitted.pixel(432, 555)), 200);
    EXPECT_EQ(qAlpha(fitted.pixel(432, 565)), 0);
    EXPECT_EQ(qAlpha(fitted.pixel(260, 400)), 0);
    EXPECT_EQ(qAlpha(fitted.pixel(604, 400)), 0);
    EXPECT_EQ(qAlpha(fitted.pixel(432, 180)), 0);
    // An empty picture stays as it is.
    QImage empty(10, 8, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(SheepPortraitPainter::fit(empty), empty);
}

QImage meadow(int w, int h, const scene::Theme& theme, std::optional<scene::SheepLook> partner = std::nullopt) {
    QImage image = canvas(w, h);
    QPainter p(&image);
    MeadowPortrait::paint(p, w, h, scene::SheepLook(), theme, false, partner);
    return image;
}

const scene::Theme& theme(std::string_view id) {
    for (const scene::Theme& t : scene::Theme::all()) {
        if (t.id == id) return t;
    }
    return scene::Theme::standard();
}

TEST_F(SheepPictures, MeadowPaletteFollowsTheTheme) {
    EXPECT_EQ(MeadowPortrait::palette(theme("noel")).skyTop, 0x233457u);
    EXPECT_EQ(MeadowPortrait::palette(theme("noel")).sun, 0xFFF3D5u);
    EXPECT_EQ(MeadowPortrait::palette(theme("golden")).hillA, 0xA9BF91u);
    EXPECT_EQ(MeadowPortrait::palette(theme("first-snow")).hillA, 0xB7CBDCu);
    EXPECT_EQ(MeadowPortrait::palette(theme("meadow-dusk")).hillC, 0xB2AF68u);
    EXPECT_EQ(MeadowPortrait::palette(theme("snow-dusk")).skyBottom, 0xFFDDA4u);
    EXPECT_EQ(MeadowPortrait::palette(theme("golden")).sun, 0xFFE39Du);
}

TEST_F(SheepPictures, MeadowScalesFromItsTopLeftCornerAndLeavesCloudsUnclipped) {
    const QImage whole = meadow(258, 170, theme("golden"));
    const QImage half = meadow(129, 170, theme("golden"));
    // Half scale from the top-left corner: the lower half of the frame stays empty.
    EXPECT_EQ(topmostInk(half.copy(0, 90, 129, 80)), 80);
    EXPECT_GT(qAlpha(half.pixel(64, 60)), 200);
    // The sky fills the outline, the corners outside it stay clear, and the cloud over the left edge is not cut.
    EXPECT_EQ(qAlpha(whole.pixel(2, 165)), 0);
    EXPECT_EQ(qAlpha(whole.pixel(255, 3)), 0);
    const QColor cloud = whole.pixelColor(35, 30);
    EXPECT_GT(cloud.alpha(), 200);
    EXPECT_GT(cloud.lightness(), 220);
}

TEST_F(SheepPictures, SnowTakesTheFlowersAwayAndNoelLightsStars) {
    // The flower of index 5 stands at (207, 110) in the grass; under snow the grass there is bare.
    auto flowerPixels = [](const QImage& image) {
        int red = 0;
        for (int y = 80; y < 140; ++y) {
            for (int x = 195; x < 220; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 150 && c.blue() < 120) ++red;
            }
        }
        return red;
    };
    EXPECT_GT(flowerPixels(meadow(258, 170, theme("golden"))), 0);
    EXPECT_EQ(flowerPixels(meadow(258, 170, theme("first-snow"))), 0);
    // Christmas Eve: a night sky whatever the other flags say.
    const QColor sky = meadow(258, 170, theme("noel")).pixelColor(120, 20);
    EXPECT_LT(sky.lightness(), 110);
}

TEST_F(SheepPictures, PartnerStandsOnTheRightAndTheUsersSheepMovesLeft) {
    const scene::SheepLook partner(scene::SheepLook::Wool::lilac, scene::FlowerKind::blueStar, false);
    const QColor wool = QColor::fromRgb(QRgb(0xFF000000u | partner.woolColor()));
    auto woolPixels = [&](const QImage& image, int left, int right) {
        int count = 0;
        for (int y = 50; y < 120; ++y) {
            for (int x = left; x < right; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - wool.red()) < 18 && std::abs(c.green() - wool.green()) < 18 &&
                    std::abs(c.blue() - wool.blue()) < 18)
                    ++count;
            }
        }
        return count;
    };
    const QImage alone = meadow(258, 170, theme("golden"));
    const QImage pair = meadow(258, 170, theme("golden"), partner);
    EXPECT_EQ(woolPixels(alone, 150, 200), 0);
    EXPECT_GT(woolPixels(pair, 150, 200), 50);
    EXPECT_EQ(woolPixels(pair, 60, 110), 0) << "the user's own sheep is ivory";
}

} // namespace
} // namespace fernlow::app
