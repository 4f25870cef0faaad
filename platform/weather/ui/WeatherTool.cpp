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

#include "platform/chartengine/Projection.h"
#include "platform/geodesy/cmgbase.h"
#include "platform/weather/ui/WeatherTools.h"

namespace {

constexpr qint64 kMaxStormFileBytes = 4 << 20;
constexpr size_t kMaxStorms = 200;
constexpr size_t kMaxStormPoints = 500;

double ToKit(double v) { return std::isfinite(v) ? v : kWeatherKitNoValue; }

double ParseTime(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) return 0;
    if (t.timeSpec() == Qt::LocalTime) t.setTimeSpec(Qt::UTC);  // no zone given: UTC
    return WeatherDateFromUnix(t.toSecsSinceEpoch());
}

}  // namespace

bool ReadStormFile(const std::string& path, TStormBulletin* bulletin, std::string* error)
{
    *bulletin = {};
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return *error = "The storm file cannot be opened.", false;
    if (file.size() > kMaxStormFileBytes) return *error = "The storm file is too large.", false;
    QXmlStreamReader xml(&file);
    TStormBulletin read;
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
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        const auto attributes = xml.attributes();
        if (name == QLatin1String("cyclones")) {
            inRoot = true;
            read.issued = ParseTime(attributes.value(QLatin1String("issued")).toString());
        } else if (name == QLatin1String("storm") && inRoot) {
            if (read.storms.size() >= kMaxStorms) return *error = "The storm file lists too many storms.", false;
            read.storms.push_back({attributes.value(QLatin1String("name")).toString().left(64).toStdString(), {}});
        } else if (name == QLatin1String("point") && !read.storms.empty()) {
            auto& points = read.storms.back().points;
            if (points.size() >= kMaxStormPoints) return *error = "A storm in the storm file has too many points.", false;
            TStormPoint p;
            p.time = ParseTime(attributes.value(QLatin1String("time")).toString());
            if (p.time == 0 || !number(attributes, "lat", -90, 90, &p.lat) || !number(attributes, "lon", -180, 360, &p.lon))
                return *error = "The storm file has a point without time or position.", false;
            number(attributes, "wind", 0, 400, &p.windKnots);
            number(attributes, "pressure", 800, 1100, &p.pressureHpa);
            points.push_back(p);
        }
    }
    if (xml.hasError() || !inRoot) return *error = "The storm file is damaged.", false;
    *bulletin = std::move(read);
    return true;
}

