// The main window's chart over the demo charts: the scale ladder of the zoom actions and level
// buttons from every level, the level buttons the coverage enables, the automatic chart choice,
// the chart picture where the view's transform puts every place (north up, course up, turned),
// the repaint requests of the ticks, a palette lost during a render, and the chart picture by day
// and by night against reviewed references.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QPushButton>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QRadioButton>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/ChartEngine.h"
#include "chart/ChartExtent.h"
#include "chart/ChartLights.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/RedrawState.h"
#include "chart/Registry.h"
#include "chart/ScaleLadder.h"
#include "chart/ui/CM93Inspector.h"
#include "chart/ui/ChartDatabaseDlg.h"
#include "core/OwnShipPosition.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/tests/DemoChartWindow.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/os/MessageBox.h"
#include "userdata/ui/SymbDlg.h"
#include "userdata/TrackRecorder.h"
#include "userdata/ui/TrackDlg.h"

namespace fs = std::filesystem;

namespace {

const fs::path kReferences = fs::path(MARIVO_SOURCE_DIR) / "core/ui/tests/reference";
const fs::path kOutput = fs::path(MARIVO_BINARY_DIR) / "test-output/chart-window";

GeoPoint Map(const LonLat& p) { return {deg2nrm(p.lon), deg2nrm(p.lat)}; }

// The main window with the chart engine over the demo charts and a chart box of 800 x 600, ready
// as after the start-up.
class ChartOnScreen : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        // A paint left deferred by an earlier test would hold every paint of this one.
        PaintDeferCount = 0;
        RedrawRequest = 0;
        ASSERT_TRUE(OpenDemoChart(*form, 16));
    }
    void TearDown() override
    {
        ChartReady = 0;
        DeleteChartEngine();
    }
    QString Label() const { return form->ZoomPanel->Caption(); }
    TToolButton* DownLevelButton() const { return form->LevelButtons->DownButton(); }
    bool LabelWarns() const { return form->ZoomPanel->palette().color(QPalette::Window) == QColor(255, 176, 0); }
    QRgb Colour(int index) const { return MainMapView->PaletteColours()[static_cast<size_t>(index)] & 0xFFFFFF; }

    MessageBoxRecorder boxes;
    const GeoPoint demoCentre = Map(DemoPlaces().centre);
};

// What a level button leaves: the zoom level, the scale shown, the view's own scale and
// magnification, the label, its colour and the button pushed down.
struct LevelCase {
    const char* name;
    void (TForm1::*action)(QObject*);
    int zoomLevel;
    int32_t shown;
    const char* label;
    bool warns;
    int downButton;  // coverage level of the button shown down
};

// At the demo centre the coverage offers Global and levels 3 to 7: World and Overview are
// disabled, so their scales push Global down and warn.
const LevelCase kLevels[] = {
    {"Global", &TForm1::GlobalExecute, 16, 20000000, "1:20M", false, 0},
    {"World", &TForm1::WorldExecute, 15, 3000000, "1:3M", true, 0},
    {"Overview", &TForm1::OverviewExecute, 14, 1000000, "1:1M", true, 0},
    {"Crossing", &TForm1::CrossingExecute, 12, 300000, "1:300000", false, 3},
    {"Coastal", &TForm1::CoastalExecute, 10, 100000, "1:100000", false, 4},
    {"Approach", &TForm1::ApproachExecute, 7, 30000, "1:30000", false, 5},
    {"Harbour", &TForm1::HarbourExecute, 4, 10000, "1:10000", false, 6},
    {"Plan", &TForm1::PlanExecute, 1, 3000, "1:3000", false, 7},
};

TEST_F(ChartOnScreen, EveryLevelButtonFromEveryLevelAndZoomStep)
{
    // From each level, also after a magnified zoom step in and out of it.
    for (const LevelCase& from : kLevels) {
        for (int step = 0; step < 3; ++step) {
            for (const LevelCase& to : kLevels) {
                SCOPED_TRACE(std::string(from.name) + " step " + std::to_string(step) + " to " + to.name);
                (form.get()->*from.action)(nullptr);
                if (step == 1) form->ZoomInExecute(nullptr);
                if (step == 2) form->ZoomOutExecute(nullptr);
                // Zooming out of the world level moves the chart to the equator: back to the charts.
                MainMapView->SetCenter(&demoCentre);
                form->UpdateCoverageButtons(demoCentre);
                (form.get()->*to.action)(nullptr);
                EXPECT_EQ(form->ZoomLevel, to.zoomLevel);
                EXPECT_EQ(form->ChartLevel, to.zoomLevel);
                EXPECT_EQ(form->ScaleDenominator, to.shown);
                EXPECT_EQ(form->ZoomRatio, 1.0);
                EXPECT_EQ(MainMapView->Scale, to.shown);
                EXPECT_EQ(MainMapView->Magnification[0], 1.0);
                EXPECT_EQ(Label(), to.label);
                EXPECT_EQ(LabelWarns(), to.warns);
                EXPECT_EQ(DownLevelButton(), form->LevelButton(to.downButton));
            }
        }
    }
}

// A sequence of zoom steps from a level button and where it leaves the chart.
struct ZoomCase {
    const char* name;
    void (TForm1::*start)(QObject*);
    std::vector<int> steps;  // +1 zoom out, -1 zoom in
    int zoomLevel;
    int32_t shown;
    double ratio;
    int32_t viewScale;
    double viewMagnification;
    const char* label;
    bool warns;
};

TEST_F(ChartOnScreen, ZoomStepsMagnifyTheChartLevelOrMoveOnTheLadder)
{
    const ZoomCase cases[] = {
        // Finer than the level the coverage reaches: the harbour chart is magnified.
        {"harbour in", &TForm1::HarbourExecute, {-1}, 3, 7500, 0.75, 10000, 0.75, "1:7500", true},
        {"harbour in, out", &TForm1::HarbourExecute, {-1, +1}, 4, 10000, 1.0, 10000, 1.0, "1:10000", false},
        {"coastal in twice", &TForm1::CoastalExecute, {-1, -1}, 8, 50000, 0.5, 100000, 0.5, "1:50000", true},
        {"coastal in twice, out twice", &TForm1::CoastalExecute, {-1, -1, +1, +1}, 10, 100000, 1.0, 100000, 1.0,
         "1:100000", false},
        {"coastal out", &TForm1::CoastalExecute, {+1}, 11, 150000, 1.5, 100000, 1.5, "1:150000", false},
        // At the level the coverage reaches the ladder is followed at true scales.
        {"approach in", &TForm1::ApproachExecute, {-1}, 6, 22000, 1.0, 22000, 1.0, "1:22000", true},
        // The finest step: one magnified step, then nothing.
        {"plan in twice", &TForm1::PlanExecute, {-1, -1}, 0, 1500, 0.5, 3000, 0.5, "1:1500", true},
        // The whole world on the equator, then nothing.
        {"global out twice", &TForm1::GlobalExecute, {+1, +1}, 17, 100000000, 1.0, 100000000, 1.0, "1:100 M", false},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        (form.get()->*c.start)(nullptr);
        for (int step : c.steps) {
            if (step < 0) form->ZoomInExecute(nullptr);
            else form->ZoomOutExecute(nullptr);
        }
        EXPECT_EQ(form->ZoomLevel, c.zoomLevel);
        EXPECT_EQ(form->ScaleDenominator, c.shown);
        EXPECT_DOUBLE_EQ(form->ZoomRatio, c.ratio);
        EXPECT_EQ(MainMapView->Scale, c.viewScale);
        EXPECT_DOUBLE_EQ(MainMapView->Magnification[0], c.viewMagnification);
        EXPECT_EQ(Label(), c.label);
        EXPECT_EQ(LabelWarns(), c.warns);
    }
    EXPECT_EQ(MainMapView->Centre.y, 0) << "the world chart lies on the equator";
}

