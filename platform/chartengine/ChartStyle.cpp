// From a query's objects to a display list: which objects a display shows, in what order, and
// how each class is drawn.
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/Declutter.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/LightDescription.h"
#include "platform/chartengine/MapGeometry.h"
#include "platform/chartengine/ParsedCell.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/StyleTable.h"
#include "platform/chartengine/WorldLand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace {

constexpr double kPi = 3.14159265358979323846;

// S-57 class codes the procedures name.
enum Class : int32_t {
    BCNCAR = 5, BOYCAR = 14, LIGHTS = 75, DEPARE = 42, DEPCNT = 43, DRGARE = 46, OBSTRN = 86, SOUNDG = 129, UWTROC = 153,
    WRECKS = 159, M_QUAL = 308,
};

// Attribute codes.
enum Attr : int32_t {
    BCNSHP = 2, BOYSHP = 4, CATCAM = 13, CATLIT = 37, CATOBS = 42, CATWRK = 71, COLOUR = 75, COLPAT = 76,
    CONVIS = 83, DRVAL1 = 87, ELEVAT = 90, LITCHR = 107, NATSUR = 113, OBJNAM = 116, ORIENT = 117, SIGGRP = 141,
    SECTR1 = 136, SECTR2 = 137, SIGPER = 142, VALDCO = 174, VALSOU = 179, WATLEV = 187,
};

// The S-57 colour codes as the engine's buoy colours.
uint8_t BuoyColour(int32_t s57)
{
    switch (s57) {
    case 1: return kColourBuoyWhite;
    case 2: return kColourBuoyBlack;
    case 3: return kColourBuoyRed;
    case 4: return kColourBuoyGreen;
    case 6: return kColourBuoyYellow;
    case 11: return kColourLightOrange;
    case 12: return kColourMagenta;
    default: return kColourGreyLine;
    }
}

uint8_t LightColour(int32_t s57)
{
    switch (s57) {
    case 3: return kColourLightRed;
    case 4: return kColourLightGreen;
    case 6: return kColourLightYellow;
    case 11: return kColourLightOrange;
    case 12: return kColourMagenta;
    default: return kColourLightWhite;  // white lights are drawn yellow, as on paper charts
    }
}

// Cell-local metres to device pixels (origin at the view centre, y up).
struct Frame {
    double a11 = 1, a12 = 0, a21 = 0, a22 = 1, b1 = 0, b2 = 0;
    DlPoint Map(double x, double y) const
    {
        return {static_cast<float>(a11 * x + a12 * y + b1), static_cast<float>(a21 * x + a22 * y + b2)};
    }
    double MapX(double x, double y) const { return a11 * x + a12 * y + b1; }
    double MapY(double x, double y) const { return a21 * x + a22 * y + b2; }
};

struct Box {
    double x0, y0, x1, y1;
};

// Sutherland-Hodgman against one edge of the guard box.
template <class Inside, class Cut>
std::vector<std::array<double, 2>> ClipEdge(const std::vector<std::array<double, 2>>& in, Inside inside, Cut cut)
{
    std::vector<std::array<double, 2>> out;
    if (in.empty())
        return out;
    std::array<double, 2> prev = in.back();
    bool prevIn = inside(prev);
    for (const auto& p : in) {
        const bool pIn = inside(p);
        if (pIn != prevIn)
            out.push_back(cut(prev, p));
        if (pIn)
            out.push_back(p);
        prev = p;
        prevIn = pIn;
    }
    return out;
}

std::vector<std::array<double, 2>> ClipRing(std::vector<std::array<double, 2>> ring, const Box& b)
{
    auto atX = [](const std::array<double, 2>& p, const std::array<double, 2>& q, double x) {
        const double t = (x - p[0]) / (q[0] - p[0]);
        return std::array<double, 2>{x, p[1] + t * (q[1] - p[1])};
    };
    auto atY = [](const std::array<double, 2>& p, const std::array<double, 2>& q, double y) {
        const double t = (y - p[1]) / (q[1] - p[1]);
        return std::array<double, 2>{p[0] + t * (q[0] - p[0]), y};
    };
    ring = ClipEdge(ring, [&](auto& p) { return p[0] >= b.x0; }, [&](auto& p, auto& q) { return atX(p, q, b.x0); });
    ring = ClipEdge(ring, [&](auto& p) { return p[0] <= b.x1; }, [&](auto& p, auto& q) { return atX(p, q, b.x1); });
    ring = ClipEdge(ring, [&](auto& p) { return p[1] >= b.y0; }, [&](auto& p, auto& q) { return atY(p, q, b.y0); });
    ring = ClipEdge(ring, [&](auto& p) { return p[1] <= b.y1; }, [&](auto& p, auto& q) { return atY(p, q, b.y1); });
    return ring;
}

// The part of a segment inside the box; false when none.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const Box& b)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    if (!ClipSegmentToBox(x0, y0, dx, dy, b.x0, b.y0, b.x1, b.y1, &t0, &t1))
        return false;
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    return true;
}

std::string Number(double v, int decimals)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The colours of a mark's bands.
struct MarkColours {
    uint8_t bands[kMaxSymbolBands] = {};
    uint8_t count = 1;
    uint8_t pattern = 0;
    static MarkColours Plain(uint8_t colour)
    {
        MarkColours c;
        std::fill(std::begin(c.bands), std::end(c.bands), colour);
        return c;
    }
};

// Everything one cell copy needs while its objects are styled.
class Styler {
public:
    Styler(const Presentation& presentation, const DisplayParameters& params, DisplayList& list,
           const std::shared_ptr<const ParsedCell>& cell, const Frame& frame, const Box& guard, const Box& view)
        : params_(params), list_(list), cell_(cell), frame_(frame), guard_(guard), view_(view),
          size_(static_cast<float>(presentation.SizeX()) / 3500.0f)
    {
        safetyContour_ = SafetyContourOf(*cell, params.SafetyContour());
        for (uint32_t i = 0; i < cell->features.size(); ++i)
            if ((cell->features[i].classCode == DEPARE || cell->features[i].classCode == DRGARE) &&
                cell->features[i].kind == kGeometryArea)
                depthAreas_.push_back(i);
        traditional_ = presentation.Name() == "C-Map" || params.PaperChartSymbols();
    }

