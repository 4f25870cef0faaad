// The chart view's drawing: the engine's picture of the view and the highlight of the selected
// object, on a painter translated to the view centre with y up.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

#include "chart/MapFilters.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/Presentation.h"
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

// A cell's coverage as one odd-even path in device coordinates.
QPainterPath CoveragePath(const MapView& view, const std::vector<std::vector<GeoPoint>>& rings)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const auto& ring : rings) {
        QPolygonF polygon;
        for (const GeoPoint& p : ring) polygon << DevicePoint(view, p);
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    return path;
}

// Cells shown more than this many times larger than compiled are overscale.
constexpr double kOverscaleFactor = 2.0;
constexpr double kOverscaleLineSpacing = 16.0;  // pixels between the pattern's lines
constexpr double kSmallestOutline = 8.0;        // pixels: a smaller cell is marked by a square this big

// The scale marks of ENC displays over what each cell shows where no later cell hides it: the
// overscale pattern (vertical grey lines) where a cell is shown at more than twice its
// compilation scale while the view also shows a cell at its own scale, and the coverage edge of
// a cell drawn past its band smaller than compiled (underscale) or too small to be drawn at all:
// there lies data of a larger scale.
void DrawScaleMarks(QPainter& dc, const MapView& view, const GeoQuery& query, int32_t scale, const PixelRect& rect)
{
    const GeoDatabase* database = query.Database().get();
    if (database == nullptr || dc.device() == nullptr) return;
    const auto& entries = database->Library().Entries();
    struct Marked {
        const CellEntry* entry;
        bool overscale;
        bool underscale;
    };
    std::vector<Marked> cells;
    bool atOwnScale = false, anyMark = false;
    for (const QueryCellResult& result : query.Cells()) {
        const ParsedCell* drawn = result.cell.get();
        if (!drawn || drawn->index < 0 || static_cast<size_t>(drawn->index) >= entries.size()) continue;
        const CellEntry& entry = entries[static_cast<size_t>(drawn->index)];
        const int32_t compiled = entry.header.compilationScale;
        const bool overscale = compiled > 0 && compiled >= kOverscaleFactor * scale;
        // Drawn past its band at a scale smaller than it was compiled for.
        const bool underscale = result.underscale && compiled < scale;
        atOwnScale = atOwnScale || !overscale;
        anyMark = anyMark || overscale || underscale;
        cells.push_back({&entry, overscale, underscale});
    }
    // Cells too small to draw: their outline only, over everything.
    for (size_t index : query.Outlined())
        if (index < entries.size()) cells.push_back({&entries[index], false, true});
    if (!anyMark && query.Outlined().empty()) return;

    QImage marks(dc.device()->width(), dc.device()->height(), QImage::Format_ARGB32_Premultiplied);
    marks.fill(Qt::transparent);
    QPainter p(&marks);
    p.setWorldTransform(dc.worldTransform());
    const QColor grey = QColor::fromRgb(ViewColour(view, kColourGreyLine));
    QPen edge(grey, 2);
    edge.setCosmetic(true);
    QPen line(grey, 1);
    line.setCosmetic(true);
    const double left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const double bottom = std::min(rect.top, rect.bottom), top = std::max(rect.top, rect.bottom);
    for (const Marked& cell : cells) {
        const QPainterPath coverage = CoveragePath(view, cell.entry->coverage);
        // A cell drawn over the ones before hides their marks.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(coverage, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (cell.overscale && atOwnScale) {
            p.save();
            p.setClipPath(coverage, Qt::IntersectClip);
            p.setPen(line);
            for (double x = std::floor(left / kOverscaleLineSpacing) * kOverscaleLineSpacing; x <= right;
                 x += kOverscaleLineSpacing)
                p.drawLine(QPointF(x, bottom), QPointF(x, top));
            p.restore();
        }
        if (cell.underscale) {
            p.setPen(edge);
            p.setBrush(Qt::NoBrush);
            const QRectF box = coverage.boundingRect();
            if (box.width() < kSmallestOutline && box.height() < kSmallestOutline)
                p.drawRect(QRectF(box.center().x() - kSmallestOutline / 2, box.center().y() - kSmallestOutline / 2,
                                  kSmallestOutline, kSmallestOutline));
            else
                p.drawPath(coverage);
        }
    }
    p.end();
    dc.save();
    dc.resetTransform();
    dc.drawImage(0, 0, marks);
    dc.restore();
}

}  // namespace

void MapView::Draw(QPainter& dc, const PixelRect& rect)
{
    ChartPlaces = {};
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
            DrawScaleMarks(dc, *this, *query, scale, rect);
            query->Close();
        }
        GeoCover__clear(&region);
    }
    if (OverlayDrawer_) {
        ChartPlaces = PaintedPlaces(OverlayDrawer_->Pending(), dc.worldTransform());
        if (OverlayDrawer_->Pending().notForNavigation)
            ChartPlaces.texts.push_back({BannerBox(context.deviceRect), TextKind::Banner});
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
    QPainterPath shown;  // the part of the view the projection covers
    if (SUCCEEDED(Projection->GetClipRect(&clip))) {
        const double left = std::max(view.left, clip.left), right = std::min(view.right, clip.right);
        const double bottom = std::max(view.bottom, clip.bottom), top = std::min(view.top, clip.top);
        QPolygonF area;
        for (const ProjPointF& corner : {ProjPointF{left, bottom}, ProjPointF{right, bottom}, ProjPointF{right, top},
                                         ProjPointF{left, top}}) {
            const ProjPointF d = DeviceTransform->ProjectionToDeviceF(corner);
            area << QPointF(d.x, d.y);
        }
        shown.addPolygon(area);
        shown.closeSubpath();
        dc.setClipPath(shown, Qt::IntersectClip);
    }
    const QPainterPath areas = metrics.kind == kGeometryArea ? AreaPath(*this, metrics) : QPainterPath();
    if (!areas.isEmpty()) dc.setClipPath(areas, Qt::IntersectClip);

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
    case kGeometryArea: {
        // A hatched band inside the area's edge and, where the area runs on past the view, inside
        // the view's edge: a large area (magnetic variation, a whole cell's data quality) must not
        // bury the chart under its hatch.
        constexpr double kBandPixels = 14;
        QPen band(QBrush(colour, Qt::DiagCrossPattern), 2 * kBandPixels);
        band.setCosmetic(true);
        band.setJoinStyle(Qt::MiterJoin);
        dc.setBrush(Qt::NoBrush);
        dc.setPen(band);
        dc.drawPath(areas);
        if (!shown.isEmpty()) dc.drawPath(shown);
        dc.setPen(pen);
        dc.drawPath(areas);
        break;
    }
    default:
        break;
    }
    dc.restore();
    TMapMetrics__clear(&metrics);
}
