// A harbour cell of the marks the display must get right, written by our cell writer: a light of
// four sectors at one point (W and R, all Fl 5s), buoys of three colour bands, and six names with a
// rock, a buoy and a light on one small spot that collide once zoomed out.
#pragma once

#include "platform/chartengine/tools/DemoCells.h"

#include <string>
#include <vector>

struct MarkPlaces {
    LonLat sectorLight{kDemoCentreLon, kDemoCentreLat};
    LonLat junctionBuoy{kDemoCentreLon + 0.01, kDemoCentreLat};       // green-red-green
    LonLat isolatedDanger{kDemoCentreLon + 0.02, kDemoCentreLat};     // black-red-black
    LonLat westCardinal{kDemoCentreLon + 0.03, kDemoCentreLat};       // yellow-black-yellow
    LonLat crowd{kDemoCentreLon - 0.05, kDemoCentreLat};              // names, a rock and a light
};

inline CellContent MarkCell()
{
    const MarkPlaces p;
    CellContent cell;
    cell.name = "ZZ5MARKS";
    cell.intendedUsage = 5;
    cell.compilationScale = 8000;
    const double c = kDemoCentreLon, n = kDemoCentreLat;
    const std::vector<LonLat> all{{c - 0.06, n - 0.03}, {c + 0.06, n - 0.03}, {c + 0.06, n + 0.03}, {c - 0.06, n + 0.03}};
    cell.features.push_back({"M_COVR", FeatureKind::Area, {all}, {}, {{"CATCOV", "1"}}});
    cell.features.push_back({"DEPARE", FeatureKind::Area, {all}, {}, {{"DRVAL1", "30"}, {"DRVAL2", "50"}}});
    auto point = [&](const char* acronym, const LonLat& at, std::vector<std::pair<std::string, std::string>> attributes) {
        cell.features.push_back({acronym, FeatureKind::Point, {{at}}, {}, std::move(attributes)});
    };
    // Red 090-150, white 150-210, red 210-270, white 270-330 (bearings from seaward).
    const char* sectors[][3] = {{"3", "90", "150"}, {"1", "150", "210"}, {"3", "210", "270"}, {"1", "270", "330"}};
    for (const auto& s : sectors)
        point("LIGHTS", p.sectorLight,
              {{"COLOUR", s[0]}, {"LITCHR", "2"}, {"SIGPER", "5"}, {"SECTR1", s[1]}, {"SECTR2", s[2]}, {"VALNMR", "8"}});
    point("BOYLAT", p.junctionBuoy, {{"BOYSHP", "4"}, {"CATLAM", "3"}, {"COLOUR", "4,3,4"}, {"COLPAT", "1"}});
    point("BOYISD", p.isolatedDanger, {{"BOYSHP", "4"}, {"COLOUR", "2,3,2"}, {"COLPAT", "1"}});
    point("BOYCAR", p.westCardinal, {{"BOYSHP", "4"}, {"CATCAM", "4"}, {"COLOUR", "6,2,6"}, {"COLPAT", "1"}});
    // Six named landmarks 60 m apart in a row, a rock awash just south of them, a buoy just north
    // and a light at the row's end.
    const double step = 60.0 / (111200.0 * 0.5144);  // 60 m of longitude at 59.1 N
    for (int i = 0; i < 6; ++i)
        point("LNDMRK", {p.crowd.lon + step * i, p.crowd.lat},
              {{"CATLMK", "17"}, {"OBJNAM", std::string("Clash ") + static_cast<char>('A' + i)}});
    point("UWTROC", {p.crowd.lon + step * 2.5, p.crowd.lat - 30.0 / 111200.0}, {{"WATLEV", "5"}});
    point("LIGHTS", {p.crowd.lon + step * 6, p.crowd.lat}, {{"COLOUR", "4"}, {"LITCHR", "2"}, {"SIGPER", "3"}});
    point("BOYLAT", {p.crowd.lon + step * 3.5, p.crowd.lat + 40.0 / 111200.0}, {{"BOYSHP", "2"}, {"CATLAM", "1"}, {"COLOUR", "3"}});
    return cell;
}
