// Leaving out what would cover something more important: the chart's point symbols, then the
// soundings deeper than the safety depth, then the texts are placed most important first, and one
// that would cover a place already taken is left out, as chart displays do. Dangers, buoys,
// beacons, lights and soundings at or above the safety depth are always kept.
#pragma once

#include "platform/chartengine/DisplayList.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// A box in device pixels and, for what belongs to a point of the chart, that point.
struct DeclutterBox {
    float x0, y0, x1, y1;
    std::optional<DlPoint> anchor;
};

// The places taken so far, in a coarse grid so a busy picture stays quick. Two boxes meet when
// they overlap, unless both stand for the same point.
class TakenPlaces {
public:
    bool Meets(const DeclutterBox& box) const;
    void Add(const DeclutterBox& box);
    // Takes the box's place and answers true when it meets none taken.
    bool TakeIfFree(const DeclutterBox& box);

private:
    std::vector<DeclutterBox> boxes_;
    std::unordered_map<int64_t, std::vector<size_t>> cells_;
};

// Symbols and texts that stand at the same point (a buoy, its topmark, its light, their texts)
// belong together and never push each other out.
void DeclutterDisplayList(DisplayList& list);

// What a symbol and a sounding cover, in device pixels, as the declutter takes them.
DeclutterBox SymbolBox(const DlSymbol& symbol);
DeclutterBox SoundingBox(const DlSounding& sounding, float sizeFactor);

// Where a drawn list's symbols, soundings and texts stand (boxes anchored at their points), for
// texts written over its picture afterwards: they are placed in the room these leave. The
// painter measures its texts (ui/ChartPainter.h).
struct DrawnText {
    DeclutterBox box;
    TextKind kind = TextKind::Name;
};
struct DrawnPlaces {
    std::vector<DeclutterBox> marks;  // symbols and soundings
    std::vector<DrawnText> texts;
};