    static double SafetyContourOf(const ParsedCell& cell, double wanted)
    {
        // The shallowest contour of the cell at or below the wanted depth: drawn bold.
        double best = std::numeric_limits<double>::infinity();
        for (uint32_t i = 0; i < cell.features.size(); ++i)
            if (cell.features[i].classCode == DEPCNT)
                if (const auto v = Object(cell, i).AttributeDouble(VALDCO); v && *v >= wanted && *v < best)
                    best = *v;
        return best;
    }

    static ChartObject Object(const ParsedCell& cell, uint32_t i)
    {
        // A non-owning handle is enough while styling: the query keeps the cell.
        return ChartObject(std::shared_ptr<const ParsedCell>(std::shared_ptr<const ParsedCell>(), &cell), i, nullptr);
    }

    // Would this display show the object at all (per-object rules on top of the class filter)?
    bool Shows(uint32_t i) const
    {
        return Shows(i, LookUpStyle(Object(*cell_, i), cell_->features[i].kind));
    }
    bool Shows(uint32_t i, const StyleRule& rule) const
    {
        const CellFeature& f = cell_->features[i];
        const ChartObject o = Object(*cell_, i);
        // A conspicuous building shows in Standard, the others only in Other.
        if (rule.category > params_.Category())
            return false;
        switch (f.classCode) {
        case DEPCNT:
            return params_.Category() > 0 || o.AttributeDouble(VALDCO) == std::optional<double>(safetyContour_);
        case OBSTRN:
        case UWTROC:
        case WRECKS:
            return params_.Category() > 0 || IsIsolatedDanger(o);
        case SOUNDG:
            return params_.SoundingsOn();
        case M_QUAL:
            return !params_.DataQualityHidden();
        default:
            return true;
        }
    }

    bool IsIsolatedDanger(const ChartObject& o) const
    {
        if (const auto v = o.AttributeDouble(VALSOU))
            return *v < safetyContour_ && *v < params_.SafetyContour() + 1e-9;
        const auto watlev = o.AttributeInt16(WATLEV);
        const auto catwrk = o.AttributeInt16(CATWRK);
        const auto catobs = o.AttributeInt16(CATOBS);
        return (watlev && (*watlev == 1 || *watlev == 2 || *watlev == 4 || *watlev == 5)) ||
               (catwrk && (*catwrk == 2 || *catwrk == 4 || *catwrk == 5)) || (catobs && *catobs == 6);
    }

    // Drawing pass of a class: 0 areas, 1 lines, 2 points and soundings.
    int Pass(uint32_t i) const
    {
        const CellFeature& f = cell_->features[i];
        if (f.kind == kGeometryArea)
            return 0;
        if (f.kind == kGeometryLine)
            return 1;
        return 2;
    }

    void Style(uint32_t i, const StyleRule& rule, DisplayLayer& layer)
    {
        const CellFeature& f = cell_->features[i];
        const ChartObject o = Object(*cell_, i);
        priority_ = rule.priority;
        // A navigator must see every danger, buoy, beacon and light, whatever stands near them.
        keep_ = rule.procedure == StyleProcedure::Danger || rule.procedure == StyleProcedure::Light ||
                rule.procedure == StyleProcedure::Buoy || rule.procedure == StyleProcedure::Beacon;
        switch (rule.procedure) {
        case StyleProcedure::World:
            // The world chart: sea and lakes as no-data areas, GSHHG land and its shore.
            if (f.fids == kWorldCoastline)
                Lines(layer, f, kColourCoastline, LineStyle::Solid, 1);
            else
                Area(layer, f, f.fids % 2 ? kColourLand : kColourNoData);
            return;
        case StyleProcedure::DepthArea: {
            const auto d = o.AttributeDouble(DRVAL1);
            Area(layer, f, DepthShade(d ? *d : 0), params_.ShallowPatternOn() && d && *d < params_.SafetyContour()
                                                       ? FillPattern::Dots : FillPattern::Solid);
            break;  // then the row's edge (dredged areas)
        }
        case StyleProcedure::DepthContour: {
            const auto v = o.AttributeDouble(VALDCO);
            const bool safety = v && *v == safetyContour_;
            Lines(layer, f, safety ? kColourSafetyContour : kColourContour, LineStyle::Solid, safety ? 2.0f : 1.0f);
            // Labels of neighbouring contours at different places along them, not stacked.
            if (v && !params_.ContourLabelsHidden())
                Label(f, Number(*v * params_.DepthUnitFactor(), 0), TextKind::ContourLabel, kColourContour, 0, 0,
                      0.15 + 0.7 * (*v * 0.618034 - std::floor(*v * 0.618034)));
            return;
        }
        case StyleProcedure::Soundings:
            Soundings(layer, f);
            return;
        case StyleProcedure::Danger:
            Danger(layer, f, o);
            return;
        case StyleProcedure::Buoy:
            Buoy(layer, f, o);
            return;
        case StyleProcedure::Beacon: {
            const auto shape = o.AttributeInt16(BCNSHP);
            Symbol(layer, f, shape && (*shape == 3 || *shape == 4 || *shape == 5) ? SymbolId::BeaconTower : SymbolId::BeaconStake,
                   MarkColoursOf(o, kColourChartBlack));
            Name(f, o);
            return;
        }
        case StyleProcedure::Light:
            Light(i, layer, f, o);
            return;
        case StyleProcedure::TrafficLane: {
            Outline(layer, f, rule.line, rule.lineStyle, rule.lineWidth);
            const auto orient = o.AttributeDouble(ORIENT);
            Symbol(layer, f, rule.symbol, MarkColours::Plain(rule.symbolColour), orient ? static_cast<float>(*orient) : 0.0f, true);
            return;
        }
        case StyleProcedure::None:
            break;
        }
        Plain(layer, f, o, rule);
    }

