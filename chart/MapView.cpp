/*
 * Builds one chart view on the engine objects owned by its manager and keeps projection, colours
 * and display parameters in step with the view's own fields. Init makes the presentation first,
 * because the palette and the parameter set depend on it, and then the projection, the overlay
 * drawer and the category filter. Centre, scale and pixel density changes go through ViewParams
 * into the projection and are read back from it. Conversions run map point, projection, device,
 * screen pixel, or the reverse, and refuse to work until Init has made both transforms. ShowObject
 * combines a database lookup with these centre and scale setters.
 */
#include "chart/MapView.h"

#include <cmath>
#include <limits>

#include "chart/ChartPlaces.h"
#include "chart/MapManager.h"

MapView* MainMapView = nullptr;
MapView* MiniMapView = nullptr;

namespace {

// Thrown by Check and caught in Init, so that a failed step in InitSteps ends in the one place
// that releases what earlier steps made.
struct TViewStepFailed {};

void Check(bool ok)
{
    if (!ok) throw TViewStepFailed{};
}

// Scales at which ShowObject shows an object of each chart level.
constexpr int32_t kLevelScale[8] = {10000000, 3000000, 1000000, 300000, 100000, 30000, 10000, 3000};

}  // namespace

// The callers here do not treat null as an error: InitSteps and SetDisplayCategory store it, and
// the view then has no category filter.
std::shared_ptr<DisplayCategory> CreateCategoryFilter(MapManager* manager, std::string_view name)
{
    if (manager == nullptr || !manager->Initialised || !manager->Database || !manager->Engine) return nullptr;
    std::shared_ptr<DisplayCategory> category;
    if (FAILED(manager->Engine->CreateDisplayCategory(name, manager->Database, &category))) return nullptr;
    return category;
}

// Makes no engine objects; it only fills the plain settings that InitSteps later reads. The
// default centre is converted from degrees because Centre is kept in map units.
MapView::MapView()
    : Centre{deg2nrm(kDefaultCentreLon), deg2nrm(kDefaultCentreLat)}
{
    ::GetDefaultParams(&DisplayParams);
    ParamSetInit(&ParamSet);
    SetAllObjectClasses(ClassFilter);
}

MapView::~MapView() { Uninit(); }

int MapView::Init(int viewIndex, MapManager* manager)
{
    ViewIndex = viewIndex;
    Manager = manager;
    if (manager == nullptr) return 0;
    // A second call on a ready view builds nothing again; only the index and manager stored above
    // are replaced.
    if (Initialised) return 1;
    try {
        return InitSteps(viewIndex, manager);
    } catch (const TViewStepFailed&) {
        Uninit();
        return 0;
    }
}

// Order matters: the palette steps need Drawing and ColourCount, which MakePresentation sets. Any
// Check that fails leaves by exception, and Init then calls Uninit.
int MapView::InitSteps(int, MapManager* manager)
{
    Check(manager->Database != nullptr);
    Check(MakePresentation(0));
    Check(GetStandardPalette(0, &ColourTable) != 0);
    Check(ApplyPalette(ColourTable) != 0);
    Check(ApplyParams() != 0);

    Projection = std::make_unique<GeoProjection>();
    DeviceTransform = std::make_unique<GeoDeviceTransform>();
    // The projection's own values are read first, so that the fields not set below, such as the
    // pixel densities, keep them when the whole block is written back.
    if (FAILED(Projection->GetParams(&ViewParams))) {
        Projection.reset();
        Check(false);
    }
    ViewParams.scale = Scale;
    ViewParams.centreLon = Centre.x;
    ViewParams.centreLat = Centre.y;
    Projection->SetParams(ViewParams);
    Projection->GetParams(&ViewParams);

    // The overlay drawer is optional: without one the view still becomes ready, and Uninit tests
    // for it.
    if (PresentationFactory* factory = manager->Factory()) {
        if (FAILED(factory->CreateOverlayDrawer(&OverlayDrawer_))) OverlayDrawer_.reset();
    }
    // Corresponds to the initial DisplayCategory_ of 2.
    CategoryFilter = CreateCategoryFilter(manager, "S52 Other");
    Initialised = 1;
    return 1;
}