namespace {

class TWeatherToolImpl;

// What a tool shares with its clients: the forecast now loaded and the prediction timing.
struct TForecastState {
    std::shared_ptr<const TGribForecast> forecast;
    TStormBulletin storms;
    int32_t smooth = 30;  // minutes
    int32_t Count() const
    {
        if (!forecast || forecast->Empty()) return 0;
        const double minutes = (forecast->FinishDate() - forecast->StartDate()) * 1440.0;
        return static_cast<int32_t>(std::floor(minutes / smooth + 1e-6)) + 1;
    }
    double TimeOf(int32_t prediction) const { return forecast->StartDate() + prediction * smooth / 1440.0; }
};

// The values of a parameter at a time: first and second (vector components, or height and
// direction); NaN where there are none.
void ValuesAt(const TGribForecast& f, int32_t param, double time, double lat, double lon, double* v1, double* v2)
{
    *v1 = *v2 = std::numeric_limits<double>::quiet_NaN();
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

template <class Sink>
class TSinks {
public:
    HRESULT Advise(Sink* sink, uint32_t* cookie)
    {
        if (!sink || !cookie) return E_POINTER;
        sinks_[++next_] = sink;
        *cookie = next_;
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) { return sinks_.erase(cookie) ? S_OK : CONNECT_E_NOCONNECTION; }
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
    HRESULT put_Property(int32_t id, const TWeatherVariant& value) override
    {
        if (id != WEATHER_CLIENT_PROPERTY_ActivePrediction) return E_INVALIDARG;
        const int32_t* index = std::get_if<int32_t>(&value);
        if (!index) return E_INVALIDARG;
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
        active_ = std::clamp(active_, 0, std::max(0, state_->Count() - 1));
        Changed();
    }

private:
    void Set(int32_t param, bool on)
    {
        if (on) shown_.insert(param);
        else shown_.erase(param);
    }
    void Changed()
    {
        sinks_.Each([](_ICMWeatherClientEvents* s) { s->ViewChanged(1); });
    }
    bool Shown(int32_t p) const { return shown_.count(p) != 0; }
    bool ToDevice(double lat, double lon, QPointF* out) const
    {
        const GeoPoint g{deg2nrm(lon > 180 ? lon - 360 : lon), deg2nrm(std::clamp(lat, -89.5, 89.5))};
        const ProjPointF d = transform_->ProjectionToDeviceF(projection_->MapToProjectionF(g));
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || std::abs(d.x) > 1e6 || std::abs(d.y) > 1e6) return false;
        *out = QPointF(d.x, d.y);
        return true;
    }
    void DrawContours(QPainter& p, const TGribGrid& g, const std::vector<double>& v, double interval, double scale,
                      const QColor& colour, const QRectF& area);
    void DrawArrowField(QPainter& p, const TGribGrid& g, int32_t param, double time, const QRectF& area);
    void DrawWindBarbs(QPainter& p, const TGribGrid& g, double time, const QRectF& area);
    void DrawPrecipitation(QPainter& p, const TGribGrid& g, const std::vector<double>& v, const QRectF& area);
    void DrawExtremes(QPainter& p, const TGribGrid& g, const std::vector<double>& v, const QRectF& area);
    void DrawStorms(QPainter& p, const QRectF& area);
    void Label(QPainter& p, QPointF at, const QString& text, const QColor& colour);

    std::shared_ptr<TForecastState> state_;
    const GeoProjection* projection_ = nullptr;
    const GeoDeviceTransform* transform_ = nullptr;
    std::set<int32_t> shown_;
    int32_t active_ = 0;
    TSinks<_ICMWeatherClientEvents> sinks_;
};

// The grid's values at a time, node by node.
std::vector<double> GridAt(const TGribForecast& f, TGribField field, const TGribGrid& g, double time)
{
    std::vector<double> v(static_cast<size_t>(g.ni) * g.nj);
    for (int32_t j = 0; j < g.nj; ++j)
        for (int32_t i = 0; i < g.ni; ++i)
            v[static_cast<size_t>(j) * g.ni + i] = f.ValueAt(field, time, g.south + j * g.dlat, g.west + i * g.dlon);
    return v;
}

void TWeatherClientImpl::Label(QPainter& p, QPointF at, const QString& text, const QColor& colour)
{
    p.save();
    p.translate(at);
    p.scale(1, -1);  // the chart mapping has y up; text reads the right way round
    p.setPen(colour);
    const QRectF box = p.fontMetrics().boundingRect(text);
    p.drawText(QPointF(-box.width() / 2, box.height() / 3), text);
    p.restore();
}

void TWeatherClientImpl::DrawContours(QPainter& p, const TGribGrid& g, const std::vector<double>& v, double interval,
                                      double scale, const QColor& colour, const QRectF& area)
{
    // Marching squares: each cell's crossings of each level joined by straight segments.
    double lo = INFINITY, hi = -INFINITY;
    for (double x : v)
        if (std::isfinite(x)) lo = std::min(lo, x * scale), hi = std::max(hi, x * scale);
    if (!(lo <= hi) || (hi - lo) / interval > 200) return;
    p.setPen(QPen(colour, 1.2));
    QFont font = p.font();
    font.setPointSize(7);
    p.setFont(font);
    for (double level = std::ceil(lo / interval) * interval; level <= hi; level += interval) {
        QPainterPath path;
        QPointF labelAt;
        bool labelled = false;
        for (int32_t j = 0; j + 1 < g.nj; ++j) {
            for (int32_t i = 0; i + 1 < g.ni; ++i) {
                const double c[4] = {v[j * g.ni + i] * scale, v[j * g.ni + i + 1] * scale,
                                     v[(j + 1) * g.ni + i + 1] * scale, v[(j + 1) * g.ni + i] * scale};
                if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]) || !std::isfinite(c[3])) continue;
                const double lat[4] = {g.south + j * g.dlat, g.south + j * g.dlat, g.south + (j + 1) * g.dlat,
                                       g.south + (j + 1) * g.dlat};
                const double lon[4] = {g.west + i * g.dlon, g.west + (i + 1) * g.dlon, g.west + (i + 1) * g.dlon,
                                       g.west + i * g.dlon};
                QPointF cross[4];
                int n = 0;
                for (int e = 0; e < 4; ++e) {
                    const int f = (e + 1) % 4;
                    if ((c[e] < level) == (c[f] < level)) continue;
                    const double t = (level - c[e]) / (c[f] - c[e]);
                    QPointF d;
                    if (ToDevice(lat[e] + (lat[f] - lat[e]) * t, lon[e] + (lon[f] - lon[e]) * t, &d)) cross[n++] = d;
                }
                for (int k = 0; k + 1 < n; k += 2) {
                    if (!area.contains(cross[k]) && !area.contains(cross[k + 1])) continue;
                    path.moveTo(cross[k]);
                    path.lineTo(cross[k + 1]);
                    if (!labelled && area.adjusted(30, 30, -30, -30).contains(cross[k])) {
                        labelAt = cross[k];
                        labelled = true;
                    }
                }
            }
        }
        p.drawPath(path);
        if (labelled) Label(p, labelAt, QString::number(level, 'f', 0), colour);
    }
}

