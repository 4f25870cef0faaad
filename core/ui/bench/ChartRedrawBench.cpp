// Speed of the main window's chart at 1920 x 1080 with 2 000 AIS targets and their trails: a full
// redraw (the engine's chart, the static and dynamic overlays, the copy to the screen) over the
// demo charts and over a dense generated cell (20 000 soundings, 2 000 depth areas), the overlay
// repaint of a redraw request, and the dynamic overlay the main tick paints for each fix.
// Targets: full redraw 110 ms over the demo charts and 260 ms over the dense cell (the engine's
// 100 and 250 ms plus 10 ms of overlays); the tick's overlay repaint 5 ms.
#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "chart/ChartEngine.h"
#include "chart/MapView.h"
#include "chart/Registry.h"
#include "chart/ui/OverlayPainters.h"
#include "core/OwnShipPosition.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "navinput/TargetTable.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/chartengine/tools/S57CellWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr double kDenseLon = 4.0, kDenseLat = 60.0;

// 2 000 depth areas of 100 vertices in a 50 x 40 grid and 20 000 soundings over 0.2° x 0.1°.
CellContent DenseCell()
{
    CellContent c;
    c.name = "ZZDENSE2";
    c.intendedUsage = 4;
    c.compilationScale = 22000;
    const double w = 0.2, h = 0.1;
    c.features.push_back({"M_COVR", FeatureKind::Area,
                          {{{kDenseLon - w / 2, kDenseLat - h / 2}, {kDenseLon + w / 2, kDenseLat - h / 2},
                            {kDenseLon + w / 2, kDenseLat + h / 2}, {kDenseLon - w / 2, kDenseLat + h / 2}}},
                          {},
                          {{"CATCOV", "1"}}});
    static const char* const kBands[][2] = {{"0", "2"}, {"2", "5"}, {"5", "10"}, {"10", "20"}, {"20", "50"}, {"50", "100"}};
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 40; ++j) {
            const double cx = kDenseLon - w / 2 + (i + 0.5) * w / 50, cy = kDenseLat - h / 2 + (j + 0.5) * h / 40;
            std::vector<LonLat> ring;
            for (int k = 0; k < 100; ++k) {
                const double a = 2 * M_PI * k / 100, r = 0.45 * (1 + 0.1 * std::sin(7 * a));
                ring.push_back({cx + r * w / 50 * std::cos(a), cy + r * h / 40 * std::sin(a)});
            }
            const int d = (i * 7 + j * 3) % 6;
            c.features.push_back({"DEPARE", FeatureKind::Area, {ring}, {}, {{"DRVAL1", kBands[d][0]}, {"DRVAL2", kBands[d][1]}}});
        }
    // Groups of 5 000: one ISO 8211 field holds at most 99 999 bytes.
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

// A program folder with the demo and the dense charts, the shipped palettes, a settings file per
// database, and the main window on a 1920 x 1080 chart box.
struct Bench {
    fs::path folder;
    std::unique_ptr<TForm1> form;

