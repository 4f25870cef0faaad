// Coordinate texts of degrees, minutes and seconds with a hemisphere letter.
#include "platform/geodesy/cmgbase.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// The one form accepted: 1 to 3 digits of degrees, 1 or 2 of minutes, 1 or 2 of seconds with
// optional decimals, each field after a blank, then the hemisphere letter ("60 24 23.674 N",
// "005 00 34.392 E"). With fewer fields the last one carries the decimals ("60 24.5 N").
const char* const _apszgpFormat[] = {"DDD MM SS.sss H"};

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One number of minDigits..maxDigits integer digits, with decimals when allowed.
bool ReadField(const char*& p, int maxDigits, bool decimals, double& value)
{
    const char* start = p;
    while (IsDigit(*p) && p - start < maxDigits) {
        ++p;
    }
    if (p == start || IsDigit(*p)) {
        return false;
    }
    if (decimals && *p == '.') {
        ++p;
        const char* fraction = p;
        while (IsDigit(*p)) {
            ++p;
        }
        if (p == fraction) {
            return false;
        }
    }
    const auto [end, ec] = std::from_chars(start, p, value);
    return ec == std::errc() && end == p;
}

}  // namespace

// format, sixty and hundred are taken for the callers' sake: the accepted form is fixed. fields is
// the number of numeric fields (3 = degrees, minutes, seconds). The axis chooses the range:
// longitudes up to 180°, latitudes up to maxDegrees (at most 90°).
int _str2crd(int32_t* result, const char* text, const char*, uint16_t letters, uint32_t axis, int fields,
             int maxDegrees, int, int)
{
    if (result == nullptr || text == nullptr || fields < 1 || fields > 3) {
        return 0;
    }
    const char negative = Upper(static_cast<char>(letters & 0xFF));
    const char positive = Upper(static_cast<char>(letters >> 8));
    const bool longitude = (axis & 0x80000000u) != 0;
    const double limit = longitude ? 180.0 : (maxDegrees > 0 ? std::min(maxDegrees, 90) : 90);

    const char* p = text;
    while (IsBlank(*p)) {
        ++p;
    }
    double parts[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < fields; ++i) {
        if (i > 0) {
            if (!IsBlank(*p)) {
                return 0;
            }
            while (IsBlank(*p)) {
                ++p;
            }
        }
        if (!ReadField(p, i == 0 ? 3 : 2, i == fields - 1, parts[i])) {
            return 0;
        }
    }
    while (IsBlank(*p)) {
        ++p;
    }
    const char letter = Upper(*p);
    if (letter == '\0' || (letter != negative && letter != positive)) {
        return 0;
    }
    ++p;
    while (IsBlank(*p) || *p == '\r' || *p == '\n') {
        ++p;
    }
    if (*p != '\0') {
        return 0;
    }
    if (parts[1] >= 60.0 || parts[2] >= 60.0) {
        return 0;
    }
    const double degrees = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    if (!(degrees <= limit)) {
        return 0;
    }
    *result = deg2nrm(letter == negative ? -degrees : degrees);
    return 1;
}
