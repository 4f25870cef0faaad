// The weather tool and its chart clients.
#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <QTimeZone>

#include "platform/chartengine/Declutter.h"
#include "platform/chartengine/Projection.h"
#include "platform/geodesy/cmgbase.h"
#include "platform/weather/ui/GribCheck.h"
#include "platform/weather/ui/WeatherTools.h"

namespace {

// The limit is 4 * 1048576 = 4194304 bytes, tested before parsing begins. Together with the two
// counts below it bounds what a bulletin can hold: 200 storms of 500 points, 100000 points at
// most.
constexpr qint64 kMaxStormFileBytes = 4 << 20;
constexpr size_t kMaxStorms = 200;
constexpr size_t kMaxStormPoints = 500;

// NaN and infinity stay inside this code; whoever asks through the interface gets
// kWeatherKitNoValue in their place.
double ToKit(double v) { return std::isfinite(v) ? v : kWeatherKitNoValue; }

// Returns 0 for a text that is no ISO date, so 0 doubles as "no time". ReadStormFile refuses a
// point on that value, but accepts a bulletin whose issue time is missing.
double ParseTime(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) return 0;
    // setTimeSpec changes the zone and keeps the clock digits: 12:00 without a zone becomes 12:00
    // UTC, whatever zone the computer is set to. A conversion would shift it by the local offset.
    if (t.timeSpec() == Qt::LocalTime) t.setTimeSpec(Qt::UTC);  // no zone given: UTC
    return WeatherDateFromUnix(t.toSecsSinceEpoch());
}

}  // namespace

// Both pointers must be valid. The result is gathered in a local bulletin and moved out at the
// very end, so a failure at any step leaves *bulletin empty, not half filled, with the reason in
// *error.
bool ReadStormFile(const std::string& path, TStormBulletin* bulletin, std::string* error)
{
    *bulletin = {};
    QFile file(QString::fromStdString(path));
    // The comma operator assigns the message first and then yields false as the returned value;
    // the other refusals in this function use the same form.
    if (!file.open(QIODevice::ReadOnly)) return *error = "The storm file cannot be opened.", false;
    if (file.size() > kMaxStormFileBytes) return *error = "The storm file is too large.", false;
    QXmlStreamReader xml(&file);
    TStormBulletin read;
    // Writes *out just when the attribute is present, is a number and lies within lo..hi;
    // otherwise the target keeps the value it had. NaN needs its own test, because both range
    // comparisons are false for it.
    auto number = [](const QXmlStreamAttributes& a, const char* name, double lo, double hi, double* out) {
        if (!a.hasAttribute(QLatin1String(name))) return false;
        bool ok = false;
        const double v = a.value(QLatin1String(name)).toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < lo || v > hi) return false;
        *out = v;
        return true;
    };
    bool inRoot = false;
    while (!xml.atEnd()) {
        // End tags are not followed. A storm counts once a cyclones element has been opened, and a
        // point belongs to the storm most recently started.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        const auto attributes = xml.attributes();
        if (name == QLatin1String("cyclones")) {
            inRoot = true;
            read.issued = ParseTime(attributes.value(QLatin1String("issued")).toString());
        } else if (name == QLatin1String("storm") && inRoot) {
            if (read.storms.size() >= kMaxStorms) return *error = "The storm file lists too many storms.", false;
            // The name is cut to 64 QString characters before the conversion, so the UTF-8 text
            // may be longer than 64 bytes.
            read.storms.push_back({attributes.value(QLatin1String("name")).toString().left(64).toStdString(), {}});
        } else if (name == QLatin1String("point") && !read.storms.empty()) {
            auto& points = read.storms.back().points;
            if (points.size() >= kMaxStormPoints) return *error = "A storm in the storm file has too many points.", false;
            TStormPoint p;
            p.time = ParseTime(attributes.value(QLatin1String("time")).toString());
            // Longitude is accepted in both customs, -180..180 and 0..360; ToDevice folds the
            // values above 180. One bad point refuses the whole file, so that a track is not drawn
            // with a gap nobody knows of.
            if (p.time == 0 || !number(attributes, "lat", -90, 90, &p.lat) || !number(attributes, "lon", -180, 360, &p.lon))
                return *error = "The storm file has a point without time or position.", false;
            // The results are ignored on purpose: wind and pressure are optional, and a missing or
            // out-of-range figure leaves the default of TStormPoint.
            number(attributes, "wind", 0, 400, &p.windKnots);
            number(attributes, "pressure", 800, 1100, &p.pressureHpa);
            points.push_back(p);
        }
    }
    // atEnd() also turns true at a parse error, so the loop ends the same way for a complete file
    // and a broken one. Without this test a file cut off midway would pass with the storms read so
    // far.
    if (xml.hasError() || !inRoot) return *error = "The storm file is damaged.", false;
    *bulletin = std::move(read);
    return true;
}

