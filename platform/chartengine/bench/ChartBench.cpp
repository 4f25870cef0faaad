// Speed of the chart engine on the demo cells, on a dense generated cell (20 000 soundings,
// 2 000 depth areas, 200 000 vertices) and on a generated coastal cell seen at 1:60 000 with much
// line work (over 200 000 line points: a fjord coast with islands, depth contours, dashed magenta
// boundaries and cables): a full draw at 1920 x 1080, the painting alone, and the same primitives
// painted plainly (lines 1 px through QPainter's fast path, soundings as plain texts) as the
// measure of what painting them costs at least; the coverage at a point, the look-ahead danger
// check and the pick. Targets: a full draw 60 ms at most and no slower than three times the plain
// painting of its primitives; coverage 1 ms; danger check and pick 5 ms.
#include "platform/chartengine/DangerQuery.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/PresentationColours.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/chartengine/tools/S57CellWriter.h"
#include "platform/chartengine/ui/ChartPainter.h"
#include "platform/chartengine/ui/ChartRender.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr double kDenseLon = 4.0, kDenseLat = 60.0;

// 2 000 depth areas of 100 vertices in a 50 x 40 grid and 20 000 soundings over 0.2° x 0.1°.
CellContent DenseCell()
{
    CellContent c;
    c.name = "ZZDENSE1";
    c.intendedUsage = 4;
    c.compilationScale = 22000;
    const double w = 0.2, h = 0.1;
    c.features.push_back({"M_COVR", FeatureKind::Area,
                          {{{kDenseLon - w / 2, kDenseLat - h / 2}, {kDenseLon + w / 2, kDenseLat - h / 2},
                            {kDenseLon + w / 2, kDenseLat + h / 2}, {kDenseLon - w / 2, kDenseLat + h / 2}}},
                          {},
                          {{"CATCOV", "1"}}});
    const int cols = 50, rows = 40;
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j) {
            const double cx = kDenseLon - w / 2 + (i + 0.5) * w / cols, cy = kDenseLat - h / 2 + (j + 0.5) * h / rows;
            std::vector<LonLat> ring;
            for (int k = 0; k < 100; ++k) {
                const double a = 2 * M_PI * k / 100, r = 0.45 * (1 + 0.1 * std::sin(7 * a));
                ring.push_back({cx + r * w / cols * std::cos(a), cy + r * h / rows * std::sin(a)});
            }
            const int d = (i * 7 + j * 3) % 6;
            static const char* const bands[][2] = {{"0", "2"}, {"2", "5"}, {"5", "10"}, {"10", "20"}, {"20", "50"}, {"50", "100"}};
            c.features.push_back({"DEPARE", FeatureKind::Area, {ring}, {}, {{"DRVAL1", bands[d][0]}, {"DRVAL2", bands[d][1]}}});
        }
    // Four sounding groups of 5 000: one ISO 8211 field holds at most 99 999 bytes.
    for (int group = 0; group < 4; ++group) {
        FeatureContent s{"SOUNDG", FeatureKind::Soundings, {{}}, {}, {}};
        for (int i = group * 50; i < group * 50 + 50; ++i)
            for (int j = 0; j < 100; ++j) {
                s.parts[0].push_back({kDenseLon - w / 2 + (i + 0.3) * w / 200, kDenseLat - h / 2 + (j + 0.6) * h / 100});
                s.depths.push_back(std::fmod(i * 0.37 + j * 1.3, 60.0));
            }
        c.features.push_back(s);
    }
    return c;
}

constexpr double kLinesLon = 10.0, kLinesLat = 58.0;
constexpr int32_t kLinesScale = 60000;

// Degrees per screen pixel at 1:60 000 on a 96 dpi screen round the coastal cell's centre.
constexpr double kPixelLat = 60000.0 / 3780 / 111200;
const double kPixelLon = kPixelLat / std::cos(kLinesLat * M_PI / 180);

LonLat AtPixel(double x, double y)
{
    return {kLinesLon + x * kPixelLon, kLinesLat + y * kPixelLat};
}