// The presentation of the choice with its drawing side and counts; false when the engine refuses.
bool MapView::MakePresentation(int choice)
{
    if (Manager == nullptr || !Manager->Database) return false;
    Guid topic;
    if (FAILED(Manager->Database->GetTopic(&topic))) return false;
    PresentationFactory* factory = Manager->Factory();
    if (factory == nullptr) return false;
    std::shared_ptr<::Presentation> presentation;
    const char* name = choice == 0 ? "C-Map" : "S52";
    if (FAILED(factory->CreatePresentation(topic, name, PresentationSize[0], PresentationSize[1], &presentation)) ||
        !presentation)
        return false;
    // Both members share one object. They are already set when the counts below turn out to be
    // zero, so a caller that gets false must reset them, as Uninit and SetPresentation do.
    Presentation_ = presentation;
    Drawing = presentation;
    SchemeCount = Drawing->SchemeCount();
    ColourCount = Drawing->ColourCount();
    return SchemeCount != 0 && ColourCount > 0;
}

// Can be called repeatedly, as the destructor may follow a failed Init. Centre, Scale and
// DisplayParams are kept, and a later Init builds from them, while the colours start again from
// scheme 0.
void MapView::Uninit()
{
    Projection.reset();
    if (OverlayDrawer_) {
        // The drawer is ended before this view's handle to it goes.
        OverlayDrawer_->End();
        OverlayDrawer_.reset();
    }
    DeviceTransform.reset();
    CategoryFilter.reset();
    Palette.reset();
    Presentation_.reset();
    Drawing.reset();
    ParamSetClear(&ParamSet);
    Initialised = 0;
}

int MapView::SetPresentation(int choice)
{
    if (Manager == nullptr || !Manager->Initialised) return 0;
    // The old presentation is given up before the new one is made, so a failure leaves the view
    // with none; GetStandardPalette and ApplyPalette then return 0.
    Drawing.reset();
    Presentation_.reset();
    ParamSetClear(&ParamSet);
    const bool ok = [&] {
        if (!MakePresentation(choice)) return false;
        // A table never filled (red of colour 14 still 0) first takes the day colours.
        if (ColourTable[14].red == 0 && !GetStandardPalette(0, &ColourTable)) return false;
        // The view's current colours are carried over to the new presentation.
        if (!ApplyPalette(ColourTable)) return false;
        return ApplyParams() != 0;
    }();
    if (!ok) {
        Drawing.reset();
        Presentation_.reset();
        return 0;
    }
    PresentationChoice = choice;
    return 1;
}

int MapView::SetDisplayCategory(int category)
{
    if (category == DisplayCategory_) return 1;
    // 4 is folded into 3 only after the comparison above, so asking for 4 while 3 is set rebuilds
    // the filter.
    if (category == 4) category = 3;
    DisplayCategory_ = category;
    CategoryFilter.reset();
    static constexpr const char* kNames[] = {"S52 Base", "S52 Standard", "S52 Other", "S52 Other"};
    // A category outside 0..3 leaves the filter null.
    if (category >= 0 && category <= 3) CategoryFilter = CreateCategoryFilter(Manager, kNames[category]);
    ParamSetClear(&ParamSet);
    ApplyParams();
    DisplayParams.words[kSlotDisplayCategory] = std::min(category, 2);
    return 1;
}

