#pragma once

#include "Frame/CloudKey.h"
#include "Render/Gpu/Texture.h"
#include "Frame/FrameData.h"
#include "Frame/Vectors.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace fernlow::render {

// Pictures of the back clouds in two offscreen sheets drawn for two nearby moments, so that between sheet moments a
// pictured cloud costs one textured quad a frame: the main pass copies it from both sheets, blended by time, instead
// of drawing it from its puffs. The cache decides what to draw and lays the sheets out; a Painter does the GPU work,
// so the rules run (and are tested) without a GPU. Main thread only.
class CloudPictureCache {
public:
    // Seconds of scene time between the two sheets.
    static constexpr float defaultAge = 0.25f;
    // The cloud clock runs this much per second of scene time (the simulation's cloud churn).
    static constexpr float cloudChurn = 0.012f;
    // A cloud whose look changed is drawn live until its look has held this long.
    static constexpr float settleTime = 0.2f;

    // A sheet texture: the GPU texture (none in tests that paint nothing) and its size.
    struct SheetTexture {
        std::shared_ptr<Texture> texture;
        int width = 0;
        int height = 0;
    };

    // Where one cloud lies in a sheet, in drawable pixels.
    struct Picture {
        std::int64_t look = 0;
        frame::float2 corner;
        frame::float2 origin;
        frame::float2 place;
    };

    struct Sheet {
        std::shared_ptr<const SheetTexture> texture;
        float time = 0;  // the scene time it was drawn for
        float scale = 1; // texels per drawable pixel
        std::map<std::int64_t, Picture> clouds;
    };

    // One cloud's copy from the two sheets, as the blit stage reads it.
    struct Blit {
        frame::float4 rect;
        frame::float4 shift;
        frame::float4 mix;
    };
    static_assert(sizeof(Blit) == 48);

    // count consecutive back clouds from cloud index `cloud`, whose blits start at index `first`.
    struct Run {
        int cloud = 0;
        int first = 0;
        int count = 0;

        friend bool operator==(const Run&, const Run&) = default;
    };

    // One cloud of a sheet drawing: its 32-byte sheet block, its scissor rows and the cloud record it draws.
    struct Slot {
        int instance = 0;
        frame::float4 sheetMap;
        frame::float4 sheetClock;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    struct SheetDrawing {
        const SheetTexture* texture = nullptr;
        std::vector<Slot> slots;
    };

    class Painter {
    public:
        virtual ~Painter() = default;
        // A new sheet texture (shader read and render target, sRGB, private); allocation failure is fatal.
        virtual std::shared_ptr<const SheetTexture> makeSheet(int width, int height) = 0;
        // Clears the sheet and draws its slots; false when no pass could be encoded.
        virtual bool draw(const SheetDrawing& drawing) = 0;
    };

    struct Options {
        bool keepsPictures = true;
        float age = defaultAge;
    };

    CloudPictureCache() = default;

    // Updates the sheets for the frame's first `backClouds` clouds; true when pictures are used this frame.
    bool refresh(const frame::FrameData& frame, int backClouds, Painter& painter, Options options);
    bool refresh(const frame::FrameData& frame, int backClouds, Painter& painter) {
        return refresh(frame, backClouds, painter, Options{});
    }

    // The copies for the main pass: fills blits() and gives the runs, in cloud order. Empty unless both sheets have
    // a texture.
    std::vector<Run> prepareBlits(const frame::FrameData& frame, int backClouds);
    std::span<const Blit> blits() const { return blits_; }

    const Sheet& earlier() const { return earlier_; }
    const Sheet& later() const { return later_; }
    const std::vector<frame::CloudKey>& settledKeys() const { return settledKeys_; }
    bool tracks(std::int64_t cloudId) const { return cloudLooks_.count(cloudId) > 0; }

    // Drops both sheets and all bookkeeping (when pictures stop being used).
    void reset();

private:
    struct Seen {
        std::int64_t look = 0;
        float since = 0;
    };

    bool matches(const Sheet& sheet, std::span<const int> list, const frame::FrameData& frame) const;
    void drawSheet(Sheet& sheet, std::span<const int> list, float moment, const frame::FrameData& frame,
                   Painter& painter);

    Sheet earlier_;
    Sheet later_;
    std::vector<frame::CloudKey> settledKeys_;
    std::vector<Blit> blits_;
    std::map<std::int64_t, Seen> cloudLooks_;
    bool drawFailed_ = false;
};

} // namespace fernlow::render