namespace {

class TWeatherToolImpl;

// What a tool shares with its clients: the forecast now loaded and the prediction timing.
struct TForecastState {
    // The forecast is constant and is replaced by swapping this pointer. Clients read it through
    // the shared state at each use, so a swap in the tool reaches them without handing anything
    // over.
    std::shared_ptr<const TGribForecast> forecast;
    TStormBulletin storms;
    // Also the divisor in Count(); Initialize keeps it within 1..1440, so it cannot be zero.
    int32_t smooth = 30;  // minutes
    // Predictions lie smooth minutes apart, with both ends counted: 6 hours at 30 minutes give 360
    // / 30 + 1 = 13. A rest shorter than a step is dropped, so 100 minutes give 4, at 0, 30, 60
    // and 90. Without a forecast the count is 0.
    int32_t Count() const
    {
        if (!forecast || forecast->Empty()) return 0;
        const double minutes = (forecast->FinishDate() - forecast->StartDate()) * 1440.0;
        // Dates are in days, and a difference times 1440 may come out a hair under a whole number.
        // The small addition keeps 11.9999999 from being floored to 11, which would lose the last
        // prediction.
        return static_cast<int32_t>(std::floor(minutes / smooth + 1e-6)) + 1;
    }
    // Needs a loaded forecast, so callers test Count() or the forecast first. Prediction 3 at 30
    // minutes lies 90 / 1440 = 0.0625 days after the start.
    double TimeOf(int32_t prediction) const { return forecast->StartDate() + prediction * smooth / 1440.0; }
};

// The values of a parameter at a time: first and second (vector components, or height and
// direction); NaN where there are none.
void ValuesAt(const TGribForecast& f, int32_t param, double time, double lat, double lon, double* v1, double* v2)
{
    *v1 = *v2 = std::numeric_limits<double>::quiet_NaN();
    // Both outputs start as NaN, so a scalar parameter leaves the second one without a value and
    // an unknown number leaves both. The callers turn that into kWeatherKitNoValue and still
    // return S_OK.
    switch (param) {
    case 0x100: case 0x101: case 0x103: *v1 = f.ValueAt(TGribField::Pressure, time, lat, lon); break;
    case 0x200: case 0x201:
        *v1 = f.ValueAt(TGribField::WindU, time, lat, lon);
        *v2 = f.ValueAt(TGribField::WindV, time, lat, lon);
        break;
    case 0x300: case 0x301: *v1 = f.ValueAt(TGribField::Temperature, time, lat, lon); break;
    case 0x400: case 0x401:
        *v1 = f.ValueAt(TGribField::CurrentU, time, lat, lon);
        *v2 = f.ValueAt(TGribField::CurrentV, time, lat, lon);
        break;
    case 0x500: case 0x501:
        *v1 = f.ValueAt(TGribField::WaveHeight, time, lat, lon);
        *v2 = f.ValueAt(TGribField::WaveDirection, time, lat, lon);
        break;
    case 0x502: *v1 = f.ValueAt(TGribField::WaveDirection, time, lat, lon); break;
    case 0x700: case 0x701: *v1 = f.ValueAt(TGribField::Precipitation, time, lat, lon); break;
    default: break;
    }
}

// Wind and current count as available when both components are there, since one alone gives
// neither speed nor direction. Waves need just the height here; their direction has a number of
// its own, 0x502.
bool Available(const TGribForecast* f, int32_t param)
{
    if (!f) return false;
    switch (param) {
    case 0x101: case 0x103: return f->Has(TGribField::Pressure);
    case 0x201: return f->Has(TGribField::WindU) && f->Has(TGribField::WindV);
    case 0x301: return f->Has(TGribField::Temperature);
    case 0x401: return f->Has(TGribField::CurrentU) && f->Has(TGribField::CurrentV);
    case 0x501: return f->Has(TGribField::WaveHeight);
    case 0x502: return f->Has(TGribField::WaveDirection);
    case 0x701: return f->Has(TGribField::Precipitation);
    default: return false;
    }
}

// Connection list for event receivers, keyed by cookie. The pointers are neither owned nor
// counted, so a receiver must call Unadvise before it is destroyed.
template <class Sink>
class TSinks {
public:
    HRESULT Advise(Sink* sink, uint32_t* cookie)
    {
        if (!sink || !cookie) return E_POINTER;
        // The counter is raised before use: the first cookie is 1, which leaves 0 free for a
        // caller to mean "not connected".
        sinks_[++next_] = sink;
        *cookie = next_;
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) { return sinks_.erase(cookie) ? S_OK : CONNECT_E_NOCONNECTION; }
    // Walks the copy but looks each cookie up in the live map, so a receiver removed by an earlier
    // one in the same round is skipped. One that connects during the round is first told in the
    // next.
    template <class F>
    void Each(F f)
    {
        const auto copy = sinks_;  // a sink may disconnect while it is told
        for (auto& [c, s] : copy)
            if (sinks_.count(c)) f(s);
    }

private:
    std::map<uint32_t, Sink*> sinks_;
    uint32_t next_ = 0;
};

// --- the client: layers drawn into a chart view -------------------------------------------------

class TWeatherClientImpl : public ICMWeatherClient {
public:
    explicit TWeatherClientImpl(std::shared_ptr<TForecastState> state) : state_(std::move(state)) {}
    // A call sets one thing: the projection or the device transform, so a client needs two calls
    // before Draw accepts it. A null pointer clears both. The objects are not owned and must stay
    // alive until they are replaced or cleared.
    HRESULT InitGeo(TWeatherGeoObject object) override
    {
        if (std::holds_alternative<std::nullptr_t>(object)) {
            projection_ = nullptr;
            transform_ = nullptr;
        } else if (auto* p = std::get_if<const GeoProjection*>(&object)) {
            projection_ = *p;
        } else if (auto* t = std::get_if<const GeoDeviceTransform*>(&object)) {
            transform_ = *t;
        }
        return S_OK;
    }
    // An index out of range is pulled to the nearest end and is no error; a value of another type
    // is refused. Sinks hear of it just when the index really changes, so setting the same one
    // again causes no redraw.
    HRESULT put_Property(int32_t id, const TWeatherVariant& value) override
    {
        if (id != WEATHER_CLIENT_PROPERTY_ActivePrediction) return E_INVALIDARG;
        const int32_t* index = std::get_if<int32_t>(&value);
        if (!index) return E_INVALIDARG;
        // The inner max covers the case without a forecast: Count() - 1 would be -1, and
        // std::clamp is undefined when its upper bound is below the lower. With 13 predictions, 99
        // becomes 12.
        const int32_t clamped = std::clamp(*index, 0, std::max(0, state_->Count() - 1));
        if (clamped != active_) {
            active_ = clamped;
            Changed();
        }
        return S_OK;
    }
    HRESULT get_Property(int32_t id, TWeatherVariant* value) override
    {
        if (!value) return E_POINTER;
        switch (id) {
        case WEATHER_CLIENT_PROPERTY_Smooth: *value = state_->smooth; return S_OK;
        case WEATHER_CLIENT_PROPERTY_PredictionsCount: *value = state_->Count(); return S_OK;
        case WEATHER_CLIENT_PROPERTY_ActivePrediction: *value = active_; return S_OK;
        case WEATHER_CLIENT_PROPERTY_Ready: *value = int32_t{1}; return S_OK;  // drawn on demand
        default: return E_INVALIDARG;
        }
    }
    // Parameter 0 switches the whole list below at once. Other numbers are stored without a check;
    // Draw tests for the ones it knows, so an unknown number draws nothing.
    HRESULT ShowParam(int32_t param, int32_t show) override
    {
        static const int32_t all[] = {0x101, 0x103, 0x201, 0x301, 0x401, 0x501, 0x502, 0x701};
        if (param == 0) {
            for (int32_t p : all) Set(p, show != 0);
        } else {
            Set(param, show != 0);
        }
        Changed();
        return S_OK;
    }
    HRESULT Draw(QPainter* dc, int32_t) override;
    // Reads at the client's active prediction, where the tool's method of the same name takes the
    // prediction as an argument. Null outputs are skipped, and the third value has no use for
    // these parameters.
    HRESULT GetValuesInPoint(int32_t param, double lat, double lon, double* v1, double* v2, double* v3) override
    {
        if (!state_->forecast || state_->Count() == 0) return E_FAIL;
        double a = 0, b = 0;
        ValuesAt(*state_->forecast, param, state_->TimeOf(active_), lat, lon, &a, &b);
        if (v1) *v1 = ToKit(a);
        if (v2) *v2 = ToKit(b);
        if (v3) *v3 = kWeatherKitNoValue;
        return S_OK;
    }
    HRESULT Advise(_ICMWeatherClientEvents* sink, uint32_t* cookie) override { return sinks_.Advise(sink, cookie); }
    HRESULT Unadvise(uint32_t cookie) override { return sinks_.Unadvise(cookie); }