    // What the look-up row draws: fill, edge or line, symbol, text.
    void Plain(DisplayLayer& layer, const CellFeature& f, const ChartObject& o, const StyleRule& rule)
    {
        const bool conspicuous = rule.conspicuous && o.AttributeInt16(CONVIS) == std::optional<int16_t>(1);
        if (rule.fill != kNoColour && rule.procedure == StyleProcedure::None)
            Area(layer, f, rule.fill, rule.pattern, rule.patternColour == kNoColour ? static_cast<uint8_t>(kColourHatch) : rule.patternColour);
        if (rule.line != kNoColour)
            Outline(layer, f, rule.line, rule.lineStyle, rule.lineWidth);
        if (rule.symbol != SymbolId::Count) {
            const uint8_t plain = conspicuous ? static_cast<uint8_t>(kColourChartBlack) : rule.symbolColour;
            const MarkColours c = rule.colours ? MarkColoursOf(o, plain) : MarkColours::Plain(plain);
            const auto orient = rule.orient ? o.AttributeDouble(ORIENT) : std::nullopt;
            Symbol(layer, f, rule.symbol, c, orient ? static_cast<float>(*orient) : 0.0f, orient.has_value());
        }
        switch (rule.text) {
        case StyleText::Name:
            Name(f, o);
            break;
        case StyleText::Elevation:
            if (const auto h = o.AttributeDouble(ELEVAT); h && !params_.NamesHidden())
                Label(f, Number(*h, *h == std::floor(*h) ? 0 : 1), TextKind::Name, kColourText, 6, -6);
            break;
        case StyleText::Seabed:
            if (!params_.NamesHidden())
                Label(f, SeabedText(o.AttributeList(NATSUR)), TextKind::ContourLabel, kColourText);
            break;
        case StyleText::None:
            break;
        }
    }

    // Nature of the seabed as charts abbreviate it: "S.M" for sand and mud.
    static std::string SeabedText(const std::vector<int32_t>& natures)
    {
        static const char* const kAbbreviations[] = {"", "M", "Cy", "Si", "S", "St", "G", "P", "Cb", "R",
                                                     "",  "Lv", "", "",  "Co", "",  "",  "Sh", "Bo"};
        std::string text;
        for (int32_t n : natures)
            if (n > 0 && n < static_cast<int32_t>(std::size(kAbbreviations)) && *kAbbreviations[n])
                text += (text.empty() ? "" : ".") + std::string(kAbbreviations[n]);
        return text;
    }

private:
    uint8_t DepthShade(double drval1) const
    {
        if (drval1 < 0)
            return kColourIntertidal;
        if (drval1 < params_.ShallowContour())
            return kColourShallow;
        if (drval1 < params_.SafetyContour())
            return kColourMediumShallow;
        if (drval1 < params_.DeepContour())
            return kColourMediumDeep;
        return kColourDeepWater;
    }

    void Danger(DisplayLayer& layer, const CellFeature& f, const ChartObject& o)
    {
        if (f.kind == kGeometryArea) {
            Area(layer, f, kColourBackground, FillPattern::Hatch, kColourHatch);
            Outline(layer, f, kColourChartBlack, LineStyle::Dot, 1);
            return;
        }
        if (f.kind == kGeometryLine) {
            Lines(layer, f, kColourChartBlack, LineStyle::Dot, 1.5f);
            return;
        }
        // The depth rules: a danger as shallow as the safety contour that stands in deeper water
        // is an isolated danger, whether its depth is sounded or follows from its kind.
        const auto depth = DangerDepth(f, o);
        if (params_.IsolatedDangersOn() && depth && *depth < safetyContour_ && *depth < params_.SafetyContour() + 1e-9 &&
            InSafeWater(f)) {
            Symbol(layer, f, SymbolId::IsolatedDanger, MarkColours::Plain(kColourMagenta));
            return;
        }
        SymbolId id = SymbolId::Obstruction;
        if (f.classCode == WRECKS) {
            const auto cat = o.AttributeInt16(CATWRK);
            id = cat && (*cat == 4 || *cat == 5) ? SymbolId::WreckHullShowing
                 : cat && *cat == 1               ? SymbolId::WreckNonDangerous
                                                  : SymbolId::WreckDangerous;
        } else if (f.classCode == UWTROC) {
            const auto w = o.AttributeInt16(WATLEV);
            id = w && *w == 5 ? SymbolId::RockAwash : w && *w == 4 ? SymbolId::RockCovers : SymbolId::RockSubmerged;
        }
        Symbol(layer, f, id, MarkColours::Plain(kColourChartBlack));
    }

    // The least depth of a danger for the depth rules: VALSOU, else what its water level and kind
    // say. Awash, covering and uncovering, and dangers of unknown depth (a dangerous wreck, a rock or
    // an obstruction without a sounding) count as reaching the surface; a non-dangerous wreck or
    // foul ground as deeper than any safety contour. Empty for a danger above water (dry at high
    // water, hull or mast showing): it keeps its own symbol.
    std::optional<double> DangerDepth(const CellFeature& f, const ChartObject& o) const
    {
        if (const auto v = o.AttributeDouble(VALSOU))
            return *v;
        const auto watlev = o.AttributeInt16(WATLEV);
        const auto catwrk = o.AttributeInt16(CATWRK);
        if ((watlev && (*watlev == 1 || *watlev == 2)) || (f.classCode == WRECKS && catwrk && (*catwrk == 4 || *catwrk == 5)))
            return std::nullopt;
        constexpr double kDeeperThanAnyContour = 1e4;
        if (!(watlev && (*watlev == 4 || *watlev == 5)) &&
            ((f.classCode == WRECKS && catwrk && (*catwrk == 1 || *catwrk == 3)) ||
             (f.classCode == OBSTRN && o.AttributeInt16(CATOBS) == std::optional<int16_t>(6))))
            return kDeeperThanAnyContour;
        return 0.0;
    }

