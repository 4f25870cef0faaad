// The chart lights and the object inspector in the main window over the demo harbour: lights read
// at a redraw, blinking on the chart box in their rhythm and only in their sectors, picked with
// the mouse; the inspector listing the chart objects under a pixel and highlighting the one chosen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "chart/ChartEngine.h"
#include "chart/ChartLights.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/Registry.h"
#include "chart/ui/CM93Inspector.h"
#include "chart/ui/ChartLightPainter.h"
#include "chart/ui/OverlaySupport.h"
#include "core/OwnShipPosition.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/NmeaParser.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/chartengine/ui/ObjectInspector.h"
#include "userdata/WaypointTable.h"

namespace fs = std::filesystem;

namespace {

const fs::path kOutput = fs::path(MARIVO_BINARY_DIR) / "test-output/chart-lights";

GeoPoint Map(const LonLat& p) { return {deg2nrm(p.lon), deg2nrm(p.lat)}; }

// The main window at the harbour level, centred on the demo tower's sectored light, with every
// light layer ticked.
class ChartLightsWindow : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        SetRegistryFile({});
        SetSetupDefaults();
        SetupImage.Params.MonitorSize = 17;
        SetupImage.Params.ConningHeight = 9;
        form->ToolBar1->show();
        form->RecolourToolImages(0);  // the day's object colours
        form->CM93->setGeometry(0, 30, 800, 600);
        form->MainViewChanged = 1;
        form->RecreateChartEngine("");
        ASSERT_NE(MainMapView, nullptr);
        MainMapView->SetCenter(&tower);
        ChartReady = 1;
        StartupPending = 1;
        ResetChartLights();
        InstallChartLights(form.get());
        for (int item = 12; item <= 15; ++item) form->cklChart->SetChecked(item, true);
        form->rbFull->setChecked(true);
        form->ZoomLevel = 4;  // 1:10 000
        form->ApplyChartScale();
        TargetsEnabled = 1;
        RouteMode = 0;
        PlaceShip(180.0, 0.5);
        RedrawAll();
    }
    void TearDown() override
    {
        delete CM93Inspector;
        ResetChartLights();
        ChartReady = 0;
        DeleteChartEngine();
    }
    // The own ship at a bearing (degrees) and distance (NM) from the tower.
    void PlaceShip(double bearing, double distance)
    {
        DirPosComputation(&tower, &OwnShipPos, bearing * M_PI / 180.0, distance, 0);
    }
    void RedrawAll()
    {
        form->RedrawChart(true);
        RedrawChartLights(form.get());
        form->StaticOverlayDirty = 1;
        form->CM93Paint(nullptr);
    }
    int LightIndex(int colour, int character, int group = 0) const
    {
        for (size_t i = 0; i < LightList.size(); ++i) {
            const TChartLight& l = LightList[i];
            if (l.Colour == colour && l.Character == character && (group == 0 || l.Group == group)) return static_cast<int>(i);
        }
        return -1;
    }
    // A phase of the light's pattern where it is on (or off).
    int PhaseWhere(const TChartLight& l, bool on) const
    {
        for (int p = 0; p < LightPatternLength(l.PeriodClass); ++p)
            if (LightOnAt(l.PeriodClass, p, l.Mask) == on) return p;
        return -1;
    }
    QImage Box(const QImage& image, const TChartLight& l) const { return image.copy(l.ScreenX - 7, l.ScreenY - 8, 15, 15); }
    bool RingDrawn(const TChartLight& l) const
    {
        const QColor ring = ColourOf(ObjectColour(l.Colour));
        EXPECT_NE(ring, QColor(Qt::black));
        const QColor seen = form->ScreenBitmap.pixelColor(l.ScreenX - 4, l.ScreenY - 1);
        return std::abs(seen.red() - ring.red()) < 40 && std::abs(seen.green() - ring.green()) < 40 &&
               std::abs(seen.blue() - ring.blue()) < 40;
    }
    void Save(const QImage& image, const char* name) const
    {
        fs::create_directories(kOutput);
        image.save(QString::fromStdString((kOutput / name).string()));
        if (fs::is_directory("/work/notes/shots")) image.save(QString::fromStdString((fs::path("/work/notes/shots") / name).string()));
    }

    const GeoPoint tower = Map(DemoPlaces().sectorLight);
};

}  // namespace

// A redraw reads the lights of the view; the tower's three sectors stand at the chart's centre.
TEST_F(ChartLightsWindow, RedrawReadsTheLights)
{
    ASSERT_FALSE(LightList.empty());
    const int white = LightIndex(4, 8, 2);
    ASSERT_GE(white, 0);
    EXPECT_EQ(LightList[static_cast<size_t>(white)].ScreenX, form->ChartCentrePoint.x);
    EXPECT_EQ(LightList[static_cast<size_t>(white)].ScreenY, form->ChartCentrePoint.y);
    // Coarser than the harbour levels there are no lights.
    form->ZoomLevel = 14;
    RedrawChartLights(form.get());
    EXPECT_TRUE(LightList.empty());
}

