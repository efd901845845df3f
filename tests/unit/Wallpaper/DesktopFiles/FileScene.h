/*
 * Logs each lift, carry and drop with its point, in the order a host delivers them, and keeps a
 * list of resting points that drops extend and lifts shorten. Restored points are recorded apart
 * and do not join the resting ones.
 */
#pragma once

#include "unit/Wallpaper/Hosting/HostingTestSupport.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace fernlow::wallpaper::testing {

// A scene that records the file events its host hands it and keeps the dropped files as resting ones.
class FileScene : public testing::FakeScene {
public:
    enum class Kind { lifted, carried, dropped };
    struct Heard {
        Kind kind;
        std::optional<scene::float2> point;
        friend bool operator==(const Heard&, const Heard&) = default;
    };

    void fileLifted(scene::float2 from) override {
        heard.push_back({Kind::lifted, from});
        // Removes every equal point, so two files dropped on one spot both go with a single lift.
        std::erase(kept, from);
    }
    void fileCarried(std::optional<scene::float2> to) override { heard.push_back({Kind::carried, to}); }
    void fileDropped(std::optional<scene::float2> at) override {
        heard.push_back({Kind::dropped, at});
        // A drop without a point is still heard but leaves no file resting.
        if (at) kept.push_back(*at);
    }
    std::vector<scene::float2> keptFiles() const override { return kept; }
    void restoreFiles(const std::vector<scene::float2>& points) override { restored = points; }

    std::vector<Heard> heard;
    std::vector<scene::float2> kept;
    std::vector<scene::float2> restored;
};

} // namespace fernlow::wallpaper::testing