    Bench()
    {
        static int argc = 1;
        static char name[] = "chart_redraw_bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        folder = fs::temp_directory_path() / ("marivo-redraw-bench-" + std::to_string(::getpid()));
        std::string error;
        if (!WriteDemoCells(folder / "Charts" / "Demo", &error) ||
            !WriteS57Cell(folder / "Charts" / "Dense" / "ZZDENSE2.000", DenseCell(), &error))
            std::fprintf(stderr, "chart_redraw_bench: %s\n", error.c_str());
        std::error_code ec;
        fs::copy(fs::path(MARIVO_RUN_DIR) / "Palettes", folder / "Palettes", fs::copy_options::recursive, ec);
        for (const char* database : {"Demo", "Dense"}) {
            std::ofstream ini(folder / (std::string(database) + ".ini"), std::ios::binary);
            ini << "[SOFTWARE\\C-Map\\CM93v3\\Enum]\r\nKeyPath=.\r\n[SOFTWARE\\C-Map\\CM93v3\\Database]\r\nCurrent="
                << database << "\r\n";
            std::ifstream shipped(fs::path(MARIVO_RUN_DIR) / "Registry.ini", std::ios::binary);
            std::string line;
            bool topics = false;
            while (std::getline(shipped, line)) {
                if (line.rfind("[SOFTWARE\\C-Map\\Topics", 0) == 0) topics = true;
                if (topics) ini << line << "\n";
            }
        }
        ProgramFolder = folder;
        ScreenWidth = 1920 + 160;
        ScreenHeight = 1080 + 30;
        SetSetupDefaults();
        SetupImage.Params.MonitorSize = 24;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->resize(ScreenWidth, ScreenHeight);
        form->CM93->setGeometry(0, 30, 1920, 1080);
        StartupPending = 1;
    }
    ~Bench()
    {
        ChartReady = 0;
        DeleteChartEngine();
        Form1 = nullptr;
        form.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // The engine over one database, the view on `lon`, `lat` at `zoomLevel`, 2 000 targets with
    // trails of 100 points around, the own ship in the middle.
    void Show(const char* database, double lon, double lat, int zoomLevel)
    {
        ChartReady = 0;
        SetRegistryFile(folder / (std::string(database) + ".ini"));
        form->MainViewChanged = 1;
        form->RecreateChartEngine("");
        const GeoPoint centre{deg2nrm(lon), deg2nrm(lat)};
        MainMapView->SetCenter(&centre);
        ChartReady = 1;
        OwnShipPos = centre;
        form->AisBtn->SetDown(true);
        for (int i = 0; i < kTargetSlotCount; ++i) {
            TTargetRecord& t = TargetTable[static_cast<size_t>(i)];
            t = TTargetRecord{};
            t.TargetId = 200000000 + i;
            t.Kind = tkAis;
            t.Status = tsTracked;
            t.Course = static_cast<float>((i * 37) % 360);
            t.Speed = 5.0f + i % 15;
            const double a = i * 2.399963, r = 0.02 * std::sqrt((i + 1) / 2000.0);
            t.Pos = {deg2nrm(lon + 2 * r * std::cos(a)), deg2nrm(lat + r * std::sin(a))};
            t.TrackMode = 1;
            t.TrailAlways = 1;
            t.TrailCount = 100;
            for (int k = 0; k < 100; ++k) {
                const double back = (100 - k) * 0.00004;
                t.TrailPos[static_cast<size_t>(k)] = {deg2nrm(lon + 2 * r * std::cos(a) - back * std::sin(a)),
                                                      deg2nrm(lat + r * std::sin(a) - back * std::cos(a))};
            }
            t.AisDynamic.Mmsi = static_cast<uint32_t>(t.TargetId);
            t.AisDynamic.Heading = 511;
            t.AisDynamic.Cog = static_cast<uint16_t>(t.Course * 10);
            t.AisDynamic.Sog = static_cast<uint16_t>(t.Speed * 10);
        }
        form->ZoomLevel = zoomLevel;
        form->ApplyChartScale();
        form->RedrawChart(true);
    }
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

void FullRedraw(benchmark::State& state, const char* database, double lon, double lat, int zoomLevel)
{
    Bench& b = TheBench();
    b.Show(database, lon, lat, zoomLevel);
    for (auto _ : state) {
        b.form->RedrawChart(true);
        benchmark::DoNotOptimize(b.form->ScreenBitmap.constBits());
    }
}

void BM_FullRedrawDemoHarbour(benchmark::State& state) { FullRedraw(state, "Demo", kDemoCentreLon, kDemoCentreLat, 4); }
void BM_FullRedrawDemoApproach(benchmark::State& state) { FullRedraw(state, "Demo", kDemoCentreLon, kDemoCentreLat, 7); }
void BM_FullRedrawDense(benchmark::State& state) { FullRedraw(state, "Dense", kDenseLon, kDenseLat, 6); }

// The engine's own draw of the same views, into the chart bitmap with the chart's mapping: a full
// redraw less this is what the overlays and the copies to the screen cost.
void EngineDraw(benchmark::State& state, const char* database, double lon, double lat, int zoomLevel)
{
    Bench& b = TheBench();
    b.Show(database, lon, lat, zoomLevel);
    const PixelRect rect = b.form->ChartRect;
    const ScreenPoint c = ViewCentre(rect);
    const PixelRect centred{rect.left - c.x, rect.top - c.y, rect.right - c.x, rect.bottom - c.y};
    for (auto _ : state) {
        QPainter painter(&b.form->ChartBitmap);
        painter.translate(c.x, c.y);
        painter.scale(1, -1);
        MainMapView->Draw(painter, centred);
        painter.end();
        benchmark::DoNotOptimize(b.form->ChartBitmap.constBits());
    }
}

void BM_EngineDrawDemoHarbour(benchmark::State& state) { EngineDraw(state, "Demo", kDemoCentreLon, kDemoCentreLat, 4); }
void BM_EngineDrawDemoApproach(benchmark::State& state) { EngineDraw(state, "Demo", kDemoCentreLon, kDemoCentreLat, 7); }
void BM_EngineDrawDense(benchmark::State& state) { EngineDraw(state, "Dense", kDenseLon, kDenseLat, 6); }

// A redraw request: the static overlays rebuilt over the chart and shown, without the engine.
void BM_OverlayRepaint(benchmark::State& state)
{
    Bench& b = TheBench();
    b.Show("Demo", kDemoCentreLon, kDemoCentreLat, 7);
    for (auto _ : state) {
        b.form->StaticOverlayDirty = 1;
        b.form->CM93Paint(nullptr);
    }
}

// The main tick's repaint at a fix: the own ship, the targets and the cursor over the overlays.
void BM_TickOverlayRepaint(benchmark::State& state)
{
    Bench& b = TheBench();
    b.Show("Demo", kDemoCentreLon, kDemoCentreLat, 7);
    for (auto _ : state) PaintDynamicOverlay(b.form.get(), true);
}

BENCHMARK(BM_FullRedrawDemoHarbour)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullRedrawDemoApproach)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullRedrawDense)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineDrawDemoHarbour)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineDrawDemoApproach)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineDrawDense)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OverlayRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TickOverlayRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
