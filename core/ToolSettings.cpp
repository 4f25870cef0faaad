/*
 * Translates the positions of setting controls into the values they stand for, and values into
 * display text. Table lookups go through Entry, which gives nothing for a position outside its
 * table, so callers decide what to keep. DeriveChoiceFields uses these lookups to bring the stored
 * values of a TSetupParams in line with its stored indexes. The relief depths are the exception:
 * they are computed from the position without a range check.
 */
#include "core/ToolSettings.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include "core/SetupDefaults.h"

namespace {

// `first` is the position that belongs to slot 0: the contour tables count from 1, the others from
// 0. With first 1, position 1 reads slot 0 and position 0 gives nothing.
template <typename T, size_t N>
std::optional<T> Entry(const std::array<T, N>& table, int index, int first)
{
    const int i = index - first;
    if (i < 0 || i >= static_cast<int>(N)) return std::nullopt;
    return table[static_cast<size_t>(i)];
}

// Indexed by image number: image 0 gives code 30, image 2 gives code 3. The codes 0 to 49 are each
// listed once.
constexpr std::array<uint8_t, kSymbolImageCount> kSymbolCodes = {
    30, 1,  3,  18, 8,  19, 20, 9,  27, 28, 0,  2,  21, 4,  29, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35,
    11, 36, 37, 10, 14, 15, 16, 38, 39, 40, 13, 41, 42, 12, 17, 7,  5,  6,  43, 44, 45, 46, 47, 48, 49};

// The degree sign as one Latin-1 byte, which is not valid UTF-8 by itself.
const std::string kDegree = "\xB0";

std::string Int(int value) { return std::to_string(value); }

}  // namespace

std::optional<int32_t> ShallowContourMetres(int position) { return Entry(kShallowContourOfPosition, position, 1); }
std::optional<int32_t> DeepContourMetres(int position) { return Entry(kDeepContourOfPosition, position, 1); }
std::optional<float> DepthFactorOf(int item) { return Entry(kDepthFactorOfItem, item, 0); }
// Metres are item 0, feet 1 and fathoms 2, split at factor 1 just as in TideReadoutOf.
int DepthUnitItemOf(float factor) { return factor == 1.0f ? 0 : factor > 1.0f ? 1 : 2; }
std::string LookAheadTimeText(int minutes) { return Int(minutes) + " m"; }
std::string LookAheadSectorText(int degrees) { return Int(degrees) + " " + kDegree; }

std::string MagneticVariationText(int tenthsWestPositive)
{
    // The sign moves into the letter: 25 gives 2.5 W, -25 gives 2.5 E, and 0 counts as E.
    return GeneralNumber(std::abs(tenthsWestPositive) * 0.1) + " " + kDegree + (tenthsWestPositive > 0 ? " W" : " E");
}

std::string HundredthsNmText(int hundredths) { return GeneralNumber(hundredths * 0.01) + " Nm"; }
std::string WheelOverText(int hundredths) { return hundredths < 0 ? "------" : HundredthsNmText(hundredths); }

std::optional<int16_t> ContourIntervalMetres(int position) { return Entry(kContourIntervalOfPosition, position, 1); }
int32_t ReliefDepthFromOf(int position) { return position * 10; }
// The unlimited position is stored as 0, which ReliefDepthText shows as "auto".
int32_t ReliefDepthToOf(int position) { return position == kReliefToUnlimited ? 0 : position * 10; }
std::string ReliefDepthText(int32_t metres) { return metres == 0 ? "auto" : Int(metres); }

std::optional<int> ReliefToPushedBy(int fromPosition, int toIndex)
{
    // Keeps To above From: with From at 5, To set to 3 is pushed to 6. Index 0 is exempt.
    if (toIndex > 0 && toIndex <= fromPosition) return fromPosition + 1;
    return std::nullopt;
}

std::optional<int> ReliefFromPulledBy(int toPosition, int fromIndex)
{
    // The mirror case: with To at 5, From set to 7 is pulled back to 4.
    if (toPosition > 0 && fromIndex > 0 && fromIndex >= toPosition) return toPosition - 1;
    return std::nullopt;
}

std::string TideCorrectionText(int tenths)
{
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, tenths * 0.1, std::chars_format::fixed, 1);
    return std::string(buffer, r.ptr);
}

std::optional<int16_t> AisRangeOf(int item) { return Entry(kAisRangeOfIndex, item, 0); }
std::optional<TAisTrailChoice> AisTrailOf(int item) { return Entry(kAisTrailOfIndex, item, 0); }
std::optional<int16_t> CpaTimeOf(int item) { return Entry(kCpaTimeOfIndex, item, 0); }
std::string TenthsNmText(int tenths) { return GeneralNumber(tenths * 0.1) + " Nm"; }

void DeriveChoiceFields(TSetupParams& p)
{
    // An index without a table entry leaves the stored value as it was.
    if (const auto metres = ShallowContourMetres(p.ShallowContourIndex)) p.ShallowContour = *metres;
    if (const auto metres = DeepContourMetres(p.DeepContourIndex)) p.DeepContour = *metres;
    p.ReliefDepthFrom = ReliefDepthFromOf(p.ReliefFromIndex);
    p.ReliefDepthTo = ReliefDepthToOf(p.ReliefToIndex);
    if (const auto interval = ContourIntervalMetres(p.ContourIntervalIndex)) p.ContourInterval = *interval;
    if (const auto range = AisRangeOf(p.AisRangeIndex)) p.AisRange = *range;
    if (const auto trail = AisTrailOf(p.AisTrackIndex)) {
        p.AisTrackMinutes = trail->Minutes;
        p.AisTrackExtra = trail->Extra;
    }
    if (const auto minutes = CpaTimeOf(p.CpaTimeIndex)) p.CpaTime = *minutes;
}

std::optional<uint8_t> SymbolCodeOfImage(int image) { return Entry(kSymbolCodes, image, 0); }

std::string GeneralNumber(double value)
{
    char buffer[64];
    // Fifteen digits hide binary rounding: 3 * 0.1 is shown as 0.3, not 0.30000000000000004.
    // to_chars ignores the locale, so the decimal sign is always a point.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, r.ptr);
}
