/*
 * Checks the shape of the two hand pictures pixel by pixel instead of comparing them with stored
 * images. A pixel counts as shown when it is not clear, whether fill or outline. A flood fill from
 * the hot spot is compared with the count of all shown pixels, which proves that a hand is one
 * piece. The neighbour checks rely on at() answering clear outside the picture.
 */
#include "Wallpaper/Pointer/HandCursors.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>

namespace fernlow::wallpaper {
namespace {

using Pixel = HandCursors::Pixel;
using Picture = HandCursors::Picture;

bool shows(const Picture& p, int x, int y) { return p.at(x, y) != Pixel::clear; }

int shownPixels(const Picture& p) {
    int count = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) count += shows(p, x, y);
    }
    return count;
}

// The shown pixels reachable from the hot spot through their four neighbours.
int reachable(const Picture& p) {
    std::vector<bool> seen(p.width * p.height, false);
    std::deque<std::pair<int, int>> queue{{p.hotX, p.hotY}};
    // The start is marked before the loop so that its neighbours do not queue it again. It is
    // counted without a look at its pixel, so the hot spot must itself be shown.
    seen[p.hotY * p.width + p.hotX] = true;
    int count = 0;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        ++count;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            int nx = x + dx;
            int ny = y + dy;
            // The order matters: a neighbour outside the picture is clear and ends the test before
            // its index into seen is used.
            if (!shows(p, nx, ny) || seen[ny * p.width + nx]) continue;
            // Marked when queued, not when taken out, or a pixel with two reached neighbours would
            // be counted twice.
            seen[ny * p.width + nx] = true;
            queue.emplace_back(nx, ny);
        }
    }
    return count;
}

int topRow(const Picture& p) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (shows(p, x, y)) return y;
        }
    }
    // An empty picture gives the row just past the last one.
    return p.height;
}

TEST(HandCursorsTest, EachHandIsOnePieceWithItsHotSpotInTheLight) {
    // Pointers keep the list from copying the pictures.
    for (const Picture* picture : {&HandCursors::openHand(), &HandCursors::closedHand()}) {
        const Picture& p = *picture;
        EXPECT_EQ(p.width, HandCursors::size);
        EXPECT_EQ(p.height, HandCursors::size);
        ASSERT_EQ(p.pixels.size(), static_cast<size_t>(p.width * p.height));
        EXPECT_EQ(p.at(p.hotX, p.hotY), Pixel::fill);
        // A stray pixel, or one joined only by a corner, would make the first count smaller.
        EXPECT_EQ(reachable(p), shownPixels(p));
        EXPECT_GT(shownPixels(p), 200);
    }
}

TEST(HandCursorsTest, AnOutlineRingsTheHandSoItReadsOnLightAndDark) {
    for (const Picture* picture : {&HandCursors::openHand(), &HandCursors::closedHand()}) {
        const Picture& p = *picture;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                if (p.at(x, y) != Pixel::fill) continue;
                SCOPED_TRACE(::testing::Message() << "light pixel " << x << ", " << y);
                EXPECT_TRUE(shows(p, x + 1, y) && shows(p, x - 1, y) && shows(p, x, y + 1) && shows(p, x, y - 1));
            }
        }
        // Nothing touches the picture's border, where the outline would be cut off.
        for (int i = 0; i < p.width; ++i) {
            // One index serves rows and columns because the pictures are square.
            EXPECT_FALSE(shows(p, i, 0) || shows(p, i, p.height - 1) || shows(p, 0, i) || shows(p, p.width - 1, i));
        }
    }
}

// Rows count downwards, so the higher hand has the smaller top row, here by more than six.
TEST(HandCursorsTest, TheOpenHandReachesHigherThanTheFist) {
    // Its fingers stretch upwards; curled into a fist they do not.
    EXPECT_LT(topRow(HandCursors::openHand()) + 6, topRow(HandCursors::closedHand()));
    EXPECT_EQ(HandCursors::openHand().at(-1, 5), Pixel::clear);
    EXPECT_EQ(HandCursors::openHand().at(5, HandCursors::size), Pixel::clear);
}

} // namespace
} // namespace fernlow::wallpaper