    // The tool loaded another forecast.
    void ForecastChanged()
    {
        // The new forecast may have fewer predictions than the old one. The index is kept where it
        // can be, not the time: index 5 stays 5 even if the forecast now starts later.
        active_ = std::clamp(active_, 0, std::max(0, state_->Count() - 1));
        Changed();
    }

private:
    void Set(int32_t param, bool on)
    {
        if (on) shown_.insert(param);
        else shown_.erase(param);
    }
    // Draws nothing itself; it tells the sinks that the picture is out of date, and Draw works
    // from the state it finds when it is called.
    void Changed()
    {
        sinks_.Each([](_ICMWeatherClientEvents* s) { s->ViewChanged(1); });
    }
    bool Shown(int32_t p) const { return shown_.count(p) != 0; }
    // Needs both projection_ and transform_, which Draw has checked. Longitudes of the 0..360
    // custom are folded, 350 becoming -10, and latitude is held to 89.5 degrees because a
    // projection may run to infinity at the pole.
    bool ToDevice(double lat, double lon, QPointF* out) const
    {
        const GeoPoint g{deg2nrm(lon > 180 ? lon - 360 : lon), deg2nrm(std::clamp(lat, -89.5, 89.5))};
        const ProjPointF d = transform_->ProjectionToDeviceF(projection_->MapToProjectionF(g));
        // Positions that are not finite or lie more than a million pixels out are refused and *out
        // is left alone, which keeps absurd coordinates out of the painter's paths.
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || std::abs(d.x) > 1e6 || std::abs(d.y) > 1e6) return false;
        *out = QPointF(d.x, d.y);
        return true;
    }
    // The points of a grid within reach of the view, with their device positions: made once per
    // grid and drawing.
    struct TInView {
        // One entry per grid point, in grid order. The flags also serve as the mask passed to
        // ValuesOn, and a position in at means something just where its flag is set.
        std::vector<uint8_t> near;
        std::vector<QPointF> at;
    };
    const TInView& InView(const TGribGeometry& g, const QRectF& area);
    // The grid a field is drawn on at a time: that of its step at or before the time.
    static const TGribGeometry* GridOf(const TGribForecast& f, TGribField field, double time);
    void DrawContours(QPainter& p, const TGribGeometry& g, const std::vector<float>& v, double interval, double scale,
                      double offset, const QColor& colour, const QRectF& area);
    void DrawArrowField(QPainter& p, const TGribGeometry& g, int32_t param, double time, const QRectF& area);
    void DrawWindBarbs(QPainter& p, const TGribGeometry& g, double time, const QRectF& area);
    void DrawPrecipitation(QPainter& p, const TGribGeometry& g, const std::vector<float>& v, const QRectF& area);
    void DrawExtremes(QPainter& p, const TGribGeometry& g, const std::vector<float>& v, const QRectF& area);
    void DrawStorms(QPainter& p, const QRectF& area);
    void Label(QPainter& p, QPointF at, const QString& text, const QColor& colour);

    // Shared with the tool and its other clients, so a client still has a valid state after the
    // tool is gone.
    std::shared_ptr<TForecastState> state_;
    const GeoProjection* projection_ = nullptr;
    const GeoDeviceTransform* transform_ = nullptr;
    std::set<int32_t> shown_;
    int32_t active_ = 0;
    TSinks<_ICMWeatherClientEvents> sinks_;
    // Keyed by the address of the geometry. Entries of a std::map stay where they are when others
    // are added, so the references InView returns hold until Draw clears the map.
    std::map<const TGribGeometry*, TInView> inView_;  // for the drawing under way
};

namespace {

constexpr double kZeroCelsius = 273.15;
constexpr double kSymbolSpacing = 40;  // pixels between wind, wave and current symbols
constexpr double kMaxLevelsInACell = 50;

// The points spread over the view about a symbol's room apart: every so many rows, and in each
// row every so many points, counted from the point nearest the view's middle, by how far apart
// the points lie on the screen.
std::vector<int64_t> SymbolPoints(const TGribGeometry& g, const std::vector<uint8_t>& near, const std::vector<QPointF>& at,
                                  const QRectF& area)
{
    // The search compares squared distances, which gives the same nearest point without a square
    // root. If it stays -1, no grid point is in view and there are no symbols.
    int64_t middle = -1;
    double best = INFINITY;
    for (size_t k = 0; k < near.size(); ++k) {
        if (!near[k]) continue;
        const QPointF d = at[k] - area.center();
        if (const double distance = QPointF::dotProduct(d, d); distance < best)
            best = distance, middle = static_cast<int64_t>(k);
    }
    if (middle < 0) return {};
    auto strideFor = [](double pixels) {
        // Points 12 pixels apart give ceil(40 / 12) = 4, hence a symbol every 48 pixels. A
        // distance of 0 means "not known" and gives a stride of 1, which also avoids dividing by
        // zero.
        return pixels > 0 ? std::max<int64_t>(1, static_cast<int64_t>(std::ceil(kSymbolSpacing / pixels))) : 1;
    };
    auto pixels = [&](int64_t a, int64_t b) {
        const auto i = static_cast<size_t>(a), j = static_cast<size_t>(b);
        // A point out of view has no real position, only the default one, so measuring to it would
        // give a false distance; 0 marks the pair as unusable.
        return near[i] && near[j] ? std::hypot(at[i].x() - at[j].x(), at[i].y() - at[j].y()) : 0.0;
    };
    // Along a row: the pixels between a point of the row in view and the next one.
    auto alongStride = [&](int32_t row) -> int64_t {
        for (int64_t k = g.rowStart[row]; k + 1 < g.rowStart[row + 1]; ++k)
            if (const double d = pixels(k, k + 1); d > 0) return strideFor(d);
        return 1;
    };
    const int32_t middleRow = g.RowOf(middle);
    const int64_t middleColumn = middle - g.rowStart[middleRow];
    const int32_t nextRow = middleRow + 1 < g.Rows() ? middleRow + 1 : middleRow - 1;
    // Rows may differ in length, so the matching column is found by proportion: column 30 in a row
    // of 120 goes with 30 * 80 / 120 = 20 in a row of 80. The min keeps it within the row.
    const int64_t below = g.rowStart[nextRow] + std::min(g.RowLength(nextRow) - 1,
                                                         middleColumn * g.RowLength(nextRow) / g.RowLength(middleRow));
    const int64_t rowStride = strideFor(pixels(middle, below));
    const int64_t plainStride = alongStride(middleRow);
    std::vector<int64_t> points;
    for (int32_t row = 0; row < g.Rows(); ++row) {
        // Above the middle the difference is negative, and so is the C++ remainder, but it is
        // still 0 at the multiples; testing for 0 therefore works on both sides of the middle row.
        if ((row - middleRow) % rowStride != 0) continue;
        const int64_t stride = g.Plain() ? plainStride : alongStride(row);
        // In a plain grid the same columns are picked in each chosen row, so the symbols stand in
        // straight lines through the middle. Where rows differ, columns do not match up, and
        // counting starts at the row's first point.
        const int64_t anchor = g.Plain() ? middleColumn : 0;
        for (int64_t k = g.rowStart[row]; k < g.rowStart[row + 1]; ++k)
            if ((k - g.rowStart[row] - anchor) % stride == 0 && near[static_cast<size_t>(k)] && area.contains(at[k]))
                points.push_back(k);
    }
    return points;
}

// A cell that spans more than half the view joins the two ends of a grid that runs round the
// earth across the far side: not drawn.
bool Drawable(const QPointF* corners, int count, const QRectF& area)
{
    // Here bottom is the smallest y and top the largest, while top() of a QRectF is its smallest
    // y. The overlap test below therefore compares the cell's largest y with area.top() and its
    // smallest with area.bottom().
    double left = corners[0].x(), right = left, bottom = corners[0].y(), top = bottom;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, corners[i].x());
        right = std::max(right, corners[i].x());
        bottom = std::min(bottom, corners[i].y());
        top = std::max(top, corners[i].y());
    }
    return right - left < area.width() / 2 && top - bottom < area.height() / 2 && right >= area.left() &&
           left <= area.right() && top >= area.top() && bottom <= area.bottom();
}

}  // namespace

