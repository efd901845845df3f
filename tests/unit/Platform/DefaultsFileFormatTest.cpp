/*
 * Pins down the defaults file format: a JSON object with a format name, a version and values, each
 * wrapped in an object whose single key names its kind. Decoding is checked on hand-written text,
 * encoding by searching its output, and doubles by a round trip through both. The refusals cover
 * the header, the tags, the content of each kind and the nesting depth.
 */
#include "Platform/DefaultsFileFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace fernlow::platform {
namespace {

// Takes the inside of the values object and adds a valid header, so a case built with it can fail
// only through its values.
std::string fileWith(const std::string& values) {
    return R"({"format": "app.wendle.wallpaper.defaults", "version": 1, "values": {)" + values + "}}";
}

TEST(DefaultsFileFormatTest, ReadsEveryKindOfAHandWrittenFile) {
    auto decoded = DefaultsFileFormat::decode(fileWith(R"(
        "b": {"bool": true},
        "i": {"int": "-9223372036854775808"},
        "j": {"int": 7},
        "d": {"double": 2.0},
        "e": {"double": 3},
        "n": {"double": "-inf"},
        "s": {"string": "雪 ❄"},
        "x": {"data": "AP8="},
        "a": {"array": [{"int": "1"}, {"string": ""}]},
        "t": {"dictionary": {"k": {"bool": false}}}
    )"));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    const auto& v = decoded.value();
    EXPECT_EQ(v.at("b"), DefaultsValue(true));
    EXPECT_EQ(v.at("i"), DefaultsValue(std::numeric_limits<std::int64_t>::min()));
    // An int may be a JSON number as well as decimal text.
    EXPECT_EQ(v.at("j"), DefaultsValue(7));
    EXPECT_TRUE(v.at("d").is<double>());
    // The tag decides the kind, not the spelling: 3 has no point and still becomes a double.
    EXPECT_TRUE(v.at("e").is<double>());
    EXPECT_EQ(v.at("e"), DefaultsValue(3.0));
    EXPECT_EQ(v.at("n"), DefaultsValue(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(v.at("s"), DefaultsValue("雪 ❄"));
    EXPECT_EQ(v.at("x"), DefaultsValue(Data{0x00, 0xff}));
    EXPECT_EQ(v.at("a"), DefaultsValue(DefaultsValue::Array{DefaultsValue(1), DefaultsValue("")}));
    EXPECT_EQ(v.at("t"), DefaultsValue(DefaultsValue::Dictionary{{"k", DefaultsValue(false)}}));
}

TEST(DefaultsFileFormatTest, WritesIntegersAsDecimalTextAndWholeDoublesWithAPoint) {
    // The largest 64-bit integer is beyond 2^53, where a JSON reader that keeps numbers as doubles
    // would lose digits; text keeps them all.
    std::string text = DefaultsFileFormat::encode(
        {{"big", DefaultsValue(std::numeric_limits<std::int64_t>::max())}, {"whole", DefaultsValue(2.0)}});
    EXPECT_NE(text.find(R"("int": "9223372036854775807")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("double": 2.0)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("format": "app.wendle.wallpaper.defaults")"), std::string::npos) << text;
}

TEST(DefaultsFileFormatTest, DoublesComeBackBitForBit) {
    const double values[] = {0.1, 1.0 / 3.0, -0.0, 1e308, 5e-324, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(), 1700000000.123456789,
                             std::numeric_limits<double>::infinity()};
    for (double value : values) {
        SCOPED_TRACE(value);
        auto decoded = DefaultsFileFormat::decode(DefaultsFileFormat::encode({{"v", DefaultsValue(value)}}));
        ASSERT_TRUE(decoded.ok());
        // Points into decoded, so it is good only within this turn of the loop.
        const double* back = decoded.value().at("v").get<double>();
        ASSERT_NE(back, nullptr);
        // -0.0 == 0.0 is true, so the comparison below would not notice a lost sign.
        EXPECT_EQ(std::signbit(*back), std::signbit(value));
        EXPECT_EQ(*back, value);
    }
    // NaN is unequal to itself, so it cannot go through the loop's EXPECT_EQ.
    auto nan = DefaultsFileFormat::decode(
        DefaultsFileFormat::encode({{"v", DefaultsValue(std::numeric_limits<double>::quiet_NaN())}}));
    ASSERT_TRUE(nan.ok());
    EXPECT_TRUE(std::isnan(*nan.value().at("v").get<double>()));
}

TEST(DefaultsFileFormatTest, RefusesAnythingButAWholeFileOfThisFormat) {
    // The cut at 40 falls inside the format name. 9223372036854775808 is 2^63, one more than a
    // signed 64-bit integer holds, and 18446744073709551615 fits only an unsigned one. "AP8" is
    // the data accepted above without its padding. Text is refused for a double such as "2.0",
    // though "-inf" is accepted, as JSON has no number for it.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"truncated", fileWith(R"("b": {"bool": true})").substr(0, 40)},
        {"not an object", "[1, 2]"},
        {"another format", R"({"format": "other", "version": 1, "values": {}})"},
        {"no version", R"({"format": "app.wendle.wallpaper.defaults", "values": {}})"},
        {"a later version", R"({"format": "app.wendle.wallpaper.defaults", "version": 2, "values": {}})"},
        {"no values", R"({"format": "app.wendle.wallpaper.defaults", "version": 1})"},
        {"untagged value", fileWith(R"("b": true)")},
        {"two tags", fileWith(R"("b": {"bool": true, "int": "1"})")},
        {"unknown kind", fileWith(R"("b": {"float": 1.5})")},
        {"bool of another type", fileWith(R"("b": {"bool": 1})")},
        {"int with a fraction", fileWith(R"("i": {"int": 1.5})")},
        {"int text with junk", fileWith(R"("i": {"int": "12abc"})")},
        {"int text with a plus", fileWith(R"("i": {"int": "+12"})")},
        {"int beyond 64 bits", fileWith(R"("i": {"int": "9223372036854775808"})")},
        {"unsigned int beyond 64 bits", fileWith(R"("i": {"int": 18446744073709551615})")},
        {"double as text", fileWith(R"("d": {"double": "2.0"})")},
        {"bad base64", fileWith(R"("x": {"data": "AP8"})")},
        {"bad item deep inside", fileWith(R"("a": {"array": [{"dictionary": {"k": {"nope": 1}}}]})")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        auto decoded = DefaultsFileFormat::decode(text);
        ASSERT_FALSE(decoded.ok());
        EXPECT_FALSE(decoded.error().message.empty());
    }
}

TEST(DefaultsFileFormatTest, SaysWhereTheBadValueIs) {
    auto decoded = DefaultsFileFormat::decode(fileWith(R"("list": {"array": [{"int": "1"}, {"bool": "yes"}]})"));
    ASSERT_FALSE(decoded.ok());
    // The path gives the key in quotes and the index counted from 0, so [1] is the second item,
    // whose bool holds text.
    EXPECT_NE(decoded.error().message.find("\"list\"[1]"), std::string::npos) << decoded.error().message;
}

TEST(DefaultsFileFormatTest, RefusesDeepNestingWithoutExhaustingTheStack) {
    std::string deep;
    // Far beyond any stack if each level took a recursive call; the decoder has to give up at its
    // limit and return an error.
    const int levels = 100000;
    for (int i = 0; i < levels; ++i) deep += R"({"array": [)";
    for (int i = 0; i < levels; ++i) deep += "]}";
    EXPECT_FALSE(DefaultsFileFormat::decode(fileWith(R"("a": )" + deep)).ok());

    std::string justDeepEnough;
    // Builds exactly maxDepth arrays around one bool. Two rounds would give {"array": [{"array":
    // [{"bool": true}]}]}, of depth 2: arrays count as levels and the bool inside adds none. The
    // limit itself is therefore still accepted.
    for (std::size_t i = 0; i < DefaultsFileFormat::maxDepth; ++i) justDeepEnough += R"({"array": [)";
    justDeepEnough += R"({"bool": true})";
    for (std::size_t i = 0; i < DefaultsFileFormat::maxDepth; ++i) justDeepEnough += "]}";
    auto decoded = DefaultsFileFormat::decode(fileWith(R"("a": )" + justDeepEnough));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded.value().at("a").depth(), DefaultsFileFormat::maxDepth);
}

} // namespace
} // namespace fernlow::platform