// A flashing light goes on and off on the chart box as its phase says, the background coming back
// exactly from the overlay; with blinking off it stays lit.
TEST_F(ChartLightsWindow, BlinkingFollowsThePhase)
{
    const int index = LightIndex(1, 2, 3);  // the red Fl(3) 10s of the channel buoy
    ASSERT_GE(index, 0);
    TChartLight& l = LightList[static_cast<size_t>(index)];
    ASSERT_LT(l.PeriodClass, kNoBlinkClass);
    const QImage background = Box(form->OverlayBitmap, l);

    LightPhase[l.PeriodClass] = static_cast<int8_t>(PhaseWhere(l, true));
    AnimateLights(form.get());
    EXPECT_EQ(l.Lit, 1);
    EXPECT_TRUE(RingDrawn(l));
    EXPECT_EQ(LightsChanged, 1);

    LightPhase[l.PeriodClass] = static_cast<int8_t>(PhaseWhere(l, false));
    AnimateLights(form.get());
    EXPECT_EQ(l.Lit, 0);
    EXPECT_EQ(Box(form->ScreenBitmap, l), background);

    form->cklChart->SetChecked(14, false);
    AnimateLights(form.get());
    EXPECT_EQ(l.Lit, 1);
}

// The tower's sectors against the own ship: south of the tower the white sector shows, its
// neighbours do not; moving into the red sector puts the white light out on the screen as well.
TEST_F(ChartLightsWindow, SectorsFollowTheOwnShip)
{
    const int red = LightIndex(1, 8, 2), white = LightIndex(4, 8, 2), green = LightIndex(3, 8, 2);
    ASSERT_GE(red, 0);
    ASSERT_GE(white, 0);
    ASSERT_GE(green, 0);
    auto lit = [&](int i) { return LightList[static_cast<size_t>(i)]; };
    struct {
        double bearing;
        int inSector;
    } const cases[] = {{180.0, white}, {160.0, red}, {200.0, green}, {120.0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bearing);
        PlaceShip(c.bearing, 0.5);
        UpdateLightSectors(form.get());
        for (int i : {red, white, green}) EXPECT_EQ(lit(i).InSector, i == c.inSector ? 1 : 0) << i;
    }

    // In the white sector with its light on; then into the red sector.
    PlaceShip(180.0, 0.5);
    UpdateLightSectors(form.get());
    TChartLight& w = LightList[static_cast<size_t>(white)];
    LightPhase[w.PeriodClass] = static_cast<int8_t>(PhaseWhere(w, true));
    const QImage background = Box(form->OverlayBitmap, w);
    AnimateLights(form.get());
    ASSERT_EQ(w.Lit, 1);
    PlaceShip(160.0, 0.5);
    UpdateLightSectors(form.get());
    EXPECT_EQ(w.Lit, 0);
    // The red light at the same point is not yet drawn, so the box shows the chart again.
    EXPECT_EQ(Box(form->ScreenBitmap, w), background);
    // A light outside its sector is not put on by its phase.
    LightList[static_cast<size_t>(white)].InSector = 0;
    AnimateLights(form.get());
    EXPECT_EQ(w.Lit, 0);
}

// A click near the tower picks it into the newest slot; coarser than the light levels, or with the
// bearing tool in use, a click picks nothing. A picture of the flashing lights and the picked
// tower's sector limits and range circle is kept.
TEST_F(ChartLightsWindow, PickLightAtTheTower)
{
    const ScreenPoint c = form->ChartCentrePoint;
    EXPECT_FALSE(PickLight(form.get(), 0, c.x + 40, c.y));
    RedrawRequest = 0;
    ASSERT_TRUE(PickLight(form.get(), 1, c.x + 5, c.y - 5));
    EXPECT_EQ(RedrawRequest, 1);
    EXPECT_EQ(LightPickSlots[2].Used, 1);
    EXPECT_EQ(LightPickSlots[2].Button, 1);
    EXPECT_EQ(LightPickSlots[2].Position, tower);
    EXPECT_EQ(std::count_if(LightPickSlots[2].Lights.begin(), LightPickSlots[2].Lights.end(),
                            [](const TChartLight& l) { return l.Lit != 0; }),
              3);

    form->BearingBtn->SetDown(true);
    EXPECT_FALSE(PickLight(form.get(), 0, c.x, c.y));
    form->BearingBtn->SetDown(false);
    form->ZoomLevel = 14;
    EXPECT_FALSE(PickLight(form.get(), 0, c.x, c.y));
    form->ZoomLevel = 4;

    // The picture: every light on, the pick's limits and range circle on the overlay.
    form->StaticOverlayDirty = 1;
    form->CM93Paint(nullptr);
    form->cklChart->SetChecked(14, false);
    AnimateLights(form.get());
    const QImage picture = form->ScreenBitmap.copy(form->ChartCentrePoint.x - 300, form->ChartCentrePoint.y - 250, 600, 500);
    Save(picture, "lights-sectors.png");
    // The limits of the picked tower are drawn in the overlay: its pixels differ from the chart's.
    EXPECT_NE(form->OverlayBitmap.copy(c.x - 60, c.y, 120, 120), form->ChartBitmap.copy(c.x - 60, c.y, 120, 120));
}

