// The demo coast and its cells.
#include "platform/chartengine/tools/DemoCells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Generates a made-up coast from formulas and cuts five nested cells of growing scale out of it,
// all centred on one point, plus one update. Positions are worked out in local metres; Coast gives
// the shoreline, and the depth profile turns distance from it into depth and back. MakeCell sets
// up a Builder, AddSeaFloor fills it with land, depths and soundings, and the fairway or harbour
// functions add objects before the content is copied out. Because the cells share these formulas,
// they agree where they overlap. The soundings draw on one random sequence, so the order of
// building matters.
constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegreeLat = 111200.0;
// One scale for the whole demo area, taken at the centre's latitude. Both conversions use it,
// which makes ToXY the inverse of ToLonLat up to the rounding.
const double kMetresPerDegreeLon = kMetresPerDegreeLat * std::cos(kDemoCentreLat * kPi / 180.0);

// Local metres (x east, y north of the centre) and degrees.
struct XY {
    double x = 0;
    double y = 0;
};
LonLat ToLonLat(XY p)
{
    // Rounded to 1e-7°, the cells' coordinate unit, so the table and the cells agree exactly.
    auto r = [](double v) { return std::round(v * 1e7) / 1e7; };
    // One unit of 1e-7 degree is about 1.1 cm of latitude. Rounding here also lets later code
    // compare coordinates with ==, as Builder::Add does to find repeated points.
    return {r(kDemoCentreLon + p.x / kMetresPerDegreeLon), r(kDemoCentreLat + p.y / kMetresPerDegreeLat)};
}
XY ToXY(LonLat p)
{
    return {(p.lon - kDemoCentreLon) * kMetresPerDegreeLon, (p.lat - kDemoCentreLat) * kMetresPerDegreeLat};
}

// A small deterministic generator (xorshift64*), the same on every machine and library.
class Random {
public:
    // A xorshift state of zero would stay zero for good, so a zero seed is replaced by 1.
    explicit Random(uint64_t seed) : state_(seed ? seed : 1) {}
    double Uniform(double lo, double hi)
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const uint64_t v = state_ * 0x2545F4914F6CDD1DULL;
        // The shift keeps the top 53 bits, as many as a double holds exactly, and the divisor is 2
        // to the power 53. The fraction is therefore at least 0 and below 1.
        return lo + (hi - lo) * (static_cast<double>(v >> 11) / 9007199254740992.0);
    }

private:
    // Advanced by each draw, so an extra draw anywhere shifts the numbers that follow it.
    uint64_t state_;
};

// The coastline: land lies north of y = Coast(x); it passes 300 m north of the centre.
double Coast(double x)
{
    struct Wave {
        double amplitude, length, phase;
    };
    // From broad bends of 52 km down to ripples of 170 m, so the shoreline has detail at the scale
    // of the coarse cells and of the fine ones.
    static const Wave waves[] = {{6000, 52000, 0.7}, {1500, 17000, 2.1}, {350, 4100, 4.0}, {90, 900, 1.3}, {20, 170, 5.2}};
    double y = 300;
    // Taking off each wave's value at x = 0 cancels the sum there whatever the phases are, so
    // Coast(0) is exactly 300.
    for (const Wave& w : waves)
        y += w.amplitude * (std::sin(x / w.length * 2 * kPi + w.phase) - std::sin(w.phase));
    return y;
}

// Depth (metres) against the distance s south of the coastline: the coast dries 1 m.
struct DepthStep {
    // The distance is measured straight south along y, as Coast(x) - y, not at right angles to the
    // shore. It is negative on land, and a negative depth is a height that dries.
    double s, depth;
};
// Both columns must not decrease, because the two lookups below walk them in order. The far ends
// at 1e9 m make the profile flat beyond the last real step.
constexpr DepthStep kProfile[] = {{-1e9, -1}, {0, -1},    {40, 0},     {120, 2},    {250, 5},      {450, 10},
                                  {800, 20},  {1300, 50}, {1800, 100}, {5000, 200}, {15000, 300}, {1e9, 300}};

// Finds the first step at or beyond s and interpolates linearly from the one before. For s = 185
// that is between 120 m (2 m deep) and 250 m (5 m deep): 2 + 3 * 65 / 130 = 3.5 m.
double DepthOfDistance(double s)
{
    for (size_t i = 1; i < std::size(kProfile); ++i)
        if (s <= kProfile[i].s) {
            const DepthStep& a = kProfile[i - 1];
            const DepthStep& b = kProfile[i];
            return a.depth + (b.depth - a.depth) * (s - a.s) / (b.s - a.s);
        }
    return kProfile[std::size(kProfile) - 1].depth;
}

