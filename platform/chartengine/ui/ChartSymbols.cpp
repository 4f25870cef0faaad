// Vector shapes of the chart symbols.
#include "platform/chartengine/ui/ChartSymbols.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Fills a body with its colour bands and outlines it.
void Body(QPainter& p, const QPainterPath& path, const SymbolColours& c)
{
    p.fillPath(path, c.main);
    if (c.pattern == 1 || c.pattern == 2) {
        const QRectF r = path.boundingRect();
        QPainterPath half;
        if (c.pattern == 1)
            half.addRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2 + 1));
        else
            half.addRect(QRectF(r.center().x(), r.top(), r.width() / 2 + 1, r.height()));
        p.fillPath(path.intersected(half), c.second);
    }
    p.setPen(QPen(c.outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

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

void Cone(QPainter& p, QPointF base, bool up, double w, const QColor& colour)
{
    const double h = w;
    const QPainterPath path = up ? Polygon({{base.x() - w / 2, base.y()}, {base.x() + w / 2, base.y()}, {base.x(), base.y() - h}})
                                 : Polygon({{base.x() - w / 2, base.y() - h}, {base.x() + w / 2, base.y() - h}, {base.x(), base.y()}});
    p.fillPath(path, colour);
}

}  // namespace

void PaintSymbol(QPainter& p, QPointF at, SymbolId symbol, const SymbolColours& c, double angle, double size)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(at);
    p.scale(size, size);
    QPen pen(c.outline, 1);
    pen.setCosmetic(true);
    switch (symbol) {
    case SymbolId::BuoyConical:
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
        Cone(p, {0, -17}, true, 6, c.main);
        Cone(p, {0, -24}, true, 6, c.main);
        break;
    case SymbolId::TopmarkSouth:
        Cone(p, {0, -17}, false, 6, c.main);
        Cone(p, {0, -24}, false, 6, c.main);
        break;
    case SymbolId::TopmarkEast:
        Cone(p, {0, -24}, true, 6, c.main);
        Cone(p, {0, -17}, false, 6, c.main);
        break;
    case SymbolId::TopmarkWest:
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
        p.drawLine(QPointF(-5, -5), QPointF(5, 5));
        p.drawLine(QPointF(-5, 5), QPointF(5, -5));
        break;
    case SymbolId::Anchor:
        p.setPen(QPen(c.main, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, -7), 2, 2);
        p.drawLine(QPointF(0, -5), QPointF(0, 6));
        p.drawLine(QPointF(-4, -2), QPointF(4, -2));
        p.drawArc(QRectF(-6, -1, 12, 8), 180 * 16, 180 * 16);
        break;
    case SymbolId::TrafficArrow: {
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
    case SymbolId::Unknown:
    default: {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c.main);
        p.drawText(QRectF(-8, -8, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    p.restore();
}
