// What the setting controls of the Tools pages and the side panel store and show: the value lists
// behind their positions and items, the texts of their edit boxes, and the depth range of the
// relief (the value lists themselves are kept with the defaults). Texts are single-byte (the degree sign is 0xB0). A position or item outside a list gives
// nothing, and the caller keeps the value it has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/SetupDefaults.h"

// Chart page.
std::optional<int32_t> ShallowContourMetres(int position);  // 1..10: 1, 2, 3, 4, 5, 10, 20, 30, 40, 50
std::optional<int32_t> DeepContourMetres(int position);     // 1..6: 10, 20, 30, 40, 50, 100
std::optional<float> DepthFactorOf(int item);               // "mtr.", "feet", "fath"
// The depth unit item a factor stands for: "mtr." for exactly 1, "feet" above, "fath" below.
int DepthUnitItemOf(float factor);
std::string LookAheadTimeText(int minutes);                 // "5 m"
std::string LookAheadSectorText(int degrees);               // "20 °"

// Boat page.
std::string MagneticVariationText(int tenthsWestPositive);  // "2.5 ° W", "0 ° E"
std::string HundredthsNmText(int hundredths);               // "0.25 Nm"
std::string WheelOverText(int hundredths);                  // "------" below 0

// 2D/3D page. Depth range positions step 10 m; "to" at its top (kReliefToUnlimited) has no limit.
std::optional<int16_t> ContourIntervalMetres(int position);  // 1..8: 1, 2, 5, 10, 20, 50, 100, 200
int32_t ReliefDepthFromOf(int position);
int32_t ReliefDepthToOf(int position);
std::string ReliefDepthText(int32_t metres);  // "auto" for 0
// The position "to" is pushed to when "from" moved onto or past it (a "to" without limit is not
// pushed), and the position "from" is pulled to when "to" moved onto or below it. "From" is never
// pulled below the surface: "to" at 0 has no limit, so nothing is pulled then.
std::optional<int> ReliefToPushedBy(int fromPosition, int toIndex);
std::optional<int> ReliefFromPulledBy(int toPosition, int fromIndex);
std::string TideCorrectionText(int tenths);  // "-1.5"

// Target page.
std::optional<int16_t> AisRangeOf(int item);  // Nm; 9999 for "no limit"
inline constexpr int kAisRangeNoLimitItem = 7;
std::optional<TAisTrailChoice> AisTrailOf(int item);
std::optional<int16_t> CpaTimeOf(int item);  // minutes
std::string TenthsNmText(int tenths);          // "0.5 Nm"

// The fields a choice derives (the contour depths, the relief's depth range, the contour interval,
// the AIS range and trail, the CPA time) from the choices `p` holds, as the controls' handlers
// derive them. A choice outside its list leaves its fields as they are.
void DeriveChoiceFields(TSetupParams& p);

// The symbol code each of the fifty symbol pictures stands for.
inline constexpr int kSymbolImageCount = 50;
std::optional<uint8_t> SymbolCodeOfImage(int image);

// A number in the short general form: at most 15 significant digits, no trailing zeros ("0.25",
// "2.5", "0"), independent of the locale.
std::string GeneralNumber(double value);
