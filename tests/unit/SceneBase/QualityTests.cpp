/*
 * Checks each Quality level against one table of raw words, frame rates and titles, then checks
 * that near misses of the raw words do not parse. Titles are read under a temporary AppLanguage
 * override, one language at a time.
 */
#include "SceneBase/Quality.h"

#include "SceneBase/AppLanguage.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

struct QualityRow {
    Quality quality;
    std::string_view raw;
    int ambient;
    int active;
    std::string_view chinese;
    std::string_view english;
};

// Rows must stand in the order of allQualities, because the test pairs the two by index.
constexpr QualityRow rows[] = {
    {Quality::saver, "saver", 20, 30, "省电", "Power Saver"},
    {Quality::balanced, "balanced", 30, 60, "均衡（推荐）", "Balanced (Recommended)"},
    {Quality::smooth, "smooth", 60, 60, "流畅", "Smooth"},
};

TEST(Quality, EveryLevelHasItsWordRatesAndTitles) {
    // This must stop the test on a mismatch, or the loop could index past allQualities.
    ASSERT_EQ(allQualities.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const QualityRow& row = rows[i];
        EXPECT_EQ(allQualities[i], row.quality);
        EXPECT_EQ(rawValue(row.quality), row.raw);
        EXPECT_EQ(qualityFromRawValue(row.raw), row.quality);
        EXPECT_EQ(ambientFPS(row.quality), row.ambient) << row.raw;
        EXPECT_EQ(activeFPS(row.quality), row.active) << row.raw;
        {
            // The block ends this override's lifetime before the Chinese one is created.
            AppLanguage::Override english("en");
            EXPECT_EQ(title(row.quality), row.english);
        }
        {
            AppLanguage::Override chinese("zh-Hans");
            EXPECT_EQ(title(row.quality), row.chinese);
        }
    }
}

TEST(Quality, OnlyTheExactRawWordsParse) {
    for (std::string_view raw : {"", "Saver", "SMOOTH", " balanced", "balanced ", "power saver", "fast"}) {
        EXPECT_FALSE(qualityFromRawValue(raw).has_value()) << "'" << raw << "'";
    }
}

} // namespace
} // namespace fernlow::scene
