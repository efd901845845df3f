/*
 * Checks the parts of the plate cache that need no GPU: file names, folders, pruning, compression
 * and bounded file reads. Pruning works on names and dates alone, so those tests write tiny dummy
 * files and set their ages by hand. The compression tests hold the decoder to the length the
 * caller expects, for sound, cut, damaged and foreign input. The cache root is shared static
 * state, so a test that sets it must also put it back.
 */
#include "Render/Bake/PlateCache.h"
#include "Render/Bake/PlateCodec.h"
#include "Render/Bake/PlateFiles.h"

#include "unit/Platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <zstd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fernlow::render {
namespace {

namespace fs = std::filesystem;

using platform::testing::TemporaryFolder;

// The temporary stream closes the file at the end of its statement. The date must be set after
// that, since a later flush would move it to the present.
void writeFile(const fs::path& file, std::string_view text, int minutesAgo) {
    std::ofstream(file) << text;
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

TEST(PlateCacheNames, BaseNameCarriesEverythingThatDecidesThePicture) {
    EXPECT_EQ(PlateCache::baseName({2880, 1800, 64, 7, false}, scene::Theme::golden()), "v16-2880x1800-p64-s7-golden");
    // This is a gallery bake, yet the name shows no sign of it; the folder keeps the two kinds
    // apart.
    EXPECT_EQ(PlateCache::baseName({800, 600, 2, 123, true}, scene::Theme::firstSnow()),
              "v16-800x600-p2-s123-first-snow-light1");
    EXPECT_EQ(PlateCache::baseName({1, 1, 64, 7, false}, scene::Theme::noel()), "v16-1x1-p64-s7-noel-light1");
    EXPECT_EQ(PlateCache::baseName({1, 1, 64, 7, false}, scene::Theme::meadowDusk()), "v16-1x1-p64-s7-meadow-dusk");
    // The third argument adds the "-whole" ending, so two sets with equal settings and theme can
    // lie side by side.
    EXPECT_EQ(PlateCache::baseName({1920, 1080, 64, 7, false}, scene::Theme::golden(), true),
              "v16-1920x1080-p64-s7-golden-whole");
}

TEST(PlateCacheNames, GalleryAndDesktopBakesLiveInTheirOwnFolders) {
    TemporaryFolder root;
    PlateCache::setRoot(root.path());
    const auto desktop = PlateCache::directory({100, 100, 64, 7, false});
    const auto gallery = PlateCache::directory({100, 100, 64, 7, true});
    // The root is put back before the first assertion, because a failing ASSERT returns at once
    // and would leave later tests with a deleted folder.
    PlateCache::setRoot(std::nullopt);
    ASSERT_TRUE(desktop && gallery);
    EXPECT_EQ(*desktop, root.path() / "plates");
    EXPECT_EQ(*gallery, root.path() / "plates-gallery");
    // Asking for the directory has also created it.
    EXPECT_TRUE(fs::is_directory(*desktop));
    EXPECT_TRUE(fs::is_directory(*gallery));
}

TEST(PlateCachePrune, KeepsTheFiveNewestGroupsAndDropsOtherVersions) {
    TemporaryFolder folder;
    const fs::path& dir = folder.path();
    // Six groups of the current version, the oldest first.
    for (int i = 0; i < 6; ++i) {
        const std::string base = "v16-100x100-p64-s7-theme" + std::to_string(i);
        // Ages run from 60 minutes for group 0 down to 55 for group 5. Without the blades file
        // written below, group 0 would be the one to go.
        writeFile(dir / (base + ".plate"), "p", 60 - i);
        writeFile(dir / (base + ".field"), "f", 60 - i);
    }
    // A group's date is its newest file: group 0 is refreshed by a recent blades file.
    writeFile(dir / "v16-100x100-p64-s7-theme0.blades", "b", 1);
    // Dated now, so its age cannot be what removes it; only the version prefix differs.
    writeFile(dir / "v13-100x100-p64-s7-golden.plate", "old", 0);
    writeFile(dir / "notes.txt", "keep", 100);
    // Temporary files are judged by age: this one is 100 minutes old and goes, while the fresh one
    // below stays.
    writeFile(dir / ".v16-100x100-p64-s7-theme2.plate.tmp-99999-3", "half", 100);
    // Another program's write in progress.
    writeFile(dir / ".v16-100x100-p64-s7-theme3.plate.tmp-99998-1", "half", 0);

    PlateCache::prune(dir, "v16-");

    EXPECT_FALSE(fs::exists(dir / "v13-100x100-p64-s7-golden.plate"));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    EXPECT_FALSE(fs::exists(dir / ".v16-100x100-p64-s7-theme2.plate.tmp-99999-3"));
    EXPECT_TRUE(fs::exists(dir / ".v16-100x100-p64-s7-theme3.plate.tmp-99998-1"));
    EXPECT_TRUE(fs::exists(dir / "v16-100x100-p64-s7-theme0.plate"));
    // Group 1 is now the oldest at 59 minutes, and its files go together.
    EXPECT_FALSE(fs::exists(dir / "v16-100x100-p64-s7-theme1.plate"));
    EXPECT_FALSE(fs::exists(dir / "v16-100x100-p64-s7-theme1.field"));
    for (int i = 2; i < 6; ++i) EXPECT_TRUE(fs::exists(dir / ("v16-100x100-p64-s7-theme" + std::to_string(i) + ".field")));
}

TEST(PlateCachePrune, LeavesAFolderThatCannotBeListedAlone) {
    // There is nothing to compare: the test passes when the call returns, and an exception
    // escaping from it would fail the test.
    PlateCache::prune("/nonexistent/fernlow/plates", "v16-");
}

TEST(PlateCodecRoundTrip, ExactLengthsOnly) {
    std::vector<std::uint8_t> bytes(10000);
    // The values repeat every 251 bytes, so the data compresses well while neighbouring bytes
    // still differ.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
    const auto packed = PlateCodec::compress(bytes);
    ASSERT_TRUE(packed);
    EXPECT_EQ(PlateCodec::decompressExactly(*packed, bytes.size()), bytes);
    EXPECT_FALSE(PlateCodec::decompressExactly(*packed, bytes.size() - 1));
    EXPECT_FALSE(PlateCodec::decompressExactly(*packed, bytes.size() + 1));
    EXPECT_EQ(PlateCodec::decompressAtMost(*packed, bytes.size() + 5), bytes);
    // A result over the bound is refused, not cut to the first 100 bytes.
    EXPECT_FALSE(PlateCodec::decompressAtMost(*packed, 100));

    std::vector<std::uint8_t> truncated(packed->begin(), packed->end() - 3);
    EXPECT_FALSE(PlateCodec::decompressExactly(truncated, bytes.size()));
    std::vector<std::uint8_t> garbage(200, 0x5A);
    EXPECT_FALSE(PlateCodec::decompressExactly(garbage, bytes.size()));
    EXPECT_FALSE(PlateCodec::decompressExactly({}, bytes.size()));
    std::vector<std::uint8_t> corrupted = *packed;
    corrupted[corrupted.size() / 2] ^= 0xFF;
    EXPECT_FALSE(PlateCodec::decompressExactly(corrupted, bytes.size())) << "the checksum catches a flipped byte";
}

TEST(PlateCodecRoundTrip, ALengthFarBelowTheBoundHoldsOnlyWhatItNeeds) {
    // The live blades are read with a bound of every blade slot, ten times what a meadow keeps; the bytes are held
    // for as long as the meadow is shown.
    const std::vector<std::uint8_t> bytes(4000, 3);
    const std::size_t bound = 1u << 24;
    const auto packed = PlateCodec::compress(bytes);
    ASSERT_TRUE(packed);
    const auto stated = PlateCodec::decompressAtMost(*packed, bound);
    ASSERT_TRUE(stated);
    EXPECT_EQ(*stated, bytes);
    // The size would be 4000 in either case; only the capacity shows whether the bound of 16777216
    // bytes was kept allocated.
    EXPECT_LT(stated->capacity(), 2 * bytes.size());

    // A stream that does not state its size is streamed into the whole bound, then let go of what it did not use.
    std::vector<std::uint8_t> unstated(ZSTD_compressBound(bytes.size()));
    ZSTD_CCtx* context = ZSTD_createCCtx();
    // zstd writes the content size into the frame by default when it is given the whole input in
    // one call, so the flag has to be turned off to reach the streaming path.
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
    const std::size_t written = ZSTD_compress2(context, unstated.data(), unstated.size(), bytes.data(), bytes.size());
    ZSTD_freeCCtx(context);
    ASSERT_FALSE(ZSTD_isError(written));
    // The buffer was sized for the worst case. Without the trim the decoder would see the unused
    // zero bytes after the frame.
    unstated.resize(written);
    const auto streamed = PlateCodec::decompressAtMost(unstated, bound);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(*streamed, bytes);
    EXPECT_LT(streamed->capacity(), 2 * bytes.size());
    EXPECT_FALSE(PlateCodec::decompressAtMost(unstated, bytes.size() - 1)) << "too long without a stated size";
}

TEST(PlateFilesRead, RefusesFilesOverTheLimit) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "x.plate";
    ASSERT_TRUE(PlateFiles::writeAtomically(file, std::vector<std::uint8_t>(100, 1)));
    EXPECT_EQ(PlateFiles::read(file, 100)->size(), 100u);
    // The limit is inclusive: 100 bytes pass at 100 and are refused at 99.
    EXPECT_FALSE(PlateFiles::read(file, 99));
    EXPECT_FALSE(PlateFiles::read(folder.path() / "missing", 100));
    EXPECT_TRUE(PlateFiles::touch(file));
    EXPECT_FALSE(PlateFiles::touch(folder.path() / "missing"));
}

} // namespace
} // namespace fernlow::render
