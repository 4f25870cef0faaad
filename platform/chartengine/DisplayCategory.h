// The engine object and its display categories. A category ("S52 Base", "S52 Standard",
// "S52 Other") says which objects belong to a display: base = land, coastline, unsurveyed areas,
// traffic separation, coverage edges, depth contours and isolated dangers (the presentation
// draws only the safety contour and the dangers shallower than it in base); standard adds depth
// areas, aids to navigation, lights, bridges, overhead lines, restricted, caution and anchorage
// areas, fairways; other = every object.
#pragma once

#include "platform/chartengine/ChartObject.h"
#include "platform/chartengine/EngineResult.h"

#include <cstdint>
#include <memory>
#include <string_view>

class GeoDatabase;

class DisplayCategory {
public:
    enum Level { Base = 0, Standard = 1, Other = 2 };
    explicit DisplayCategory(Level level) : level_(level) {}
    Level GetLevel() const { return level_; }
    // member = 1 when the object belongs to this category (each category includes the smaller
    // ones), else 0. E_INVALIDARG for a null object or output.
    HRESULT IsMember(const ChartObject* object, int32_t reserved, int32_t* member) const;
    // Smallest category a class belongs to, from the look-up table (Other for classes it does not know).
    static Level CategoryOfClass(int32_t classCode);

private:
    Level level_;
};

class ChartEngine {
public:
    // A category object by name over a database; E_INVALIDARG for an unknown name or no database.
    HRESULT CreateDisplayCategory(std::string_view name, const std::shared_ptr<GeoDatabase>& database,
                                  std::shared_ptr<DisplayCategory>* out) const;
};