TEST_F(ChartOnScreen, MagnifiedLadderStepsKeepTheirMagnificationFromAMagnifiedChart)
{
    // The wheel and a transfer list set a zoom level straight from a magnified chart.
    for (const auto& [level, viewScale, label] :
         {std::tuple{8, 60000, "1:50000"}, std::tuple{13, 600000, "1:500000"}}) {
        SCOPED_TRACE(level);
        form->CoastalExecute(nullptr);
        form->ZoomInExecute(nullptr);
        ASSERT_NE(form->ZoomRatio, 1.0);
        form->ZoomLevel = level;
        form->ApplyChartScale();
        EXPECT_EQ(MainMapView->Scale, viewScale);
        EXPECT_DOUBLE_EQ(MainMapView->Magnification[0], 0.8333);
        EXPECT_DOUBLE_EQ(form->ZoomRatio, 0.8333);
        EXPECT_EQ(form->ScaleDenominator, viewScale);
        EXPECT_EQ(Label(), label);
        // And the next level resets the magnification.
        ++form->ZoomLevel;
        form->ApplyChartScale();
        EXPECT_DOUBLE_EQ(MainMapView->Magnification[0], 1.0);
        EXPECT_EQ(form->ZoomRatio, 1.0);
    }
    // A level outside the ladder is only brought back.
    form->ZoomLevel = 18;
    const int32_t before = MainMapView->Scale;
    form->ApplyChartScale();
    EXPECT_EQ(form->ZoomLevel, 17);
    EXPECT_EQ(MainMapView->Scale, before);
}

TEST_F(ChartOnScreen, AFreshInstallationOpensOnTheFinestChartAtTheCentre)
{
    // A position recorded before: the world level the settings load chose, centred on it.
    OwnShipPos = Map(DemoPlaces().deepWater);
    form->ZoomLevel = 16;
    form->ShowStartChart();
    EXPECT_EQ(form->ZoomLevel, 16);
    EXPECT_EQ(FullRedrawFlag, 1);
    EXPECT_EQ(MainMapView->Centre, OwnShipPos);

    // None ever: the plan chart at the demo centre.
    MainMapView->SetCenter(&demoCentre);
    OwnShipPos = {};
    form->ShowStartChart();
    EXPECT_EQ(form->ZoomLevel, 1);
    EXPECT_EQ(form->ChartLevel, 1);
    EXPECT_EQ(Label(), "1:3000");
    EXPECT_EQ(DownLevelButton(), form->Gbtn);
    EXPECT_EQ(MainMapView->Scale, 3000);
}

TEST_F(ChartOnScreen, CoverageEnablesTheButtonsOfTheDemoBands)
{
    const auto enabled = [&] {
        std::string s;
        for (int i = 0; i < kChartLevelCount; ++i) s += form->LevelButton(i)->isEnabled() ? '1' : '0';
        return s;
    };
    form->CoverageLevel = -5;
    EXPECT_EQ(form->UpdateCoverageButtons(Map(DemoPlaces().centre)), 7);
    EXPECT_EQ(enabled(), "10011111");
    EXPECT_EQ(form->CoverageLevel, 7);

    // Deep water off the coast: inside the harbour chart, outside the plan.
    EXPECT_EQ(form->UpdateCoverageButtons(Map(DemoPlaces().deepWater)), 6);
    EXPECT_EQ(enabled(), "10011110");
    EXPECT_EQ(form->CoverageLevel, 10);

    // Far from the demo charts only the world chart covers: every level button offers the way
    // back to the charts.
    EXPECT_EQ(form->UpdateCoverageButtons({deg2nrm(-30.0), deg2nrm(40.0)}), 0);
    EXPECT_EQ(enabled(), "11111111");
    EXPECT_EQ(form->CoverageLevel, kChartLevelZoom[0]);
}

TEST_F(ChartOnScreen, TheAutomaticChoiceGoesToTheFinestCoveredLevelOnlyWhileAutoIsDown)
{
    OwnShipPos = Map(DemoPlaces().centre);
    form->GlobalExecute(nullptr);
    form->AutoExecute(nullptr);  // Auto up: nothing
    EXPECT_EQ(form->ZoomLevel, 16);
    EXPECT_EQ(PaintDeferCount, 0);

    form->AutoBtn->setEnabled(true);
    form->AutoBtn->SetDown(true);
    form->AutoExecute(nullptr);
    EXPECT_EQ(form->ZoomLevel, 1);
    EXPECT_EQ(form->ChartLevel, 1);
    EXPECT_EQ(RecentrePending, 1);
    EXPECT_EQ(PaintDeferCount, 1) << "the paint waits for the auto-centre";

    // Already finer than the coarsest level it would switch from: the choice keeps the chart.
    form->HarbourExecute(nullptr);
    form->ZoomInExecute(nullptr);
    ASSERT_EQ(form->ZoomLevel, 3);
    form->AutoExecute(nullptr);
    EXPECT_EQ(form->ZoomLevel, 3);

    // Without coverage: the world chart.
    OwnShipPos = {deg2nrm(-30.0), deg2nrm(40.0)};
    form->AutoExecute(nullptr);
    EXPECT_EQ(form->ZoomLevel, 16);
}

// Colour of the chart picture around a pixel: the colour most of its 5 x 5 neighbourhood has, so a
// sounding or symbol over the place does not decide.
QRgb Around(const QImage& image, ScreenPoint p)
{
    std::vector<std::pair<QRgb, int>> counts;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb c = image.pixel(p.x + dx, p.y + dy) & 0xFFFFFF;
            auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == c; });
            if (it == counts.end()) counts.push_back({c, 1});
            else ++it->second;
        }
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

