/*
 * Checks the typed readers of a settings store, using the store held in memory. Values go in
 * through set(), and a typed reader gives back an optional that is empty when the key is absent or
 * holds another kind. Further tests cover how the in-memory store counts changes, sorts keys and
 * repairs ill-formed text, how a process-wide standard store is installed, and how nesting depth
 * is counted.
 */
#include "Platform/Defaults.h"
#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace fernlow::platform {
namespace {

enum class Kind { boolean, integer, number, string, data, array, dictionary };

struct Stored {
    const char* name;
    DefaultsValue value;
    Kind kind;
};

// Which typed read finds a value of each kind: every reader its own kind only, and number() also integers.
TEST(DefaultsTest, TypedReadsFindOnlyTheirOwnKind) {
    // The rows include near misses that a lenient conversion would let through: 0 and 1 beside the
    // booleans, 2.0 beside the integers, and the text "true".
    const std::vector<Stored> table = {
        {"bool true", DefaultsValue(true), Kind::boolean},
        {"bool false", DefaultsValue(false), Kind::boolean},
        {"int", DefaultsValue(std::int64_t{5}), Kind::integer},
        {"int 0", DefaultsValue(0), Kind::integer},
        {"int 1", DefaultsValue(1), Kind::integer},
        {"double", DefaultsValue(2.5), Kind::number},
        {"whole double", DefaultsValue(2.0), Kind::number},
        {"string", DefaultsValue("true"), Kind::string},
        {"empty string", DefaultsValue(""), Kind::string},
        {"data", DefaultsValue(Data{1, 0, 255}), Kind::data},
        {"array", DefaultsValue(DefaultsValue::Array{DefaultsValue(true)}), Kind::array},
        {"dictionary", DefaultsValue(DefaultsValue::Dictionary{{"a", DefaultsValue(1)}}), Kind::dictionary},
    };
    for (const Stored& row : table) {
        SCOPED_TRACE(row.name);
        // A fresh store for each row, so that no reader can find what an earlier row left under
        // the same key.
        MemoryDefaults store;
        store.set("key", row.value);

        EXPECT_EQ(store.boolean("key").has_value(), row.kind == Kind::boolean);
        EXPECT_EQ(store.integer("key").has_value(), row.kind == Kind::integer);
        EXPECT_EQ(store.number("key").has_value(), row.kind == Kind::number || row.kind == Kind::integer);
        EXPECT_EQ(store.string("key").has_value(), row.kind == Kind::string);
        EXPECT_EQ(store.data("key").has_value(), row.kind == Kind::data);
        EXPECT_EQ(store.array("key").has_value(), row.kind == Kind::array);
        EXPECT_EQ(store.dictionary("key").has_value(), row.kind == Kind::dictionary);
        ASSERT_TRUE(store.object("key").has_value());
        EXPECT_EQ(*store.object("key"), row.value);

        EXPECT_FALSE(store.object("other").has_value());
        EXPECT_FALSE(store.boolean("other").has_value());
        EXPECT_FALSE(store.number("other").has_value());
    }
}

TEST(DefaultsTest, TypedReadsReturnTheStoredValues) {
    MemoryDefaults store;
    store.set("b", false);
    store.set("i", std::numeric_limits<std::int64_t>::min());
    store.set("n", -0.25);
    store.set("s", std::string("牧场"));
    store.set("d", Data{});
    // An empty optional never equals a plain value, so these comparisons fail for a missing key as
    // well as for a wrong value, even where false is expected.
    EXPECT_EQ(store.boolean("b"), false);
    EXPECT_EQ(store.integer("i"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(store.number("n"), -0.25);
    EXPECT_EQ(store.string("s"), "牧场");
    EXPECT_EQ(store.data("d"), Data{});
}

TEST(DefaultsTest, NumberWidensAnInteger) {
    MemoryDefaults store;
    store.set("clicks", 42);
    EXPECT_EQ(store.number("clicks"), 42.0);
    EXPECT_EQ(store.integer("clicks"), 42);
}

TEST(MemoryDefaultsTest, SetReplacesRemoveForgetsAndKeysAreSorted) {
    MemoryDefaults store;
    store.set("theme", "golden");
    store.set("paused", true);
    // Replaces text with an integer, so the old kind must stop reading too.
    store.set("theme", 3);
    EXPECT_EQ(store.integer("theme"), 3);
    EXPECT_FALSE(store.string("theme").has_value());
    // "theme" was set first, yet "paused" leads here: the order is by key.
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"paused", "theme"}));

    store.remove("theme");
    store.remove("never-set");
    EXPECT_FALSE(store.object("theme").has_value());
    EXPECT_EQ(store.keys(), std::vector<std::string>{"paused"});
}

TEST(MemoryDefaultsTest, AnEqualValueIsNoChange) {
    MemoryDefaults store;
    store.set("quality", "smooth");
    store.set("quality", "smooth");
    store.remove("missing");
    // The first set alone counts: the repeated value and the removal of an absent key leave the
    // count at 1. The new value and the real removal below bring it to 3.
    EXPECT_EQ(store.changeCount(), 1u);
    store.set("quality", "saver");
    store.remove("quality");
    EXPECT_EQ(store.changeCount(), 3u);
}

TEST(MemoryDefaultsTest, IllFormedTextIsRepairedOnTheWayIn) {
    MemoryDefaults store;
    // The bytes ff and c0 never occur in UTF-8, and ed a0 80 encodes a surrogate, which UTF-8
    // forbids. The expected ef bf bd is U+FFFD, the replacement character.
    store.set("name\xff", DefaultsValue::Dictionary{{"k\xc0", DefaultsValue("v\xed\xa0\x80")}});
    EXPECT_EQ(store.keys(), std::vector<std::string>{"name\xEF\xBF\xBD"});
    // A reader asking with the same ill-formed key still finds it.
    auto stored = store.dictionary("name\xff");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->begin()->first, "k\xEF\xBF\xBD");
    EXPECT_TRUE(stored->begin()->second.hasValidText());
}

TEST(DefaultsTest, StandardIsTheInstalledStore) {
    MemoryDefaults first;
    MemoryDefaults second;
    Defaults::setStandard(&first);
    Defaults::standard().set("welcomed", true);
    EXPECT_EQ(first.boolean("welcomed"), true);

    Defaults::setStandard(&second);
    EXPECT_EQ(&Defaults::standard(), &second);
    EXPECT_FALSE(Defaults::standard().boolean("welcomed").has_value());
    // The stores are locals, so the standard pointer must let go of them before they are
    // destroyed.
    Defaults::setStandard(nullptr);
}

TEST(DefaultsValueTest, DepthCountsNesting) {
    EXPECT_EQ(DefaultsValue(1).depth(), 0u);
    EXPECT_EQ(DefaultsValue(DefaultsValue::Array{}).depth(), 1u);
    // The deepest branch decides: dictionary 1, array under "a" 2, empty array inside it 3. The
    // plain integer under "b" adds nothing.
    DefaultsValue nested = DefaultsValue::Dictionary{
        {"a", DefaultsValue(DefaultsValue::Array{DefaultsValue(DefaultsValue::Array{})})}, {"b", DefaultsValue(2)}};
    EXPECT_EQ(nested.depth(), 3u);
}

} // namespace
} // namespace fernlow::platform