// The inverse of DepthOfDistance on the sloping steps. Flat steps are passed over, since a single
// depth there has no single distance and the division would be by zero. Depth -1 gives 0, depth 0
// gives 40 and depth 10 gives 450. A depth beyond 300 m matches no step and gives 0, the
// coastline, so callers stay within the profile.
double DistanceOfDepth(double depth)
{
    for (size_t i = 1; i < std::size(kProfile); ++i)
        if (depth <= kProfile[i].depth && kProfile[i].depth > kProfile[i - 1].depth) {
            const DepthStep& a = kProfile[i - 1];
            const DepthStep& b = kProfile[i];
            return a.s + (b.s - a.s) * (depth - a.depth) / (b.depth - a.depth);
        }
    return 0;
}

// The island of the harbour cell: land within kIslandRadius, a 0..5 m shoal around it.
const XY kIsland{-900, 0};
// The shore's unevenness changes a radius by at most 17 percent. The island thus reaches no more
// than 93.6 m from its middle and the shoal no less than about 124 m, which keeps the island's
// ring inside the shoal's.
constexpr double kIslandRadius = 80;
constexpr double kShoalRadius = 150;

// Returns an open ring running anticlockwise: the first point is not repeated at the end. A caller
// that wants a closed line has to add it.
std::vector<XY> Circle(XY c, double r, int n)
{
    std::vector<XY> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        // A slightly uneven shore.
        const double rr = r * (1 + 0.12 * std::sin(3 * a + 0.4) + 0.05 * std::sin(7 * a));
        out.push_back({c.x + rr * std::cos(a), c.y + rr * std::sin(a)});
    }
    return out;
}

