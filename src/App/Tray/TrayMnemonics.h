#pragma once

#include <QString>

#include <vector>

class QMenu;

namespace fernlow::app {

// Keyboard mnemonics for the tray menu: each item gets an "&" before one letter, and no two items of one menu share
// a letter, so that the open menu is worked with single keys. An English title takes the first free initial of its
// words, else any free letter of it; a title in another script (Chinese) takes the desktop's convention of a
// bracketed letter after it, "桌面设置(&D)…", preferring a Latin initial it holds. A mnemonic already in a title is
// kept. The titles are marked each time their menu opens, after its owner has filled or renamed its items.
class TrayMnemonics {
public:
    // The titles of one menu's items, in order, with their mnemonics; an empty title (a separator) stays empty.
    static std::vector<QString> choose(const std::vector<QString>& titles);
    // The letter a title's mnemonic names, lower case, or a null character when it has none.
    static QChar mnemonic(const QString& title);
    // Marks the menu's items whenever it, or one of its submenus, opens.
    static void keep(QMenu& menu);
};

} // namespace fernlow::app
