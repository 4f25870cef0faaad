// The chart engine over the demo charts as the main window drives it: colours and depth limits that
// must survive a re-creation and every depth unit, re-creations asked for while a render runs or
// while a restart warning is open, and warnings that timers would raise on every tick.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/ChartEngine.h"
#include "chart/ChartWarnings.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/Registry.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/os/MessageBox.h"

namespace {

// Builds a real engine with both views from a fixed setup for each test, and takes it down again
// afterwards. The engine, setup and hooks are globals, so SetUp and TearDown must reset whatever a
// test changes.
class ChartEngineGuards : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramFolder = MARIVO_RUN_DIR;
        SetRegistryFile({});
        FatalError = 0;
        ChartReady = 0;
        RadarOverlayEnabled = 0;
        WeatherOverlayEnabled = 0;
        // Clears what an earlier test left; the settings not named below stay 0.
        std::memset(&SetupImage.Params, 0, sizeof SetupImage.Params);
        SetupImage.Params.MonitorSize = 17;
        SetupImage.Params.DepthFactor = 1.0f;
        SetupImage.Params.ChartResolution = 5;
        // The depth test expects these three limits back from the engine as 2, 10 and 20 metres.
        SetupImage.Params.ShallowContour = 2;
        SetupImage.Params.SafetyDepth = 10;
        SetupImage.Params.DeepContour = 20;
        SetupImage.Params.S52Off = 1;
        // The hooks must be in place before RecreateChartEngine below, which calls back through
        // them while it builds the engine.
        ChartEngineHooks = {};
        ChartEngineHooks.applyPresentation = [](bool main, bool mini, int flags) { ApplyPresentation(main, mini, flags); };
        ChartEngineHooks.applyMiniPresentation = [] { ApplyMiniPresentation(); };
        ChartEngineHooks.applyPalette = [] { ApplyPresentation(true, true, kApplyPalette); };
        // The comparison adds 1 for the start message and 0 for any other status text, so starts
        // counts engines and not messages.
        ChartEngineHooks.splashStatus = [this](const char* text) { starts += std::string(text) == "C-Map start"; };
        PresentationHooks = {};
        // Reads the member at each call, so a test can change daylight after the engine is made.
        PresentationHooks.daylightIndex = [this] { return daylight; };
        RecreateChartEngine("");
        ASSERT_NE(MainMapView, nullptr);
        ASSERT_NE(MiniMapView, nullptr);
        // Drops the start made by SetUp itself, so tests count from 0.
        starts = 0;
    }
    void TearDown() override
    {
        // The engine goes first, while its hooks are still set. The hooks are then cleared because
        // they capture this fixture, which is about to be destroyed.
        DeleteChartEngine();
        ChartEngineHooks = {};
        PresentationHooks = {};
        // Warnings already shown are remembered globally and would otherwise stay silent in the
        // next test.
        ResetChartWarnings();
    }
    int daylight = 0;
    int starts = 0;  // engines made since SetUp
};

TEST_F(ChartEngineGuards, TheNightColoursSurviveANewChartEngine)
{
    daylight = 4;
    ApplyPresentation(true, true, kApplyPalette);
    const TColourTable night = MainMapView->ColourTable;
    TColourTable day{};
    ASSERT_EQ(MainMapView->GetStandardPalette(0, &day), 1);
    // If both palettes were equal, a new engine falling back to the day colours would pass
    // unnoticed.
    ASSERT_NE(night, day);

    RecreateChartEngine("");  // a new chart folder
    ASSERT_EQ(starts, 1);
    EXPECT_EQ(MainMapView->ColourTable, night);
    EXPECT_EQ(MiniMapView->ColourTable, night);
    EXPECT_EQ(MiniMapView->PaletteColours(), MainMapView->PaletteColours());
}

struct UnitCase {
    const char* name;
    float factor;
    int32_t unit;
};

TEST_F(ChartEngineGuards, DepthLimitsReachBothViewsInMetresInEveryUnit)
{
    // The factors are units per metre. The limits in the setup stay the same while the factor
    // changes, so a safety depth of 10 must reach the engine as 10.0 in feet too, not as 32.8.
    const UnitCase units[] = {{"metres", 1.0f, 0}, {"feet", 3.2808f, 1}, {"fathoms", 0.5468f, 2}};
    for (const UnitCase& u : units) {
        SCOPED_TRACE(u.name);
        SetupImage.Params.DepthFactor = u.factor;
        // This call covers the main view alone; the mini view takes its parameters through its own
        // function on the next line.
        ApplyPresentation(true, false, kApplySizeAndParams);
        ApplyMiniPresentation();
        for (const MapView* view : {MainMapView, MiniMapView}) {
            const DisplayParameters engine = view->EngineParameters();
            EXPECT_NEAR(engine.ShallowContour(), 2.0, 0.01);
            EXPECT_NEAR(engine.SafetyContour(), 10.0, 0.01);
            EXPECT_NEAR(engine.DeepContour(), 20.0, 0.01);
            EXPECT_NEAR(engine.SafetyDepth(), 10.0, 0.01);
            EXPECT_EQ(engine.DepthUnit(), u.unit);
        }
    }
}

