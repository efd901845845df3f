/*
 * Gives whole menus to TrayMnemonics::choose and compares the marked titles exactly, then reads
 * letters back with mnemonic(). Within one menu no letter may be given twice, upper and lower case
 * counting as the same, and empty titles keep their place.
 */
#include "App/Tray/TrayMnemonics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fernlow::app {
namespace {

std::vector<QString> texts(const std::vector<std::string>& titles) {
    std::vector<QString> made;
    for (const std::string& title : titles) made.push_back(QString::fromStdString(title));
    return made;
}

TEST(TrayMnemonicsTest, EveryItemOfAMenuGetsALetterOfItsOwnInEitherLanguage) {
    struct Case {
        const char* name;
        // The two lists run side by side: marked[i] is what titles[i] has to become.
        std::vector<std::string> titles;
        std::vector<std::string> marked;
    };
    // Titles are served in order, but a letter already marked anywhere in the menu is reserved
    // first: "Pause" gets a, because "&Play all" after it holds p, and "Previews" then takes r. In
    // "Go", "Old", "Go" both g and o are gone by the third title, so it gets a bracketed A, the
    // first free letter.
    const Case cases[] = {
        {"the tray menu in English",
         {"Open Fernlow", "Desktop settings…", "", "Sheep Notes", "Cloud Lamb · Preview", "Pause Wallpaper", "",
          "About Fernlow", "Fernlow Help", "", "Quit Fernlow"},
         {"&Open Fernlow", "&Desktop settings…", "", "&Sheep Notes", "&Cloud Lamb · Preview", "&Pause Wallpaper", "",
          "&About Fernlow", "&Fernlow Help", "", "&Quit Fernlow"}},
        // Initials taken by earlier items: a later word's initial, then any letter of the title.
        {"shared initials", {"Open", "Open Sheep Notes", "Osa"}, {"&Open", "Open &Sheep Notes", "Os&a"}},
        {"no free letter in the title", {"Go", "Old", "Go"}, {"&Go", "&Old", "Go(&A)"}},
        {"a letter already chosen is kept and not given again",
         {"Pause", "&Play all", "Previews"}, {"P&ause", "&Play all", "P&reviews"}},
        {"a doubled ampersand is no mnemonic", {"Q&&A"}, {"&Q&&A"}},
        // Chinese titles take a bracketed letter, before a closing ellipsis, preferring a Latin initial they hold.
        {"the tray menu in Chinese",
         {"打开 Fernlow", "桌面设置…", "", "小羊传话", "关于 Fernlow", "Fernlow 帮助", "退出 Fernlow"},
         {"打开 Fernlow(&F)", "桌面设置(&A)…", "", "小羊传话(&B)", "关于 Fernlow(&C)", "Fernlow 帮助(&D)",
          "退出 Fernlow(&E)"}},
    };
    for (const Case& c : cases) {
        const std::vector<QString> marked = TrayMnemonics::choose(texts(c.titles));
        ASSERT_EQ(marked.size(), c.marked.size()) << c.name;
        for (std::size_t i = 0; i < marked.size(); ++i) EXPECT_EQ(marked[i].toStdString(), c.marked[i]) << c.name;
    }

    // More items than letters: thirty-six get one each, the rest none, and none is shared.
    std::vector<QString> many(40, QStringLiteral("小羊"));
    const std::vector<QString> marked = TrayMnemonics::choose(many);
    std::vector<char16_t> seen;
    int without = 0;
    for (const QString& title : marked) {
        const QChar letter = TrayMnemonics::mnemonic(title);
        if (letter.isNull()) {
            ++without;
            continue;
        }
        // mnemonic() answers in lower case, so comparing code units is enough to find a letter
        // shared in either case.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), letter.unicode()), 0) << title.toStdString();
        seen.push_back(letter.unicode());
    }
    EXPECT_EQ(without, 4);
    EXPECT_EQ(marked[35].toStdString(), "小羊(&9)");
}

TEST(TrayMnemonicsTest, TheMnemonicOfATitle) {
    EXPECT_EQ(TrayMnemonics::mnemonic(QStringLiteral("&Open")), QChar(u'o'));
    EXPECT_EQ(TrayMnemonics::mnemonic(QStringLiteral("打开(&F)")), QChar(u'f'));
    // A doubled ampersand stands for the character itself, and one at the end has nothing after it
    // to mark, so both give a null QChar.
    EXPECT_TRUE(TrayMnemonics::mnemonic(QStringLiteral("Q&&A")).isNull());
    EXPECT_TRUE(TrayMnemonics::mnemonic(QStringLiteral("Open&")).isNull());
    EXPECT_TRUE(TrayMnemonics::mnemonic(QStringLiteral("Open")).isNull());
}

} // namespace
} // namespace fernlow::app