TEST_F(ChartOnScreen, EveryPlaceIsDrawnWhereTheViewPutsItNorthUpCourseUpAndTurned)
{
    form->ApproachExecute(nullptr);
    struct Orientation {
        const char* name;
        int dispMode;
        bool autoDown;
        float heading;
        float rotation;
    };
    const Orientation orientations[] = {
        {"north up", 0, false, 0.0f, 0.0f},
        {"course up", 2, true, 63.0f, 63.0f},
        {"turned", 1, false, 200.0f, 200.0f},
    };
    const LonLat c = DemoPlaces().centre;
    for (const Orientation& o : orientations) {
        SCOPED_TRACE(o.name);
        OwnHeading = o.heading;
        form->AutoBtn->SetDown(o.autoDown);
        form->DispMode->setCurrentIndex(o.dispMode);
        form->DispModeChange(form->DispMode);
        form->RedrawChart(true);
        EXPECT_FLOAT_EQ(form->ChartRotation, o.rotation);
        // The chart turns so that the rotation's bearing points straight up.
        GeoPoint ahead;
        const GeoPoint centre = MainMapView->Centre;
        DirPosComputation(&centre, &ahead, deg2rad(o.rotation), 0.3, 0);
        ScreenPoint up;
        MainMapView->GeoToScreen(form->ChartRect, ahead, &up);
        EXPECT_NEAR(up.x, 400, 1);
        EXPECT_LT(up.y, 300 - 50);
        const QImage& chart = form->ChartBitmap;
        ASSERT_EQ(chart.size(), QSize(800, 600));
        const std::set<QRgb> water{Colour(28), Colour(29), Colour(30), Colour(31), Colour(32)};
        int land = 0, deep = 0, agree = 0, checked = 0;
        // A grid of places over the view; only clear land and clear deep water are judged: land is
        // drawn in no water colour (land, buildings, names), deep water in its own.
        for (int i = -15; i <= 15; ++i)
            for (int j = -15; j <= 15; ++j) {
                const LonLat place{c.lon + i * 0.003, c.lat + j * 0.0018};
                // Land has the depth -1; still land 100 m further south, it is clear of the shore.
                const double depth = DemoDepthAt(place);
                const bool isLand = depth <= -1.0 && DemoDepthAt({place.lon, place.lat - 0.0009}) <= -1.0;
                const bool isDeep = depth > 60.0;
                if (!isLand && !isDeep) continue;
                ScreenPoint p;
                ASSERT_EQ(MainMapView->GeoToScreen(form->ChartRect, Map(place), &p), 1);
                if (p.x < 3 || p.y < 3 || p.x > 796 || p.y > 596) continue;
                ++checked;
                const QRgb shown = Around(chart, p);
                land += isLand;
                deep += isDeep;
                agree += isLand ? water.count(shown) == 0 : shown == Colour(kColourDeepWater);
            }
        ASSERT_GT(land, 20);
        ASSERT_GT(deep, 20);
        EXPECT_GE(agree, checked * 95 / 100) << agree << " of " << checked;
    }
}

// The latitude of the demo coast at a longitude: land (depth -1) north of it, the foreshore south.
double CoastLatitude(double lon)
{
    double south = kDemoCentreLat - 0.02, north = kDemoCentreLat + 0.03;
    for (int i = 0; i < 60; ++i) {
        const double mid = (south + north) / 2;
        if (DemoDepthAt({lon, mid}) <= -1.0) north = mid;
        else south = mid;
    }
    return (south + north) / 2;
}

TEST_F(ChartOnScreen, TheCoastLiesWhereTheViewPutsItToThePixel)
{
    // The plan chart on the coast: 3 m on either side of it are a few pixels; a picture put a few
    // pixels off the view's transform shows land at sea or sea on land.
    const double lon0 = DemoPlaces().centre.lon;
    const GeoPoint onCoast = Map({lon0, CoastLatitude(lon0)});
    const double threeMetres = 3.0 / 111320.0;
    for (const auto& [name, dispMode, heading] : {std::tuple{"north up", 0, 0.0f}, std::tuple{"course up", 2, 41.0f},
                                                  std::tuple{"turned", 1, 287.0f}}) {
        SCOPED_TRACE(name);
        OwnHeading = heading;
        form->AutoBtn->SetDown(dispMode == 2);
        form->DispMode->setCurrentIndex(dispMode);
        form->DispModeChange(form->DispMode);
        form->PlanExecute(nullptr);
        MainMapView->SetCenter(&onCoast);
        form->RedrawChart(true);
        const std::set<QRgb> water{Colour(28), Colour(29), Colour(30), Colour(31), Colour(32)};
        int landShown = 0, foreshoreShown = 0, places = 0;
        for (int k = -4; k <= 4; ++k) {
            if (k == 3) continue;  // the pier stands there on the foreshore
            const double lon = lon0 + k * 0.0012;
            const double coast = CoastLatitude(lon);
            ScreenPoint land, foreshore;
            MainMapView->GeoToScreen(form->ChartRect, Map({lon, coast + threeMetres}), &land);
            MainMapView->GeoToScreen(form->ChartRect, Map({lon, coast - threeMetres}), &foreshore);
            if (std::min({land.x, land.y, foreshore.x, foreshore.y}) < 0 || std::max(land.x, foreshore.x) >= 800 ||
                std::max(land.y, foreshore.y) >= 600)
                continue;
            ++places;
            landShown += water.count(form->ChartBitmap.pixel(land.x, land.y) & 0xFFFFFF) == 0;
            foreshoreShown += (form->ChartBitmap.pixel(foreshore.x, foreshore.y) & 0xFFFFFF) == Colour(32);
        }
        ASSERT_GE(places, 5);
        // A symbol on the shore may stand on one of them.
        EXPECT_GE(landShown, places - 1);
        EXPECT_GE(foreshoreShown, places - 1);
    }
}

TEST_F(ChartOnScreen, RepaintRequestsOfTheTicks)
{
    form->HarbourExecute(nullptr);
    const qint64 shown = form->ScreenBitmap.cacheKey();

    // A countdown of two main ticks repaints the overlays at the second.
    RedrawRequest = 2;
    form->Timer1Timer();
    EXPECT_EQ(RedrawRequest, 1);
    EXPECT_EQ(form->ScreenBitmap.cacheKey(), shown);
    form->Timer1Timer();
    EXPECT_EQ(RedrawRequest, 0);
    EXPECT_NE(form->ScreenBitmap.cacheKey(), shown);
    EXPECT_EQ(form->StaticOverlayDirty, 0);

    // A full redraw ends a pending countdown: it includes the paint.
    const qint64 chart = form->ChartBitmap.cacheKey();
    RedrawRequest = 5;
    FullRedrawFlag = 1;
    form->Timer1Timer();
    EXPECT_EQ(FullRedrawFlag, 0);
    EXPECT_EQ(RedrawRequest, 0);
    EXPECT_NE(form->ChartBitmap.cacheKey(), chart);

    // While the paint is deferred the chart is rendered but not shown; the deferral ends at 1.
    PaintDeferCount = 2;
    const qint64 before = form->ScreenBitmap.cacheKey();
    form->RedrawChart(true);
    EXPECT_EQ(PaintDeferCount, 1);
    EXPECT_EQ(form->ScreenBitmap.cacheKey(), before);
    PaintDeferCount = 0;
    form->CM93Paint(nullptr);
    EXPECT_NE(form->ScreenBitmap.cacheKey(), before);
}