void TWeatherClientImpl::DrawExtremes(QPainter& p, const TGribGrid& g, const std::vector<double>& v, const QRectF& area)
{
    QFont font = p.font();
    font.setPointSize(14);
    font.setBold(true);
    p.setFont(font);
    for (int32_t j = 1; j + 1 < g.nj; ++j) {
        for (int32_t i = 1; i + 1 < g.ni; ++i) {
            const double c = v[j * g.ni + i];
            if (!std::isfinite(c)) continue;
            bool high = true, low = true;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    if (!di && !dj) continue;
                    const double o = v[(j + dj) * g.ni + i + di];
                    if (!std::isfinite(o) || o >= c) high = false;
                    if (!std::isfinite(o) || o <= c) low = false;
                }
            QPointF d;
            if ((high || low) && ToDevice(g.south + j * g.dlat, g.west + i * g.dlon, &d) && area.contains(d))
                Label(p, d, high ? QStringLiteral("H") : QStringLiteral("L"), high ? QColor(0, 0, 160) : QColor(160, 0, 0));
        }
    }
}

// Every how many grid nodes a symbol goes, so that symbols stand about 40 pixels apart.
int SymbolStride(const TGribGrid& g, const QPointF& a, const QPointF& b)
{
    const double perNode = std::hypot(b.x() - a.x(), b.y() - a.y());
    return perNode > 0 ? std::max(1, static_cast<int>(std::ceil(40.0 / perNode))) : 1;
}

