/*
 * Reads the lights around a chart view from the database and turns them into records that can be
 * drawn blinking, picked with the mouse and described in text. ReadLights queries an enlarged view
 * area, collects raw attributes, passes them through MakeChartLight and adds screen positions; it
 * fills the caller's list and the manager's label points and names. MakeChartLight reduces period,
 * character and group to a pattern class and a bit mask, which LightOnAt tests at a given phase.
 * AdvanceLightPhases steps the shared phase counters, one for each pattern. The pick functions
 * rely on the screen positions and list order that ReadLights leaves.
 */
#include "chart/ChartLights.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "chart/ClassFilter.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/LightDescription.h"
#include "platform/chartengine/S57Catalogue.h"

std::vector<TChartLight> LightList;
// The current step of each pattern, shared by the lights of that class, so they blink together.
// The longest pattern has 75 steps, which fits an int8_t.
std::array<int8_t, kLightPatternCount> LightPhase{};
// Filled from the end: the newest pick is in slot 2, and free slots have the lowest indexes.
std::array<TLightPick, kLightPickSlotCount> LightPickSlots{};
uint8_t LightsChanged = 0;
int32_t LightPickLevel = 0;
int32_t HoveredLight = -1;

void ResetChartLights()
{
    // The list and the state that refers to it are cleared together, so no index or pick outlives
    // the lights it came from.
    LightList.clear();
    LightPhase.fill(0);
    LightPickSlots = {};
    LightsChanged = 0;
    LightPickLevel = 0;
    HoveredLight = -1;
}

// --- blink patterns --------------------------------------------------------------------------------

