/*
 * Builds one frame of draw data from the simulation's current state. World positions go through
 * the camera to screen points and are then multiplied by the scale s to give output pixels. Marks
 * in the snow are written first, as plain sprites. Sheep, tree, snowball, powder and star are then
 * gathered in one list, sorted from far to near and written out, with the stack recording how runs
 * of sheep and sprites alternate. Glows are collected last, in a list of their own that takes no
 * part in the sort.
 */
#include "SceneBase/Terrain.h"
#include "Scene/SnowScene/ChristmasSimulation.h"
#include "Scene/Live/FrameLanes.h"
#include "Scene/Pasture/Simulation.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace fernlow::scene {

namespace {

// One item of the depth-sorted middle of the frame.
using Stander = std::variant<frame::SheepInstance, frame::SpriteInstance, std::monostate>;

struct Item {
    float depth = 0;
    // monostate stands for the tree. It has its own record in data.tree, so here it only needs a
    // place in the order.
    Stander what;
};

// Extends the last stack entry when it is of the same kind and ends where the new record begins.
void stackUp(std::vector<frame::StackItem>& stack, frame::StackItem::Kind kind, int index) {
    // upper is exclusive. Sprites 5 and 6 arriving in a row become one entry {sprites, 5, 7}; a
    // sheep between them would close the first run and start a new one.
    if (!stack.empty() && stack.back().kind == kind && stack.back().upper == index) {
        stack.back().upper = index + 1;
        return;
    }
    stack.push_back({kind, index, index + 1});
}

} // namespace

