// Chart lights as the chart shows them: the chart's LIGHTS objects turned into a list of their
// own, each with the blink pattern of its character, its colour, range and sector; the nine phase
// counters the 200 ms light timer advances; the sector test against a reference point; the three
// pick slots of lights the user picked; and the texts of a light's character. No Qt here: the
// painters sit in chart/ui/ChartLightPainter.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/geodesy/cmgbase.h"

class MapManager;
class MapView;

inline constexpr int kLightListCapacity = 500;
inline constexpr int kLightPatternCount = 9;   // period classes 0..8 blink
inline constexpr uint8_t kNoBlinkClass = 9;    // a light that does not blink
inline constexpr int kLightPickSlotCount = 3;
inline constexpr int kLightPickEntries = 20;
inline constexpr int32_t kNoLightScreen = 9999;  // a light whose position could not be projected
inline constexpr int32_t kAllRoundSector = 1800;  // start and end of a light without sector
inline constexpr double kLightQueryEnlargement = 2.0;

// LITCHR codes the program treats apart.
inline constexpr uint8_t kLitFixed = 1;
inline constexpr uint8_t kLitFlashing = 2;
inline constexpr uint8_t kLitLongFlashing = 3;
inline constexpr uint8_t kLitQuick = 4;
inline constexpr uint8_t kLitVeryQuick = 5;
inline constexpr uint8_t kLitIsophase = 7;
inline constexpr uint8_t kLitOcculting = 8;
inline constexpr uint8_t kLitQuickLongFlash = 25;
inline constexpr uint8_t kLitVeryQuickLongFlash = 26;

// One light of the list. Range, height and period are wider than a byte: a 30 NM light, a 300 m
// cliff light or a 300 s period are kept as they are.
struct TChartLight {
    uint8_t InSector = 0;        // the reference point lies in its sector (0 without sector)
    uint8_t Lit = 0;             // drawn on at present
    uint8_t PeriodClass = kNoBlinkClass;  // 0..8 the blink pattern, 9 no blinking
    uint8_t Colour = 1;          // program colour: 1 red, 3 green, 4 white (drawn yellow), 7 other
    uint8_t Mask = 0;            // bits of the pattern that light this light
    uint8_t Character = 0;       // LITCHR
    uint8_t Group = 0;           // flashes or eclipses in a group (SIGGRP), 0 none
    uint16_t Range = 20;         // nominal range, 0.1 NM (2.0 NM when missing)
    uint16_t Height = 3;         // metres (3 when missing)
    uint16_t Period = 0;         // whole seconds (0 when missing)
    double SignalPeriod = 0;     // SIGPER as given (0 when missing): the texts show its decimals
    std::string SignalGroup;     // SIGGRP as given, "(2+1)": the texts show composite groups too
    int32_t SectorStart = kAllRoundSector;  // 0.1 degree, bearing from the light toward the observer
    int32_t SectorEnd = kAllRoundSector;
    int32_t ScreenX = kNoLightScreen;
    int32_t ScreenY = kNoLightScreen;
    GeoPoint Position;           // map units

    bool HasSector() const { return SectorStart != SectorEnd; }
    bool AllRound() const { return SectorStart == kAllRoundSector && SectorEnd == kAllRoundSector; }
    friend bool operator==(const TChartLight&, const TChartLight&) = default;
};

// One pick slot: a picked light and the lights at the same screen point (their Lit flag marks an
// entry in use).
struct TLightPick {
    uint8_t Used = 0;
    uint8_t Button = 0;  // 0 left, 1 right
    uint32_t Height = 0;  // the picked light's height, metres
    GeoPoint Position;
    int32_t ScreenX = 0;
    int32_t ScreenY = 0;
    std::array<TChartLight, kLightPickEntries> Lights{};
};

// What the chart gives about one LIGHTS object; a missing attribute is empty.
struct TLightAttributes {
    GeoPoint Position{};
    std::optional<int32_t> Colour{};     // S-57 COLOUR: the last non-zero element of its list
    std::optional<int32_t> Character{};  // LITCHR
    std::optional<double> Sector1{};     // SECTR1, degrees
    std::optional<double> Sector2{};     // SECTR2
    std::optional<std::string> Group{};  // SIGGRP text, e.g. "(3)"
    std::optional<double> Period{};      // SIGPER, seconds
    std::optional<double> Range{};       // VALNMR, nautical miles
    std::optional<double> Height{};      // HEIGHT, metres
    bool Floodlight = false;           // CATLIT's first element is 8
};

// --- the light list and its state (GUI thread) ---------------------------------------------------

extern std::vector<TChartLight> LightList;  // at most kLightListCapacity
extern std::array<int8_t, kLightPatternCount> LightPhase;
extern std::array<TLightPick, kLightPickSlotCount> LightPickSlots;  // newest in slot 2
extern uint8_t LightsChanged;       // the animation changed a light since the last overlay paint
extern int32_t LightPickLevel;      // the chart level the pick slots belong to
extern int32_t HoveredLight;        // index of the light under the pointer; -1 none