struct Rect {
    double x0, y0, x1, y1;  // metres
    // Points on the edge count as inside.
    bool Contains(XY p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// One cell being built.
struct Builder {
    // The rectangle and the spacing have to be set before Band or Contour is used, and hasIsland
    // before AddSeaFloor reads it. MakeCell sets the first two.
    CellContent content;
    Rect rect;
    double spacing;  // vertex spacing, metres
    bool hasIsland = false;

    std::vector<LonLat> Path(const std::vector<XY>& pts) const
    {
        std::vector<LonLat> out;
        for (XY p : pts)
            out.push_back(ToLonLat(p));
        return out;
    }
    // Turns local metres into a finished feature. Neighbouring equal points are merged after the
    // rounding to cell units, so points that differ by less than a unit can merge too. Depths are
    // not handled here, which is why soundings are put into the content directly: merging points
    // would break their pairing with the depths.
    void Add(const std::string& acronym, FeatureKind kind, std::vector<std::vector<XY>> parts,
             std::vector<std::pair<std::string, std::string>> attributes = {})
    {
        FeatureContent f;
        f.acronym = acronym;
        f.kind = kind;
        for (auto& p : parts) {
            std::vector<LonLat> path = Path(p);
            // Clamped bands repeat points at the cell's edge; GDAL would drop them.
            path.erase(std::unique(path.begin(), path.end(),
                                   [](const LonLat& a, const LonLat& b) { return a.lon == b.lon && a.lat == b.lat; }),
                       path.end());
            // Area rings are stored open. Where both edges of a band are clamped to the same point
            // at the west side, the ring would otherwise end on its own first point.
            if (kind == FeatureKind::Area && path.size() > 1 && path.front().lon == path.back().lon &&
                path.front().lat == path.back().lat)
                path.pop_back();
            f.parts.push_back(std::move(path));
        }
        f.attributes = std::move(attributes);
        content.features.push_back(std::move(f));
    }
    void Point(const std::string& acronym, XY p, std::vector<std::pair<std::string, std::string>> attributes = {})
    {
        Add(acronym, FeatureKind::Point, {{p}}, std::move(attributes));
    }
    std::vector<double> Xs() const
    {
        std::vector<double> xs;
        // Enough evenly spaced values to include both side edges with no gap wider than the
        // spacing. A width of 10 m at a spacing of 4 m gives ceil(2.5) + 1 = 4 values, 3.33 m
        // apart. The minimum of 2 keeps the division by n - 1 valid.
        const int n = std::max(2, static_cast<int>(std::ceil((rect.x1 - rect.x0) / spacing)) + 1);
        for (int i = 0; i < n; ++i)
            xs.push_back(rect.x0 + (rect.x1 - rect.x0) * i / (n - 1));
        return xs;
    }
    // The area between y = Coast(x) - sTop and y = Coast(x) - sBottom (sTop < sBottom), clipped
    // to the cell; empty when nothing of it lies inside.
    std::vector<XY> Band(double sTop, double sBottom) const
    {
        const std::vector<double> xs = Xs();
        std::vector<XY> top, bottom;
        bool inside = false;
        for (double x : xs) {
            const double c = Coast(x);
            // Clamping rather than cutting keeps one top and one bottom point for each x. Where
            // the band lies outside the cell, both land on the same edge and the band has no
            // height there. Very large distances such as 1e7 therefore simply mean as far as the
            // cell's edge.
            const double yt = std::clamp(c - sTop, rect.y0, rect.y1);
            const double yb = std::clamp(c - sBottom, rect.y0, rect.y1);
            inside = inside || yt > yb;
            top.push_back({x, yt});
            bottom.push_back({x, yb});
        }
        // If the band has no height at any x, the ring would be a line along the edge, so nothing
        // is returned and callers skip the feature.
        if (!inside)
            return {};
        std::vector<XY> ring = top;
        // The top runs west to east and the bottom is added backwards, so the ring goes round
        // without crossing itself. Neighbouring bands take their common edge from the same x
        // values and the same formula, so they meet point for point.
        ring.insert(ring.end(), bottom.rbegin(), bottom.rend());
        return ring;
    }
    // The coastline inside the cell, as runs of points.
    std::vector<std::vector<XY>> Contour(double s) const
    {
        // Follows the line s metres south of the coast. A new run starts after the line leaves the
        // cell, so that its return is not joined by a false line across the gap. The runs use the
        // same vertices as Band's edges. A run ends at its last vertex inside the cell; the
        // crossing of the edge is not worked out.
        std::vector<std::vector<XY>> runs(1);
        for (double x : Xs()) {
            const double y = Coast(x) - s;
            if (y >= rect.y0 && y <= rect.y1)
                runs.back().push_back({x, y});
            else if (!runs.back().empty())
                runs.emplace_back();
        }
        std::vector<std::vector<XY>> out;
        for (auto& r : runs)
            if (r.size() >= 2)
                out.push_back(std::move(r));
        return out;
    }
};

// One decimal at most, with a trailing .0 removed: 5 becomes "5" and 2.5 stays "2.5".
std::string Num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s;
}

// Each band starts where the one before ends, and the limits are depths named in kProfile. The
// contour list in AddSeaFloor repeats the inner limits, so contours run along the edges of the
// depth areas; a change to one needs the same change in the other.
constexpr double kBands[][2] = {{-1, 0}, {0, 2}, {2, 5}, {5, 10}, {10, 20}, {20, 50}, {50, 100}, {100, 200}, {200, 300}};

// Adds what the demo cells have in common, with the coverage first. The number of soundings is an
// upper limit, not a promise: places on land or by the island are left out.
void AddSeaFloor(Builder& b, Random& random, int soundings)
{
    const Rect& r = b.rect;
    b.Add("M_COVR", FeatureKind::Area,
          {{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}}, {{"CATCOV", "1"}});
    // Land north of the coast, with the island where the cell holds it.
    std::vector<XY> land = b.Band(-1e7, 0);
    if (!land.empty())
        b.Add("LNDARE", FeatureKind::Area, {land}, {{"OBJNAM", "Demo Point"}});
    for (auto& run : b.Contour(0))
        b.Add("COALNE", FeatureKind::Line, {run});
    const bool island = b.hasIsland;
    const std::vector<XY> islandRing = Circle(kIsland, kIslandRadius, 40);
    const std::vector<XY> shoalRing = Circle(kIsland, kShoalRadius, 48);
    // The island's distance from the coast, about 408 m, used below to find the depth band its
    // middle lies in.
    const double islandS = Coast(kIsland.x) - kIsland.y;
    if (island) {
        b.Add("LNDARE", FeatureKind::Area, {islandRing}, {{"OBJNAM", "Demo Holm"}});
        std::vector<XY> shore = islandRing;
        // Circle leaves the ring open, and a line feature is not closed by itself, so the first
        // point is repeated to finish the shore.
        shore.push_back(islandRing.front());
        b.Add("COALNE", FeatureKind::Line, {shore});
        // The second ring is a hole: the shoal water surrounds the island without covering it.
        b.Add("DEPARE", FeatureKind::Area, {shoalRing, islandRing}, {{"DRVAL1", "0"}, {"DRVAL2", "5"}});
    }
    for (const auto& band : kBands) {
        const double sTop = band[0] < 0 ? 0 : DistanceOfDepth(band[0]);
        const double sBottom = DistanceOfDepth(band[1]);
        std::vector<XY> ring = b.Band(sTop, sBottom);
        if (ring.empty())
            continue;
        std::vector<std::vector<XY>> parts{ring};
        // The shoal has a depth area of its own, so it is cut out of the band holding the island's
        // middle. At about 408 m that is the 5 to 10 m band, which runs from 250 to 450 m. The
        // lower limit counts and the upper does not, so a middle on a common limit belongs to one
        // band.
        if (island && islandS >= sTop && islandS < sBottom)
            parts.push_back(shoalRing);
        b.Add("DEPARE", FeatureKind::Area, parts, {{"DRVAL1", Num(band[0])}, {"DRVAL2", Num(band[1])}});
    }
    for (double d : {0.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0})
        for (auto& run : b.Contour(DistanceOfDepth(d)))
            b.Add("DEPCNT", FeatureKind::Line, {run}, {{"VALDCO", Num(d)}});
    // Soundings on a jittered grid over the sea.
    FeatureContent s;
    s.acronym = "SOUNDG";
    s.kind = FeatureKind::Soundings;
    s.parts.emplace_back();
    // The grid has more boxes than soundings wanted, to make up for those that fall on land. A
    // limit of 120 gives sqrt(192), cut to 13, so 169 boxes.
    const int n = std::max(2, static_cast<int>(std::sqrt(soundings * 1.6)));
    const double dx = (r.x1 - r.x0) / n, dy = (r.y1 - r.y0) / n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The braces fix the order of the two draws, x before y, which a function call's
            // arguments would not. Both are drawn before the tests below, so a box that is skipped
            // still uses up two numbers. Staying between 0.2 and 0.8 of a box keeps neighbours at
            // least 0.4 of a box apart.
            XY p{r.x0 + dx * (i + random.Uniform(0.2, 0.8)), r.y0 + dy * (j + random.Uniform(0.2, 0.8))};
            const double sd = Coast(p.x) - p.y;
            // Depth is zero at 40 m from the coast, so starting at 45 m, where it is 0.125 m,
            // leaves out land and drying ground.
            if (sd < 45 || static_cast<int>(s.depths.size()) >= soundings)
                continue;
            // The profile knows the coast alone and would give the depth of open water here, so
            // the island and its surroundings are left out.
            if (island && std::hypot(p.x - kIsland.x, p.y - kIsland.y) < kShoalRadius + 20)
                continue;
            // The profile's depth varied by up to 10 percent, then rounded to a tenth of a metre.
            const double depth = std::round((DepthOfDistance(sd) * random.Uniform(0.9, 1.1)) * 10) / 10;
            s.parts[0].push_back(ToLonLat(p));
            // One depth for each position, pushed together with it; the two lists are matched by
            // index.
            s.depths.push_back(depth);
        }
    if (!s.depths.empty())
        b.content.features.push_back(std::move(s));
    b.Add("SEAARE", FeatureKind::Area, {b.Band(0, 1e7)}, {{"OBJNAM", "Demo Sound"}});
}