// In slow mode the chart re-centres on the ship; the pointer then keeps its place on the chart,
// except while the user works in the symbol or the track dialog.
TEST_F(ChartOnScreen, AfterASlowRecentreThePointerStaysWithTheSymbolAndTrackDialogs)
{
    form->HarbourExecute(nullptr);
    struct Case {
        const char* what;
        void (*show)();
        bool follows;
    } const cases[] = {
        {"no dialog", [] {}, true},
        {"symbol dialog", [] { ShowSymbolDialog(); }, false},
        {"track dialog", [] { ShowTrackDialog(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainMapView->SetCenter(&demoCentre);
        form->RedrawChart(true);
        c.show();
        NavRecord.Sog = 0.0f;
        AutoFollowMoving = 0;
        form->AutoBtn->SetDown(true);
        // The ship far from the centre; the pointer on the chart at (200, 150).
        OwnShipScreen = {600, 450};
        MainMapView->ScreenToGeo(form->ChartRect, OwnShipScreen, &OwnShipPos);
        MainMapView->ScreenToGeo(form->ChartRect, {200, 150}, &form->CursorMapPoint);
        const QPoint pointer = form->CM93->mapToGlobal(QPoint(200, 150));
        QCursor::setPos(pointer);
        form->AutoCentreChart();
        ScreenPoint now{};
        MainMapView->GeoToScreen(form->ChartRect, form->CursorMapPoint, &now);
        ASSERT_NE(now, (ScreenPoint{200, 150})) << "the chart moved";
        EXPECT_EQ(QCursor::pos(), c.follows ? form->CM93->mapToGlobal(QPoint(now.x, now.y)) : pointer);
        for (QWidget* dialog : {static_cast<QWidget*>(SymbDlg), static_cast<QWidget*>(TrackDlg)})
            if (dialog) dialog->hide();
    }
}

// The pointer moved onto the chart at (x, y), as the window system reports it.
void PointerTo(TForm1& form, int x, int y)
{
    const QPointF local(x, y);
    QMouseEvent move(QEvent::MouseMove, local, form.CM93->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.CM93, &move);
}

// The pointer moved to (x, y) on the chart and `button` pressed and released there.
void ClickChart(TForm1& form, Qt::MouseButton button, int x, int y)
{
    PointerTo(form, x, y);
    const QPointF local(x, y);
    const QPointF global = form.CM93->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(form.CM93, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.CM93, &release);
}

// What the chart box shows on the screen, in the bitmaps' format.
QImage Shown(const TForm1& form) { return form.CM93->grab().toImage().convertToFormat(form.OverlayBitmap.format()); }

// The light under the pointer shows its text wherever the pointer tells lights apart: at every
// level to 1:300 000 with any light layer but the characteristics (which show the texts anyway).
TEST_F(ChartOnScreen, AfterARecentreThatTakesTheCursorsPlaceOffTheChartTheReadoutShowsThePlaceUnderThePointer)
{
    form->HarbourExecute(nullptr);
    MainMapView->SetCenter(&demoCentre);
    form->RedrawChart(true);
    NavRecord.Sog = 0.0f;
    AutoFollowMoving = 0;
    form->AutoBtn->SetDown(true);
    // The ship at the chart's right edge, the pointer at its left edge: the recentre moves the
    // pointer's place off the chart.
    OwnShipScreen = {790, 300};
    MainMapView->ScreenToGeo(form->ChartRect, OwnShipScreen, &OwnShipPos);
    QCursor::setPos(form->CM93->mapToGlobal(QPoint(10, 300)));
    PointerTo(*form, 10, 300);
    const QString before = form->txCursLon->text();
    form->AutoCentreChart();
    EXPECT_EQ(QCursor::pos(), form->CM93->mapToGlobal(QPoint(10, 300))) << "the pointer stays";
    const QString after = form->txCursLon->text();
    EXPECT_NE(after, before);
    PointerTo(*form, 11, 300);
    PointerTo(*form, 10, 300);
    EXPECT_EQ(after, form->txCursLon->text());
}

TEST_F(ChartOnScreen, TheHoveredLightShowsItsTextWhereverThePointerFindsIt)
{
    struct Case {
        const char* what;
        int zoomLevel;
        int layer;  // the one light item ticked
        bool shown;
    } const cases[] = {
        {"names at the harbour level", 4, 12, true},
        {"blinking at 1:300 000", 12, 14, true},
        {"sectors at 1:300 000", 12, 15, true},
        {"characteristics", 4, 13, false},
    };
    const GeoPoint light = Map(DemoPlaces().sectorLight);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int item = 12; item <= 15; ++item) form->cklChart->SetChecked(item, item == c.layer);
        MainMapView->SetCenter(&light);
        form->ZoomLevel = c.zoomLevel;
        form->ApplyChartScale();
        form->RedrawChart(true);
        ASSERT_FALSE(LightList.empty());
        const TChartLight& l = LightList.front();
        PointerTo(*form, l.ScreenX + 2, l.ScreenY + 2);
        // The text stands in a box just above the light.
        const QRect above(l.ScreenX, l.ScreenY - 24, 40, 18);
        EXPECT_EQ(Shown(*form).copy(above) != form->OverlayBitmap.copy(above), c.shown);
        // The pointer leaving the light takes the text away, with no fix to repaint the chart.
        PointerTo(*form, l.ScreenX + 200, l.ScreenY + 150);
        EXPECT_EQ(Shown(*form).copy(above), form->OverlayBitmap.copy(above)) << "gone with the pointer";
    }
}

// Counts the paints of a widget: what reaches the screen of it.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(ChartOnScreen, TheCheckNoticeIsOnTheScreenWhileTheDepthDataAreChecked)
{
    form->HarbourExecute(nullptr);
    form->Show2DBtn->SetDown(true);
    form->ck3DMark->setChecked(true);
    QCoreApplication::processEvents();  // the window is on the screen
    PaintCounter counter;
    form->CheckPanel->installEventFilter(&counter);
    form->btn3DCheckClick(form->btn3DCheck);
    form->Timer1Timer();  // the full redraw the check asked for
    EXPECT_GE(counter.paints, 1) << "the notice was never drawn while the window was busy";
    EXPECT_FALSE(form->CheckPanel->isVisible());
    EXPECT_EQ(form->CheckPanel->Caption(), "Wait while checking data !");

    // A redraw without the check shows no notice.
    counter.paints = 0;
    form->RedrawChart(true);
    EXPECT_EQ(counter.paints, 0);
}

// Pixels of the shown chart that differ from the chart under the overlays, within `radius` of `p`.
int DrawnAround(const TForm1& form, ScreenPoint p, int radius)
{
    int drawn = 0;
    for (int y = p.y - radius; y <= p.y + radius; ++y)
        for (int x = p.x - radius; x <= p.x + radius; ++x)
            if (x >= 0 && y >= 0 && x < form.ScreenBitmap.width() && y < form.ScreenBitmap.height() &&
                form.ScreenBitmap.pixel(x, y) != form.OverlayBitmap.pixel(x, y))
                ++drawn;
    return drawn;
}

TEST_F(ChartOnScreen, TheOwnShipFollowsItsFixAtAnchorAfterTheAutomaticChoiceFoundTheChartInPlace)
{
    // Each way of asking for the automatic chart with the ship at anchor in the middle of a chart
    // that already shows it: no new scale, no new centre, so no full redraw follows.
    const std::pair<const char*, void (TForm1::*)(QObject*)> requests[] = {
        {"Home", &TForm1::AutoExecute}, {"level button", &TForm1::HarbourExecute}};
    const LonLat c = DemoPlaces().centre;
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        NavRecord.Latitude = c.lat;
        NavRecord.Longitude = c.lon;
        NavRecord.Sog = 0.0f;
        NavRecord.Cog = 0.0f;
        OwnShipPos = demoCentre;
        MainMapView->SetCenter(&demoCentre);
        form->HarbourExecute(nullptr);
        form->AutoBtn->setEnabled(true);
        form->AutoBtn->SetDown(true);
        PaintDeferCount = 0;
        form->RedrawChart(true);
        (form.get()->*request)(nullptr);
        form->Timer2Timer();
        EXPECT_EQ(PaintDeferCount, 0) << "the overlay waits for a redraw that never comes";

        // Jumps at 0 kn: a short one is drawn where the fix puts it; a long one brings the chart
        // along at the next second.
        for (const double miles : {0.2, 14.0}) {
            SCOPED_TRACE(miles);
            NavRecord.Latitude += miles / 60.0;
            NewPositionFlag = 1;
            form->Timer1Timer();
            const GeoPoint fix{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)};
            ScreenPoint expected;
            MainMapView->GeoToScreen(form->ChartRect, fix, &expected);
            EXPECT_NEAR(OwnShipScreen.x, expected.x, 2);
            EXPECT_NEAR(OwnShipScreen.y, expected.y, 2);
            if (miles < 1.0) {
                EXPECT_GT(DrawnAround(*form, expected, 8), 10) << "no ship drawn at the new fix";
            } else {
                form->Timer2Timer();
                EXPECT_LT(std::abs(OwnShipScreen.y - 300), 40) << "the chart stayed behind";
                EXPECT_GT(DrawnAround(*form, OwnShipScreen, 8), 10);
            }
        }
        NavRecord = TNavRecord{};
    }
}