    // Whether a point danger stands in water at least as deep as the safety contour: the shallowest
    // depth or dredged area of the cell under it (a cell without one there counts as deep water).
    bool InSafeWater(const CellFeature& f) const
    {
        if (f.partCount == 0 || cell_->parts[f.firstPart].count == 0)
            return true;
        const uint32_t pt = cell_->parts[f.firstPart].first;
        const double x = cell_->xy[2 * pt], y = cell_->xy[2 * pt + 1];
        std::optional<double> shallowest;
        for (uint32_t i : depthAreas_) {
            const CellFeature& area = cell_->features[i];
            if (x < area.box.minX || x > area.box.maxX || y < area.box.minY || y > area.box.maxY ||
                !PointInFeatureRings(*cell_, area, x, y))
                continue;
            const double d = Object(*cell_, i).AttributeDouble(DRVAL1).value_or(0);
            shallowest = shallowest ? std::min(*shallowest, d) : d;
        }
        const double limit = std::isfinite(safetyContour_) ? safetyContour_ : params_.SafetyContour();
        return !shallowest || *shallowest >= limit - 1e-9;
    }

    // The colours of a mark: every colour of COLOUR as a band in the pattern of COLPAT (1
    // horizontal, 2 vertical bands; other patterns are drawn in the first colour), or `plain`
    // without COLOUR. A list longer than the bands a symbol holds keeps its first ones.
    static MarkColours MarkColoursOf(const ChartObject& o, uint8_t plain)
    {
        const auto colours = o.AttributeList(COLOUR);
        if (colours.empty())
            return MarkColours::Plain(plain);
        MarkColours c = MarkColours::Plain(BuoyColour(colours[0]));
        const int16_t pattern = o.AttributeInt16(COLPAT).value_or(0);
        if (pattern != 1 && pattern != 2)
            return c;
        c.pattern = static_cast<uint8_t>(pattern);
        c.count = static_cast<uint8_t>(std::min<size_t>(colours.size(), kMaxSymbolBands));
        for (size_t i = 0; i < c.count; ++i)
            c.bands[i] = BuoyColour(colours[i]);
        return c;
    }

    void Buoy(DisplayLayer& layer, const CellFeature& f, const ChartObject& o)
    {
        const MarkColours c = MarkColoursOf(o, kColourBuoyBlack);
        SymbolId id = SymbolId::BuoyPillar;
        switch (o.AttributeInt16(BOYSHP).value_or(4)) {
        case 1: id = SymbolId::BuoyConical; break;
        case 2: id = SymbolId::BuoyCan; break;
        case 3: id = SymbolId::BuoySpherical; break;
        case 5: id = SymbolId::BuoySpar; break;
        case 6: id = SymbolId::BuoyBarrel; break;
        default: id = SymbolId::BuoyPillar; break;
        }
        // Simplified symbols draw every buoy upright and smaller than the paper chart's.
        Symbol(layer, f, id, c, 0, false, traditional_ ? 1.0f : 0.8f);
        if (f.classCode == BOYCAR)
            if (const auto cat = o.AttributeInt16(CATCAM)) {
                static const SymbolId tops[] = {SymbolId::TopmarkNorth, SymbolId::TopmarkEast, SymbolId::TopmarkSouth, SymbolId::TopmarkWest};
                if (*cat >= 1 && *cat <= 4)
                    Symbol(layer, f, tops[*cat - 1], MarkColours::Plain(kColourBuoyBlack));
            }
        Name(f, o);
    }

    void Light(uint32_t i, DisplayLayer& layer, const CellFeature& f, const ChartObject& o)
    {
        const auto cat = o.AttributeList(CATLIT);
        const int32_t colour = LightColourCode(o);
        if (!cat.empty() && cat[0] == 8) {
            Symbol(layer, f, SymbolId::Floodlight, MarkColours::Plain(LightColour(colour)));
            return;
        }
        if (const auto sector = SectorOf(o))
            Sector(layer, f, sector->first, sector->second, LightColour(colour));
        else
            Symbol(layer, f, SymbolId::LightFlare, MarkColours::Plain(LightColour(colour)), 135.0f, true);
        if (!params_.LightDescriptionsOn())
            return;
        // The lights of one place (a sectored light is a record per sector) share one description
        // per characteristic, written by the first of them: "Fl WR 5s", not "Fl W 5s" over "Fl R 5s".
        const std::vector<uint32_t>& place = LightsAt(i);
        if (place.empty() || place.front() != i)
            return;
        const std::vector<std::string> texts = PlaceDescriptions(place);
        for (size_t k = 0; k < texts.size() && k < 8; ++k)
            Label(f, texts[k], TextKind::LightDescription, kColourMagenta, 16, static_cast<int>(8 + 11 * k));  // clear of the flare
    }

public:
    // The lights the display draws, grouped by the point they stand at (floodlights apart).
    void NoteLights(const std::vector<uint32_t>& drawn)
    {
        for (uint32_t i : drawn) {
            const CellFeature& f = cell_->features[i];
            if (f.classCode != LIGHTS || f.kind != kGeometryPoint || f.partCount == 0 ||
                cell_->parts[f.firstPart].count == 0)
                continue;
            const auto cat = Object(*cell_, i).AttributeList(CATLIT);
            if (!cat.empty() && cat[0] == 8)
                continue;
            const uint32_t pt = cell_->parts[f.firstPart].first;
            lightPlaces_[{cell_->xy[2 * pt], cell_->xy[2 * pt + 1]}].push_back(i);
        }
    }

private:
    const std::vector<uint32_t>& LightsAt(uint32_t i) const
    {
        static const std::vector<uint32_t> none;
        const CellFeature& f = cell_->features[i];
        if (f.partCount == 0 || cell_->parts[f.firstPart].count == 0)
            return none;
        const uint32_t pt = cell_->parts[f.firstPart].first;
        const auto it = lightPlaces_.find({cell_->xy[2 * pt], cell_->xy[2 * pt + 1]});
        return it == lightPlaces_.end() ? none : it->second;
    }

