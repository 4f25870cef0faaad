// The chart program's side of the relief link: the state it sends to the relief programs, the
// depth samples of the visible area it writes for the generator ("Clip3D.vtk"), the relief
// picture it takes back, and the status bits of relief programs that died.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "chart/DepthSamples.h"
#include "relief/common/ReliefPicture.h"

class MapManager;
class MapView;

// What the main window knows that the relief state needs.
struct TReliefViewState {
    int32_t viewWidth = 0;   // the chart window, pixels
    int32_t viewHeight = 0;
    bool show3DDown = false;
    bool show2DDown = false;
    bool autoDown = false;   // the chart follows the ship: so does the viewer's cursor
    int daylightIndex = 0;   // 0..4
    bool ownShipKnown = false;
    GeoPoint ownShip;
    GeoPoint vectorEnd;
    int32_t zoomLevel = 0;
};

extern std::FILE* Clip3DFile;      // open while an export writes
extern int32_t Clip3DPointCount;   // point lines written so far

// Area units of a map point relative to the relief area ChartGeoRect (64-bit, clamped).
int32_t AreaXOf(int32_t mapX);
int32_t AreaYOf(int32_t mapY);
// The cosine of the latitude of a south edge; never 0 or below (the poles give a small factor).
float AreaCosFactorOf(int32_t south);

// The daylight group and the contour-colour index sent for the settings' choices.
int ReliefDaylightGroup(int daylightIndex);
std::optional<int32_t> ReliefContourColourIndex(int32_t choice);

// Copies the chart view, the markers and the 3D settings into the shared record. Skipped while
// the viewer holds the record; false then (and without the link).
bool SendStateTo3D(const TReliefViewState& state, bool resize);

// The sounding writers of the user database, called during an export with the file open: each
// writes its point lines, counts them in Clip3DPointCount and marks its cells.
using TSoundingWriter = std::function<void(const GeoRect& rect)>;
struct TClipSources {
    TSoundingWriter storedSoundings;  // depth tiles
    TSoundingWriter userSoundings;    // '@' and '/' symbols
};

// Writes the depth samples of the rectangle into "Clip3D.vtk" of the program folder, sends the
// state and asks the generator for a new relief. False when nothing was requested (no link, chart
// not ready, the generator reading the file, or the file could not be written). The user's own
// soundings come from sources when the settings take them.
bool ExportClip3D(const TReliefViewState& state, const GeoRect& rect, MapManager* manager, MapView* view,
                  const TClipSources& sources);
// The same with the user database's soundings (UserClipSources of the view).
bool ExportClip3D(const TReliefViewState& state, const GeoRect& rect, MapManager* manager, MapView* view);
// One point line "x y z" into the open sample file (z with one decimal, locale-free), counted in
// Clip3DPointCount. Nothing while no export writes.
void WriteClipPoint(int64_t x, int64_t y, double z);

// The file part of the export, for a list of chart samples: header, lines, final count; written
// to a temporary file and renamed. The count of lines written, or -1 when the file failed.
long WriteClipFile(const std::filesystem::path& path, const std::list<TMap3DPoint>& chartSamples,
                   const GeoRect& rect, const TClipSources& sources);

// The depth of a user sounding symbol: "@" with its depth value (metres x 10 in the chart's unit),
// "/" followed by the depth; nothing for any other name or a depth not above 0.
std::optional<double> UserSoundingDepth(const char* name, uint16_t value, float depthUnitFactor);

// The area of the last samples written for the generator; nothing before the first export.
extern std::optional<GeoRect> ReliefExportArea;

// The main tick's picture step: when the generator announced a picture, takes the bit; when the
// picture is of the area shown (its samples were the last written, and no newer request waits for
// the generator) and at zoom level 12 or finer, marks the picture shown and, while the 2D button is
// down, reads the picture (nothing when the file is missing or damaged) and asks for a redraw.
struct TReliefPictureStep {
    bool redraw = false;
    std::optional<TReliefPicture> picture;
};
TReliefPictureStep TakeReliefPicture(const TReliefViewState& state);

// Clears the status bits of a relief program that is no longer running, so a lock or file flag
// it held never blocks the chart program or the other program.
void ClearStaleReliefBits();
