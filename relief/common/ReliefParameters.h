// The settings a relief program takes from the shared record, in the units it works in. Every
// value comes from another program, so each is brought into its range here.
#pragma once

#include <cstdint>
#include <vector>

#include "relief/link/Shared3DRecord.h"

constexpr int kMaxPictureSide = 4096;  // pixels; a picture is the chart window's size

struct TReliefParameters {
    int pictureWidth = 800;
    int pictureHeight = 600;
    double areaWidth = 0;  // area units
    double areaHeight = 0;
    double marker1[3] = {-1, -1, 0};
    double marker2[3] = {-1, -1, 0};
    double depthFrom = 0;  // metres, negative below the surface; 0 = the shallowest sample
    double depthTo = 0;    // 0 = the deepest sample
    double exaggeration = 0;
    double contourInterval = 0;  // metres; 0 = no contours
    int colourScheme = 0;        // 0..15
    int contourColour = 0;       // 0..25
    int pictureKind = 0;         // 1 shaded relief, 0 flat colour map
    int viewerFlags = 0;
    int viewerWidth = 0, viewerHeight = 0, viewerLeft = 0, viewerTop = 0;
    double cameraDir[3] = {0, 0, 0};
    int chartMark = 0;
    int generatorResident = 0;
    int paletteGroup = 0;
};

// Lays the record over the parameters. False (and only the palette group worked out again) when
// the record has no relief area (AreaWidth 0).
bool ReliefParametersFromRecord(const TShared3DRecord& record, TReliefParameters& parameters);

// What a new record changes for the generator: 2 the geometry (area or exaggeration), 1 the
// contours or depth limits, 0 only colours.
int ClassifyReliefChange(const TShared3DRecord& record, const TReliefParameters& last);

// Depth limits of a run with 0 (automatic) replaced by the shallowest and deepest sample.
struct TDepthLimits {
    double from = 0;
    double to = 0;
};
TDepthLimits ResolveDepthLimits(double depthFrom, double depthTo, double shallowest, double deepest);

// Vertical scale of the relief: area width x exaggeration / depth range of the samples. A flat
// seabed (range below 1 cm) is scaled as if it had a range of 1 m, so it stays flat and finite.
double ReliefVerticalScale(double areaWidth, double exaggeration, double shallowest, double deepest);

// Contour levels: c, c - interval, c - 2 interval ... down to the deep limit, where c is the
// shallow limit (or -interval when that lies at or above the surface); at most 40 levels, none
// without an interval or without a depth range.
constexpr int kMaxContourLevels = 40;
std::vector<double> ContourLevels(double depthFrom, double depthTo, double interval);