// A repeatable wobble in -1..1 for the generated shapes.
double Wobble(double t, int seed)
{
    return 0.5 * std::sin(t * 1.7 + seed * 2.1) + 0.3 * std::sin(t * 4.3 + seed * 0.7) + 0.2 * std::sin(t * 11.9 + seed);
}

// A closed ring round a centre (pixels), about 1.5 px between points.
std::vector<LonLat> Ring(double cx, double cy, double radius, int seed)
{
    const int n = std::clamp(static_cast<int>(2 * M_PI * radius / 1.5), 12, 3000);
    std::vector<LonLat> ring;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n, r = radius * (1 + 0.25 * Wobble(a * 3, seed));
        ring.push_back(AtPixel(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    ring.push_back(ring.front());
    return ring;
}

// Points of a shape split into parts of at most 3 000 (an edge's coordinates fit one field).
std::vector<std::vector<LonLat>> InParts(const std::vector<LonLat>& points)
{
    std::vector<std::vector<LonLat>> parts;
    for (size_t i = 0; i + 1 < points.size(); i += 2999)
        parts.emplace_back(points.begin() + i, points.begin() + std::min(points.size(), i + 3000));
    return parts;
}

// The fjord coast between x0 and x1 (pixels): deep inlets every 40 px, about 1.5 px between points.
std::vector<LonLat> Fjords(double x0, double x1, double baseY, double depth, int seed)
{
    std::vector<LonLat> line;
    double x = x0, t = 0;
    while (x <= x1) {
        const double y = baseY + depth * (0.5 + 0.5 * std::sin(2 * M_PI * (x - x0) / 40)) * (0.6 + 0.4 * Wobble(x / 300, seed));
        line.push_back(AtPixel(x, y));
        // Steep flanks get small steps along x.
        const double slope = depth * M_PI / 40 * std::fabs(std::cos(2 * M_PI * (x - x0) / 40));
        x += 1.5 / std::sqrt(1 + slope * slope);
        t += 1;
    }
    return line;
}

// A coastal cell (band 4, 1:22 000) seen at 1:60 000, its line work in the proportions of a real
// approach cell there (about 27 000 points of dashed magenta boundaries and 23 000 of coastline,
// the rest mostly 1 px depth contours): the mainland coast in fjords along the south, 120
// islands, 80 depth contours, restricted and anchorage areas, cable areas, cables and traffic
// separation lines, depth areas and 3 000 soundings.
CellContent CoastalCell()
{
    CellContent c;
    c.name = "ZZLINES1";
    c.intendedUsage = 4;
    c.compilationScale = 22000;
    const double halfW = 1300, halfH = 750;  // pixels: beyond the 1920 x 1080 view's diagonal
    c.features.push_back({"M_COVR", FeatureKind::Area,
                          {{AtPixel(-halfW, -halfH), AtPixel(halfW, -halfH), AtPixel(halfW, halfH), AtPixel(-halfW, halfH)}},
                          {},
                          {{"CATCOV", "1"}}});
    // Depth areas in bands from the coast seaward.
    static const char* const bands[][2] = {{"0", "5"}, {"5", "10"}, {"10", "20"}, {"20", "50"}, {"50", "100"}};
    for (int b = 0; b < 5; ++b) {
        const double y0 = -halfH + b * 2 * halfH / 5, y1 = y0 + 2 * halfH / 5;
        c.features.push_back({"DEPARE", FeatureKind::Area,
                              {{AtPixel(-halfW, y0), AtPixel(halfW, y0), AtPixel(halfW, y1), AtPixel(-halfW, y1)}},
                              {},
                              {{"DRVAL1", bands[b][0]}, {"DRVAL2", bands[b][1]}}});
    }
    // The mainland: eight stretches of fjord coast, each its land area and coastline.
    for (int s = 0; s < 8; ++s) {
        const double x0 = -halfW + s * 2 * halfW / 8, x1 = x0 + 2 * halfW / 8;
        std::vector<LonLat> coast = Fjords(x0, x1, -400, 220, s);
        std::vector<LonLat> land = coast;
        land.push_back(AtPixel(x1, -halfH));
        land.push_back(AtPixel(x0, -halfH));
        land.push_back(land.front());
        c.features.push_back({"LNDARE", FeatureKind::Area, {land}, {}, {}});
        c.features.push_back({"COALNE", FeatureKind::Line, InParts(coast), {}, {}});
    }
    // Islands in the sea north of the coast.
    for (int i = 0; i < 120; ++i) {
        // Spread evenly (a low-discrepancy sequence).
        const double cx = -halfW + 60 + std::fmod(i * 0.5698402910, 1.0) * (2 * halfW - 120);
        const double cy = -120 + std::fmod(i * 0.7548776662, 1.0) * (halfH + 60);
        const std::vector<LonLat> ring = Ring(cx, cy, 12 + std::fmod(i * 7.3, 30), i);
        c.features.push_back({"LNDARE", FeatureKind::Area, {ring}, {}, {}});
        c.features.push_back({"COALNE", FeatureKind::Line, {ring}, {}, {}});
    }
    // Depth contours following the coast seaward; the 10 m one is the safety contour.
    for (int k = 0; k < 80; ++k) {
        std::vector<LonLat> line;
        for (double x = -halfW; x <= halfW; x += 1.5)
            line.push_back(AtPixel(x, -170 + k * 11 + 30 * Wobble(x / 60, k) + 6 * std::sin(x / 4)));
        c.features.push_back({"DEPCNT", FeatureKind::Line, InParts(line), {}, {{"VALDCO", std::to_string(2 * (k + 1))}}});
    }
    // Dashed magenta boundaries: restricted areas, anchorages, cable areas.
    for (int i = 0; i < 50; ++i)
        c.features.push_back({"RESARE", FeatureKind::Area,
                              {Ring(-halfW + 100 + std::fmod(i * 613.0, 2 * halfW - 200), -300 + std::fmod(i * 197.0, halfH + 300),
                                    60 + std::fmod(i * 13.0, 60), 1000 + i)},
                              {},
                              {{"CATREA", "14"}}});
    for (int i = 0; i < 10; ++i)
        c.features.push_back({"ACHARE", FeatureKind::Area,
                              {Ring(-halfW + 150 + std::fmod(i * 811.0, 2 * halfW - 300), -200 + std::fmod(i * 241.0, halfH + 200),
                                    70, 2000 + i)},
                              {},
                              {}});
    for (int i = 0; i < 20; ++i)
        c.features.push_back({"CBLARE", FeatureKind::Area,
                              {Ring(-halfW + 150 + std::fmod(i * 709.0, 2 * halfW - 300), -250 + std::fmod(i * 283.0, halfH + 250),
                                    70, 3000 + i)},
                              {},
                              {}});
    // Submarine cables meandering from the coast out to sea, and traffic separation lines.
    for (int i = 0; i < 10; ++i) {
        std::vector<LonLat> line;
        const double x0 = -halfW + 40 + i * (2 * halfW - 80) / 10;
        for (double y = -400; y <= halfH; y += 1.5)
            line.push_back(AtPixel(x0 + 60 * Wobble(y / 80, 4000 + i), y));
        c.features.push_back({"CBLSUB", FeatureKind::Line, InParts(line), {}, {}});
    }
    for (int i = 0; i < 2; ++i) {
        std::vector<LonLat> line;
        for (double x = -halfW; x <= halfW; x += 1.5)
            line.push_back(AtPixel(x, 350 + i * 60 + 20 * Wobble(x / 200, 5000 + i)));
        c.features.push_back({"TSSBND", FeatureKind::Line, InParts(line), {}, {}});
    }
    // Soundings over the sea, in one group (one ISO 8211 field holds at most 99 999 bytes).
    FeatureContent s{"SOUNDG", FeatureKind::Soundings, {{}}, {}, {}};
    for (int i = 0; i < 3000; ++i) {
        s.parts[0].push_back(AtPixel(-halfW + std::fmod(i * 97.3, 2 * halfW), -100 + std::fmod(i * 61.7, halfH + 100)));
        s.depths.push_back(std::fmod(i * 0.73, 80.0));
    }
    c.features.push_back(s);
    return c;
}

struct Fixture {
    std::filesystem::path folder;
    std::shared_ptr<GeoDatabase> demo, dense, lines;
    Fixture()
    {
        static int argc = 1;
        static char name[] = "chart_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
        folder = std::filesystem::temp_directory_path() / ("marivo-chart-bench-" + std::to_string(::getpid()));
        std::string error;
        if (!WriteDemoCells(folder / "Demo", &error) || !WriteS57Cell(folder / "Dense" / "ZZDENSE1.000", DenseCell(), &error) ||
            !WriteS57Cell(folder / "Lines" / "ZZLINES1.000", CoastalCell(), &error))
            std::fprintf(stderr, "chart_bench: %s\n", error.c_str());
        if (FAILED(GeoDatabase::Open({folder, ""}, "Demo", &demo)) || FAILED(GeoDatabase::Open({folder, ""}, "Dense", &dense)) ||
            FAILED(GeoDatabase::Open({folder, ""}, "Lines", &lines)))
            std::fprintf(stderr, "chart_bench: cannot open the benchmark cells\n");
    }
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture& Get()
{
    static Fixture f;
    return f;
}

ChartRenderRequest Request(const std::shared_ptr<GeoDatabase>& db, double lon, double lat, int32_t scale)
{
    ChartRenderRequest r;
    r.database = db;
    r.lon = lon;
    r.lat = lat;
    r.scale = scale;
    r.width = 1920;
    r.height = 1080;
    return r;
}

// The scenes: each a database, a centre and a scale.
enum Scene { kHarbour, kApproach, kDense, kCoastal60k };

ChartRenderRequest SceneRequest(int scene)
{
    switch (scene) {
    case kHarbour:
        return Request(Get().demo, kDemoCentreLon, kDemoCentreLat, 8000);
    case kApproach:
        return Request(Get().demo, kDemoCentreLon, kDemoCentreLat, 25000);
    case kDense:
        return Request(Get().dense, kDenseLon, kDenseLat, 40000);
    default:
        return Request(Get().lines, kLinesLon, kLinesLat, kLinesScale);
    }
}

// CHART_BENCH_PICTURES=<folder> saves each scene's picture there, to look at what is measured.
void SavePicture(int scene, const QImage& picture)
{
    if (const char* folder = std::getenv("CHART_BENCH_PICTURES"))
        picture.save(QString::fromStdString((std::filesystem::path(folder) / ("scene-" + std::to_string(scene) + ".png")).string()));
}

// What the scene's display list holds, as counters beside the times.
void CountPrimitives(benchmark::State& state, const DisplayList& list)
{
    size_t linePoints = 0, widePoints = 0, soundings = 0;
    for (const DisplayLayer& layer : list.layers) {
        for (const DlLine& l : layer.lines)
            for (uint32_t p = l.firstPart; p < l.firstPart + l.partCount && p < list.parts.size(); ++p) {
                linePoints += list.parts[p].count;
                widePoints += l.width >= 1.5 ? list.parts[p].count : 0;
            }
        soundings += layer.soundings.size();
    }
    state.counters["line_points"] = static_cast<double>(linePoints);
    state.counters["wide"] = static_cast<double>(widePoints);
    state.counters["soundings"] = static_cast<double>(soundings);
}

// The whole picture: query, display list, painting.
void BM_Draw(benchmark::State& state)
{
    const ChartRenderRequest r = SceneRequest(static_cast<int>(state.range(0)));
    SavePicture(static_cast<int>(state.range(0)), RenderChart(r));  // reads the cells once
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderChart(r));
    ChartScene scene;
    if (BuildChartScene(r, &scene))
        CountPrimitives(state, scene.list);
}

// The same primitives painted plainly: fills as the chart painter does them, every line 1 px
// through QPainter's cosmetic fast path, soundings as texts in one font, symbols as small
// circles and the names as the chart painter draws them.
void PaintPlainly(QPainter& painter, const ChartScene& scene)
{
    const DisplayList& list = scene.list;
    auto colour = [&](int i) { return QColor::fromRgb(ResolveColour(*scene.presentation, scene.palette.data(), i)); };
    auto path = [&](uint32_t first, uint32_t count) {
        QPainterPath p;
        for (uint32_t k = first; k < first + count && k < list.parts.size(); ++k) {
            const DlPart part = list.parts[k];
            if (part.count == 0 || part.first + part.count > list.points.size())
                continue;
            p.moveTo(list.points[part.first].x, list.points[part.first].y);
            for (uint32_t i = 1; i < part.count; ++i)
                p.lineTo(list.points[part.first + i].x, list.points[part.first + i].y);
            p.closeSubpath();
        }
        return p;
    };
    const QTransform toScreen = painter.worldTransform();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    QPolygonF polyline;
    for (const DisplayLayer& layer : list.layers) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (layer.clipPartCount > 0) {
            const QPainterPath clip = path(layer.clipFirstPart, layer.clipPartCount);
            painter.setClipPath(clip, Qt::IntersectClip);
            painter.fillPath(clip, colour(layer.backgroundColour));
        }
        for (const DlArea& a : layer.areas)
            painter.fillPath(path(a.firstPart, a.partCount), colour(a.colour));
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const DlLine& l : layer.lines) {
            QPen pen(colour(l.colour), 1);
            pen.setCosmetic(true);
            painter.setPen(pen);
            for (uint32_t k = l.firstPart; k < l.firstPart + l.partCount && k < list.parts.size(); ++k) {
                const DlPart part = list.parts[k];
                if (part.first + part.count > list.points.size())
                    continue;
                polyline.clear();
                for (uint32_t i = 0; i < part.count; ++i)
                    polyline.append(QPointF(list.points[part.first + i].x, list.points[part.first + i].y));
                painter.drawPolyline(polyline);
            }
        }
        painter.resetTransform();
        painter.setFont(font);
        for (const DlSounding& s : layer.soundings) {
            painter.setPen(colour(s.colour));
            painter.drawText(toScreen.map(QPointF(s.at.x, s.at.y)), QString::number(static_cast<int>(s.depth)));
        }
        for (const DlSymbol& s : layer.symbols) {
            painter.setPen(colour(s.colour));
            painter.drawEllipse(toScreen.map(QPointF(s.at.x, s.at.y)), 5, 5);
        }
        painter.restore();
    }
    PaintTexts(painter, list, *scene.presentation, scene.palette.data());
}