TEST_F(ChartEngineGuards, ARecreationAskedForDuringARenderWaitsForItsEnd)
{
    MessageBoxRecorder boxes;
    // Kept to show later that the very same objects are still in use, not equal new ones.
    MapView* main = MainMapView;
    MapManager* manager = TheMapManager;
    {
        const TChartRenderScope render;
        EXPECT_TRUE(ChartRenderInProgress());
        RecreateChartEngine("GetPalette 2");
        {
            // The end of this inner scope must not release the waiting requests, because the outer
            // render is still running.
            const TChartRenderScope nested;
            RecreateChartEngine("");
        }
        // Nothing was taken down under the render.
        EXPECT_EQ(starts, 0);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(MainMapView, main);
        EXPECT_EQ(TheMapManager, manager);
        EXPECT_EQ(main->Initialised, 1);
        EXPECT_EQ(main->Manager, manager);
    }
    EXPECT_FALSE(ChartRenderInProgress());
    // Then once, with the failure's warning.
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "C-Map");
    ASSERT_NE(MainMapView, nullptr);
    EXPECT_EQ(MainMapView->Initialised, 1);
    EXPECT_FALSE(FatalError);
}

TEST_F(ChartEngineGuards, NewViewsShowWhatTheOldOnesShowed)
{
    MessageBoxRecorder boxes;
    const GeoPoint place{deg2nrm(10.66), deg2nrm(59.08)};
    MainMapView->SetCenter(&place);
    ASSERT_TRUE(MainMapView->SetScale(600000));
    ASSERT_EQ(MainMapView->SetMagnification(0.8333, 0.8333), 1);
    ASSERT_EQ(MainMapView->DeviceTransform->SetRotation(30.0), S_OK);
    const GeoPoint minePlace{deg2nrm(10.7), deg2nrm(59.1)};
    MiniMapView->SetCenter(&minePlace);
    ASSERT_TRUE(MiniMapView->SetScale(50000));
    // A failed step whose restart fails once more on the way: the nested one finds half-made views.
    int failures = 1;
    // The first call finds failures at 1 and asks for a nested restart; the nested restart's call
    // finds 0 and applies the presentation normally, as do later calls.
    ChartEngineHooks.applyPresentation = [&](bool main, bool mini, int flags) {
        if (failures-- > 0) {
            RecreateChartEngine("SetPres 1");
            // The nested restart has already replaced the views, so the outer step does nothing
            // more.
            return;
        }
        ApplyPresentation(main, mini, flags);
    };
    RecreateChartEngine("UpdateRes 1");
    // One box for each failed step: the outer UpdateRes and the nested SetPres.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(MainMapView->Centre.x, place.x);
    EXPECT_EQ(MainMapView->Centre.y, place.y);
    EXPECT_EQ(MainMapView->Scale, 600000);
    EXPECT_DOUBLE_EQ(MainMapView->Magnification[0], 0.8333);
    EXPECT_DOUBLE_EQ(MainMapView->DeviceTransform->Rotation(), 30.0);
    EXPECT_EQ(MiniMapView->Centre.x, minePlace.x);
    EXPECT_EQ(MiniMapView->Centre.y, minePlace.y);
    EXPECT_EQ(MiniMapView->Scale, 50000);
    // The picture follows: a point maps to the same pixel as before.
    ScreenPoint p;
    ASSERT_EQ(MainMapView->GeoToScreen({0, 0, 800, 600}, place, &p), 1);
    // The place is the view's centre, so it falls in the middle of the 800 by 600 rectangle, at
    // 400, 300; rotation and magnification do not move that point.
    EXPECT_EQ(p.x, 400);
    EXPECT_EQ(p.y, 300);
}

// Boxes recorded as they open; `inside` runs while the first one is open, as a timer would.
class ReentrantBoxes {
public:
    explicit ReentrantBoxes(std::function<void()> inside) : inside_(std::move(inside))
    {
        // The earlier presenter is kept so that the destructor can put it back; the new one
        // captures this object and must not outlive it.
        previous_ = SetMessageBoxPresenter([this](const MessageBoxRequest& box) {
            boxes.push_back(box);
            // The box is recorded before the callback runs, so a box raised from inside makes the
            // size 2 and does not start the callback again.
            if (boxes.size() == 1 && inside_) inside_();
            return IDOK;
        });
    }
    ~ReentrantBoxes() { SetMessageBoxPresenter(previous_); }
    std::vector<MessageBoxRequest> boxes;

private:
    std::function<void()> inside_;
    MessageBoxPresenter previous_;
};

TEST_F(ChartEngineGuards, RequestsWhileTheRestartWarningIsOpenAreDropped)
{
    // Three more requests arrive while the first box is open, and none may add a box or a start.
    ReentrantBoxes boxes([] {
        for (int tick = 0; tick < 3; ++tick) RecreateChartEngine("SetPres 1");
    });
    RecreateChartEngine("SetPres 1");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(FatalError);
    // The successful restart ends the row of failures.
    EXPECT_EQ(ChartEngineFailuresInARow(), 0);
    // The manager lists just the two current views, with no leftover from the engine that was
    // taken down.
    EXPECT_EQ(TheMapManager->Views, (std::vector<MapView*>{MainMapView, MiniMapView}));
}

TEST_F(ChartEngineGuards, ATimersWarningIsShownOnceWhileItsStepKeepsFailing)
{
    // The box for the rotation warning raises the same warning again while it is open, and that
    // one is swallowed.
    ReentrantBoxes boxes([] { ChartWarning(kWarnMainRotation); });  // the next tick, box still open
    ChartWarning(kWarnMainRotation);
    ChartWarning(kWarnMainRotation);
    ChartWarning(kWarnMainScale);
    // The first rotation warning and the scale warning make two; each kind is held back on its
    // own.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    // A success re-arms the rotation warning, so its next failure opens the third box.
    ChartStepSucceeded(kWarnMainRotation);
    ChartWarning(kWarnMainRotation);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    for (const MessageBoxRequest& box : boxes.boxes) {
        EXPECT_EQ(box.caption, "C-Map");
        // The mask leaves out the button bits, so the icon alone is compared.
        EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONEXCLAMATION);
    }
}

}  // namespace
