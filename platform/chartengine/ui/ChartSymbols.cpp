// Vector shapes of the chart symbols.
#include "platform/chartengine/ui/ChartSymbols.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Fills a body with its colour bands, each an equal share of its height (horizontal bands, the
// first on top) or width (vertical, the first on the left), and outlines it.
void Body(QPainter& p, const QPainterPath& path, const SymbolColours& c)
{
    // The main colour fills the whole shape and so serves as band 0; the loop below starts at 1
    // and bands[0] is not read. A pattern other than 1 or 2, or a single band, leaves the shape
    // plain.
    p.fillPath(path, c.main);
    const int n = std::clamp(c.bandCount, 1, kMaxSymbolBands);
    if ((c.pattern == 1 || c.pattern == 2) && n > 1) {
        const QRectF r = path.boundingRect();
        for (int i = 1; i < n; ++i) {
            // Each band is cut one unit too long so that no seam shows between neighbours; the
            // next band paints over the excess, and the intersection with the path trims the last
            // one. A can from -10 to 0 in three bands gets band 1 from -6.67 to -2.33 and band 2
            // from -3.33 down.
            QPainterPath band;
            if (c.pattern == 1)
                band.addRect(QRectF(r.left() - 1, r.top() + r.height() * i / n, r.width() + 2, r.height() / n + 1));
            else
                band.addRect(QRectF(r.left() + r.width() * i / n, r.top() - 1, r.width() / n + 1, r.height() + 2));
            p.fillPath(path.intersected(band), c.bands[i]);
        }
    }
    // The outline goes on last, or the bands would cover its inner half. The brush is cleared
    // because drawPath would otherwise fill the shape again. Both settings stay on the painter, so
    // a caller that goes on drawing must set its own pen.
    p.setPen(QPen(c.outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Builds a closed path from the corners in order. The closing edge is added here, so callers do
// not repeat the first point.
QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& q : points) {
        if (first)
            path.moveTo(q);
        else
            path.lineTo(q);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// The base is the middle of the cone's lower end whichever way it points, and the height equals
// the width. Both kinds therefore fill the span from base.y - w to base.y: up has its tip at the
// top, down has its tip on the base point.
void Cone(QPainter& p, QPointF base, bool up, double w, const QColor& colour)
{
    const double h = w;
    const QPainterPath path = up ? Polygon({{base.x() - w / 2, base.y()}, {base.x() + w / 2, base.y()}, {base.x(), base.y() - h}})
                                 : Polygon({{base.x() - w / 2, base.y() - h}, {base.x() + w / 2, base.y() - h}, {base.x(), base.y()}});
    p.fillPath(path, colour);
}

// A pen of the symbol's own width.
void Stroke(QPainter& p, const QColor& colour, double width = 1.3)
{
    // The width is in symbol units and grows with the symbol's size. The brush is cleared as well,
    // so shapes stay hollow, and a case that wants a filled dot must set the brush after this
    // call.
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

// A wavy line from (x0, y) to (x0 + 12, y).
QPainterPath Wave(double x0, double y)
{
    QPainterPath path;
    // Each curve has one control point above the line and one below, which gives a crest followed
    // by a trough; the two curves of 6 units make two full waves.
    path.moveTo(x0, y);
    path.cubicTo(x0 + 3, y - 3, x0 + 3, y + 3, x0 + 6, y);
    path.cubicTo(x0 + 9, y - 3, x0 + 9, y + 3, x0 + 12, y);
    return path;
}

// Letters drawn as a shape, centred on a point.
void Letters(QPainter& p, QPointF centre, const QString& text, double pixels, const QColor& colour)
{
    // The pixel size is cut to a whole number and counts in symbol units, since the painter's
    // scale applies to the path too.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(static_cast<int>(pixels));
    f.setBold(true);
    QPainterPath path;
    path.addText(0, 0, f, text);
    // Centring uses the bounds of the glyph shapes, not the baseline or the advance width, so the
    // letters sit in the middle of a ring whatever their height.
    const QRectF r = path.boundingRect();
    p.fillPath(path.translated(centre - r.center()), colour);
}

// The small ring at the foot of a landmark's picture: where it stands.
void Foot(QPainter& p, const QColor& colour)
{
    // Leaves its own 1.2 pen on the painter, so the landmark cases call Stroke again afterwards.
    // The ring's top is at -2.5, which is where their upright lines begin.
    Stroke(p, colour, 1.2);
    p.drawEllipse(QPointF(0, 0), 2.5, 2.5);
}

}  // namespace

// Draws one symbol around its chart point. Shapes are given in units with the point at (0, 0) and
// y down, so negative y is above it; the painter must therefore come in upright. At size 1 the
// conical buoy is 10 wide and 13 high, at size 2 it is 20 by 26. The angle turns the light flare,
// the traffic arrow and the current arrow, and the other shapes ignore it.
void PaintSymbol(QPainter& p, QPointF at, SymbolId symbol, const SymbolColours& c, double angle, double size)
{
    // Cases change the transform, pen and brush freely and rely on this save and the restore at
    // the end to undo it.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Translate must precede scale: the other way round the point itself would be multiplied by
    // size and the symbol would move away from its place.
    p.translate(at);
    p.scale(size, size);
    QPen pen(c.outline, 1);
    pen.setCosmetic(true);
    switch (symbol) {
    case SymbolId::BuoyConical:
        // Buoy bodies have their foot at y = 0, so the mark stands on its charted position and
        // does not cover it from both sides.
        Body(p, Polygon({{-5, 0}, {5, 0}, {0, -13}}), c);
        break;
    case SymbolId::BuoyCan:
        Body(p, Polygon({{-5, 0}, {5, 0}, {5, -10}, {-5, -10}}), c);
        break;
    case SymbolId::BuoySpherical: {
        QPainterPath path;
        path.moveTo(-6, 0);
        path.arcTo(QRectF(-6, -12, 12, 12), 180, -180);
        path.closeSubpath();
        Body(p, path, c);
        break;
    }
    case SymbolId::BuoyPillar:
        Body(p, Polygon({{-5, 0}, {5, 0}, {2, -15}, {-2, -15}}), c);
        break;
    case SymbolId::BuoySpar:
        Body(p, Polygon({{-2, 0}, {2, 0}, {2, -16}, {-2, -16}}), c);
        break;
    case SymbolId::BuoyBarrel: {
        QPainterPath path;
        path.addRoundedRect(QRectF(-7, -8, 14, 8), 3, 3);
        Body(p, path, c);
        break;
    }
    case SymbolId::TopmarkNorth:
        // With a height of 6 the lower cone fills -23 to -17 and the upper one -30 to -24, leaving
        // one unit between them. These cones take the main colour alone, without bands or outline.
        Cone(p, {0, -17}, true, 6, c.main);
        Cone(p, {0, -24}, true, 6, c.main);
        break;
    case SymbolId::TopmarkSouth:
        Cone(p, {0, -17}, false, 6, c.main);
        Cone(p, {0, -24}, false, 6, c.main);
        break;
    case SymbolId::TopmarkEast:
        // The upper cone points up from -24 and the lower one points down from -23, so the two
        // flat sides face each other across a gap of one unit.
        Cone(p, {0, -24}, true, 6, c.main);
        Cone(p, {0, -17}, false, 6, c.main);
        break;
    case SymbolId::TopmarkWest:
        // The bases are moved to -23 and -18 so that the tips meet: the upper cone ends at -23,
        // the lower one reaches -24, and the overlap of one unit joins them.
        Cone(p, {0, -23}, false, 6, c.main);
        Cone(p, {0, -18}, true, 6, c.main);
        break;
    case SymbolId::BeaconStake:
        p.setPen(QPen(c.main, 2));
        p.drawLine(QPointF(0, 0), QPointF(0, -14));
        p.drawLine(QPointF(-3, -14), QPointF(3, -14));
        break;
    case SymbolId::BeaconTower:
        Body(p, Polygon({{-5, 0}, {5, 0}, {2, -14}, {-2, -14}}), c);
        break;
    case SymbolId::LightFlare: {
        // The drop's pointed end is at the origin, so turning it keeps that end on the light.
        // Angle 0 points straight up and positive angles turn clockwise on an upright painter: 90
        // sends the far end from (0, -18) to (18, 0).
        p.rotate(angle);
        QPainterPath flare;
        flare.moveTo(0, 0);
        flare.cubicTo(4, -6, 3, -16, 0, -18);
        flare.cubicTo(-3, -16, -4, -6, 0, 0);
        p.fillPath(flare, c.main);
        p.setPen(QPen(QColor(0, 0, 0), 0.6));
        p.drawPath(flare);
        break;
    }
    case SymbolId::Floodlight:
        p.setPen(QPen(c.main, 1.5));
        // The rotation adds up from ray to ray, so they lie at 0, 45, 90 and 135 degrees clockwise
        // from straight up.
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(0, 0), QPointF(0, -8));
            p.rotate(45);
        }
        break;
    case SymbolId::Landmark:
        p.setPen(QPen(c.main, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 5, 5);
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 1.2, 1.2);
        break;
    case SymbolId::WreckDangerous:
    case SymbolId::WreckNonDangerous:
        // Both wrecks share one figure, a line crossed by three bars. Only the pen tells them
        // apart: solid and 1.5 wide for the dangerous one, dotted and 1.0 wide for the other.
        p.setPen(QPen(c.main, symbol == SymbolId::WreckDangerous ? 1.5 : 1.0,
                      symbol == SymbolId::WreckDangerous ? Qt::SolidLine : Qt::DotLine));
        p.drawLine(QPointF(-8, 0), QPointF(8, 0));
        for (double x : {-4.0, 0.0, 4.0})
            p.drawLine(QPointF(x, -4), QPointF(x, 4));
        break;
    case SymbolId::WreckHullShowing: {
        QPainterPath hull;
        hull.moveTo(-8, -2);
        hull.lineTo(8, -2);
        hull.lineTo(5, 3);
        hull.lineTo(-5, 3);
        hull.closeSubpath();
        p.fillPath(hull, c.main);
        p.setPen(QPen(c.main, 1.5));
        p.drawLine(QPointF(0, -2), QPointF(0, -8));
        break;
    }
    case SymbolId::RockAwash:
        p.setPen(QPen(c.main, 1.5));
        p.drawLine(QPointF(-5, 0), QPointF(5, 0));
        p.drawLine(QPointF(0, -5), QPointF(0, 5));
        // The pen is still active for the dots, so half its width adds to the radius: 0.9 + 0.75
        // gives dots of about 1.65.
        p.setBrush(c.main);
        for (QPointF d : {QPointF(-3, -3), QPointF(3, -3), QPointF(-3, 3), QPointF(3, 3)})
            p.drawEllipse(d, 0.9, 0.9);
        break;
    case SymbolId::RockCovers:
        p.setPen(QPen(c.main, 1.5));
        for (int i = 0; i < 3; ++i) {
            p.drawLine(QPointF(0, -5), QPointF(0, 5));
            p.rotate(60);
        }
        break;
    case SymbolId::RockSubmerged:
        p.setPen(QPen(c.main, 1.5));
        p.drawLine(QPointF(-5, 0), QPointF(5, 0));
        p.drawLine(QPointF(0, -5), QPointF(0, 5));
        break;
    case SymbolId::Obstruction:
        p.setPen(QPen(c.main, 1.2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 6, 6);
        break;
    case SymbolId::IsolatedDanger:
        p.setPen(QPen(c.main, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 7, 7);
        // The ends of the diagonals lie about 7.07 from the centre, so they just meet the ring of
        // radius 7.
        p.drawLine(QPointF(-5, -5), QPointF(5, 5));
        p.drawLine(QPointF(-5, 5), QPointF(5, -5));
        break;
    case SymbolId::Anchor:
        p.setPen(QPen(c.main, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, -7), 2, 2);
        p.drawLine(QPointF(0, -5), QPointF(0, 6));
        p.drawLine(QPointF(-4, -2), QPointF(4, -2));
        // drawArc counts in sixteenths of a degree, anticlockwise from the right. Starting at 180
        // and running 180 further gives the lower half of the ellipse, the anchor's arms.
        p.drawArc(QRectF(-6, -1, 12, 8), 180 * 16, 180 * 16);
        break;
    case SymbolId::TrafficArrow: {
        // The arrow runs from 12 below the origin to 13 above it, so it turns about its middle and
        // stays on its point at any angle.
        p.rotate(angle);
        const QPainterPath arrow = Polygon({{-2, 12}, {2, 12}, {2, -4}, {6, -4}, {0, -13}, {-6, -4}, {-2, -4}});
        p.setPen(QPen(c.main, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow);
        break;
    }
    case SymbolId::TideStation:
        p.setPen(QPen(c.main, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 6, 6);
        p.drawLine(QPointF(-3, -3), QPointF(3, -3));
        p.drawLine(QPointF(0, -3), QPointF(0, 4));
        break;
    // Topmarks stand above the mark: their foot is 17 pixels above its point.
    case SymbolId::TopmarkConeUp:
        Body(p, Polygon({{-4, -17}, {4, -17}, {0, -25}}), c);
        break;
    case SymbolId::TopmarkConeDown:
        Body(p, Polygon({{-4, -25}, {4, -25}, {0, -17}}), c);
        break;
    case SymbolId::TopmarkSphere: {
        QPainterPath path;
        path.addEllipse(QPointF(0, -21), 3.5, 3.5);
        Body(p, path, c);
        break;
    }
    case SymbolId::TopmarkTwoSpheres: {
        // Both spheres go into one path so that Body measures its bands over the pair. The pair
        // spans -28.2 to -16.8, so two horizontal bands divide at -22.5, inside the gap between
        // the spheres, and each sphere gets a colour of its own.
        QPainterPath path;
        path.addEllipse(QPointF(0, -19.5), 2.7, 2.7);
        path.addEllipse(QPointF(0, -25.5), 2.7, 2.7);
        Body(p, path, c);
        break;
    }
    case SymbolId::TopmarkCan:
        Body(p, Polygon({{-3, -17}, {3, -17}, {3, -24}, {-3, -24}}), c);
        break;
    case SymbolId::TopmarkBoard:
        Body(p, Polygon({{-4, -17}, {4, -17}, {4, -25}, {-4, -25}}), c);
        break;
    case SymbolId::TopmarkX:
        // An X has no area to fill, so it is drawn as strokes in the main colour and any band
        // colours are ignored.
        Stroke(p, c.main, 2);
        p.drawLine(QPointF(-4, -25), QPointF(4, -17));
        p.drawLine(QPointF(4, -25), QPointF(-4, -17));
        break;
    case SymbolId::TopmarkCross:
        Stroke(p, c.main, 2);
        p.drawLine(QPointF(0, -27), QPointF(0, -16));
        p.drawLine(QPointF(-4, -23), QPointF(4, -23));
        break;
    case SymbolId::TopmarkRhombus:
        Body(p, Polygon({{0, -27}, {4, -21.5}, {0, -16}, {-4, -21.5}}), c);
        break;
    case SymbolId::TopmarkBesom:
        Stroke(p, c.main, 1.3);
        // Five lines spread from one foot at (0, -16) to a top 8 wide.
        for (double x : {-4.0, -2.0, 0.0, 2.0, 4.0})
            p.drawLine(QPointF(0, -16), QPointF(x, -26));
        break;
    case SymbolId::TopmarkFlag:
        Stroke(p, c.outline, 1.2);
        // The staff is drawn before Body, which replaces the pen with its own thinner one.
        p.drawLine(QPointF(0, -16), QPointF(0, -27));
        Body(p, Polygon({{0, -27}, {6, -27}, {6, -23}, {0, -23}}), c);
        break;
    // A daymark: a board on a short post.
    case SymbolId::DaymarkSquare:
    case SymbolId::DaymarkTriangleUp:
    case SymbolId::DaymarkTriangleDown:
        // The post ends at -8, where each board begins: the square and the upright triangle rest
        // on it with their lower edge, the inverted triangle with its tip.
        Stroke(p, c.outline, 1.5);
        p.drawLine(QPointF(0, 0), QPointF(0, -8));
        Body(p,
             symbol == SymbolId::DaymarkSquare       ? Polygon({{-5, -8}, {5, -8}, {5, -18}, {-5, -18}})
             : symbol == SymbolId::DaymarkTriangleUp ? Polygon({{-6, -8}, {6, -8}, {0, -19}})
                                                     : Polygon({{-6, -19}, {6, -19}, {0, -8}}),
             c);
        break;
    // Landmarks: the foot ring and the picture above it.
    case SymbolId::LandmarkTower:
        Foot(p, c.main);
        Stroke(p, c.main, 1.3);
        p.drawPolyline(QPolygonF({QPointF(-3, -2.5), QPointF(-2, -14), QPointF(2, -14), QPointF(3, -2.5)}));
        p.drawLine(QPointF(-3, -14), QPointF(3, -14));
        break;
    case SymbolId::LandmarkChimney:
        Foot(p, c.main);
        Stroke(p, c.main, 1.3);
        p.drawPolyline(QPolygonF({QPointF(-1.5, -2.5), QPointF(-1.5, -13), QPointF(1.5, -13), QPointF(1.5, -2.5)}));
        p.drawEllipse(QPointF(3, -16), 2, 1.5);
        break;
    case SymbolId::LandmarkMast:
        Foot(p, c.main);
        Stroke(p, c.main, 1.3);
        p.drawLine(QPointF(0, -2.5), QPointF(0, -15));
        // The stays start at x = -4 and 4, outside the foot ring, and meet the mast at -11, below
        // its top.
        p.drawLine(QPointF(-4, -1.5), QPointF(0, -11));
        p.drawLine(QPointF(4, -1.5), QPointF(0, -11));
        break;
    case SymbolId::LandmarkWindmotor:
        Foot(p, c.main);
        Stroke(p, c.main, 1.3);
        p.drawLine(QPointF(0, -2.5), QPointF(0, -10));
        // The hub is at -10. The upright blade is 7 long, and the other two, going 6 sideways and
        // 3.5 down, are about 6.95, so the three look equal and stand some 120 degrees apart.
        p.drawLine(QPointF(0, -10), QPointF(0, -17));
        p.drawLine(QPointF(0, -10), QPointF(-6, -6.5));
        p.drawLine(QPointF(0, -10), QPointF(6, -6.5));
        break;
    case SymbolId::LandmarkCross:
        Foot(p, c.main);
        Stroke(p, c.main, 1.5);
        p.drawLine(QPointF(0, -2.5), QPointF(0, -14));
        p.drawLine(QPointF(-3.5, -10), QPointF(3.5, -10));
        break;
    case SymbolId::Building:
        p.fillRect(QRectF(-3.5, -3.5, 7, 7), c.main);
        break;
    case SymbolId::Tank:
        Stroke(p, c.main, 1.3);
        p.drawEllipse(QPointF(0, 0), 4.5, 4.5);
        p.drawLine(QPointF(-4.5, 0), QPointF(4.5, 0));
        break;
    case SymbolId::Fort: {
        // Battlements.
        const QPainterPath wall = Polygon({{-6, 3}, {-6, -5}, {-4, -5}, {-4, -3}, {-1, -3}, {-1, -5}, {1, -5}, {1, -3},
                                           {4, -3}, {4, -5}, {6, -5}, {6, 3}});
        // The outline steps between -3 and -5, leaving three teeth 2 units wide, at the two ends
        // and in the middle.
        p.fillPath(wall, c.main);
        break;
    }
    case SymbolId::Pile:
        Stroke(p, c.main, 2);
        p.drawLine(QPointF(0, 0), QPointF(0, -7));
        // Set after Stroke, which clears the brush; otherwise the dot at the foot would be a
        // hollow ring.
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 1.6, 1.6);
        break;
    case SymbolId::Dolphin:
        Stroke(p, c.main, 1.3);
        p.drawRect(QRectF(-3.5, -3.5, 7, 7));
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 1, 1);
        break;
    case SymbolId::Bollard:
        // Without a pen the disc keeps its exact radius of 2.5; a pen would add half its width.
        p.setPen(Qt::NoPen);
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 2.5, 2.5);
        break;
    case SymbolId::MooringBuoy: {
        QPainterPath path;
        path.addRoundedRect(QRectF(-6, -7, 12, 7), 3, 3);
        Body(p, path, c);
        // Needed again because Body left its own pen behind. The ring's lower edge is at -7.5, and
        // half the pen's width of 1.2 carries it onto the body's top at -7.
        Stroke(p, c.outline, 1.2);
        p.drawEllipse(QPointF(0, -10), 2.5, 2.5);
        break;
    }
    case SymbolId::Platform:
        Stroke(p, c.main, 1.5);
        p.drawRect(QRectF(-5, -5, 10, 10));
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 1.2, 1.2);
        break;
    case SymbolId::Pylon:
        Stroke(p, c.main, 1.3);
        p.drawPolyline(QPolygonF({QPointF(-4, 3), QPointF(0, -9), QPointF(4, 3)}));
        // At y = -3 the sloping legs are at x = -2 and 2, so the crossbar ends exactly on them.
        // Moving the bar means working out its ends anew.
        p.drawLine(QPointF(-2, -3), QPointF(2, -3));
        break;
    case SymbolId::Crane:
        Stroke(p, c.main, 1.3);
        p.drawLine(QPointF(-3, 3), QPointF(3, 3));
        p.drawLine(QPointF(0, 3), QPointF(0, -10));
        p.drawLine(QPointF(0, -10), QPointF(8, -7));
        // The hook line hangs from the jib: at x = 7 the jib is at about -7.4, and the line starts
        // at -7.3.
        p.drawLine(QPointF(7, -7.3), QPointF(7, -3));
        break;
    case SymbolId::Gate:
        p.fillRect(QRectF(-6, -3, 3, 6), c.main);
        p.fillRect(QRectF(3, -3, 3, 6), c.main);
        Stroke(p, c.main, 1);
        p.drawLine(QPointF(-3, 0), QPointF(3, 0));
        break;
    case SymbolId::SmallSquare:
        p.fillRect(QRectF(-2, -2, 4, 4), c.main);
        break;
    case SymbolId::Hulk:
        p.fillPath(Polygon({{-8, -2}, {8, -2}, {6, 3}, {-6, 3}}), c.main);
        break;
    case SymbolId::LightVessel:
        Body(p, Polygon({{-8, -1}, {8, -1}, {5, 4}, {-5, 4}}), c);
        Stroke(p, c.outline, 1.3);
        // The mast rises from the deck at -1 to -11, where the lantern ring begins: its centre is
        // at -12.5 and its radius 1.5.
        p.drawLine(QPointF(0, -1), QPointF(0, -11));
        p.drawEllipse(QPointF(0, -12.5), 1.5, 1.5);
        break;
    case SymbolId::Kelp:
        Stroke(p, c.main, 1.2);
        for (double x : {-4.0, 0.0, 4.0}) {
            QPainterPath frond;
            frond.moveTo(x, 5);
            frond.cubicTo(x - 3, 1, x + 3, -2, x, -6);
            // drawPath would close and fill an open curve if a brush were set; Stroke has cleared
            // it, so the frond stays a line.
            p.drawPath(frond);
        }
        break;
    case SymbolId::FishingFacility:
        Stroke(p, c.main, 1.3);
        p.drawEllipse(QRectF(-7, -3, 10, 6));
        // The first point is repeated at the end because a polyline does not close itself; it is
        // also where the tail touches the body.
        p.drawPolyline(QPolygonF({QPointF(3, 0), QPointF(7, -3), QPointF(7, 3), QPointF(3, 0)}));
        break;
    case SymbolId::Tree:
        Stroke(p, c.main, 1.2);
        p.drawLine(QPointF(0, 2), QPointF(0, -3));
        p.drawEllipse(QPointF(0, -6), 3.5, 3.5);
        break;
    case SymbolId::Waves:
        Stroke(p, c.main, 1.2);
        // Waves are 12 units long, so starting at -6 centres them on the point.
        for (double y : {-4.0, 0.0, 4.0})
            p.drawPath(Wave(-6, y));
        break;
    case SymbolId::Spring:
        Stroke(p, c.main, 1.2);
        p.drawLine(QPointF(0, -3), QPointF(0, -8));
        p.drawLine(QPointF(-1.5, -3), QPointF(-4, -7));
        p.drawLine(QPointF(1.5, -3), QPointF(4, -7));
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 2.2, 2.2);
        break;
    case SymbolId::Elevation:
    case SymbolId::Dot:
        p.setPen(Qt::NoPen);
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 1.6, 1.6);
        break;
    case SymbolId::FogSignal:
        // Sound spreading from the mark: three arcs.
        Stroke(p, c.main, 1.5);
        // Angles are in sixteenths of a degree, anticlockwise from the right: each arc runs from
        // 15 to 75 degrees, so the arcs open towards the upper right.
        for (double r : {6.0, 10.0, 14.0})
            p.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 15 * 16, 60 * 16);
        break;
    case SymbolId::Racon:
        Stroke(p, c.main, 1.5);
        p.drawEllipse(QPointF(0, 0), 10, 10);
        break;
    case SymbolId::RadarReflector:
        Stroke(p, c.main, 1.2);
        p.drawPolygon(QPolygonF({QPointF(0, -5), QPointF(5, 0), QPointF(0, 5), QPointF(-5, 0)}));
        p.drawLine(QPointF(-5, 0), QPointF(5, 0));
        p.drawLine(QPointF(0, -5), QPointF(0, 5));
        break;
    case SymbolId::RadioStation:
    case SymbolId::RadarStation:
        Stroke(p, c.main, 1.3);
        p.drawEllipse(QPointF(0, 0), 7, 7);
        // The radar station's second ring must be drawn before the brush is set below, or it would
        // come out as a solid disc.
        if (symbol == SymbolId::RadarStation)
            p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 1.2, 1.2);
        break;
    case SymbolId::RadioCallingIn:
        Stroke(p, c.main, 1.3);
        p.drawEllipse(QPointF(0, 0), 6, 6);
        p.drawLine(QPointF(-3, 0), QPointF(3, 0));
        p.drawPolyline(QPolygonF({QPointF(0.5, -2.5), QPointF(3, 0), QPointF(0.5, 2.5)}));
        break;
    case SymbolId::Coastguard:
        Stroke(p, c.main, 1.2);
        p.drawEllipse(QPointF(0, 0), 7, 7);
        Letters(p, {0, 0}, QStringLiteral("CG"), 8, c.main);
        break;
    case SymbolId::RescueStation:
        Stroke(p, c.main, 1.3);
        p.drawEllipse(QPointF(0, 0), 6, 6);
        p.drawLine(QPointF(0, -4), QPointF(0, 4));
        p.drawLine(QPointF(-4, 0), QPointF(4, 0));
        break;
    case SymbolId::SignalStation:
        Foot(p, c.main);
        Stroke(p, c.main, 1.3);
        p.drawLine(QPointF(0, -2.5), QPointF(0, -14));
        // The flag hangs to the right of the mast, from its top at -14 down to -10.
        p.fillRect(QRectF(0, -14, 6, 4), c.main);
        break;
    case SymbolId::PilotBoarding:
        Stroke(p, c.main, 1.3);
        p.drawPolygon(QPolygonF({QPointF(0, -8), QPointF(8, 0), QPointF(0, 8), QPointF(-8, 0)}));
        Letters(p, {0, 0}, QStringLiteral("P"), 8, c.main);
        break;
    case SymbolId::Caution:
        Stroke(p, c.main, 1.3);
        p.drawPolygon(QPolygonF({QPointF(0, -8), QPointF(7, 5), QPointF(-7, 5)}));
        // The stroke and the dot below it form an exclamation mark; the information symbol turns
        // this round, with its dot above the stem.
        p.drawLine(QPointF(0, -3), QPointF(0, 0.5));
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 2.7), 0.8, 0.8);
        break;
    case SymbolId::Information:
        Stroke(p, c.main, 1.3);
        p.drawEllipse(QPointF(0, 0), 6, 6);
        p.drawLine(QPointF(0, -1), QPointF(0, 3.5));
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, -3.2), 0.8, 0.8);
        break;
    case SymbolId::Airport:
        Stroke(p, c.main, 1.5);
        p.drawLine(QPointF(0, -7), QPointF(0, 7));
        p.drawPolyline(QPolygonF({QPointF(-7, 1), QPointF(0, -2), QPointF(7, 1)}));
        p.drawLine(QPointF(-3, 6), QPointF(3, 6));
        break;
    case SymbolId::Yacht:
        p.fillPath(Polygon({{-6, 3}, {6, 3}, {4, 6}, {-4, 6}}), c.main);
        // The sail's upright edge is at x = 0, half a unit right of the mast line.
        p.fillPath(Polygon({{0, -8}, {0, 1.5}, {5, 1.5}}), c.main);
        Stroke(p, c.main, 1.1);
        p.drawLine(QPointF(-0.5, 3), QPointF(-0.5, -8));
        p.drawLine(QPointF(-1.5, -5), QPointF(-4, 1.5));
        break;
    case SymbolId::MagneticVariation:
        // A compass needle, its north half filled.
        p.fillPath(Polygon({{0, -9}, {2, 0}, {-2, 0}}), c.main);
        Stroke(p, c.main, 1);
        // The outline goes round both halves; with the brush cleared by Stroke, the south half
        // stays empty and the needle's direction can be read.
        p.drawPolygon(QPolygonF({QPointF(0, -9), QPointF(2, 0), QPointF(0, 9), QPointF(-2, 0)}));
        break;
    case SymbolId::CurrentArrow:
        p.rotate(angle);
        Stroke(p, c.main, 1.3);
        // The shaft stops at -9, inside the head that spans -12 to -6, so its round end does not
        // blunt the tip.
        p.drawLine(QPointF(0, 10), QPointF(0, -9));
        p.fillPath(Polygon({{0, -12}, {3, -6}, {-3, -6}}), c.main);
        p.drawLine(QPointF(0, 10), QPointF(-3, 13));
        p.drawLine(QPointF(0, 10), QPointF(3, 13));
        break;
    case SymbolId::TidalStream:
        Stroke(p, c.main, 1.3);
        p.drawPolygon(QPolygonF({QPointF(0, -6), QPointF(5, 0), QPointF(0, 6), QPointF(-5, 0)}));
        break;
    case SymbolId::ControlPoint:
        Stroke(p, c.main, 1.2);
        p.drawPolygon(QPolygonF({QPointF(0, -6), QPointF(5.5, 3.5), QPointF(-5.5, 3.5)}));
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 1, 1);
        break;
    case SymbolId::DistanceMark:
        Stroke(p, c.main, 1.2);
        p.drawEllipse(QPointF(0, 0), 2.5, 2.5);
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 0.8, 0.8);
        break;
    case SymbolId::Berth:
        Stroke(p, c.main, 1.2);
        p.drawEllipse(QPointF(0, 0), 5, 5);
        break;
    case SymbolId::Generic:
    default:
        // An object the presentation knows no symbol for: shown, never left out.
        Stroke(p, c.main, 1.2);
        // The default label shares this case, so a symbol value without a shape of its own also
        // gets the ring and dot.
        p.drawEllipse(QPointF(0, 0), 4, 4);
        p.setBrush(c.main);
        p.drawEllipse(QPointF(0, 0), 1.2, 1.2);
        break;
    }
    // Cases leave the switch with break, never with return: a return would skip this restore and
    // leave the symbol's transform on the painter for whatever is drawn next.
    p.restore();
}