using ScenePainter = void (*)(QPainter&, const ChartScene&);

// One picture of the scene.
void Picture(QImage& image, const ChartScene& scene, ScenePainter paint)
{
    image.fill(scene.palette[kColourNoData]);
    QPainter painter(&image);
    painter.translate(image.width() / 2, image.height() / 2);
    painter.scale(1, -1);
    paint(painter, scene);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
}

// The first picture fills the painter's caches; the timed ones are kept apart so that a
// profiler can pick them out (valgrind --toggle-collect='*TimedPicture*').
[[gnu::noipa]] void FirstPicture(QImage& image, const ChartScene& scene, ScenePainter paint)
{
    Picture(image, scene, paint);
}
[[gnu::noipa]] void TimedPicture(QImage& image, const ChartScene& scene, ScenePainter paint)
{
    Picture(image, scene, paint);
}

// Paints the scene's display list (built once) into a 1920 x 1080 picture.
void PaintScene(benchmark::State& state, ScenePainter paint)
{
    ChartScene scene;
    const ChartRenderRequest r = SceneRequest(static_cast<int>(state.range(0)));
    if (!BuildChartScene(r, &scene)) {
        state.SkipWithError("no scene");
        return;
    }
    QImage image(r.width, r.height, QImage::Format_RGB32);
    FirstPicture(image, scene, paint);
    for (auto _ : state)
        TimedPicture(image, scene, paint);
    CountPrimitives(state, scene.list);
}

