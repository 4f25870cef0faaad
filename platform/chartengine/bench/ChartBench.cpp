// Speed of the chart engine on the demo cells and on a dense generated cell (20 000 soundings,
// 2 000 depth areas, 200 000 vertices): a full draw at 1920 x 1080, the coverage at a point, the
// look-ahead danger check and the pick. Targets: draw 100 ms typical, 250 ms dense; coverage 1 ms;
// danger check and pick 5 ms.
#include "platform/chartengine/DangerQuery.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/chartengine/tools/S57CellWriter.h"
#include "platform/chartengine/ui/ChartRender.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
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

struct Fixture {
    std::filesystem::path folder;
    std::shared_ptr<GeoDatabase> demo, dense;
    Fixture()
    {
        static int argc = 1;
        static char name[] = "chart_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
        folder = std::filesystem::temp_directory_path() / ("marivo-chart-bench-" + std::to_string(::getpid()));
        std::string error;
        if (!WriteDemoCells(folder / "Demo", &error) || !WriteS57Cell(folder / "Dense" / "ZZDENSE1.000", DenseCell(), &error))
            std::fprintf(stderr, "chart_bench: %s\n", error.c_str());
        if (FAILED(GeoDatabase::Open({folder, ""}, "Demo", &demo)) || FAILED(GeoDatabase::Open({folder, ""}, "Dense", &dense)))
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

void Draw(benchmark::State& state, const std::shared_ptr<GeoDatabase>& db, double lon, double lat, int32_t scale)
{
    ChartRenderRequest r;
    r.database = db;
    r.lon = lon;
    r.lat = lat;
    r.scale = scale;
    r.width = 1920;
    r.height = 1080;
    RenderChart(r);  // reads the cells once
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderChart(r));
}

void BM_DrawHarbour(benchmark::State& state)
{
    Draw(state, Get().demo, kDemoCentreLon, kDemoCentreLat, 8000);
}
void BM_DrawApproach(benchmark::State& state)
{
    Draw(state, Get().demo, kDemoCentreLon, kDemoCentreLat, 25000);
}
void BM_DrawDense(benchmark::State& state)
{
    Draw(state, Get().dense, kDenseLon, kDenseLat, 40000);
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

BENCHMARK(BM_DrawHarbour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawApproach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetCoverage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DangerCheckHarbour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DangerCheckDense)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickDense)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