// Course up and head up with the automatic chart: the chart turns to the course and the ship
// sits behind the centre, so most of the chart lies ahead of it, whatever the course.
TEST_F(ChartOnScreen, CourseUpKeepsTheChartAheadOfTheMovingShip)
{
    const LonLat c = DemoPlaces().centre;
    for (const int dispMode : {2, 1}) {
        SCOPED_TRACE(dispMode == 2 ? "course up" : "head up");
        form->HarbourExecute(nullptr);
        NavRecord.Latitude = c.lat;
        NavRecord.Longitude = c.lon;
        NavRecord.Cog = 192.0f;
        NavRecord.Sog = 10.0f;
        OwnHeading = 192.0f;
        OwnShipPos = demoCentre;
        MainMapView->SetCenter(&demoCentre);
        form->AutoBtn->setEnabled(true);
        form->AutoBtn->SetDown(true);
        form->DispMode->setCurrentIndex(dispMode);
        form->DispModeChange(form->DispMode);
        form->RedrawChart(true);
        // A fix a second, 0.01 NM apart: in a minute the ship runs off the middle of the chart.
        for (int s = 0; s < 60; ++s) {
            GeoPoint from{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)}, to;
            DirPosComputation(&from, &to, deg2rad(192.0), 0.01, 0);
            NavRecord.Longitude = nrm2deg(to.x);
            NavRecord.Latitude = nrm2deg(to.y);
            NewPositionFlag = 1;
            form->Timer1Timer();
            form->Timer2Timer();
        }
        EXPECT_NEAR(form->ChartRotation, 192.0f, 1.0f);
        const GeoPoint fix{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)};
        ScreenPoint drawn;
        MainMapView->GeoToScreen(form->ChartRect, fix, &drawn);
        EXPECT_NEAR(OwnShipScreen.x, drawn.x, 2);
        EXPECT_NEAR(OwnShipScreen.y, drawn.y, 2);
        EXPECT_NEAR(OwnShipScreen.x, 400, 40);
        EXPECT_GT(OwnShipScreen.y, 300 + 40) << "the ship is not behind the centre";
        EXPECT_LT(OwnShipScreen.y, 600 - 40) << "the ship is at the edge";
        NavRecord = TNavRecord{};
    }
}

TEST_F(ChartOnScreen, OffTheChartsTheLevelButtonsAndTheZoomBringTheUserBack)
{
    const auto charted = [](GeoPoint p) {
        std::vector<int32_t> levels;
        TheMapManager->GetCoverage(p.x, p.y, &levels);
        return !levels.empty() && levels.back() > 0;
    };
    const GeoPoint equator{0, 0};
    // Zooming in from the world chart on the equator goes on down the ladder, the button enabled.
    MainMapView->SetCenter(&equator);
    form->GlobalExecute(nullptr);
    for (int step = 0; step < 5; ++step) form->ZoomInExecute(nullptr);
    EXPECT_LE(form->ScaleDenominator, 300000);
    EXPECT_GT(form->ZoomRatio, TForm1::kMinZoomRatio) << "the zoom-in button goes grey";

    struct Case {
        const char* name;
        GeoPoint ownShip;
        void (TForm1::*level)(QObject*);
        int32_t scale;
    };
    const Case cases[] = {
        {"no position: the nearest chart", {}, &TForm1::HarbourExecute, 10000},
        {"a known position: the ship", Map(DemoPlaces().deepWater), &TForm1::CoastalExecute, 100000},
        {"overview", {}, &TForm1::OverviewExecute, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnShipPos = c.ownShip;
        MainMapView->SetCenter(&equator);
        form->GlobalExecute(nullptr);
        for (int i = 1; i < kChartLevelCount; ++i) EXPECT_TRUE(form->LevelButton(i)->isEnabled()) << i;
        (form.get()->*c.level)(nullptr);
        EXPECT_TRUE(charted(MainMapView->Centre)) << "left on the empty world chart";
        EXPECT_EQ(MainMapView->Scale, c.scale);
        if (c.ownShip.y != 0) EXPECT_EQ(MainMapView->Centre, c.ownShip);
    }
}

TEST_F(ChartOnScreen, APaletteLostDuringARenderRestartsTheEngineAfterIt)
{
    form->HarbourExecute(nullptr);
    MainMapView->Palette.reset();
    form->MainViewChanged = 1;
    form->RedrawChart(true);
    ASSERT_EQ(boxes.boxes.size(), 1u);  // the restart warning, once
    EXPECT_EQ(boxes.boxes[0].caption, "C-Map");
    ASSERT_NE(MainMapView, nullptr);
    EXPECT_TRUE(MainMapView->Palette);
    EXPECT_FALSE(FatalError);
    // The new engine draws.
    FullRedrawFlag = 0;
    form->MainViewChanged = 1;
    form->HarbourExecute(nullptr);
    form->RedrawChart(true);
    EXPECT_EQ(MainMapView->Drawn, 1);
}

// Pixels whose colour differs by more than `channel` in any channel.
double DifferingShare(const QImage& a, const QImage& b, QImage* difference, int channel = 40)
{
    *difference = QImage(a.size(), QImage::Format_RGB32);
    difference->fill(Qt::white);
    size_t differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > channel || std::abs(qGreen(p) - qGreen(q)) > channel ||
                std::abs(qBlue(p) - qBlue(q)) > channel) {
                ++differing;
                difference->setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    return static_cast<double>(differing) / (a.width() * a.height());
}

TEST_F(ChartOnScreen, TheChartPictureByDayAndByNight)
{
    const bool update = std::getenv("MARIVO_UPDATE_REFERENCES") != nullptr;
    fs::create_directories(kOutput);
    form->ApproachExecute(nullptr);
    for (const auto& [name, daylight] : {std::pair{"approach-day", 0}, std::pair{"approach-night", 4}}) {
        SCOPED_TRACE(name);
        form->Daylight->setCurrentIndex(daylight);
        ApplyPresentation(true, true, kApplyPalette);
        form->RedrawChart(true);
        // The chart with its tide station; the overlays over it have pictures of their own.
        const QImage picture = form->ChartBitmap.convertToFormat(QImage::Format_RGB32);
        const fs::path reference = kReferences / (std::string(name) + ".png");
        if (update) {
            fs::create_directories(kReferences);
            ASSERT_TRUE(picture.save(QString::fromStdString(reference.string())));
            continue;
        }
        QImage expected(QString::fromStdString(reference.string()));
        ASSERT_FALSE(expected.isNull()) << reference;
        expected = expected.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.size(), expected.size());
        QImage difference;
        const double share = DifferingShare(picture, expected, &difference);
        if (share > 0.005) {
            picture.save(QString::fromStdString((kOutput / (std::string(name) + ".png")).string()));
            difference.save(QString::fromStdString((kOutput / (std::string(name) + "-diff.png")).string()));
        }
        EXPECT_LE(share, 0.005) << "see " << kOutput;
    }
}

