#include <gtest/gtest.h>

#include <cstring>

#include "chart/ChartEngine.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/Registry.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/os/MessageBox.h"

namespace {

// The engine over the demo charts, with the presentation switch wired in as the main window does.
class PresentationSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramFolder = MARIVO_RUN_DIR;
        SetRegistryFile({});
        FatalError = 0;
        ChartReady = 0;
        RadarOverlayEnabled = 0;
        WeatherOverlayEnabled = 0;
        std::memset(&SetupImage.Params, 0, sizeof SetupImage.Params);
        SetupImage.Params.MonitorSize = 17;
        SetupImage.Params.DepthFactor = 1.0f;
        SetupImage.Params.ChartResolution = 5;
        SetupImage.Params.SafetyDepth = 10;
        SetupImage.Params.S52Off = 1;  // the chart presentation
        ChartEngineHooks = {};
        ChartEngineHooks.applyPresentation = [](bool main, bool mini, int flags) { ApplyPresentation(main, mini, flags); };
        ChartEngineHooks.applyMiniPresentation = [] { ApplyMiniPresentation(); };
        PresentationHooks = {};
        PresentationHooks.daylightIndex = [this] { return daylight; };
        PresentationHooks.mainViewChanged = [this] { ++mainChanged; };
        PresentationHooks.miniViewChanged = [this](bool changed) { miniChanged = changed ? 1 : 0; };
        PresentationHooks.redrawChart = [this] { ++redraws; };
        RecreateChartEngine("");
        ASSERT_NE(MainMapView, nullptr);
        ASSERT_NE(MiniMapView, nullptr);
        mainChanged = 0;
        miniChanged = -1;
    }
    void TearDown() override
    {
        DeleteChartEngine();
        ChartEngineHooks = {};
        PresentationHooks = {};
    }
    TColourTable Engine(int scheme) const
    {
        TColourTable t{};
        EXPECT_EQ(MainMapView->GetStandardPalette(scheme, &t), 1);
        return t;
    }
    MessageBoxRecorder boxes;
    int daylight = 0;
    int mainChanged = 0;
    int miniChanged = -1;
    int redraws = 0;
};

TEST_F(PresentationSwitch, NightColoursOfTheChartPresentationReachBothViews)
{
    daylight = 4;
    SetupImage.Params.SafetyDepth = 0;
    ApplyPresentation(true, true, kApplyPalette);
    const TColourTable& t = MainMapView->ColourTable;
    EXPECT_EQ(t[21], (TRgb{40, 20, 0}));   // land at night
    EXPECT_EQ(t[25], (TRgb{140, 70, 0}));
    EXPECT_EQ(t[24], t[25]);               // no safety depth: no safety contour of its own
    EXPECT_EQ(t[27], t[25]);
    EXPECT_EQ(t[30], (TRgb{17, 25, 38}));
    EXPECT_EQ(t[40], Engine(4)[40]);       // not overridden: the engine's night colour
    EXPECT_EQ(MiniMapView->ColourTable, t);
    EXPECT_EQ(DaylightIndex, 4);
    EXPECT_EQ(mainChanged, 1);
    EXPECT_EQ(miniChanged, 1);
    EXPECT_EQ(redraws, 0);  // not before the start-up has finished
    // The view palette follows the table.
    const uint32_t land = MainMapView->PaletteColours()[21];
    EXPECT_EQ(land, 0xFF281400u);
}

TEST_F(PresentationSwitch, TheDaylightBoxPicksItsSchemeAndS52KeepsTheEngineColours)
{
    SetupImage.Params.S52Off = 0;  // "S52"
    for (int item = 0; item < 5; ++item) {
        SCOPED_TRACE(item);
        daylight = item;
        ApplyPresentation(true, false, kApplyPalette);
        EXPECT_EQ(MainMapView->ColourTable, Engine(SchemeOfDaylightIndex(item)));
    }
    // Item 1 is the white-background day, item 2 the black one.
    EXPECT_NE(Engine(1), Engine(2));
}

TEST_F(PresentationSwitch, SizeAndParametersFollowTheSettings)
{
    SetupImage.Params.ChartResolution = 12;
    SetupImage.Params.SafetyDepth = 7;
    ChartReady = 1;
    ApplyPresentation(true, false, kApplySizeAndParams);
    EXPECT_EQ(MainMapView->PresentationSize, (std::array<int32_t, 2>{5600, 5600}));
    EXPECT_EQ(MainMapView->EngineParameters().SafetyContour(), 7.0);
    EXPECT_EQ(MainMapView->DisplayParams, MainDisplayParams);
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(boxes.boxes.empty());

    // Anti-grounding on the mini chart: base display, larger symbols.
    PresentationHooks.miniAuto = [] { return true; };
    ApplyMiniPresentation();
    EXPECT_EQ(MiniMapView->PresentationSize, (std::array<int32_t, 2>{3400, 3400}));
    EXPECT_EQ(MiniMapView->DisplayParams.words[18], 0);
    EXPECT_EQ(MiniMapView->EngineParameters().Category(), 0);
}

TEST_F(PresentationSwitch, AViewThatLostItsPresentationRestartsTheEngineOnce)
{
    MainMapView->Drawing.reset();  // the engine let go of it
    daylight = 2;
    ApplyPresentation(true, true, kApplyPalette | kApplyToolImages);
    ASSERT_EQ(boxes.boxes.size(), 1u);  // the restart warning
    EXPECT_EQ(boxes.boxes[0].caption, "C-Map");
    // A new view with a presentation of its own (it may reuse the old view's address).
    ASSERT_NE(MainMapView, nullptr);
    EXPECT_TRUE(MainMapView->Drawing);
    ASSERT_NE(TheMapManager, nullptr);
    EXPECT_EQ(TheMapManager->Views, (std::vector<MapView*>{MainMapView, MiniMapView}));
    EXPECT_FALSE(FatalError);
}

}  // namespace
