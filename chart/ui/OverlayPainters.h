// The painters of everything drawn over the engine's chart in the main window: the static overlay
// (rebuilt into OverlayBitmap at a redraw), the dynamic overlay (own ship, bearing tool, rubber
// bands, targets, drawn into ScreenBitmap over a copy of OverlayBitmap), the target painter, the
// latitude/longitude grid and the read-outs, the radar and weather layers, the route legs and the
// small drawing primitives they share. GUI thread only.
//
// Canvases are QPainters that are active on the bitmap being drawn. Colours are Windows colour
// values (0x00BBGGRR) as the settings and the object colour table keep them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ScreenPoint.h"

#include "chart/OverlayGeometry.h"
#include "platform/geodesy/cmgbase.h"

class QFont;
class QPainter;
class QRect;
class TForm1;

// Layers that other components draw over the chart. Each hook is empty until its component is
// installed; an empty hook draws nothing.
struct TOverlayHooks {
    // Chart lights: the light symbols onto the chart bitmap at a static paint, their texts on the
    // overlay, the blinking lights at a dynamic pass, and the text of the light under the pointer.
    std::function<void(TForm1*, QPainter& chart)> paintLights;
    std::function<void(TForm1*, QPainter& overlay)> paintLightTexts;
    std::function<void(TForm1*, QPainter& screen, bool newFix)> paintDynamicLights;
    std::function<void(TForm1*, QPainter& screen)> paintHoveredLight;
    // The radar manager draws its picture on a painter set up with the chart mapping; its state
    // (above 0 working, 2 a failure not yet shown) and the last frame status are read for the
    // pulse-mode label, and a shown failure is acknowledged.
    std::function<void(QPainter& chartMapping)> drawRadar;
    std::function<bool(int* state, int* frameStatus)> radarStatus;
    std::function<void()> acknowledgeRadarFailure;
    std::function<void(const std::string& text)> showRadarPulse;
    // The weather client draws its layer on a painter set up with the chart mapping; the weather
    // value at a point is drawn by the weather dialog.
    std::function<void(QPainter& chartMapping)> drawWeather;
    std::function<void(TForm1*, QPainter& screen)> paintWeatherValue;
    // The position the position dialog shows while it is open.
    std::function<std::optional<GeoPoint>()> positionDialogPoint;
    // The line being edited, as screen points, and whether a picked symbol follows the pointer.
    std::function<std::vector<ScreenPoint>()> editedLinePoints;
    std::function<bool()> symbolBeingEdited;
};
extern TOverlayHooks OverlayHooks;

// --- static overlay ----------------------------------------------------------------------------

// Rebuilds OverlayBitmap from ChartBitmap with the lights, the grid, the stored user objects, the
// route in memory, the current track, target trails, kept bearing lines, other data folders, relief
// soundings, the position cross, the north arrow and the depth-unit word; clears
// StaticOverlayDirty.
void PaintStaticOverlay(TForm1* form);
// The objects of the other data folders are walked once per view and kept as a layer; this drops
// the layer (after an edit in one of those folders).
void InvalidateOtherFolderLayer();
// The main view's highlighted chart object (MapView::ShowObject) drawn into OverlayBitmap.
void PaintObjectHighlight(TForm1* form);

// --- dynamic overlay ---------------------------------------------------------------------------

// Restores the last dirty box from OverlayBitmap, draws the own ship, its vector and heading line,
// the bearing tool, rubber bands, the 3D cursor, the place mark, the targets and the selection
// label into ScreenBitmap and brings the changed rectangle to the chart paint box. With newFix the
// own-ship box moves, the vector geometry is recomputed and a newly recorded track point is drawn
// into OverlayBitmap. Inside the chart's paint event the changed rectangle is copied onto the paint
// box; outside it the paint box is asked to repaint that rectangle.
void PaintDynamicOverlay(TForm1* form, bool newFix);
// The far end of the bearing line from a chosen origin: the cursor, or, while a keyboard is in use
// and a bearing of 1 to 360 degrees is typed into the cross box, the point at the cursor's distance
// from the origin from which the origin bears that many degrees (a position line taken towards it).
GeoPoint CrossBearingEnd(TForm1* form);
// ScreenBitmap has just been made a whole copy of OverlayBitmap: the next dynamic pass has no
// earlier drawing to erase.
void MarkScreenBitmapFresh();
// The own ship, its vector and the look-ahead on the mini chart. Inside the mini chart's paint
// event it draws over what the paint box drew; outside it asks the paint box to repaint and draws
// then, after the paint box's own handler.
void PaintMiniChartShip(TForm1* form);

