/*
 * Brings a typed address into one form and checks the shape of that form, working on decoded
 * characters, not bytes. isValid() does not trim, so typed text goes through normalized() first;
 * otherwise a trailing space fails it.
 */
#include "App/Account/AccountEmail.h"

#include <QString>

namespace fernlow::app {

namespace {

// Unicode's White_Space property, which QChar::isSpace follows, with the line breaks among it.
bool isWhite(QChar c) { return c.isSpace(); }

} // namespace

std::string AccountEmail::normalized(std::string_view typed) {
    QString text = QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size()));
    qsizetype start = 0;
    // The end is exclusive; text of nothing but white space lets both ends meet and gives an empty
    // string.
    qsizetype end = text.size();
    while (start < end && isWhite(text[start])) ++start;
    while (end > start && isWhite(text[end - 1])) --end;
    return text.mid(start, end - start).toLower().toStdString();
}

bool AccountEmail::isValid(std::string_view normalized) {
    const QString text = QString::fromUtf8(normalized.data(), static_cast<qsizetype>(normalized.size()));
    for (QChar c : text)
        if (isWhite(c)) return false;
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0 || text.indexOf(QLatin1Char('@'), at + 1) >= 0) return false;
    if (at == 0) return false;
    const QString domain = text.mid(at + 1);
    return domain.contains(QLatin1Char('.')) && !domain.startsWith(QLatin1Char('.')) &&
           !domain.endsWith(QLatin1Char('.'));
}

} // namespace fernlow::app
