// One chart picture from a database.
#include "platform/chartengine/ui/ChartRender.h"

#include "platform/chartengine/DisplayCategory.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/PresentationColours.h"
#include "platform/chartengine/ui/ChartPainter.h"

#include <QPainter>

#include <array>
#include <atomic>
#include <cmath>

namespace {

// The display category as a query filter.
class CategoryFilter : public IGeoDatabaseQueryFilter {
public:
    // The reference count starts at 0, not 1, so a new filter has no owner yet: whoever keeps it
    // must call AddRef, and the Release that brings the count back to 0 deletes it.
    explicit CategoryFilter(DisplayCategory::Level level) : category_(level) {}
    HRESULT QueryInterface(const Guid& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IGeoDatabaseQueryFilter) {
            *out = static_cast<IGeoDatabaseQueryFilter*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override
    {
        // The new count is kept in a local because count_ may no longer be read once the object
        // has deleted itself.
        const uint32_t left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Filter(int32_t, const ChartObject* candidate, int32_t* drop) override
    {
        if (!candidate || !drop)
            return E_INVALIDARG;
        // Preset to 1, so a candidate is dropped only when IsMember writes 0.
        int32_t member = 1;
        category_.IsMember(candidate, 0, &member);
        *drop = member ? 0 : 1;
        return S_OK;
    }

private:
    DisplayCategory category_;
    std::atomic<uint32_t> count_{0};
};

// What a request draws from: the query over its view, the presentation and the colours.
struct RenderSetup {
    GeoProjection projection;
    GeoDeviceTransform transform;
    std::unique_ptr<GeoQuery> query;
    std::unique_ptr<Presentation> presentation;
    std::array<QRgb, 256> palette{};
    DisplayParameters params;
    ProjRect deviceRect;

    // Fills the members in order of dependence: projection and transform first, since the map
    // extent is computed through them, then the query over that extent, then presentation and
    // colours. A false return can leave the setup half filled, so callers must drop it.
    bool Prepare(const ChartRenderRequest& r)
    {
        if (!r.database || r.width < 1 || r.height < 1 || r.width > 16384 || r.height > 16384)
            return false;
        ProjectionParams projectionParams;
        projectionParams.scale = r.scale;
        projectionParams.centreLon = deg2nrm(r.lon);
        projectionParams.centreLat = deg2nrm(r.lat);
        projectionParams.pixelsPerMetreX = projectionParams.pixelsPerMetreY = r.pixelsPerMetre;
        if (FAILED(projection.SetParams(projectionParams)))
            return false;
        if (FAILED(transform.SetRotation(r.rotation)))
            return false;
        // The square round the view's diagonal covers it at any rotation.
        const int half = static_cast<int>(std::sqrt(double(r.width) * r.width + double(r.height) * r.height)) / 2;
        ProjRect projRect;
        // For 800 x 600 the diagonal is 1000, so the square runs from -500 to 500 on both axes.
        transform.DeviceRectToProjectionRect({-half, -half, half, half}, &projRect);
        GeoRect extent{-kMaxLonUnits, -kMaxLatUnits, kMaxLonUnits, kMaxLatUnits};
        projection.ProjectionRectToMapRect(projRect, &extent);
        GeoCover cover;
        GeoCover__asn_GeoRect(&cover, &extent);
        query = r.database->NewQuery();
        // The category is clamped before the cast, so 5 filters as 2 and -1 as 0.
        query->SetFilter(new CategoryFilter(static_cast<DisplayCategory::Level>(std::clamp(r.category, 0, 2))));
        if (FAILED(query->Run(cover, r.scale, r.scale, -1)))
            return false;
        query->Fetch();

        presentation = std::make_unique<Presentation>(kChartTopic, r.presentation, r.presentationSize, r.presentationSize);
        const ColourTable& colours = BuiltInColours(r.scheme);
        // Entries from kPresentationColours upwards keep the zero they were initialised with.
        for (int i = 0; i < kPresentationColours; ++i)
            palette[i] = qRgb(RedOf(colours[i]), GreenOf(colours[i]), BlueOf(colours[i]));
        params = r.params;
        params.Set(10, r.category);
        // The right and bottom edges take what the halving leaves over, so odd sizes lose no
        // pixel: a width of 801 gives -400 to 401.
        deviceRect = {-r.width / 2, -r.height / 2, r.width - r.width / 2, r.height - r.height / 2};
        return true;
    }
};

}  // namespace

QImage RenderChart(const ChartRenderRequest& r)
{
    RenderSetup setup;
    if (!setup.Prepare(r))
        return {};
    QImage image(r.width, r.height, QImage::Format_RGB32);
    image.fill(setup.palette[kColourNoData]);
    QPainter painter(&image);
    // Translate comes before scale, so device point (x, y) lands on pixel (width/2 + x, height/2 -
    // y): in 800 x 600, (0, 100) goes to (400, 200).
    painter.translate(r.width / 2, r.height / 2);
    painter.scale(1, -1);
    OverlayDrawer overlay;
    // The context holds bare pointers into setup, overlay and painter, which must all outlive the
    // two draw calls.
    DrawContext context;
    context.painter = &painter;
    context.deviceRect = setup.deviceRect;
    context.overlayDrawer = &overlay;
    context.projection = &setup.projection;
    context.deviceTransform = &setup.transform;
    context.palette = setup.palette.data();
    DrawPresentation(*setup.presentation, *setup.query, context, setup.params);
    // Runs second and with the same context: the first call has handed the texts to the overlay
    // and noted in the context whose colours they take.
    DrawOverlay(overlay, context, setup.params);
    overlay.End();
    painter.end();
    return image;
}

bool BuildChartScene(const ChartRenderRequest& r, ChartScene* scene)
{
    RenderSetup setup;
    if (!scene || !setup.Prepare(r))
        return false;
    // Cleared only after Prepare succeeds, so a request refused there leaves the caller's scene as
    // it was.
    scene->list.Clear();
    if (FAILED(setup.presentation->BuildDisplayList(*setup.query, setup.projection, setup.transform, setup.deviceRect,
                                                    setup.params, &scene->list)))
        return false;
    // Ownership passes to the scene, since setup is destroyed on return and the list is painted
    // with this presentation's colours.
    scene->presentation = std::move(setup.presentation);
    scene->palette = setup.palette;
    return true;
}
