/*
 * Carries out the object walker's drawing calls on a QPainter. Most calls bring finished screen
 * points; ObjectSegment and RouteLeg get geographic positions and project them through the
 * geoToScreen callback. Pen and brush stay in the painter from one call to the next, so methods
 * that fill put the empty brush back, and later outlines rely on that. The painter and the symbol
 * image are held by reference and must outlive the canvas. Depth labels depend on call order,
 * because each one is compared with the last position remembered.
 */
#include "userdata/ui/ObjectCanvasQt.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/os/TextCodec.h"
#include "userdata/WaypointTable.h"

namespace {

constexpr int kCell = 16;
constexpr int kPitch = 17;
constexpr uint32_t kRouteColour = 0xFF0000;  // blue, as routes are stored

QPolygon PolygonOf(const std::vector<ScreenPoint>& points)
{
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const ScreenPoint& p : points) polygon << QPoint(p.x, p.y);
    return polygon;
}

QString TextOf(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// Colours count from 1, the table from 0. A number outside 1..7 takes entry 5, the same as colour
// 6.
uint32_t ObjectColour(int index)
{
    return index >= 1 && index <= 7 ? ObjectColourTable[index - 1] : ObjectColourTable[5];
}

}  // namespace

TQtObjectCanvas::TQtObjectCanvas(QPainter& painter, std::function<bool(GeoPoint, ScreenPoint*)> geoToScreen,
                                 const QImage& symbols, int chartTextSize, float depthFactor)
    : p_(painter), geoToScreen_(std::move(geoToScreen)), symbols_(symbols), font_(ChartFont(chartTextSize)),
      depthFactor_(depthFactor)
{
}

// Red is in the lowest byte and blue in the third, the reverse of Qt's own order: 0x0000FF gives
// red and 0xFF0000 gives blue.
QColor TQtObjectCanvas::ColourOf(uint32_t c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The two offsets make a step at 4: size 3 gives 8 points, size 4 gives 7. The result is held
// within 4..30, so size 28 gives 30 and not 31.
QFont TQtObjectCanvas::ChartFont(int size)
{
    QFont font("DejaVu Sans");
    font.setPointSize(std::clamp(size < 4 ? size + 5 : size + 3, 4, 30));
    return font;
}

void TQtObjectCanvas::Polyline(const std::vector<ScreenPoint>& points, uint32_t colour, int width)
{
    if (points.size() < 2) return;
    p_.setPen(QPen(ColourOf(colour), width));
    p_.setBrush(Qt::NoBrush);
    p_.drawPolyline(PolygonOf(points));
}

void TQtObjectCanvas::HatchedPolygon(const std::vector<ScreenPoint>& points, uint32_t colour, int width)
{
    // Two points are enough here because drawPolygon closes the shape itself.
    if (points.size() < 2) return;
    p_.setPen(QPen(ColourOf(colour), width));
    p_.setBrush(QBrush(ColourOf(colour), Qt::BDiagPattern));
    p_.drawPolygon(PolygonOf(points));
    p_.setBrush(Qt::NoBrush);
}

void TQtObjectCanvas::Line(ScreenPoint from, ScreenPoint to, uint32_t colour, int width)
{
    if (from == to) return;
    p_.setPen(QPen(ColourOf(colour), width));
    p_.drawLine(to.x, to.y, from.x, from.y);
}

// With a pen of 1 pixel drawRect covers size + 1 pixels each way. Size 8 runs from c - 4 to c + 4,
// evenly about the centre; size 7 runs from c - 3 to c + 4, one pixel more to the right and below.
void TQtObjectCanvas::Rectangle(ScreenPoint c, int size, uint32_t colour)
{
    p_.setPen(QPen(ColourOf(colour), 1));
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(c.x - size / 2, c.y - size / 2, size, size);
}

void TQtObjectCanvas::Circle(ScreenPoint c, int size, uint32_t colour)
{
    p_.setPen(QPen(ColourOf(colour), 1));
    p_.setBrush(Qt::NoBrush);
    p_.drawEllipse(c.x - size / 2, c.y - size / 2, size, size);
}

void TQtObjectCanvas::ArrowHead(ScreenPoint at, double angle, uint32_t colour)
{
    // A small head along the angle (clockwise from up, screen y down).
    const double s = std::sin(angle), c = std::cos(angle);
    // Turns a point about the origin and moves it to `at`. The tip (0, -5) points up at angle 0;
    // at a quarter turn it becomes (5, 0) and points right.
    auto rotate = [&](double x, double y) { return QPointF(at.x + x * c - y * s, at.y + x * s + y * c); };
    const QPointF head[3] = {rotate(0, -5), rotate(-4, 4), rotate(4, 4)};
    p_.setPen(QPen(ColourOf(colour), 1));
    p_.setBrush(ColourOf(colour));
    p_.drawPolygon(head, 3);
    p_.setBrush(Qt::NoBrush);
}

void TQtObjectCanvas::Symbol(int symbol, int colour, ScreenPoint centre)
{
    const QRect target(centre.x - 8, centre.y - 8, kCell, kCell);
    const int column = symbol * kPitch;
    const int row = std::clamp(colour, 1, 7) * kPitch;
    // Symbol 2 in colour 3 starts at column 34, row 51. A cell that does not lie wholly inside the
    // strip is replaced by a filled square of 7 x 7 pixels, so the object still shows on the
    // chart.
    if (symbols_.isNull() || symbol < 0 || column + kCell > symbols_.width() || row + kCell > symbols_.height()) {
        p_.fillRect(QRect(centre.x - 3, centre.y - 3, 7, 7), ColourOf(ObjectColour(colour)));
        return;
    }
    // The mask's black pixels take the colour cell; every other pixel keeps the chart.
    QImage cell = symbols_.copy(column, row, kCell, kCell).convertToFormat(QImage::Format_ARGB32);
    // Row 0 of the same column holds the mask. Both cells are converted to 32-bit formats, without
    // which their scan lines could not be read as QRgb below.
    const QImage mask = symbols_.copy(column, 0, kCell, kCell).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < kCell; ++y) {
        auto* out = reinterpret_cast<QRgb*>(cell.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < kCell; ++x)
            if (qGray(m[x]) >= 128) out[x] = qRgba(0, 0, 0, 0);
    }
    p_.drawImage(target, cell);
}

