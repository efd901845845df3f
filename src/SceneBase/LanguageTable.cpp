/*
 * Reads a language's JSON file into a hash map and answers lookups from it. A missing file is
 * passed over quietly, while one that cannot be opened or parsed into an object leaves a warning
 * in the log.
 */
#include "SceneBase/LanguageTable.h"

#include "Platform/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>

namespace fernlow::scene {

LanguageTable::LanguageTable(std::unordered_map<std::string, std::string> texts) {
    texts_.reserve(texts.size());
    for (auto& [english, translated] : texts) texts_.emplace(english, std::move(translated));
}

std::optional<LanguageTable> LanguageTable::load(const std::filesystem::path& folder, std::string_view tag) {
    // A tag never names anything but a file in the folder.
    if (tag.empty() || tag.find('/') != std::string_view::npos || tag.find("..") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::filesystem::path file = folder / (std::string(tag) + ".json");
    std::error_code error;
    // With the error code, a failing file query counts as no file instead of throwing.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;

    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        platform::logWarning("language", "Cannot read the language table " + file.string());
        return std::nullopt;
    }
    nlohmann::json document = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, malformed text parses to a discarded value, which is not an object
    // either, so it leaves here too.
    if (!document.is_object()) {
        platform::logWarning("language", "The language table " + file.string() + " is not a JSON object");
        return std::nullopt;
    }
    LanguageTable table;
    table.texts_.reserve(document.size());
    for (auto& [english, translated] : document.items()) {
        if (translated.is_string()) table.texts_.emplace(english, translated.get<std::string>());
    }
    return table;
}

std::string_view LanguageTable::lookup(std::string_view english) const {
    const auto found = texts_.find(english);
    // The view points into the table or into the caller's own text, so it must not outlive either.
    return found == texts_.end() ? english : std::string_view(found->second);
}

} // namespace fernlow::scene
