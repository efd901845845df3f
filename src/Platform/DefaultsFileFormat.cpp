/*
 * Converts a dictionary of typed values to JSON text and back. Each value is wrapped in an object
 * whose single key names its kind, so that integers, doubles, strings and bytes stay distinct when
 * read again. Encoding recurses through encodeValue; decodeReadable checks the format, version and
 * values members, then runs a Decoder on each entry and collects the reasons for those it cannot
 * read. decode builds on it and refuses the whole text if a single entry was unreadable.
 */
#include "Platform/DefaultsFileFormat.h"

#include "Platform/Base64.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace fernlow::platform {

using nlohmann::json;

namespace {

// Containers recurse, so their items are tagged too: an array of true and 5 becomes {"array":
// [{"bool": true}, {"int": "5"}]}. A new kind needs a branch of its own here and in
// Decoder::value, since the last branch takes whatever is left for a dictionary.
json encodeValue(const DefaultsValue& value) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return {{"bool", v}};
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // Written as text so that all 64 bits survive tools that read JSON numbers as
                // doubles, where 9007199254740993 would turn into 9007199254740992.
                return {{"int", std::to_string(v)}};
            } else if constexpr (std::is_same_v<T, double>) {
                // JSON has no number for these, and the library would write null, which
                // Decoder::number refuses. The three spellings must match the ones it accepts.
                if (std::isnan(v)) return {{"double", "nan"}};
                if (std::isinf(v)) return {{"double", v > 0 ? "inf" : "-inf"}};
                return {{"double", v}};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return {{"string", v}};
            } else if constexpr (std::is_same_v<T, Data>) {
                return {{"data", Base64::encode(v)}};
            } else if constexpr (std::is_same_v<T, DefaultsValue::Array>) {
                json items = json::array();
                for (const DefaultsValue& item : v) items.push_back(encodeValue(item));
                return {{"array", std::move(items)}};
            } else {
                json entries = json::object();
                for (const auto& [key, item] : v) entries[key] = encodeValue(item);
                return {{"dictionary", std::move(entries)}};
            }
        },
        value.storage);
}

// Decodes one tagged value; on failure says why in problem, naming where the value sits.
class Decoder {
public:
    // Meaningful only after value() has returned none. The callers up the recursion return without
    // calling fail again, so the message names the innermost place.
    std::string problem;

    // where grows with the recursion: the third item of the array under the key list is called
    // "list"[2]. depth counts the containers around the value and is 0 for an entry of the file.
    std::optional<DefaultsValue> value(const json& j, const std::string& where, std::size_t depth) {
        // Exactly one member is required, so {"int": "5", "bool": true} is refused instead of one
        // kind being picked. The check also makes begin() below valid.
        if (!j.is_object() || j.size() != 1) return fail(where, "is not an object naming one kind");
        const std::string& kind = j.begin().key();
        const json& body = j.begin().value();

        if (kind == "bool") {
            if (!body.is_boolean()) return fail(where, "holds a bool that is not true or false");
            return DefaultsValue(body.get<bool>());
        }
        if (kind == "int") return integer(body, where);
        if (kind == "double") return number(body, where);
        if (kind == "string") {
            if (!body.is_string()) return fail(where, "holds a string that is not a JSON string");
            return DefaultsValue(body.get<std::string>());
        }
        if (kind == "data") {
            std::optional<Data> bytes;
            if (body.is_string()) bytes = Base64::decode(body.get_ref<const std::string&>());
            if (!bytes) return fail(where, "holds data that is not Base64");
            return DefaultsValue(std::move(*bytes));
        }
        if (kind == "array" || kind == "dictionary") {
            // Bounds the recursion for a deeply nested file. Only containers are checked, so a
            // plain value inside the deepest permitted container still reads: with a limit of 2,
            // an array within an array would pass and a third level would fail.
            if (depth >= DefaultsFileFormat::maxDepth) return fail(where, "nests too deeply");
            if (kind == "array") {
                if (!body.is_array()) return fail(where, "holds an array that is not a JSON array");
                DefaultsValue::Array items;
                items.reserve(body.size());
                for (std::size_t i = 0; i < body.size(); ++i) {
                    auto item = value(body[i], where + "[" + std::to_string(i) + "]", depth + 1);
                    // One bad item fails the whole container, so a shortened array or dictionary
                    // is never passed off as the stored one.
                    if (!item) return std::nullopt;
                    items.push_back(std::move(*item));
                }
                return DefaultsValue(std::move(items));
            }
            if (!body.is_object()) return fail(where, "holds a dictionary that is not a JSON object");
            DefaultsValue::Dictionary entries;
            for (const auto& [key, item] : body.items()) {
                auto decoded = value(item, where + "." + key, depth + 1);
                if (!decoded) return std::nullopt;
                entries.emplace(key, std::move(*decoded));
            }
            return DefaultsValue(std::move(entries));
        }
        return fail(where, "has the unknown kind \"" + kind + "\"");
    }

private:
    std::optional<DefaultsValue> fail(const std::string& where, const std::string& what) {
        problem = "the value " + where + " " + what;
        return std::nullopt;
    }