const TWeatherClientImpl::TInView& TWeatherClientImpl::InView(const TGribGeometry& g, const QRectF& area)
{
    // Several layers may share a grid within one drawing; the first to ask pays for the projection
    // and the others find the entry here.
    auto found = inView_.find(&g);
    if (found != inView_.end()) return found->second;
    TInView& view = inView_[&g];
    const auto count = static_cast<size_t>(g.Count());
    view.near.assign(count, 0);
    view.at.assign(count, QPointF());
    // The view's reach in latitude and longitude, from points along its edges, widened by a few
    // grid steps so that the cells across its edges are whole.
    double south = 90, north = -90, west = 0, east = 0;
    // West and east are kept as offsets from the longitude at the view's centre, not as
    // longitudes, so a view across 180 degrees needs no special case.
    const ProjPointF centreProjection = transform_->DeviceToProjectionF({area.center().x(), area.center().y()});
    const double centreLon = nrm2deg(projection_->ProjectionToMapF(centreProjection).x);
    const QPointF corners[4] = {area.topLeft(), area.topRight(), area.bottomRight(), area.bottomLeft()};
    double lon = centreLon;
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < 16; ++k) {
            // Sixteen points per side, 64 round the view, each side stopping short of the corner
            // where the next begins. Corners alone would not do: in a curved projection an edge
            // can reach further north or south between them.
            const QPointF d = corners[side] + (corners[(side + 1) % 4] - corners[side]) * (k / 16.0);
            const GeoPoint m = projection_->ProjectionToMapF(transform_->DeviceToProjectionF({d.x(), d.y()}));
            south = std::min(south, nrm2deg(m.y));
            north = std::max(north, nrm2deg(m.y));
            // The remainder is the shortest way round: from 179 to -179 it is 2, so the running
            // longitude goes on to 181 rather than jumping back by 358.
            lon += std::remainder(nrm2deg(m.x) - lon, 360.0);  // unwrapped along the edge: each step is short
            west = std::min(west, lon - centreLon);
            east = std::max(east, lon - centreLon);
        }
    // A grid spaced 0.5 degrees gets 2.5 * 0.5 + 0.1 = 1.35 degrees on each side.
    const double margin = 2.5 * g.Spacing() + 0.1;
    south -= margin;
    north += margin;
    // A view that reaches the projection's limit takes in everything up to the pole, since its
    // edge cannot report a latitude beyond that limit.
    if (north >= kProjectionLatitudeLimit) north = 90;
    if (south <= -kProjectionLatitudeLimit) south = -90;
    // Meridians draw together towards the poles, so the same margin on the ground spans more
    // degrees of longitude: at 60 degrees the cosine is 0.5 and the margin doubles. The two bounds
    // hold the factor to 50 at most.
    const double stretch = 1.0 / std::max(0.02, std::cos(std::min(89.0, std::max(std::abs(south), std::abs(north))) * M_PI / 180));
    west -= margin * stretch;
    east += margin * stretch;
    const bool allRound = east - west >= 360;
    auto within = [&](double dl) { return dl >= west && dl <= east; };
    for (size_t k = 0; k < count; ++k) {
        const double la = g.lat[k], lo = g.lon[k];
        if (la < south || la > north) continue;
        // The difference lies within -180..180, but the unwrapped view may reach past that, so it
        // is also tried a full turn either way. With west at -200, a point at 170 is found as
        // -190.
        const double dl = std::remainder(lo - centreLon, 360.0);
        if (!allRound && !within(dl) && !within(dl + 360) && !within(dl - 360)) continue;
        // ToDevice has the last word: a point inside the reach that cannot be placed on the screen
        // stays unmarked.
        view.near[k] = ToDevice(la, lo, &view.at[k]);
    }
    return view;
}

// Relies on the steps being in order of time, because the last one that qualifies wins. A time
// before the first step gets the first step's grid, and a field without steps gets null. The
// geometry belongs to the forecast, which must outlive the pointer.
const TGribGeometry* TWeatherClientImpl::GridOf(const TGribForecast& f, TGribField field, double time)
{
    const auto& steps = f.Steps(field);
    if (steps.empty()) return nullptr;
    const TGribStep* chosen = &steps.front();
    for (const TGribStep& s : steps)
        if (s.time <= time + 1e-7) chosen = &s;
    return chosen->grid.geometry.get();
}

namespace {

// Where a label's text begins, and the light ground it stands on, about its point with y down.
struct TLabelPlace {
    QPointF origin;
    QRectF ground;
};

// Measures with the painter's current font, so the font has to be set first. DrawExtremes calls it
// ahead of Label to learn the room a mark will take, and both must see the same font.
TLabelPlace LabelPlace(const QPainter& p, const QString& text)
{
    const QRectF box = p.fontMetrics().boundingRect(text);
    // The origin is the start of the baseline: half the width to the left and a third of the
    // height down, which puts the text about its point. A box 18 wide and 12 high gives (-9, 4).
    const QPointF origin(-box.width() / 2, box.height() / 3);
    return {origin, box.translated(origin).adjusted(-1.5, -0.5, 1.5, 0.5)};
}

}  // namespace

void TWeatherClientImpl::Label(QPainter& p, QPointF at, const QString& text, const QColor& colour)
{
    const TLabelPlace place = LabelPlace(p, text);
    // The shift, the flip and the pen change all end at restore, so a caller can place labels in a
    // loop without setting its own state again.
    p.save();
    p.translate(at);
    p.scale(1, -1);  // the chart mapping has y up; text reads the right way round
    // On a light ground of its own, so that a line through it or a symbol under it leaves it readable.
    p.fillRect(place.ground, QColor(255, 255, 255, 190));
    p.setPen(colour);
    p.drawText(place.origin, text);
    p.restore();
}

