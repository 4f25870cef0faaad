// The chart view's drawing: the engine's picture of the view and the highlight of the selected
// object, on a painter translated to the view centre with y up.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

#include "chart/MapFilters.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/ui/ChartPainter.h"

namespace {

QPointF DevicePoint(const MapView& view, const GeoPoint& point)
{
    const ProjPointF p = view.DeviceTransform->ProjectionToDeviceF(view.Projection->MapToProjectionF(point));
    return {p.x, p.y};
}

QRgb ViewColour(const MapView& view, int index)
{
    return view.PaletteColours()[static_cast<std::size_t>(index)];
}

// The parts of the object that are areas, as one odd-even path in device coordinates.
QPainterPath AreaPath(const MapView& view, const TMapMetrics& metrics)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    std::size_t first = 0;
    for (int32_t count : metrics.partCounts) {
        if (count <= 0 || first + static_cast<std::size_t>(count) > metrics.points.size()) break;
        QPolygonF ring;
        for (std::size_t i = first; i < first + static_cast<std::size_t>(count); ++i)
            ring << DevicePoint(view, metrics.points[i]);
        path.addPolygon(ring);
        path.closeSubpath();
        first += static_cast<std::size_t>(count);
    }
    return path;
}

}  // namespace

void MapView::Draw(QPainter& dc, const PixelRect& rect)
{
    if (!Initialised || Manager == nullptr || !Manager->Initialised || !Projection || !DeviceTransform ||
        !Presentation_)
        return;
    DeviceRect = rect;
    const double w = static_cast<double>(rect.right) - rect.left;
    const double h = static_cast<double>(rect.bottom) - rect.top;
    // A square of the view's diagonal covers the view at any rotation.
    const auto diagonal = static_cast<int32_t>(std::sqrt(w * w + h * h));
    const int32_t half = diagonal / 2;

    DrawContext context;
    context.painter = &dc;
    context.deviceRect = {rect.left, std::min(rect.top, rect.bottom), rect.right, std::max(rect.top, rect.bottom)};
    context.overlayDrawer = OverlayDrawer_.get();
    context.projection = Projection.get();
    context.deviceTransform = DeviceTransform.get();
    context.palette = PaletteColours().data();
    // A class filter without the depth areas draws the chart over the relief picture: the cells
    // then cover what coarser cells drew with that picture instead of their background colour.
    QImage underlay;
    if (DisplayCategory_ == 3) {
        const int depthAreas = ClassFilterIndex(42);  // DEPARE
        auto* picture = dynamic_cast<QImage*>(dc.device());
        if (picture && depthAreas >= 0 && ClassFilter[static_cast<std::size_t>(depthAreas)] == 0) {
            underlay = picture->copy();
            context.cellUnderlay = &underlay;
        }
    }
    const DisplayParameters parameters = EngineParameters();

    if (std::unique_ptr<GeoQuery> query = Manager->Database ? Manager->Database->NewQuery() : nullptr) {
        ProjRect projected;
        DeviceTransform->DeviceRectToProjectionRect({-half, -half, half, half}, &projected);
        GeoRect extent{-kMaxLonUnits, -kMaxLatUnits, kMaxLonUnits, kMaxLatUnits};
        Projection->ProjectionRectToMapRect(projected, &extent);
        DrawnExtent = extent;
        GeoCover region;
        GeoCover__asn_GeoRect(&region, &extent);

        IGeoDatabaseQueryFilter* filter = DisplayCategory_ == 3
                                              ? static_cast<IGeoDatabaseQueryFilter*>(MapFilter::Create(ClassFilter))
                                              : MapCGDQFilter::Create(CategoryFilter);
        // Held across the hand-over so a query that refuses it still frees it.
        filter->AddRef();
        query->SetFilter(filter);
        filter->Release();

        // Cells and minimum scales go by the scale shown: 1:600 000 magnified 1.2 times is 1:500 000.
        const double shown = static_cast<double>(ViewParams.scale) * Magnification[0];
        const auto scale = static_cast<int32_t>(std::clamp(std::round(shown), 1.0, 2147483647.0));
        if (SUCCEEDED(query->Run(region, scale, scale, -1)) && SUCCEEDED(query->Fetch())) {
            DrawPresentation(*Presentation_, *query, context, parameters);
            query->Close();
        }
        GeoCover__clear(&region);
    }
    if (OverlayDrawer_) {
        DrawOverlay(*OverlayDrawer_, context, parameters);
        OverlayDrawer_->End();
    }
    Drawn = 1;
}