// Pixels that differ between two pictures within `radius` of a point.
int ChangedAround(const QImage& a, const QImage& b, QPoint at, int radius)
{
    int changed = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x) changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

TEST_F(ChartOnScreen, ATideStationWhoseDiamondWouldCoverOneDrawnIsLeftOut)
{
    // The stations of the tides database at these points of the chart box, in this order.
    auto drawStations = [&](const std::vector<QPoint>& points) {
        TheMapManager->TidePorts.clear();
        for (const QPoint& p : points) {
            GeoPoint at;
            ASSERT_TRUE(MainMapView->ScreenToGeo(form->ChartRect, {p.x(), p.y()}, &at));
            TheMapManager->TidePorts.push_back({at.x, at.y, static_cast<int32_t>(TheMapManager->TidePorts.size()), 0, 0});
        }
        form->RedrawChart(true);
    };
    const QPoint first(400, 300);
    const std::vector<QPoint> crowd = {first, first, {403, 302}, {397, 297}, {406, 300}, {400, 307}, {392, 304}};
    const std::vector<QPoint> apart = {{200, 300}, {240, 300}, {280, 300}, {400, 150}, {600, 450}};
    struct Level {
        const char* name;
        void (TForm1::*show)(QObject*);
    };
    // Small diamonds at 1:3M, large ones with their letter at 1:100000.
    for (const Level& level : {Level{"world", &TForm1::WorldExecute}, Level{"coastal", &TForm1::CoastalExecute}}) {
        SCOPED_TRACE(level.name);
        (form.get()->*level.show)(nullptr);
        drawStations({});
        const QImage bare = form->ChartBitmap.copy();
        drawStations({first});
        const QImage alone = form->ChartBitmap.copy();
        ASSERT_GT(ChangedAround(alone, bare, first, 16), 10) << "no diamond drawn";

        // Many stations round one point show as the first one listed, and only it answers a click.
        drawStations(crowd);
        EXPECT_EQ(ChangedAround(form->ChartBitmap, alone, first, 30), 0);
        ASSERT_EQ(TidePortList.size(), 1u);
        EXPECT_EQ(TidePortList[0].portIndex, 0);

        // Stations a diamond's room apart are all drawn.
        drawStations(apart);
        EXPECT_EQ(TidePortList.size(), apart.size());
        for (const QPoint& p : apart) EXPECT_GT(ChangedAround(form->ChartBitmap, bare, p, 16), 10) << p.x() << "," << p.y();
    }
}

TEST_F(ChartOnScreen, TheUpdateDialogsFrameShowsTheCellItsScaleAndItsHighlight)
{
    ASSERT_NE(Cm93Update, nullptr);
    GeoRect frame{};
    for (const CellSummary& cell : TheMapManager->Database->Cells())
        if (cell.name == "ZZ4DEMO1") frame = cell.extent;
    ASSERT_NE(frame, GeoRect{});
    form->PlanExecute(nullptr);

    Cm93Update->show();
    Cm93Update->UpdatesPanelAX1GoToFrame(frame.west, frame.south, frame.east, frame.north);
    EXPECT_FALSE(MainMapView->SelectedObject.IsNull()) << "no object shown";
    EXPECT_NE(MainMapView->Scale, 3000);
    EXPECT_EQ(FullRedrawFlag, 1);
    form->Timer1Timer();
    // The scale control follows the scale the frame is shown at.
    EXPECT_EQ(Cm93Update->FrameShown, 0);
    EXPECT_EQ(form->ScaleDenominator, MainMapView->Scale);
    EXPECT_EQ(form->ZoomLevel, form->ChartLevel);
    EXPECT_EQ(Label().toStdString(), ScaleLabelText(MainMapView->Scale));
    // The cell's coverage is highlighted while the dialog shows.
    const QImage highlighted = form->OverlayBitmap.copy();
    Cm93Update->hide();
    form->StaticOverlayDirty = 1;
    form->CM93Paint(nullptr);
    QImage difference;
    EXPECT_GT(DifferingShare(highlighted, form->OverlayBitmap, &difference), 0.001) << "no highlight";

    // A level button whose scale the control held before the frame still acts.
    form->PlanExecute(nullptr);
    EXPECT_EQ(MainMapView->Scale, 3000);
}

// The kept bearing lines lie on the chart until the bearing tool is switched off, and go with it.
TEST_F(ChartOnScreen, SwitchingTheBearingToolOffTakesItsKeptLinesOffTheChart)
{
    form->HarbourExecute(nullptr);
    MainMapView->SetCenter(&demoCentre);
    form->RedrawChart(true);
    const QRect around(180, 180, 140, 90);
    const QImage before = Shown(*form).copy(around);

    form->BearingBtn->click();
    ASSERT_TRUE(form->BearingBtn->Down());
    ClickChart(*form, Qt::LeftButton, 200, 200);    // the line's origin
    ClickChart(*form, Qt::MiddleButton, 300, 250);  // kept
    form->Timer1Timer();                            // the repaint the kept line asked for
    PointerTo(*form, 700, 550);
    ASSERT_NE(Shown(*form).copy(around), before) << "the kept line is on the chart";

    form->BearingBtn->click();
    ASSERT_FALSE(form->BearingBtn->Down());
    EXPECT_EQ(Shown(*form).copy(around), before) << "the kept line went with the tool";
    form->Timer1Timer();
    EXPECT_EQ(Shown(*form).copy(around), before);
}

// A fix at `at` with a course of 90 degrees at 5 kn, as the main tick takes it from the receiver.
void FixAt(TForm1& form, GeoPoint at)
{
    NavRecord.Longitude = nrm2deg(at.x);
    NavRecord.Latitude = nrm2deg(at.y);
    NavRecord.Cog = 90.0f;
    NavRecord.Sog = 5.0f;
    NewPositionFlag = 1;
    form.Timer1Timer();
}

// At each whole pixel distance d from `origin` towards `towards`, d from d0 to d1 (negative: the
// other way), whether `shown` differs from `under` at that point or a pixel beside it; the count of
// the points that do.
int DrawnAlong(const QImage& shown, const QImage& under, ScreenPoint origin, ScreenPoint towards, int d0, int d1)
{
    const double dx = towards.x - origin.x, dy = towards.y - origin.y, length = std::hypot(dx, dy);
    int drawn = 0;
    for (int d = d0; d <= d1; ++d) {
        const int x = origin.x + static_cast<int>(std::lround(dx * d / length));
        const int y = origin.y + static_cast<int>(std::lround(dy * d / length));
        bool differs = false;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                if (shown.valid(x + i, y + j) && shown.pixel(x + i, y + j) != under.pixel(x + i, y + j)) differs = true;
        if (differs) ++drawn;
    }
    return drawn;
}

int Distance(ScreenPoint a, ScreenPoint b) { return static_cast<int>(std::hypot(a.x - b.x, a.y - b.y)); }

// The ship's symbol takes this many pixels around its point.
constexpr int kShipSymbol = 18;

// The chart at the harbour level over the demo centre, the current track shown, the ship short
// enough to be drawn as its symbol and no light blinking on the screen.
void ReadyForTheTrack(TForm1& form, const GeoPoint& centre)
{
    SetupImage.Params.TrackLine = 1;
    SetupImage.Params.TrackColour = 1;
    SetupImage.Params.ShipLength = 10;
    for (const int item : {14, 15}) form.cklChart->SetChecked(item, false);
    form.AutoBtn->SetDown(false);
    form.HarbourExecute(nullptr);
    MainMapView->SetCenter(&centre);
    form.RedrawChart(true);
}