void TWeatherClientImpl::DrawContours(QPainter& p, const TGribGeometry& g, const std::vector<float>& v, double interval,
                                      double scale, double offset, const QColor& colour, const QRectF& area)
{
    // Each cell whose corners all have a value, level by level: its crossings along its edges
    // joined in pairs. A cell with a corner missing has no line; none is guessed along a hole.
    const TInView& view = InView(g, area);
    // The key is a whole number, the value divided by the interval, so that pieces of one line
    // from different cells meet under one key without comparing floating-point values.
    std::map<int64_t, QPainterPath> paths;  // by level number
    std::map<int64_t, QPointF> labels;
    // Labels begin at least 30 pixels inside the view, so that its edge does not cut them.
    const QRectF inner = area.adjusted(30, 30, -30, -30);
    g.ForEachCell([&](const int64_t* corner, int n) {
        double c[4];
        QPointF d[4];
        double lo = INFINITY, hi = -INFINITY;
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<size_t>(corner[i]);
            // The return leaves this cell only; ForEachCell goes on with the next.
            if (!view.near[k] || !std::isfinite(v[k])) return;
            // Brings the stored unit to the one drawn: 101325 Pa * 0.01 = 1013.25 hPa, or 283.15 K
            // - 273.15 = 10 degrees Celsius.
            c[i] = v[k] * scale + offset;
            d[i] = view.at[k];
            lo = std::min(lo, c[i]);
            hi = std::max(hi, c[i]);
        }
        // A cell across more levels than weather makes holds a value that stands for none (a
        // missing value the file does not mark): its lines would stack along the hole's edge.
        if (!Drawable(d, n, area) || (hi - lo) / interval > kMaxLevelsInACell) return;
        // With corners from 1009.3 to 1017.2 and an interval of 4, the count starts at ceil(252.3)
        // = 253, which is 1012, goes on to 1016 and stops before 1020.
        for (int64_t level = static_cast<int64_t>(std::ceil(lo / interval)); level * interval <= hi; ++level) {
            const double value = level * interval;
            QPointF cross[4];
            int found = 0;
            for (int e = 0; e < n; ++e) {
                const int f = (e + 1) % n;
                // A corner exactly on the level counts as above it. Going round the closed cell
                // the side then changes an even number of times, 0, 2 or 4, so the crossings pair
                // up. It also means the two ends differ, and the division below is never by zero.
                if ((c[e] < value) == (c[f] < value)) continue;
                // The crossing is placed by linear interpolation: between 1010 and 1014 the level
                // 1012 lies at t = 0.5. The neighbouring cell finds the same point on the shared
                // edge, which is what joins the pieces into a line.
                const double t = (value - c[e]) / (c[f] - c[e]);
                cross[found++] = d[e] + (d[f] - d[e]) * t;
            }
            // Four crossings mean that high and low corners alternate; they are joined in edge
            // order, first with second and third with fourth.
            for (int k = 0; k + 1 < found; k += 2) {
                QPainterPath& path = paths[level];
                path.moveTo(cross[k]);
                path.lineTo(cross[k + 1]);
                // One label for a level, at the first suitable crossing in cell order, however
                // many separate lines the level has.
                if (!labels.count(level) && inner.contains(cross[k])) labels[level] = cross[k];
            }
        }
    });
    p.setPen(QPen(colour, 1.2));
    QFont font = p.font();
    font.setPointSize(7);
    p.setFont(font);
    for (const auto& [level, path] : paths) p.drawPath(path);
    // Drawn after the lines of all levels, so that the light ground of a label lies over them.
    for (const auto& [level, at] : labels) Label(p, at, QString::number(level * interval, 'f', 0), colour);
}

void TWeatherClientImpl::DrawExtremes(QPainter& p, const TGribGeometry& g, const std::vector<float>& v, const QRectF& area)
{
    // A high has only lower neighbours, a low only higher ones; a point next to a missing value,
    // beyond the view or on the grid's edge is neither.
    const TInView& view = InView(g, area);
    // The flags record what has been ruled out. A point starts as a possible high and low, and the
    // cells around it strike out what their other corners disprove.
    enum : uint8_t { kNotHigh = 1, kNotLow = 2, kUnsure = 4 };
    std::vector<uint8_t> state(v.size(), 0);
    g.ForEachCell([&](const int64_t* corner, int n) {
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const auto a = static_cast<size_t>(corner[i]), b = static_cast<size_t>(corner[j]);
                if (!view.near[a] || !view.near[b] || !std::isfinite(v[a]) || !std::isfinite(v[b])) {
                    state[a] |= kUnsure;
                    state[b] |= kUnsure;
                    continue;
                }
                // Equal values satisfy both lines and strike out both roles for both points, so a
                // flat area gets no mark, not a crowd of them.
                if (v[a] >= v[b]) state[b] |= kNotHigh, state[a] |= kNotLow;
                if (v[b] >= v[a]) state[a] |= kNotHigh, state[b] |= kNotLow;
            }
    });
    struct TExtreme {
        size_t k;
        bool high;
    };
    std::vector<TExtreme> extremes;
    for (size_t k = 0; k < v.size(); ++k) {
        if (!view.near[k] || !std::isfinite(v[k]) || (state[k] & kUnsure) || g.OnEdge(static_cast<int64_t>(k))) continue;
        const bool high = !(state[k] & kNotHigh), low = !(state[k] & kNotLow);
        if ((high || low) && area.contains(view.at[k])) extremes.push_back({k, high});
    }
    // A mark that would cover one already drawn is left out: the strongest go first, a high
    // or a low by how far it stands from the standard pressure at sea level, so that the deepest
    // lows and the highest highs stay. Ties keep the grid's order, the same at every redraw.
    constexpr double kStandardPressure = 101325;  // Pa
    // The values are still in Pa here. A low of 98000 stands 3325 off and a high of 102500 stands
    // 1175 off, so the low is placed first.
    std::stable_sort(extremes.begin(), extremes.end(), [&](const TExtreme& a, const TExtreme& b) {
        return std::fabs(v[a.k] - kStandardPressure) > std::fabs(v[b.k] - kStandardPressure);
    });
    QFont font = p.font();
    font.setPointSize(14);
    font.setBold(true);
    p.setFont(font);
    TakenPlaces taken;
    for (const TExtreme& e : extremes) {
        const QString text = e.high ? QStringLiteral("H") : QStringLiteral("L");
        // The ground is placed with y down about the point, the chart has y up.
        const QRectF ground = LabelPlace(p, text).ground;
        const QPointF at = view.at[e.k];
        // Turns the ground upside down to match the chart: about a point at y = 100, a ground from
        // -12 to 5 with y down covers 95 to 112 with y up. The edges swap places, bottom giving
        // the lower bound.
        const DeclutterBox box{static_cast<float>(at.x() + ground.left()), static_cast<float>(at.y() - ground.bottom()),
                               static_cast<float>(at.x() + ground.right()), static_cast<float>(at.y() - ground.top()),
                               std::nullopt};
        if (taken.TakeIfFree(box)) Label(p, at, text, e.high ? QColor(0, 0, 160) : QColor(160, 0, 0));
    }
}