Builder MakeCell(const std::string& name, int intu, int cscl, double halfLon, double halfLat)
{
    Builder b;
    b.content.name = name;
    b.content.intendedUsage = intu;
    b.content.compilationScale = cscl;
    b.content.edition = 1;
    b.content.update = 0;
    b.content.issueDate = "20260101";
    b.content.updateDate = "20260101";
    b.content.comment = kDemoComment;
    // The rectangle is centred on the local origin, so cells with smaller half sizes lie inside
    // the larger ones.
    b.rect = {-halfLon * kMetresPerDegreeLon, -halfLat * kMetresPerDegreeLat, halfLon * kMetresPerDegreeLon,
              halfLat * kMetresPerDegreeLat};
    // Half a millimetre at the cell's scale between vertices.
    b.spacing = cscl * 0.0005;
    return b;
}

// Coastal lights and buoys the approach cells share with the harbour cell.
void AddFairwayMarks(Builder& b)
{
    // At 2500 m south this lies beyond the harbour cell, whose south edge is 0.015 * 111200 = 1668
    // m from the centre. The three coarser cells are the ones that call this function.
    b.Point("BOYSAW", {0, -2500}, {{"BOYSHP", "3"}, {"COLOUR", "3,1"}, {"COLPAT", "2"}, {"OBJNAM", "Demo Fairway"}});
    b.Point("LIGHTS", {0, -2500}, {{"COLOUR", "1"}, {"LITCHR", "7"}, {"SIGPER", "4"}, {"VALNMR", "6"}});
}

