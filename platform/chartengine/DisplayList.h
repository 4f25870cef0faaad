// What a presentation makes of a query: primitives in device pixels (origin at the view centre,
// y up) with colour indices 0..62 of the presentation's colour table, symbol ids and styles. The
// painter (ui/ChartPainter.h) turns it into QPainter calls; nothing here knows Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DlPoint {
    float x = 0;
    float y = 0;
};
// A run of points: one ring of an area or one part of a line.
struct DlPart {
    uint32_t first = 0;
    uint32_t count = 0;
};

enum class FillPattern : uint8_t {
    Solid,
    Hatch,      // unsurveyed area, foul ground: diagonal lines in the pattern colour, no fill
    Dots,       // shallow-water pattern over the fill
    None,       // outline only
};

enum class LineStyle : uint8_t {
    Solid,
    Dash,       // cables, pipelines, coverage edge
    Dot,
    TEdge,      // restricted area: dashes with short ticks inward
};

// The engine's symbols (simple vector shapes in the manner of INT 1, not a presentation library).
enum class SymbolId : uint16_t {
    Generic,          // an object without a symbol of its own: a small magenta ring with a dot
    BuoyConical,
    BuoyCan,
    BuoySpherical,
    BuoyPillar,
    BuoySpar,
    BuoyBarrel,
    TopmarkNorth,     // two cones points up (also a topmark of that shape)
    TopmarkEast,      // two cones base to base
    TopmarkSouth,     // two cones points down
    TopmarkWest,      // two cones point to point
    BeaconStake,
    BeaconTower,
    LightFlare,
    Landmark,
    WreckDangerous,
    WreckNonDangerous,
    WreckHullShowing,
    RockAwash,
    RockCovers,
    RockSubmerged,
    Obstruction,
    IsolatedDanger,
    Anchor,
    TrafficArrow,
    TideStation,
    Floodlight,
    // Topmarks by shape, drawn above the mark they stand on.
    TopmarkConeUp,
    TopmarkConeDown,
    TopmarkSphere,
    TopmarkTwoSpheres,
    TopmarkCan,
    TopmarkBoard,
    TopmarkX,
    TopmarkCross,
    TopmarkRhombus,
    TopmarkBesom,
    TopmarkFlag,
    // Daymarks: a board on a short post.
    DaymarkSquare,
    DaymarkTriangleUp,
    DaymarkTriangleDown,
    // Landmarks by kind.
    LandmarkTower,
    LandmarkChimney,
    LandmarkMast,
    LandmarkWindmotor,
    LandmarkCross,
    Building,
    Tank,
    Fort,
    Pile,
    Dolphin,
    Bollard,
    MooringBuoy,
    Platform,
    Pylon,
    Crane,
    Gate,
    SmallSquare,      // a structure too small for its outline (shoreline construction, dam, tunnel)
    Hulk,
    LightVessel,
    Kelp,
    FishingFacility,
    Tree,
    Waves,            // sand waves, water turbulence, rapids
    Spring,
    Elevation,        // a spot height's dot
    FogSignal,
    Racon,
    RadarReflector,
    RadioStation,
    RadarStation,
    RadioCallingIn,
    Coastguard,
    RescueStation,
    SignalStation,
    PilotBoarding,
    Caution,
    Information,      // a regulated place without a symbol of its own (dumping ground, ...)
    Airport,
    Yacht,
    MagneticVariation,
    CurrentArrow,
    TidalStream,      // tidal stream data: a diamond
    ControlPoint,
    DistanceMark,
    Berth,
    Dot,              // a named place
    Count
};

struct DlArea {
    uint32_t firstPart = 0;
    uint32_t partCount = 0;
    uint8_t colour = 0;
    FillPattern pattern = FillPattern::Solid;
    uint8_t patternColour = 0;
};

struct DlLine {
    uint32_t firstPart = 0;
    uint32_t partCount = 0;
    uint8_t colour = 0;
    LineStyle style = LineStyle::Solid;
    float width = 1;  // pixels
};

inline constexpr int kMaxSymbolBands = 4;

struct DlSymbol {
    DlPoint at;
    SymbolId symbol = SymbolId::Generic;
    uint8_t colour = 0;   // main colour (the first band)
    // The colours of a mark's bands in COLOUR's order (top first, or left first); bands[0] = colour.
    uint8_t bands[kMaxSymbolBands] = {};
    uint8_t bandCount = 1;
    uint8_t pattern = 0;  // COLPAT: 0 plain, 1 horizontal bands, 2 vertical bands
    float angle = 0;      // degrees clockwise from the screen's up (already turned with the chart)
    float size = 1;       // factor over the symbol's design size
    uint8_t priority = 0; // display priority of its object (0..9): a symbol covering one of
                          // higher priority is left out
    bool keep = false;    // never left out (dangers, buoys, beacons, lights)
};

// A sounding: depth in the display unit, drawn as whole number plus subscript decimal.
struct DlSounding {
    DlPoint at;
    float depth = 0;
    uint8_t colour = 0;
};

enum class TextKind : uint8_t { Name, ContourLabel, LightDescription, Banner };

struct DlText {
    DlPoint at;
    uint32_t text = 0;  // index into DisplayList::strings
    uint8_t colour = 0;
    TextKind kind = TextKind::Name;
    int8_t dx = 0;  // offset in pixels from `at` (screen axes, y down)
    int8_t dy = 0;
    uint16_t layer = 0;  // the layer (cell) it belongs to
    uint8_t priority = 0;  // display priority of its object: a text covering a symbol, or a text
                           // placed before it (higher priority first), is left out
};

// The pixel size of a text's font: names 11, other texts 9, times the size factor (the painter
// draws them so).
float TextPixels(TextKind kind, float sizeFactor);

// The primitives of one cell, drawn in this order: background fill of its coverage (finer cells
// hide coarser ones under them), areas, lines, soundings, symbols.
struct DisplayLayer {
    std::string cell;
    int32_t level = 0;
    uint32_t clipFirstPart = 0;  // coverage rings; partCount 0: no clip, no background
    uint32_t clipPartCount = 0;
    uint8_t backgroundColour = 0;
    std::vector<DlArea> areas;
    std::vector<DlLine> lines;
    std::vector<DlSounding> soundings;
    std::vector<DlSymbol> symbols;
};

struct DisplayList {
    std::vector<DlPoint> points;
    std::vector<DlPart> parts;
    std::vector<DisplayLayer> layers;
    std::vector<DlText> texts;  // drawn last, by the overlay drawer
    std::vector<std::string> strings;
    bool notForNavigation = false;  // a synthetic cell was drawn: show the banner
    float sizeFactor = 1;           // presentation size / 3500
    bool textsOff = false;

    void Clear();
    // Adds a part from points already appended; returns its index.
    uint32_t AddPart(uint32_t first, uint32_t count);
    uint32_t AddString(std::string text);
};