namespace {

// One byte per 200 ms tick; bit k lights the lights whose mask has bit k. Classes 0..7 hold the
// flashing, occulting and isophase rhythms of 2 to 12 s; class 8 the quick and very quick ones.
constexpr uint8_t kPattern0[] = {0x00, 0x08, 0x04, 0x8e, 0x02, 0xcb, 0x0f, 0xef, 0x1f, 0xff};
constexpr uint8_t kPattern1[] = {0x00, 0x00, 0x0c, 0x0e, 0x02, 0x02, 0x0e, 0x0f, 0xc7, 0x27, 0xaf, 0x4f, 0x8f, 0x3f, 0xff};
constexpr uint8_t kPattern2[] = {0x00, 0x00, 0x08, 0x0c, 0x04, 0x06, 0x0a, 0x0a, 0x02, 0x06,
                                 0x8f, 0x0f, 0x0f, 0xef, 0x2f, 0x0f, 0xcf, 0x1f, 0x3f, 0xff};
constexpr uint8_t kPattern3[] = {0x00, 0x00, 0x08, 0x0c, 0x04, 0x06, 0x0a, 0x0a, 0x02, 0x06, 0x0e, 0x0e, 0x0f,
                                 0x0f, 0x0f, 0x8f, 0x0f, 0x0f, 0xef, 0x2f, 0x1f, 0xdf, 0x1f, 0x3f, 0xff};
constexpr uint8_t kPattern4[] = {0x00, 0x00, 0x00, 0x08, 0x0c, 0x0c, 0x06, 0x06, 0x02, 0x0a, 0x0a, 0x0a, 0x06, 0x06, 0x06,
                                 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x8f, 0x4f, 0x2f, 0xaf, 0x2f, 0x5f, 0x9f, 0x1f, 0x3f, 0xff};
constexpr uint8_t kPattern5[] = {0x00, 0x00, 0x00, 0x08, 0x08, 0x0c, 0x04, 0x04, 0x06, 0x0e, 0x0a, 0x0a, 0x02, 0x02,
                                 0x02, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x8f, 0x8f, 0x0f, 0x2f, 0x2f, 0x2f, 0xef, 0xef,
                                 0x2f, 0x0f, 0x0f, 0x0f, 0xcf, 0xdf, 0x1f, 0x3f, 0x3f, 0x3f, 0xff, 0xff};
constexpr uint8_t kPattern6[] = {0x00, 0x00, 0x00, 0x00, 0x08, 0x0c, 0x0c, 0x0c, 0x04, 0x06, 0x02, 0x02, 0x0a,
                                 0x0a, 0x0a, 0x0e, 0x06, 0x06, 0x06, 0x06, 0x0e, 0x0e, 0x8e, 0x0e, 0x0e, 0x8f,
                                 0x0e, 0x0e, 0x8f, 0x0e, 0x0e, 0x8f, 0x0e, 0x0e, 0xaf, 0x2e, 0x6e, 0xef, 0x2e,
                                 0x0e, 0x8f, 0x8e, 0xde, 0xdf, 0x9e, 0xbe, 0xbf, 0xbe, 0xfe, 0xff};
constexpr uint8_t kPattern7[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x0c, 0x0c, 0x0e,
                                 0x06, 0x06, 0x06, 0x02, 0x02, 0x0a, 0x0a, 0x0a, 0x0a, 0x0e, 0x06, 0x06, 0x06, 0x06, 0x06,
                                 0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x6f, 0x6e, 0x6e, 0x6f, 0x6e, 0x8e, 0x8f, 0x0e, 0x0e, 0x0f,
                                 0x4e, 0xce, 0xcf, 0x4e, 0x4e, 0x3f, 0x3e, 0xbe, 0xbf, 0x3e, 0x7e, 0x7f, 0x7e, 0xfe, 0xff};
constexpr uint8_t kPattern8[] = {0x30, 0x30, 0x29, 0x26, 0x26, 0x29, 0x30, 0x10, 0x1f, 0x16, 0x10, 0x39, 0x30, 0x06, 0x07,
                                 0x00, 0x00, 0x09, 0x02, 0x02, 0x09, 0x00, 0x04, 0x0f, 0x02, 0x80, 0x89, 0x04, 0x06, 0x43,
                                 0x40, 0x80, 0x8d, 0x06, 0x02, 0x49, 0x40, 0xb0, 0xbb, 0x22, 0x20, 0x6d, 0x64, 0xb2, 0x93,
                                 0x10, 0x14, 0x5d, 0x72, 0xb2, 0x89, 0x04, 0x04, 0x4b, 0x42, 0x80, 0x89, 0x00, 0x02, 0x43,
                                 0x44, 0x84, 0x89, 0x02, 0x02, 0x4d, 0x44, 0xc0, 0xcb, 0x42, 0x44, 0x4d, 0x40, 0xc2, 0xc3};

struct TPattern {
    const uint8_t* bytes;
    int length;
};
// Indexed by period class. At 200 ms a step, a length of 10 lasts 2 s, 50 lasts 10 s and 75 lasts
// 15 s.
constexpr TPattern kPatterns[kLightPatternCount] = {
    {kPattern0, 10}, {kPattern1, 15}, {kPattern2, 20}, {kPattern3, 25}, {kPattern4, 30},
    {kPattern5, 40}, {kPattern6, 50}, {kPattern7, 60}, {kPattern8, 75},
};
// The lengths in the table are typed by hand and are the only bound LightPatternByte has on its
// pointer, so each must match its array.
static_assert(sizeof(kPattern0) == 10 && sizeof(kPattern1) == 15 && sizeof(kPattern2) == 20 && sizeof(kPattern3) == 25 &&
              sizeof(kPattern4) == 30 && sizeof(kPattern5) == 40 && sizeof(kPattern6) == 50 && sizeof(kPattern7) == 60 &&
              sizeof(kPattern8) == 75);

// The quick-rhythm class and its bits: 0x01 very quick, 0x02 quick, 0x40 six quick flashes and a
// long flash every 15 s.
constexpr uint8_t kQuickClass = 8;
// These bits have their meaning only with class 8. In classes 0..7 the bits 0x01 and 0x02 select
// isophase and occulting, so a mask must be set together with its class.
constexpr uint8_t kMaskVeryQuick = 0x01;
constexpr uint8_t kMaskQuick = 0x02;
constexpr uint8_t kMaskQuickSixLong = 0x40;

}  // namespace

int LightPatternLength(int periodClass)
{
    // A class outside the table has length 0, which makes LightPatternByte reject each phase
    // before it indexes the table.
    return periodClass >= 0 && periodClass < kLightPatternCount ? kPatterns[periodClass].length : 0;
}

uint8_t LightPatternByte(int periodClass, int phase)
{
    const int length = LightPatternLength(periodClass);
    if (phase < 0 || phase >= length) return 0;
    return kPatterns[periodClass].bytes[phase];
}

