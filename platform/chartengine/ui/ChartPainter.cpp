// QPainter rendering of display lists.
#include "platform/chartengine/ui/ChartPainter.h"

#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/PresentationColours.h"
#include "platform/chartengine/ui/ChartSymbols.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QFont ChartFont(double pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(6, static_cast<int>(std::lround(pixels))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPainterPath PathOf(const DisplayList& list, uint32_t firstPart, uint32_t partCount, bool closed)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (uint32_t p = firstPart; p < firstPart + partCount && p < list.parts.size(); ++p) {
        const DlPart& part = list.parts[p];
        if (part.count == 0 || part.first + part.count > list.points.size())
            continue;
        path.moveTo(list.points[part.first].x, list.points[part.first].y);
        for (uint32_t k = 1; k < part.count; ++k)
            path.lineTo(list.points[part.first + k].x, list.points[part.first + k].y);
        if (closed)
            path.closeSubpath();
    }
    return path;
}

Qt::PenStyle PenStyleOf(LineStyle style)
{
    switch (style) {
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::TEdge:
        return Qt::DashDotLine;
    default:
        return Qt::SolidLine;
    }
}

void PaintSounding(QPainter& p, QPointF at, float depth, const QColor& colour, double size)
{
    // Whole metres, and the tenth as a smaller figure below right for depths under 31; drying
    // heights underlined.
    const bool drying = depth < 0;
    const double d = std::fabs(depth);
    const int whole = static_cast<int>(std::floor(d + (d >= 31 ? 0.5 : 1e-6)));
    const int tenth = d < 31 ? static_cast<int>(std::lround((d - whole) * 10)) % 10 : 0;
    const QString big = QString::number(whole);
    const QFont f = ChartFont(10 * size);
    const QFontMetricsF m(f);
    const double w = m.horizontalAdvance(big);
    p.setFont(f);
    p.setPen(colour);
    const QPointF origin(at.x() - w / 2, at.y() + m.ascent() / 2 - 1);
    p.drawText(origin, big);
    if (tenth > 0 && d < 31) {
        const QFont small = ChartFont(7 * size);
        p.setFont(small);
        p.drawText(QPointF(origin.x() + w, origin.y() + 2 * size), QString::number(tenth));
    }
    if (drying)
        p.drawLine(QPointF(origin.x(), origin.y() + 2), QPointF(origin.x() + w, origin.y() + 2));
}

}  // namespace

