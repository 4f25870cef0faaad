/*
 * Reads one transfer line at a time into plain values and keeps nothing between calls.
 * TransferLineText cleans the raw line, FindTransferTag gives the tag and its position, and the
 * parser for that tag takes both. The record parsers share one path: Split turns the separating
 * commas into blanks and cuts tokens, then the number and angle helpers check each token before it
 * is converted. A failed check gives nullopt for the whole record, so no half-read values reach
 * the caller.
 */
#include "userdata/TransferList.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

#include "core/DateTexts.h"
#include "userdata/UserRecords.h"

namespace {

struct TagText {
    TTransferTag tag;
    std::string_view text;
};
// Except for the mark, the comma is part of the search text, so a longer word that starts with the
// same six characters does not match.
constexpr std::array<TagText, 9> kTags = {{
    {TTransferTag::Mark, "$PVNDAD"},
    {TTransferTag::Symbol, "$PVNDS,"},
    {TTransferTag::Route, "$PVNDR,"},
    {TTransferTag::Track, "$PVNDT,"},
    {TTransferTag::Point, "$PVNDP,"},
    {TTransferTag::Note, "$PVNDI,"},
    {TTransferTag::OwnShip, "$PVNDB,"},
    {TTransferTag::ChartView, "$PVNDC,"},
    {TTransferTag::Depth, "$PVNDD,"},
}};

// Runs of blanks count as one separator, so an empty field leaves no token and the fields after it
// move one place forward. The token count and the checks on each field then decide whether the
// line still holds.
std::vector<std::string> Tokens(std::string_view text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// A number at the start of a token, as far as it goes; what follows may only be a comma and what
// comes after it (the last field of a line keeps its commas).
bool NumberPrefix(const std::string& token, double* value)
{
    if (token.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    // Refuses text without a number, values out of range, and the "inf" and "nan" that strtod
    // accepts. "12.5,x" gives 12.5, while "12.5x" fails on the next line.
    if (end == token.c_str() || errno == ERANGE || !std::isfinite(v)) return false;
    if (*end != '\0' && *end != ',') return false;
    *value = v;
    return true;
}

bool IntegerPrefix(const std::string& token, long* value)
{
    if (token.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(token.c_str(), &end, 10);
    if (end == token.c_str() || errno == ERANGE) return false;
    if (*end != '\0' && *end != ',') return false;
    *value = v;
    return true;
}

bool Int(const std::string& token, int* value)
{
    long v = 0;
    // long can be wider than int, so the range is checked before the cast.
    if (!IntegerPrefix(token, &v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    *value = static_cast<int>(v);
    return true;
}

bool Float(const std::string& token, float* value)
{
    double v = 0;
    // A double beyond the float range must be refused before the cast, whose result would be
    // undefined.
    if (!NumberPrefix(token, &v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
    *value = static_cast<float>(v);
    return true;
}

// "dddmm.mmm" and its hemisphere letter: whole degrees and minutes, checked against the axis.
struct Angle {
    int degrees = 0;
    double minutes = 0.0;
    bool negative = false;
};
// Takes "1030.5" with "E" apart as 10 degrees and 30.5 minutes. The hemisphere letter may be in
// either case but must belong to the axis asked for, so swapped latitude and longitude fields are
// refused.
std::optional<Angle> ParseAngle(const std::string& number, const std::string& letter, bool longitude)
{
    if (letter.size() != 1) return std::nullopt;
    const char h = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    if (longitude ? (h != 'E' && h != 'W') : (h != 'N' && h != 'S')) return std::nullopt;
    // Digits, at most one decimal point, nothing else.
    const size_t dot = number.find('.');
    const std::string whole = number.substr(0, dot);
    // Three degree digits for longitude or two for latitude, plus two for minutes; this also keeps
    // the atoi below far from overflow.
    if (whole.empty() || whole.size() > (longitude ? 5u : 4u)) return std::nullopt;
    for (char c : whole)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (dot != std::string::npos) {
        const std::string fraction = number.substr(dot + 1);
        if (fraction.size() > 9) return std::nullopt;
        for (char c : fraction)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    // The last two whole digits are the minutes, the rest the degrees (so an unpadded 530.5 is 5°30.5').
    const size_t split = whole.size() > 2 ? whole.size() - 2 : 0;
    Angle a;
    a.degrees = split > 0 ? std::atoi(whole.substr(0, split).c_str()) : 0;
    // Starts behind the degree digits, so the minutes keep their decimals.
    a.minutes = std::strtod(number.c_str() + split, nullptr);
    a.negative = h == 'S' || h == 'W';
    const int limit = longitude ? 180 : 90;
    // The limit itself is allowed only with zero minutes: 18000.0 passes, 18000.1 does not.
    if (!(a.minutes >= 0.0 && a.minutes < 60.0) || a.degrees > limit || (a.degrees == limit && a.minutes > 0.0))
        return std::nullopt;
    return a;
}

// Degrees x 600000 + minutes x 10000, truncated toward zero; the tiny step keeps 38.615 from
// becoming 386149.9999 in binary.
int32_t RecordUnits(const Angle& a)
{
    // 10°30.5' becomes 6000000 + 305000 = 6305000. The sign is applied after truncation, so south
    // and west mirror north and east exactly. The largest value, 108000000 at 180°, fits an
    // int32_t.
    const double v = std::trunc(a.degrees * 600000.0 + a.minutes * 10000.0 + 1e-6);
    return static_cast<int32_t>(a.negative ? -v : v);
}

int32_t MapUnits(const Angle& a)
{
    const double degrees = a.degrees + a.minutes / 60.0;
    return deg2nrm(a.negative ? -degrees : degrees);
}

struct Fields {
    std::vector<std::string> tokens;  // the tag first
    std::string nameField;            // after the k-th comma
};
// Blanks the first k commas from the tag on; with `named` only what comes before the name field
// is split into tokens.
std::optional<Fields> Split(const std::string& line, size_t at, int k, bool named, size_t needed)
{
    // Also catches the npos that FindTransferTag reports for a line without a tag; substr would
    // throw on it.
    if (at >= line.size()) return std::nullopt;
    std::string s = line.substr(at);
    // With k = 3, "$PVNDR,2.5,12,Harbour, north" yields the tokens "$PVNDR", "2.5" and "12" and
    // the name field "Harbour, north". Commas after the k-th stay, so a name may contain them.
    const size_t nameStart = CommasToBlanks(k, s);
    Fields f;
    f.tokens = Tokens(named ? std::string_view(s).substr(0, nameStart) : std::string_view(s));
    if (named && nameStart < s.size()) f.nameField = s.substr(nameStart);
    // Callers index tokens up to needed - 1 without further checks, which this test makes
    // possible. Six is the length of a tag once its comma is blanked.
    if (f.tokens.size() < needed || f.tokens[0].size() != 6) return std::nullopt;
    return f;
}

bool Digits(const std::string& s, size_t at, int* value)
{
    if (at + 2 > s.size() || !std::isdigit(static_cast<unsigned char>(s[at])) ||
        !std::isdigit(static_cast<unsigned char>(s[at + 1])))
        return false;
    *value = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

}  // namespace

std::string TransferLineText(std::string raw)
{
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.pop_back();
    // Cut after the line end is removed, so CR and LF do not use up the limit.
    if (raw.size() > kTransferLineLimit) raw.resize(kTransferLineLimit);
    for (size_t i = 13; i < raw.size(); ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // match no case.
        switch (static_cast<unsigned char>(raw[i])) {
        case 0x92: raw[i] = static_cast<char>(0xC6); break;  // Æ
        case 0x9D: raw[i] = static_cast<char>(0xD8); break;  // Ø
        case 0x8F: raw[i] = static_cast<char>(0xC5); break;  // Å
        default: break;
        }
    }
    return raw;
}

TTransferTag FindTransferTag(const std::string& line, size_t* at)
{
    TTransferTag found = TTransferTag::None;
    size_t first = std::string::npos;
    for (const TagText& t : kTags) {
        const size_t p = line.find(t.text);
        // npos is the largest size_t, so a tag that is absent never wins and the first one found
        // always does.
        if (p < first) {
            first = p;
            found = t.tag;
        }
    }
    if (at) *at = first;
    return found;
}

size_t CommasToBlanks(int n, std::string& text)
{
    for (size_t i = 0; i < text.size() && n > 0; ++i) {
        if (text[i] != ',') continue;
        text[i] = ' ';
        // For "a,b,c" and n = 1 the text becomes "a b,c" and the result is 2. An n of 0 changes
        // nothing and returns the length.
        if (--n == 0) return i + 1;
    }
    return text.size();
}

uint16_t TransferColour(int code)
{
    static constexpr uint16_t kColours[14] = {6, 1, 2, 3, 4, 5, 6, 6, 2, 5, 1, 3, 6, 4};
    return code >= 0 && code < 14 ? kColours[code] : 6;
}

std::optional<TTransferSymbol> TransferSymbolOf(int code)
{
    if (code < 0) return std::nullopt;
    uint16_t type = otSymbol;
    int c = code;
    // Renumbers some codes before the count is derived: 15 becomes 48 and so count 36, while 62
    // becomes 18 and keeps count 18.
    switch (code) {
    case 15: c = 48; break;
    case 16: c = 10; break;
    case 17: c = 15; break;
    case 18: c = 16; break;
    case 19: c = 2; break;
    case 20: type = otLine; break;
    case 21: type = otField; break;
    case 22: type = otZone; break;
    case 30: type = otLine; break;
    case 48: c = 17; break;
    case 62: c = 18; break;
    default: break;
    }
    // Kind codes above 30 continue the strip after a gap of 12: 31 gives count 19, and 61 gives
    // 49, the last symbol.
    const int count = c > 30 ? c - 12 : c;
    // The symbol strip holds symbols 0..49.
    const bool symbol = c < 20 || c > 30;
    if (symbol && count > 49) return std::nullopt;
    return TTransferSymbol{type, static_cast<uint16_t>(count), c};
}

// Tries three forms in turn: a sounding, where the caller allows it, then a time stamp followed by
// a name, then a plain name. An empty field or a single blank returns the defaults.
TTransferName ParseTransferName(const std::string& field, bool symbolHead)
{
    TTransferName n;
    if (field.empty() || field == " ") return n;
    if (symbolHead && field[0] == '@') {
        n.sounding = true;
        n.name.assign(1, '@');
        double depth = 0.0;
        // "@12.34" gives 123, since further decimals are cut off. An unreadable depth leaves the
        // value at 0, but the field still counts as a sounding.
        if (NumberPrefix(field.substr(1), &depth)) n.value = SaturateI16(std::trunc(depth * 10.0));
        return n;
    }
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
    // Layout "ddmmyy hhmm name": "150624 0930 Buoy" is 15 June 2024, 09:30, with the name "Buoy".
    // The characters at 6 and 11 are skipped unchecked. The length test keeps substr(12) within
    // the field.
    if (field.size() >= 12 && Digits(field, 0, &day) && Digits(field, 2, &month) && Digits(field, 4, &year) &&
        Digits(field, 7, &hour) && Digits(field, 9, &minute) && day >= 1 && day <= 31 && month >= 1 && month <= 12 &&
        hour <= 23 && minute <= 59) {
        // Two-digit years turn at 70: 69 is 2069, 70 is 1970.
        n.time = LocalTimeToTimeT(year < 70 ? 2000 + year : 1900 + year, month, day, hour, minute, 1);
        if (n.time) n.name = field.substr(12);
    }
    // Without a valid time the digits belong to the name, so the whole field is kept.
    if (!n.time) n.name = field;
    if (n.name.size() > kTransferNameLimit) n.name.resize(kTransferNameLimit);
    return n;
}

std::optional<TTransferSymbolHead> ParseTransferSymbolHead(const std::string& line, size_t at)
{
    const auto f = Split(line, at, 7, true, 7);
    if (!f) return std::nullopt;
    TTransferSymbolHead h;
    const auto& t = f->tokens;
    const auto lat = ParseAngle(t[3], t[4], false);
    const auto lon = ParseAngle(t[5], t[6], true);
    if (!Int(t[1], &h.code) || !Int(t[2], &h.colourCode) || !lat || !lon) return std::nullopt;
    h.lat = RecordUnits(*lat);
    h.lon = RecordUnits(*lon);
    h.nameField = f->nameField;
    return h;
}

std::optional<TTransferHead> ParseTransferHead(const std::string& line, size_t at)
{
    const auto f = Split(line, at, 3, true, 3);
    if (!f) return std::nullopt;
    TTransferHead h;
    int count = 0;
    // The count goes into 16 bits, so it is limited before the cast.
    if (!Float(f->tokens[1], &h.value) || !Int(f->tokens[2], &count) || count < 0 || count > 65535) return std::nullopt;
    h.count = static_cast<uint16_t>(count);
    h.nameField = f->nameField;
    return h;
}

std::optional<TTransferPoint> ParseTransferPoint(const std::string& line, size_t at)
{
    // Six commas are blanked but only six tokens are required, which lets the value after the last
    // one be absent; it then stays 0.
    const auto f = Split(line, at, 6, false, 6);
    if (!f) return std::nullopt;
    const auto& t = f->tokens;
    TTransferPoint p;
    const auto lat = ParseAngle(t[2], t[3], false);
    const auto lon = ParseAngle(t[4], t[5], true);
    if (!Int(t[1], &p.code) || !lat || !lon) return std::nullopt;
    // The value may be left out; a value that is there must be a number.
    if (t.size() > 6 && !Float(t[6], &p.value)) return std::nullopt;
    p.lat = RecordUnits(*lat);
    p.lon = RecordUnits(*lon);
    return p;
}

std::optional<TTransferDepth> ParseTransferDepth(const std::string& line, size_t at)
{
    const auto f = Split(line, at, 5, false, 6);
    if (!f) return std::nullopt;
    const auto& t = f->tokens;
    TTransferDepth d;
    const auto lat = ParseAngle(t[2], t[3], false);
    const auto lon = ParseAngle(t[4], t[5], true);
    if (!Float(t[1], &d.depth) || !lat || !lon) return std::nullopt;
    // Map positions take x from the longitude and y from the latitude, the reverse of the order in
    // the line.
    d.position = {MapUnits(*lon), MapUnits(*lat)};
    return d;
}

std::optional<TTransferOwnShip> ParseTransferOwnShip(const std::string& line, size_t at)
{
    const auto f = Split(line, at, 7, false, 7);
    if (!f) return std::nullopt;
    const auto& t = f->tokens;
    const auto lat = ParseAngle(t[1], t[2], false);
    const auto lon = ParseAngle(t[3], t[4], true);
    TTransferOwnShip o;
    if (!lat || !lon || !Float(t[5], &o.course) || !Float(t[6], &o.speed)) return std::nullopt;
    // Both ends are allowed, so a course of 360 is kept as 360 and not turned into 0.
    if (!(o.course >= 0.0f && o.course <= 360.0f) || !(o.speed >= 0.0f && o.speed <= 100.0f)) return std::nullopt;
    // Signed degrees: 10°30.0' W becomes -10.5.
    o.lat = (lat->negative ? -1 : 1) * (lat->degrees + lat->minutes / 60.0);
    o.lon = (lon->negative ? -1 : 1) * (lon->degrees + lon->minutes / 60.0);
    return o;
}

std::optional<TTransferChartView> ParseTransferChartView(const std::string& line, size_t at)
{
    const auto f = Split(line, at, 7, false, 7);
    if (!f) return std::nullopt;
    const auto& t = f->tokens;
    const auto lat = ParseAngle(t[1], t[2], false);
    const auto lon = ParseAngle(t[3], t[4], true);
    TTransferChartView v;
    if (!lat || !lon || !Int(t[5], &v.zoomLevel) || v.zoomLevel < 0 || v.zoomLevel > 17) return std::nullopt;
    // The magnification the zoom buttons can reach; the picture name after it is not used.
    if (!Float(t[6], &v.magnification) || !(v.magnification >= 0.1f && v.magnification <= 10.0f)) return std::nullopt;
    v.centre = {MapUnits(*lon), MapUnits(*lat)};
    return v;
}

std::string TransferNoteText(const std::string& line, size_t at)
{
    // Only the first comma from the tag on separates, so commas within the note survive. A line
    // without one gives an empty text.
    const size_t comma = line.find(',', at);
    return comma == std::string::npos ? std::string() : line.substr(comma + 1);
}
