// The chart lights on screen: read at a full redraw, blinking in their characters on the chart
// paint box, shown only in their sectors, picked with the mouse to show their sector limits, range
// circle and characteristic. GUI thread only; every call does nothing without a chart.
#pragma once

#include <cstdint>

#include "core/PixelRect.h"
#include "platform/geodesy/cmgbase.h"

class QPainter;
class TForm1;

// Installs the light layers into the overlay painters' hooks and runs the light timer's phases
// (the main window does it once).
void InstallChartLights(TForm1* form);

// The full redraw's light step: the list read anew at zoom levels 12 and finer while a light layer
// is ticked (else emptied), the fixed lights drawn on ChartBitmap and the light names and
// characteristics written there.
void RedrawChartLights(TForm1* form);

// The 200 ms light timer: every phase counter one step on (only while StartupPending is set).
void iThreadTimers1Timer2(TForm1* form);
// The main tick's blinking: each animated light whose state changed is painted on or off on the
// chart paint box; sectored lights go on only while the reference point is in their sector.
void AnimateLights(TForm1* form);
// The in-sector flags against the own ship (or the cursor while a route is planned); a light that
// leaves its sector is painted off.
void UpdateLightSectors(TForm1* form);
// One light on (a ring in its colour) or off (the background copied back from OverlayBitmap) when
// its screen point lies in the rectangle; the light's Lit flag follows.
void PaintLight(TForm1* form, QPainter& canvas, bool on, const PixelRect& rect, int index);

// A click with a button (0 left, 1 right) at a point of the chart paint box picks the light there:
// true when a light was picked (its slot changed and a redraw is asked for).
bool PickLight(TForm1* form, int button, int x, int y);
// The pick slots' sector limits and range circles, and the limits of the narrow white sector the
// own ship is in, into OverlayBitmap.
void PaintLightPicks(TForm1* form, QPainter& overlay);
// One sector limit: a black line from the light along the bearing (0.1 degree) for the length
// (0.1 NM) with a line in the light's colour beside it on the given side (+1, -1).
void PaintSectorLimit(TForm1* form, QPainter& canvas, int32_t bearingTenths, int32_t lengthTenths, int side,
                      int colour, int x, int y, GeoPoint position);
// The light names and characteristic texts on the chart bitmap.
void BuildLightCharacterText(TForm1* form, QPainter& canvas);
// One light's label above it; highlighted (the hovered light) in a window-coloured box.
void PaintLightLabel(TForm1* form, QPainter& canvas, int index, bool highlighted);
