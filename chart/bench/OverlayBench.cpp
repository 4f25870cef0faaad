// On demand (-DMARIVO_BENCHMARKS=ON): the overlays of the main chart at 1920 x 1080 over the demo
// chart with 2,000 targets, each with a trail of 120 points, the own ship and its current track.
//   overlay_bench [--benchmark_filter=...]
// With OVERLAY_BENCH_PICTURE=<file.png> the screen bitmap of the last full redraw is written there,
// for a person to look at what was timed.
// FullRedrawOverlays: what a full redraw adds to the engine's render (static overlay, the copy to
// the screen bitmap, the dynamic overlay). TickOverlayRepaint: the dynamic overlay of one fix at the
// 100 ms tick.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "chart/ChartExtent.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/RedrawState.h"
#include "chart/Registry.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/MainTick.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ToolPalettes.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "platform/chartengine/tools/DemoCells.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kPi = 3.14159265358979323846;

struct Scene {
    std::unique_ptr<TForm1> form;
    bool ready = false;
};

Scene& TheScene()
{
    static Scene scene;
    if (scene.ready) return scene;
    scene.ready = true;
    ProgramFolder = MARIVO_RUN_DIR;
    SetRegistryFile({});
    ScreenWidth = kWidth;
    ScreenHeight = kHeight;
    SetSetupDefaults();
    SetObjectColourTable(0);
    scene.form = std::make_unique<TForm1>();
    TForm1& form = *scene.form;
    Form1 = &form;
    TheMapManager = new MapManager;
    MainMapView = new MapView;
    if (TheMapManager->Init(1) != 1 || MainMapView->Init(0, TheMapManager) != 1) {
        std::fprintf(stderr, "no demo chart under %s\n", MARIVO_RUN_DIR);
        std::exit(1);
    }
    const LonLat c = DemoPlaces().centre;
    const GeoPoint centre{deg2nrm(c.lon), deg2nrm(c.lat)};
    MainMapView->SetCenter(&centre);
    MainMapView->SetScale(25000);
    form.ChartRect = {0, 0, kWidth, kHeight};
    form.ChartCentrePoint = {kWidth / 2, kHeight / 2};
    form.ZoomLevel = 6;
    form.ChartBitmap = QImage(kWidth, kHeight, QImage::Format_RGB32);
    {
        QPainter p(&form.ChartBitmap);
        p.translate(kWidth / 2, kHeight / 2);
        p.scale(1, -1);
        MainMapView->Draw(p, {-kWidth / 2, -kHeight / 2, kWidth / 2, kHeight / 2});
    }
    MainMapView->ScreenRectToGeoRect({-kWidth / 2, -kHeight / 2, kWidth / 2, kHeight / 2}, &ChartGeoRect);
    PixelsPerNm = MeasurePixelsPerNm(*MainMapView, form.ChartRect);
    form.ScreenBitmap = form.ChartBitmap.copy();
    form.OverlayBitmap = form.ChartBitmap.copy();
    ChartReady = 1;

    auto at = [&](double bearingDeg, double pixels) {
        GeoPoint p;
        DirPosComputation(&centre, &p, bearingDeg * kPi / 180.0, pixels / PixelsPerNm, 0);
        return p;
    };
    // The own ship under way with its vector, heading line and a current track of 300 points.
    OwnShipPos = AntennaPoint = RadarAntennaPos = centre;
    MainMapView->GeoToScreen(form.ChartRect, centre, &OwnShipScreen);
    NavRecord.Cog = 40;
    NavRecord.Sog = 12;
    NavRecord.Heading = 38;
    NavRecord.HeadingValid = 20;
    TargetsEnabled = 1;
    SetupImage.Params.TrackLine = 1;
    for (int i = 0; i < 300; ++i) {
        TCurrentTrackPoint& e = SetupImage.CurrentTrackRing[i];
        e.Position = at(220, 600 - i * 2);
        e.Latitude = nrm2deg(e.Position.y);
        e.Longitude = nrm2deg(e.Position.x);
    }
    SetupImage.Params.CurrentTrackNext = 300;

    // 2,000 targets spread over the chart, a third radar and the rest AIS, trails of 120 points.
    form.AisBtn->SetDown(true);
    form.Arpa1Btn->SetDown(true);
    SetupImage.Params.AisTrackMinutes = 120;
    SetupImage.Params.AisNames = 1;
    std::srand(7);
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
        const double bearing = std::rand() % 360, distance = 40 + std::rand() % 500;
        t.TargetId = 1000 + slot;
        t.Kind = slot % 3 == 0 ? tkRadar : tkAis;
        t.Status = tsTracked;
        t.Pos = at(bearing, distance);
        MainMapView->GeoToScreen(form.ChartRect, t.Pos, &t.ScreenPos);
        t.Course = static_cast<float>(std::rand() % 360);
        t.Speed = static_cast<float>(2 + std::rand() % 15);
        t.Range = static_cast<float>(distance / PixelsPerNm);
        t.Colour = static_cast<uint8_t>(1 + slot % 6);
        t.TrackMode = 2;
        t.AisDynamic.Heading = 511;
        t.AisDynamic.Rot = -128;
        std::snprintf(t.Name, sizeof t.Name, "T%d", slot);
        t.TrailCount = kTrailLength;
        for (int k = 0; k < kTrailLength; ++k)
            t.TrailPos[static_cast<size_t>(k)] = at(bearing + (kTrailLength - k) * 0.05, distance + (kTrailLength - k) * 0.8);
    }
    return scene;
}

void FullRedrawOverlays(benchmark::State& state)
{
    TForm1& form = *TheScene().form;
    for (auto _ : state) {
        PaintStaticOverlay(&form);
        CopyImage(form.OverlayBitmap, form.ScreenBitmap);  // as the chart's paint does
        MarkScreenBitmapFresh();
        PaintDynamicOverlay(&form, true);
    }
    if (const char* picture = std::getenv("OVERLAY_BENCH_PICTURE")) form.ScreenBitmap.save(QString::fromLocal8Bit(picture));
}
BENCHMARK(FullRedrawOverlays)->Unit(benchmark::kMillisecond);

void StaticOverlay(benchmark::State& state)
{
    TForm1& form = *TheScene().form;
    for (auto _ : state) PaintStaticOverlay(&form);
}
BENCHMARK(StaticOverlay)->Unit(benchmark::kMillisecond);

void TickOverlayRepaint(benchmark::State& state)
{
    TForm1& form = *TheScene().form;
    PaintStaticOverlay(&form);
    form.ScreenBitmap = form.OverlayBitmap.copy();
    for (auto _ : state) PaintDynamicOverlay(&form, true);
}
BENCHMARK(TickOverlayRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheScene().form.reset();  // takes the chart engine down with it
    return 0;
}