int MapView::ApplyParams()
{
    // The row's type decides how its slot is read from DisplayParams. The first refused parameter
    // ends the loop, and the rows before it stay in the set.
    for (const TParamRow& row : ParamRows) {
        TParamValue value;
        switch (row.type) {
        case TParamType::Double:
            value = DisplayParams.GetDouble(row.slot);
            break;
        case TParamType::Float:
            value = DisplayParams.GetFloat(row.slot);
            break;
        case TParamType::Int32:
            value = DisplayParams.words[static_cast<std::size_t>(row.slot)];
            break;
        }
        if (FAILED(ParamSetPut(&ParamSet, row.parameter, value))) return 0;
    }
    return 1;
}

DisplayParameters MapView::EngineParameters() const
{
    DisplayParameters parameters;
    // Numbers and values are parallel lists, so the shorter one bounds the loop. A value holding
    // none of the three types is passed over.
    for (std::size_t i = 0; i < ParamSet.numbers.size() && i < ParamSet.values.size(); ++i) {
        const TParamValue& v = ParamSet.values[i];
        if (const auto* d = std::get_if<double>(&v)) parameters.Set(ParamSet.numbers[i], *d);
        else if (const auto* f = std::get_if<float>(&v)) parameters.Set(ParamSet.numbers[i], *f);
        else if (const auto* n = std::get_if<int32_t>(&v)) parameters.Set(ParamSet.numbers[i], *n);
    }
    return parameters;
}

// --- transforms ----------------------------------------------------------------------------------------

int MapView::GeoToScreen(const PixelRect& viewRect, const GeoPoint& point, ScreenPoint* screen) const
{
    if (!Projection || !DeviceTransform || screen == nullptr) return 0;
    ProjPoint projected, device;
    Projection->MapToProjection(1, &point, &projected);
    DeviceTransform->ProjectionToDevice(1, &projected, &device);
    // In a view of 801 by 600 pixels the centre pixel is (400, 300), so device point (10, 20)
    // lands on (410, 280). The sums are made in 64 bits because a point far outside the view could
    // overflow 32.
    const ScreenPoint half = ViewCentre(viewRect);
    screen->x = static_cast<int32_t>(static_cast<int64_t>(half.x) + device.x);
    screen->y = static_cast<int32_t>(static_cast<int64_t>(half.y) - device.y);
    return 1;
}

int MapView::ScreenToGeo(const PixelRect& viewRect, const ScreenPoint& screen, GeoPoint* point) const
{
    if (!Projection || !DeviceTransform || point == nullptr) return 0;
    const ScreenPoint half = ViewCentre(viewRect);
    // Exact inverse of GeoToScreen's last step: with centre pixel (400, 300), screen point (410,
    // 280) gives device point (10, 20).
    const ProjPoint device{screen.x - half.x, half.y - screen.y};
    ProjPoint projected;
    DeviceTransform->DeviceToProjection(1, &device, &projected);
    Projection->ProjectionToMap(1, &projected, point);
    return 1;
}

int MapView::ScreenRectToGeoRect(const PixelRect& deviceRect, GeoRect* rect) const
{
    if (!Projection || !DeviceTransform || rect == nullptr) return 0;
    // Top and bottom may come in either order and are sorted, smaller y first; left and right are
    // taken as given.
    const ProjRect device{deviceRect.left, std::min(deviceRect.top, deviceRect.bottom), deviceRect.right,
                          std::max(deviceRect.top, deviceRect.bottom)};
    ProjRect projected;
    DeviceTransform->DeviceRectToProjectionRect(device, &projected);
    Projection->ProjectionRectToMapRect(projected, rect);
    return 1;
}

int MapView::CenterAtScreenPoint(const PixelRect& viewRect, const ScreenPoint& screen)
{
    GeoPoint point;
    if (!ScreenToGeo(viewRect, screen, &point)) return 0;
    // Also 0 when the pixel maps to the present centre, since SetCenter reports only changes.
    return SetCenter(&point);
}

int MapView::SetCenter(const GeoPoint* point)
{
    if (point == nullptr) return 0;
    if (point->x == ViewParams.centreLon && point->y == ViewParams.centreLat) return 0;
    ViewParams.centreLon = point->x;
    ViewParams.centreLat = point->y;
    // Kept even without a projection, although 0 is returned: InitSteps takes its centre from
    // here.
    Centre = *point;
    if (!Projection) return 0;
    Projection->SetParams(ViewParams);
    Projection->GetParams(&ViewParams);
    return 1;
}

