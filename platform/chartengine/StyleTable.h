// The presentations' look-up table: for each S-57 object class, geometry and the key attributes
// that change its look (CATxxx, TOPSHP, CONVIS, ...), how the object is drawn (point symbol, line,
// area fill, text), its display priority (0..9, the order within each drawing pass, as S-52
// orders them: no-data, group-1 water, group-1 land, other fills, symbols, lines, area edges,
// routeing, hazards and aids) and the smallest display category that shows it. Classes whose look
// depends on more than one attribute (depth areas, contours, soundings, dangers, buoys, beacons,
// lights, traffic lanes) name a procedure that the styler runs instead. Every class of the S-57
// catalogue has a row; meta, collection and cartographic classes have rows that draw nothing
// (their objects are still found by the pick).
#pragma once

#include "platform/chartengine/ChartObject.h"
#include "platform/chartengine/DisplayList.h"

#include <array>
#include <cstdint>

enum class StyleProcedure : uint8_t {
    None,
    World,         // the whole-world background
    DepthArea,     // shade by DRVAL1, shallow pattern
    DepthContour,  // safety contour bold, labels
    Soundings,
    Danger,        // wrecks, rocks, obstructions: the depth rules
    Buoy,          // shape by BOYSHP, colours by COLOUR / COLPAT
    Beacon,        // shape by BCNSHP
    Light,         // flare or floodlight, light description
    TrafficLane,   // outline and an arrow along ORIENT
};

enum class StyleText : uint8_t {
    None,
    Name,       // OBJNAM
    Elevation,  // ELEVAT in metres
    Seabed,     // NATSUR as chart abbreviations ("S.M")
};

inline constexpr uint8_t kNoColour = 255;
inline constexpr uint8_t kCategoryBase = 0;
inline constexpr uint8_t kCategoryStandard = 1;
inline constexpr uint8_t kCategoryOther = 2;

// An attribute test: the object's value (any element of a list) is one of `values` (0 ends the
// list). Attribute 0: always true.
struct AttributeTest {
    int16_t attribute = 0;
    std::array<int16_t, 4> values{};
};

struct StyleRule {
    int32_t classCode = 0;
    uint8_t primitives = 0;  // kPrimitive... bits the row serves
    AttributeTest when{};
    StyleProcedure procedure = StyleProcedure::None;
    SymbolId symbol = SymbolId::Count;  // Count: no symbol
    uint8_t symbolColour = kNoColour;
    bool orient = false;       // the symbol points along ORIENT and turns with the chart
    bool colours = false;      // the symbol takes its colours from COLOUR and COLPAT
    bool conspicuous = false;  // chart black when CONVIS is 1, else the row's colours
    uint8_t fill = kNoColour;
    FillPattern pattern = FillPattern::Solid;
    uint8_t patternColour = kNoColour;
    uint8_t line = kNoColour;  // area edge or line
    LineStyle lineStyle = LineStyle::Solid;
    float lineWidth = 1;
    StyleText text = StyleText::None;
    uint8_t priority = 5;
    uint8_t category = kCategoryOther;

    // Whether the row draws anything at all.
    constexpr bool Draws() const
    {
        return procedure != StyleProcedure::None || symbol != SymbolId::Count || fill != kNoColour ||
               line != kNoColour || text != StyleText::None;
    }
};

// The row for an object: the first row of its class serving its geometry whose attribute test
// holds; a generic row (grey dotted edge, the generic symbol) for a class without one.
const StyleRule& LookUpStyle(const ChartObject& object, int32_t geometryKind);
// Smallest display category of a class over its rows (Other when the table does not know it).
uint8_t ClassCategory(int32_t classCode);
// Whether the table has rows for the class.
bool HasClassStyle(int32_t classCode);