// The one source of the named places. The harbour objects and the update take their positions from
// here, so what DemoPlaces reports matches the cells. The sectored light stands 40 m inland of the
// coast and the tide station 10 m.
DemoLandmarks Places()
{
    DemoLandmarks p;
    p.centre = ToLonLat({0, 0});
    p.deepWater = ToLonLat({1450, -1100});
    p.island = ToLonLat(kIsland);
    p.sectorLight = ToLonLat({600, Coast(600) + 40});
    p.updateWreck = ToLonLat({-300, -700});
    p.tideStation = ToLonLat({150, Coast(150) + 10});
    return p;
}

// Positions are either fixed metres or relative to the coast, so the latter follow if the waves
// change. The fixed ones suit the harbour cell's rectangle: its south edge is at -1668 m and the
// southernmost object here ends at -1640 m.
void AddHarbourContent(Builder& b)
{
    const DemoLandmarks places = Places();
    // This is 300, so the pier runs from y = 320 on the shore to y = 170, and its light at 172
    // stands on the head.
    const double c = Coast(0);
    // Pier from the shore south into the harbour; its head carries a fixed light.
    b.Add("SLCONS", FeatureKind::Area, {{{195, c + 20}, {210, c + 20}, {210, c - 130}, {195, c - 130}}},
          {{"CATSLC", "4"}, {"OBJNAM", "Demo Pier"}});
    b.Point("LIGHTS", {202, c - 128}, {{"COLOUR", "3"}, {"LITCHR", "1"}, {"HEIGHT", "6"}, {"VALNMR", "3"}});
    b.Add("BUAARE", FeatureKind::Area, {{{-400, c + 250}, {300, c + 250}, {300, c + 700}, {-400, c + 700}}},
          {{"OBJNAM", "Demo Town"}});
    b.Add("HRBFAC", FeatureKind::Point, {{{120, c - 60}}}, {{"CATHAF", "4"}});
    b.Add("SMCFAC", FeatureKind::Point, {{{260, c - 60}}}, {{"CATSCF", "1"}});
    // Landmark with the sectored light: red 330-350, white 350-010, green 010-030 (bearings from
    // seaward), and a floodlight on the same tower.
    const XY tower = ToXY(places.sectorLight);
    b.Point("LNDMRK", tower, {{"CATLMK", "17"}, {"FUNCTN", "33"}, {"OBJNAM", "Demo Tower"}});
    b.Point("LIGHTS", tower,
            {{"COLOUR", "3"}, {"LITCHR", "8"}, {"SIGGRP", "(2)"}, {"SIGPER", "6"}, {"SECTR1", "330"},
             {"SECTR2", "350"}, {"VALNMR", "9"}, {"HEIGHT", "22"}});
    // This sector runs through north, so its first limit is greater than its second: 350 to 10
    // covers 20 degrees. The three sectors meet at their limits without gap or overlap.
    b.Point("LIGHTS", tower,
            {{"COLOUR", "1"}, {"LITCHR", "8"}, {"SIGGRP", "(2)"}, {"SIGPER", "6"}, {"SECTR1", "350"},
             {"SECTR2", "10"}, {"VALNMR", "30"}, {"HEIGHT", "22"}, {"OBJNAM", "Demo Tower Light"}});
    b.Point("LIGHTS", tower,
            {{"COLOUR", "4"}, {"LITCHR", "8"}, {"SIGGRP", "(2)"}, {"SIGPER", "6"}, {"SECTR1", "10"},
             {"SECTR2", "30"}, {"VALNMR", "9"}, {"HEIGHT", "22"}});
    b.Point("LIGHTS", tower, {{"COLOUR", "1"}, {"CATLIT", "8"}, {"LITCHR", "1"}});
    // Lateral buoys of the channel into the harbour: port red cans, starboard green cones.
    b.Point("BOYLAT", {120, c - 300}, {{"BOYSHP", "2"}, {"CATLAM", "1"}, {"COLOUR", "3"}, {"OBJNAM", "Demo 2"}});
    b.Point("LIGHTS", {120, c - 300},
            {{"COLOUR", "3"}, {"LITCHR", "2"}, {"SIGGRP", "(3)"}, {"SIGPER", "10"}, {"VALNMR", "3"}});
    b.Point("BOYLAT", {300, c - 300}, {{"BOYSHP", "1"}, {"CATLAM", "2"}, {"COLOUR", "4"}, {"OBJNAM", "Demo 1"}});
    b.Point("LIGHTS", {300, c - 300}, {{"COLOUR", "4"}, {"LITCHR", "3"}, {"SIGPER", "8"}, {"VALNMR", "3"}});
    // North cardinal off the island's shoal; south cardinal with two lights (quick and Q(6)+LFl).
    b.Point("BOYCAR", {-900, 230}, {{"BOYSHP", "4"}, {"CATCAM", "1"}, {"COLOUR", "2,6"}, {"COLPAT", "1"}});
    b.Point("LIGHTS", {-900, 230}, {{"COLOUR", "1"}, {"LITCHR", "4"}, {"VALNMR", "5"}});
    b.Point("BOYCAR", {-900, -230}, {{"BOYSHP", "4"}, {"CATCAM", "3"}, {"COLOUR", "6,2"}, {"COLPAT", "1"}});
    b.Point("LIGHTS", {-900, -230}, {{"COLOUR", "1"}, {"LITCHR", "25"}, {"SIGGRP", "(6)"}, {"SIGPER", "15"}, {"VALNMR", "5"}});
    b.Point("LIGHTS", {-900, -230}, {{"COLOUR", "6"}, {"LITCHR", "5"}, {"VALNMR", "2"}});
    b.Point("BOYSAW", {0, -900}, {{"BOYSHP", "3"}, {"COLOUR", "3,1"}, {"COLPAT", "2"}, {"OBJNAM", "Demo Approach"}});
    b.Point("LIGHTS", {0, -900}, {{"COLOUR", "11"}, {"LITCHR", "7"}, {"SIGPER", "2"}, {"VALNMR", "4"}});
    b.Point("BCNLAT", {-200, c - 80}, {{"BCNSHP", "1"}, {"CATLAM", "1"}, {"COLOUR", "3"}});
    b.Point("LIGHTS", {-200, c - 80}, {{"COLOUR", "12"}, {"LITCHR", "2"}, {"SIGPER", "3"}, {"VALNMR", "2"}});
    // Dangers.
    b.Point("OBSTRN", {700, Coast(700) - 1100}, {{"VALSOU", "4.2"}, {"CATOBS", "1"}, {"WATLEV", "3"}});
    b.Add("OBSTRN", FeatureKind::Area,
          {{{-600, -1200}, {-450, -1200}, {-450, -1080}, {-600, -1080}}}, {{"CATOBS", "6"}});
    b.Point("OBSTRN", {-1300, Coast(-1300) - 200}, {{"CATOBS", "1"}});
    b.Point("UWTROC", {-760, 60}, {{"WATLEV", "5"}});
    b.Point("UWTROC", {400, Coast(400) - 520}, {{"VALSOU", "1.8"}, {"WATLEV", "3"}});
    b.Point("UWTROC", {-1040, -60}, {{"WATLEV", "4"}});
    b.Point("WRECKS", {-150, Coast(-150) - 900}, {{"CATWRK", "2"}, {"VALSOU", "3.4"}});
    b.Point("WRECKS", {900, Coast(900) - 1250}, {{"CATWRK", "1"}, {"VALSOU", "25"}});
    b.Point("WRECKS", {-450, Coast(-450) - 60}, {{"CATWRK", "4"}, {"WATLEV", "2"}});
    // Shoals in deep water.
    FeatureContent shoals;
    shoals.acronym = "SOUNDG";
    shoals.kind = FeatureKind::Soundings;
    shoals.parts.push_back({ToLonLat({1200, Coast(1200) - 1000}), ToLonLat({-1250, Coast(-1250) - 1100}),
                            ToLonLat({500, Coast(500) - 20})});
    // In the order of the three positions above. The first two lie 1000 and 1100 m off the coast,
    // where the profile alone gives 32 and 38 m, so they stand out as shoals. The third is 20 m
    // off, on drying ground, hence the negative depth.
    shoals.depths = {3.8, 4.6, -0.8};
    b.content.features.push_back(std::move(shoals));
    // Regulated and special areas.
    auto box = [](double x0, double y0, double x1, double y1) {
        // A single open ring, anticlockwise from the south-west corner; Builder::Add takes rings
        // unclosed.
        return std::vector<std::vector<XY>>{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    };
    b.Add("RESARE", FeatureKind::Area, box(-1500, -600, -1150, -300), {{"RESTRN", "14"}, {"OBJNAM", "Demo Nature Reserve"}});
    b.Add("ACHARE", FeatureKind::Area, box(700, -1400, 1300, -900), {{"CATACH", "1"}, {"OBJNAM", "Demo Anchorage"}});
    b.Add("CBLARE", FeatureKind::Area, box(-650, -1600, -520, -200));
    b.Add("CBLSUB", FeatureKind::Line, {{{-585, -1600}, {-585, -200}}});
    b.Add("PIPARE", FeatureKind::Area, box(450, -1600, 560, -500));
    b.Add("PIPSOL", FeatureKind::Line, {{{505, -1600}, {505, -500}}}, {{"CATPIP", "3"}});
    b.Add("CTNARE", FeatureKind::Area, box(-1500, -1600, -1100, -1250));
    b.Add("FAIRWY", FeatureKind::Area, box(-120, -1600, 120, -350), {{"OBJNAM", "Demo Channel"}});
    b.Add("DRGARE", FeatureKind::Area, box(-100, -1000, 100, -350), {{"DRVAL1", "6"}, {"DRVAL2", "6"}});
    // The zone, the lane and its boundary line are stacked from south to north with common edges
    // at -1560 and -1480, so moving one means moving the others.
    b.Add("TSEZNE", FeatureKind::Area, box(-1500, -1640, 1500, -1560));
    b.Add("TSSLPT", FeatureKind::Area, box(-1500, -1560, 1500, -1480), {{"ORIENT", "90"}});
    b.Add("TSSBND", FeatureKind::Line, {{{-1500, -1480}, {1500, -1480}}});
    b.Add("RECTRC", FeatureKind::Line, {{{0, -1600}, {0, -1000}}}, {{"ORIENT", "0"}, {"CATTRK", "1"}});
    // A bridge over the harbour's inner basin and an overhead cable across it.
    b.Add("BRIDGE", FeatureKind::Line, {{{-60, c + 5}, {-60, c - 60}}}, {{"VERCLR", "18"}, {"CATBRG", "1"}});
    b.Add("CBLOHD", FeatureKind::Line, {{{-20, c + 5}, {-20, c - 60}}}, {{"VERCLR", "25"}});
    b.Add("SBDARE", FeatureKind::Area, box(-400, -500, -250, -380), {{"NATSUR", "4"}});
    // Unsurveyed strip along the cell's west edge and the data quality of the whole cell.
    const Rect& r = b.rect;
    b.Add("UNSARE", FeatureKind::Area, box(r.x0, r.y0, r.x0 + 60, r.y0 + 400));
    b.Add("M_QUAL", FeatureKind::Area, {{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}}, {{"CATZOC", "2"}});
    b.Point("T_HMON", ToXY(places.tideStation), {{"OBJNAM", "Demo Harbour Tide"}});
}

}  // namespace

