/*
 * Turns the user's locale settings into one supported language tag, loads that tag's table and
 * serves both to the program. Locale values are cut down to plain identifiers, the first one that
 * maps to a supported tag wins, and the result is cached on first use. The accessors read through
 * active(), which prefers the innermost live override to the cached state. render and choose work
 * only on their arguments, so they touch neither.
 */
#include "SceneBase/AppLanguage.h"

#include "Platform/Fatal.h"
#include "Platform/Paths.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace fernlow::scene {

struct AppLanguage::Override::State {
    std::string tag;
    std::string supportPath;
    std::optional<LanguageTable> table;

    State(std::string resolvedTag, std::optional<LanguageTable> languageTable)
        : tag(std::move(resolvedTag)), table(std::move(languageTable)) {
        // Reads the member, because resolvedTag has already been moved from; "pt-BR" gives
        // "pt-br/support/".
        for (char c : tag) supportPath += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        supportPath += "/support/";
    }
};

namespace {

// tagOf looks up a lowercased language code here, so an entry with capitals can't match that way
// and needs its own branch there.
constexpr std::array<std::string_view, 32> supported{
    "en", "zh-Hans", "zh-Hant", "de", "ja", "ko", "fr", "fr-CA", "it", "es", "pt-PT",
    "pt-BR", "nl", "sv", "nb", "da", "fi", "is", "pl", "cs", "sk", "hu",
    "sl", "hr", "ro", "et", "lv", "lt", "el", "he", "ar", "tr",
};

using State = AppLanguage::Override::State;

// The innermost override, if any; only the main thread sets it.
State* overriding = nullptr;

const State& resolved() {
    // A function-local static is created exactly once even when first touched from two threads.
    static const State state = [] {
        std::string tag = AppLanguage::resolve(AppLanguage::preferredLanguages(LocaleEnvironment::current()));
        // The tag is read here before the next line moves it. A failed load is cached as an empty
        // table and not tried again.
        std::optional<LanguageTable> table = LanguageTable::load(AppLanguage::tablesFolder(), tag);
        return State(std::move(tag), std::move(table));
    }();
    return state;
}

// References handed out from here while an override is active die with that override.
const State& active() { return overriding ? *overriding : resolved(); }

// Cuts at any one of the separator characters and drops empty pieces, so ":de::fr" gives "de" and
// "fr". The pieces are views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) pieces.push_back(text.substr(start, end - start));
        // When no separator is left, end is text.size(), so this steps past it and ends the loop.
        start = end + 1;
    }
    return pieces;
}

// Changes ASCII letters only, so the result doesn't depend on the process locale.
std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The supported tag one identifier names, if any.
std::optional<std::string_view> tagOf(const std::string& identifier) {
    // The pieces below are views into this local string, so what is returned must be a literal or
    // an entry of supported, not a piece.
    const std::string lower = lowercased(identifier);
    const auto beforeOptions = split(lower, "@");
    if (beforeOptions.empty()) return std::nullopt;
    const auto subtags = split(beforeOptions.front(), "-_");
    if (subtags.empty()) return std::nullopt;
    const std::string_view language = subtags.front();
    const auto has = [&](std::initializer_list<std::string_view> wanted) {
        return std::any_of(subtags.begin(), subtags.end(), [&](std::string_view subtag) {
            return std::find(wanted.begin(), wanted.end(), subtag) != wanted.end();
        });
    };
    // An explicit script outranks the region: "zh-Hans-HK" gives zh-Hans, while "zh-HK" gives
    // zh-Hant. Bare "zh" falls through to zh-Hans.
    if (language == "zh") {
        if (has({"hans"})) return "zh-Hans";
        if (has({"hant", "hk", "tw", "mo"})) return "zh-Hant";
        return "zh-Hans";
    }
    if (language == "pt") return has({"br"}) ? "pt-BR" : "pt-PT";
    if (language == "fr") return has({"ca"}) ? "fr-CA" : "fr";
    // Both codes share the one Norwegian table, and "iw" is the older code for Hebrew.
    if (language == "no" || language == "nn") return "nb";
    if (language == "iw") return "he";
    // Other regions are ignored, so "en-GB" gives "en".
    const auto found = std::find(supported.begin(), supported.end(), language);
    if (found != supported.end()) return *found;
    return std::nullopt;
}