bool LightOnAt(int periodClass, int phase, uint8_t mask)
{
    // A mask of 0 is dark at each step, as is a class or phase out of range.
    return (LightPatternByte(periodClass, phase) & mask) != 0;
}

void AdvanceLightPhases()
{
    // Every step of the pattern is shown: the counter wraps after the last one, not onto it.
    for (int k = 0; k < kLightPatternCount; ++k) {
        // For the 10-step pattern, 8 goes to 9 and 9 goes to 0. A counter that is negative or
        // beyond the end also returns to the range.
        const int next = LightPhase[static_cast<size_t>(k)] + 1;
        LightPhase[static_cast<size_t>(k)] = static_cast<int8_t>(next >= kPatterns[k].length || next < 0 ? 0 : next);
    }
}

// --- building a light ------------------------------------------------------------------------------

uint8_t LightColourOf(std::optional<int32_t> s57Colour)
{
    // Indexed by the S-57 colour number; the results are the codes LightLabelText reads. Red, 3,
    // gives 1; green, 4, gives 3; white, 1, gives 4. A missing or out-of-range colour gives 1.
    static constexpr uint8_t kColourTable[12] = {4, 4, 1, 1, 3, 3, 4, 4, 4, 4, 7, 7};
    if (!s57Colour || *s57Colour < 0 || *s57Colour >= 12) return 1;
    return kColourTable[*s57Colour];
}

uint8_t LightGroupOf(const std::optional<std::string>& sigGroup)
{
    // Accepts a single digit in brackets, so "(3)" gives 3. Longer or lettered groups such as
    // "(2+1)" or "(U)" give 0; MakeChartLight keeps their text in SignalGroup for the labels.
    if (!sigGroup || sigGroup->size() != 3) return 0;
    const char c = (*sigGroup)[1];
    return c >= '0' && c <= '9' ? static_cast<uint8_t>(c - '0') : 0;
}

std::optional<uint8_t> LightPeriodClassOf(std::optional<double> period)
{
    // No value means the period is unknown, and MakeChartLight may then choose a default class.
    // kNoBlinkClass means the period is known but no pattern fits it, and no default replaces it.
    if (!period || !std::isfinite(*period)) return std::nullopt;
    const double p = *period;
    if (p < 1.0) return kNoBlinkClass;
    // Each period goes to the pattern whose length is nearest: 10 s patterns up to 11 s, the 12 s
    // pattern from there to 15 s (without it a 12 s light would blink every 10 s).
    static constexpr double kLimits[] = {2.6, 3.6, 4.6, 5.6, 7.0, 9.0, 11.0, 15.0};
    // The limits are exclusive: 6.5 s is below 7.0 and gets class 4, the 6 s pattern, while
    // exactly 15 s gets kNoBlinkClass.
    static constexpr uint8_t kClasses[] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (size_t i = 0; i < std::size(kLimits); ++i)
        if (p < kLimits[i]) return kClasses[i];
    return kNoBlinkClass;
}

int32_t LightSectorLimitOf(std::optional<double> sector)
{
    // A missing limit counts as 0 degrees and so becomes 1800.
    const double degrees = sector && std::isfinite(*sector) ? *sector : 0.0;
    // Toward the light + 180 is from the light; any value (negative, 360 and more) lands in 0..3599.
    double tenths = std::fmod(std::round(std::fmod(degrees, 360.0) * 10.0) + 1800.0, 3600.0);
    // fmod keeps the sign of its argument. A limit of -350 gives -3500 + 1800 = -1700, which
    // becomes 1900 here; 350.5 gives 3505 + 1800 = 5305, and so 1705.
    if (tenths < 0) tenths += 3600.0;
    return static_cast<int32_t>(tenths) % 3600;
}

namespace {

uint16_t Wide(std::optional<double> value, double factor, uint16_t missing)
{
    // Zero is a real value and is kept; the substitute is for absent, non-finite or negative ones.
    if (!value || !std::isfinite(*value) || *value < 0) return missing;
    const double v = std::trunc(*value * factor);
    // The cap comes before the cast, because converting a double too large for uint16_t is
    // undefined. A value of 12.75 with factor 10 is cut to 127.
    return static_cast<uint16_t>(std::min(v, static_cast<double>(std::numeric_limits<uint16_t>::max())));
}

}  // namespace

