// Writes small S-57 cells through GDAL's S-57 writer, for the demo cells, the test fixtures and
// the benchmarks' dense cell. GDAL writes geometry only through topology, so every line or ring
// becomes connected nodes and an edge holding the interior vertices, and every point an isolated
// node; features point at them (FSPT).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct LonLat {
    double lon = 0;  // degrees
    double lat = 0;
};

enum class FeatureKind { None, Point, Soundings, Line, Area };

struct FeatureContent {
    std::string acronym;  // "DEPARE"
    FeatureKind kind = FeatureKind::None;
    // Point: one part of one point. Soundings: one part, `depths` parallel to it. Line: parts.
    // Area: rings, the first the outer one; rings are closed here (last point = first point).
    std::vector<std::vector<LonLat>> parts;
    std::vector<double> depths;  // metres, positive down
    std::vector<std::pair<std::string, std::string>> attributes;  // acronym, value as written
    uint32_t fidn = 0;  // 0: numbered by the writer
    uint16_t fids = 1;
};

struct CellContent {
    std::string name;            // "ZZ5DEMO1"
    int intendedUsage = 5;
    int compilationScale = 8000;
    int edition = 1;
    int update = 0;              // 0: base cell (.000); n: update file .00n
    std::string issueDate = "20260101";
    std::string updateDate = "20260101";
    std::string comment;
    int agency = 540;
    // First record id of features, nodes and edges: an update numbers its records after the
    // base cell's so no id is used twice.
    int firstRecordId = 1;
    std::vector<FeatureContent> features;
};

// Writes `cell` to `file` (the caller names it .000 or .00n). False with a reason on failure.
bool WriteS57Cell(const std::filesystem::path& file, const CellContent& cell, std::string* error);
