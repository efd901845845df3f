#pragma once

#include "App/Art/WelcomeArt.h"
#include "SceneBase/SheepLook.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace fernlow::app {

// The picture of a dressed sheep: the stored picture of its preset look, or, for a look with custom colours, a
// portrait made on demand. While a custom portrait is being made the stored picture of the look's preset key shows
// (its nearest preset wool, its flower and its scarf); a portrait made for an earlier custom look stays until the
// new one arrives, and one that arrives after a newer look was set is dropped. Main thread only.
class OutfitPortrait {
public:
    using Completion = std::function<void(std::optional<QImage>)>;
    // Makes the portrait of a look; may answer on any thread, and with nothing when it cannot.
    using Renderer = std::function<void(const scene::SheepLook&, std::stop_token, Completion)>;

    // Without a renderer (no GPU) custom looks are painted at once.
    OutfitPortrait(WelcomeArt& art, Renderer renderer);
    ~OutfitPortrait();
    OutfitPortrait(const OutfitPortrait&) = delete;
    OutfitPortrait& operator=(const OutfitPortrait&) = delete;

    // The process's portrait renderer on its own thread and GPU context.
    static Renderer gpuRenderer();

    const scene::SheepLook& look() const { return look_; }
    // Starts a new portrait when the look needs one; a look equal to the current one changes nothing.
    void setLook(const scene::SheepLook& look);
    QImage picture();
    bool hasRendered() const { return rendered_.has_value(); }

    // Told on the main thread when the picture changed.
    std::function<void()> onChange;

private:
    void request();
    void arrived(std::uint64_t generation, std::optional<QImage> image);

    WelcomeArt& art_;
    Renderer renderer_;
    scene::SheepLook look_;
    bool started_ = false;
    std::optional<QImage> rendered_;
    std::uint64_t generation_ = 0;
    std::stop_source stop_;
    std::shared_ptr<OutfitPortrait*> self_;
};

} // namespace fernlow::app