void MapView::DrawSelectedObject(QPainter& dc, const PixelRect& rect)
{
    if (!Initialised || !Drawn || SelectedObject.IsNull() || Manager == nullptr || !Manager->Database ||
        !Projection || !DeviceTransform)
        return;
    ChartObject object;
    if (FAILED(Manager->Database->GetObject(SelectedObject, &object)) || !object.IsValid()) return;
    TMapMetrics metrics;
    TMapMetrics__init(&metrics, 0);
    if (FAILED(object.GetMetrics(&metrics))) return;

    dc.save();
    // Only what lies inside the projection's valid area, inside the view.
    ProjRect view;
    DeviceTransform->DeviceRectToProjectionRect(
        {rect.left, std::min(rect.top, rect.bottom), rect.right, std::max(rect.top, rect.bottom)}, &view);
    ProjRect clip;
    if (SUCCEEDED(Projection->GetClipRect(&clip))) {
        const double left = std::max(view.left, clip.left), right = std::min(view.right, clip.right);
        const double bottom = std::max(view.bottom, clip.bottom), top = std::min(view.top, clip.top);
        QPolygonF area;
        for (const ProjPointF& corner : {ProjPointF{left, bottom}, ProjPointF{right, bottom}, ProjPointF{right, top},
                                         ProjPointF{left, top}}) {
            const ProjPointF d = DeviceTransform->ProjectionToDeviceF(corner);
            area << QPointF(d.x, d.y);
        }
        QPainterPath path;
        path.addPolygon(area);
        dc.setClipPath(path, Qt::IntersectClip);
    }
    if (metrics.kind == kGeometryArea) {
        const QPainterPath areas = AreaPath(*this, metrics);
        if (!areas.isEmpty()) dc.setClipPath(areas, Qt::IntersectClip);
    }

    const QColor colour = QColor::fromRgb(ViewColour(*this, kColourHighlight));
    QPen pen(colour, 4, Qt::SolidLine);
    pen.setCosmetic(true);
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const auto circle = [&](const GeoPoint& p) { dc.drawEllipse(DevicePoint(*this, p), 15.0, 15.0); };
    switch (metrics.kind) {
    case kGeometryPoint:
    case kGeometrySoundings:
        dc.setPen(pen);
        dc.setBrush(Qt::NoBrush);
        for (const GeoPoint& p : metrics.points) circle(p);
        break;
    case kGeometryLine: {
        dc.setPen(pen);
        dc.setBrush(Qt::NoBrush);
        std::size_t first = 0;
        for (int32_t count : metrics.partCounts) {
            if (count <= 0 || first + static_cast<std::size_t>(count) > metrics.points.size()) break;
            QPolygonF line;
            for (std::size_t i = first; i < first + static_cast<std::size_t>(count); ++i)
                line << DevicePoint(*this, metrics.points[i]);
            dc.drawPolyline(line);
            first += static_cast<std::size_t>(count);
        }
        break;
    }
    case kGeometryArea:
        dc.setPen(Qt::NoPen);
        dc.setBrush(QBrush(colour, Qt::DiagCrossPattern));
        dc.drawPath(AreaPath(*this, metrics));
        break;
    default:
        break;
    }
    dc.restore();
    TMapMetrics__clear(&metrics);
}
