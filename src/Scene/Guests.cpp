#include "Scene/Guests.h"

#include <utility>

namespace fernlow::scene {

Guests::Guests(float2 size, const Camera& camera, std::uint64_t seed)
    : size(size), camera(camera), rng(seed ^ seedMix) {}

// Until desktop files are followed over the meadow no event makes a mark, so the marks stay empty; the queries
// below then answer exactly as they would over a meadow without files.

bool Guests::isLively() const { return false; }
void Guests::lifted(float2) {}
void Guests::carried(std::optional<float2>) {}
void Guests::dropped(std::optional<float2>) {}
std::vector<float2> Guests::kept() const { return {}; }
void Guests::restore(const std::vector<float2>&) {}
void Guests::step(float) {}

std::vector<Guests::News> Guests::takeNews() { return std::exchange(news, {}); }

std::optional<Guests::Mark> Guests::mark(int) const { return std::nullopt; }
std::optional<Guests::Passing> Guests::carriedPast(float2) const { return std::nullopt; }
bool Guests::blocks(float2) const { return false; }
float2 Guests::shove(float2) const { return {0, 0}; }
std::optional<float2> Guests::beside(const Mark&, float) const { return std::nullopt; }

void Guests::fill(frame::FrameUniforms&, std::optional<std::pair<float2, float>>) const {}
std::vector<frame::SpriteInstance> Guests::sprites(float, const std::vector<float3>&) const { return {}; }

} // namespace fernlow::scene
