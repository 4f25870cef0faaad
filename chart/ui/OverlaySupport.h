// What the overlay painters share inside the chart window code: the main view's transform, the
// colours of the object table and of the window palette, pens and the hooks through which the
// layers of other components (lights, radar, weather, dialogs) are drawn.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <cstdint>
#include <optional>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

class TForm1;

// The main view's screen point of a map point; false without a chart view.
bool GeoToChart(const TForm1* form, GeoPoint point, ScreenPoint* screen);
std::optional<ScreenPoint> GeoToChart(const TForm1* form, GeoPoint point);

// Pixels per nautical mile of the main view, measured at its centre; 0 without a chart view.
double ChartPixelsPerNm(const TForm1* form);
// The main view's pixels per nautical mile as the last render left them, or measured now.
double CurrentPixelsPerNm(const TForm1* form);
// The value taken at the start of the current paint pass.
extern double OverlayPixelsPerNm;
// Height of the box PaintTextBox drew last.
extern int LastTextBoxHeight;

// A Windows colour value (0x00BBGGRR) as a QColor.
QColor ColourOf(uint32_t windowsColour);
// Object colour number 1..7 (1 red, 2 blue, 3 green, 4 yellow, 5 magenta, 6 black, 7 orange) of the
// palette in use; other numbers draw black.
uint32_t ObjectColour(int number);
// The window palette's colours the overlays draw with.
QColor WindowTextColour();
QColor WindowColour();
QColor ButtonFaceColour();
uint32_t RefOf(const QColor& colour);  // back to a Windows colour value

inline QPoint Qp(ScreenPoint p) { return {p.x, p.y}; }

// A solid (or dotted) square-capped pen, as the chart's lines have always looked.
QPen OverlayPen(const QColor& colour, int width, Qt::PenStyle style = Qt::SolidLine);

// Solid lines `width` pixels wide, drawn as one-pixel lines side by side across each line's minor
// axis. The raster engine draws one-pixel lines many times faster than it outlines wide ones, and
// thousands of targets and trails are drawn at every redraw and fix.
void DrawWideLines(QPainter& canvas, const QColor& colour, int width, const QLine* lines, int count);
void DrawWidePolyline(QPainter& canvas, const QColor& colour, int width, const QPoint* points, int count);
void DrawWidePolyline(QPainter& canvas, const QColor& colour, int width, const ScreenPoint* points, int count);
void DrawWidePolygon(QPainter& canvas, const QColor& colour, int width, const QPoint* points, int count);  // closed

// A dotted one-pixel line, and the dotted ring of radius 5 and two pixels that marks a point of
// closest approach.
void DrawDottedLine(QPainter& canvas, const QColor& colour, QLine line);
void DrawDottedRing(QPainter& canvas, const QColor& colour, QPoint centre);

// Makes `to` a copy of `from`, in the memory `to` already holds when it can.
void CopyImage(const QImage& from, QImage& to);
// Copies a rectangle of one bitmap into the same place of another of the same size and format.
void CopyRect(const QImage& from, QImage& to, const QRect& rect);

// The target painter on a painter already open on the screen bitmap.
void PaintTargetOn(TForm1* form, QPainter& canvas, int slot);
// Asks ahead for the memory of the labels of the targets after `slot`, while `slot` is drawn.
void PrefetchTargetLabels(const TForm1* form, int slot);
// Whether the target dialog shows this slot; cpaTicked gets its CPA box.
bool TargetDialogShown(int32_t slot, bool* cpaTicked);
