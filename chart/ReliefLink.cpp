/*
 * Sends the chart's relief area, depth samples and display settings to the relief programs and
 * takes their finished picture back. ExportClip3D is the outward path: it holds a status bit while
 * the sample file is written, then sends the shared record and raises the request bit.
 * TakeReliefPicture is the return path, run from the main tick, and accepts a picture only when
 * the rectangle remembered in ReliefExportArea is still the one on the chart. AreaCosFactor has to
 * be set before an x is converted to area units, so the export sets it before any samples are
 * gathered.
 */
#include "chart/ReliefLink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "chart/ChartExtent.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/ReliefExport.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/NavHelpers.h"
#include "core/ReliefMarkers.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/os/Process.h"
#include "relief/link/StatusBits.h"

namespace fs = std::filesystem;

std::FILE* Clip3DFile = nullptr;
int32_t Clip3DPointCount = 0;
std::optional<GeoRect> ReliefExportArea;

namespace {

int32_t Clamp32(double v)
{
    // NaN is the one value unequal to itself. It passes through clamp unchanged and its cast to an
    // integer would be undefined, so it becomes 0 here.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

bool LinkUp() { return ReliefLinkEnabled && TheShLink; }

// The header, with the count in a field wide enough for every count the file can hold, so the
// rewrite at the end has the same length.
void WriteHeader(std::FILE* f, long count)
{
    std::fprintf(f, "# vtk DataFile Version 2.0\nMarivo Output\nASCII\nDATASET POLYDATA\nPOINTS %10ld double\n", count);
}

// "%ld %ld %.1f" under any locale: the decimal point is always a point.
void WritePoint(std::FILE* f, long x, long y, double z)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", z);
    for (char* c = text; *c; ++c)
        if (*c == ',') *c = '.';
    std::fprintf(f, "%ld %ld %s\n", x, y, text);
}

}  // namespace

float AreaCosFactorOf(int32_t south)
{
    // At 60 degrees the factor is 0.5, so a span of longitude counts half as many area units as
    // the same span of latitude.
    const double c = std::cos(nrm2deg(south) * 0.017453292519943295);
    // At a pole the cosine is 0 and every x would collapse onto one line.
    return static_cast<float>(std::max(c, 1e-3));
}

int32_t AreaXOf(int32_t mapX) { return ReliefAreaX(mapX, ChartGeoRect, AreaCosFactor); }

// Widened to 64 bits before the subtraction, since the difference of two 32-bit map units can
// exceed 32 bits.
int32_t AreaYOf(int32_t mapY) { return Clamp32(static_cast<double>(static_cast<int64_t>(mapY) - ChartGeoRect.south)); }

int ReliefDaylightGroup(int index)
{
    // Indices 0, 1, 2, 3, 4 give groups 0, 1, 1, 2, 3: the second and third daylight settings
    // share a group.
    index = std::clamp(index, 0, 4);
    return index > 1 ? index - 1 : index;
}

std::optional<int32_t> ReliefContourColourIndex(int32_t choice)
{
    static constexpr int32_t kIndex[6] = {0, 16, 8, 6, 4, 3};  // black, grey, white, blue, green, brown
    if (choice < 0 || choice > 5) return std::nullopt;
    return kIndex[choice];
}