bool MapView::SetScale(int32_t scale)
{
    // Unlike SetCenter, a call without a projection stores nothing.
    if (!Projection || scale < 1) return false;
    ViewParams.scale = scale;
    Projection->SetParams(ViewParams);
    Projection->GetParams(&ViewParams);
    Scale = scale;
    return true;
}

// Both pixel densities from the across values, divided by the magnification.
bool MapView::PushPixelDensity()
{
    if (!Projection) return false;
    // 5000 pixels per metre at magnification 2 give 2500; at 0.3 they give 16666, rounded down.
    // The range test must precede the casts, because converting a double that does not fit int32_t
    // is undefined.
    const double density = std::floor(PixelsPerMetre[0] / Magnification[0]);
    if (!std::isfinite(density) || density < 1.0 || density > std::numeric_limits<int32_t>::max()) return false;
    ViewParams.pixelsPerMetreX = static_cast<int32_t>(density);
    ViewParams.pixelsPerMetreY = static_cast<int32_t>(density);
    Projection->SetParams(ViewParams);
    Projection->GetParams(&ViewParams);
    return true;
}

int MapView::SetMagnification(double across, double down)
{
    if (!DeviceTransform) return 0;
    const auto acceptable = [](double m) {
        return std::isfinite(m) && m >= kMinMagnification && m <= kMaxMagnification;
    };
    if (!acceptable(across) || !acceptable(down)) return 0;
    // Stored before the projection is tested, so the next PushPixelDensity, also reached through
    // SetMonitorSize, uses it.
    Magnification = {across, down};
    if (!Projection) return 0;
    return PushPixelDensity() ? 1 : 0;
}

bool MapView::SetMonitorSize(double diagonalInches, double aspectAcross, double aspectDown, int widthPixels,
                             int heightPixels)
{
    // f is the number of inches per aspect unit. A 20 inch screen of 4:3 gives sqrt(400 / 25) = 4,
    // so 16 inches or 0.4064 m across; 1600 pixels then make about 3937 per metre.
    const double f = std::sqrt(diagonalInches * diagonalInches / (aspectAcross * aspectAcross + aspectDown * aspectDown));
    const double widthMetres = aspectAcross * f * 0.0254;
    const double heightMetres = aspectDown * f * 0.0254;
    const double across = widthPixels / widthMetres;
    const double down = heightPixels / heightMetres;
    // Zero sizes or aspects end as infinity, NaN or a value below 1 and are refused here, before
    // the old calibration is overwritten.
    if (!std::isfinite(across) || !std::isfinite(down) || across < 1.0 || down < 1.0) return false;
    PixelsPerMetre = {across, down};
    if (!Projection) return false;
    PushPixelDensity();
    return true;
}

// --- objects -------------------------------------------------------------------------------------------

