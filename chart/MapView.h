// One view of the chart engine: a centre, a scale, a presentation with its colours and display
// parameters, a projection and a device transform. It draws the chart and converts between map
// points and screen pixels; every overlay painter places its symbols with GeoToScreen and every
// mouse handler turns a click into a map point with ScreenToGeo.
//
// Screen points are pixels relative to the view rectangle's top-left corner; only the rectangle's
// width W and height H count. Device points have their origin at the view centre and y up:
// x = (W >> 1) + dx, y = (H >> 1) - dy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "chart/ClassFilter.h"
#include "chart/DisplayParams.h"
#include "chart/Palettes.h"
#include "core/PixelRect.h"
#include "core/ScreenPoint.h"
#include "platform/chartengine/ChartObject.h"
#include "platform/chartengine/ChartTypes.h"
#include "platform/chartengine/Declutter.h"
#include "platform/chartengine/DisplayCategory.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/Projection.h"
#include "platform/geodesy/cmgbase.h"

class MapManager;
class QPainter;

// Default centre of a new view (degrees) and its scale.
inline constexpr double kDefaultCentreLon = 10.643583333;
inline constexpr double kDefaultCentreLat = 59.095133333;
inline constexpr int32_t kDefaultViewScale = 10000000;

// The pixel of a view rectangle that shows the view's centre: half its width and height, rounded
// down. The conversions, the chart's drawing and every layer drawn with the chart's mapping use
// this one point.
inline ScreenPoint ViewCentre(const PixelRect& viewRect)
{
    return {(viewRect.right - viewRect.left) >> 1, (viewRect.bottom - viewRect.top) >> 1};
}

// Accepted magnifications: anything else (a transfer list may carry any number) is refused.
inline constexpr double kMinMagnification = 0.05;
inline constexpr double kMaxMagnification = 20.0;

// The engine's display-category object of a name ("S52 Base", "S52 Standard", "S52 Other"), or
// null.
std::shared_ptr<DisplayCategory> CreateCategoryFilter(MapManager* manager, std::string_view name);

class MapView {
public:
    MapView();
    virtual ~MapView();
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    // 1 when the view is ready; 0 (everything released) for a null manager or a failed step.
    int Init(int viewIndex, MapManager* manager);
    void Uninit();
    // 0 chooses "C-Map", anything else "S52". 0 when the engine refuses; the caller then restarts
    // the chart engine.
    int SetPresentation(int choice);
    // 0 base, 1 standard, 2 other, 3 (and 4) the class filter. Always 1.
    int SetDisplayCategory(int category);
    static void GetDefaultParams(TDisplayParams* block) { ::GetDefaultParams(block); }
    // Hands DisplayParams to the parameter set; 1 when every parameter was stored.
    int ApplyParams();

    // Conversions: 1, or 0 without projection or device transform (the output is then untouched).
    int GeoToScreen(const PixelRect& viewRect, const GeoPoint& point, ScreenPoint* screen) const;
    int ScreenToGeo(const PixelRect& viewRect, const ScreenPoint& screen, GeoPoint* point) const;
    // A rectangle in device coordinates (origin at the view centre, y up) to the map rectangle it
    // shows; west > east when it crosses 180°.
    int ScreenRectToGeoRect(const PixelRect& deviceRect, GeoRect* rect) const;
    int CenterAtScreenPoint(const PixelRect& viewRect, const ScreenPoint& screen);
    // 1 when the centre changed and went to the projection; 0 for a null point, the same centre
    // or no projection.
    int SetCenter(const GeoPoint* point);
    bool SetScale(int32_t scale);
    // 0 without device transform or projection, and for a magnification outside 0.05..20 or not
    // finite (the view keeps its scale then).
    int SetMagnification(double across, double down);
    // Screen calibration for true 1:n scales: diagonal in inches, the screen's aspect (width and
    // height, any unit) and its size in pixels.
    bool SetMonitorSize(double diagonalInches, double aspectAcross, double aspectDown, int widthPixels,
                        int heightPixels);

    // Drawing (defined with the windows): the painter comes translated to the view centre, y up.
    void Draw(QPainter& dc, const PixelRect& rect);
    void DrawSelectedObject(QPainter& dc, const PixelRect& rect);

    // Highlights the object of the id text ("{...}"; empty clears) and, with centre, shows it at
    // the scale of its chart level.
    int ShowObject(std::string_view idText, bool centre);
    // The chart objects within `radius` screen pixels of a map point, in the order the presentation
    // enumerates them (every class but the background ones). 1 on success, the list then replaced
    // (empty when nothing lies there); 0 when anything fails, the list then untouched.
    int PickObjectsAt(const GeoPoint& position, int radius, std::vector<goGUID>* objects) const;
    // A query of `database` for the classes set in `flags` within `area`, run at the scale the
    // view shows and fetched; null when a step fails. `fetched` gets the fetch's result (S_FALSE:
    // nothing there).
    std::unique_ptr<GeoQuery> RunClassQuery(GeoDatabase& database, const GeoRect& area, const TClassFilter& flags,
                                            HRESULT* fetched) const;
    // The object's chart level and its cell's update number.
    HRESULT GetObjectLevel(const ChartObject* object, int32_t* value, int32_t* level) const;

    // The presentation's first 63 colours of a scheme 0..4.
    int GetStandardPalette(int scheme, TColourTable* table) const;
    // Takes a 63-colour table as the view's colours.
    int ApplyPalette(const TColourTable& table);

    // What the drawing needs besides the engine objects: the parameters as the engine reads them
    // and the 256 colours of the view palette (0xAARRGGBB).
    DisplayParameters EngineParameters() const;
    const std::array<uint32_t, 256>& PaletteColours() const { return paletteColours_; }

    int Initialised = 0;
    int Drawn = 0;
    int ViewIndex = 0;
    MapManager* Manager = nullptr;
    std::shared_ptr<Presentation> Presentation_;
    std::shared_ptr<Presentation> Drawing;  // the presentation's drawing side
    std::unique_ptr<GeoProjection> Projection;
    std::unique_ptr<GeoDeviceTransform> DeviceTransform;
    std::shared_ptr<OverlayDrawer> OverlayDrawer_;
    std::shared_ptr<DisplayCategory> CategoryFilter;
    ProjectionParams ViewParams;
    TDisplayParams DisplayParams;
    TParamSet ParamSet;
    TClassFilter ClassFilter;
    TColourTable ColourTable{};
    int32_t ColourCount = 0;
    int32_t SchemeCount = 0;
    TPaletteHandle Palette;
    ObjectId SelectedObject;
    GeoPoint Centre;
    GeoRect DrawnExtent;
    // Where the last Draw's texts, symbols and soundings stand (device pixels): what is written
    // over the chart afterwards takes the room they leave.
    DrawnPlaces ChartPlaces;
    PixelRect DeviceRect;
    std::array<int32_t, 2> PresentationSize{3500, 3500};
    int32_t Scale = kDefaultViewScale;
    std::array<double, 2> Magnification{1.0, 1.0};
    std::array<double, 2> PixelsPerMetre{5000.0, 5000.0};
    int PresentationChoice = 0;
    int DisplayCategory_ = 2;

private:
    int InitSteps(int viewIndex, MapManager* manager);
    bool MakePresentation(int choice);
    bool PushPixelDensity();
    std::array<uint32_t, 256> paletteColours_{};
};

extern MapView* MainMapView;
extern MapView* MiniMapView;
