/*
 * Works out the text shown over the pasture in a frame: sheep names, the dew line, the replay and
 * reconnect tags and the tap-back bubble. Names come first and are pushed apart while they are the
 * only labels in the list; the others are then appended at their own places. Nothing is stored
 * between calls, so fades are derived from the scene's clock and the start times kept by the dews.
 * Sheep that are still growing or off screen get no label.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/TouchFeed.h"
#include "SceneBase/Text.h"
#include "Scene/Play/PlayClock.h"

#include <algorithm>

namespace fernlow::scene {

namespace {

// A name shows its status line once the pointer has rested on the sheep this long.
constexpr double longHover = 0.25;
// A name label is moved up out of the way at most this many times.
constexpr int moves = 6;

float unit(float x) { return std::clamp(x, 0.0f, 1.0f); }

// The feet on screen, the pixels to a metre, and the height of the hop in metres.
struct Spot {
    float2 p;
    float s = 0;
    float hop = 0;
};

// A sheep that has grown in full and stands on screen.
std::optional<Spot> shown(const Simulation& scene, const Sheep& sheep) {
    if (sheep.spawn < 1) return std::nullopt;
    const std::optional<Simulation::SheepSpot> spot = scene.screenSpot(sheep);
    if (!spot) return std::nullopt;
    return Spot{spot->feet, spot->ppm, sheep.hop};
}

// Screen y grows downwards, so height is subtracted. At 100 pixels a metre, a standing sheep with
// a gap of 7 has its label 87 pixels above its feet; a hop carries the label up with it.
float2 above(const Spot& spot, float gap) { return {spot.p.x, spot.p.y - ((spot.hop + 0.8f) * spot.s + gap)}; }

std::optional<std::string> statusLine(const Simulation& scene, const std::string& id, const circle::CircleMember& m) {
    std::vector<std::string> parts;
    // While the feed is reconnecting the presence is left out, but the latest touch may still be
    // told.
    if (!circle::TouchFeed::reconnecting()) {
        const circle::CircleMember::Presence presence = m.presenceAt(scene.circleNow());
        if (presence != circle::CircleMember::Presence::active) parts.push_back(circle::title(presence));
    }
    const auto& latest = circle::TouchFeed::latest();
    if (const auto found = latest.find(id); found != latest.end()) {
        parts.push_back(clockText(found->second.at) + " " + L("碰了一下", "tapped") + " · " +
                        circle::title(found->second.state));
    }
    if (parts.empty()) return std::nullopt;
    std::string line = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) line += "  " + parts[i];
    return line;
}

std::string dewLine(const Simulation& scene, const DewCluster::Drop& drop, int others) {
    const circle::CircleMember* m = scene.circle.member(drop.friendId);
    std::string line = (m ? m->name : std::string()) + " · " + clockText(drop.newest());
    if (others >= 1) line += L("　+{0}", "  +{0}", std::to_string(others));
    return line;
}

// Counted in characters, not bytes, so that Chinese names are not taken for three times their width.
std::size_t characters(const std::string& text) {
    // In UTF-8 each byte after a character's first has the form 10xxxxxx, so skipping those counts
    // a three-byte Chinese character once.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

struct Box {
    float2 min;
    float2 max;
};

// An estimate, not a measurement. The label's point is the middle of its bottom edge, so the box
// reaches up from it: four characters give 72 by 21, or 112 by 34 with a status line.
Box boxOf(const SceneLabel& label) {
    const float h = label.sub ? 34.0f : 21.0f;
    const float w = 11.5f * static_cast<float>(characters(label.text)) + 26 + (label.sub ? 40.0f : 0.0f);
    return {{label.at.x - w / 2, label.at.y - h}, {label.at.x + w / 2, label.at.y}};
}

// Strict comparisons, so boxes that merely share an edge do not count as overlapping.
bool overlaps(const Box& a, const Box& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The lowest name keeps its place; each higher one climbs above the first box in its way, a few times at most.
void keepApart(std::vector<SceneLabel>& names) {
    std::vector<SceneLabel*> order;
    // These pointers reach into the caller's vector, which must not grow or be reordered while
    // they are in use.
    for (SceneLabel& label : names) order.push_back(&label);
    // Larger y is lower on screen. The stable sort keeps names of equal height in list order, so
    // the same one gives way each time.
    std::stable_sort(order.begin(), order.end(),
                     [](const SceneLabel* a, const SceneLabel* b) { return a->at.y > b->at.y; });
    std::vector<Box> placed;
    for (SceneLabel* label : order) {
        for (int i = 0; i < moves; ++i) {
            const Box box = boxOf(*label);
            const auto hit = std::find_if(placed.begin(), placed.end(), [&](const Box& b) { return overlaps(box, b); });
            if (hit == placed.end()) break;
            // The bottom edge goes 2 pixels above the top of the box in the way. That may run into
            // another box, hence the loop.
            label->at.y = hit->min.y - 2;
        }
        // Placed even if it still overlaps after the last move, so later names avoid it where it
        // ended up.
        placed.push_back(boxOf(*label));
    }
}

} // namespace

std::vector<SceneLabel> Simulation::sceneLabels(bool showNames) const {
    std::vector<SceneLabel> labels;
    if (visits.visit() || nuzzleDemo_ || circle.members.empty() || !circle.me) return labels;
    const std::string& me = *circle.me;

    std::optional<int> hoveredSheep;
    const std::optional<HitTarget>& hovered = pointer_.hovered();
    if (hovered && hovered->kind() == HitTarget::Kind::sheep) hoveredSheep = hovered->payload();
    const bool hoveredLong = time - pointer_.hoverSince() > longHover;
    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        if (!s->member || s->popping) continue;
        const std::optional<Spot> spot = shown(*this, *s);
        const circle::CircleMember* record = circle.member(*s->member);
        if (!spot || !record) continue;
        const bool isHovered = hoveredSheep == s->id;
        // With names shown, a hover adds only the status line, after the delay. With names hidden,
        // the same delay brings up both together.
        const bool label = showNames || (isHovered && hoveredLong);
        const bool status = isHovered && (hoveredLong || !showNames);
        if (!label) continue;
        SceneLabel name;
        name.id = "name-" + *s->member;
        name.text = record->name;
        // The user's own sheep gets no status line.
        if (status && *s->member != me) name.sub = statusLine(*this, *s->member, *record);
        name.at = above(*spot, 7);
        name.style = SceneLabel::Style::name;
        name.flower = static_cast<int>(circle.flower(*s->member));
        labels.push_back(std::move(name));
    }
    // Must run before the other labels are added, or they would be moved as well.
    keepApart(labels);

    const DewCluster& dews = stage_.dews();
    if (dews.phase == DewCluster::Phase::rest && dews.draw > 0.35f && dews.anchor) {
        // The first drop that is not leaving speaks for the whole cluster; the remaining friends
        // are only counted.
        const auto main = std::find_if(dews.drops.begin(), dews.drops.end(), [](const auto& d) { return !d.leaving; });
        if (main != dews.drops.end()) {
            const int others = static_cast<int>(dews.friends().size()) - 1;
            labels.push_back({"dew", dewLine(*this, *main, others), std::nullopt,
                              {dews.anchor->x, dews.anchor->y - (main->r + 8)}, SceneLabel::Style::dew, main->kind, 1,
                              false});
        }
    } else if (dews.phase == DewCluster::Phase::open && dews.lit) {
        if (const DewCluster::Drop* d = dews.drop(*dews.lit)) {
            labels.push_back({"dew", dewLine(*this, *d, 0), std::nullopt, {d->pos.x, d->pos.y - (d->r + 8)},
                              SceneLabel::Style::dew, d->kind, 1, false});
        }
    }

    const std::shared_ptr<Sheep> mine = player(me);
    const std::optional<Spot> mySpot = mine ? shown(*this, *mine) : std::nullopt;
    const int myFlower = static_cast<int>(circle.flower(me));
    if (dews.replayTag && mySpot) {
        const float age = static_cast<float>(time - dews.replayTag->start);
        // Fades in over 0.35 seconds, stays full until 2.8 and is gone at 3.6.
        const float alpha = smoothstep(unit(age / 0.35f)) * (1 - smoothstep(unit((age - 2.8f) / 0.8f)));
        labels.push_back({"replay", dews.replayTag->text, std::nullopt, above(*mySpot, 30), SceneLabel::Style::time,
                          static_cast<int>(circle.flower(dews.replayTag->friendId)), alpha, false});
    }
    if (circle::TouchFeed::reconnecting() && mySpot) {
        labels.push_back({"reconnect", L("正在重连", "Reconnecting"), std::nullopt, above(*mySpot, 7),
                          SceneLabel::Style::time, myFlower, 0.85f, false});
    }
    if (dews.bubble && dews.bubble->start <= time) {
        if (const std::optional<ScreenRect> box = bubbleRect()) {
            // The product of a fade in over 0.35 seconds and a fade out over the last 0.6, so a
            // bubble cut short dims from wherever it had got to.
            const float alpha = smoothstep(unit(static_cast<float>(time - dews.bubble->start) / 0.35f)) *
                                smoothstep(unit(static_cast<float>(dews.bubble->until - time) / 0.6f));
            labels.push_back({"bubble", L("回碰一下", "Tap back"), std::nullopt,
                              {(box->min.x + box->max.x) / 2, box->max.y}, SceneLabel::Style::bubble, myFlower, alpha,
                              pointer_.hovered() == HitTarget::bubble()});
        }
    }
    return labels;
}

} // namespace fernlow::scene
