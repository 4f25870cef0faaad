/*
 * Scales sensor offsets to pixels on the hull diagram and turns the text of three calibration
 * edits into integers. Both entry points work only from their arguments and keep no state. The
 * text helpers never report failure: unreadable input counts as 0 and values beyond int are pinned
 * to its ends.
 */
#include "navinput/ShipDiagram.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/SetupImage.h"

namespace {

// The number a user typed, read as a decimal fraction and truncated toward zero; 0 when there is none.
int TruncatedNumber(std::string_view text)
{
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v)) return 0;
    // Casting a double outside int's range is undefined, so the ends are pinned first.
    if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The leading integer (an optional sign and digits); 0 when there is none.
int LeadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    // Growth stops at ten billion, already past int, so a long run of digits cannot overflow
    // before the pinning below.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (value < 10'000'000'000LL) value = value * 10 + (text[i] - '0');
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

std::optional<TShipMarks> ShipMarkCentres(const TSetupParams& p)
{
    const int length = p.ShipLength;
    const int beam = p.ShipBeam;
    if (length <= 0 || beam <= 0) return std::nullopt;
    // Multiplying before dividing keeps the fraction: 30 from the bow on a length of 100 gives
    // 4350 / 100 = 43, while 30 / 100 first would give 0.
    auto alongHull = [&](int fromBow) { return kShipDiagramHeight * fromBow / length; };
    // Offsets count from starboard but x grows toward it: 5 on a beam of 20 gives 58 - 14 = 44.
    auto acrossHull = [&](int fromStarboard) { return kShipDiagramWidth - kShipDiagramWidth * fromStarboard / beam; };
    TShipMarks m;
    m.conning = {kShipDiagramWidth / 2, alongHull(p.ConningBow)};
    m.gps = {acrossHull(p.GpsStbd), alongHull(p.GpsBow)};
    m.depth = {kShipDiagramWidth / 2, alongHull(p.DepthBow)};
    m.radar = {acrossHull(p.RadarStbd), alongHull(p.RadarBow)};
    return m;
}

TRpEditValues ReadRpEdits(std::string_view strobe, std::string_view distance, std::string_view azimuth)
{
    TRpEditValues v;
    v.strobe = TruncatedNumber(strobe);
    if (v.strobe < 0) {
        v.strobe = 0;
        v.strobeShowsZero = true;
    }
    // With "12.7" the strobe is 12 and the distance text is not read; with "-3" it is 0 and the
    // distance counts.
    if (v.strobe > 0) {
        v.distanceShowsZero = true;
    } else {
        v.distance = TruncatedNumber(distance);
        if (v.distance < 0) {
            v.distance = 0;
            v.distanceShowsZero = true;
        }
    }
    v.azimuth = LeadingInteger(azimuth);
    return v;
}