TChartLight MakeChartLight(const TLightAttributes& a)
{
    TChartLight light;
    light.Position = a.Position;
    light.Colour = LightColourOf(a.Colour);
    // In tenths: a range of 12.5 is stored as 125, and a missing one as 20, which is 2.0.
    light.Range = Wide(a.Range, 10.0, 20);
    light.Height = Wide(a.Height, 1.0, 3);
    light.Period = Wide(a.Period, 1.0, 0);
    // The unrounded period for the texts; Period above holds whole seconds only.
    light.SignalPeriod = a.Period && std::isfinite(*a.Period) && *a.Period > 0 ? *a.Period : 0.0;
    light.SignalGroup = a.Group.value_or(std::string());
    light.Group = LightGroupOf(a.Group);
    // A character that is absent or does not fit a byte becomes 0 and ends in the default case
    // below.
    light.Character = a.Character && *a.Character > 0 && *a.Character < 256 ? static_cast<uint8_t>(*a.Character) : 0;
    // A light without any sector attribute is all-round: both limits then read 180 degrees.
    light.SectorStart = LightSectorLimitOf(a.Sector1);
    light.SectorEnd = LightSectorLimitOf(a.Sector2);

    const std::optional<uint8_t> periodClass = LightPeriodClassOf(a.Period);
    // Remembered apart from cls, because after value_or an unknown period looks the same as one
    // without a pattern.
    const bool noPeriod = !periodClass;
    uint8_t cls = periodClass.value_or(kNoBlinkClass);
    uint8_t mask = 0;
    const int g = light.Group;
    // The period picks the class and the character and group pick the bit in it. A flashing light
    // with group (3) and 10 s gets class 6 and mask 0x40.
    switch (light.Character) {
    case kLitFlashing:
    case kLitLongFlashing:
        mask = 0x10;
        // Without a period, a flashing light takes the 2 s pattern and a long flashing one the 6 s
        // pattern.
        if (noPeriod) cls = light.Character == kLitFlashing ? 0 : 4;
        if (g == 2) mask = 0x20;
        else if (g == 3) mask = 0x40;
        else if (g == 4) mask = 0x80;
        else if (g > 4) cls = kNoBlinkClass;
        break;
    case kLitQuick:
        // Groups of two and three use the period's pattern only when it is short: two flashes in 4
        // s give class 2 and mask 0x20, but in 5 s class 3 fails the test and the light gets the
        // continuous rhythm below.
        if (g == 2 && cls < 3) mask = 0x20;
        else if (g == 3 && cls < 4) mask = 0x40;
        else if (g == 4) {
            mask = 0x80;
            // Class 6 is the 10 s pattern.
            if (noPeriod) cls = 6;
        } else {
            // A continuous quick light: a flash every second in the quick-rhythm pattern.
            cls = kQuickClass;
            mask = kMaskQuick;
        }
        break;
    case kLitVeryQuick:
        // Tighter limits than for quick lights: groups of two and three keep their own pattern
        // only in the 2 s and 3 s classes.
        if (g == 2 && cls < 2) mask = 0x20;
        else if (g == 3 && cls < 2) mask = 0x40;
        else if (g == 4) {
            mask = 0x80;
            if (noPeriod) cls = 2;
        } else {
            // A continuous very quick light: a flash every 0.6 s.
            cls = kQuickClass;
            mask = kMaskVeryQuick;
        }
        break;
    case kLitIsophase:
        // The group plays no part for an isophase light.
        mask = 0x01;
        if (noPeriod) cls = 4;
        break;
    case kLitOcculting:
        mask = 0x02;
        if (noPeriod) cls = 4;
        if (g == 2) mask = 0x04;
        else if (g == 3) mask = 0x08;
        else if (g > 3) cls = kNoBlinkClass;
        break;
    case kLitQuickLongFlash:
    case kLitVeryQuickLongFlash:
        // The period is not consulted here: the one pattern for this rhythm has its own 15 s
        // length.
        if (g == 6) {
            cls = kQuickClass;
            mask = kMaskQuickSixLong;
        } else {
            cls = kNoBlinkClass;
        }
        break;
    default:
        // Characters without a case of their own, the 0 of a missing one included, do not blink
        // and keep mask 0.
        cls = kNoBlinkClass;
        break;
    }
    light.PeriodClass = cls;
    light.Mask = mask;
    return light;
}

