/*
 * Computes what one tick shows and moves: label and read-out texts, positions, the edge pan and
 * the blinking mark. The text and position functions work from their arguments, while the edge pan
 * and the mark keep counters in globals between calls, so their step functions must run once per
 * tick to keep time. PlaceMarkMoved sets the phase from which PlaceMarkBlinkStep carries on.
 */
#include "core/MainTick.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/OwnShipPosition.h"
#include "core/RedrawRequests.h"
#include "navinput/ComPorts.h"
#include "navinput/DepthGrid.h"
#include "navinput/NavInputHooks.h"
#include "navinput/TargetTable.h"
#include "userdata/DepthTile.h"

uint8_t FullRedrawFlag = 0;
int32_t RedrawRequest = 0;
int32_t PaintDeferCount = 0;
uint8_t RecentrePending = 0;
uint8_t PresentationDirty = 0;

int32_t EdgePanCount = -1;
int32_t EdgePointerSum = 0;
uint8_t Check3DRequest = 0;
int32_t DynamicRepaintCountdown = 0;
int32_t ReplayFixMark = -1;
int32_t FixAge = 0;
uint8_t TargetBlinkPhase = 0;
int32_t MarkerExchangeCount = 0;
uint8_t ReliefPictureShown = 0;
int32_t PlaceMarkBlink = 0;
uint8_t PlaceMarkOn = 0;
uint8_t LightBlink = 0;
std::optional<TGpsLabelKey> GpsLabelKey;