// Forgets the list, the phases, the picks and the hovered light (a new chart engine, tests).
void ResetChartLights();

// --- the blink patterns --------------------------------------------------------------------------

// Ticks (of 200 ms) in the pattern of a period class 0..8; 0 for any other class.
int LightPatternLength(int periodClass);
// The pattern byte of a class at a phase; 0 outside the table.
uint8_t LightPatternByte(int periodClass, int phase);
// Whether a light of that class and mask is on at the phase.
bool LightOnAt(int periodClass, int phase, uint8_t mask);
// One 200 ms step of every phase counter; each runs through 0 .. length - 1 and wraps to 0.
void AdvanceLightPhases();

// --- building a light ----------------------------------------------------------------------------

// The program's colour of an S-57 COLOUR code: the 12-entry table for 0..11; a missing code, and
// any code beyond the table (magenta, pink, codes a newer catalogue adds), get the default 1.
uint8_t LightColourOf(std::optional<int32_t> s57Colour);
// The group number of a SIGGRP text: the middle character of a three-character text such as
// "(3)"; 0 otherwise.
uint8_t LightGroupOf(const std::optional<std::string>& sigGroup);
// The period class of a SIGPER: 9 below 1 s and from 15 s on; empty when there is no period.
std::optional<uint8_t> LightPeriodClassOf(std::optional<double> period);
// A sector limit (SECTR1 or SECTR2, degrees toward the light) as the bearing from the light in
// 0.1 degree, 0..3599; a missing value counts as 0 (bearing 180).
int32_t LightSectorLimitOf(std::optional<double> sector);
// The list entry of one light (not a floodlight); screen point and flags left at their defaults.
TChartLight MakeChartLight(const TLightAttributes& attributes);

// --- sectors -------------------------------------------------------------------------------------

// The bearing from a light's screen point to the reference screen point, plus the chart's rotation,
// in 0.1 degree 0..3599.
int32_t LightBearingTenths(int32_t lightX, int32_t lightY, int32_t refX, int32_t refY, double rotationDegrees);
// Whether a bearing (0.1 degree) lies in the sector start <= b < end, across north when end < start.
// A light with start = end has no sector and is never in it.
bool InLightSector(int32_t start, int32_t end, int32_t bearingTenths);
// A narrow sector (at most 20 degrees wide, or at least 340) whose change asks for a redraw.
bool NarrowLightSector(int32_t start, int32_t end);

// --- picks ---------------------------------------------------------------------------------------

// Index of the first light whose screen point lies less than 12 pixels from (x, y) on both axes;
// -1 none.
int FindLightNear(const std::vector<TChartLight>& lights, int x, int y);
// A pick of light `index` with a button (0 left, 1 right) applied to the slots: the same light
// picked again with the same button empties its slot (the older slots close up), with the other
// button the slot takes that button; a new light goes into slot 2, the older ones move down and
// slot 0's is dropped. False for an index outside the list.
bool ApplyLightPick(std::array<TLightPick, kLightPickSlotCount>& slots, const std::vector<TChartLight>& lights,
                    int index, int button);
// Radius in pixels of a picked light's range circle: the geographic range of the light seen from
// the conning height (2.08 (sqrt(h1) + sqrt(h2)) NM); a negative height counts as 0.
int LightRangeCirclePixels(double pixelsPerNm, double conningHeight, double lightHeight);

// --- texts ---------------------------------------------------------------------------------------

// The abbreviation of a LITCHR code as charts write it ("Fl", "Oc", "Al.Fl", ...; the quick lights
// with a long flash read "Q(6)", "VQ(6)", "UQ(6)"); empty for codes without one.
std::string LightCharacterAbbreviation(int character);
// The characteristic text drawn beside a light on the chart: "Fl (3) 10s", "Q(6) +LFl 15s",
// "Iso 2.5s" (the period with its decimals; none for a fixed light or a plain quick light).
std::string LightCharacterText(const TChartLight& light);
// The label of a picked or hovered light: "Fl(3) G 10s", "Oc(2) W 6s", "Mo(U) W 15s".
std::string LightLabelText(const TChartLight& light);

// --- the query area ------------------------------------------------------------------------------

// The view's extent enlarged by the factor: each corner moved outward along the diagonal by
// (d x factor - d) / 2, computed wide so no extent can overflow; latitudes kept inside the world,
// longitudes wrapped across 180 (the whole world when the width reaches a turn).
GeoRect EnlargedLightQueryExtent(const GeoRect& extent, double factor);

// Builds the light list of the view (the chart's LIGHTS objects in the view's extent enlarged by
// `factor`) and the manager's light names. 1 on success; 0 when the query cannot be made or fails,
// the list and the names then as they were.
int ReadLights(MapManager* manager, const MapView& view, std::vector<TChartLight>* lights, double factor);
