#include "App/Tray/TrayMnemonics.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <set>

namespace fernlow::app {

namespace {

// A mnemonic letter is a plain Latin letter or digit: what every keyboard layout types without composing.
bool usable(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Whether the title holds a letter of another script, which is not marked in place.
bool foreign(const QString& title) {
    for (QChar c : title) {
        if (c.isLetter() && c.unicode() > 0x24F) return true;
    }
    return false;
}

// The positions of the title's usable letters, word initials first, each in reading order; only the initials for a
// bracketed mnemonic, which names a word rather than a letter inside one.
std::vector<qsizetype> candidates(const QString& title, bool initialsOnly) {
    std::vector<qsizetype> initials;
    std::vector<qsizetype> others;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (!usable(title[i])) continue;
        const bool initial = i == 0 || !title[i - 1].isLetterOrNumber();
        (initial ? initials : others).push_back(i);
    }
    if (!initialsOnly) initials.insert(initials.end(), others.begin(), others.end());
    return initials;
}

// Where a bracketed mnemonic goes: before a closing ellipsis, which stays last, else at the end.
qsizetype suffixAt(const QString& title) {
    if (title.endsWith(QStringLiteral("…"))) return title.size() - 1;
    if (title.endsWith(QStringLiteral("..."))) return title.size() - 3;
    return title.size();
}

const char* const markedProperty = "fernlowMnemonicsKept";

void mark(QMenu& menu) {
    std::vector<QAction*> items;
    std::vector<QString> titles;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        items.push_back(action);
        titles.push_back(action->text());
    }
    const std::vector<QString> marked = TrayMnemonics::choose(titles);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i]->text() != marked[i]) items[i]->setText(marked[i]);
        if (QMenu* sub = items[i]->menu()) TrayMnemonics::keep(*sub);
    }
}

} // namespace

QChar TrayMnemonics::mnemonic(const QString& title) {
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title[i] != u'&') continue;
        // A doubled ampersand is the character itself.
        if (title[i + 1] == u'&') {
            ++i;
            continue;
        }
        return title[i + 1].toLower();
    }
    return QChar();
}

std::vector<QString> TrayMnemonics::choose(const std::vector<QString>& titles) {
    std::vector<QString> marked = titles;
    std::set<char16_t> taken;
    for (const QString& title : titles) {
        if (QChar c = mnemonic(title); !c.isNull()) taken.insert(c.unicode());
    }
    for (QString& title : marked) {
        if (title.isEmpty() || !mnemonic(title).isNull()) continue;
        const bool bracketed = foreign(title);
        qsizetype at = -1;
        for (qsizetype i : candidates(title, bracketed)) {
            if (!taken.count(title[i].toLower().unicode())) {
                at = i;
                break;
            }
        }
        if (at >= 0 && !bracketed) {
            taken.insert(title[at].toLower().unicode());
            title.insert(at, u'&');
            continue;
        }
        QChar letter = at >= 0 ? title[at].toUpper() : QChar();
        if (letter.isNull()) {
            for (char16_t c : u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") {
                if (c && !taken.count(QChar(c).toLower().unicode())) {
                    letter = QChar(c);
                    break;
                }
            }
        }
        // Thirty-six letters taken: the item goes without one rather than share.
        if (letter.isNull()) continue;
        taken.insert(letter.toLower().unicode());
        title.insert(suffixAt(title), QStringLiteral("(&") + letter + QStringLiteral(")"));
    }
    return marked;
}

void TrayMnemonics::keep(QMenu& menu) {
    if (menu.property(markedProperty).toBool()) return;
    menu.setProperty(markedProperty, true);
    // Connected after the owner's own handler, so the items are marked once they are filled and named.
    QPointer<QMenu> guarded(&menu);
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [guarded] {
        if (guarded) mark(*guarded);
    });
}

} // namespace fernlow::app