// ll_CC.codeset@modifier → ll-CC; none for the C locale and for empty values.
std::optional<std::string> localeLanguage(std::string_view locale) {
    // Both cuts come before the test for the C locale, so that "C.UTF-8" is skipped as well.
    // Without the character, find returns npos and the whole text stays.
    locale = locale.substr(0, locale.find('@'));
    locale = locale.substr(0, locale.find('.'));
    if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
    std::string out(locale);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

} // namespace

std::span<const std::string_view> AppLanguage::supportedTags() { return supported; }

const std::string& AppLanguage::tag() { return active().tag; }

const std::string& AppLanguage::supportPath() { return active().supportPath; }

const LanguageTable* AppLanguage::resource() {
    const State& state = active();
    // Points into the active state, so a table obtained under an override must not be used after
    // it ends.
    return state.table ? &*state.table : nullptr;
}

std::string AppLanguage::resolve(std::span<const std::string> identifiers) {
    for (const std::string& identifier : identifiers) {
        if (const auto tag = tagOf(identifier)) return std::string(*tag);
    }
    return "en";
}

// Makes a single pass from left to right and doesn't rescan inserted arguments, so an argument
// that itself contains "{1}" appears literally.
std::string AppLanguage::render(std::string_view text, std::span<const std::string> arguments) {
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t open = text.find('{', position);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('}', open + 1);
        // An unclosed brace ends the search; the text from position on, brace included, is
        // appended after the loop.
        if (close == std::string_view::npos) break;
        out.append(text.substr(position, open - position));
        const std::string_view inner = text.substr(open + 1, close - open - 1);
        // from_chars takes no "+", but the sign is allowed here; a "+-1" stays text.
        std::string_view digits = inner;
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        long long index = -1;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // The whole of the braces' content must be a number: "{1x}" fails on end, and a number too
        // large for long long fails on error. Both stay as written.
        const bool whole = !digits.empty() && digits.front() != '+' && error == std::errc() &&
                           end == digits.data() + digits.size();
        if (whole && index >= 0 && static_cast<unsigned long long>(index) < arguments.size()) {
            out.append(arguments[static_cast<std::size_t>(index)]);
        } else {
            out.append(text.substr(open, close - open + 1));
        }
        position = close + 1;
    }
    out.append(text.substr(std::min(position, text.size())));
    return out;
}

std::vector<std::string> AppLanguage::preferredLanguages(const LocaleEnvironment& environment) {
    std::vector<std::string> languages;
    const auto add = [&](std::string_view locale) {
        if (auto language = localeLanguage(locale)) languages.push_back(std::move(*language));
    };
    // Duplicates may remain, since resolve stops at the first match.
    for (std::string_view entry : split(environment.language, ":")) add(entry);
    add(environment.lcAll);
    add(environment.lcMessages);
    add(environment.lang);
    return languages;
}

std::filesystem::path AppLanguage::tablesFolder() { return platform::Paths::resources() / "lang"; }

std::string_view AppLanguage::choose(std::string_view tag, const LanguageTable* table, std::string_view chinese,
                                     std::string_view english) {
    // Both source texts are in the code, so these two tags ignore a table. Other tags, zh-Hant
    // included, use the English text as the lookup key.
    if (tag == "zh-Hans") return chinese;
    if (tag == "en" || table == nullptr) return english;
    return table->lookup(english);
}

// The tag is taken as given, without going through resolve. previous_ must be saved before the
// body replaces overriding.
AppLanguage::Override::Override(std::string tag, std::optional<LanguageTable> table)
    : previous_(overriding), state_(std::make_unique<State>(std::move(tag), std::move(table))) {
    overriding = state_.get();
}

AppLanguage::Override::~Override() {
    // Ending an outer override first would let the inner one later restore a pointer to the
    // outer's freed state.
    if (overriding != state_.get()) platform::fatal("Language overrides must end in the reverse order of their start");
    overriding = previous_;
}

} // namespace fernlow::scene