    // The light's colour: the last of its COLOUR list (white without one).
    static int32_t LightColourCode(const ChartObject& o)
    {
        int32_t colour = 1;
        for (int32_t c : o.AttributeList(COLOUR))
            if (c)
                colour = c;
        return colour;
    }

    // SECTR1 and SECTR2 (degrees, bearings from seaward) when both are given and usable.
    static std::optional<std::pair<double, double>> SectorOf(const ChartObject& o)
    {
        const auto s1 = o.AttributeDouble(SECTR1), s2 = o.AttributeDouble(SECTR2);
        if (!s1 || !s2 || !std::isfinite(*s1) || !std::isfinite(*s2) || *s1 < 0 || *s1 > 360 || *s2 < 0 || *s2 > 360)
            return std::nullopt;
        return std::make_pair(*s1, *s2);
    }

    // One description per characteristic (character, group, period) of the place's lights, their
    // colours together in the order charts write them (W, R, G, then the others).
    std::vector<std::string> PlaceDescriptions(const std::vector<uint32_t>& place) const
    {
        std::vector<LightSignal> signals;
        for (uint32_t i : place) {
            const ChartObject o = Object(*cell_, i);
            LightSignal s;
            if (const auto c = o.AttributeInt16(LITCHR))
                s.character = *c;
            s.group = o.AttributeText(SIGGRP);
            s.period = o.AttributeDouble(SIGPER);
            auto same = [&](const LightSignal& t) {
                return t.character == s.character && LightGroupText(t.group) == LightGroupText(s.group) &&
                       LightPeriodText(t.period) == LightPeriodText(s.period);
            };
            auto it = std::find_if(signals.begin(), signals.end(), same);
            const bool combined = it != signals.end();
            if (!combined) {
                signals.push_back(s);
                it = signals.end() - 1;
            }
            for (int32_t c : o.AttributeList(COLOUR))
                if (c && std::find(it->colours.begin(), it->colours.end(), c) == it->colours.end())
                    it->colours.push_back(c);
            if (combined) {
                auto rank = [](int32_t c) { return c == 1 ? 0 : c == 3 ? 1 : c == 4 ? 2 : 3 + c; };
                std::stable_sort(it->colours.begin(), it->colours.end(),
                                 [&](int32_t a, int32_t b) { return rank(a) < rank(b); });
            }
        }
        std::vector<std::string> texts;
        for (const LightSignal& s : signals)
            texts.push_back(LightDescription(s));
        return texts;
    }

    // A sector light: its two limits as dashed legs from the light and the arc between them in
    // the light's colour, clockwise from SECTR1 to SECTR2. The bearings are taken from seaward, so
    // the legs point the other way; the chart's turn turns them.
    void Sector(DisplayLayer& layer, const CellFeature& f, double sectr1, double sectr2, uint8_t colour)
    {
        DlPoint at;
        if (!Anchor(f, &at))
            return;
        constexpr double kLegPixels = 94, kArcPixels = 76;  // 25 and 20 mm on a 96 dpi screen
        auto towards = [&](double bearing, double length) {
            const double a = (bearing + 180.0 - rotation_) * kPi / 180.0;
            return std::array<double, 2>{at.x + std::sin(a) * length * size_, at.y + std::cos(a) * length * size_};
        };
        const std::array<double, 2> centre{at.x, at.y};
        for (double b : {sectr1, sectr2})
            DeviceLine(layer, {centre, towards(b, kLegPixels)}, kColourChartBlack, LineStyle::Dash, 1.0f);
        double span = std::fmod(sectr2 - sectr1 + 720.0, 360.0);
        if (span < 1e-9)
            span = 360.0;  // a sector of the whole circle
        const int steps = std::max(2, static_cast<int>(std::ceil(span / 3.0)));
        std::vector<std::array<double, 2>> arc;
        for (int k = 0; k <= steps; ++k)
            arc.push_back(towards(sectr1 + span * k / steps, kArcPixels));
        DeviceLine(layer, arc, kColourChartBlack, LineStyle::Solid, 5.0f * size_);
        DeviceLine(layer, arc, colour, LineStyle::Solid, 3.0f * size_);
    }

    // Appends the part's points in device pixels, thinned to about half a pixel.
    template <class Emit>
    void PartPoints(const CellPart& part, Emit&& emit) const
    {
        const double* xy = &cell_->xy[2 * part.first];
        double lastX = 0, lastY = 0;
        for (uint32_t k = 0; k < part.count; ++k) {
            const double x = frame_.MapX(xy[2 * k], xy[2 * k + 1]), y = frame_.MapY(xy[2 * k], xy[2 * k + 1]);
            if (k > 0 && k + 1 < part.count && std::fabs(x - lastX) < 0.5 && std::fabs(y - lastY) < 0.5)
                continue;
            emit(x, y);
            lastX = x;
            lastY = y;
        }
    }

    bool Rings(const CellFeature& f, uint32_t* first, uint32_t* count)
    {
        *first = static_cast<uint32_t>(list_.parts.size());
        for (uint32_t p = 0; p < f.partCount; ++p) {
            std::vector<std::array<double, 2>> ring;
            bool outside = false;
            PartPoints(cell_->parts[f.firstPart + p], [&](double x, double y) {
                ring.push_back({x, y});
                outside = outside || x < guard_.x0 || x > guard_.x1 || y < guard_.y0 || y > guard_.y1;
            });
            if (outside)
                ring = ClipRing(std::move(ring), guard_);
            if (ring.size() < 3)
                continue;
            const uint32_t start = static_cast<uint32_t>(list_.points.size());
            for (const auto& q : ring)
                list_.points.push_back({static_cast<float>(q[0]), static_cast<float>(q[1])});
            list_.AddPart(start, static_cast<uint32_t>(ring.size()));
        }
        *count = static_cast<uint32_t>(list_.parts.size()) - *first;
        return *count > 0;
    }

