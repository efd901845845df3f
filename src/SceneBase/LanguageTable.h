#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fernlow::scene {

// The translations of one interface language: a JSON object in "<folder>/<tag>.json" keyed by the English text.
// Languages without a table, and texts missing from one, show the English text.
class LanguageTable {
public:
    LanguageTable() = default;
    explicit LanguageTable(std::unordered_map<std::string, std::string> texts);

    // The table of a tag in a folder; none when the file is missing or is not a JSON object. Entries whose value is
    // not a text are dropped, the rest of the table is kept.
    static std::optional<LanguageTable> load(const std::filesystem::path& folder, std::string_view tag);

    // The translation of an English text, or the English text itself when the table lacks it.
    std::string_view lookup(std::string_view english) const;

    std::size_t size() const { return texts_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> texts_;
};

} // namespace fernlow::scene