int MapView::ShowObject(std::string_view idText, bool centre)
{
    if (Manager == nullptr || !Manager->Database) return 0;
    if (idText.empty()) {
        if (!SelectedObject.IsNull()) SelectedObject = ObjectId{};
        return 1;
    }
    const std::optional<Guid> id = GuidFromText(idText);
    // Malformed text leaves the previous selection alone, whereas a well-formed id that the
    // database cannot supply clears it below.
    if (!id) return 0;
    SelectedObject = *id;
    ChartObject object;
    if (FAILED(Manager->Database->GetObject(*id, &object)) || !object.IsValid()) {
        SelectedObject = ObjectId{};
        return 0;
    }
    if (!centre) return 1;
    const std::vector<int32_t> place = object.PlacementRecord();
    // The object stays selected and the call succeeds even when its placement record is too short
    // to centre on.
    if (place.size() < kPlacementWords) return 1;
    // The middle of the overall extent is a first choice; a point, line or area position below
    // replaces it, and for other kinds it remains.
    if (place[kPlaceExtentPresent] != 0) {
        const GeoPoint middle = MiddleOf({place[kPlaceExtent], place[kPlaceExtent + 1], place[kPlaceExtent + 2],
                                          place[kPlaceExtent + 3]});
        SetCenter(&middle);
    }
    bool centred = true;
    GeoPoint at;
    switch (place[kPlaceKind]) {
    case kGeometryPoint:
        at = {place[kPlacePoint], place[kPlacePoint + 1]};
        break;
    case kGeometryLine:
        at = MiddleOf({place[kPlaceLineExtent], place[kPlaceLineExtent + 1], place[kPlaceLineExtent + 2],
                       place[kPlaceLineExtent + 3]});
        break;
    case kGeometryArea:
        at = MiddleOf({place[kPlaceAreaExtent], place[kPlaceAreaExtent + 1], place[kPlaceAreaExtent + 2],
                       place[kPlaceAreaExtent + 3]});
        break;
    default:
        centred = false;
        break;
    }
    if (!centred) return 1;
    SetCenter(&at);
    int32_t value = 0, level = 0;
    // Level 3, for example, sets 1:300000. An unreadable or out-of-range level leaves the scale as
    // it was.
    if (SUCCEEDED(GetObjectLevel(&object, &value, &level)) && level >= 0 && level < 8) SetScale(kLevelScale[level]);
    return 1;
}

// Every failure is reported as E_INVALIDARG, with both outputs untouched.
HRESULT MapView::GetObjectLevel(const ChartObject* object, int32_t* value, int32_t* level) const
{
    if (object == nullptr || !object->IsValid() || value == nullptr || level == nullptr) return E_INVALIDARG;
    const std::shared_ptr<GeoDatabase> database = object->Database();
    if (!database) return E_INVALIDARG;
    std::vector<int32_t> info;
    if (FAILED(database->GetCellInfo(object->Cell(), &info)) || info.size() <= kCellInfoLevel) return E_INVALIDARG;
    *level = info[kCellInfoLevel];
    *value = info[kCellInfoUpdate];
    return S_OK;
}

// --- colours ---------------------------------------------------------------------------------------------

int MapView::GetStandardPalette(int scheme, TColourTable* table) const
{
    if (!Drawing || table == nullptr) return 0;
    std::vector<tagCMColorEntry> colours;
    if (FAILED(Drawing->GetColours(scheme, &colours)) || colours.empty()) return 0;
    // If the scheme has fewer colours than the table, the remaining entries keep their former
    // values.
    const std::size_t n = std::min<std::size_t>(colours.size(), kViewColourCount);
    for (std::size_t i = 0; i < n; ++i) (*table)[i] = RgbOfColour(colours[i].colour);
    return 1;
}

int MapView::ApplyPalette(const TColourTable& table)
{
    // Stored before Drawing is tested, so the colours survive a 0 result and SetPresentation can
    // apply them later.
    ColourTable = table;
    if (!Drawing) return 0;
    TViewPalette view = MakeViewPalette(ColourTable, ColourCount);
    if (!view.palette) return 0;
    Palette = view.palette;
    // Entries beyond the palette's end stay opaque black. Red 0x12, green 0x34 and blue 0x56 are
    // packed as 0xFF123456.
    paletteColours_.fill(0xFF000000u);
    for (std::size_t i = 0; i < Palette->entries.size() && i < paletteColours_.size(); ++i) {
        const TPaletteEntry& e = Palette->entries[i];
        paletteColours_[i] = 0xFF000000u | static_cast<uint32_t>(e.red) << 16 | static_cast<uint32_t>(e.green) << 8 | e.blue;
    }
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(view.indexMap.size()), kPresentationColours);
    Drawing->SetColourIndexMap(count, view.indexMap.data());
    return 1;
}