// Styles 6 and 9 are circles with p1 as centre and p2 on the rim; every other style is a box with
// p1 and p2 as opposite corners. Nothing is drawn if either point cannot be projected or both fall
// on the same pixel.
void TQtObjectCanvas::ObjectSegment(GeoPoint p1, int colour, int style, GeoPoint p2)
{
    ScreenPoint s1, s2;
    if (!geoToScreen_ || !geoToScreen_(p1, &s1) || !geoToScreen_(p2, &s2) || s1 == s2) return;
    const QColor c = ColourOf(ObjectColour(colour));
    p_.setPen(QPen(c, 1));
    p_.setBrush(QBrush(c, style == 9 ? Qt::DiagCrossPattern : Qt::BDiagPattern));
    if (style == 6 || style == 9) {
        const double dx = s2.x - s1.x, dy = s2.y - s1.y;
        // From (100, 100) to (130, 140) the differences are 30 and 40, so the radius is 50.
        const int r = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        p_.drawEllipse(QPoint(s1.x, s1.y), r, r);
    } else {
        const QRect box = p_.device() ? QRect(0, 0, p_.device()->width(), p_.device()->height()) : QRect();
        // Only a box with both corners off the same side is skipped; one whose corners lie on
        // opposite sides may still cross the picture.
        const bool beyond = (s1.x < 0 && s2.x < 0) || (s1.y < 0 && s2.y < 0) ||
                            (s1.x > box.width() && s2.x > box.width()) || (s1.y > box.height() && s2.y > box.height());
        if (!beyond) {
            // Limits coordinates to one pixel outside the picture, so an edge that lies beyond it
            // stays invisible. At a width of 800, -300 becomes -1 and 5000 becomes 800.
            auto clamp = [&](ScreenPoint s) {
                return QPoint(std::max(-1, std::min(s.x, box.width())), std::max(-1, std::min(s.y, box.height())));
            };
            // The other two corners are projected from mixed geographic coordinates, so the box
            // also fits a turned chart. The order s1, c3, s2, c4 goes round the outline; another
            // order could make the edges cross.
            ScreenPoint c3, c4;
            if (geoToScreen_(GeoPoint{p2.x, p1.y}, &c3) && geoToScreen_(GeoPoint{p1.x, p2.y}, &c4)) {
                const QPoint corners[4] = {clamp(s1), clamp(c3), clamp(s2), clamp(c4)};
                p_.drawPolygon(corners, 4);
            }
        }
    }
    p_.setBrush(Qt::NoBrush);
    // The small square marking p2 is drawn even when the box itself was skipped.
    p_.drawRect(s2.x - 2, s2.y - 2, 4, 4);
}