// --- sectors ---------------------------------------------------------------------------------------

int32_t LightBearingTenths(int32_t lightX, int32_t lightY, int32_t refX, int32_t refY, double rotationDegrees)
{
    // With y growing downward on the screen, dy is taken as light minus reference so that up is
    // positive. atan2(dx, dy) then counts clockwise from up: a reference 10 to the right gives 90
    // degrees, one 10 below gives 180.
    const double dx = static_cast<double>(refX) - lightX, dy = static_cast<double>(lightY) - refY;
    double degrees = std::atan2(dx, dy) * 180.0 / M_PI + (std::isfinite(rotationDegrees) ? rotationDegrees : 0.0);
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    const auto tenths = static_cast<int32_t>(degrees * 10.0);
    // A tiny negative angle plus 360 can round to exactly 360.0, which would give 3600, outside
    // the range InLightSector works with.
    return std::clamp(tenths, 0, 3599);
}

bool InLightSector(int32_t start, int32_t end, int32_t bearingTenths)
{
    // Equal limits hold no bearing. An all-round light has both at 1800, so a caller must tell it
    // apart before asking.
    if (start == end) return false;
    int32_t b = bearingTenths;
    if (end < start) {
        // A sector across north is unrolled past 3600. From 3500 to 200, the end becomes 3800;
        // bearing 100 becomes 3700 and is inside, 300 becomes 3900 and is outside.
        end += 3600;
        if (b < start) b += 3600;
    }
    // The end is excluded, so two sectors that meet at a limit do not both claim that bearing.
    return start <= b && b < end;
}

bool NarrowLightSector(int32_t start, int32_t end)
{
    const int32_t width = std::abs(start - end);
    // Up to 20 degrees. The second test catches narrow sectors across north: 3500 to 100 differs
    // by 3400, which is 20 degrees.
    return width <= 200 || width >= 3400;
}

// --- picks -----------------------------------------------------------------------------------------

int FindLightNear(const std::vector<TChartLight>& lights, int x, int y)
{
    for (size_t i = 0; i < lights.size(); ++i) {
        const TChartLight& l = lights[i];
        // Both coordinates at kNoLightScreen mark a light without a place on the screen.
        if (l.ScreenX == kNoLightScreen && l.ScreenY == kNoLightScreen) continue;
        // The first light within 11 pixels on both axes wins, not the nearest. The differences are
        // taken in 64 bits so that extreme coordinates cannot overflow.
        if (std::abs(static_cast<int64_t>(l.ScreenX) - x) < 12 && std::abs(static_cast<int64_t>(l.ScreenY) - y) < 12)
            return static_cast<int>(i);
    }
    return -1;
}

bool ApplyLightPick(std::array<TLightPick, kLightPickSlotCount>& slots, const std::vector<TChartLight>& lights,
                    int index, int button)
{
    // Also takes the -1 that FindLightNear returns when nothing is near.
    if (index < 0 || static_cast<size_t>(index) >= lights.size()) return false;
    const TChartLight& picked = lights[static_cast<size_t>(index)];
    for (int s = 0; s < kLightPickSlotCount; ++s) {
        TLightPick& slot = slots[static_cast<size_t>(s)];
        // Slots are matched by geographic position, not by list index, so a pick is still
        // recognised after the lights have been read again in another order.
        if (!slot.Used || slot.Position != picked.Position) continue;
        // The same button again removes the pick; another button only changes the button stored in
        // its slot.
        if (slot.Button == button) {
            // Emptied: the older slots close up toward it and slot 0 is freed.
            for (int k = s; k > 0; --k) slots[static_cast<size_t>(k)] = slots[static_cast<size_t>(k - 1)];
            slots[0] = TLightPick{};
        } else {
            slot.Button = static_cast<uint8_t>(button);
        }
        return true;
    }
    // A new pick pushes out slot 0, which is either free or the oldest pick.
    slots[0] = slots[1];
    slots[1] = slots[2];
    TLightPick fresh;
    fresh.Used = 1;
    fresh.Button = static_cast<uint8_t>(button);
    fresh.Height = picked.Height;
    fresh.Position = picked.Position;
    fresh.ScreenX = picked.ScreenX;
    fresh.ScreenY = picked.ScreenY;
    int n = 0;
    // Lights at one screen point, such as the sectors of one light, are stored together up to
    // kLightPickEntries. Starting at index loses none when it comes from FindLightNear, which
    // returns the first match in the list.
    for (size_t i = static_cast<size_t>(index); i < lights.size() && n < kLightPickEntries; ++i) {
        const TChartLight& l = lights[i];
        if (l.ScreenX != picked.ScreenX || l.ScreenY != picked.ScreenY) continue;
        // Marked on a copy, so the list's own Lit value is not changed.
        TChartLight copy = l;
        copy.Lit = 1;  // in use
        fresh.Lights[static_cast<size_t>(n++)] = copy;
    }
    slots[2] = fresh;
    return true;
}

