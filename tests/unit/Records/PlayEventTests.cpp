/*
 * Checks the two gates a play event passes: reading from JSON, which refuses the whole object when
 * one field is faulty, and valid(), which judges an event already in memory by its limits. The
 * tests start from the plain tap that tapFrom builds and change one or a few fields, so a result
 * can be traced to that change. Writing and reading must be inverses, for a tap with its optional
 * fields set as well as for a lick that carries a note.
 */
#include "Records/PlayEvent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace fernlow::circle {
namespace {

using Kind = PlayEvent::Kind;

// Fields not set here keep their defaults. The first case of ValidKeepsEveryLimit shows that such
// a tap from "me" to "amy" is valid, which the refusals in this file rest on.
PlayEvent tapFrom(const std::string& from, const std::string& to) {
    PlayEvent e;
    e.kind = Kind::tap;
    e.from = from;
    e.to = to;
    return e;
}

// A note of one stroke of two points, in the note's byte form.
const std::vector<std::uint8_t> twoPointNote{1, 2, 10, 20, 30, 40};

TEST(PlayEvent, RoundTripsThroughItsJson) {
    PlayEvent e = tapFrom("me", "amy");
    e.x = 0.25f;
    e.y = -0.1f;
    e.force = 0.7f;
    e.stroking = true;
    e.interval = 0.3;
    e.mood = CircleMember::Mood::tired;
    e.touch = "0123456789ab";
    e.touchN = 4;
    e.reply = "ba9876543210";
    // Going through printed text, not just the json object, also shows that floats such as 0.7f
    // come back equal after being written as decimals.
    auto back = PlayEvent::fromJson(nlohmann::json::parse(e.toJson().dump()));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back.value(), e);

    PlayEvent lick = tapFrom("me", "amy");
    lick.kind = Kind::lick;
    lick.visitReason = VisitReason::hello;
    lick.handwriting = twoPointNote;
    const nlohmann::json json = lick.toJson();
    EXPECT_EQ(json["kind"], "lick");
    EXPECT_EQ(json["visitReason"], 0);
    // The note travels as base64: bytes 1, 2, 10 become AQIK and 20, 30, 40 become FB4o; six bytes
    // need no padding.
    EXPECT_EQ(json["handwriting"], "AQIKFB4o");
    EXPECT_EQ(json["token"].get<std::string>(), lick.token.text());
    // An optional field that is unset leaves its key out altogether; it is not written as null.
    EXPECT_FALSE(json.contains("interval"));
    EXPECT_FALSE(json.contains("touch"));
    EXPECT_EQ(PlayEvent::fromJson(json).value(), lick);
}

TEST(PlayEvent, AFaultyFieldFailsTheWholeRead) {
    const nlohmann::json good = tapFrom("me", "amy").toJson();
    // The untouched object must read first, or the refusals below could come from something other
    // than the fault put in.
    ASSERT_TRUE(PlayEvent::fromJson(good));
    const std::vector<std::function<void(nlohmann::json&)>> faults = {
        [](nlohmann::json& j) { j.erase("from"); },
        [](nlohmann::json& j) { j.erase("x"); },
        [](nlohmann::json& j) { j.erase("stroking"); },
        [](nlohmann::json& j) { j["kind"] = "hug"; },
        [](nlohmann::json& j) { j["token"] = "not-a-uuid"; },
        [](nlohmann::json& j) { j["force"] = "strong"; },
        [](nlohmann::json& j) { j["mood"] = "grumpy"; },
        [](nlohmann::json& j) { j["visitReason"] = 3; },
        [](nlohmann::json& j) { j["touchN"] = 1.5; },
        [](nlohmann::json& j) { j["handwriting"] = "%%%"; },
    };
    for (std::size_t i = 0; i < faults.size(); ++i) {
        // A fresh copy for each fault keeps them from adding up, so every refusal is owed to one
        // field.
        nlohmann::json bad = good;
        faults[i](bad);
        EXPECT_FALSE(PlayEvent::fromJson(bad)) << i;
    }
    // Tokens are read in either case.
    nlohmann::json lower = good;
    std::string text = lower["token"];
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower["token"] = text;
    EXPECT_TRUE(PlayEvent::fromJson(lower));
}