    void Area(DisplayLayer& layer, const CellFeature& f, uint8_t colour, FillPattern pattern = FillPattern::Solid,
              uint8_t patternColour = kColourHatch)
    {
        if (f.kind != kGeometryArea)
            return;
        DlArea a;
        a.colour = colour;
        a.pattern = pattern;
        a.patternColour = patternColour;
        if (Rings(f, &a.firstPart, &a.partCount))
            layer.areas.push_back(a);
    }

    void Outline(DisplayLayer& layer, const CellFeature& f, uint8_t colour, LineStyle style, float width)
    {
        if (f.kind != kGeometryArea)
            return Lines(layer, f, colour, style, width);
        DlLine l;
        l.colour = colour;
        l.style = style;
        l.width = width;
        if (Rings(f, &l.firstPart, &l.partCount)) {
            // Close the rings so the outline goes all round.
            for (uint32_t p = l.firstPart; p < l.firstPart + l.partCount; ++p) {
                const DlPart part = list_.parts[p];
                const uint32_t start = static_cast<uint32_t>(list_.points.size());
                for (uint32_t k = 0; k < part.count; ++k)
                    list_.points.push_back(list_.points[part.first + k]);
                list_.points.push_back(list_.points[part.first]);
                list_.parts[p] = {start, part.count + 1};
            }
            layer.lines.push_back(l);
        }
    }

    void Lines(DisplayLayer& layer, const CellFeature& f, uint8_t colour, LineStyle style, float width)
    {
        if (f.kind != kGeometryLine && f.kind != kGeometryArea)
            return;
        DlLine l;
        l.colour = colour;
        l.style = style;
        l.width = width * size_;
        l.firstPart = static_cast<uint32_t>(list_.parts.size());
        for (uint32_t p = 0; p < f.partCount; ++p) {
            std::vector<std::array<double, 2>> pts;
            PartPoints(cell_->parts[f.firstPart + p], [&](double x, double y) { pts.push_back({x, y}); });
            AddPolyline(pts);
        }
        l.partCount = static_cast<uint32_t>(list_.parts.size()) - l.firstPart;
        if (l.partCount)
            layer.lines.push_back(l);
    }

    // A line in device pixels, its width already in pixels.
    void DeviceLine(DisplayLayer& layer, const std::vector<std::array<double, 2>>& pts, uint8_t colour, LineStyle style,
                    float width)
    {
        DlLine l;
        l.colour = colour;
        l.style = style;
        l.width = width;
        l.firstPart = static_cast<uint32_t>(list_.parts.size());
        AddPolyline(pts);
        l.partCount = static_cast<uint32_t>(list_.parts.size()) - l.firstPart;
        if (l.partCount)
            layer.lines.push_back(l);
    }

    // Appends a polyline in device pixels as parts, split where it leaves the guard box.
    void AddPolyline(const std::vector<std::array<double, 2>>& pts)
    {
        uint32_t start = static_cast<uint32_t>(list_.points.size());
        auto flush = [&] {
            const uint32_t n = static_cast<uint32_t>(list_.points.size()) - start;
            if (n >= 2)
                list_.AddPart(start, n);
            else
                list_.points.resize(start);
            start = static_cast<uint32_t>(list_.points.size());
        };
        for (size_t k = 1; k < pts.size(); ++k) {
            double x0 = pts[k - 1][0], y0 = pts[k - 1][1], x1 = pts[k][0], y1 = pts[k][1];
            if (!ClipSegment(x0, y0, x1, y1, guard_)) {
                flush();
                continue;
            }
            const DlPoint a{static_cast<float>(x0), static_cast<float>(y0)};
            if (list_.points.size() == start || list_.points.back().x != a.x || list_.points.back().y != a.y) {
                flush();
                list_.points.push_back(a);
            }
            list_.points.push_back({static_cast<float>(x1), static_cast<float>(y1)});
        }
        flush();
    }

    void Soundings(DisplayLayer& layer, const CellFeature& f)
    {
        for (uint32_t p = 0; p < f.partCount; ++p) {
            const CellPart& part = cell_->parts[f.firstPart + p];
            for (uint32_t k = 0; k < part.count; ++k) {
                const uint32_t pt = part.first + k;
                const DlPoint d = frame_.Map(cell_->xy[2 * pt], cell_->xy[2 * pt + 1]);
                if (d.x < guard_.x0 || d.x > guard_.x1 || d.y < guard_.y0 || d.y > guard_.y1)
                    continue;
                const double depth = cell_->depth[pt];
                layer.soundings.push_back({d, static_cast<float>(depth * params_.DepthUnitFactor()),
                                           depth <= params_.SafetyDepth() ? kColourChartBlack : kColourDeepSounding});
            }
        }
    }

    // Where a point symbol or a text of the object goes: the point, or the middle of the visible
    // part of a line or area (nothing when that lies outside the area).
    bool Anchor(const CellFeature& f, DlPoint* at, double along = 0.5) const
    {
        if (f.partCount == 0 || f.box.Empty())
            return false;
        if (f.kind == kGeometryPoint) {
            const CellPart& part = cell_->parts[f.firstPart];
            *at = frame_.Map(cell_->xy[2 * part.first], cell_->xy[2 * part.first + 1]);
        } else if (f.kind == kGeometryLine) {
            // On the line: the middle one of its vertices that lie in the view.
            std::vector<DlPoint> seen;
            for (uint32_t p = 0; p < f.partCount; ++p) {
                const CellPart& part = cell_->parts[f.firstPart + p];
                for (uint32_t k = 0; k < part.count; ++k) {
                    const DlPoint d = frame_.Map(cell_->xy[2 * (part.first + k)], cell_->xy[2 * (part.first + k) + 1]);
                    if (d.x >= view_.x0 && d.x <= view_.x1 && d.y >= view_.y0 && d.y <= view_.y1)
                        seen.push_back(d);
                }
            }
            if (seen.empty())
                return false;
            *at = seen[std::min(seen.size() - 1, static_cast<size_t>(seen.size() * along))];
            return true;
        } else {
            *at = frame_.Map((f.box.minX + f.box.maxX) / 2, (f.box.minY + f.box.maxY) / 2);
            if (f.kind == kGeometryArea &&
                !PointInFeatureRings(*cell_, f, (f.box.minX + f.box.maxX) / 2, (f.box.minY + f.box.maxY) / 2))
                return false;
        }
        return at->x >= guard_.x0 && at->x <= guard_.x1 && at->y >= guard_.y0 && at->y <= guard_.y1;
    }

