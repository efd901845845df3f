/*
 * Recursive walks over a stored value measure its nesting, check its texts and mend them. Each
 * descends through arrays and dictionaries and stops at plain values. The mending walk asks the
 * checking one first, so a value with sound text comes back as a plain copy.
 */
#include "Platform/DefaultsValue.h"

#include "Platform/Utf8.h"

#include <algorithm>

namespace fernlow::platform {

std::size_t DefaultsValue::depth() const {
    std::size_t deepest = 0;
    if (const Array* array = get<Array>()) {
        for (const DefaultsValue& item : *array) deepest = std::max(deepest, item.depth());
        return deepest + 1;
    }
    if (const Dictionary* dictionary = get<Dictionary>()) {
        for (const auto& [key, item] : *dictionary) deepest = std::max(deepest, item.depth());
        // An empty container still counts as one level: [] gives 1, and [[1], 2] gives 2, as the
        // inner array returns 1.
        return deepest + 1;
    }
    return 0;
}

bool DefaultsValue::hasValidText() const {
    if (const std::string* text = get<std::string>()) return Utf8::isValid(*text);
    if (const Array* array = get<Array>())
        return std::all_of(array->begin(), array->end(), [](const DefaultsValue& item) { return item.hasValidText(); });
    if (const Dictionary* dictionary = get<Dictionary>())
        return std::all_of(dictionary->begin(), dictionary->end(), [](const auto& entry) {
            return Utf8::isValid(entry.first) && entry.second.hasValidText();
        });
    return true;
}

DefaultsValue DefaultsValue::withRepairedText() const {
    if (hasValidText()) return *this;
    if (const std::string* text = get<std::string>()) return DefaultsValue(Utf8::repaired(*text));
    if (const Array* array = get<Array>()) {
        Array repaired;
        repaired.reserve(array->size());
        for (const DefaultsValue& item : *array) repaired.push_back(item.withRepairedText());
        return DefaultsValue(std::move(repaired));
    }
    // Only a dictionary gets this far, because numbers, Booleans and data pass hasValidText()
    // above; the unchecked dereference below relies on that.
    Dictionary repaired;
    // Two keys may repair to the same text; the later one (in key order) wins, as it would on a second write.
    for (const auto& [key, item] : *get<Dictionary>()) repaired.insert_or_assign(Utf8::repaired(key), item.withRepairedText());
    return DefaultsValue(std::move(repaired));
}

} // namespace fernlow::platform
