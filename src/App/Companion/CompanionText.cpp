/*
 * Words times and dates for the companion panels in Chinese or English. Durations and distances
 * are first cut to whole seconds by whole(), then divided into the largest fitting unit, always
 * rounding down. Calendar dates and clock times go through local(), which places seconds since
 * 1970 in the machine's time zone.
 */
#include "App/Companion/CompanionText.h"

#include "SceneBase/AppLanguage.h"
#include "SceneBase/Text.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <cstdint>
#include <limits>

namespace fernlow::app {

using scene::L;

namespace {

std::int64_t whole(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    // The largest int64 rounds up to 2^63 as a double, which no longer fits. Comparing with >=
    // catches that value too, since converting it would be undefined.
    if (seconds >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(seconds);
}

// Matches by prefix, so tags with a script or region count as well, such as "zh-Hans".
bool chinese() { return scene::AppLanguage::tag().rfind("zh", 0) == 0; }

QDateTime local(double date) {
    // Rounds down rather than toward zero, so moments before 1970 do not slip forward: -0.5 ms
    // becomes -1, not 0.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(date * 1000.0)));
}

} // namespace

std::string duration(double seconds) {
    const std::int64_t n = whole(seconds);
    if (n < 60) return L("{0} 秒", "{0}s", std::to_string(n));
    if (n < 3600) return L("{0} 分钟", "{0}m", std::to_string(n / 60));
    // For 5400 seconds: 5400 / 3600 = 1 hour, and 90 minutes % 60 = 30, so "1h 30m".
    return L("{0} 小时 {1} 分", "{0}h {1}m", std::to_string(n / 3600), std::to_string((n / 60) % 60));
}

std::string monthDay(double date) {
    const QDate day = local(date).date();
    if (chinese()) return std::to_string(day.month()) + "月" + std::to_string(day.day()) + "日";
    return QLocale(QLocale::English).toString(day, QStringLiteral("MMM d")).toStdString();
}

std::string dayOfMonth(double date) { return std::to_string(local(date).date().day()); }

std::string shortTime(double date) {
    return QLocale::system().toString(local(date).time(), QLocale::ShortFormat).toStdString();
}

std::string relativeDate(double date, double now) {
    const double gap = now - date;
    // A date equal to now counts as past and reads "0 sec. ago".
    const bool past = gap >= 0;
    const std::int64_t seconds = whole(std::fabs(gap));
    std::string count;
    std::string english;
    std::string chineseUnit;
    if (seconds < 60) {
        count = std::to_string(seconds);
        english = "sec.";
        chineseUnit = "秒钟";
    } else if (seconds < 3600) {
        count = std::to_string(seconds / 60);
        english = "min.";
        chineseUnit = "分钟";
    } else if (seconds < 86400) {
        count = std::to_string(seconds / 3600);
        english = "hr.";
        chineseUnit = "小时";
    } else if (seconds < 7 * 86400) {
        const std::int64_t days = seconds / 86400;
        count = std::to_string(days);
        // Only the day is written out in English, so it alone needs a plural; the other units are
        // abbreviations.
        english = days == 1 ? "day" : "days";
        chineseUnit = "天";
    } else {
        // Weeks are the largest unit: 20 days give 1728000 / 604800 = 2, so "2 wk. ago".
        count = std::to_string(seconds / (7 * 86400));
        english = "wk.";
        chineseUnit = "周";
    }
    if (past) return L("{0}" + chineseUnit + "前", "{0} " + english + " ago", count);
    return L("{0}" + chineseUnit + "后", "in {0} " + english, count);
}

} // namespace fernlow::app