DemoLandmarks DemoPlaces()
{
    return Places();
}

double DemoDepthAt(const LonLat& place)
{
    // Uses the coast's profile alone: the island, its shoal and single dangers do not count, and
    // land gives -1. At the centre the coast is 300 m away, so the depth is 5 + 5 * 50 / 200 =
    // 6.25 m.
    const XY p = ToXY(place);
    return DepthOfDistance(Coast(p.x) - p.y);
}

std::vector<CellContent> BuildDemoCells()
{
    // Shared by the five cells in turn. Changing one cell's number of soundings, or the order of
    // the blocks, changes the soundings of the cells built after it.
    Random random(0x5EED2026);
    std::vector<CellContent> out;
    {
        Builder b = MakeCell("ZZ2DEMO1", 2, 350000, 0.8, 0.4);
        AddSeaFloor(b, random, 120);
        AddFairwayMarks(b);
        out.push_back(b.content);
    }
    {
        Builder b = MakeCell("ZZ3DEMO1", 3, 90000, 0.25, 0.125);
        AddSeaFloor(b, random, 150);
        AddFairwayMarks(b);
        out.push_back(b.content);
    }
    {
        Builder b = MakeCell("ZZ4DEMO1", 4, 22000, 0.08, 0.04);
        // Set before AddSeaFloor, which reads it to add the island, cut the shoal from its depth
        // band and keep soundings away. The two coarser cells leave the island out.
        b.hasIsland = true;
        AddSeaFloor(b, random, 180);
        AddFairwayMarks(b);
        out.push_back(b.content);
    }
    {
        Builder b = MakeCell("ZZ5DEMO1", 5, 8000, 0.03, 0.015);
        b.hasIsland = true;
        AddSeaFloor(b, random, 200);
        AddHarbourContent(b);
        out.push_back(b.content);
    }
    {
        Builder b = MakeCell("ZZ6DEMO1", 6, 3000, 0.01, 0.005);
        AddSeaFloor(b, random, 150);
        // The berthing cell repeats the harbour's objects that lie wholly inside it: a finer cell
        // hides the coarser ones under it, so it must carry what they show there.
        Builder harbour = b;
        harbour.content.features.clear();
        AddHarbourContent(harbour);
        for (FeatureContent& f : harbour.content.features) {
            // One point outside is enough to leave an object out, since nothing is clipped. The
            // traffic zone at y = -1640 goes, because this cell ends 556 m south of the centre.
            bool inside = true;
            for (const auto& part : f.parts)
                for (const LonLat& p : part)
                    inside = inside && b.rect.Contains(ToXY(p));
            // These two are drawn to the rectangle of whatever builder they are given, so they
            // describe the cell rather than an object in the harbour and are left out by name.
            if (inside && f.acronym != "M_QUAL" && f.acronym != "UNSARE")
                b.content.features.push_back(std::move(f));
        }
        out.push_back(b.content);
    }
    // The update of the harbour cell: one new wreck.
    CellContent update = out[3];
    update.update = 1;
    update.updateDate = "20260201";
    // An update carries changes alone. Without this the whole harbour would be repeated in it.
    update.features.clear();
    // Starts the update's record numbers far above the small numbers of a fresh cell, and the
    // wreck's own identifier below is likewise set by hand.
    update.firstRecordId = 100000;
    FeatureContent wreck;
    wreck.acronym = "WRECKS";
    wreck.kind = FeatureKind::Point;
    wreck.parts = {{Places().updateWreck}};
    wreck.attributes = {{"CATWRK", "2"}, {"VALSOU", "2.5"}, {"OBJNAM", "Demo New Wreck"}};
    wreck.fidn = 90001;
    update.features.push_back(wreck);
    out.push_back(update);
    return out;
}