void TWeatherClientImpl::DrawWindBarbs(QPainter& p, const TGribGeometry& g, double time, const QRectF& area)
{
    const TGribForecast& f = *state_->forecast;
    const TInView& view = InView(g, area);
    const std::vector<int64_t> points = SymbolPoints(g, view.near, view.at, area);
    // The mask asks for values at the chosen points alone. The results are still indexed by grid
    // point, as is the mask, not by position in points.
    std::vector<uint8_t> wanted(view.near.size(), 0);
    for (int64_t k : points) wanted[static_cast<size_t>(k)] = 1;
    const std::vector<float> east = f.ValuesOn(TGribField::WindU, time, g, &wanted);
    const std::vector<float> northward = f.ValuesOn(TGribField::WindV, time, g, &wanted);
    p.setPen(QPen(QColor(20, 20, 20), 1.2));
    p.setBrush(QColor(20, 20, 20));
    for (int64_t k : points) {
        const double u = east[static_cast<size_t>(k)], w = northward[static_cast<size_t>(k)];
        const double lat = g.lat[static_cast<size_t>(k)], lon = g.lon[static_cast<size_t>(k)];
        const QPointF d = view.at[static_cast<size_t>(k)];
        QPointF north;
        // A second point 0.01 degrees further north is projected to find which way north runs on
        // the screen at this spot; it differs from place to place in a curved projection or on a
        // turned chart.
        if (!std::isfinite(u) || !std::isfinite(w) || !ToDevice(std::min(lat + 0.01, 89.5), lon, &north)) continue;
        // Metres per second to knots, with 1852 metres to the nautical mile: 10 m/s is about 19.4
        // knots.
        const double knots = std::hypot(u, w) * 3600.0 / 1852.0;
        // The staff points to where the wind comes from; screen north may be turned.
        const double northAngle = std::atan2(north.y() - d.y(), north.x() - d.x());
        const double toward = std::atan2(w, u);  // direction the air moves, east = 0
        // For air moving due north, toward is 90 degrees, the bracket is 0, and the half turn
        // sends the staff to screen south, where that wind comes from.
        const double from = northAngle + (toward - M_PI / 2) + M_PI;
        const QPointF dir(std::cos(from), std::sin(from));
        // The staff's direction turned a quarter to the left with y up; flags and feathers grow
        // out on this side.
        const QPointF side(-dir.y(), dir.x());
        const double length = 26;
        const QPointF tip = d + dir * length;
        p.drawLine(d, tip);
        // The bound matches the rounding below: 2.5 knots is the least that rounds up to 5, so
        // slower wind would have no feather, and a small open circle marks it instead. The brush
        // is emptied for the circle and set back for later flags.
        if (knots < 2.5) {
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(d, 3, 3);
            p.setBrush(QColor(20, 20, 20));
            continue;
        }
        // Rounded to the nearest 5 and then spent from the largest sign down: 67 knots becomes 65,
        // drawn as one flag, one long feather and one short one.
        int rest = static_cast<int>(std::lround(knots / 5.0)) * 5;
        // Signs are set from the tip inwards. For 65 knots the flag starts at 26, the long feather
        // at 18 and the short one at 14 pixels along the staff.
        double along = length;
        while (rest >= 50) {
            const QPointF base = d + dir * along;
            // The flag takes up 6 pixels of the staff and the next sign starts 8 further in, so 2
            // pixels stay free between them.
            QPolygonF flag{base, base + side * 10 + dir * -2, d + dir * (along - 6)};
            p.drawPolygon(flag);
            along -= 8;
            rest -= 50;
        }
        while (rest >= 10) {
            const QPointF base = d + dir * along;
            p.drawLine(base, base + side * 10 + dir * 3);
            along -= 4;
            rest -= 10;
        }
        if (rest >= 5) {
            const QPointF base = d + dir * along;
            p.drawLine(base, base + side * 5 + dir * 1.5);
        }
    }
    p.setBrush(Qt::NoBrush);
}

void TWeatherClientImpl::DrawArrowField(QPainter& p, const TGribGeometry& g, int32_t param, double time, const QRectF& area)
{
    const TGribForecast& f = *state_->forecast;
    const TInView& view = InView(g, area);
    const std::vector<int64_t> points = SymbolPoints(g, view.near, view.at, area);
    std::vector<uint8_t> wanted(view.near.size(), 0);
    for (int64_t k : points) wanted[static_cast<size_t>(k)] = 1;
    // Anything but 0x501 is treated as current; Draw passes 0x401 for it.
    const bool waves = param == 0x501;
    const std::vector<float> first =
        f.ValuesOn(waves ? TGribField::WaveHeight : TGribField::CurrentU, time, g, &wanted);
    const std::vector<float> second =
        f.ValuesOn(waves ? TGribField::WaveDirection : TGribField::CurrentV, time, g, &wanted);
    p.setPen(QPen(waves ? QColor(0, 90, 170) : QColor(0, 130, 110), 1.5));
    for (int64_t k : points) {
        const double v1 = first[static_cast<size_t>(k)], v2 = second[static_cast<size_t>(k)];
        const double lat = g.lat[static_cast<size_t>(k)], lon = g.lon[static_cast<size_t>(k)];
        const QPointF d = view.at[static_cast<size_t>(k)];
        QPointF north;
        // Height without direction, or one current component alone: no arrow.
        if (!std::isfinite(v1) || !std::isfinite(v2) || !ToDevice(std::min(lat + 0.01, 89.5), lon, &north)) continue;
        const double northAngle = std::atan2(north.y() - d.y(), north.x() - d.x());
        double angle = 0, length = 0;
        if (waves) {
            // A bearing runs clockwise while the screen angle runs the other way, hence the minus.
            // Waves from 270 degrees with north straight up: 90 - 450 = -360, an arrow pointing
            // east.
            angle = northAngle - (v2 + 180.0) * M_PI / 180.0;  // waves travel away from where they come
            // A height of 2 gives 16 pixels. From 8 on the length stays at 40, the spacing of the
            // symbols, so that high seas do not run into each other.
            length = 8 + std::min(v1, 8.0) * 4;
        } else {
            // Current components already say where the water goes, so no half turn is added. A
            // speed of 1 gives 18 pixels, and from 3 on the length stays at 38.
            angle = northAngle + std::atan2(v2, v1) - M_PI / 2;
            length = 8 + std::min(std::hypot(v1, v2), 3.0) * 10;
        }
        const QPointF dir(std::cos(angle), std::sin(angle));
        // The arrow is centred on its grid point, unlike the wind staff, which starts there.
        const QPointF tail = d - dir * (length / 2), head = d + dir * (length / 2);
        p.drawLine(tail, head);
        const QPointF side(-dir.y(), dir.x());
        p.drawLine(head, head - dir * 5 + side * 3);
        p.drawLine(head, head - dir * 5 - side * 3);
    }
}