void TWeatherClientImpl::DrawWindBarbs(QPainter& p, const TGribGrid& g, double time, const QRectF& area)
{
    const TGribForecast& f = *state_->forecast;
    QPointF a, b;
    if (!ToDevice(g.south, g.west, &a) || !ToDevice(g.south, g.west + g.dlon, &b)) return;
    const int stride = SymbolStride(g, a, b);
    p.setPen(QPen(QColor(20, 20, 20), 1.2));
    p.setBrush(QColor(20, 20, 20));
    for (int32_t j = 0; j < g.nj; j += stride) {
        for (int32_t i = 0; i < g.ni; i += stride) {
            const double lat = g.south + j * g.dlat, lon = g.west + i * g.dlon;
            const double u = f.ValueAt(TGribField::WindU, time, lat, lon), w = f.ValueAt(TGribField::WindV, time, lat, lon);
            QPointF d, north;
            if (!std::isfinite(u) || !std::isfinite(w) || !ToDevice(lat, lon, &d) || !area.contains(d)) continue;
            if (!ToDevice(std::min(lat + 0.01, 89.5), lon, &north)) continue;
            const double knots = std::hypot(u, w) * 3600.0 / 1852.0;
            // The staff points to where the wind comes from; screen north may be turned.
            const double northAngle = std::atan2(north.y() - d.y(), north.x() - d.x());
            const double toward = std::atan2(w, u);  // direction the air moves, east = 0
            const double from = northAngle + (toward - M_PI / 2) + M_PI;
            const QPointF dir(std::cos(from), std::sin(from));
            const QPointF side(-dir.y(), dir.x());
            const double length = 26;
            const QPointF tip = d + dir * length;
            p.drawLine(d, tip);
            if (knots < 2.5) {
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(d, 3, 3);
                p.setBrush(QColor(20, 20, 20));
                continue;
            }
            int rest = static_cast<int>(std::lround(knots / 5.0)) * 5;
            double along = length;
            while (rest >= 50) {
                const QPointF base = d + dir * along;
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
    }
    p.setBrush(Qt::NoBrush);
}

void TWeatherClientImpl::DrawArrowField(QPainter& p, const TGribGrid& g, int32_t param, double time, const QRectF& area)
{
    const TGribForecast& f = *state_->forecast;
    QPointF a, b;
    if (!ToDevice(g.south, g.west, &a) || !ToDevice(g.south, g.west + g.dlon, &b)) return;
    const int stride = SymbolStride(g, a, b);
    const bool waves = param == 0x501;
    p.setPen(QPen(waves ? QColor(0, 90, 170) : QColor(0, 130, 110), 1.5));
    for (int32_t j = 0; j < g.nj; j += stride) {
        for (int32_t i = 0; i < g.ni; i += stride) {
            const double lat = g.south + j * g.dlat, lon = g.west + i * g.dlon;
            double v1 = 0, v2 = 0;
            ValuesAt(f, waves ? 0x501 : 0x401, time, lat, lon, &v1, &v2);
            QPointF d, north;
            if (!std::isfinite(v1) || !ToDevice(lat, lon, &d) || !area.contains(d)) continue;
            if (!ToDevice(std::min(lat + 0.01, 89.5), lon, &north)) continue;
            const double northAngle = std::atan2(north.y() - d.y(), north.x() - d.x());
            double angle = 0, length = 0;
            if (waves) {
                if (!std::isfinite(v2)) continue;  // height without direction: no arrow
                angle = northAngle - (v2 + 180.0) * M_PI / 180.0;  // waves travel away from where they come
                length = 8 + std::min(v1, 8.0) * 4;
            } else {
                if (!std::isfinite(v2)) continue;
                angle = northAngle + std::atan2(v2, v1) - M_PI / 2;
                length = 8 + std::min(std::hypot(v1, v2), 3.0) * 10;
            }
            const QPointF dir(std::cos(angle), std::sin(angle));
            const QPointF tail = d - dir * (length / 2), head = d + dir * (length / 2);
            p.drawLine(tail, head);
            const QPointF side(-dir.y(), dir.x());
            p.drawLine(head, head - dir * 5 + side * 3);
            p.drawLine(head, head - dir * 5 - side * 3);
        }
    }
}

void TWeatherClientImpl::DrawPrecipitation(QPainter& p, const TGribGrid& g, const std::vector<double>& v, const QRectF& area)
{
    // A wash over each cell by its mean rate: light to stronger green-blue (white is none).
    p.setPen(Qt::NoPen);
    for (int32_t j = 0; j + 1 < g.nj; ++j) {
        for (int32_t i = 0; i + 1 < g.ni; ++i) {
            const double r = (v[j * g.ni + i] + v[j * g.ni + i + 1] + v[(j + 1) * g.ni + i] + v[(j + 1) * g.ni + i + 1]) / 4;
            if (!std::isfinite(r) || r < 0.1) continue;
            QPointF c[4];
            const double la = g.south + j * g.dlat, lb = la + g.dlat, oa = g.west + i * g.dlon, ob = oa + g.dlon;
            if (!ToDevice(la, oa, &c[0]) || !ToDevice(la, ob, &c[1]) || !ToDevice(lb, ob, &c[2]) || !ToDevice(lb, oa, &c[3]))
                continue;
            const QPolygonF cell{c[0], c[1], c[2], c[3]};
            if (!cell.boundingRect().intersects(area)) continue;
            const int level = r < 0.5 ? 0 : r < 2 ? 1 : r < 5 ? 2 : 3;
            static const QColor shades[] = {QColor(215, 245, 215), QColor(170, 230, 190), QColor(120, 200, 220),
                                            QColor(80, 140, 230)};
            p.setBrush(shades[level]);
            p.drawPolygon(cell);
        }
    }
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
        bool have = false;
        for (const TStormPoint& point : storm.points) {
            QPointF d;
            if (!ToDevice(point.lat, point.lon, &d)) {
                have = false;
                continue;
            }
            if (have && QRectF(previous, d).normalized().intersects(area) && std::abs(d.x() - previous.x()) < area.width())
                p.drawLine(previous, d);
            p.drawEllipse(d, 3, 3);
            previous = d;
            have = true;
        }
        if (have && area.contains(previous)) Label(p, previous + QPointF(0, 12), QString::fromStdString(storm.name), QColor(200, 0, 0));
    }
}

HRESULT TWeatherClientImpl::Draw(QPainter* dc, int32_t)
{
    if (!dc || !projection_ || !transform_) return E_UNEXPECTED;
    if (!state_->forecast || state_->Count() == 0 || shown_.empty()) return S_OK;
    const TGribForecast& f = *state_->forecast;
    const double time = state_->TimeOf(active_);
    // The painter's device in chart coordinates (origin at the centre, y up).
    const QRectF area = dc->transform().inverted().mapRect(QRectF(0, 0, dc->device()->width(), dc->device()->height()));
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, true);
    auto gridOf = [&](TGribField field) -> const TGribGrid* {
        const auto& steps = f.Steps(field);
        return steps.empty() ? nullptr : &steps.front().grid;
    };
    if (Shown(0x701))
        if (const TGribGrid* g = gridOf(TGribField::Precipitation))
            DrawPrecipitation(*dc, *g, GridAt(f, TGribField::Precipitation, *g, time), area);
    if (Shown(0x301))
        if (const TGribGrid* g = gridOf(TGribField::Temperature))
            DrawContours(*dc, *g, GridAt(f, TGribField::Temperature, *g, time), 2.0, 1.0, QColor(190, 0, 190), area);
    if (Shown(0x101) || Shown(0x103))
        if (const TGribGrid* g = gridOf(TGribField::Pressure)) {
            const auto values = GridAt(f, TGribField::Pressure, *g, time);
            if (Shown(0x101)) DrawContours(*dc, *g, values, 4.0, 0.01, QColor(40, 40, 40), area);
            if (Shown(0x103)) DrawExtremes(*dc, *g, values, area);
        }
    if (Shown(0x101)) DrawStorms(*dc, area);  // storms belong with the pressure chart
    if (Shown(0x501))
        if (const TGribGrid* g = gridOf(TGribField::WaveHeight)) DrawArrowField(*dc, *g, 0x501, time, area);
    if (Shown(0x401))
        if (const TGribGrid* g = gridOf(TGribField::CurrentU)) DrawArrowField(*dc, *g, 0x401, time, area);
    if (Shown(0x201))
        if (const TGribGrid* g = gridOf(TGribField::WindU)) DrawWindBarbs(*dc, *g, time, area);
    dc->restore();
    return S_OK;
}