// The chart lock is held from before the record is read until after it is written back, and the
// call gives up at once if the viewer or scene lock is set. The tick can try again; nothing here
// waits.
bool SendStateTo3D(const TReliefViewState& s, bool resize)
{
    if (!LinkUp()) return false;
    // Done before the lock test, or the lock of a program that died would refuse every later call.
    ClearStaleReliefBits();
    if ((TheShLink->_tGetStatC() & (scViewerLock | scSceneLock)) != 0) return false;
    TheShLink->OrStatC(scChartLock);
    // Read first, because only some fields are assigned below. The sizes when resize is false and
    // the other viewer flags go back as they were read.
    GetShared3DRecord();
    TShared3DRecord& r = Shared3D;
    r.ChartMark = 1;
    if (resize) {
        r.PictureWidth = s.viewWidth;
        r.PictureHeight = s.viewHeight;
        // An area across 180 degrees has east below west. West 2000000000 and east -2000000000
        // differ by -4000000000; adding 2^32 gives the true width 294967296.
        const int64_t width = static_cast<int64_t>(ChartGeoRect.east) - ChartGeoRect.west;
        r.AreaWidth = Clamp32(static_cast<double>(width < 0 ? width + (int64_t{1} << 32) : width) * AreaCosFactor);
        r.AreaHeight = Clamp32(static_cast<double>(static_cast<int64_t>(ChartGeoRect.north) - ChartGeoRect.south));
    }
    if (s.show3DDown && s.ownShipKnown) {
        r.OwnShipX = AreaXOf(s.ownShip.x);
        r.OwnShipY = AreaYOf(s.ownShip.y);
        r.VectorEndX = AreaXOf(s.vectorEnd.x);
        r.VectorEndY = AreaYOf(s.vectorEnd.y);
    } else {
        // All four go to -1 together, so no old ship position stays in the record when the ship is
        // hidden or unknown.
        r.OwnShipX = r.OwnShipY = r.VectorEndX = r.VectorEndY = -1;
    }
    const TSetupParams& p = SetupImage.Params;
    // Depths change sign and are scaled by 100: 25.5 is sent as -2550.
    r.DepthFrom = Clamp32(p.ReliefDepthFrom * -100.0);
    r.DepthTo = Clamp32(p.ReliefDepthTo * -100.0);
    r.VerticalScale = Clamp32(p.ReliefExaggeration * 150.0);
    // Palette and daylight share one number: palette 2 at daylight index 3 (group 2) gives 2 + 4 *
    // 2 = 10.
    r.ColourScheme = std::clamp<int32_t>(p.ReliefPalette, 0, 3) + 4 * ReliefDaylightGroup(s.daylightIndex);
    // A choice outside 0..5 leaves the colour already in the record.
    if (const auto index = ReliefContourColourIndex(p.ContourColour)) r.ContourColour = *index;
    r.ContourInterval = p.ReliefContours ? Clamp32(p.ContourInterval * 100.0) : 0;
    r.PictureKind = p.ReliefShading ? 1 : 0;
    r.ViewerFlags |= 0x40 | 0x80;
    if (s.autoDown)
        r.ViewerFlags |= 0x100;
    else
        r.ViewerFlags &= ~0x100;
    PutShared3DRecord();
    TheShLink->AndStatC(~static_cast<uint32_t>(scChartLock));
    return true;
}

void WriteClipPoint(int64_t x, int64_t y, double z)
{
    if (!Clip3DFile) return;
    WritePoint(Clip3DFile, static_cast<long>(x), static_cast<long>(y), z);
    ++Clip3DPointCount;
}

std::optional<double> UserSoundingDepth(const char* name, uint16_t value, float factor)
{
    if (!name) return std::nullopt;
    double depth = 0;
    if (name[0] == '@' && value != 0) {
        depth = value * static_cast<double>(factor) * 0.1;
    } else if (name[0] == '/') {
        float f = 0;
        // Skips one character and reads the number after it, so "/12.5" gives 12.5. The skipped
        // character is not counted in the result, hence the comparison with 1.
        if (std::sscanf(name, "%*1s%f", &f) != 1) return std::nullopt;
        depth = f;
    } else {
        return std::nullopt;
    }
    // Written as a negated comparison so that NaN is refused too; scanning a float also accepts
    // "inf" and "nan".
    if (!(depth > 0) || !std::isfinite(depth)) return std::nullopt;
    return depth;
}

long WriteClipFile(const fs::path& path, const std::list<TMap3DPoint>& chartSamples, const GeoRect& rect,
                   const TClipSources& sources)
{
    const fs::path temp = TemporaryFileFor(path);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return -1;
    Clip3DFile = f;
    Clip3DPointCount = 0;
    // A header with count 0 holds the place; the true count is known only after the last line.
    WriteHeader(f, 0);
    // The writers below mark cells in this grid, so it is cleared before them, and they run before
    // the chart samples that test the marks.
    std::memset(ExportCoverageGrid, 0, sizeof ExportCoverageGrid);
    if (sources.storedSoundings) sources.storedSoundings(rect);
    if (sources.userSoundings) sources.userSoundings(rect);
    for (const TMap3DPoint& p : chartSamples) {
        // Cells are 10 pixels wide: x 257 falls in column 25. Points outside the window count
        // towards the nearest edge cell.
        const int column = std::clamp(p.screenX / 10, 0, kExportGridColumns - 1);
        const int row = std::clamp(p.screenY / 10, 0, kExportGridRows - 1);
        if (ExportCoverageGrid[column][row] != 0) continue;  // a user's own sounding is there
        WritePoint(f, p.x, p.y, p.z);
        ++Clip3DPointCount;
    }
    std::rewind(f);
    WriteHeader(f, Clip3DPointCount);
    // Flushing first brings out errors of lines still in the buffer; only then may the finished
    // file replace the old one.
    const bool ok = std::fflush(f) == 0 && !std::ferror(f);
    std::fclose(f);
    Clip3DFile = nullptr;
    std::error_code ec;
    if (ok) fs::rename(temp, path, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return -1;
    }
    return Clip3DPointCount;
}