GeoPoint GeoAt(const TForm1& form, int x, int y)
{
    GeoPoint g;
    MainMapView->ScreenToGeo(form.ChartRect, {x, y}, &g);
    return g;
}

ScreenPoint ScreenOf(const TForm1& form, GeoPoint g)
{
    ScreenPoint s;
    MainMapView->GeoToScreen(form.ChartRect, g, &s);
    return s;
}

// Between two fixes the user zooms or pans: the live track segment still runs from the ship to the
// last recorded point where the chart now shows it, and no further.
TEST_F(ChartOnScreen, TheLiveTrackSegmentEndsAtTheLastTrackPointAfterAZoomOrAPan)
{
    struct Case {
        const char* what;
        void (*move)(TForm1&);
    } const cases[] = {
        {"zoom in", [](TForm1& f) { f.ZoomInExecute(nullptr); }},
        {"pan", [](TForm1& f) { ClickChart(f, Qt::MiddleButton, 520, 360); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadyForTheTrack(*form, demoCentre);
        // A point is recorded at the first fix, off the chart's centre; the ship then runs 70 pixels
        // east, short of the next point.
        FixAt(*form, GeoAt(*form, 340, 280));
        const GeoPoint recorded = TrackRecorder.LastPoint;
        FixAt(*form, GeoAt(*form, 410, 280));
        ASSERT_EQ(TrackRecorder.LastPoint, recorded) << "no second point";
        const ScreenPoint before = ScreenOf(*form, recorded);

        c.move(*form);
        form->Timer1Timer();
        const ScreenPoint ship = ScreenOf(*form, OwnShipPos), last = ScreenOf(*form, recorded);
        ASSERT_NE(last, before) << "the chart did not change";
        const int length = Distance(ship, last);
        ASSERT_GT(length, 2 * kShipSymbol);
        const QImage shown = Shown(*form);
        EXPECT_EQ(DrawnAlong(shown, form->OverlayBitmap, last, ship, 1, length - kShipSymbol), length - kShipSymbol)
            << "the segment runs from the ship to the point";
        EXPECT_EQ(DrawnAlong(shown, form->OverlayBitmap, last, ship, -40, -3), 0) << "and ends there";
    }
    NavRecord = TNavRecord{};
}

// When the 500th point of the current track takes the ring's last entry and the next index goes
// back to 0, the newest leg and the live segment from the ship stay on the chart.
TEST_F(ChartOnScreen, TheTrackStaysOnTheChartWhenItsRingWrapsToTheStart)
{
    ReadyForTheTrack(*form, demoCentre);
    // 499 points recorded, the newest at (300, 300): the ring's last entry is written next.
    const GeoPoint a = GeoAt(*form, 300, 300);
    for (int i = 0; i < kCurrentTrackRingSize - 1; ++i) {
        TCurrentTrackPoint& p = SetupImage.CurrentTrackRing[static_cast<size_t>(i)];
        p.Position = a;
        p.Latitude = nrm2deg(a.y);
        p.Longitude = nrm2deg(a.x);
    }
    SetupImage.Params.CurrentTrackNext = kCurrentTrackRingSize - 1;
    TrackRecorder.LastPoint = a;
    TrackRecorder.LastCourse = 90.0f;
    form->RedrawChart(true);

    // 100 pixels east: the 500th point.
    FixAt(*form, GeoAt(*form, 400, 300));
    ASSERT_EQ(SetupImage.Params.CurrentTrackNext, 0);
    const GeoPoint newest = TrackRecorder.LastPoint;
    const ScreenPoint from = ScreenOf(*form, a), to = ScreenOf(*form, newest);
    const int leg = Distance(from, to) - kShipSymbol;
    EXPECT_EQ(DrawnAlong(Shown(*form), form->ChartBitmap, from, to, 1, leg), leg) << "the newest leg";

    // 40 pixels on, short of the next point: the live segment joins the ship to the 500th point.
    FixAt(*form, GeoAt(*form, 440, 300));
    ASSERT_EQ(TrackRecorder.LastPoint, newest);
    const int live = Distance(to, ScreenOf(*form, OwnShipPos)) - kShipSymbol;
    ASSERT_GT(live, 10);
    EXPECT_EQ(DrawnAlong(Shown(*form), form->OverlayBitmap, to, ScreenOf(*form, OwnShipPos), 1, live), live) << "the live segment";
    NavRecord = TNavRecord{};
}

// A query click that finds no object of the user's opens the chart object inspector at the foot
// of the window, but clear of the side panel's alarm and notice line, which stays in sight.
TEST_F(ChartOnScreen, TheObjectInspectorLeavesTheAlarmLineInSight)
{
    form->HarbourExecute(nullptr);
    MainMapView->SetCenter(&demoCentre);
    form->RedrawChart(true);
    form->QueryBtn->click();
    ASSERT_TRUE(form->QueryBtn->Down());
    ClickChart(*form, Qt::LeftButton, 400, 300);
    ASSERT_NE(CM93Inspector, nullptr);
    ASSERT_TRUE(CM93Inspector->isVisible());
    const QRect notice(form->Notice->mapToGlobal(QPoint(0, 0)), form->Notice->size());
    ASSERT_TRUE(form->Notice->isVisible());
    EXPECT_FALSE(CM93Inspector->frameGeometry().intersects(notice)) << "the alarm line is covered";
    EXPECT_EQ(CM93Inspector->frameGeometry().bottom() + 1, notice.top()) << "at the foot of the window, above the line";
    EXPECT_TRUE(CM93Inspector->frameGeometry().intersects(QRect(form->mapToGlobal(QPoint(0, 0)), form->size())));
}

// The Base, Std and Full buttons show the display category the chart is drawn in: Full from the
// start and after every new chart engine or changed chart layer, whichever button was down before.
TEST_F(ChartOnScreen, TheDisplayCategoryButtonsShowTheCategoryTheChartUses)
{
    const auto shown = [&] {
        std::vector<std::string> down;
        for (const QRadioButton* b : {form->rbBase, form->rbStd, form->rbFull})
            if (b->isChecked()) down.push_back(b->objectName().toStdString());
        return down;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(shown(), Names{"rbFull"}) << "at the start";
    EXPECT_EQ(MainMapView->DisplayCategory_, 3);
    EXPECT_EQ(MainMapView->DisplayParams.words[kSlotDisplayCategory], 2);

    struct Case {
        const char* what;
        void (*change)(TForm1&);
        int category;
        const char* button;
    } const cases[] = {
        {"Base clicked", [](TForm1& f) { f.rbBase->click(); }, 0, "rbBase"},
        {"a new chart engine", [](TForm1& f) { f.RecreateChartEngine(""); }, 3, "rbFull"},
        {"Std clicked", [](TForm1& f) { f.rbStd->click(); }, 1, "rbStd"},
        {"a changed cable layer", [](TForm1& f) {
             f.LayerChangePending = 1;
             f.ApplyChartSettings();
         }, 3, "rbFull"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*form);
        ASSERT_NE(MainMapView, nullptr);
        EXPECT_EQ(MainMapView->DisplayCategory_, c.category);
        EXPECT_EQ(shown(), Names{c.button});
        // The display parameters follow the button.
        EXPECT_EQ(MainMapView->DisplayParams.words[kSlotDisplayCategory], std::min(c.category, 2));
    }
}

}  // namespace

TEST_F(ChartOnScreen, TheWeatherLayerIsLaidOnceOverTheOverlayAtEveryPaint)
{
    form->HarbourExecute(nullptr);
    QWidget weatherDialog;
    weatherDialog.setObjectName(QStringLiteral("WeatherDlg"));
    RegisterForm(&weatherDialog);
    weatherDialog.show();
    QRect shaded(100, 100, 40, 40);
    const auto savedHook = OverlayHooks.drawWeather;
    OverlayHooks.drawWeather = [&shaded](QPainter& canvas) {
        canvas.resetTransform();
        canvas.fillRect(shaded, QColor(128, 128, 128));
    };
    const QPoint inside(120, 120), later(320, 320);
    const QRgb clear = form->OverlayBitmap.pixel(inside);
    const QRgb laterClear = form->OverlayBitmap.pixel(later);

    form->CM93Paint(nullptr);
    const QRgb once = form->OverlayBitmap.pixel(inside);
    EXPECT_NE(once, clear);
    form->CM93Paint(nullptr);
    form->CM93Paint(nullptr);
    EXPECT_EQ(form->OverlayBitmap.pixel(inside), once) << "the layer darkens with every paint";

    // A layer that moved leaves nothing where it was.
    shaded.moveTo(300, 300);
    form->CM93Paint(nullptr);
    EXPECT_EQ(form->OverlayBitmap.pixel(inside), clear);
    EXPECT_NE(form->OverlayBitmap.pixel(later), laterClear);

    OverlayHooks.drawWeather = savedHook;
    weatherDialog.hide();
}

// The pixels where two pictures differ.
std::vector<QPoint> Differing(const QImage& a, const QImage& b)
{
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) out.push_back({x, y});
    return out;
}

// The share of a rectangle's pixels that are in a set.
double ShareIn(const QRect& r, const std::set<std::pair<int, int>>& pixels)
{
    int in = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) in += pixels.count({x, y}) != 0;
    return static_cast<double>(in) / (r.width() * r.height());
}