// The chart painter alone.
void BM_Paint(benchmark::State& state)
{
    PaintScene(state, [](QPainter& painter, const ChartScene& scene) {
        PaintDisplayList(painter, scene.list, *scene.presentation, scene.palette.data(), true);
    });
}

// The plain painting of the same primitives.
void BM_PaintPlain(benchmark::State& state)
{
    PaintScene(state, PaintPlainly);
}

void BM_GetCoverage(benchmark::State& state)
{
    const std::shared_ptr<GeoDatabase>& db = Get().demo;
    const GeoPoint p{deg2nrm(kDemoCentreLon), deg2nrm(kDemoCentreLat)};
    const GeoRect point{p.x, p.y, p.x, p.y};
    for (auto _ : state) {
        auto query = db->NewCoverageQuery();
        GeoCover cover;
        GeoCover__asn_GeoRect(&cover, &point);
        query->Run(cover, 1000000000, 0);
        CellKey key;
        std::vector<int32_t> info;
        while (query->NextCell(&key) == S_OK)
            db->GetCellInfo(key, &info);
        benchmark::DoNotOptimize(info);
    }
}

// The look-ahead sector: 7 points, 1 NM ahead through the harbour (or over the dense cell).
void Danger(benchmark::State& state, const std::shared_ptr<GeoDatabase>& db, double lon, double lat)
{
    TGeoPolygone sector;
    const double dLat = 1852.0 / 111200, dLon = dLat / std::cos(lat * M_PI / 180);
    for (double a : {0.0, -20.0, -10.0, 0.0, 10.0, 20.0}) {
        const GeoPoint q = a == 0.0 && sector.points.empty()
                               ? GeoPoint{deg2nrm(lon), deg2nrm(lat - dLat / 2)}
                               : GeoPoint{deg2nrm(lon + dLon * std::sin(a * M_PI / 180)), deg2nrm(lat - dLat / 2 + dLat * std::cos(a * M_PI / 180))};
        TGeoPolygone__add_GeoPoint(&sector, &q);
    }
    TGeoPolygone__add_GeoPoint(&sector, &sector.points[0]);
    GeoDangerQuery query;
    query.Attach(db);
    ComPtr<GeoLimitFilter> filter = GeoLimitFilter::Create();
    filter->SetLimits(5.9, 20);
    query.SetFilter(filter.get());
    query.Run(sector);  // reads the cells once
    for (auto _ : state) {
        query.SetReferencePoint(sector.points[0]);
        query.Run(sector);
        std::unique_ptr<DangerEnumeration> results;
        query.GetResults(&results);
        benchmark::DoNotOptimize(results);
        query.Reset();
    }
}
void BM_DangerCheckHarbour(benchmark::State& state)
{
    Danger(state, Get().demo, kDemoCentreLon, kDemoCentreLat);
}
void BM_DangerCheckDense(benchmark::State& state)
{
    Danger(state, Get().dense, kDenseLon, kDenseLat);
}