bool ExportClip3D(const TReliefViewState& state, const GeoRect& rect, MapManager* manager, MapView* view,
                  const TClipSources& sources)
{
    if (!LinkUp() || !ChartReady) return false;
    ClearStaleReliefBits();
    if ((TheShLink->_tGetStatC() & scClipReading) != 0) return false;
    TheShLink->OrStatC(scClipWriting);
    // Set before the samples are collected and the writers run, as their x values depend on it.
    AreaCosFactor = AreaCosFactorOf(rect.south);
    std::list<TMap3DPoint> samples;
    const int16_t source = SetupImage.Params.ReliefDataIndex;
    // Source 0 takes chart samples only, 1 the user's soundings only, 2 both.
    if (source == 0 || source == 2) {
        float factor = SetupImage.Params.DepthFactor;
        // The negated range test also turns a NaN factor into 1.
        if (!(factor >= 0.1f && factor <= 10.0f)) factor = 1.0f;
        CollectDepthPoints(manager, view, SetupImage.Params.DottedLineDepth, factor, samples);
    }
    TClipSources used;
    if (source > 0) used = sources;
    const long written = WriteClipFile(ProgramFolder / "Clip3D.vtk", samples, rect, used);
    // Released before the result is looked at, so a failed write does not leave the generator shut
    // out.
    TheShLink->AndStatC(~static_cast<uint32_t>(scClipWriting));
    if (written < 0) return false;
    ReliefExportArea = rect;
    SendStateTo3D(state, true);
    TheShLink->OrStatA(saRegenerate);
    // A picture announced earlier was made from the previous samples, so its bit is dropped.
    TheShLink->AndStatB(~static_cast<uint32_t>(sbPictureReady));
    return true;
}

bool ExportClip3D(const TReliefViewState& state, const GeoRect& rect, MapManager* manager, MapView* view)
{
    return ExportClip3D(state, rect, manager, view, UserClipSources(view, state.zoomLevel));
}

TReliefPictureStep TakeReliefPicture(const TReliefViewState& state)
{
    TReliefPictureStep step;
    if (!LinkUp()) return step;
    // Read before the bit is taken: the generator gives up a finished picture's bit before it
    // takes the next request.
    const bool newerRequest = (TheShLink->_tGetStatA() & saRegenerate) != 0;
    // The old bit is read from the result of the call that clears it, so one announcement is taken
    // once. It is used up even when the picture is turned down below.
    if ((TheShLink->AndStatB(~static_cast<uint32_t>(sbPictureReady)) & sbPictureReady) == 0) return step;
    // A run begun before the chart moved on, or for an area whose export was refused, pictures a
    // seabed the chart no longer shows; the picture of the area shown comes with a later run.
    if (newerRequest || !ReliefExportArea || !(*ReliefExportArea == ChartGeoRect)) return step;
    if (state.zoomLevel > 12) return step;
    ReliefPictureShown = 1;
    if (state.show2DDown) {
        step.picture = ReadReliefPicture(ProgramFolder / kReliefPictureFile);
        step.redraw = true;
    }
    return step;
}

void ClearStaleReliefBits()
{
    if (!LinkUp()) return;
    uint32_t stale = 0;
    if (!ProcessIsRunning(GeneratorProcess)) stale |= kGeneratorStatCBits;
    if (!ProcessIsRunning(ViewerProcess)) stale |= kViewerStatCBits;
    // The bits of both programs are gathered and cleared in one call; bits of a running program
    // are not touched.
    if (stale != 0) TheShLink->AndStatC(~stale);
}
