/*
 * Turns calendar fields into single-byte date and time texts, and local calendar time into time_t.
 * The long date passes through strftime and then a character set conversion, while the short time
 * is plain digits and needs none. ReportTimeText joins the two.
 */
#include "core/DateTexts.h"

#include <langinfo.h>

#include <cstdio>
#include <cstring>

#include "platform/os/TextCodec.h"

namespace {

// strftime writes in the locale's character set; the files take Windows-1252.
std::string FromLocaleText(const char* text)
{
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)) return Utf8ToCp1252(text);
    return text;
}

}  // namespace

std::string LongDateText(const std::tm& t)
{
    char text[128];
    // On 0 the contents of the buffer are undefined, so an empty string is returned.
    if (std::strftime(text, sizeof text, "%A %d %B %Y", &t) == 0) return {};
    return FromLocaleText(text);
}

std::string ShortTimeText(const std::tm& t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", t.tm_hour, t.tm_min);
    return text;
}

std::string ReportTimeText(const std::tm& t) { return LongDateText(t) + "  " + ShortTimeText(t); }

std::optional<std::time_t> LocalTimeToTimeT(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // the system decides from its rules for that date
    const std::time_t t = std::mktime(&tm);
    // mktime returns -1 for failure but also for the second before the epoch. That second is in
    // 1969 or, east of Greenwich, in 1970: at UTC+1 it is 1 January 1970, 00:59:59. In those two
    // years -1 therefore counts as a time.
    if (t == static_cast<std::time_t>(-1) && !(year == 1969 || year == 1970)) return std::nullopt;
    return t;
}
