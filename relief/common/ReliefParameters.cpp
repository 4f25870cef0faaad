/*
 * Turns the integers of the shared record into metres and factors, tells how much of the relief a
 * new record affects, and derives limits, scale and contour levels. ClassifyReliefChange compares
 * a raw record with converted values, so its factors must stay the inverse of those in
 * ReliefParametersFromRecord.
 */
#include "relief/common/ReliefParameters.h"

#include <algorithm>
#include <cmath>

#include "relief/common/ReliefPalette.h"

bool ReliefParametersFromRecord(const TShared3DRecord& r, TReliefParameters& p)
{
    // The other parameters keep their earlier values here, and the group comes from the scheme
    // already held in p.
    if (r.AreaWidth == 0) {
        p.paletteGroup = PaletteGroupOf(p.colourScheme);
        return false;
    }
    p.pictureWidth = std::clamp(r.PictureWidth, 1, kMaxPictureSide);
    p.pictureHeight = std::clamp(r.PictureHeight, 1, kMaxPictureSide);
    p.areaWidth = r.AreaWidth;
    p.areaHeight = r.AreaHeight;
    p.marker1[0] = r.OwnShipX;
    p.marker1[1] = r.OwnShipY;
    p.marker2[0] = r.VectorEndX;
    p.marker2[1] = r.VectorEndY;
    // Hundredths become metres: -250 is stored as -2.5.
    p.depthFrom = r.DepthFrom * 0.01;
    p.depthTo = r.DepthTo * 0.01;
    p.exaggeration = r.VerticalScale * 0.0001;
    p.contourInterval = std::max(0, r.ContourInterval) * 0.01;
    p.colourScheme = std::clamp(r.ColourScheme, 0, kColourSchemes - 1);
    p.contourColour = std::clamp(r.ContourColour, 0, kPaletteColours - 1);
    p.pictureKind = r.PictureKind == 1 ? 1 : 0;
    p.viewerFlags = r.ViewerFlags;
    p.viewerWidth = r.ViewerWidth;
    p.viewerHeight = r.ViewerHeight;
    p.viewerLeft = r.ViewerLeft;
    p.viewerTop = r.ViewerTop;
    p.cameraDir[0] = r.CameraDirX * 0.0001;
    p.cameraDir[1] = r.CameraDirY * 0.0001;
    p.cameraDir[2] = r.CameraDirZ * 0.0001;
    p.chartMark = r.ChartMark;
    p.generatorResident = r.GeneratorResident;
    // Has to follow the assignment of colourScheme, or the group would belong to the previous
    // scheme.
    p.paletteGroup = PaletteGroupOf(p.colourScheme);
    return true;
}

int ClassifyReliefChange(const TShared3DRecord& r, const TReliefParameters& last)
{
    if (r.AreaWidth != last.areaWidth || r.AreaHeight != last.areaHeight) return 2;
    // Rounding back to the integer field keeps a tiny floating-point error from looking like a new
    // exaggeration.
    if (r.VerticalScale != static_cast<int32_t>(std::llround(last.exaggeration * 10000))) return 2;
    if (r.ContourInterval == 0) return 0;
    // The tolerance absorbs rounding but is far below 0.01, the smallest step a field can make.
    const auto differs = [](int32_t field, double value) { return std::fabs(field * 0.01 - value) > 1e-9; };
    if (differs(r.ContourInterval, last.contourInterval) || differs(r.DepthFrom, last.depthFrom) ||
        differs(r.DepthTo, last.depthTo))
        return 1;
    return 0;
}

TDepthLimits ResolveDepthLimits(double depthFrom, double depthTo, double shallowest, double deepest)
{
    return {depthFrom == 0 ? shallowest : depthFrom, depthTo == 0 ? deepest : depthTo};
}

double ReliefVerticalScale(double areaWidth, double exaggeration, double shallowest, double deepest)
{
    double range = shallowest - deepest;
    // The negated test also catches NaN. With a width of 1000, an exaggeration of 2 and samples
    // from -5 to -55, the result is 2000 / 50 = 40.
    if (!(range >= 0.01)) range = 1.0;
    return areaWidth * exaggeration / range;
}

std::vector<double> ContourLevels(double depthFrom, double depthTo, double interval)
{
    std::vector<double> levels;
    if (!(interval > 0) || !std::isfinite(depthFrom) || !std::isfinite(depthTo)) return levels;
    if (!(depthFrom > depthTo)) return levels;  // no depth range: a flat seabed has no contours
    const double top = depthFrom >= 0 ? -interval : depthFrom;
    for (int k = 0; k < kMaxContourLevels; ++k) {
        // Multiplying avoids the error that repeated subtraction would build up. From 0 to -50
        // with interval 10 the levels are -10 to -50, and the 1e-9 below keeps the last one
        // despite rounding.
        const double level = top - k * interval;
        if (level < depthTo - 1e-9) break;
        levels.push_back(level);
    }
    return levels;
}