TEST(PlayEvent, ValidKeepsEveryLimit) {
    // Limits are tested on both sides where it matters: a sender of 180 characters passes and 181
    // fails, a touch id of 24 passes and 25 fails. Other cases tie fields together: a tap may not
    // carry a visit reason while a lick needs one, a note passes with hello but not with stretch,
    // and a tap to oneself is refused though a hello to oneself is allowed.
    const std::vector<std::pair<std::function<void(PlayEvent&)>, bool>> cases = {
        {[](PlayEvent&) {}, true},
        {[](PlayEvent& e) { e.from = ""; }, false},
        {[](PlayEvent& e) { e.from = std::string(180, 'a'); }, true},
        {[](PlayEvent& e) { e.from = std::string(181, 'a'); }, false},
        {[](PlayEvent& e) { e.to = "me"; }, false},
        {[](PlayEvent& e) { e.to = ""; }, false},
        {[](PlayEvent& e) { e.x = 1.01f; }, false},
        {[](PlayEvent& e) { e.y = std::nanf(""); }, false},
        {[](PlayEvent& e) { e.force = -0.1f; }, false},
        {[](PlayEvent& e) { e.interval = 2.0; }, true},
        {[](PlayEvent& e) { e.interval = 2.5; }, false},
        {[](PlayEvent& e) { e.touch = std::string(24, 'f'); }, true},
        {[](PlayEvent& e) { e.touch = std::string(25, 'f'); }, false},
        {[](PlayEvent& e) { e.reply = ""; }, false},
        {[](PlayEvent& e) { e.touchN = 999; }, true},
        {[](PlayEvent& e) { e.touchN = 0; }, false},
        {[](PlayEvent& e) { e.visitReason = VisitReason::water; }, false},
        {[](PlayEvent& e) { e.kind = Kind::lick; }, false},
        {[](PlayEvent& e) { e.kind = Kind::lick, e.visitReason = VisitReason::stretch; }, true},
        {[](PlayEvent& e) { e.kind = Kind::lick, e.visitReason = VisitReason::stretch, e.handwriting = twoPointNote; }, false},
        {[](PlayEvent& e) { e.kind = Kind::lick, e.visitReason = VisitReason::hello, e.handwriting = twoPointNote; }, true},
        {[](PlayEvent& e) {
             // A note that is present but holds no bytes is refused, while the lick above that was
             // given no note passes.
             e.kind = Kind::lick, e.visitReason = VisitReason::hello, e.handwriting = std::vector<std::uint8_t>{};
         },
         false},
        {[](PlayEvent& e) { e.kind = Kind::mood; }, false},
        {[](PlayEvent& e) { e.kind = Kind::hello, e.to = "me"; }, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        PlayEvent e = tapFrom("me", "amy");
        cases[i].first(e);
        EXPECT_EQ(e.valid(), cases[i].second) << i;
    }
}

TEST(PlayEvent, HandwritingThatIsNoWellFormedNoteIsRefused) {
    PlayEvent lick = tapFrom("me", "amy");
    lick.kind = Kind::lick;
    lick.visitReason = VisitReason::hello;
    // By the layout of twoPointNote, a stroke count comes first, then each stroke's point count
    // and two bytes a point. The first row promises two points but has one byte left, the second
    // promises two strokes and holds one, and the third has a stroke of no points with bytes left
    // over.
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint8_t>{2, 1, 10, 20}, std::vector<std::uint8_t>{1, 0, 10, 20}}) {
        lick.handwriting = bytes;
        EXPECT_FALSE(lick.valid());
    }
}

} // namespace
} // namespace fernlow::circle
