/*
 * Supplies the picture for a look, either a stored one at once or a custom portrait that may come
 * later from another thread. setLook leads to request, which cancels the previous job and then
 * clears, paints or orders the portrait; an ordered one returns through the main run loop to
 * arrived. A generation number drops outdated answers, and a weak pointer drops those that outlive
 * the object. Listeners of onChange fetch the result with picture.
 */
#include "App/Portraits/OutfitPortrait.h"

#include "App/Art/WelcomeArtwork.h"
#include "Platform/RunLoop.h"
#include "Render/Portraits/CustomPortraits.h"

namespace fernlow::app {

OutfitPortrait::OutfitPortrait(WelcomeArt& art, Renderer renderer)
    : art_(art), renderer_(std::move(renderer)), self_(std::make_shared<OutfitPortrait*>(this)) {}

OutfitPortrait::~OutfitPortrait() { stop_.request_stop(); }

OutfitPortrait::Renderer OutfitPortrait::gpuRenderer() {
    return [](const scene::SheepLook& look, std::stop_token stop, Completion done) {
        render::CustomPortraits::shared().image(look, stop, [done](std::optional<render::PortraitImage> portrait) {
            // The image below reads width * height * 4 bytes straight from the buffer, so 200 by
            // 300 must come with exactly 240000.
            if (!portrait || portrait->width <= 0 || portrait->height <= 0 ||
                portrait->rgba.size() != std::size_t(portrait->width) * portrait->height * 4) {
                done(std::nullopt);
                return;
            }
            QImage image(portrait->rgba.data(), portrait->width, portrait->height, portrait->width * 4,
                         QImage::Format_RGBA8888_Premultiplied);
            // The image only borrows the portrait's pixels; the copy owns its own and can outlive
            // this callback.
            done(image.copy());
        });
    };
}

void OutfitPortrait::setLook(const scene::SheepLook& look) {
    // started_ lets the first call through even if its look equals the default one.
    if (started_ && look == look_) return;
    started_ = true;
    look_ = look;
    request();
}

QImage OutfitPortrait::picture() {
    if (look_.needsPortrait() && rendered_) return *rendered_;
    return art_.image(look_.portrait());
}

void OutfitPortrait::request() {
    stop_.request_stop();
    // A stopped source stays stopped, so the next job needs a fresh one.
    stop_ = std::stop_source();
    // Counted up even when no render follows, so that a late answer for an earlier custom look no
    // longer matches.
    const std::uint64_t generation = ++generation_;
    if (!look_.needsPortrait()) {
        rendered_.reset();
        if (onChange) onChange();
        return;
    }
    if (!renderer_) {
        rendered_ = WelcomeArtwork::sheep(look_);
        if (onChange) onChange();
        return;
    }
    // The look has already changed, so the stored picture may differ before the portrait arrives.
    if (onChange) onChange();
    std::weak_ptr<OutfitPortrait*> weak = self_;
    renderer_(look_, stop_.get_token(), [weak, generation](std::optional<QImage> image) {
        platform::RunLoop::main().post([weak, generation, image = std::move(image)]() mutable {
            if (auto self = weak.lock()) (*self)->arrived(generation, std::move(image));
        });
    });
}

void OutfitPortrait::arrived(std::uint64_t generation, std::optional<QImage> image) {
    if (generation != generation_) return;
    // Nothing came back (no renderer could be made): the program paints the look itself instead.
    rendered_ = image ? std::move(*image) : WelcomeArtwork::sheep(look_);
    if (onChange) onChange();
}

} // namespace fernlow::app