    void Symbol(DisplayLayer& layer, const CellFeature& f, SymbolId id, const MarkColours& colours, float angle = 0,
                bool turnsWithChart = false, float scale = 1.0f)
    {
        DlPoint at;
        if (!Anchor(f, &at))
            return;
        DlSymbol s;
        s.at = at;
        s.symbol = id;
        s.colour = colours.bands[0];
        std::copy(std::begin(colours.bands), std::end(colours.bands), std::begin(s.bands));
        s.bandCount = colours.count;
        s.pattern = colours.pattern;
        s.priority = priority_;
        s.keep = keep_;
        // Angles are clockwise from north; the chart's turn moves them on the screen.
        s.angle = turnsWithChart ? angle - static_cast<float>(rotation_) : angle;
        s.size = size_ * scale;
        layer.symbols.push_back(s);
    }

    void Label(const CellFeature& f, const std::string& text, TextKind kind, uint8_t colour, int dx = 0, int dy = 0,
               double along = 0.5)
    {
        if (text.empty() || params_.TextsOff() || textsOff_)
            return;
        DlPoint at;
        if (!Anchor(f, &at, along))
            return;
        list_.texts.push_back({at, list_.AddString(text), colour, kind, static_cast<int8_t>(dx), static_cast<int8_t>(dy),
                               static_cast<uint16_t>(std::min<size_t>(list_.layers.size(), 65535)),
                               static_cast<uint8_t>(kind == TextKind::LightDescription ? priority_ + 1 : priority_)});
    }

    void Name(const CellFeature& f, const ChartObject& o)
    {
        if (params_.NamesHidden())
            return;
        if (const auto name = o.AttributeText(OBJNAM))
            Label(f, *name, TextKind::Name, kColourText, f.kind == kGeometryPoint ? 10 : 0, f.kind == kGeometryPoint ? -10 : 0);
    }

public:
    double rotation_ = 0;
    bool textsOff_ = false;  // the cell is far below its scale: its texts would pile up

private:
    const DisplayParameters& params_;
    DisplayList& list_;
    std::shared_ptr<const ParsedCell> cell_;
    Frame frame_;
    Box guard_;
    Box view_;
    float size_;
    double safetyContour_ = 0;
    uint8_t priority_ = 0;  // of the object being styled
    bool keep_ = false;
    std::vector<uint32_t> depthAreas_;  // depth and dredged areas of the cell, for the depth rules
    std::map<std::pair<double, double>, std::vector<uint32_t>> lightPlaces_;  // drawn lights by point
    bool traditional_ = true;
};

}  // namespace