namespace {

std::string Format(const char* format, double value)
{
    char text[48];
    const int n = std::snprintf(text, sizeof text, format, value);
    // snprintf returns the length the whole text needs, so it is limited to the 47 characters that
    // fit; an error gives an empty text.
    return n > 0 ? std::string(text, static_cast<size_t>(std::min<int>(n, sizeof text - 1))) : std::string();
}

// Degrees x 600000 as the position texts take them; a value beyond the 32-bit range is clamped.
int32_t TenThousandthsOfMinute(double degrees)
{
    const double v = std::trunc(degrees * 600000.0);
    // Only NaN differs from itself; it becomes 0, because converting it or an out-of-range value
    // to an integer is undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

GeoPoint Offset(GeoPoint from, float headingDeg, float distanceNm, float angleRad)
{
    // The heading is in degrees but the offset angle already in radians, so only the heading is
    // converted before they are added.
    GeoPoint to = from;
    DirPosComputation_f(&from, &to, static_cast<float>(deg2rad(headingDeg)) + angleRad, distanceNm, 0);
    return to;
}

}  // namespace

TGpsLabelKey CurrentGpsLabelKey()
{
    return {static_cast<int8_t>(NavRecord.Satellites), NavRecord.GpsQuality, PositionAlive != 0 ? 1 : 0,
            PositionSourcePort};
}

TGpsLabels GpsLabelsFor(const TGpsLabelKey& key, int32_t replayFixMark)
{
    TGpsLabels labels;
    // A replay mark skips this branch: a lost position then reads "slave", and a live one of
    // quality 0 falls through to the satellite count or "OK".
    if ((key.alive == 0 || key.quality == 0) && replayFixMark == -1) {
        labels.alarmColour = true;
        labels.sats = key.alive != 0 && key.quality == 0 ? "error" : "missing";
    } else if (key.alive == 0) {
        labels.sats = "slave";
    } else if (key.satellites > 0) {
        labels.sats = std::to_string(key.satellites) + " sats";
    } else {
        labels.sats = "OK";
    }
    labels.gps = key.quality == 2 ? "DGPS" : "GPS";
    return labels;
}

TFixReadouts FixReadoutsOf(const TNavRecord& r)
{
    TFixReadouts out;
    out.lat = FormatLatLon(TenThousandthsOfMinute(r.Latitude), false);
    out.lon = FormatLatLon(TenThousandthsOfMinute(r.Longitude), true);
    // Exactly -1 means no value. The dashes are padded to seven characters, the width of a course
    // such as 005.0 with its space and degree sign.
    out.cog = r.Cog == -1.0f ? "---    " : Format("%05.1f \xB0", r.Cog);
    out.sog = r.Sog == -1.0f ? "---" : Format("%.1f", r.Sog);
    // Read as signed, so a validity byte of 128 or more counts as invalid, like 0.
    out.hdt = static_cast<int8_t>(r.HeadingValid) > 0 ? Format("%05.1f \xB0", r.Heading) : "---    ";
    out.stw = static_cast<int8_t>(r.StwValid) > 0 ? Format("%.1f", r.Stw) : "---";
    return out;
}

TFixPositions ComputeFixPositions(GeoPoint fix, float headingDeg, float sogKnots, bool repeated,
                                  const TShipOutline& outline)
{
    TFixPositions p;
    p.antenna = fix;
    if (sogKnots > 1.0f) {
        // The fractions are hours: at 12 knots, 1/7200 gives about 0.0017 nautical miles and
        // 1/2400 gives 0.005. A speed of -1 (none) fails the test above and leaves the fix where
        // it is.
        const float hours = repeated ? 1.0f / 2400.0f : 1.0f / 7200.0f;
        p.antenna = Offset(fix, headingDeg, sogKnots * hours, 0.0f);
    }
    p.ownShip = Offset(p.antenna, headingDeg, outline.ConningDistance, outline.ConningAngle);
    p.sounder = Offset(p.antenna, headingDeg, outline.SounderDistance, outline.SounderAngle);
    p.radar = Offset(p.antenna, headingDeg, outline.RadarDistance, outline.RadarAngle);
    return p;
}

GeoPoint DeadReckon(GeoPoint p, float courseDeg, float speedKnots, double seconds)
{
    GeoPoint to = p;
    // Knots times seconds over 3600 gives nautical miles: 10 knots for 360 s is 1 mile.
    DirPosComputation_f(&p, &to, static_cast<float>(deg2rad(courseDeg)),
                        static_cast<float>(speedKnots * seconds / 3600.0), 0);
    return to;
}

void DeadReckonTargets()
{
    // Each pass starts again from ReportedPos with the full Age, not from the last Pos, so
    // repeated calls do not add up the movement. A negative Age counts as 0.
    for (int i = 0; i < kTargetSlotCount; ++i) {
        TTargetRecord& t = TargetTable[static_cast<size_t>(i)];
        if (t.TargetId < 0) continue;
        // A simulated target has no reports: the housekeeping tick runs it from its start.
        if (t.Kind != tkSimulated) t.Pos = DeadReckon(t.ReportedPos, t.Course, t.Speed, std::max(t.Age, 0));
        if (TheNavInputHooks.geoToScreen) {
            if (auto screen = TheNavInputHooks.geoToScreen(t.Pos)) t.ScreenPos = *screen;
        }
    }
}

bool EdgePanStep(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight, bool drawing)
{
    const bool atEdge = x < 5 || x > screenWidth - 5 || y < 5 || y > screenHeight - 5;
    if (atEdge) {
        // 64 bits: pointer coordinates are the window system's, not ours.
        const int64_t sum = static_cast<int64_t>(x) + y;
        if (sum != EdgePointerSum) {
            EdgePointerSum = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
            EdgePanCount = 0;
        }
    } else {
        EdgePanCount = -1;
    }
    if (!drawing) return false;
    // A new pointer sum sets the count to 0 and this line makes it 1 in the same call, so the
    // eleventh still tick reaches 11 and pans. The count then stays at -1 until a different sum at
    // an edge restarts it, so a resting pointer pans once.
    if (EdgePanCount >= 0) ++EdgePanCount;
    if (EdgePanCount > 10) {
        EdgePanCount = -1;
        return true;
    }
    return false;
}

TDepthReadout DepthReadoutOf(float depth, uint8_t depthValid, double tideDepthOffset, float depthFactor)
{
    TDepthReadout out;
    if (depthValid == 0) {
        out.value = "---";
        return out;
    }
    out.unit = depthFactor < 1.0f ? "fath" : depthFactor > 1.0f ? "ft." : "mtr.";
    // The tide is added before the unit factor, so it must be in the same unit as the stored
    // depth: (9.5 + 0.5) x 3.28 reads 32.8.
    const double v = (static_cast<double>(depth) + tideDepthOffset) * depthFactor;
    out.value = Format(v >= 100.0 ? "%.0f" : "%.1f", v);
    return out;
}

bool PlaceMarkBlinkStep(bool active)
{
    if (!active) {
        // True only on the tick that switches a shown mark off, which gives the one repaint that
        // erases it. The phase is left as it stands.
        const bool was = PlaceMarkOn != 0;
        PlaceMarkOn = 0;
        return was;
    }
    // The old phase decides switching on, the new one switching off: phase 10 wraps to 0 and shows
    // the mark, 6 becomes 7 and hides it, so it is on in phases 0 to 6 and off in 7 to 10.
    const int32_t c = PlaceMarkBlink;
    PlaceMarkBlink = std::min(PlaceMarkBlink + 1, 11);
    bool changed = false;
    if (c > 9) {
        PlaceMarkBlink = 0;
        PlaceMarkOn = 1;
        changed = true;
    }
    if (PlaceMarkBlink == 7) {
        PlaceMarkOn = 0;
        changed = true;
    }
    return changed;
}

bool PlaceMarkMoved(int32_t lon, int32_t lat)
{
    if (LastPlaceMark[0] == lon && LastPlaceMark[1] == lat) return false;
    LastPlaceMark = {lon, lat};
    // 600000 units make a degree: 32700000 is 54.5 degrees. The screen point keeps its old value
    // when the chart cannot place the mark.
    PlaceMarkPos.Map = {deg2nrm(lon / 600000.0), deg2nrm(lat / 600000.0)};
    if (TheNavInputHooks.geoToScreen) {
        if (auto screen = TheNavInputHooks.geoToScreen(PlaceMarkPos.Map)) PlaceMarkPos.Screen = *screen;
    }
    // From 9 the next tick only reaches 10, and the one after wraps to 0 and switches the mark on.
    PlaceMarkBlink = 9;
    return true;
}

void HandOverDepthTile()
{
    if (!DepthTileChangedFlag) return;
    DepthTileChangedFlag = 0;
    const TDepthLevelState& level0 = DepthLevelState[0];
    const auto tileIndex = [](int32_t v) {
        // Clamped rather than wrapped: 40000 becomes 32767, not a negative index.
        return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                        std::numeric_limits<int16_t>::max()));
    };
    // Both flags are arguments here, so they may be cleared only after the call.
    StoreDepthTile(DepthTileEntered != 0, DepthTileDirty != 0, tileIndex(level0.KeyRow), tileIndex(level0.KeyColumn));
    DepthTileEntered = 0;
    DepthTileDirty = 0;
}