void TQtObjectCanvas::DepthLabel(double metres, ScreenPoint at)
{
    const double v = metres * depthFactor_;
    p_.setPen(QPen(Qt::black, 1));
    p_.drawRect(at.x - 2, at.y - 2, 4, 4);
    // The square above marks every sounding; only the text is thinned out. A distance of exactly
    // 50 still counts as near.
    if (std::abs(at.x - lastDepthLabel.x) <= 50 && std::abs(at.y - lastDepthLabel.y) <= 50) return;
    lastDepthLabel = at;
    // Written this way the test also rejects a value that is not a number. The position is
    // remembered before it, so a sounding without text still holds back its neighbours' labels.
    if (!(v > 0.1)) return;
    char text[32];
    // Below 10 one decimal is shown, from 10 on none: 7.3 gives " 7.3" and 12.4 gives " 12".
    std::snprintf(text, sizeof text, v < 10 ? " %.1f" : " %.0f", v);
    p_.setFont(font_);
    p_.drawText(QPoint(at.x + 2, at.y + 1 + QFontMetrics(font_).ascent()), QString::fromLatin1(text));
}

void TQtObjectCanvas::PlainText(ScreenPoint at, const std::string& text, uint32_t colour)
{
    p_.setFont(font_);
    p_.setPen(ColourOf(colour));
    // drawText expects the baseline; adding the ascent makes `at` the top left corner of the text.
    p_.drawText(QPoint(at.x, at.y + QFontMetrics(font_).ascent()), TextOf(text));
}

void TQtObjectCanvas::TextBox(ScreenPoint at, const std::string& text, uint32_t fill)
{
    p_.setFont(font_);
    const QFontMetrics metrics(font_);
    const QString t = TextOf(text);
    const int w = metrics.horizontalAdvance(t), h = metrics.height();
    p_.setPen(QPen(Qt::black, 1));
    p_.setBrush(ColourOf(fill));
    // The extra 4 pixels leave 2 on each side of the text, which starts at at.x + 2.
    p_.drawRoundedRect(QRect(at.x, at.y, w + 4, h), 3, 2);
    p_.setBrush(Qt::NoBrush);
    p_.drawText(QPoint(at.x + 2, at.y + metrics.ascent()), t);
}

void TQtObjectCanvas::RouteLeg(int index, bool lanes)
{
    // The route-leg painter of the chart draws legs with their turns and lanes; until it is at hand
    // a leg is its straight line, 2 pixels with the lanes of the leg being steered.
    if (index < 0 || index + 1 >= WaypointCount || index + 1 >= kWaypointTableSize) return;
    const TWaypoint& a = WaypointTable[static_cast<size_t>(index)];
    const TWaypoint& b = WaypointTable[static_cast<size_t>(index + 1)];
    // The screen positions kept in the table serve when the canvas has no projection.
    ScreenPoint s1 = a.Screen, s2 = b.Screen;
    if (geoToScreen_) {
        geoToScreen_(a.Pos, &s1);
        geoToScreen_(b.Pos, &s2);
    }
    Line(s1, s2, kRouteColour, lanes || SetupImage.Params.RouteLegs ? 2 : 1);
}