    std::optional<DefaultsValue> integer(const json& body, const std::string& where) {
        // The library counts unsigned numbers as integers too, and its parser stores non-negative
        // ones as unsigned. So -5 is taken here and 5 in the next branch.
        if (body.is_number_integer() && !body.is_number_unsigned()) return DefaultsValue(body.get<std::int64_t>());
        if (body.is_number_unsigned()) {
            auto v = body.get<std::uint64_t>();
            // Compared while still unsigned: 9223372036854775808 is one above the limit and is
            // refused, where a cast first would make it negative.
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return DefaultsValue(static_cast<std::int64_t>(v));
            return fail(where, "holds an int beyond 64 bits");
        }
        if (body.is_string()) {
            const std::string& text = body.get_ref<const std::string&>();
            std::int64_t v = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
            // from_chars stops at the first character that does not fit, so the end is compared
            // too: "12abc" parses as 12 but is refused. A leading space or plus sign and a number
            // out of range are refused as well.
            if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return DefaultsValue(v);
        }
        return fail(where, "holds an int that is not a decimal 64-bit integer");
    }

    std::optional<DefaultsValue> number(const json& body, const std::string& where) {
        // Takes integers too, so a double written by hand as 2 reads as 2.0.
        if (body.is_number()) return DefaultsValue(body.get<double>());
        if (body.is_string()) {
            const std::string& text = body.get_ref<const std::string&>();
            if (text == "nan") return DefaultsValue(std::numeric_limits<double>::quiet_NaN());
            if (text == "inf") return DefaultsValue(std::numeric_limits<double>::infinity());
            if (text == "-inf") return DefaultsValue(-std::numeric_limits<double>::infinity());
        }
        return fail(where, "holds a double that is not a number");
    }
};

std::string quoted(const std::string& key) { return "\"" + key + "\""; }

} // namespace

std::string DefaultsFileFormat::encode(const DefaultsValue::Dictionary& values) {
    // The library's default object sorts its keys, so equal dictionaries give the same text
    // whatever order they are walked in.
    json entries = json::object();
    for (const auto& [key, value] : values) entries[key] = encodeValue(value);
    json file = {{"format", formatName}, {"version", version}, {"values", std::move(entries)}};
    // The stores hand over valid UTF-8 only; replacing rather than throwing keeps a slip from losing the write.
    return file.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

Result<DefaultsFileFormat::Readable> DefaultsFileFormat::decodeReadable(std::string_view text) {
    auto invalid = [](std::string why) {
        return Error("not a defaults file: " + why, std::make_error_code(std::errc::illegal_byte_sequence));
    };
    // The last argument turns exceptions off: bad text gives a discarded value, which has to be
    // tested before anything else is asked of it. Empty text ends there too and gets its own
    // message.
    json file = json::parse(text.begin(), text.end(), nullptr, false);
    if (file.is_discarded()) return invalid(text.empty() ? "it is empty" : "it is not complete, valid JSON");
    if (!file.is_object()) return invalid("it is not a JSON object");

    auto format = file.find("format");
    // The type is tested before get_ref, which throws on a value that is not a string. The format
    // comes before the version, so that foreign JSON is reported as such and not as a wrong
    // version.
    if (format == file.end() || !format->is_string() || format->get_ref<const std::string&>() != formatName)
        return invalid("its \"format\" is not \"" + std::string(formatName) + "\"");
    auto fileVersion = file.find("version");
    if (fileVersion == file.end() || !fileVersion->is_number_integer())
        return invalid("it has no \"version\"");
    // Only an exact match passes; older and newer versions are both refused as a whole, before any
    // value is looked at.
    if (fileVersion->get<std::int64_t>() != version)
        return invalid("it has version " + fileVersion->dump() + ", and this program reads version " +
                       std::to_string(version));
    auto values = file.find("values");
    if (values == file.end() || !values->is_object()) return invalid("it has no \"values\" object");

    Readable result;
    for (const auto& [key, item] : values->items()) {
        // A fresh decoder for each entry keeps its problem apart from the others. An unreadable
        // entry is left out of values and its reason noted, while the rest still load.
        Decoder decoder;
        if (auto value = decoder.value(item, quoted(key), 0)) {
            result.values.emplace(key, std::move(*value));
        } else {
            result.unread.push_back(decoder.problem);
        }
    }
    return result;
}

Result<DefaultsValue::Dictionary> DefaultsFileFormat::decode(std::string_view text) {
    auto readable = decodeReadable(text);
    if (!readable) return readable.error();
    // Only the first reason goes into the error, even when several entries could not be read;
    // decodeReadable gives them all.
    if (!readable.value().unread.empty())
        return Error("not a defaults file: " + readable.value().unread.front(),
                     std::make_error_code(std::errc::illegal_byte_sequence));
    return std::move(readable).value().values;
}

} // namespace fernlow::platform