void TWeatherClientImpl::DrawPrecipitation(QPainter& p, const TGribGeometry& g, const std::vector<float>& v, const QRectF& area)
{
    // A wash over each cell by its mean rate: light to stronger green-blue (white is none).
    const TInView& view = InView(g, area);
    static const QColor shades[] = {QColor(215, 245, 215), QColor(170, 230, 190), QColor(120, 200, 220),
                                    QColor(80, 140, 230)};
    // No outline, otherwise the grid itself would show through the wash.
    p.setPen(Qt::NoPen);
    g.ForEachCell([&](const int64_t* corner, int n) {
        QPointF d[4];
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<size_t>(corner[i]);
            if (!view.near[k] || !std::isfinite(v[k])) return;
            sum += v[k];
            d[i] = view.at[k];
        }
        const double rate = sum / n;
        // A mean under 0.1 stays unpainted. Corners of 0, 0, 1 and 3 have a mean of 1, which falls
        // between 0.5 and 2 and takes the second shade.
        if (rate < 0.1 || !Drawable(d, n, area)) return;
        p.setBrush(shades[rate < 0.5 ? 0 : rate < 2 ? 1 : rate < 5 ? 2 : 3]);
        p.drawPolygon(d, n);
    });
    p.setBrush(Qt::NoBrush);
}

void TWeatherClientImpl::DrawStorms(QPainter& p, const QRectF& area)
{
    p.setPen(QPen(QColor(200, 0, 0), 2));
    QFont font = p.font();
    font.setPointSize(8);
    p.setFont(font);
    for (const TStormTrack& storm : state_->storms.storms) {
        QPointF previous;
        // True while previous holds a usable position. A point that cannot be placed breaks the
        // track, so no line is drawn from before the gap to after it.
        bool have = false;
        for (const TStormPoint& point : storm.points) {
            QPointF d;
            if (!ToDevice(point.lat, point.lon, &d)) {
                have = false;
                continue;
            }
            // A step as wide as the view is taken for a track that leaves at one side of the world
            // and comes back at the other; joining the two would draw a line right across the
            // chart.
            if (have && QRectF(previous, d).normalized().intersects(area) && std::abs(d.x() - previous.x()) < area.width())
                p.drawLine(previous, d);
            p.drawEllipse(d, 3, 3);
            previous = d;
            have = true;
        }
        // The name stands at the last point of the track, 12 pixels above it since y runs up, and
        // is left out if that point could not be placed or lies outside the view.
        if (have && area.contains(previous)) Label(p, previous + QPointF(0, 12), QString::fromStdString(storm.name), QColor(200, 0, 0));
    }
}

HRESULT TWeatherClientImpl::Draw(QPainter* dc, int32_t)
{
    // Not having been given a projection and a transform is an error, but having nothing to show
    // is not. Without a forecast the storms are not drawn either.
    if (!dc || !projection_ || !transform_) return E_UNEXPECTED;
    if (!state_->forecast || state_->Count() == 0 || shown_.empty()) return S_OK;
    const TGribForecast& f = *state_->forecast;
    const double time = state_->TimeOf(active_);
    // The painter's device in chart coordinates (origin at the centre, y up).
    const QRectF area = dc->transform().inverted().mapRect(QRectF(0, 0, dc->device()->width(), dc->device()->height()));
    // Device positions go out of date as soon as the chart moves, and a new forecast could have a
    // geometry at an address used before, so nothing is carried over from an earlier drawing.
    inView_.clear();
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, true);
    // The order is the stacking: the wash lies at the bottom, then lines and pressure marks, then
    // arrows, with the wind on top. Each layer passes its view mask to ValuesOn, so values are
    // asked for near the view only.
    if (Shown(0x701))
        if (const TGribGeometry* g = GridOf(f, TGribField::Precipitation, time))
            DrawPrecipitation(*dc, *g, f.ValuesOn(TGribField::Precipitation, time, *g, &InView(*g, area).near), area);
    if (Shown(0x301))
        if (const TGribGeometry* g = GridOf(f, TGribField::Temperature, time))
            // Isotherms every 2 degrees Celsius, labelled in Celsius.
            DrawContours(*dc, *g, f.ValuesOn(TGribField::Temperature, time, *g, &InView(*g, area).near), 2.0, 1.0,
                         -kZeroCelsius, QColor(190, 0, 190), area);
    if (Shown(0x101) || Shown(0x103))
        if (const TGribGeometry* g = GridOf(f, TGribField::Pressure, time)) {
            // Isobars and the high and low marks use the same values, so they are worked out once
            // for both.
            const auto values = f.ValuesOn(TGribField::Pressure, time, *g, &InView(*g, area).near);
            if (Shown(0x101)) DrawContours(*dc, *g, values, 4.0, 0.01, 0.0, QColor(40, 40, 40), area);  // hPa
            if (Shown(0x103)) DrawExtremes(*dc, *g, values, area);
        }
    // Tracks are drawn whole, whatever prediction is active.
    if (Shown(0x101)) DrawStorms(*dc, area);  // storms belong with the pressure chart
    if (Shown(0x501))
        if (const TGribGeometry* g = GridOf(f, TGribField::WaveHeight, time)) DrawArrowField(*dc, *g, 0x501, time, area);
    // The first component decides the grid; DrawArrowField then takes the values of both
    // components on it.
    if (Shown(0x401))
        if (const TGribGeometry* g = GridOf(f, TGribField::CurrentU, time)) DrawArrowField(*dc, *g, 0x401, time, area);
    if (Shown(0x201))
        if (const TGribGeometry* g = GridOf(f, TGribField::WindU, time)) DrawWindBarbs(*dc, *g, time, area);
    dc->restore();
    inView_.clear();
    return S_OK;
}

// --- the tool ------------------------------------------------------------------------------------

