// What the main tick (every 100 ms) keeps and computes without the windows: the GPS labels, the
// read-outs of a fix, the own ship's and its sensors' positions, dead reckoning, the edge pan, the
// depth read-out and the place-name mark's blinking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/NavHelpers.h"
#include "navinput/NavRecord.h"
#include "platform/geodesy/cmgbase.h"

// --- globals the main tick owns --------------------------------------------------------------------

extern int32_t EdgePanCount;            // ticks the pointer rested at a screen edge; -1 not at an edge
extern int32_t EdgePointerSum;          // x + y of the pointer at the last edge test
extern uint8_t Check3DRequest;          // the 3D check button's request; every full redraw clears it
extern int32_t DynamicRepaintCountdown; // ticks until the dynamic overlay is repainted; 0 none
extern int32_t ReplayFixMark;           // fix counter at the replay button's last toggle; -1 none
extern int32_t FixAge;                  // seconds since the last processed own position
extern uint8_t TargetBlinkPhase;        // toggled by every processed fix
extern int32_t MarkerExchangeCount;     // marker exchanges since the pointer last moved on the chart, 0..3
extern uint8_t ReliefPictureShown;      // a relief picture lies under the chart
extern int32_t PlaceMarkBlink;          // blink phase of the place-name mark, 0..10
extern uint8_t PlaceMarkOn;             // the place-name mark is drawn
extern uint8_t LightBlink;              // toggled every tick; the lights animate every second tick

// --- GPS labels ------------------------------------------------------------------------------------

// What the GPS labels show depends on; the labels are rewritten only when it changes. Kept as the
// values themselves, since different states can add up to the same sum.
struct TGpsLabelKey {
    int32_t satellites = 0;  // signed: 255 (a clock check is due) is -1
    int32_t quality = 0;
    int32_t alive = 0;
    int32_t sourcePort = -1;
    friend bool operator==(const TGpsLabelKey&, const TGpsLabelKey&) = default;
};
// Empty: the labels are written at the next pass whatever they show (start, GPS time-out).
extern std::optional<TGpsLabelKey> GpsLabelKey;

TGpsLabelKey CurrentGpsLabelKey();

struct TGpsLabels {
    std::string gps;   // "GPS" or "DGPS"
    std::string sats;  // "missing", "error", "slave", "<n> sats" or "OK"
    bool alarmColour = false;  // red when the position is missing or bad (not during a replay)
};
TGpsLabels GpsLabelsFor(const TGpsLabelKey& key, int32_t replayFixMark);

// --- read-outs of a fix ----------------------------------------------------------------------------

struct TFixReadouts {
    std::string lat, lon, cog, sog, hdt, stw;  // single-byte texts (degree sign 0xB0)
};
TFixReadouts FixReadoutsOf(const TNavRecord& record);

// --- positions ---------------------------------------------------------------------------------------

struct TFixPositions {
    GeoPoint antenna;  // the fix advanced by the receiver's latency
    GeoPoint ownShip;  // conning position
    GeoPoint sounder;
    GeoPoint radar;
};
// The fix `fix` (map units) moves on along the heading by 0.5 s (1.5 s when the receiver repeated
// its position) at speeds above 1 knot; the sensors sit at their polar offsets from the antenna.
TFixPositions ComputeFixPositions(GeoPoint fix, float headingDeg, float sogKnots, bool repeated,
                                  const TShipOutline& outline);

// `seconds` of travel from p on the course at the speed.
GeoPoint DeadReckon(GeoPoint p, float courseDeg, float speedKnots, double seconds);

// Every reported target in use moves from its reported position along its course for its age (a
// simulated target keeps the position its own run gives it); its screen point follows when the
// chart can place it.
void DeadReckonTargets();

// --- depth tile ------------------------------------------------------------------------------------

// When the sounder entered another tile: the tile it left is stored (when dirty) and the one it
// entered taken into memory; until then the depth grid refuses readings.
void HandOverDepthTile();

// --- edge pan ----------------------------------------------------------------------------------------

// One tick of the edge pan with the pointer at (x, y) on a screen of w x h. While `drawing` (an
// object tool or the bearing tool) a pointer held still within 5 pixels of an edge for 11 ticks
// pans the chart: true on that tick.
bool EdgePanStep(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight, bool drawing);

// --- depth read-out ---------------------------------------------------------------------------------

struct TDepthReadout {
    std::string value;  // "---" without a valid depth
    std::string unit;   // "fath", "ft." or "mtr."; empty without a valid depth (the unit stays)
};
// The sounder's own depth (stored reduced by the tide) in the chosen unit.
TDepthReadout DepthReadoutOf(float depth, uint8_t depthValid, double tideDepthOffset, float depthFactor);

// --- place-name mark --------------------------------------------------------------------------------

// One tick of the mark's blinking while the link reports `active`: on for 7 of every 11 ticks.
// True when the mark changed and the dynamic overlay must be repainted.
bool PlaceMarkBlinkStep(bool active);
// The link's mark (1/10000 minute). When it moved: stores it, places PlaceMarkPos and arms the
// blink so the mark shows on the next tick but one; true then.
bool PlaceMarkMoved(int32_t lon, int32_t lat);