// --- the tool ------------------------------------------------------------------------------------

class TWeatherToolImpl : public ICMWeatherTool, public std::enable_shared_from_this<TWeatherToolImpl> {
public:
    HRESULT Initialize(const std::string& gribFile, const std::string& cycloneFile, const std::vector<int32_t>&,
                       int32_t maxSmooth) override
    {
        gribFile_ = gribFile;
        cycloneFile_ = cycloneFile;
        state_->smooth = std::clamp(maxSmooth, 1, 1440);
        std::string error;
        TStormBulletin storms;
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
        if ((id & 0xFFFF) == WEATHER_TOOL_PROPERTY_Param_Available) {
            *value = static_cast<int32_t>(Available(f, id >> 16) ? 1 : 0);
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT CreateClient(std::shared_ptr<ICMWeatherClient>* client) override
    {
        if (!client) return E_POINTER;
        auto made = std::make_shared<TWeatherClientImpl>(state_);
        clients_.push_back(made);
        *client = made;
        return S_OK;
    }
    HRESULT GetValuesInPoint(int32_t param, int32_t prediction, double lat, double lon, double* v1, double* v2,
                             double* v3) override
    {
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
        std::weak_ptr<TWeatherToolImpl> self = weak_from_this();
        update->SetDownloadListener([self](const std::string& path) {
            if (auto tool = self.lock()) tool->Reload(path);
        });
        return S_OK;
    }
    HRESULT Advise(_ICMWeatherToolEvents* sink, uint32_t* cookie) override { return sinks_.Advise(sink, cookie); }
    HRESULT Unadvise(uint32_t cookie) override { return sinks_.Unadvise(cookie); }

    void Reload(const std::string& path)
    {
        if (path.size() > 4 && path.substr(path.size() - 4) == ".xml") {
            std::string error;
            TStormBulletin storms;
            if (ReadStormFile(path, &storms, &error)) state_->storms = std::move(storms);
        } else {
            Load(path);
        }
        for (auto& weak : clients_)
            if (auto c = weak.lock()) c->ForecastChanged();
    }

private:
    // A file that cannot be used leaves the forecast already loaded in place.
    bool Load(const std::string& path)
    {
        auto forecast = std::make_shared<TGribForecast>();
        if (!forecast->Load(path)) {
            lastError_ = forecast->Error();
            return false;
        }
        state_->forecast = std::move(forecast);
        lastError_.clear();
        return true;
    }
    std::shared_ptr<TForecastState> state_ = std::make_shared<TForecastState>();
    std::vector<std::weak_ptr<TWeatherClientImpl>> clients_;
    TSinks<_ICMWeatherToolEvents> sinks_;
    std::string gribFile_, cycloneFile_, lastError_;
};

}  // namespace

std::shared_ptr<ICMWeatherTool> CreateWeatherTool() { return std::make_shared<TWeatherToolImpl>(); }

void InstallWeatherKit(const TWeatherSourceSettings& settings)
{
    WeatherKitFactory.createTool = [] { return CreateWeatherTool(); };
    WeatherKitFactory.createUpdate = [settings] { return CreateWeatherUpdate(settings); };
}