int LightRangeCirclePixels(double pixelsPerNm, double conningHeight, double lightHeight)
{
    const double h1 = std::isfinite(conningHeight) ? std::max(conningHeight, 0.0) : 0.0;
    const double h2 = std::isfinite(lightHeight) ? std::max(lightHeight, 0.0) : 0.0;
    // The geographic range in nautical miles for heights in metres. At 10 pixels per mile with
    // heights 4 and 25, 2.08 * (2 + 5) = 14.56 miles, so 145 pixels.
    const double r = pixelsPerNm * 2.08 * (std::sqrt(h1) + std::sqrt(h2));
    if (!std::isfinite(r) || r <= 0) return 0;
    // The cap keeps the conversion to int defined at extreme zoom.
    return static_cast<int>(std::min(r, 1.0e6));
}

// --- texts -----------------------------------------------------------------------------------------

std::string LightCharacterAbbreviation(int character)
{
    // These three carry their group of six in the abbreviation itself, which is why
    // CharacterWithGroup returns before adding a group to them.
    switch (character) {
    case 25: return "Q(6)";
    case 26: return "VQ(6)";
    case 27: return "UQ(6)";
    default: return std::string(LightCharacterInt1(character));
    }
}

namespace {

// The characteristic and its group: "Fl (3)" on the chart (`spaced`), "Fl(3)" in the label; a
// morse light with its letter, "Mo(U)"; the quick lights with a long flash "Q(6) +LFl".
std::string CharacterWithGroup(const TChartLight& light, bool spaced)
{
    const int c = light.Character;
    const std::string group = LightGroupText(light.SignalGroup);
    // The morse letter is joined without a space even in the spaced form.
    if (c == 12) return "Mo" + group;
    std::string text = LightCharacterAbbreviation(c);
    if (c >= 25 && c <= 27) return text + (spaced ? " +LFl" : "+LFl");
    if (!group.empty()) text += (spaced ? " " : "") + group;
    return text;
}

}  // namespace

std::string LightCharacterText(const TChartLight& light)
{
    std::string text = CharacterWithGroup(light, true);
    // A fixed light has no period, nor has a quick light that is not grouped.
    const bool continuous = light.Character == 1 ||
                            ((light.Character == 4 || light.Character == 5 || light.Character == 6) &&
                             LightGroupText(light.SignalGroup).empty());
    // The space is added only together with a period, so a text without one has no trailing blank.
    if (const std::string period = LightPeriodText(light.SignalPeriod); !period.empty() && !continuous)
        text += " " + period;
    return text;
}

std::string LightLabelText(const TChartLight& light)
{
    std::string text = CharacterWithGroup(light, false);
    // The codes come from LightColourOf. The letter brings its own spaces, so the period follows
    // directly; a colour without a letter adds nothing.
    if (light.Colour == 1) text += " R ";
    else if (light.Colour == 3) text += " G ";
    else if (light.Colour == 4) text += " W ";
    // A light without a period shows none.
    text += LightPeriodText(light.SignalPeriod);
    return text;
}

// --- the query area --------------------------------------------------------------------------------