// The object pick at the tower's pixel fills the inspector with the landmark and its four lights,
// the window placed at the chart's right edge at the foot of the main window, above the side
// panel's alarm and notice line; choosing an entry
// highlights it, hiding the inspector removes the highlight. Open sea lists only the sea's areas.
TEST_F(ChartLightsWindow, InspectorListsThePickedObjects)
{
    GeoPoint at;
    ASSERT_EQ(MainMapView->ScreenToGeo(form->ChartRect, form->ChartCentrePoint, &at), 1);
    EXPECT_EQ(ShowChartObjectsAt(form.get(), at), 6);  // with the cell's data quality area
    ASSERT_NE(CM93Inspector, nullptr);
    EXPECT_TRUE(CM93Inspector->isVisible());
    EXPECT_EQ(CM93Inspector->windowTitle(), "Chart Object Inspector");
    EXPECT_EQ(CM93Inspector->frameGeometry().bottom() + 1, form->Notice->mapToGlobal(QPoint(0, 0)).y());
    QTreeWidget* tree = CM93Inspector->XObjectInspector1->Tree();
    std::vector<std::string> classes;
    QTreeWidgetItem* landmark = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        classes.push_back(tree->topLevelItem(i)->text(0).toStdString());
        if (classes.back() == "LNDMRK") landmark = tree->topLevelItem(i);
    }
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "LIGHTS"), 4);
    ASSERT_NE(landmark, nullptr);
    // The attributes in readable words: the landmark's name and category.
    std::map<std::string, std::string> attributes;
    for (int k = 0; k < landmark->childCount(); ++k)
        attributes[landmark->child(k)->text(0).toStdString()] = landmark->child(k)->text(1).toStdString();
    EXPECT_EQ(attributes["Object name (OBJNAM)"], "Demo Tower");
    EXPECT_EQ(attributes.count("Category of landmark (CATLMK)"), 1u);

    RedrawRequest = 0;
    tree->setCurrentItem(landmark);
    EXPECT_FALSE(MainMapView->SelectedObject.IsNull());
    ChartObject o;
    ASSERT_TRUE(SUCCEEDED(MainMapView->Manager->Database->GetObject(MainMapView->SelectedObject, &o)));
    EXPECT_EQ(o.ClassAcronym(), "LNDMRK");
    EXPECT_EQ(RedrawRequest, 1);
    tree->expandAll();
    Save(CM93Inspector->grab().toImage(), "inspector.png");

    CM93Inspector->hide();
    EXPECT_TRUE(MainMapView->SelectedObject.IsNull());

    // Open sea: the sea areas under it, no point object; the inspector shown again in its place.
    const QPoint placed = CM93Inspector->pos();
    const GeoPoint deep = Map(DemoPlaces().deepWater);
    EXPECT_GT(ShowChartObjectsAt(form.get(), deep), 0);
    EXPECT_TRUE(CM93Inspector->isVisible());
    EXPECT_EQ(CM93Inspector->pos(), placed);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QString c = tree->topLevelItem(i)->text(0);
        EXPECT_TRUE(c == "SEAARE" || c == "M_QUAL") << c.toStdString();
    }
}

// The highlight of an object chosen in the inspector belongs to that list: the next pick takes it
// off the chart, without the user pressing Esc.
TEST_F(ChartLightsWindow, TheNextPickTakesTheHighlightAway)
{
    const QRgb highlight = MainMapView->PaletteColours()[kColourHighlight] & 0xFFFFFF;
    auto highlighted = [&] {
        int n = 0;
        const QImage& overlay = form->OverlayBitmap;
        for (int y = 0; y < overlay.height(); ++y)
            for (int x = 0; x < overlay.width(); ++x) n += (overlay.pixel(x, y) & 0xFFFFFF) == highlight;
        return n;
    };
    const int none = highlighted();
    GeoPoint at;
    ASSERT_EQ(MainMapView->ScreenToGeo(form->ChartRect, form->ChartCentrePoint, &at), 1);
    ASSERT_GT(ShowChartObjectsAt(form.get(), at), 0);
    QTreeWidget* tree = CM93Inspector->XObjectInspector1->Tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "LNDMRK") tree->setCurrentItem(tree->topLevelItem(i));
    ASSERT_FALSE(MainMapView->SelectedObject.IsNull());
    RedrawAll();
    EXPECT_GT(highlighted(), none + 100) << "the landmark is ringed";

    RedrawRequest = 0;
    EXPECT_GT(ShowChartObjectsAt(form.get(), Map(DemoPlaces().deepWater)), 0);
    EXPECT_TRUE(MainMapView->SelectedObject.IsNull());
    EXPECT_EQ(RedrawRequest, 1);
    RedrawAll();
    EXPECT_EQ(highlighted(), none) << "no ring is left behind";
}