bool WriteDemoCells(const std::filesystem::path& folder, std::string* error)
{
    std::error_code ec;
    // The error_code form does not throw. Whether the cells can be written then decides the
    // result.
    std::filesystem::create_directories(folder, ec);
    for (const CellContent& cell : BuildDemoCells()) {
        char ext[8];
        // The extension is the update number in three digits, so the harbour cell and its update
        // share a name as ZZ5DEMO1.000 and ZZ5DEMO1.001.
        std::snprintf(ext, sizeof ext, ".%03d", cell.update);
        // Stops at the first cell that fails; files written before it stay in the folder.
        if (!WriteS57Cell(folder / (cell.name + ext), cell, error))
            return false;
    }
    return true;
}

std::string DemoCellTable(const std::vector<CellContent>& cells)
{
    std::string out;
    for (const CellContent& cell : cells) {
        uint32_t fidn = 1;
        for (const FeatureContent& f : cell.features) {
            const uint32_t id = f.fidn ? f.fidn : fidn;
            // Features without an identifier are numbered from 1 in each cell. One set by hand
            // moves the counter past it: after 90001 the next would be 90002.
            fidn = std::max(fidn, id) + 1;
            size_t points = 0;
            for (const auto& p : f.parts)
                points += p.size();
            // Indexed by the value of FeatureKind, so the names must stay in the order of that
            // enumeration.
            static const char* const kinds[] = {"none", "point", "soundings", "line", "area"};
            char head[96];
            // Only the fixed part goes through the buffer, which cuts off anything too long;
            // attributes are appended to the string, so their length is free.
            std::snprintf(head, sizeof head, "%s.%03d %u %s %s %zu", cell.name.c_str(), cell.update, id,
                          f.acronym.c_str(), kinds[static_cast<int>(f.kind)], points);
            out += head;
            for (const auto& [k, v] : f.attributes)
                out += " " + k + "=" + v;
            out += '\n';
        }
    }
    return out;
}