GeoRect EnlargedLightQueryExtent(const GeoRect& extent, double factor)
{
    // Longitudes use the whole 32-bit range, so one turn is 2^32 units and widths need 64 bits.
    constexpr int64_t kTurn = int64_t{1} << 32;
    // An unusable factor leaves the area at its own size.
    const double f = std::isfinite(factor) && factor > 0 ? factor : 1.0;
    int64_t width = static_cast<int64_t>(extent.east) - extent.west;
    if (width < 0) width += kTurn;  // across 180
    const int64_t height = static_cast<int64_t>(extent.north) - extent.south;
    // Moving a corner by (d f - d) / 2 along the diagonal moves it by the same share of each side.
    const double grow = (f - 1.0) / 2.0;
    // With factor 1.5 each side moves by a quarter: a width of 1000 grows by 250 on both sides to
    // 1500.
    const double dx = static_cast<double>(width) * grow, dy = static_cast<double>(std::abs(height)) * grow;
    GeoRect out;
    // Latitude stops at the limit, as it cannot wrap. The min and max put swapped south and north
    // in order.
    out.south = static_cast<int32_t>(std::clamp(static_cast<double>(std::min(extent.south, extent.north)) - dy,
                                                static_cast<double>(-kMaxLatUnits), static_cast<double>(kMaxLatUnits)));
    out.north = static_cast<int32_t>(std::clamp(static_cast<double>(std::max(extent.south, extent.north)) + dy,
                                                static_cast<double>(-kMaxLatUnits), static_cast<double>(kMaxLatUnits)));
    const double newWidth = static_cast<double>(width) + 2.0 * dx;
    // Once the area goes all the way round, wrapped edges would pass each other and describe a
    // narrow strip, so the full range is returned instead.
    if (newWidth >= static_cast<double>(kTurn) - 2.0) {
        out.west = -kMaxLonUnits;
        out.east = kMaxLonUnits;
        return out;
    }
    auto wrap = [](double lon) {
        constexpr double turn = 4294967296.0;
        while (lon > 2147483647.0) lon -= turn;
        while (lon < -2147483647.0) lon += turn;
        return static_cast<int32_t>(std::clamp(lon, -2147483647.0, 2147483647.0));
    };
    out.west = wrap(static_cast<double>(extent.west) - dx);
    // Built from west plus width rather than from east, so an area across 180 degrees is measured
    // correctly before wrapping. Its east then again comes out below its west.
    out.east = wrap(static_cast<double>(extent.west) + static_cast<double>(width) + dx);
    return out;
}

// --- reading the lights ----------------------------------------------------------------------------

namespace {

// The classes that can carry a light.
constexpr int32_t kLightCarrierClasses[] = {5, 6, 7, 8, 9, 11, 12, 14, 15, 16, 17, 18, 19, 39, 74, 75, 76, 77, 84, 87, 90, 122};

int32_t CodeOr(const S57Catalogue* catalogue, bool attribute, std::string_view acronym, int32_t fallback)
{
    // The fallback serves when there is no catalogue or it does not give a positive code for the
    // acronym.
    if (catalogue == nullptr) return fallback;
    const int32_t code = attribute ? catalogue->AttributeCode(acronym) : catalogue->ClassCode(acronym);
    return code > 0 ? code : fallback;
}

}  // namespace

