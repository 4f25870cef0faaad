/*
 * Drives the chart engine through creation, nested re-creation, fatal failure and teardown, and
 * checks what stays alive after each. Tests install failing steps through ChartEngineHooks, call
 * RecreateChartEngine, then read the engine's global pointers, the recorded message boxes and the
 * fixture's counters. A failing presentation hook calls RecreateChartEngine again from inside the
 * running one, so restarts nest on the stack. The engine state is global, so SetUp resets the
 * settings the tests alter and TearDown takes the engine down again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "chart/ChartEngine.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/Registry.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/os/MessageBox.h"

namespace {

// The engine over the demo database the build writes into the run folder, with stand-ins for the
// radar and weather managers that count how many are alive and which view each is bound to.
class ChartEngineLifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramFolder = MARIVO_RUN_DIR;
        SetRegistryFile({});
        // Both this flag and the overlay switches below are left changed by some tests, so each
        // test has to start from known values.
        FatalError = 0;
        RadarOverlayEnabled = 1;
        WeatherOverlayEnabled = 1;
        SetupImage.Params.MonitorSize = 17;
        ChartEngineHooks = {};
        ChartEngineHooks.createRadarManager = [this] {
            ++radars;
            // Keeps the view that was current at creation, so that a manager left over from before
            // a restart can be told from one made for the new view.
            radarView = MainMapView;
        };
        ChartEngineHooks.deleteRadarManager = [this] {
            // A delete request with no manager alive is accepted and skips the view check, since
            // the main view may legitimately be null then.
            if (radars == 0) return;
            EXPECT_NE(MainMapView, nullptr) << "the radar manager outlived the view it draws on";
            --radars;
        };
        ChartEngineHooks.createWeatherManager = [this] { ++weathers; };
        ChartEngineHooks.deleteWeatherManager = [this] {
            if (weathers == 0) return;
            EXPECT_NE(MainMapView, nullptr) << "the weather manager outlived the main view";
            --weathers;
        };
        ChartEngineHooks.splashStatus = [this](const char* text) { splash.push_back(text); };
    }
    void TearDown() override
    {
        // Must come before the hooks are cleared: deletion runs the delete hooks, which still
        // check the order and count down. The hooks capture this fixture, so they must not outlive
        // it.
        DeleteChartEngine();
        ChartEngineHooks = {};
    }
    // Presentation steps that fail `n` times, asking for a re-creation as the real ones do.
    void FailPresentation(int n, const char* tag)
    {
        failuresLeft = n;
        ChartEngineHooks.applyPresentation = [this, tag](bool, bool, int) {
            ++presentations;
            // The counter drops before the nested call, so the inner run sees the lower value.
            // With n = 2 the first two runs fail and the third passes, giving three presentations.
            if (failuresLeft-- > 0) RecreateChartEngine(tag);  // and stop, as the caller does
        };
    }
    std::vector<unsigned> Icons() const
    {
        std::vector<unsigned> icons;
        // Only the icon bits are kept, so the comparison doesn't depend on the button flags in the
        // style.
        for (const auto& box : boxes.boxes) icons.push_back(box.style & MB_ICONMASK);
        return icons;
    }
    void ExpectOneOfEach()
    {
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_NE(TheMapManager, nullptr);
        ASSERT_NE(MainMapView, nullptr);
        ASSERT_NE(MiniMapView, nullptr);
        EXPECT_EQ(TheMapManager->Initialised, 1);
        // The order matters: the main view comes first and the mini view second, matching the mini
        // view's index of 1.
        EXPECT_EQ(TheMapManager->Views, (std::vector<MapView*>{MainMapView, MiniMapView}));
        EXPECT_EQ(MainMapView->Manager, TheMapManager);
        EXPECT_EQ(MiniMapView->Manager, TheMapManager);
        EXPECT_EQ(MiniMapView->ViewIndex, 1);
        EXPECT_EQ(radars, 1);
        EXPECT_EQ(weathers, 1);
        EXPECT_EQ(radarView, MainMapView);
    }
    MessageBoxRecorder boxes;
    int radars = 0;
    int weathers = 0;
    MapView* radarView = nullptr;
    int failuresLeft = 0;
    int presentations = 0;
    std::vector<std::string> splash;
};

TEST_F(ChartEngineLifecycle, PlannedCreationMakesEachObjectOnceWithoutAWarning)
{
    FailPresentation(0, "");
    RecreateChartEngine("");
    ExpectOneOfEach();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(presentations, 1);
    EXPECT_EQ(splash, (std::vector<std::string>{"C-Map start", "C-Map init", "Presentation", "Antigrounding",
                                                "Radar", "Weather"}));
}

TEST_F(ChartEngineLifecycle, AFailingPresentationNestsIntoOneEngineNotTwo)
{
    FailPresentation(2, "SetPres 1");
    RecreateChartEngine("");
    ExpectOneOfEach();
    // One warning per tagged restart; the outer call has an empty tag and adds none.
    EXPECT_EQ(Icons(), (std::vector<unsigned>{MB_ICONEXCLAMATION, MB_ICONEXCLAMATION}));
    for (const auto& box : boxes.boxes) EXPECT_EQ(box.caption, "C-Map");
    EXPECT_EQ(presentations, 3);
    EXPECT_FALSE(FatalError);
    EXPECT_EQ(ChartEngineFailuresInARow(), 0);
}

TEST_F(ChartEngineLifecycle, AFailingMiniPresentationNestsIntoOneEngineToo)
{
    FailPresentation(0, "");
    int miniFailures = 1;
    ChartEngineHooks.applyMiniPresentation = [&] {
        // Fails once: the nested run finds the counter at 0 and completes.
        if (miniFailures-- > 0) RecreateChartEngine("UpdateRes 2");
    };
    RecreateChartEngine("");
    ExpectOneOfEach();
    EXPECT_EQ(Icons(), (std::vector<unsigned>{MB_ICONEXCLAMATION}));
}

TEST_F(ChartEngineLifecycle, AnEngineThatKeepsFailingEndsTheProgramInsteadOfRecursing)
{
    // Far more failures than the engine tolerates, so its own limit ends the nesting: runs one and
    // two each warn and restart, and the third failure is fatal.
    FailPresentation(1000, "SetPres 1");
    RecreateChartEngine("");
    EXPECT_TRUE(FatalError);
    // Two restart warnings, then the fatal "cannot be started".
    EXPECT_EQ(Icons(), (std::vector<unsigned>{MB_ICONEXCLAMATION, MB_ICONEXCLAMATION, MB_ICONSTOP}));
    EXPECT_EQ(presentations, 3);
    EXPECT_EQ(radars, 0);
    EXPECT_EQ(weathers, 0);
}

TEST_F(ChartEngineLifecycle, ARestartReplacesTheOverlayManagersBoundToTheOldView)
{
    FailPresentation(0, "");
    RecreateChartEngine("");
    const MapView* first = MainMapView;
    ASSERT_NE(first, nullptr);
    RecreateChartEngine("GetPalette 1");  // a redraw found the palette gone
    // Counts of exactly one show that the old managers were deleted as well as new ones created;
    // otherwise they would read two.
    ExpectOneOfEach();
    EXPECT_EQ(Icons(), (std::vector<unsigned>{MB_ICONEXCLAMATION}));
    EXPECT_EQ(ChartEngineFailuresInARow(), 0);

    // Features that failed stay off across restarts.
    RadarOverlayEnabled = 0;
    WeatherOverlayEnabled = 0;
    RecreateChartEngine("");
    EXPECT_EQ(radars, 0);
    EXPECT_EQ(weathers, 0);
    ASSERT_NE(MainMapView, nullptr);
}

TEST_F(ChartEngineLifecycle, NoChartDatabaseIsFatal)
{
    // The settings beside the program name an installation without charts.
    ProgramFolder = std::filesystem::temp_directory_path() / "marivo_no_charts";
    std::filesystem::create_directories(ProgramFolder / "Charts");
    std::ofstream(ProgramFolder / "Registry.ini") << "[SOFTWARE\\C-Map\\CM93v3\\Enum]\r\nKeyPath=.\r\n";
    FailPresentation(0, "");
    RecreateChartEngine("");
    EXPECT_TRUE(FatalError);
    EXPECT_EQ(Icons(), (std::vector<unsigned>{MB_ICONSTOP}));
    EXPECT_EQ(MainMapView, nullptr);
    // The failure comes before the presentation step is reached.
    EXPECT_EQ(presentations, 0);
    std::filesystem::remove_all(ProgramFolder);
}

TEST_F(ChartEngineLifecycle, TakingDownLeavesNothing)
{
    FailPresentation(0, "");
    RecreateChartEngine("");
    DeleteChartEngine();
    EXPECT_EQ(TheMapManager, nullptr);
    EXPECT_EQ(MainMapView, nullptr);
    EXPECT_EQ(MiniMapView, nullptr);
    EXPECT_EQ(radars, 0);
    EXPECT_EQ(weathers, 0);
    DeleteChartEngine();  // twice is harmless
}

}  // namespace