QRgb ResolveColour(const Presentation& presentation, const QRgb* palette, int index)
{
    if (index < 0 || index >= kPresentationColours)
        index = 0;
    if (palette)
        return palette[presentation.ColourIndexMap()[index] & 0xFF];
    const uint32_t c = BuiltInColours(0)[index];
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

void PaintDisplayList(QPainter& painter, const DisplayList& list, const Presentation& presentation,
                      const QRgb* palette, bool withTexts, const QImage* cellUnderlay)
{
    auto colour = [&](int i) { return QColor::fromRgb(ResolveColour(presentation, palette, i)); };
    const QTransform toScreen = painter.worldTransform();
    const double size = list.sizeFactor > 0 ? list.sizeFactor : 1.0;
    painter.save();
    for (const DisplayLayer& layer : list.layers) {
        painter.save();
        if (layer.clipPartCount > 0) {
            const QPainterPath clip = PathOf(list, layer.clipFirstPart, layer.clipPartCount, true);
            painter.setClipPath(clip, Qt::IntersectClip);
            painter.setRenderHint(QPainter::Antialiasing, false);
            if (cellUnderlay) {
                QBrush picture(*cellUnderlay);
                picture.setTransform(painter.worldTransform().inverted());
                painter.fillPath(clip, picture);
            } else {
                painter.fillPath(clip, colour(layer.backgroundColour));
            }
        }
        // Fills without anti-aliasing (fast, and no seams between neighbouring areas), lines with it.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const DlArea& a : layer.areas) {
            const QPainterPath path = PathOf(list, a.firstPart, a.partCount, true);
            switch (a.pattern) {
            case FillPattern::Solid:
                painter.fillPath(path, colour(a.colour));
                break;
            case FillPattern::Dots:
                painter.fillPath(path, colour(a.colour));
                painter.fillPath(path, QBrush(colour(a.patternColour), Qt::Dense7Pattern));
                break;
            case FillPattern::Hatch:
                if (a.colour != kColourBackground)
                    painter.fillPath(path, colour(a.colour));
                painter.fillPath(path, QBrush(colour(a.patternColour), Qt::BDiagPattern));
                break;
            case FillPattern::None:
                break;
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const DlLine& l : layer.lines) {
            QPen pen(colour(l.colour), l.width, PenStyleOf(l.style));
            pen.setCosmetic(true);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(PathOf(list, l.firstPart, l.partCount, false));
        }
        // Soundings and symbols stand upright on the screen.
        painter.resetTransform();
        for (const DlSounding& s : layer.soundings)
            PaintSounding(painter, toScreen.map(QPointF(s.at.x, s.at.y)), s.depth, colour(s.colour), size);
        for (const DlSymbol& s : layer.symbols) {
            SymbolColours c{colour(s.colour), colour(s.colour2), s.pattern, colour(kColourChartBlack)};
            PaintSymbol(painter, toScreen.map(QPointF(s.at.x, s.at.y)), s.symbol, c, s.angle, s.size);
        }
        painter.restore();
    }
    painter.restore();
    if (withTexts)
        PaintTexts(painter, list, presentation, palette);
}

void PaintTexts(QPainter& painter, const DisplayList& list, const Presentation& presentation, const QRgb* palette)
{
    if (list.textsOff)
        return;
    const QTransform toScreen = painter.worldTransform();
    const double size = list.sizeFactor > 0 ? list.sizeFactor : 1.0;
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DlText& t : list.texts) {
        if (t.text >= list.strings.size())
            continue;
        const QFont f = ChartFont((t.kind == TextKind::Name ? 11 : 9) * size, false);
        painter.setFont(f);
        painter.setPen(QColor::fromRgb(ResolveColour(presentation, palette, t.colour)));
        const QString text = QString::fromStdString(list.strings[t.text]);
        const QPointF at = toScreen.map(QPointF(t.at.x, t.at.y)) + QPointF(t.dx * size, t.dy * size);
        const QFontMetricsF m(f);
        // Names of areas centre on their point; names of points start beside them.
        const double x = t.dx == 0 ? at.x() - m.horizontalAdvance(text) / 2 : at.x();
        painter.drawText(QPointF(x, at.y() + m.ascent() / 2), text);
    }
    painter.restore();
}

HRESULT DrawPresentation(const Presentation& presentation, const GeoQuery& query, DrawContext& context,
                         const DisplayParameters& params)
{
    if (!context.painter || !context.projection || !context.deviceTransform)
        return E_POINTER;
    DisplayList list;
    const HRESULT hr = presentation.BuildDisplayList(query, *context.projection, *context.deviceTransform,
                                                     context.deviceRect, params, &list);
    if (FAILED(hr))
        return hr;
    PaintDisplayList(*context.painter, list, presentation, context.palette, context.overlayDrawer == nullptr,
                     context.cellUnderlay);
    if (context.overlayDrawer) {
        context.overlayDrawer->Take(std::move(list));
        context.overlayPresentation = &presentation;
    }
    return S_OK;
}

HRESULT DrawOverlay(OverlayDrawer& overlay, DrawContext& context, const DisplayParameters& params)
{
    if (!context.painter)
        return E_POINTER;
    const DisplayList& list = overlay.Pending();
    const Presentation fallback(kChartTopic, "C-Map", 3500, 3500);
    const Presentation& presentation = context.overlayPresentation ? *context.overlayPresentation : fallback;
    PaintTexts(*context.painter, list, presentation, context.palette);
    if (list.notForNavigation) {
        QPainter& p = *context.painter;
        const QTransform toScreen = p.worldTransform();
        const ProjRect& r = context.deviceRect;
        const QPointF topMiddle = toScreen.map(QPointF((r.left + r.right) / 2.0, std::max(r.top, r.bottom)));
        p.save();
        p.resetTransform();
        const QFont f = ChartFont(14, true);
        const QString text = QStringLiteral("NOT FOR NAVIGATION");
        const QFontMetricsF m(f);
        const QRectF box(topMiddle.x() - m.horizontalAdvance(text) / 2 - 10, topMiddle.y() + 6,
                         m.horizontalAdvance(text) + 20, m.height() + 8);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor::fromRgb(ResolveColour(presentation, context.palette, kColourBannerText)), 2));
        p.setBrush(QColor::fromRgb(ResolveColour(presentation, context.palette, kColourBanner)));
        p.drawRoundedRect(box, 4, 4);
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, text);
        p.restore();
    }
    return S_OK;
}