void BM_PickDense(benchmark::State& state)
{
    const std::shared_ptr<GeoDatabase>& db = Get().dense;
    Presentation presentation(kChartTopic, "C-Map", 3500, 3500);
    DisplayParameters params;
    // A 3-pixel square at 1:40 000 on a 96 dpi screen: about 32 m either way.
    const double dLat = 32.0 / 111200, dLon = dLat / std::cos(kDenseLat * M_PI / 180);
    const GeoRect r{deg2nrm(kDenseLon - dLon), deg2nrm(kDenseLat - dLat), deg2nrm(kDenseLon + dLon), deg2nrm(kDenseLat + dLat)};
    for (auto _ : state) {
        GeoCover cover;
        GeoCover__asn_GeoRect(&cover, &r);
        auto query = db->NewQuery();
        query->Run(cover, 40000, 40000, -1);
        query->Fetch();
        std::vector<ObjectId> found;
        presentation.EnumerateObjects(*query, params, [&](const ChartObject& o) { found.push_back(o.Id()); });
        benchmark::DoNotOptimize(found);
    }
}

}  // namespace

// Scene arguments: 0 harbour 1:8 000, 1 approach 1:25 000, 2 dense 1:40 000, 3 coastal 1:60 000.
BENCHMARK(BM_Draw)->DenseRange(kHarbour, kCoastal60k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint)->DenseRange(kHarbour, kCoastal60k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPlain)->DenseRange(kHarbour, kCoastal60k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetCoverage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DangerCheckHarbour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DangerCheckDense)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickDense)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