// --- targets -----------------------------------------------------------------------------------

// One slot of TargetTable on ScreenBitmap: the newest part of its trail, vector, symbol, selection
// brackets, CPA points and label.
void PaintTarget(TForm1* form, int slot);

// The leg a new trail point of a target added, from its screen point back to `legEnd`, drawn into
// OverlayBitmap while the target's kind and trails are shown.
void PaintTrailLeg(TForm1* form, int slot, ScreenPoint legEnd);

// --- grid, read-outs, radar and weather layers -------------------------------------------------

// The latitude/longitude frame of a north-up chart with the latitude scale bar on the left edge.
void PaintLatLonGrid(TForm1* form, QPainter& canvas);
// FormatGridLabel (chart/OverlayGeometry.h) writes the grid labels.
// The cursor position read-out (with Loran-C and Decca values when they are on).
void ShowCursorPosition(TForm1* form, bool from3D, GeoPoint p);
// The same read-outs blank: there is no position to show.
void ClearCursorPosition(TForm1* form);
// Bearing, distance and time of arrival from p1 to p2 in the read-outs.
void ShowCursorBearing(TForm1* form, GeoPoint p1, GeoPoint p2);
// The bearing and distance read-outs blank: there is no cursor to measure to.
void ClearCursorBearing(TForm1* form);
// True when the own ship is less than the edge margin behind the view centre in its direction of
// motion, so the chart should be re-centred.
bool IsShipNearEdge(TForm1* form, float rotation);
// The radar and weather layers: drawn through hooks that their managers install; without a
// manager nothing is drawn.
void PaintRadarLayer(TForm1* form);
int32_t OnRadarFrame(int32_t event, int32_t frameStatus, const char* text);
void PaintWeatherLayer(TForm1* form);

// --- route legs --------------------------------------------------------------------------------

// Leg i of the route in memory (waypoint i to i + 1) with its arrow, and the lane lines and the
// wheel-over line when they apply.
void PaintRouteLeg(TForm1* form, QPainter& canvas, int leg, bool lanes);
// Two 12-pixel strokes at (x, y) for a direction `angle` (radians, 0 up, clockwise).
void PaintArrowHead(QPainter& canvas, int x, int y, double angle);

// --- drawing primitives ------------------------------------------------------------------------

// The font of chart texts for a chart font size setting.
const QFont& ChartTextFont(int chartFontSize);
// A line from (x2, y2) to (x1, y1); equal points draw nothing.
void PaintLine(TForm1* form, QPainter& canvas, uint32_t colour, int x1, int y1, int x2, int y2, int width);
// Where a caller that shows the same text at every fix (a target's label) found its box last
// time, so that the next time needs no search among thousands of boxes.
struct TTextBoxMemo {
    uint64_t generation = 0;  // of the kept boxes when it was found; 0: nothing found yet
    const void* box = nullptr;
    size_t style = 0;
    uint8_t length = 0;
    std::array<char, 24> text{};
};
// Asks for a remembered box's memory ahead of its use: first the box's record, then (once that has
// come) its pixels and the rows of `image` at (x, y) it will be laid into. Laying thousands of
// labels waits on memory more than it computes.
void PrefetchTextBoxMemo(const TTextBoxMemo& memo);
void PrefetchTextBox(const TTextBoxMemo& memo, const QImage& image, int x, int y);
// A text in a rounded box filled with `fill` at (x, y); returns the text width in pixels.
int PaintTextBox(TForm1* form, QPainter& canvas, int x, std::string_view text, uint32_t fill, int y, TTextBoxMemo* memo = nullptr);
// The part of the canvas PaintTextBox would cover with that text at (x, y).
QRect TextBoxRect(const QPainter& canvas, int x, std::string_view text, int y);
// User symbol k of the symbol strip in colour c centred on (x, y); pixels outside its mask keep
// what lay under them.
void PaintSymbolCell(TForm1* form, QPainter& canvas, int symbol, int colour, int x, int y);
// A 4 x 4 mark at (x, y) and, thinned to one per 50 pixels, the depth in the display unit.
void PaintDepthLabel(TForm1* form, QPainter& canvas, float depthMetres, int x, int y);
// A circle (style 6 or 9) or rectangle (style 7) between two map points, hatched.
void PaintObjectSegment(TForm1* form, QPainter& canvas, GeoPoint p1, int colour, int style, GeoPoint p2);
