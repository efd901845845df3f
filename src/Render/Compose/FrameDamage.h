#pragma once

#include "Frame/GpuRecords.h"
#include "Frame/StackItem.h"
#include "Render/Compose/FieldTiles.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace fernlow::render {

class Texture;

// What changed on a retained target between two frames, worked out from the frames' records: the boxes every
// drawn record can reach this frame and the last (a sheep that walked is repainted where it stood and where it
// stands), the plate grid's tiles a moving cloud shadow passes over, and the grass the breeze moves when its clock
// steps. The plate under everything else stands still, so a frame composes only these parts over what the target
// holds. The parts are a few rectangles on a grid of cells, since each one repeats the frame's draws under its
// scissor. Main thread only.
class FrameDamage {
public:
    // Pixels of the target, top row first.
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    // A box in pixels that a record's vertex stage keeps within, corners as floats.
    struct Box {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    // The parts are made of square cells, about a thirty-second of the target's height (the rasteriser's tiles on a
    // desktop screen); scattered damage takes cells twice as large until its runs are few enough to gather. At most
    // mostParts parts a frame.
    static constexpr int largestCell = 128;
    static int cellFor(int height) { return std::clamp(height / 32, 8, 32); }
    static constexpr int mostParts = 12;
    // A frame whose damage covers more of its cells than this is composed whole: the parts would save little and
    // cost their repeated draws.
    static constexpr float wholeShare = 0.6f;

    // `tileColumns`: grid columns in one tile of the compositor's plate grid.
    explicit FrameDamage(int tileColumns) : tileColumns_(tileColumns) {}

    // The boxes of the records, as their vertex stages place them (sheepBandsVS, cloudVS, glowVS, spriteVS, treeVS).
    // Nothing for a record whose numbers are not finite: such a frame is composed whole.
    static std::optional<Box> of(const frame::SheepInstance& sheep);
    static std::optional<Box> of(const frame::CloudInstance& cloud);
    static std::optional<Box> of(const frame::GlowInstance& glow);
    static std::optional<Box> of(const frame::SpriteInstance& sprite);
    // The tree's picture rectangle (pixels) leaning by bend.z at its top.
    static std::optional<Box> ofTree(const frame::float4& rect, const frame::float4& bend);

    // The boxes as at most `most` rectangles of whole cells inside a target of width x height; nothing when they
    // cover more than wholeShare of it (or are too scattered to gather cheaply), which means the whole target.
    static std::optional<std::vector<Rect>> parts(std::span<const Box> boxes, int width, int height,
                                                  int most = mostParts, int cell = 0);

    // What a frame gives the damage to go by, besides the boxes of its records.
    struct Frame {
        const Texture* target = nullptr;
        int width = 0;
        int height = 0;
        // The meadow's textures: another plate set (a new theme, a draft's finished plates) is a whole frame.
        // Held weakly and compared as owners, so that a new set made where a released one was is not taken for it.
        std::weak_ptr<Texture> plate;
        std::weak_ptr<Texture> field;
        std::weak_ptr<Texture> sunlight;
        // The trickling region the frame is limited to, when there is one.
        std::optional<Rect> region;
        // A frame with a visit (its glass blurs all of it) or anything the boxes do not bound is whole.
        bool whole = false;
        // The lanes of the uniforms the plate's stages read (the rest only reach the records' own boxes).
        std::array<float, 8> plateKey{};
        // The cloud shadows laid over the plate grid (cloudShadow, how many, their tint and strength).
        std::array<frame::float4, 8> shadows{};
        int shadowCount = 0;
        frame::float4 shadowTint{};
        // The breeze block of the plate grid's vertex stage and the wind's direction it reads.
        std::array<float, 6> breeze{};
        // The grid's first row (the sky above it is plate alone).
        int skyRows = 0;
        // The boxes of the records whose stages move with the clock (clouds, sprites, the tree): always damage.
        std::vector<Box> boxes;
        // The sheep and the glows, whose pixels follow from their records alone (and, for the sheep, the light
        // lanes below): one that stays as it was is not drawn again unless something else changes under it.
        std::vector<frame::SheepInstance> sheep;
        std::vector<Box> sheepBoxes;
        std::vector<frame::GlowInstance> glows;
        std::vector<Box> glowBoxes;
        std::array<frame::float4, 5> sheepLight{};
        // The draw order: the stack and the counts that split the records into layers.
        std::vector<frame::StackItem> stack;
        std::array<int, 6> layers{};
    };

    // The parts of the target the frame changes since the last frame drawn into the same target; nothing for a
    // whole frame (the first, and after anything the records do not show, such as a new plate set or size). The
    // frame becomes the one the next is compared with. `field` is read back once per plate set for the tiles.
    std::optional<std::vector<Rect>> next(Frame frame, const std::shared_ptr<Texture>& field);
    // The next frame is whole, whatever it changes.
    void forget() { last_.reset(); }

    // The tiles of the field last read, for the plate grid's parts.
    const FieldTiles& tiles() const { return tiles_; }
    // After a frame in parts: whether its shadows were worked out per tile, and whether one may reach the tile (a
    // grid row and a tile of it); the plate alone draws the tiles none reaches.
    bool knowsShadows() const { return !shadowedTiles_.empty(); }
    bool shadowReaches(int row, int tile) const {
        if (row < 0 || row >= tiles_.rows() || tile < 0 || tile >= tiles_.across()) return true;
        return shadowedTiles_[static_cast<std::size_t>(row) * static_cast<std::size_t>(tiles_.across()) +
                              static_cast<std::size_t>(tile)] != 0;
    }

    // The box of a plate grid tile (grid row, tile) in a target of width x height pixels.
    static Box tileBox(const FieldTiles& tiles, int row, int tile, int width, int height, int skyRows);

private:
    void tilesFor(const std::shared_ptr<Texture>& field);

    int tileColumns_;
    std::optional<Frame> last_;
    FieldTiles tiles_;
    std::weak_ptr<Texture> tilesField_;
    std::vector<std::uint8_t> shadowedTiles_;
};

} // namespace fernlow::render
