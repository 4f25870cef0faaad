/*
 * Gives the overlay painters empty bodies: drawing calls leave canvas and form untouched, and
 * functions with a result return a fixed value whatever their arguments.
 */
#include "chart/ui/OverlayPainters.h"

#include <QFont>
#include <QPainter>

void PaintStaticOverlay(TForm1*) {}
void PaintObjectHighlight(TForm1*) {}
void PaintDynamicOverlay(TForm1*, bool) {}
void PaintMiniChartShip(TForm1*) {}
void PaintTarget(TForm1*, int) {}
void PaintLatLonGrid(TForm1*, QPainter&) {}
std::string FormatGridLabel(int32_t, int) { return {}; }
void ShowCursorPosition(TForm1*, bool, GeoPoint) {}
void ShowCursorBearing(TForm1*, GeoPoint, GeoPoint) {}
// Constant false means no ship position asks for the chart to be re-centred.
bool IsShipNearEdge(TForm1*, float) { return false; }
void PaintRadarLayer(TForm1*) {}
int32_t OnRadarFrame(int32_t, int32_t, const char*) { return 0; }
void PaintWeatherLayer(TForm1*) {}
void PaintRouteLeg(TForm1*, QPainter&, int, bool) {}
void PaintArrowHead(QPainter&, int, int, double) {}
// The size setting is ignored: 2 and 12 both give 8 points.
QFont ChartTextFont(int) { return QFont(QStringLiteral("DejaVu Sans"), 8); }
void PaintLine(TForm1*, QPainter&, uint32_t, int, int, int, int, int) {}
// Zero width: a caller advancing x by the result stays put.
int PaintTextBox(TForm1*, QPainter&, int, std::string_view, uint32_t, int) { return 0; }
void PaintSymbolCell(TForm1*, QPainter&, int, int, int, int) {}
void PaintDepthLabel(TForm1*, QPainter&, float, int, int) {}
void PaintObjectSegment(TForm1*, QPainter&, GeoPoint, int, int, GeoPoint) {}
