#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "Platform/Defaults.h"
#include "Wallpaper/Pacing/DesktopCoverage.h"

#include <cmath>

namespace fernlow::wallpaper {

namespace {

// How long a lifted, carried or dropped file keeps the meadow at its active frame rate, seconds.
constexpr double liftedBusy = 3;
constexpr double carriedBusy = 2;
constexpr double droppedBusy = 4;
// While a file is carried, the window list under it is read at most this often.
constexpr double carryProbeInterval = 0.15;

} // namespace

std::string ScreenHost::filesKey(scene::float2 size) {
    return "files." + std::to_string(static_cast<long long>(size.x)) + "x" +
           std::to_string(static_cast<long long>(size.y));
}

std::vector<scene::float2> ScreenHost::rememberedFiles(scene::float2 size, const platform::Defaults& defaults) {
    std::optional<platform::DefaultsValue::Array> stored = defaults.array(filesKey(size));
    if (!stored) return {};
    std::vector<double> numbers;
    for (const platform::DefaultsValue& value : *stored) {
        if (const double* d = value.get<double>(); d && std::isfinite(*d)) {
            numbers.push_back(*d);
        } else if (const std::int64_t* i = value.get<std::int64_t>()) {
            numbers.push_back(static_cast<double>(*i));
        } else {
            // One foreign element (or a NaN or an infinity, which no screen point is) makes the whole entry
            // unreadable; the next lift or drop writes it afresh.
            return {};
        }
    }
    std::vector<scene::float2> points;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
        points.push_back({static_cast<float>(numbers[i]), static_cast<float>(numbers[i + 1])});
    }
    return points;
}

void ScreenHost::rememberFiles() {
    platform::DefaultsValue::Array flat;
    for (scene::float2 p : sim_->keptFiles()) {
        flat.emplace_back(static_cast<double>(p.x));
        flat.emplace_back(static_cast<double>(p.y));
    }
    env_.userDefaults().set(filesKey(pointSize_), std::move(flat));
}

bool ScreenHost::takesFiles() const { return !notes_ && interactive_ && revealed_ && !invalidated_; }

bool ScreenHost::fileOverDesktop(Point p) { return !env_.coverage || env_.coverage->isDesktopUnderDrag(p); }

void ScreenHost::fileLifted(Point from) {
    if (!takesFiles() || pace_.isStopped()) return;
    if (!screen_.contains(from) || !fileOverDesktop(from)) return;
    sim_->fileLifted(PointerTracker::scenePoint(from, screen_.frame));
    fileInside_ = true;
    // The lifted file no longer rests where it was.
    rememberFiles();
    const double now = mediaNow();
    activeUntil_ = now + liftedBusy;
    updateFrameRate(now);
}

void ScreenHost::fileCarried(Point to, double now) {
    if (!takesFiles() || pace_.isStopped()) return;
    if (screen_.contains(to)) {
        // 0 stands for "not yet probed during this drag", whatever the clock reads.
        if (fileCheckedAt_ == 0 || now - fileCheckedAt_ > carryProbeInterval) {
            fileOnDesktop_ = fileOverDesktop(to);
            fileCheckedAt_ = now;
        }
        if (fileOnDesktop_) {
            fileInside_ = true;
            sim_->fileCarried(PointerTracker::scenePoint(to, screen_.frame));
            activeUntil_ = now + carriedBusy;
            updateFrameRate(now);
            return;
        }
    }
    // Off this screen or over a window: the scene hears once that the file left.
    if (fileInside_) {
        fileInside_ = false;
        sim_->fileCarried(std::nullopt);
    }
}

void ScreenHost::fileAbandoned() {
    // A file this scene carries would keep it busy for good unless it hears that the file left.
    if (fileInside_) sim_->fileDropped(std::nullopt);
    fileInside_ = false;
    fileCheckedAt_ = 0;
}

void ScreenHost::fileDropped(Point at) {
    if (!takesFiles()) {
        fileAbandoned();
        return;
    }
    const bool on = !pace_.isStopped() && screen_.contains(at) && fileOverDesktop(at);
    if (on) {
        sim_->fileDropped(PointerTracker::scenePoint(at, screen_.frame));
    } else if (fileInside_) {
        sim_->fileDropped(std::nullopt);
    }
    fileInside_ = false;
    fileCheckedAt_ = 0;
    if (!on) return;
    rememberFiles();
    const double now = mediaNow();
    activeUntil_ = now + droppedBusy;
    updateFrameRate(now);
}

} // namespace fernlow::wallpaper
