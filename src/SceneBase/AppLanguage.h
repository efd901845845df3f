#pragma once

#include "SceneBase/LanguageTable.h"
#include "SceneBase/LocaleEnvironment.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::scene {

// The interface language: resolved once, on first use, from the user's preferred languages, and kept for the life
// of the process (a change of the locale takes effect at the next launch).
class AppLanguage {
public:
    AppLanguage() = delete;

    // The 32 supported tags, in table order; "en" first.
    static std::span<const std::string_view> supportedTags();

    // The resolved interface language, one of the supported tags.
    static const std::string& tag();
    // The tag lowercased followed by "/support/": the language part of the product website's support page.
    static const std::string& supportPath();
    // The translation table of the tag, or null when the resources hold none for it.
    static const LanguageTable* resource();

    // The supported tag of a list of language identifiers in order of preference; "en" when none matches.
    static std::string resolve(std::span<const std::string> identifiers);

    // Fills the placeholders "{0}", "{1}", ... with the arguments; a placeholder without a matching argument stays as
    // written.
    static std::string render(std::string_view text, std::span<const std::string> arguments);

    // The preferred languages of the locale variables, most preferred first: the entries of LANGUAGE, then LC_ALL,
    // LC_MESSAGES and LANG. Empty values and the "C" and "POSIX" locales are skipped; the codeset (".UTF-8") and the
    // modifier ("@euro") are stripped and "_" becomes "-" (pt_BR.UTF-8 gives pt-BR).
    static std::vector<std::string> preferredLanguages(const LocaleEnvironment& environment);

    // Where the translation tables live: platform::Paths::resources() / "lang".
    static std::filesystem::path tablesFolder();

    // The text of a Chinese and English pair for a language with its table (before placeholders are filled).
    static std::string_view choose(std::string_view tag, const LanguageTable* table, std::string_view chinese,
                                   std::string_view english);

    // Replaces the interface language while it lives, restoring the previous one afterwards: for tests and for
    // previews of another language. Main thread only; overrides nest.
    class Override {
    public:
        explicit Override(std::string tag, std::optional<LanguageTable> table = std::nullopt);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

        struct State; // the values of one interface language

    private:
        State* previous_;
        std::unique_ptr<State> state_;
    };
};

} // namespace fernlow::scene