// The light texts of the chart and of the program (the characteristics in boxes, the names) take
// their places in one declutter: none covers another, and where both describe one light only
// the chart's description stands, with the colours of its sectors ("Oc(2) WRG 6s", where the
// characteristic box said "Oc (2) 6s" over it).
TEST_F(ChartOnScreen, LightTextsOfTheChartAndOfTheProgramNeverCoverEachOther)
{
    struct Case {
        const char* what;
        LonLat centre;
        int zoomLevel;
        bool chartDescriptions;  // layer item 2
    } const cases[] = {
        {"the sectored tower at 1:10 000", DemoPlaces().sectorLight, 4, true},
        {"the sectored tower at 1:7500", DemoPlaces().sectorLight, 3, true},
        {"the harbour at 1:15 000 without the chart's descriptions", DemoPlaces().sectorLight, 5, false},
        {"the fairway buoy at 1:100 000", DemoPlaces().centre, 10, true},
        {"the fairway buoy at 1:150 000", DemoPlaces().centre, 11, true},
    };
    fs::create_directories(kOutput);
    // The chart with the chart's texts (names, light descriptions, contour labels: items 0, 2, 6)
    // and the program's light texts (names 12, characteristics 13) shown or not.
    auto chartWith = [&](bool names, bool descriptions, bool lightTexts) {
        for (const auto& [item, on] : {std::pair{0, names}, {2, descriptions}, {6, names}, {12, lightTexts}, {13, lightTexts}})
            form->cklChart->SetChecked(item, on);
        form->cklChartClick(form->cklChart);
        form->ApplyChartSettings();
        form->RedrawChart(true);
        return form->ChartBitmap.copy();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GeoPoint centre = Map(c.centre);
        MainMapView->SetCenter(&centre);
        form->ZoomLevel = c.zoomLevel;
        form->ApplyChartScale();
        const QImage bare = chartWith(false, false, false);
        const QImage chartTexts = chartWith(true, c.chartDescriptions, false);
        const QImage both = chartWith(true, c.chartDescriptions, true);
        std::set<std::pair<int, int>> chartInk, programInk;
        for (const QPoint& p : Differing(bare, chartTexts)) chartInk.insert({p.x(), p.y()});
        for (const QPoint& p : Differing(chartTexts, both)) programInk.insert({p.x(), p.y()});
        int covered = 0;
        for (const auto& p : programInk) covered += chartInk.count(p) != 0;
        EXPECT_EQ(covered, 0) << "pixels of the chart's texts under the program's";

        // The program writes a light's characteristic beside it and its name above that; no two of
        // these boxes stand over each other.
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter measure(&scratch);
        measure.setFont(ChartTextFont(SetupImage.Params.ChartResolution));
        std::vector<QRect> boxes;
        QRect light;  // the characteristic of the light nearest the centre
        int nearest = INT_MAX;
        for (const TChartLight& l : LightList) {
            const QRect box = TextBoxRect(measure, l.ScreenX + 8, LightCharacterText(l), l.ScreenY);
            if (!QRect(0, 0, 800, 600).contains(box)) continue;
            // Lights of one place share one box.
            if (std::find(boxes.begin(), boxes.end(), box) == boxes.end()) boxes.push_back(box);
            const int distance = std::abs(l.ScreenX - 400) + std::abs(l.ScreenY - 300);
            if (distance < nearest) {
                nearest = distance;
                light = box;
            }
        }
        const int h = QFontMetrics(measure.font()).height();
        for (int i = 0; i < TheMapManager->LightLabelCount; ++i) {
            const std::optional<ScreenPoint> at = GeoToChart(form.get(), (*TheMapManager->LightLabelPoints)[static_cast<size_t>(i)]);
            const QRect box = at ? TextBoxRect(measure, at->x + 8, (*TheMapManager->LightLabelNames)[static_cast<size_t>(i)], at->y - h + 1) : QRect();
            if (at && QRect(0, 0, 800, 600).contains(box)) boxes.push_back(box);
        }
        int astray = 0;
        for (const auto& [x, y] : programInk)
            astray += std::none_of(boxes.begin(), boxes.end(), [&, x = x, y = y](const QRect& b) { return b.contains(x, y); });
        EXPECT_EQ(astray, 0) << "the program writes its light texts where they belong";
        for (size_t i = 0; i < boxes.size(); ++i) {
            const double share = ShareIn(boxes[i], programInk);
            for (size_t j = 0; j < i; ++j) {
                const QRect common = boxes[i] & boxes[j];
                if (common.width() > 1 && common.height() > 1)
                    EXPECT_FALSE(share > 0.8 && ShareIn(boxes[j], programInk) > 0.8) << "boxes " << i << " and " << j << " overlap";
            }
        }
        ASSERT_FALSE(light.isNull()) << "the case's light is on the chart";
        if (c.chartDescriptions) {
            // The chart describes the light just below and right of its point; the program adds nothing.
            EXPECT_GT(ShareIn(light.translated(8, 6), chartInk), 0.05) << "the chart's description is there";
            EXPECT_EQ(ShareIn(light, programInk), 0.0);
        } else {
            EXPECT_GT(ShareIn(light, programInk), 0.8) << "the characteristic stands where the chart has none";
        }
        if (HasFailure())
            both.save(QString::fromStdString((kOutput / ("light-texts-" + std::to_string(c.zoomLevel) + ".png")).string()));
    }
}
