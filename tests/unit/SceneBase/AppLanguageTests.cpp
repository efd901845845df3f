/*
 * Follows the way from locale settings to the text on screen. preferredLanguages turns the
 * environment into an ordered list of identifiers, resolve picks one supported tag from it, and L
 * takes the Chinese text, the English text or a table entry for that tag before the placeholders
 * are filled. Tests that depend on the language install an AppLanguage::Override, which puts the
 * previous language and table back when its scope ends. Tables are loaded from fixture files.
 */
#include "SceneBase/AppLanguage.h"
#include "SceneBase/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernlow::scene {
namespace {

const std::filesystem::path fixtureTables = std::filesystem::path(FERNLOW_TEST_DATA) / "lang";

// The identifiers in order of preference, and the tag they must resolve to.
struct ResolveCase {
    std::vector<std::string> preferred;
    std::string tag;
};

TEST(AppLanguageResolve, PicksTheFirstSupportedLanguage) {
    // Identifiers are tried in order after case, underscores and anything from an @ on are evened
    // out. An unsupported or empty one is passed over, so sr, ja-JP gives ja, and a list with no
    // match gives en. A region without its own tag falls back to the language, as fr-FR does to
    // fr, while nn, no and iw map to a related or newer code. A script alone, such as hans, is no
    // language.
    const std::vector<ResolveCase> cases = {
        {{"zh-HK"}, "zh-Hant"},
        {{"zh-Hant-TW"}, "zh-Hant"},
        {{"zh-TW"}, "zh-Hant"},
        {{"zh-MO"}, "zh-Hant"},
        {{"zh-Hans-HK"}, "zh-Hans"}, // the script is looked at before the region
        {{"zh"}, "zh-Hans"},
        {{"zh-SG"}, "zh-Hans"},
        {{"zh_CN"}, "zh-Hans"},
        {{"pt"}, "pt-PT"},
        {{"pt-BR"}, "pt-BR"},
        {{"fr-CA"}, "fr-CA"},
        {{"fr-FR"}, "fr"},
        {{"nn-NO"}, "nb"},
        {{"no"}, "nb"},
        {{"iw"}, "he"},
        {{"de_AT"}, "de"},
        {{"EN-us"}, "en"},
        {{"tr-TR"}, "tr"},
        {{"sr", "ja-JP"}, "ja"},
        {{"ja-JP", "de"}, "ja"},
        {{}, "en"},
        {{"sr"}, "en"},
        {{"de@calendar=gregorian"}, "de"},
        {{"@", "--", "ko"}, "ko"},
        {{"es-419"}, "es"},
        {{"hans"}, "en"},
    };
    for (const ResolveCase& c : cases) {
        std::string list;
        for (const std::string& identifier : c.preferred) list += identifier + " ";
        EXPECT_EQ(AppLanguage::resolve(c.preferred), c.tag) << "for " << list;
    }
}

TEST(AppLanguageResolve, EverySupportedTagResolvesToItself) {
    // Adding or removing a language has to change this number as well.
    ASSERT_EQ(AppLanguage::supportedTags().size(), 32u);
    EXPECT_EQ(AppLanguage::supportedTags().front(), "en");
    for (std::string_view tag : AppLanguage::supportedTags()) {
        const std::vector<std::string> preferred{std::string(tag)};
        EXPECT_EQ(AppLanguage::resolve(preferred), tag);
    }
}

// Holds the locale variables, the list read from them and the tag that list resolves to.
struct EnvironmentCase {
    LocaleEnvironment environment;
    std::vector<std::string> preferred;
    std::string tag;
};

TEST(AppLanguagePreferredLanguages, ReadsTheLocaleVariablesInOrder) {
    // The four strings are read from left to right and may all contribute. The first may hold
    // several names split at colons. Charset and modifier are cut off, so de_DE.ISO-8859-15@euro
    // becomes de-DE, and C, POSIX and empty names add nothing.
    const std::vector<EnvironmentCase> cases = {
        {{"", "", "", "pt_BR.UTF-8"}, {"pt-BR"}, "pt-BR"},
        {{"", "", "", "zh_TW.UTF-8"}, {"zh-TW"}, "zh-Hant"},
        {{"", "", "", "de_DE.ISO-8859-15@euro"}, {"de-DE"}, "de"},
        {{"fr_CA:en_GB", "", "", "de_DE.UTF-8"}, {"fr-CA", "en-GB", "de-DE"}, "fr-CA"},
        {{"sr:ja", "", "", ""}, {"sr", "ja"}, "ja"},
        {{"", "nl_NL.UTF-8", "fi_FI.UTF-8", "de_DE.UTF-8"}, {"nl-NL", "fi-FI", "de-DE"}, "nl"},
        {{"", "C", "POSIX", "sv_SE.UTF-8"}, {"sv-SE"}, "sv"},
        {{"", "C.UTF-8", "", ""}, {}, "en"},
        {{"::", "", "", ""}, {}, "en"},
        {{"", "", "", ""}, {}, "en"},
        {{"", "", "nb_NO.UTF-8", ""}, {"nb-NO"}, "nb"},
    };
    for (const EnvironmentCase& c : cases) {
        const auto preferred = AppLanguage::preferredLanguages(c.environment);
        // The list is checked apart from the tag, so a failure shows whether reading or resolving
        // went wrong.
        EXPECT_EQ(preferred, c.preferred) << "LANGUAGE=" << c.environment.language << " LANG=" << c.environment.lang;
        EXPECT_EQ(AppLanguage::resolve(preferred), c.tag) << "LANG=" << c.environment.lang;
    }
}

struct RenderCase {
    std::string text;
    std::string rendered;
};

TEST(AppLanguageRender, FillsOnlyPlaceholdersWithAMatchingArgument) {
    // Two arguments make 0 and 1 valid and 2 the first index out of range.
    const std::vector<std::string> ab{"a", "b"};
    // What stands between an opening brace and the next closing one must be a whole number in
    // range, or it is copied unchanged. A sign is accepted, so +1 is 1 and -0 is 0, but spaces and
    // numbers too large to hold are not. In {{0}} the piece read is {0, which is no number, so the
    // inner placeholder is not filled either.
    const std::vector<RenderCase> cases = {
        {"{0} and {1}", "a and b"},
        {"{1}{0}{1}", "bab"},
        {"{2}", "{2}"},
        {"{-1}", "{-1}"},
        {"{x}", "{x}"},
        {"{ 0}", "{ 0}"},
        {"{0 }", "{0 }"},
        {"{}", "{}"},
        {"{+1}", "b"},
        {"{-0}", "a"},
        {"{99999999999999999999}", "{99999999999999999999}"},
        {"{{0}}", "{{0}}"},
        {"ends with {0", "ends with {0"},
        {"{0} then {", "a then {"},
        {"}{0}{", "}a{"},
        {"no placeholders", "no placeholders"},
        {"", ""},
        {"中文 {1} 文字 {0}", "中文 b 文字 a"},
    };
    for (const RenderCase& c : cases) EXPECT_EQ(AppLanguage::render(c.text, ab), c.rendered) << "for " << c.text;
}

TEST(AppLanguageRender, ArgumentsAreNotScannedAgain) {
    const std::vector<std::string> arguments{"{1}", "x"};
    // Replacing one placeholder after another over the whole text would give xx here; a single
    // pass leaves braces inside an argument alone.
    EXPECT_EQ(AppLanguage::render("{0}{1}", arguments), "{1}x");
}

TEST(AppLanguageText, EnglishAndChineseChooseTheirHalfOfThePair) {
    {
        AppLanguage::Override english("en");
        EXPECT_EQ(L("{0} 秒后可重新获取。", "Resend in {0} seconds.", "30"), "Resend in 30 seconds.");
        // Without arguments the placeholder stays visible.
        EXPECT_EQ(L("{0} 秒后可重新获取。", "Resend in {0} seconds."), "Resend in {0} seconds.");
        // Each text orders its arguments as its language needs, and both string types are
        // accepted.
        EXPECT_EQ(L("{0}{1}", "{1}, {0}", std::string("a"), std::string_view("b")), "b, a");
        EXPECT_EQ(AppLanguage::supportPath(), "en/support/");
    }
    {
        AppLanguage::Override chinese("zh-Hans");
        EXPECT_EQ(L("{0} 秒后可重新获取。", "Resend in {0} seconds.", "30"), "30 秒后可重新获取。");
        EXPECT_EQ(AppLanguage::tag(), "zh-Hans");
        // The support path uses the tag in lower case.
        EXPECT_EQ(AppLanguage::supportPath(), "zh-hans/support/");
    }
}

TEST(AppLanguageText, OtherLanguagesLookTheEnglishTextUpInTheirTable) {
    AppLanguage::Override german("de", LanguageTable::load(fixtureTables, "de"));
    ASSERT_NE(AppLanguage::resource(), nullptr);
    EXPECT_EQ(L("白天", "Day"), "Tag");
    // The table is searched with the unfilled English text; the argument goes into the translation
    // afterwards.
    EXPECT_EQ(L("{0} 秒后可重新获取。", "Resend in {0} seconds.", "30"), "Erneut senden in 30 Sekunden.");
    EXPECT_EQ(L("黄昏", "Dusk"), "Dusk"); // its entry is not a text
    EXPECT_EQ(L("流畅", "Smooth"), "Smooth"); // missing from the table
    EXPECT_EQ(AppLanguage::supportPath(), "de/support/");
}

TEST(AppLanguageText, OtherLanguagesWithoutATableShowEnglish) {
    AppLanguage::Override traditional("zh-Hant");
    EXPECT_EQ(AppLanguage::resource(), nullptr);
    // Traditional Chinese does not borrow the simplified text given to L; it falls back to English
    // like other languages without a table.
    EXPECT_EQ(L("白天", "Day"), "Day");
    EXPECT_EQ(AppLanguage::supportPath(), "zh-hant/support/");
}

TEST(AppLanguageText, OverridesNestAndRestore) {
    AppLanguage::Override english("en");
    {
        AppLanguage::Override chinese("zh-Hans");
        {
            AppLanguage::Override german("de", LanguageTable::load(fixtureTables, "de"));
            EXPECT_EQ(L("白天", "Day"), "Tag");
        }
        // Leaving the inner scope brings back the language and drops the German table with it.
        EXPECT_EQ(L("白天", "Day"), "白天");
    }
    EXPECT_EQ(L("白天", "Day"), "Day");
    EXPECT_EQ(AppLanguage::resource(), nullptr);
}

TEST(AppLanguageText, TheProcessLanguageIsASupportedTag) {
    // No override is in force, so the tag depends on the machine, and the test can just ask that
    // it is supported.
    const std::string& tag = AppLanguage::tag();
    const auto tags = AppLanguage::supportedTags();
    EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << tag;
    EXPECT_EQ(&AppLanguage::tag(), &tag); // resolved once and kept
}

TEST(LanguageTableLoad, DropsBrokenTablesAndBrokenEntries) {
    const auto german = LanguageTable::load(fixtureTables, "de");
    ASSERT_TRUE(german.has_value());
    // Day and the resend text are the two entries that remain. A lookup that finds nothing, like
    // Night, returns its key.
    EXPECT_EQ(german->size(), 2u);
    EXPECT_EQ(german->lookup("Day"), "Tag");
    EXPECT_EQ(german->lookup("Night"), "Night");

    EXPECT_FALSE(LanguageTable::load(fixtureTables, "nl").has_value()); // cut off mid-object
    EXPECT_FALSE(LanguageTable::load(fixtureTables, "sv").has_value()); // an array, not an object
    EXPECT_FALSE(LanguageTable::load(fixtureTables, "ja").has_value()); // no file
    // The path would lead back to the German table that loads above, so it is the form of the tag
    // that is refused.
    EXPECT_FALSE(LanguageTable::load(fixtureTables, "../lang/de").has_value());
    EXPECT_FALSE(LanguageTable::load(fixtureTables / "missing", "de").has_value());
}

} // namespace
} // namespace fernlow::scene