frame::FrameData ChristmasSimulation::frame(float scale) const {
    const float s = scale;
    const float W = size.x;
    // The sky's frame is the starting point. The four lists cleared below are filled from this
    // scene alone, while whatever else the sky has set stays unless it is overwritten further
    // down.
    frame::FrameData data = sky->frame(scale);
    data.sheep.clear();
    data.sprites.clear();
    data.glows.clear();
    data.stack.clear();

    data.uniforms.cursor = {cursorGround.x, cursorGround.y, 1.15f, cursorStir};
    data.uniforms.sunScreen = lanes(normalize(float3{0.62f, -0.62f, 0.25f}), 0);
    data.uniforms.counts.x = 0;

    const auto dV = [this](float depth) { return camera.depthValue(depth); };
    const auto blur = [&](float depth) { return s * W * camera.cocFraction(depth); };
    // Gives points, not pixels, together with the depth; it is empty when the camera cannot
    // project the position. Callers multiply by s themselves.
    const auto toScreen = [this](float3 p) -> std::optional<std::pair<float2, float>> {
        const auto q = camera.project(p);
        if (!q) return std::nullopt;
        return std::pair{size * q->uv, q->depth};
    };
    const float3 base = tree.base;
    // The lamp light from the tree on something standing on the ground: strength and which side it comes from.
    const auto lampFrom = [&](float2 ground) {
        const float3 at = Terrain::point(ground.x, ground.y);
        const float g = distance(ground, base.xz());
        const float side = dot(camera.right, base - at) > 0 ? 1.0f : -1.0f;
        // The strength is 1 at the trunk and falls with the squared distance: 2 m away it is 1 /
        // (0.35 * 4 + 1), about 0.42.
        return std::pair{1 / (0.35f * g * g + 1), side};
    };

    // The marks in the snow lie under everything else.
    for (const Hollow& h : hollows) {
        const float3 q = Terrain::point(h.pos.x, h.pos.y);
        const auto p = toScreen(q);
        if (!p || !(p->second > 1)) continue;
        const float d = p->second;
        const float P = s * ppm(d);
        const float C = blur(d);
        const float3 u{std::cos(h.angle), 0, std::sin(h.angle)};
        // a and b tell how far the hollow's heading runs across the view and along it. size.y lies
        // along the heading and size.x across it, so a bed of 0.42 by 0.62 seen from the side (a =
        // 1, b = 0) is 0.62 m wide on screen.
        const float a = std::fabs(dot(camera.right, u));
        const float b = std::fabs(dot(camera.forward, u));
        const float3 eye = camera.position - q;
        // The sine of the angle at which the eye looks down on the mark. It flattens the height;
        // the lower limits below keep distant marks from shrinking to nothing.
        const float e = eye.y / length(eye);
        const float width = std::max(P * (a * h.size.y + b * h.size.x), 0.8f * s);
        const float height = std::max(P * std::max(1.05f * e, 0.12f) * (b * h.size.y + a * h.size.x), 0.5f * s);
        // Full depth for the first half of its life, then a smooth fade: with a life of 40, a mark
        // is whole at age 20, half gone at 30 and gone at 40. Marks with an infinite life do not
        // fade, and the test also keeps infinity out of the division.
        const float fade = std::isfinite(h.life) ? 1 - smoothstep((h.age - 0.5f * h.life) / (0.5f * h.life)) : 1;
        frame::SpriteInstance sprite;
        sprite.pos = {p->first.x * s, p->first.y * s, width, height};
        sprite.color = lanes(snowColour * 1.3f, h.depth * fade);
        sprite.shape = {1, h.seed, 0, 0.6f * s + C};
        sprite.extra = {dV(d), 0, 0, 0};
        data.sprites.push_back(sprite);
    }
    // Must be taken before any standing sprite is added: the ground sprites are the ones below
    // this index, and they get no stack entry.
    data.groundSprites = static_cast<int>(data.sprites.size());

    std::vector<Item> items;
    // The extra three are the tree, the snowball and the star.
    items.reserve(sheep.size() + powder.size() + 3);

    for (const auto& sp : sheep) {
        const Sheep& sh = *sp;
        const auto f = sheepScreen(sh);
        if (!f) continue;
        const float d = f->depth;
        const bool lifted = sh.mode == Mode::carried || sh.mode == Mode::falling;
        const bool asleep = sh.mode == Mode::asleep;
        frame::SheepInstance in{};
        in.place = {f->point.x * s, f->point.y * s, s * f->ppm, blur(d)};
        in.pose = {std::cos(sh.heading), std::sin(sh.heading), sh.graze, lifted ? sh.kick : 0};
        const float breathe = asleep ? 1.0f : 0.4f;
        // A newborn reaches full size value at born = 0.6, half a second after birth at the rate
        // used in stepSheep. Breathing changes the squash by 1.8 percent in sleep and by about 0.7
        // percent otherwise.
        in.state = {0, smoothstep(sh.born / 0.6f), sh.squash * (1 + breathe * 0.018f * std::sin(sh.breath)), sh.seed};
        in.extra = {0, lifted ? 0 : 0.3f * (1 - sh.sink), sh.look, sh.hop - 0.08f * sh.sink};
        in.tint = {0.86f, 0.9f, 1.02f, lifted ? 0.7f : 0};
        in.depth = {dV(d - 0.45f), dV(d - 1.8f), 0, 0};
        in.snow = {sh.cap, sh.eyes, sh.hop <= 0.02f ? 0.34f * sh.sink : 0, 0};
        in.sky = lanes(woolLight, 1);
        // The weight passed here is zero for a lifted sheep. For the others it is the product of
        // eyes and sink, so it is full only when the sheep is both fast asleep and settled in the
        // snow.
        sh.sleepingFleece.apply(in, lifted ? 0 : sh.eyes * sh.sink, time, sh.pos, data.uniforms, true);
        const auto [light, side] = lampFrom(sh.pos);
        in.lamp = lanes(theme.lampColor * (0.55f * light), side);
        items.push_back({d, in});
    }

    items.push_back({treeDepth, std::monostate{}});

    // A hatched ball waits with radius 0, and a ball still appearing has a phaseTime that may be
    // zero or less; neither is drawn.
    if (snowball.radius > 0 && !(snowball.phase == Snowball::Phase::appearing && snowball.phaseTime <= 0)) {
        if (const auto b = snowballScreen()) {
            // phaseTime runs from 0 to 1 while the ball appears and serves as both its growth and
            // its opacity.
            const float alpha = snowball.phase == Snowball::Phase::appearing ? snowball.phaseTime : 1.0f;
            const float C = blur(b->depth);
            const auto [light, side] = lampFrom(snowball.pos);
            frame::SpriteInstance sprite;
            const float r = b->radius * s;
            sprite.pos = {b->point.x * s, b->point.y * s,
                          r * (1 + 0.05f * snowball.wobble * static_cast<float>(std::sin(30 * time))) * alpha,
                          r * alpha};
            sprite.color = lanes(snowColour * 1.15f, smoothstep(alpha));
            // The turn is scaled by the heading's x part, so a ball rolling along x spins fully,
            // one rolling the other way spins in reverse, and one rolling along z shows no spin.
            sprite.shape = {2, snowball.seed, -snowball.roll * std::cos(snowball.heading), 0.7f * s + C};
            sprite.extra = {dV(b->depth), 0.4f * light, side, 0};
            items.push_back({b->depth, sprite});
        }
    }

    for (const Powder& g : powder) {
        const auto p = toScreen(g.pos);
        if (!p || !(p->second > 0.6f)) continue;
        const float d = p->second;
        const float C = blur(d);
        const float z = g.size * s * ppm(d);
        // Grains are drawn no smaller than 1.2 s, and blur widens them. The opacity makes up for
        // part of this: with s = 1, z = 0.6 and no blur, Z is 1.2 and the factor is 0.6 / 1.2 +
        // 0.3 = 0.8.
        const float Z = std::max(1.2f * s, z) + 0.6f * C;
        const float ageShare = g.age / g.life;
        frame::SpriteInstance sprite;
        sprite.pos = {p->first.x * s, p->first.y * s, Z, 0.85f * Z};
        sprite.color = lanes(snowColour * 1.25f, g.opacity * (1 - ageShare * ageShare) * smoothstep(g.age / 0.08f) *
                                                     std::min(z / std::max(Z, 1.0f) + 0.3f, 1.0f));
        sprite.shape = {0, g.seed, 0, C};
        sprite.extra = {dV(d), 0, 0, 0};
        items.push_back({d, sprite});
    }

    const float treeM = ppm(treeDepth);
    const float B = std::max(0.11f * treeM, 9.0f);
    const bool seated = star.kind == StarState::Kind::onTree;
    const float2 starAt = seated ? starSeatScreen() : starPos;
    {
        frame::SpriteInstance sprite;
        sprite.pos = {starAt.x * s, starAt.y * s, B * s, B * s};
        if (seated) {
            sprite.color = lanes(starColour * 1.5f, 1);
            sprite.shape = {3, 0.5f, 0.4f * lean, 0.8f * s};
            sprite.extra = {dV(treeDepth - 0.7f), 0, 0, 0};
            // Sorted a hair nearer than the tree, so that the star follows it in the order and is
            // not covered by it.
            items.push_back({treeDepth - 0.01f, sprite});
        } else {
            // Off its seat the star is drawn over everything, or just before the sheep that wears it.
            float depth = 2;
            if (star.kind == StarState::Kind::crowning) {
                if (const auto worn = sheepWithID(star.sheep)) {
                    if (const auto f = sheepScreen(*worn)) depth = f->depth - 0.05f;
                }
            }
            sprite.color = lanes(starColour * 1.6f, 1);
            sprite.shape = {3, 0.5f, 0.35f * std::sin(starSpin), 0.8f * s};
            sprite.extra = {dV(depth), 0, 0, 0};
            items.push_back({depth, sprite});
        }
    }

    // Far items come first so that near ones paint over them. The sort is stable, so items of
    // equal depth keep the order in which they were added and do not flicker between frames.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    for (const Item& item : items) {
        if (const auto* in = std::get_if<frame::SheepInstance>(&item.what)) {
            data.sheep.push_back(*in);
            stackUp(data.stack, frame::StackItem::Kind::sheep, static_cast<int>(data.sheep.size()) - 1);
        } else if (const auto* sprite = std::get_if<frame::SpriteInstance>(&item.what)) {
            data.sprites.push_back(*sprite);
            stackUp(data.stack, frame::StackItem::Kind::sprites, static_cast<int>(data.sprites.size()) - 1);
        } else {
            // Pushed directly, since there is one tree. Its entry also splits the runs, so sprites
            // behind and in front of it stay apart.
            data.stack.push_back(frame::StackItem::tree());
        }
    }

    // Glows: the tree's lamps, the star, the flakes and the light discs.
    const double t = std::fmod(time, 3600.0);
    const float tf = static_cast<float>(t);
    data.glows.reserve(tree.lamps.size() + flakes.size() + bokeh.size() + 4);
    const float H = ChristmasTree::height;
    for (std::size_t i = 0; i < tree.lamps.size(); ++i) {
        const float facing = tree.lampFacing[i];
        // Lamps on the far side are dropped. The weight w below is 0 at this same limit and 1 from
        // a facing of 0.45 on, so lamps fade rather than pop.
        if (!(facing > -0.15f)) continue;
        const float4 lamp = tree.lamps[i];
        const auto q = toScreen(lamp.xyz());
        if (!q) continue;
        // The lamps are stored for an upright tree. This moves each one sideways by the sway at
        // its share of the height, in step with the lean handed to the tree below.
        const float offset = lean * treeM * ChristmasTree::bend((lamp.y - base.y) / H);
        const float phi = lampTwinkle[i].x;
        const float rho = lampTwinkle[i].y;
        // The product of the two sines stays within -1 and 1, so the twinkle stays between 0.64
        // and 1.
        const float k = 0.82f + 0.18f * std::sin(phi + rho * tf) * std::sin(2 * phi + 0.37f * rho * tf);
        const float w = smoothstep((facing + 0.15f) / 0.6f);
        frame::GlowInstance g;
        g.pos = {(q->first.x + offset) * s, q->first.y * s, 1.05f * s, 7.5f * s};
        g.color = lanes(theme.lampColor, (1 + 0.25f * treeGlow) * w * 1.6f * k * lamp.w);
        g.tail = {0, 0, 1, 0.3f * w * k};
        g.shape = {dV(treeDepth - 1.4f), 0, 0, 0};
        data.glows.push_back(g);
    }
    {
        const float n = 0.9f + 0.1f * std::sin(1.7f * tf);
        frame::GlowInstance g;
        g.pos = {starAt.x * s, starAt.y * s, 1.6f * s, (6 * starGlow + 10) * s};
        g.color = lanes(starColour, 1.2f * n);
        g.tail = {0, 0, 1, n * (0.2f * starGlow + 0.35f)};
        g.shape = {0, 0.3f * starGlow + 0.55f, 0, 0};
        data.glows.push_back(g);
    }
    for (const Flake& f : flakes) {
        const auto p = toScreen(f.pos);
        if (!p || !(p->second > 0.8f)) continue;
        const float d = p->second;
        const float C = blur(d);
        const float a = std::max(0.45f * s, f.size * s * ppm(d));
        // Blur and size add as the root of their squares. The light is then spread over the larger
        // disc: with s = a = 1 and q = 3 the ratio is 2 / 4 and the fade 0.25. The floor of 0.06
        // keeps strongly blurred flakes faintly visible.
        const float q = std::sqrt(C * C + a * a);
        const float ratio = (s + a) / (s + q);
        const float fade = std::max(ratio * ratio, 0.06f);
        const float b = smoothstep((C - 1.2f * s) / (4 * s - 1.2f * s));
        const float near = smoothstep((40 - d) / 30);
        frame::GlowInstance g;
        g.pos = {p->first.x * s, p->first.y * s, q, 1.6f * q};
        g.color = lanes(flakeColour, (1 - 0.6f * b) * (0.6f + 0.4f * near) * 0.9f * fade);
        g.tail = {0, 0, 1, 0.05f * fade};
        g.shape = {dV(d), 0, b, 0};
        data.glows.push_back(g);
    }
    for (const Bokeh& disc : bokeh) {
        const float wave = (std::sin(disc.phase + disc.rate * tf) + 1) / 2;
        // Cubing keeps a disc dim for most of its cycle with short peaks: a wave of 0.5 gives only
        // 0.125.
        const float p = wave * wave * wave;
        const float o = 0.55f + 0.45f * p;
        frame::GlowInstance g;
        // The discs sit at fixed shares of the screen and are not projected through the camera.
        const float2 at = disc.uv * size * s;
        g.pos = {at.x, at.y, disc.radius * s, 1.4f * disc.radius * s};
        g.color = lanes(disc.warm ? float3{1.0f, 0.74f, 0.5f} : float3{0.72f, 0.8f, 1.0f}, disc.alpha * o);
        g.tail = {0, 0, 1, 0.03f * o};
        g.shape = {dV(2.2f), 0, 1, 0};
        data.glows.push_back(g);
    }

    frame::TreeDraw draw;
    draw.bend = {treeFootScreen.y * s, treeTopScreen.y * s, lean * treeM * s, 0};
    draw.look = {dV(treeDepth - 0.6f), 1 + 0.06f * treeGlow, 0, 0};
    data.tree = draw;
    data.underBlades = 1.0f;
    return data;
}

} // namespace fernlow::scene