class TWeatherToolImpl : public ICMWeatherTool, public std::enable_shared_from_this<TWeatherToolImpl> {
public:
    explicit TWeatherToolImpl(const TWeatherSourceSettings& settings)
        : checker_(settings.checker, settings.checkSeconds)
    {
        limits_.maxFileBytes = settings.maxDownloadBytes;
    }
    // S_OK means that reading has begun, not that a forecast is there; its end is told through
    // Prepare. The list of parameters is not used. The tool must already be held by a shared_ptr,
    // because Load takes a weak pointer to it.
    HRESULT Initialize(const std::string& gribFile, const std::string& cycloneFile, const std::vector<int32_t>&,
                       int32_t maxSmooth) override
    {
        gribFile_ = gribFile;
        cycloneFile_ = cycloneFile;
        state_->smooth = std::clamp(maxSmooth, 1, 1440);
        std::string error;
        TStormBulletin storms;
        // Storms are an extra: a missing or damaged storm file is passed over and does not stop
        // the forecast from loading.
        if (ReadStormFile(cycloneFile, &storms, &error)) state_->storms = std::move(storms);
        return Load(gribFile) ? S_OK : E_ABORT;
    }
    HRESULT put_Property(int32_t, const TWeatherVariant&) override { return E_INVALIDARG; }
    HRESULT get_Property(int32_t id, TWeatherVariant* value) override
    {
        if (!value) return E_POINTER;
        const TGribForecast* f = state_->forecast.get();
        if (id == WEATHER_TOOL_PROPERTY_File_StartDate) return *value = f ? f->StartDate() : kWeatherKitNoValue, S_OK;
        if (id == WEATHER_TOOL_PROPERTY_File_FinishDate) return *value = f ? f->FinishDate() : kWeatherKitNoValue, S_OK;
        if (id == WEATHER_TOOL_PROPERTY_LastError) return *value = lastError_, S_OK;
        // The number packs two things: the property in the low 16 bits and the parameter in the
        // bits above. 0x201 shifted left by 16 plus the property asks whether wind is available.
        if ((id & 0xFFFF) == WEATHER_TOOL_PROPERTY_Param_Available) {
            *value = static_cast<int32_t>(Available(f, id >> 16) ? 1 : 0);
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT CreateClient(std::shared_ptr<ICMWeatherClient>* client) override
    {
        if (!client) return E_POINTER;
        // The client shares the state, while the tool remembers it weakly, so the caller alone
        // decides how long a client lives.
        auto made = std::make_shared<TWeatherClientImpl>(state_);
        clients_.push_back(made);
        *client = made;
        return S_OK;
    }
    HRESULT GetValuesInPoint(int32_t param, int32_t prediction, double lat, double lon, double* v1, double* v2,
                             double* v3) override
    {
        // A prediction out of range is refused here, where the client's property setter would pull
        // it into range.
        if (!state_->forecast || prediction < 0 || prediction >= state_->Count()) return E_INVALIDARG;
        double a = 0, b = 0;
        ValuesAt(*state_->forecast, param, state_->TimeOf(prediction), lat, lon, &a, &b);
        if (v1) *v1 = ToKit(a);
        if (v2) *v2 = ToKit(b);
        if (v3) *v3 = kWeatherKitNoValue;
        return S_OK;
    }
    HRESULT AttachUpdates(const std::shared_ptr<ICMWeatherUpdate>& update) override
    {
        if (!update) return S_FALSE;
        // The listener holds the tool weakly: the update object may outlive it, and a strong
        // pointer would keep the tool alive for as long as the listener is set.
        std::weak_ptr<TWeatherToolImpl> self = weak_from_this();
        update->SetDownloadListener([self](const std::string& path, std::shared_ptr<const TGribForecast> forecast) {
            if (auto tool = self.lock()) tool->Placed(path, std::move(forecast));
        });
        return S_OK;
    }
    HRESULT Advise(_ICMWeatherToolEvents* sink, uint32_t* cookie) override { return sinks_.Advise(sink, cookie); }
    HRESULT Unadvise(uint32_t cookie) override { return sinks_.Unadvise(cookie); }

    // A file the update object moved into place: a forecast it has read already, or storms.
    void Placed(const std::string& path, std::shared_ptr<const TGribForecast> forecast)
    {
        if (forecast) {
            // Ends a reading under way first; otherwise its later answer would replace the newer
            // forecast put in place here.
            Stop();
            Loaded(forecast, {});
            return;
        }
        // The ending alone decides, in lower case; a path of just ".xml" goes to Load like other
        // names. An unreadable storm file leaves the storms shown so far.
        if (path.size() > 4 && path.substr(path.size() - 4) == ".xml") {
            std::string error;
            TStormBulletin storms;
            if (ReadStormFile(path, &storms, &error)) state_->storms = std::move(storms);
        } else {
            // Returns before the forecast is ready. Clients are told now about what has changed so
            // far, and again by Loaded when the reading ends.
            Load(path);
        }
        Changed();
    }

private:
    // Starts reading a forecast file: the checker first, then the decoding in a worker thread.
    // false when the file is plainly of no use now. A file that cannot be used leaves the
    // forecast already loaded in place.
    bool Load(const std::string& path)
    {
        // Done even if the new file is then refused, so a failed request also cancels the reading
        // before it.
        Stop();
        std::string why;
        auto file = TGribSnapshot::Take(path, limits_.maxFileBytes, &why);
        if (!file) {
            // The message is kept for the LastError property; Prepare is not sent on this path, so
            // Initialize reports it by its result.
            lastError_ = "The forecast file " + path + " " + why;
            return false;
        }
        const uint64_t reading = ++reading_;
        std::weak_ptr<TWeatherToolImpl> self = weak_from_this();
        // The checker and the decoder get the same object, which the callback keeps alive in
        // between, so what was checked is what is decoded.
        checker_.Start(file, limits_.maxFileBytes, [this, self, path, reading, file](const TGribCheckResult& check) {
            // If this reading was number 5, another Load raises the counter to 7 and the answer is
            // ignored. The test is repeated after decoding, since a new request can come in during
            // either stage.
            if (reading != reading_) return;
            if (!check.ok) return Loaded(nullptr, "The forecast file " + path + " " + check.reason);
            DecodeForecastAway(file, limits_, self,
                               [this, path, reading](std::shared_ptr<const TGribForecast> forecast, const std::string& why) {
                                   if (reading != reading_) return;
                                   const std::string error = forecast ? std::string() : "The forecast file " + path + " " + why;
                                   Loaded(std::move(forecast), error);
                               });
        });
        return true;
    }
    void Stop()
    {
        // Raised before the checker is stopped, so that an answer arriving during the stop is
        // already out of date.
        ++reading_;
        checker_.Stop();
    }
    // The end of a reading: the new forecast in place, or why the file was refused.
    void Loaded(std::shared_ptr<const TGribForecast> forecast, std::string error)
    {
        // A null forecast leaves the old one in use, so a failed update does not blank the chart;
        // only the error text changes.
        if (forecast) state_->forecast = std::move(forecast);
        lastError_ = std::move(error);
        // Clients come before the tool's own sinks: by the time a sink acts on Prepare, their
        // active predictions have been fitted to the new forecast.
        Changed();
        sinks_.Each([](_ICMWeatherToolEvents* s) { s->Prepare(1, 1); });
    }
    void Changed()
    {
        for (auto& weak : clients_)
            if (auto c = weak.lock()) c->ForecastChanged();
    }

    std::shared_ptr<TForecastState> state_ = std::make_shared<TForecastState>();
    std::vector<std::weak_ptr<TWeatherClientImpl>> clients_;
    TSinks<_ICMWeatherToolEvents> sinks_;
    std::string gribFile_, cycloneFile_, lastError_;
    TGribLimits limits_;
    TGribChecker checker_;
    uint64_t reading_ = 0;  // the reading under way; an older one's answer is dropped
};

}  // namespace

std::shared_ptr<ICMWeatherTool> CreateWeatherTool(const TWeatherSourceSettings& settings)
{
    // It has to be make_shared: weak_from_this, used by Load and AttachUpdates, gives an empty
    // pointer for an object that no shared_ptr owns.
    return std::make_shared<TWeatherToolImpl>(settings);
}

void InstallWeatherKit(const TWeatherSourceSettings& settings)
{
    // The settings are captured by copy, because the factory calls these functions after this one
    // has returned and the reference may no longer be valid.
    WeatherKitFactory.createTool = [settings] { return CreateWeatherTool(settings); };
    WeatherKitFactory.createUpdate = [settings] { return CreateWeatherUpdate(settings); };
}