HRESULT Presentation::BuildDisplayList(const GeoQuery& query, const GeoProjection& projection,
                                       const GeoDeviceTransform& transform, const ProjRect& deviceRect,
                                       const DisplayParameters& params, DisplayList* list) const
{
    if (!list)
        return E_POINTER;
    list->Clear();
    list->sizeFactor = static_cast<float>(sizeX_) / 3500.0f;
    list->textsOff = params.TextsOff();
    const double s = projection.PixelsPerGroundMetre();
    if (!(s > 0) || !std::isfinite(s))
        return E_FAIL;
    const double left = std::min(deviceRect.left, deviceRect.right), right = std::max(deviceRect.left, deviceRect.right);
    const double bottom = std::min(deviceRect.bottom, deviceRect.top), top = std::max(deviceRect.bottom, deviceRect.top);
    // Geometry far outside the view is cut at a guard box: the painter never sees huge numbers.
    const double margin = 64 + 0.25 * std::max(right - left, top - bottom);
    const Box guard{left - margin, bottom - margin, right + margin, top + margin};
    ProjRect projView;
    transform.DeviceRectToProjectionRect({static_cast<int32_t>(guard.x0), static_cast<int32_t>(guard.y0),
                                          static_cast<int32_t>(guard.x1), static_cast<int32_t>(guard.y1)},
                                         &projView);
    const double rot = transform.Rotation() * kPi / 180.0, c = std::cos(rot), sn = std::sin(rot);
    const double turn = 2 * kPi * kWgs84A * s;
    std::shared_ptr<GeoDatabase> database = query.Database();
    for (const QueryCellResult& result : query.Cells()) {
        const std::shared_ptr<const ParsedCell>& cell = result.cell;
        if (!cell || cell->box.Empty())
            continue;
        const double dl = std::remainder(cell->originLon - projection.CentreLonRad(), 2 * kPi);
        const double tx0 = s * kWgs84A * dl, ty = s * (cell->originY - projection.CentreMercatorY());
        // Copies of the cell one turn east or west when the view reaches round the world.
        for (int k = -2; k <= 2; ++k) {
            const double tx = tx0 + k * turn;
            if (s * cell->box.maxX + tx < projView.left || s * cell->box.minX + tx > projView.right ||
                s * cell->box.maxY + ty < projView.bottom || s * cell->box.minY + ty > projView.top)
                continue;
            Frame frame{c * s, -sn * s, sn * s, c * s, c * tx - sn * ty, sn * tx + c * ty};
            Styler styler(*this, params, *list, cell, frame, guard, Box{left, bottom, right, top});
            styler.rotation_ = transform.Rotation();
            DisplayLayer layer;
            layer.cell = cell->header.name;
            layer.level = result.level;
            layer.backgroundColour = kColourBackground;
            if (cell->index >= 0) {
                // A real cell hides what coarser cells drew under its coverage.
                layer.clipFirstPart = static_cast<uint32_t>(list->parts.size());
                for (uint32_t cf : cell->coverageFeatures) {
                    const CellFeature& f = cell->features[cf];
                    for (uint32_t p = 0; p < f.partCount; ++p) {
                        const CellPart& part = cell->parts[f.firstPart + p];
                        std::vector<std::array<double, 2>> ring;
                        for (uint32_t q = 0; q < part.count; ++q)
                            ring.push_back({frame.MapX(cell->xy[2 * (part.first + q)], cell->xy[2 * (part.first + q) + 1]),
                                            frame.MapY(cell->xy[2 * (part.first + q)], cell->xy[2 * (part.first + q) + 1])});
                        ring = ClipRing(std::move(ring), guard);
                        if (ring.size() < 3)
                            continue;
                        const uint32_t start = static_cast<uint32_t>(list->points.size());
                        for (const auto& q : ring)
                            list->points.push_back({static_cast<float>(q[0]), static_cast<float>(q[1])});
                        list->AddPart(start, static_cast<uint32_t>(ring.size()));
                    }
                }
                layer.clipPartCount = static_cast<uint32_t>(list->parts.size()) - layer.clipFirstPart;
                if (layer.clipPartCount == 0 && !cell->coverageFeatures.empty())
                    continue;  // its coverage lies outside the view
            }
            // Areas, then lines, then points; within a pass the display priority of the look-up
            // table (land over depth areas), then the registered priority, 0 on top.
            struct Entry {
                int64_t key;
                uint32_t feature;
                const StyleRule* rule;
            };
            std::vector<Entry> order;
            styler.textsOff_ = result.generalised;
            for (uint32_t f : result.objects) {
                const StyleRule& rule = LookUpStyle(Styler::Object(*cell, f), cell->features[f].kind);
                if (!styler.Shows(f, rule) || !rule.Draws())
                    continue;
                const int32_t priority = database ? database->DrawingPriority(cell->features[f].classCode) : INT32_MAX;
                order.push_back({static_cast<int64_t>(styler.Pass(f)) << 40 | static_cast<int64_t>(rule.priority) << 32 |
                                     (0x7fffffffLL - std::min(priority, INT32_MAX)),
                                 f, &rule});
            }
            std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
            std::vector<uint32_t> drawn;
            for (const Entry& e : order)
                drawn.push_back(e.feature);
            styler.NoteLights(drawn);
            for (const Entry& e : order)
                styler.Style(e.feature, *e.rule, layer);
            list->notForNavigation = list->notForNavigation || cell->header.synthetic;
            list->layers.push_back(std::move(layer));
        }
    }
    // Texts of a cell that a finer cell covers where they stand would show through its fill.
    auto covered = [&](const DlText& t) {
        for (size_t j = t.layer + 1; j < list->layers.size(); ++j) {
            const DisplayLayer& l = list->layers[j];
            if (l.clipPartCount == 0)
                continue;
            std::vector<double> ring;
            bool inside = false;
            for (uint32_t p = l.clipFirstPart; p < l.clipFirstPart + l.clipPartCount; ++p) {
                ring.clear();
                for (uint32_t k = 0; k < list->parts[p].count; ++k) {
                    ring.push_back(list->points[list->parts[p].first + k].x);
                    ring.push_back(list->points[list->parts[p].first + k].y);
                }
                inside = inside != PointInPolygon(ring, t.at.x, t.at.y);
            }
            if (inside)
                return true;
        }
        return false;
    };
    list->texts.erase(std::remove_if(list->texts.begin(), list->texts.end(), covered), list->texts.end());
    DeclutterDisplayList(*list);
    return S_OK;
}

HRESULT Presentation::EnumerateObjects(const GeoQuery& query, const DisplayParameters& params,
                                       const std::function<void(const ChartObject&)>& visit) const
{
    if (!visit)
        return E_POINTER;
    DisplayList scratch;
    const std::vector<QueryCellResult>& cells = query.Cells();
    // Where a cell drawn later covers the middle of the region, the cells under it are hidden
    // there: their objects are not what the user sees.
    std::vector<GeoPoint> middles;
    for (const GeoRect& r : query.Region().rects)
        middles.push_back({static_cast<int32_t>(static_cast<uint32_t>(r.west) +
                                                (static_cast<uint32_t>(r.east) - static_cast<uint32_t>(r.west)) / 2),
                           static_cast<int32_t>((static_cast<int64_t>(r.south) + r.north) / 2)});
    auto hidden = [&](size_t layer) {
        for (const GeoPoint& middle : middles) {
            bool covered = false;
            for (size_t j = layer + 1; j < cells.size() && !covered; ++j) {
                const ParsedCell* over = cells[j].cell.get();
                if (!over || over->index < 0)
                    continue;  // the world background hides nothing
                double x = 0, y = 0;
                over->FromMap(middle, &x, &y);
                for (uint32_t cf : over->coverageFeatures)
                    covered = covered || PointInFeatureRings(*over, over->features[cf], x, y);
            }
            if (!covered)
                return false;
        }
        return !middles.empty();
    };
    for (size_t layer = 0; layer < cells.size(); ++layer) {
        const QueryCellResult& result = cells[layer];
        if (!result.cell || hidden(layer))
            continue;
        const ParsedCell& cell = *result.cell;
        Styler styler(*this, params, scratch, result.cell, Frame{}, Box{-1, -1, 1, 1}, Box{-1, -1, 1, 1});
        // The query's region in the cell's metres: an object counts when it meets it.
        std::vector<std::vector<double>> boxes;
        for (const GeoRect& r : query.Region().rects)
            for (const CellBox& b : LocalBoxes(cell, r))
                boxes.push_back({b.minX, b.minY, b.maxX, b.minY, b.maxX, b.maxY, b.minX, b.maxY});
        for (uint32_t f : result.objects) {
            if (!styler.Shows(f))
                continue;
            bool hit = false;
            for (const auto& box : boxes)
                hit = hit || FeatureMeetsPolygon(cell, cell.features[f], box, box[0], box[1],
                                                 std::numeric_limits<double>::infinity(), nullptr);
            if (hit)
                visit(ChartObject(result.cell, f, query.Database()));
        }
    }
    return S_OK;
}
