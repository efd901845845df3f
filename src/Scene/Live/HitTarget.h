#pragma once

#include <cstdint>
#include <string_view>

namespace fernlow::scene {

// What lies under a screen point. Two targets are equal only when their case and their payload agree; the cases
// without a payload always carry 0, which the factory functions guarantee.
class HitTarget {
public:
    enum class Kind : std::uint8_t { cloud, sheep, star, firefly, collie, tree, treeStar, snowball, dew, bubble };

    static constexpr HitTarget cloud(int id) { return {Kind::cloud, id}; }
    static constexpr HitTarget sheep(int id) { return {Kind::sheep, id}; }
    static constexpr HitTarget star(int id) { return {Kind::star, id}; }
    static constexpr HitTarget firefly(int id) { return {Kind::firefly, id}; }
    static constexpr HitTarget collie() { return {Kind::collie, 0}; }
    static constexpr HitTarget tree() { return {Kind::tree, 0}; }
    static constexpr HitTarget treeStar() { return {Kind::treeStar, 0}; }
    static constexpr HitTarget snowball() { return {Kind::snowball, 0}; }
    static constexpr HitTarget dew() { return {Kind::dew, 0}; }
    static constexpr HitTarget bubble() { return {Kind::bubble, 0}; }

    constexpr Kind kind() const { return kind_; }
    // The cloud, sheep, star or firefly id; 0 for the other cases.
    constexpr int payload() const { return payload_; }

    constexpr bool is(Kind kind, int payload) const { return kind_ == kind && payload_ == payload; }

    friend constexpr bool operator==(const HitTarget&, const HitTarget&) = default;

private:
    constexpr HitTarget(Kind kind, int payload) : kind_(kind), payload_(payload) {}

    Kind kind_;
    int payload_;
};

// The case's name, e.g. "treeStar", for logs and test messages.
std::string_view name(HitTarget::Kind kind);

} // namespace fernlow::scene