// Returns 0 before anything is written when a needed object, the extent or the query is missing. A
// query that exists but fetched nothing usable still returns 1, with an empty list and no labels.
int ReadLights(MapManager* manager, const MapView& view, std::vector<TChartLight>* lights, double factor)
{
    if (manager == nullptr || lights == nullptr || !manager->Database || !view.Projection || !view.DeviceTransform)
        return 0;
    if (manager->LightLabelPoints == nullptr || manager->LightLabelNames == nullptr) return 0;

    GeoRect extent;
    if (!view.ScreenRectToGeoRect(view.DeviceRect, &extent)) return 0;
    const GeoRect area = EnlargedLightQueryExtent(extent, factor);

    TClassFilter flags{};
    ClearAllObjectClasses(flags);
    for (int32_t code : kLightCarrierClasses)
        if (const int index = ClassFilterIndex(code); index >= 0) flags[static_cast<size_t>(index)] = 1;
    // Starts as a failure, so the rows are read only if the query reports S_OK.
    HRESULT fetched = E_FAIL;
    const std::unique_ptr<GeoQuery> query = view.RunClassQuery(*manager->Database, area, flags, &fetched);
    if (!query) return 0;

    const S57Catalogue* catalogue = manager->Catalogue != nullptr ? manager->Catalogue : &S57Catalogue::Instance();
    // Codes are looked up once, before the loop, as they are needed for each object.
    const int32_t lightsClass = CodeOr(catalogue, false, "LIGHTS", 75);
    const int32_t aColour = CodeOr(catalogue, true, "COLOUR", 75), aLitchr = CodeOr(catalogue, true, "LITCHR", 107),
                  aSectr1 = CodeOr(catalogue, true, "SECTR1", 136), aSectr2 = CodeOr(catalogue, true, "SECTR2", 137),
                  aSiggrp = CodeOr(catalogue, true, "SIGGRP", 141), aSigper = CodeOr(catalogue, true, "SIGPER", 142),
                  aValnmr = CodeOr(catalogue, true, "VALNMR", 178), aHeight = CodeOr(catalogue, true, "HEIGHT", 95),
                  aObjnam = CodeOr(catalogue, true, "OBJNAM", 116);
    constexpr int32_t kCategoryOfLight = 37;
    constexpr int32_t kFloodlight = 8;

    std::vector<TLightAttributes> taken;
    int labelCount = 0;
    std::vector<std::string> names;
    auto& points = *manager->LightLabelPoints;
    // Each light is compared only with the one before it, so lights at one point share a label
    // only when the query delivers them in succession.
    std::optional<GeoPoint> previous;
    if (fetched == S_OK) {
        ChartObject object;
        while (query->Next(&object) == S_OK) {
            // The query also returns the other carrier classes; only the light objects themselves
            // go on.
            if (object.ClassCode() != lightsClass) continue;
            TMapMetrics metrics;
            TMapMetrics__init(&metrics, 0);
            if (FAILED(object.GetMetrics(&metrics)) || metrics.points.empty()) continue;
            TLightAttributes a;
            a.Position = metrics.points.front();
            // One name per position: the lights of a sectored light stand at one point, and the
            // name may come with any of them, not only the first.
            std::string name = object.AttributeText(aObjnam).value_or(std::string());
            if (!previous || *previous != a.Position) {
                if (labelCount < kLightLabelCapacity) {
                    // Points and names grow together, so index i in one belongs to index i in the
                    // other. Floodlights are not yet sorted out here and get a label too.
                    points[static_cast<size_t>(labelCount++)] = a.Position;
                    names.push_back(std::move(name));
                }
            } else if (!names.empty() && names.back().empty() && labelCount > 0 &&
                       points[static_cast<size_t>(labelCount - 1)] == a.Position) {
                // Once the labels are full, the last stored point may belong to an earlier light.
                // The position test in the condition keeps a later name from landing there.
                names.back() = std::move(name);
            }
            previous = a.Position;
            const std::vector<int32_t> colours = object.AttributeList(aColour);
            // Searched from the back: the last non-zero colour counts, so the list 1, 3 gives 3.
            for (auto it = colours.rbegin(); it != colours.rend(); ++it)
                if (*it != 0) {
                    a.Colour = *it;
                    break;
                }
            if (const std::optional<double> v = object.AttributeDouble(aLitchr)) a.Character = static_cast<int32_t>(*v);
            a.Sector1 = object.AttributeDouble(aSectr1);
            a.Sector2 = object.AttributeDouble(aSectr2);
            a.Group = object.AttributeText(aSiggrp);
            a.Period = object.AttributeDouble(aSigper);
            a.Range = object.AttributeDouble(aValnmr);
            a.Height = object.AttributeDouble(aHeight);
            const std::vector<int32_t> category = object.AttributeList(kCategoryOfLight);
            // Only the first category is looked at.
            a.Floodlight = !category.empty() && category.front() == kFloodlight;
            // Floodlights take their place of the 500 too.
            if (taken.size() < static_cast<size_t>(kLightListCapacity)) taken.push_back(std::move(a));
        }
        query->Close();
    }

    std::vector<TChartLight> list;
    list.reserve(taken.size());
    const PixelRect viewRect = view.DeviceRect;
    for (const TLightAttributes& a : taken) {
        if (a.Floodlight) continue;
        TChartLight light = MakeChartLight(a);
        ScreenPoint s;
        // A light that cannot be placed on the screen stays in the list, with its screen fields
        // left as MakeChartLight made them.
        if (view.GeoToScreen(viewRect, light.Position, &s)) {
            light.ScreenX = s.x;
            light.ScreenY = s.y;
        }
        list.push_back(light);
    }
    // The count, names and list are replaced only after the whole read, so the count agrees with
    // the points and names just gathered.
    manager->LightLabelCount = labelCount;
    *manager->LightLabelNames = std::move(names);
    *lights = std::move(list);
    return 1;
}
