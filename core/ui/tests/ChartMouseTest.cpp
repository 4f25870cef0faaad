// The chart mouse, the keys and the wheel in the main window over the demo charts, with the user's
// objects in a real store: clicks on the chart box as the window system delivers them, what each
// mode makes of them (new modes, what the store holds, repaint requests), each key of the chart's
// key list, and the wheel's zoom steps.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "chart/ChartEngine.h"
#include "chart/ChartMouseModes.h"
#include "chart/ClickState.h"
#include "chart/MapView.h"
#include "chart/OverlayGeometry.h"
#include "chart/Registry.h"
#include "chart/ScaleLadder.h"
#include "chart/ui/CM93Inspector.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/AlarmState.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ToolPalettes.h"
#include "core/ui/ChartInputHooks.h"
#include "core/ui/Controls.h"
#include "core/ui/VirtualKeys.h"
#include "core/ui/tests/DemoChartWindow.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/isam/ctree.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"
#include "userdata/ObjectEditing.h"
#include "userdata/ObjectQuery.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"
#include "userdata/ui/TrackDlg.h"

namespace fs = std::filesystem;

namespace {

// Drives the chart box with synthetic Qt events, or calls the form's handlers directly, and then
// compares the program's global state, the stored records and the painted pixels with what is
// expected. A typical test arms a tool through its Execute method, clicks, and reads the result
// back with Objects and PointsOf; GeoAt and LonAt turn the clicked pixels into the expected
// positions. The tools keep their state in globals, so SetUp puts it back before each test, and
// tests that change other globals restore those themselves. RouteEditing adds a stored route of
// four points that is already open for editing. The button numbers here are the ones the form's
// mouse handlers take.
enum Button { kLeft = 0, kRight = 1, kMiddle = 2 };

// A GeoPoint holds the longitude in x and the latitude in y, both in the map's own units rather
// than degrees.
GeoPoint Map(const LonLat& p) { return {deg2nrm(p.lon), deg2nrm(p.lat)}; }

std::vector<TObjectPointRecord> PointsOf(int32_t id) { return ReadObjectPoints(id); }

// Walks the index from its first record until a read gives anything but kIsamOk, so an empty store
// gives an empty list. The records are copied out before the caller sees them, which lets a test
// delete objects while it loops over the result.
std::vector<TObjectIdRecord> Objects()
{
    std::vector<TObjectIdRecord> objects;
    TObjectIdBytes bytes{};
    for (int rc = CtreeStd().GetFirst(kIdTypeKey, bytes.data(), bytes.size()); rc == kIsamOk;
         rc = CtreeStd().GetNext(kIdTypeKey, bytes.data(), bytes.size()))
        objects.push_back(DecodeObjectIdRecord(bytes));
    return objects;
}

// The main window over the demo charts with an 800 x 600 chart box at a harbour scale, and the
// user's object files in data folder A of a temporary program folder.
class ChartMouse : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(OpenDemoChart(*form, 7));
        // Cleared after the chart is opened, so that a 1 seen later comes from the test's own
        // clicks.
        RedrawRequest = 0;

        fs::create_directories(folder.Path() / "A");
        // The folder has to exist and be set before the database is opened, as the object files
        // are made there. It lies in a temporary folder, so each test starts with an empty store
        // and its first object gets id 1.
        DataAFolder = folder.Path() / "A";
        ShareData[0] = 0;
        ASSERT_TRUE(OpenUserDatabase(1));
        ClearWaypointTable();
        // Tool state left by an earlier test would change what the next click means, so each mode,
        // id and request is put back to its idle value here.
        RouteId = LineId = 0;
        RouteMode = LineMode = 0;
        DrawPointCount = 0;
        RouteStartRequest = 0;
        // A point outside the chart box: the pointer has no place on the chart yet.
        CursorScreenPoint = {-1, -1};
        TrackCutMode = 0;
        EditSymbolId = 0;
        ObjectToolActive = 0;
        ObjectEditAction = SelectObjectKind = 0;
        SymbolPlaceMode = SymbolEditMode = 0;
        EditPointIndex = -1;
        KeyboardInUse = 0;
        // A fixed starting value for the program's clock, the same on every run.
        NowSeconds = 1800000000;
        ResetAlarms();
        ChartInputHooks = {};
        // Records where the pointer would be put instead of moving the real one; the plain-click
        // test reads the list.
        ChartInputHooks.movePointer = [this](QPoint p) { parked.push_back(p); };
        // The three values differ so that a test can tell which setting an object took: lines,
        // areas and shapes must come out with colour 3, symbols with colour 4 and kind 12.
        SetupImage.Params.LineColour = 3;
        SetupImage.Params.SymbolColour = 4;
        SetupImage.Params.SymbolKind = 12;
    }
    void TearDown() override
    {
        // The pointer hook captures this fixture, so it must be gone before the fixture is.
        ChartInputHooks = {};
        CloseUserDatabase();
        // Cleared before the engine is deleted, so that the chart is not marked ready without an
        // engine behind it.
        ChartReady = 0;
        DeleteChartEngine();
    }

    // A press of a mouse button on the chart box, as the window system delivers it.
    void Click(int button, int x, int y)
    {
        // The press carries the button both as the cause and as held down, the release as the
        // cause only. sendEvent runs the handlers before it returns, so a test can check the
        // outcome on the next line. No move is sent: a test that drags a point has to call MoveTo
        // before the dropping click.
        const Qt::MouseButton b = button == kLeft ? Qt::LeftButton : button == kRight ? Qt::RightButton : Qt::MiddleButton;
        const QPointF local(x, y);
        QMouseEvent press(QEvent::MouseButtonPress, local, form->CM93->mapToGlobal(local), b, b, Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, form->CM93->mapToGlobal(local), b, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &release);
    }
    // A move with no button held, which is how picked points are dragged here: one click picks,
    // moves carry the point, a second click drops it.
    void MoveTo(int x, int y)
    {
        const QPointF local(x, y);
        QMouseEvent move(QEvent::MouseMove, local, form->CM93->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &move);
    }
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The chart box gets the focus first, then a press without a release. This takes the event
        // route through Qt, whereas KeysOfTheChart calls FormKeyDown itself.
        form->CM93->setFocus();
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers);
        QCoreApplication::sendEvent(form->CM93, &press);
    }
    // A delta of 120 is one notch and zooms in, -120 zooms out. The default place is the middle of
    // the 800 x 600 chart box.
    void Wheel(int delta, int x = 400, int y = 300)
    {
        const QPointF local(x, y);
        QWheelEvent wheel(local, form->CM93->mapToGlobal(local), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form->CM93, &wheel);
    }
    // The answer holds for the centre and scale at the time of the call. A test that moves or
    // rescales the chart between a click and its check would get another place for the same pixel.
    GeoPoint GeoAt(int x, int y) const
    {
        GeoPoint g{};
        MainMapView->ScreenToGeo(form->ChartRect, {x, y}, &g);
        return g;
    }
    // Puts the pixel's longitude through the same conversion as the stored records, so the two can
    // be compared for exact equality.
    int32_t LonAt(int x, int y) const { return MapToRecordUnits(GeoAt(x, y).x); }

    std::vector<QPoint> parked;
    MessageBoxRecorder boxes;
};

// --- clicks without a mode: zoom, centre, park the pointer ---------------------------------------

TEST_F(ChartMouse, PlainClicksZoomAndParkThePointer)
{
    // A lower level is a finer scale: a left click goes from 7 to 6, a right click from 7 to 8. At
    // the ends, 0 and 17, the level stays where it is although the click still does the rest of
    // its work.
    struct Case {
        const char* name;
        int level;
        int button;
        bool synthetic;  // made by a key or another window: never zooms
        int levelAfter;
    } const cases[] = {
        {"left zooms in", 7, kLeft, false, 6},
        {"left at the finest level", 0, kLeft, false, 0},
        {"left without a sender", 7, kLeft, true, 7},
        {"right zooms out", 7, kRight, false, 8},
        {"right at the coarsest level", 17, kRight, false, 17},
        {"middle centres only", 7, kMiddle, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the level alone does not change the view; ApplyChartScale makes the chart follow
        // it.
        form->ZoomLevel = c.level;
        form->ApplyChartScale();
        // Pressed beforehand, so that finding it up afterwards shows that the click switched
        // auto-centring off.
        form->AutoBtn->SetDown(true);
        parked.clear();
        // A null sender is how the handler tells a click made by a key or another window from a
        // real one; a real event always has the chart box as sender, hence the direct call.
        if (c.synthetic) form->CM93MouseDown(nullptr, c.button, {}, 500, 200);
        else Click(c.button, 500, 200);
        EXPECT_EQ(form->ZoomLevel, c.levelAfter);
        EXPECT_FALSE(form->AutoBtn->Down());
        // One pointer move per click, to the middle of the box at (400, 300) and not to the
        // clicked pixel (500, 200). This holds at the end levels and for the synthetic click too.
        ASSERT_EQ(parked.size(), 1u);
        EXPECT_EQ(parked[0], form->CM93->mapToGlobal(QPoint(400, 300)));
    }
}

TEST_F(ChartMouse, AClickWhileAnAlarmSoundsOnlyAcknowledgesIt)
{
    // A waypoint alarm is over after one click. The level staying at 7 shows that the click went
    // no further, as the same click without an alarm would give 6.
    RaiseAlarm(TAlarmSource::Waypoint);
    Click(kLeft, 500, 200);
    EXPECT_EQ(form->ZoomLevel, 7);
    EXPECT_FALSE(AlarmActive);
    // A standing alarm is silenced by the first click; the next one reaches the chart.
    RaiseAlarm(TAlarmSource::Track);
    // A track alarm stays active and is merely silenced, which is why both flags are checked. The
    // click after it finds the alarm silenced and zooms from 7 to 6.
    Click(kLeft, 500, 200);
    EXPECT_TRUE(AlarmActive);
    EXPECT_TRUE(AlarmSilenced);
    EXPECT_EQ(form->ZoomLevel, 7);
    Click(kLeft, 500, 200);
    EXPECT_EQ(form->ZoomLevel, 6);
}

// --- drawing ---------------------------------------------------------------------------------------

TEST_F(ChartMouse, ARouteDrawnClickByClickIsStoredAndStarted)
{
    form->RtDrawExecute(form->btnDrawRt);
    Click(kLeft, 100, 100);
    // The offset is 2 across and 3 down, about 3.6 pixels. Were it taken as a point, the count
    // below would be 4 instead of 3.
    Click(kLeft, 102, 103);  // within 4 pixels of the last point: ignored
    Click(kLeft, 300, 150);
    Click(kLeft, 500, 400);
    EXPECT_EQ(DrawPointCount, 3);
    EXPECT_EQ(RedrawRequest, 1);
    // The route is in the store while it is still being drawn: its id and its three points are
    // there before the finishing click.
    ASSERT_EQ(RouteId, 1);
    const auto points = PointsOf(1);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points.front().Lon, LonAt(100, 100));
    EXPECT_EQ(points.back().Lon, LonAt(500, 400));
    EXPECT_EQ(WaypointCount, 3);
    EXPECT_EQ(form->ZoomLevel, 7);  // drawing never zooms

    // The finishing click lies away from the last point, so the unchanged count of 3 below shows
    // that it adds no point of its own. The request raised here is what gets the route started
    // later; this test runs no tick.
    Click(kRight, 600, 400);  // finishes
    EXPECT_EQ(ObjectToolActive, 0);
    EXPECT_EQ(DrawPointCount, 0);
    EXPECT_EQ(RouteStartRequest, 1);
    EXPECT_EQ(PointsOf(1).size(), 3u);
    EXPECT_EQ(form->ZoomLevel, 7);
}

// The first click already stores a route object, so finishing with a single point has to take it
// out again along with its point. The id and the mode go back to 0 and no start is requested.
TEST_F(ChartMouse, ARouteFinishedAfterOneClickLeavesNothing)
{
    form->RtDrawExecute(form->btnDrawRt);
    Click(kLeft, 100, 100);
    ASSERT_EQ(Objects().size(), 1u);
    Click(kRight, 100, 100);
    EXPECT_TRUE(Objects().empty());
    EXPECT_TRUE(PointsOf(1).empty());
    EXPECT_EQ(RouteId, 0);
    EXPECT_EQ(RouteMode, 0);
    EXPECT_EQ(RouteStartRequest, 0);
}

TEST_F(ChartMouse, LinesAreasShapesAndSymbolsArePlacedByClicks)
{
    // The number of points is that of the separate point records. Lines and areas have one for
    // each click; circles, rectangles and symbols have none, as their whole shape fits in the
    // object record.
    struct Case {
        const char* name;
        std::function<void(TForm1*)> tool;
        std::vector<std::pair<int, int>> clicks;
        uint16_t type;
        size_t points;
        uint16_t colour;
    } const cases[] = {
        {"line", [](TForm1* f) { f->LiShapeExecute(lsLine); f->LiDrawExecute(f->btnLiDraw); }, {{100, 100}, {200, 100}, {200, 200}}, otLine, 3, 3},
        {"area", [](TForm1* f) { f->LiShapeExecute(lsPolygon); f->LiDrawExecute(f->btnLiDraw); }, {{300, 300}, {400, 300}, {400, 400}}, otLine, 3, 3},
        {"circle", [](TForm1* f) { f->LiShapeExecute(lsCircle); f->LiDrawExecute(f->btnLiDraw); }, {{500, 300}, {540, 300}}, otZone, 0, 3},
        {"rectangle", [](TForm1* f) { f->LiShapeExecute(lsRoundRect); f->LiDrawExecute(f->btnLiDraw); }, {{600, 100}, {650, 150}}, otField, 0, 3},
        {"symbol", [](TForm1* f) { f->sy_drawExecute(f->btnSyDraw); }, {{700, 500}}, otSymbol, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves one object at most for each case, so that objects[0] is the one just drawn.
        for (const TObjectIdRecord& o : Objects()) DeleteObject(o.Type, o.Id);
        form->LineBar->show();
        c.tool(form.get());
        for (auto [x, y] : c.clicks) Click(kLeft, x, y);
        const auto objects = Objects();
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].Type, c.type);
        EXPECT_EQ(objects[0].Colour, c.colour);
        EXPECT_EQ(objects[0].Lon, LonAt(c.clicks.front().first, c.clicks.front().second));
        EXPECT_EQ(PointsOf(objects[0].Id).size(), c.points);
        // The second click of a circle or rectangle is kept in the object record as its second
        // position.
        if (c.type == otZone || c.type == otField) EXPECT_EQ(objects[0].Lon2, LonAt(c.clicks.back().first, c.clicks.back().second));
        // For a symbol the PointCount field holds the symbol kind, here the 12 from SetUp, and not
        // a number of points.
        if (c.type == otSymbol) EXPECT_EQ(objects[0].PointCount, 12);
        // An area is stored under the same type as a line; a mark in its first point's
        // default-speed word tells the two apart.
        if (c.name == std::string("area")) EXPECT_EQ(PointsOf(objects[0].Id)[0].Words[pwDefaultSpeed], kAreaMark);
        EXPECT_EQ(form->ZoomLevel, 7);
        // Right: finishes the tool.
        Click(kRight, 10, 10);
        EXPECT_EQ(ObjectToolActive, 0);
        EXPECT_EQ(form->ZoomLevel, 7);
        EXPECT_EQ(Objects().size(), 1u);
    }
}

// Hatch lines of the zone's colour inside the circle around (400, 300) that the overlay drew over
// the chart: "/" lines are the plain zone's, "\\" lines come with the anchor guard's cross-hatch.
struct THatch {
    int rising = 0;   // pixel pairs (x, y), (x + 1, y - 1)
    int falling = 0;  // pixel pairs (x, y), (x + 1, y + 1)
};
THatch HatchAround(const TForm1& form, QRgb colour)
{
    // A pixel counts if the overlay changed it and it has exactly the zone's colour. Chart pixels
    // that happen to have that colour are left out, and so are pixels blended with the background.
    auto drawn = [&](int x, int y) {
        return form.OverlayBitmap.pixel(x, y) != form.ChartBitmap.pixel(x, y) && form.OverlayBitmap.pixel(x, y) == colour;
    };
    THatch h;
    // The window of 31 x 31 pixels lies well inside the circle of radius 40 that the test draws:
    // its corners are about 21 pixels from the centre. The outline therefore cannot add to the
    // counts.
    for (int y = 285; y <= 315; ++y)
        for (int x = 385; x <= 415; ++x) {
            if (!drawn(x, y)) continue;
            // On a rising line (390, 300) is followed by (391, 299), on a falling one by (391,
            // 301), so one look at each diagonal neighbour tells the direction.
            h.rising += drawn(x + 1, y - 1);
            h.falling += drawn(x + 1, y + 1);
        }
    return h;
}

TEST_F(ChartMouse, TheZoneThatGuardsTheAnchorIsDrawnCrossHatched)
{
    ASSERT_TRUE(SetObjectColourTable(0));  // the day palette's object colours
    form->LineBar->show();
    form->LiShapeExecute(lsCircle);
    form->LiDrawExecute(form->btnLiDraw);
    // The first click sets the centre, the second the edge 40 pixels away; the right click then
    // ends the tool.
    Click(kLeft, 400, 300);
    Click(kLeft, 440, 300);
    Click(kRight, 10, 10);
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0].Type, otZone);
    // The record holds a colour number. It goes through the object colour table loaded above, so
    // that it can be compared with painted pixels.
    const QRgb colour = QColor(ColourOf(ObjectColour(objects[0].Colour))).rgb();
    form->SymbolBtn->SetDown(true);  // the user's objects shown
    // The same zone is painted both ways. The plain round must have no falling pair at all, which
    // shows that those in the second round come from the guard alone.
    for (const bool guard : {false, true}) {
        SCOPED_TRACE(guard ? "anchor guard" : "plain zone");
        AnchorGuardId = guard ? objects[0].Id : 0;  // as the query dialog's "Anchor guard" sets it
        form->RedrawChart(true);
        const THatch h = HatchAround(*form, colour);
        EXPECT_GT(h.rising, 20);
        if (guard) EXPECT_GT(h.falling, 20);
        else EXPECT_EQ(h.falling, 0);
    }
    // SetUp does not reset this one, so a later test would otherwise inherit the guard.
    AnchorGuardId = 0;
}

// Until the pointer has been on the chart there is no cursor: the bearing and range read-outs stay
// blank while fixes come in, rather than pointing to latitude 0, longitude 0; the first move shows them.
TEST_F(ChartMouse, TheCursorBearingStaysBlankUntilThePointerIsOnTheChart)
{
    // The read-outs exist twice, and the visibility of the main panel decides which pair is looked
    // at.
    QLabel* const bearing = form->MainPanel->isVisible() ? form->txCursEBL : form->txCursEBL2;
    QLabel* const range = form->MainPanel->isVisible() ? form->txCursVRM : form->txCursVRM2;
    // A point of zeros stands for no cursor. The test means nothing if an earlier move has already
    // set one.
    ASSERT_EQ(form->CursorMapPoint, GeoPoint{});
    // The fixes below leave their marks in the program's state (the track ring, the ship's points);
    // the tests after this one start from the state they had.
    const TNavRecord navBefore = NavRecord;
    const uint8_t targetsBefore = TargetsEnabled;
    const TSetupParams paramsBefore = SetupImage.Params;
    const GeoPoint antennaBefore = AntennaPoint, sounderBefore = DepthSensorPos;
    const float headingBefore = OwnHeading;
    const auto blinkBefore = LightBlink;  // the lights blink every second tick
    const GeoPoint ship = GeoAt(400, 300);
    // Feeds the own ship's position as the input side would: degrees in the navigation record, the
    // flag for a new position, then one tick of the main timer. The speed is 0, so the ship stays
    // in the middle of the box.
    const auto fixes = [&](int count) {
        for (int fix = 0; fix < count; ++fix) {
            NavRecord.Latitude = nrm2deg(ship.y);
            NavRecord.Longitude = nrm2deg(ship.x);
            NavRecord.Sog = 0.0f;
            NewPositionFlag = 1;
            form->Timer1Timer();
        }
    };
    fixes(3);
    EXPECT_EQ(bearing->text(), "");
    EXPECT_EQ(range->text(), "");
    // The bearing tool taken from the tool bar: no line and no read-out before there is a cursor.
    form->BearingBtn->SetDown(true);
    // SetDown only changes how the button looks to the code; the tool's action is called
    // separately, both when it is taken and when it is put back.
    form->BearingExecute(form->BearingBtn);
    fixes(1);
    EXPECT_EQ(bearing->text(), "");
    EXPECT_EQ(range->text(), "");
    form->BearingBtn->SetDown(false);
    form->BearingExecute(form->BearingBtn);

    MoveTo(400, 200);  // due north of the ship
    double distance = 0, way = 0;
    // The expected texts are worked out from the ship to the pixel with the program's own
    // functions. They come in code page 1252, which matters for the degree sign, and are turned
    // into UTF-8 before the comparison.
    BearingDistance(&distance, &way, ship, GeoAt(400, 200));
    EXPECT_EQ(bearing->text(), QString::fromStdString(Cp1252ToUtf8(BearingText(way))));
    EXPECT_EQ(range->text(), QString::fromStdString(Cp1252ToUtf8(DistanceText(distance, false))));
    NewPositionFlag = 1;
    form->Timer1Timer();
    EXPECT_NE(bearing->text(), "") << "a fix keeps the read-out of a known cursor";
    // Puts back what the fixes changed. SetUp covers only a few of these values, so the order of
    // the tests would matter without this.
    NavRecord = navBefore;
    TargetsEnabled = targetsBefore;
    SetupImage.Params = paramsBefore;
    AntennaPoint = antennaBefore;
    DepthSensorPos = sounderBefore;
    OwnHeading = headingBefore;
    LightBlink = blinkBefore;
    ResetAlarms();
}

// A bearing typed into the cross box (digits reach the box past the chart's keys) fixes the line
// from the chosen origin: the read-out shows the line's direction, at once and while the pointer
// moves on; without a bearing, or with one above 360, the line follows the pointer.
TEST_F(ChartMouse, ABearingTypedIntoTheCrossBoxTurnsTheBearingLine)
{
    // The bearing from the fixed origin at (300, 200), not from the own ship, to the given pixel.
    const auto cursorBearing = [&](int x, int y) {
        double distance = 0, bearing = 0;
        BearingDistance(&distance, &bearing, GeoAt(300, 200), GeoAt(x, y));
        return QString::fromStdString(Cp1252ToUtf8(BearingText(bearing)));
    };
    const QString pointer = QStringLiteral("pointer");
    // The read-out is the typed bearing turned by 180 degrees: 90 gives 270; 360 gives 540, less a
    // full turn 180; 200 gives 380, less a full turn 20. A typed 400 passes through 4 and 40 on
    // its way, and it is the last digit that makes it too large; the box ends up empty and the
    // pointer rules again.
    struct Case {
        const char* typed;
        QString readout;  // "pointer": the bearing from the origin to the pointer
        const char* boxAfter;
    } const cases[] = {
        {"90", QString::fromUtf8("270.0\u00B0"), "90"},
        {"360", QString::fromUtf8("180.0\u00B0"), "360"},
        {"200", QString::fromUtf8("20.0\u00B0"), "200"},
        {"400", pointer, ""},
        {"", pointer, ""},
    };
    KeyboardInUse = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        form->BearingBtn->SetDown(true);
        form->BearingExecute(form->BearingBtn);
        MoveTo(300, 200);
        Click(kLeft, 300, 200);  // the origin, away from the own ship
        ASSERT_TRUE(form->CrossPanel->isVisible());
        MoveTo(500, 320);
        // The event carries the character as text as well as the key, because a line edit inserts
        // the text. It goes straight to the box, past the chart's key handling.
        for (const char* k = c.typed; *k; ++k) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (*k - '0'), Qt::NoModifier, QString(QChar(*k)));
            QCoreApplication::sendEvent(form->edCross, &press);
        }
        EXPECT_EQ(form->txCursEBL->text(), c.readout == pointer ? cursorBearing(500, 320) : c.readout) << "at once";
        // The second pointer place has another bearing from the origin. A typed line must ignore
        // the move, while a line without a bearing must follow it.
        MoveTo(450, 420);
        EXPECT_EQ(form->txCursEBL->text(), c.readout == pointer ? cursorBearing(450, 420) : c.readout);
        EXPECT_EQ(form->edCross->text(), c.boxAfter);
        // Releasing the tool ends this case's line, so that the next round starts from a new
        // origin.
        form->BearingBtn->SetDown(false);
        form->BearingExecute(form->BearingBtn);
    }
}

TEST_F(ChartMouse, DrawnObjectsSurviveClosingAndReopeningTheirFiles)
{
    form->RtDrawExecute(form->btnDrawRt);
    // Drawn first in an empty store, so the route has id 1, which the check after reopening relies
    // on.
    for (auto [x, y] : {std::pair{100, 100}, {300, 120}, {500, 140}}) Click(kLeft, x, y);
    Click(kRight, 10, 10);
    RouteMode = kRouteModeFollowing;  // as the main tick starts it
    form->LineBar->show();
    form->LiShapeExecute(lsLine);
    form->LiDrawExecute(form->btnLiDraw);
    for (auto [x, y] : {std::pair{100, 300}, {200, 320}}) Click(kLeft, x, y);
    Click(kRight, 10, 10);
    form->LiShapeExecute(lsPolygon);
    form->LiDrawExecute(form->btnLiDraw);
    for (auto [x, y] : {std::pair{400, 300}, {500, 300}, {450, 380}}) Click(kLeft, x, y);
    Click(kRight, 10, 10);
    form->SymbBar->show();
    form->sy_drawExecute(form->btnSyDraw);
    Click(kLeft, 700, 500);
    Click(kRight, 10, 10);

    // What a restart finds: the files closed and opened again from the disk.
    CloseUserDatabase();
    ASSERT_TRUE(OpenUserDatabase(1));
    // Pairs of type and number of points, sorted so that the order in the index does not matter.
    // The area comes back as a second otLine with 3 points beside the line's 2, and the symbol has
    // none.
    std::vector<std::pair<uint16_t, size_t>> found;
    for (const TObjectIdRecord& o : Objects()) found.emplace_back(o.Type, PointsOf(o.Id).size());
    std::sort(found.begin(), found.end());
    const std::vector<std::pair<uint16_t, size_t>> expected = {{otRoute, 3}, {otLine, 2}, {otLine, 3}, {otSymbol, 0}};
    EXPECT_EQ(found, expected);
    const auto route = PointsOf(1);
    ASSERT_EQ(route.size(), 3u);
    EXPECT_EQ(route.front().Lon, LonAt(100, 100));
    EXPECT_EQ(route.back().Lon, LonAt(500, 140));
}

// --- editing ---------------------------------------------------------------------------------------

class RouteEditing : public ChartMouse {
protected:
    // Lays four waypoints on one row at x = 100, 300, 500 and 700, all at y = 100, so that the
    // tests can tell by the longitude which waypoint ended up where. The base SetUp must come
    // first, as it opens the store and clears the tools.
    void SetUp() override
    {
        ChartMouse::SetUp();
        form->RtDrawExecute(form->btnDrawRt);
        for (auto [x, y] : {std::pair{100, 100}, {300, 100}, {500, 100}, {700, 100}}) Click(kLeft, x, y);
        Click(kRight, 10, 10);
        ASSERT_EQ(PointsOf(1).size(), 4u);
        // The route in memory as it is followed: the table keeps where each waypoint is drawn.
        RouteStartRequest = 0;
        // No tick runs here, so the request is withdrawn and the mode is set by hand to what
        // following a route means. Editing is armed after that.
        RouteMode = kRouteModeFollowing;
        form->RtEditExecute(form->btnChangeRt);
        // Drawing has asked for repaints as well; from here on a 1 comes from the edit.
        RedrawRequest = 0;
    }
};

TEST_F(RouteEditing, AWaypointIsPickedDraggedAndDroppedIntoTheStore)
{
    // The click is about 2 pixels from the waypoint at (300, 100). EditPointIndex counts from 1,
    // the waypoint table and the list of points from 0, so waypoint 2 is entry 1 below.
    Click(kLeft, 302, 101);  // waypoint 2, within 6 pixels
    EXPECT_EQ(EditPointIndex, 2);
    MoveTo(320, 250);
    // While the point is held the table's screen position follows the pointer.
    EXPECT_EQ(WaypointTable[1].Screen, (ScreenPoint{320, 250}));
    Click(kLeft, 320, 250);
    // -1 means that no point is held. The drop writes the position to both the store and the
    // table, and the checks below cover both as well as the untouched neighbour.
    EXPECT_EQ(EditPointIndex, -1);
    EXPECT_EQ(RedrawRequest, 1);
    const auto points = PointsOf(1);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].Lon, LonAt(320, 250));
    EXPECT_EQ(points[1].Lat, MapToRecordUnits(GeoAt(320, 250).y));
    EXPECT_EQ(points[2].Lon, LonAt(500, 100));
    EXPECT_EQ(WaypointTable[1].Pos, GeoAt(320, 250));
}

TEST_F(RouteEditing, ADropWhoseRecordIsGoneLeavesTheWaypointWhereItWas)
{
    Click(kLeft, 302, 101);
    ASSERT_EQ(EditPointIndex, 2);
    // Taken after the pick and before the move, so it is the place the waypoint must keep when the
    // drop finds no record to write to. Otherwise the table would show a position that the store
    // does not have.
    const GeoPoint before = WaypointTable[1].Pos;
    DeleteObject(otRoute, 1);  // another program emptied the store meanwhile
    MoveTo(320, 250);
    Click(kLeft, 320, 250);
    EXPECT_EQ(WaypointTable[1].Pos, before);
}

TEST_F(RouteEditing, ARightClickOnAWaypointDeletesItAndRenumbersTheRest)
{
    // Waypoint 2 goes, so the one at x = 500 moves up from entry 2 to entry 1 and its sequence
    // number from 3 to 2. The table in memory must shrink with the store.
    Click(kRight, 301, 99);
    const auto points = PointsOf(1);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].Sequence, 2);
    EXPECT_EQ(points[1].Lon, LonAt(500, 100));
    EXPECT_EQ(WaypointCount, 3);
    EXPECT_EQ(RedrawRequest, 1);
    EXPECT_EQ(form->ZoomLevel, 7);
}

TEST_F(RouteEditing, AClickOnALegInsertsAPointThatFollowsThePointer)
{
    // The legs are hit-tested where the static overlay last drew them.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(GeoToChart(form.get(), WaypointTable[i].Pos, &WaypointTable[i].Screen));
    // Halfway between (300, 100) and (500, 100), far from either waypoint, so the click counts as
    // one on the leg. The new point becomes number 3 and is held at once, without a second pick.
    Click(kLeft, 400, 100);  // on the leg from waypoint 2 to 3
    ASSERT_EQ(EditPointIndex, 3);
    EXPECT_EQ(WaypointCount, 5);
    auto points = PointsOf(1);
    ASSERT_EQ(points.size(), 5u);
    // The old waypoint 3 has made room and is now the fourth record.
    EXPECT_EQ(points[3].Lon, LonAt(500, 100));
    MoveTo(400, 300);
    Click(kLeft, 400, 300);
    // Read again, as the earlier list is a copy from before the drop.
    points = PointsOf(1);
    EXPECT_EQ(points[2].Lon, LonAt(400, 300));
    EXPECT_EQ(points[2].Sequence, 3);
    EXPECT_EQ(points[4].Lon, LonAt(700, 100));
}

TEST_F(ChartMouse, ALineIsPickedThenItsPointsAreMovedAndDeleted)
{
    form->SymbolBtn->SetDown(true);  // the line bar opens from the symbols, which show the lines
    form->LineBar->show();
    form->LiShapeExecute(lsLine);
    form->LiDrawExecute(form->btnLiDraw);
    for (auto [x, y] : {std::pair{100, 400}, {300, 400}, {500, 400}}) Click(kLeft, x, y);
    Click(kRight, 10, 10);
    const int32_t id = Objects().at(0).Id;
    ASSERT_EQ(PointsOf(id).size(), 3u);

    form->LiEditExecute(form->btnLiEdit);
    // In line editing the first click chooses the object and the second one a point of it. This
    // click is one pixel off the line's first leg and 100 pixels from its nearest point, so it can
    // only mean the line.
    Click(kLeft, 200, 401);  // picks the line
    ASSERT_EQ(LineId, id);
    // The choice is made: the next click is no longer taken as picking an object.
    EXPECT_EQ(SelectObjectKind, 0);
    Click(kLeft, 301, 399);  // its point 2
    ASSERT_EQ(EditPointIndex, 2);
    MoveTo(320, 250);
    Click(kLeft, 320, 250);
    EXPECT_EQ(EditPointIndex, -1);
    auto points = PointsOf(id);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].Lon, LonAt(320, 250));
    EXPECT_EQ(points[2].Lon, LonAt(500, 400));

    // The first point is at (100, 400). Once it is gone, the point dragged to (320, 250) is the
    // first and gets sequence number 1.
    Click(kRight, 100, 400);  // deletes point 1
    points = PointsOf(id);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].Sequence, 1);
    EXPECT_EQ(points[0].Lon, LonAt(320, 250));
    EXPECT_EQ(form->ZoomLevel, 7);
}

// --- other modes ---------------------------------------------------------------------------------

TEST_F(ChartMouse, RightClicksEndTheirModes)
{
    // Each case has a function that enters the mode and one that tells whether it is over. Some
    // modes are entered through their buttons, others by setting the global that stands for them.
    struct Case {
        const char* name;
        std::function<void(TForm1*)> arm;
        std::function<bool(TForm1*)> ended;
    } const cases[] = {
        {"symbol placing", [](TForm1* f) { f->SymbBar->show(); f->sy_drawExecute(f->btnSyDraw); },
         [](TForm1*) { return !SymbolPlaceMode && !ObjectToolActive; }},
        {"symbol deleting", [](TForm1* f) { f->SymbBar->show(); f->sy_delExecute(f->btnSyDel); },
         [](TForm1*) { return ObjectEditAction == 0 && !ObjectToolActive; }},
        {"track cut", [](TForm1*) { TrackCutMode = 1; }, [](TForm1*) { return !TrackCutMode; }},
        {"track delete", [](TForm1*) { ObjectEditAction = 1; }, [](TForm1*) { return ObjectEditAction == 0; }},
        {"query", [](TForm1* f) { f->QueryBtn->SetDown(true); }, [](TForm1* f) { return !f->QueryBtn->Down(); }},
        {"line selection", [](TForm1* f) { f->LineBar->show(); f->LiEditExecute(f->btnLiEdit); },
         [](TForm1*) { return SelectObjectKind == 0 && LineMode == 0 && !ObjectToolActive; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arm(form.get());
        Click(kRight, 400, 300);
        EXPECT_TRUE(c.ended(form.get()));
        // A click that fell through to the chart would have zoomed out to 8.
        EXPECT_EQ(form->ZoomLevel, 7);  // the mode took the click
    }
}

TEST_F(ChartMouse, SelectingARouteStartsItAsStoredOrReversed)
{
    form->RtDrawExecute(form->btnDrawRt);
    for (auto [x, y] : {std::pair{100, 300}, {400, 300}, {700, 300}}) Click(kLeft, x, y);
    Click(kRight, 10, 10);
    // A stored gap in the numbering is repaired on selection, with a warning.
    TObjectPointRecord last = PointsOf(1).back();
    ASSERT_EQ(ReadObjectPoints(1).size(), 3u);
    // The last record is written once more as number 5, which makes the numbering 1, 2, 3, 5.
    // Writing goes through the shared record buffer and adds a record, hence the 4 points asserted
    // below.
    last.Sequence = 5;
    PointRecordBuffer = last;
    WritePointRecord();
    ASSERT_EQ(PointsOf(1).size(), 4u);

    // The left click comes first and finds the gap; number 5 becomes 4 and one warning is shown.
    // By the right click's turn the store is already in order, so the warning is checked in the
    // first round only.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "right click" : "left click");
        form->RtSelectExecute(form->btnPickRt);
        RouteStartRequest = 0;
        boxes.boxes.clear();
        // Two pixels below the route's middle point, near enough to select it. The button alone
        // decides the direction: left gives 1, right gives 0 and an arrow at the end of the name.
        Click(reversed ? kRight : kLeft, 400, 302);
        EXPECT_EQ(RouteId, 1);
        EXPECT_EQ(RouteStartRequest, 1);
        EXPECT_EQ(RouteDirection, reversed ? 0 : 1);
        EXPECT_EQ(SelectObjectKind, 0);
        EXPECT_EQ(ObjectToolActive, 0);
        EXPECT_EQ(RouteName.ends_with("(<--)"), reversed);
        if (!reversed) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "WP 4 is repaired. Check route onward from this wp!");
            EXPECT_EQ(PointsOf(1).back().Sequence, 4);
        }
    }
}

TEST_F(ChartMouse, BearingLinesAndTheDataRectangle)
{
    form->BearingBtn->SetDown(true);
    Click(kLeft, 200, 200);
    // The first left click fixes the origin of the line; the middle and right clicks below both
    // use it.
    EXPECT_EQ(form->BearingFromPoint, 1);
    EXPECT_EQ(form->EditMapPoint, GeoAt(200, 200));
    // Middle: the line is kept on the chart, newest first.
    Click(kMiddle, 300, 250);
    EXPECT_EQ(KeptBearingLines[0].Origin, GeoAt(200, 200));
    EXPECT_EQ(RedrawRequest, 1);
    // Right: a temporary route from the origin to the click is started.
    Click(kRight, 300, 250);
    // The temporary route has an id of its own and lives in the waypoint table alone, with the
    // origin as its first point and the click as its second.
    EXPECT_EQ(RouteId, kTemporaryRouteId);
    EXPECT_EQ(WaypointCount, 2);
    EXPECT_EQ(WaypointTable[0].Pos, GeoAt(200, 200));
    EXPECT_EQ(WaypointTable[1].Pos, GeoAt(300, 250));
    EXPECT_EQ(RouteStartRequest, 1);
    // Starting the route hands over from the bearing tool to the route tool, so one button comes
    // up as the other goes down.
    EXPECT_FALSE(form->BearingBtn->Down());
    EXPECT_TRUE(form->RouteBtn->Down());
    EXPECT_TRUE(Objects().empty());  // never stored
    EXPECT_EQ(form->ZoomLevel, 7);
    RouteId = 0;
    WaypointCount = 0;

    // The Data tab's run that the second corner starts: a delete of nothing, no password to ask.
    form->rgDataData->SetItemIndex(2);
    form->ckDataPass->setChecked(false);
    for (int i = 0; i < form->cklDataCopy->count(); ++i) form->cklDataCopy->SetChecked(i, false);
    DataAreaSelectMode = 1;
    // The corners are clicked in reverse, bottom right first and then top left, so the extent has
    // to be put in order: west and north come from the second click, east and south from the
    // first.
    Click(kLeft, 600, 500);
    Click(kLeft, 100, 50);
    const GeoPoint a = GeoAt(600, 500), b = GeoAt(100, 50);
    EXPECT_EQ(DataAreaExtent.west, b.x);
    EXPECT_EQ(DataAreaExtent.east, a.x);
    EXPECT_EQ(DataAreaExtent.south, a.y);
    EXPECT_EQ(DataAreaExtent.north, b.y);
    EXPECT_EQ(DataArea.North, MapToRecordUnits(b.y));
    EXPECT_EQ(DrawPointCount, 0);
    // SetUp does not reset this mode, and a later test's clicks would be taken as corners.
    DataAreaSelectMode = 0;
}

TEST_F(ChartMouse, AQueryThatHitsNothingOfTheUsersOpensTheInspectorAndARightClickLeavesIt)
{
    // SetUp left the hooks empty, but this test needs the real ones to open the inspector. The
    // recording pointer hook is set afterwards, so that installing them cannot replace it.
    form->InstallChartInputHooks();
    ChartInputHooks.movePointer = [this](QPoint p) { parked.push_back(p); };
    form->QueryBtn->SetDown(true);
    Click(kLeft, 400, 300);
    ASSERT_NE(CM93Inspector, nullptr);
    EXPECT_TRUE(CM93Inspector->isVisible());
    EXPECT_EQ(form->ZoomLevel, 7);  // the query took the click
    Click(kRight, 400, 300);
    EXPECT_FALSE(form->QueryBtn->Down());
    EXPECT_FALSE(CM93Inspector->isVisible());
    EXPECT_EQ(form->ZoomLevel, 7);
}

TEST_F(ChartMouse, TheMiniChartStepsItsScaleWithinItsLevels)
{
    ASSERT_NE(MiniMapView, nullptr);
    form->CM93mini->resize(200, 150);
    // Without auto the level runs from 0 to 16. With auto down a right click goes from 7 to 8 but
    // no further, so 8 is the coarsest level then.
    struct Case {
        int level;
        int button;
        bool autoDown;
        int levelAfter;
    } const cases[] = {
        {3, kLeft, false, 2},  {0, kLeft, false, 0},  {3, kRight, false, 4},
        {16, kRight, false, 16}, {8, kRight, true, 8}, {7, kRight, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " button " << c.button << " auto " << c.autoDown);
        form->MiniZoomLevel = c.level;
        form->btnMiniAuto->SetDown(c.autoDown);
        // The handler is called directly, with the middle of the 200 x 150 box as the place of the
        // click.
        form->CM93miniMouseDown(form->CM93mini, c.button, {}, 100, 75);
        EXPECT_EQ(form->MiniZoomLevel, c.levelAfter);
    }
    // A click that acknowledges an alarm does nothing else.
    form->btnMiniAuto->SetDown(false);
    form->MiniZoomLevel = 3;
    // Without the alarm this left click would have given level 2.
    RaiseAlarm(TAlarmSource::Waypoint);
    form->CM93miniMouseDown(form->CM93mini, kLeft, {}, 100, 75);
    EXPECT_EQ(form->MiniZoomLevel, 3);
    EXPECT_FALSE(AlarmActive);
}

// --- keys ------------------------------------------------------------------------------------------

TEST_F(ChartMouse, KeysOfTheChart)
{
    TargetsEnabled = 1;
    OwnShipPos = Map(DemoPlaces().centre);
    // A copy of the view's starting centre. The checks for the arrow keys capture it by value, and
    // the loop goes back to it before each key.
    const GeoPoint centre = MainMapView->Centre;
    // The optional first function sets up what the key needs, the second checks the effect. Some
    // cases start at the last choice to show that it wraps: track colour 6 steps to 1 and depth
    // saving 3 to 0. Enter at level 7 stays at 7, where a real left click would have given 6.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<void(TForm1*)> before;
        std::function<void(TForm1*)> check;
    } const cases[] = {
        {"Page Down zooms in", Qt::Key_PageDown, {}, nullptr, [](TForm1* f) { EXPECT_EQ(f->ZoomLevel, 6); }},
        {"Page Up zooms out", Qt::Key_PageUp, {}, nullptr, [](TForm1* f) { EXPECT_EQ(f->ZoomLevel, 8); }},
        {"keypad + zooms in", Qt::Key_Plus, Qt::KeypadModifier, nullptr, [](TForm1* f) { EXPECT_EQ(f->ZoomLevel, 6); }},
        {"keypad - zooms out", Qt::Key_Minus, Qt::KeypadModifier, nullptr, [](TForm1* f) { EXPECT_EQ(f->ZoomLevel, 8); }},
        {"Enter clicks at the pointer without zooming", Qt::Key_Return, {}, [](TForm1*) { CursorScreenPoint = {400, 300}; },
         [](TForm1* f) { EXPECT_EQ(f->ZoomLevel, 7); }},
        {"Home switches auto-centring on", Qt::Key_Home, {}, [](TForm1* f) { f->AutoBtn->setEnabled(true); },
         [](TForm1* f) { EXPECT_TRUE(f->AutoBtn->Down()); }},
        {"Right moves the chart east", Qt::Key_Right, {}, nullptr, [centre](TForm1*) { EXPECT_GT(MainMapView->Centre.x, centre.x); }},
        {"Left moves the chart west", Qt::Key_Left, {}, nullptr, [centre](TForm1*) { EXPECT_LT(MainMapView->Centre.x, centre.x); }},
        {"Up moves the chart north", Qt::Key_Up, {}, nullptr, [centre](TForm1*) { EXPECT_GT(MainMapView->Centre.y, centre.y); }},
        {"Down moves the chart south", Qt::Key_Down, {}, nullptr, [centre](TForm1*) { EXPECT_LT(MainMapView->Centre.y, centre.y); }},
        {"4 toggles the query", Qt::Key_4, {}, nullptr, [](TForm1* f) { EXPECT_TRUE(f->QueryBtn->Down()); }},
        {"5 toggles the bearing", Qt::Key_5, {}, nullptr, [](TForm1* f) { EXPECT_TRUE(f->BearingBtn->Down()); }},
        {"7 toggles AIS", Qt::Key_7, {}, nullptr, [](TForm1* f) { EXPECT_TRUE(f->AisBtn->Down()); }},
        {"8 opens the route bar and its selection", Qt::Key_8, {}, nullptr,
         [](TForm1* f) { EXPECT_TRUE(f->RouteBtn->Down()); EXPECT_FALSE(f->RouteBar->isHidden()); EXPECT_EQ(SelectObjectKind, 2); }},
        {"0 opens the symbols", Qt::Key_0, {}, nullptr, [](TForm1* f) { EXPECT_TRUE(f->SymbolBtn->Down()); }},
        {"C chooses the general chart", Qt::Key_C, {}, nullptr, [](TForm1* f) { EXPECT_EQ(f->ZoomLevel, 12); }},
        {"G chooses the berthing chart", Qt::Key_G, {}, nullptr, [](TForm1* f) { EXPECT_EQ(f->ZoomLevel, 1); }},
        {"W chooses the globe", Qt::Key_W, {}, nullptr, [](TForm1* f) { EXPECT_EQ(f->ZoomLevel, 16); }},
        {"T steps the track colour", Qt::Key_T, {}, [](TForm1*) { SetupImage.Params.TrackColour = 6; },
         [](TForm1*) { EXPECT_EQ(SetupImage.Params.TrackColour, 1); }},
        {"X steps the depth saving", Qt::Key_X, {}, [](TForm1* f) { f->cmbDepthSave->setCurrentIndex(3); },
         [](TForm1* f) { EXPECT_EQ(f->cmbDepthSave->currentIndex(), 0); }},
        {"keypad * steps day and night", Qt::Key_Asterisk, Qt::KeypadModifier, [](TForm1* f) { f->Daylight->setCurrentIndex(1); },
         [](TForm1* f) { EXPECT_EQ(f->Daylight->currentIndex(), 2); }},
        {"F1 shows the help", Qt::Key_F1, {}, nullptr, [](TForm1* f) { EXPECT_FALSE(f->F1Panel->isHidden()); }},
        {"Esc acknowledges the alarm", Qt::Key_Escape, {}, [](TForm1*) { RaiseAlarm(TAlarmSource::Waypoint); },
         [](TForm1*) { EXPECT_FALSE(AlarmActive); }},
        {"Space silences a standing alarm", Qt::Key_Space, {}, [](TForm1*) { RaiseAlarm(TAlarmSource::Track); },
         [](TForm1*) { EXPECT_TRUE(AlarmActive); EXPECT_TRUE(AlarmSilenced); }},
        {"H does nothing", Qt::Key_H, {}, nullptr, [](TForm1* f) { EXPECT_EQ(f->ZoomLevel, 7); }},
        {"Ins opens the position dialog", Qt::Key_Insert, {}, nullptr, [](TForm1*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Level, scale, centre and help panel are put back before each key, so that a case does
        // not depend on the one before it.
        form->ZoomLevel = 7;
        form->ApplyChartScale();
        MainMapView->SetCenter(&centre);
        form->F1Panel->hide();
        if (c.before) c.before(form.get());
        // The form's handler takes virtual key codes, not Qt's; 0 would mean that the key has no
        // such code.
        int key = VirtualKeyOf(c.key, c.modifiers);
        ASSERT_NE(key, 0);
        form->FormKeyDown(form.get(), key, c.modifiers);
        // The handler gets the key by reference and sets it to 0 once it has dealt with it. This
        // holds for H as well, although it changes nothing.
        EXPECT_EQ(key, 0);  // consumed
        c.check(form.get());
        // Releases whatever the key pressed. The route bar is left through its own action, and
        // alarms are cleared so that the next key is not spent on acknowledging one.
        for (TToolButton* b : {form->QueryBtn, form->BearingBtn, form->AisBtn, form->SymbolBtn, form->AutoBtn}) b->SetDown(false);
        if (!form->RouteBar->isHidden()) form->RouteExecute(form->RouteBtn);
        ResetAlarms();
    }
}

TEST_F(ChartMouse, TStepsTheTrackColourShownInTheOpenTrackDialog)
{
    form->Daylight->setCurrentIndex(0);  // the day colours: red, blue, green ...
    // The handler is called as well, so that the colour table is the day one even if the index was
    // 0 already and no change is signalled.
    form->DaylightChange(form->Daylight);
    SetupImage.Params.TrackColour = 1;
    ShowTrackDialog();
    ASSERT_NE(TrackDlg, nullptr);
    ASSERT_TRUE(TrackDlg->isVisible());
    // Colour numbers start at 1 and the table at 0. An entry has red in its lowest byte, then
    // green, then blue, so 0x0000FF is pure red.
    const auto colourOf = [](int n) {
        const uint32_t c = ObjectColourTable[static_cast<size_t>(n - 1)];
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    };
    // Takes the pixel in the middle of the panel as it is painted, away from any border.
    const auto shown = [](QWidget* panel) {
        const QImage picture = panel->grab().toImage();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    };
    // With two equal colours the checks after the key would pass even if the dialog had not
    // changed.
    ASSERT_NE(colourOf(1), colourOf(2));
    for (QWidget* panel : {TrackDlg->pTrackN, TrackDlg->pTrackW, TrackDlg->pTrackX}) EXPECT_EQ(shown(panel), colourOf(1));
    Key(Qt::Key_T);
    ASSERT_EQ(SetupImage.Params.TrackColour, 2);
    for (QWidget* panel : {TrackDlg->pTrackN, TrackDlg->pTrackW, TrackDlg->pTrackX}) EXPECT_EQ(shown(panel), colourOf(2));
    TrackDlg->hide();
}

TEST_F(ChartMouse, MarkKeysStoreTheirSymbolsOnlyUnderWay)
{
    TargetsEnabled = 1;
    OwnShipPos = Map(DemoPlaces().centre);
    NavRecord.Depth = 12.34f;
    struct Case {
        int key;
        float sog;
        bool stored;
        uint16_t code;
        const char* name;
    } const cases[] = {
        {Qt::Key_F12, 0.5f, false, 0, ""},  {Qt::Key_F12, 4.0f, true, 10, "M.O.B."}, {Qt::Key_F9, 4.0f, true, 1, ""},
        {Qt::Key_F10, 4.0f, true, 3, ""},   {Qt::Key_F11, 4.0f, true, 8, ""},        {Qt::Key_F5, 4.0f, true, 0, "@12.3"},
        {Qt::Key_Q, 4.0f, true, 0, "@12.3"}, {Qt::Key_Q, 0.0f, false, 0, ""},         {Qt::Key_F8, 0.0f, true, 12, ""},
    };
    int moves = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        for (const TObjectIdRecord& o : Objects()) DeleteObject(o.Type, o.Id);
        NavRecord.Sog = c.sog;
        // The steps grow, so the ship is 1000, 3000, 6000 and so on from its start. The longitude
        // check below can then tell this mark from an earlier one.
        OwnShipPos.x += 1000 * ++moves;  // every mark at its own place
        Key(c.key);
        const auto objects = Objects();
        ASSERT_EQ(objects.size(), c.stored ? 1u : 0u);
        if (!c.stored) continue;
        EXPECT_EQ(objects[0].Type, otSymbol);
        // As with placed symbols, the symbol's code is in PointCount.
        EXPECT_EQ(objects[0].PointCount, c.code);
        EXPECT_EQ(ObjectName(objects[0]), c.name);
        EXPECT_EQ(objects[0].Lon, MapToRecordUnits(OwnShipPos.x));
    }
}

TEST_F(ChartMouse, F6TwiceUnderWayStoresAStartAndThenAnEndMark)
{
    TargetsEnabled = 1;
    OwnShipPos = Map(DemoPlaces().centre);
    NavRecord.Sog = 5.0f;
    Key(Qt::Key_F6);
    // Speed counts for opening a pair, not for closing one: the second press stores its mark at
    // speed 0, and the third, with no pair open, stores nothing.
    NavRecord.Sog = 0.0f;  // stopped: the pair is still closed
    OwnShipPos.x += 5000;
    Key(Qt::Key_F6);
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    std::vector<uint16_t> codes{objects[0].PointCount, objects[1].PointCount};
    // Sorted, as the store gives the objects in the order of its index and not of the key presses.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<uint16_t>{15, 16}));
    Key(Qt::Key_F6);  // stopped and no pair open: nothing
    EXPECT_EQ(Objects().size(), 2u);
}

TEST_F(ChartMouse, WhenAKeyMovesTheChartTheCursorReadoutsShowWhatIsNowUnderThePointer)
{
    // The four texts that depend on the place under the pointer: latitude, longitude, bearing and
    // range.
    const auto readouts = [&] {
        std::vector<std::string> texts;
        for (const QLabel* label : {form->txCursLat, form->txCursLon, form->txCursEBL, form->txCursVRM})
            texts.push_back(label->text().toStdString());
        return texts;
    };
    OwnShipPos = Map(DemoPlaces().centre);
    const GeoPoint centre = MainMapView->Centre;
    const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
    for (const int key : keys) {
        SCOPED_TRACE(key);
        MainMapView->SetCenter(&centre);
        form->ZoomLevel = 7;
        form->ApplyChartScale();
        form->AutoBtn->SetDown(false);
        // An event sent to the box does not move the real pointer, so both are put on the same
        // pixel. The key event itself carries no position.
        QCursor::setPos(form->CM93->mapToGlobal(QPoint(600, 200)));
        MoveTo(600, 200);
        const std::vector<std::string> before = readouts();
        Key(key);
        const std::vector<std::string> after = readouts();
        // Each of these keys must change the texts. Without this check, read-outs that were left
        // stale could not be told from correct ones.
        EXPECT_NE(after, before);
        // What the pointer shows when it moves off the pixel and back.
        MoveTo(601, 200);
        MoveTo(600, 200);
        // Moving one pixel away and back makes the chart work the texts out afresh from the mouse;
        // what the key left must be the same.
        EXPECT_EQ(after, readouts());
    }
    // The wheel's rescale about the own ship moves the chart under the pointer as well.
    QCursor::setPos(form->CM93->mapToGlobal(QPoint(600, 200)));
    MoveTo(600, 200);
    form->AutoBtn->SetDown(true);
    Wheel(120, 600, 200);
    // Applies the pending rescale at once, without waiting for the countdown.
    form->MoveChartAfterWheel();
    const std::vector<std::string> afterWheel = readouts();
    MoveTo(601, 200);
    MoveTo(600, 200);
    EXPECT_EQ(afterWheel, readouts());
}

TEST_F(ChartMouse, KeysLeaveTextBoxesTheirTyping)
{
    form->ToolDlg->show();
    form->edCross->show();
    form->CrossPanel->show();
    // The handler needs a variable it can set to 0. Left at '3', the key is not consumed and goes
    // on to the box.
    int key = '3';
    form->FormKeyDown(form.get(), key, {});
    EXPECT_EQ(key, '3');  // the cross panel's box takes digits
}

// --- the wheel -----------------------------------------------------------------------------------

TEST_F(ChartMouse, TheWheelStepsTheScaleAndAppliesItOnceLater)
{
    // Three notches take the level from 7 to 4 and the scale caption with it, while the chart
    // stays at the scale of level 7. The countdown is 2 after three notches just as it is after
    // two further down, so a notch sets it anew and does not add to it.
    Wheel(120);
    Wheel(120);
    Wheel(120);
    EXPECT_EQ(form->ZoomLevel, 4);
    EXPECT_EQ(form->MoveChartCountdown, 2);
    EXPECT_EQ(form->ZoomPanel->Caption(), QString("1:10000"));
    EXPECT_EQ(form->ScaleDenominator, ChartScaleTable[7]);  // not applied yet
    // Back to the scale in use: nothing is due any more.
    Wheel(-120);
    Wheel(-120);
    Wheel(-120);
    EXPECT_EQ(form->ZoomLevel, 7);
    // At the level in use there is nothing left to apply, so the countdown is stopped rather than
    // left to cause a needless redraw.
    EXPECT_EQ(form->MoveChartCountdown, 0);
    // Two notches finer, then the housekeeping tick's countdown applies them once.
    Wheel(120);
    Wheel(120);
    EXPECT_EQ(form->MoveChartCountdown, 2);
    form->MoveChartAfterWheel();
    EXPECT_EQ(form->ScaleDenominator, ChartScaleTable[5]);

    // Level 16 is the wheel's limit, although a chart may go to 17 as the plain-click test shows.
    // At the fine end both stop at 0.
    form->ZoomLevel = 16;
    Wheel(-120);
    EXPECT_EQ(form->ZoomLevel, 16);  // the wheel stops short of the world
    form->ZoomLevel = 0;
    Wheel(120);
    EXPECT_EQ(form->ZoomLevel, 0);
}

// The share of each side of a rectangle on the chart box that shows the overlay's red.
std::vector<double> RedOnSides(const QImage& image, const QRect& r)
{
    // Looks one pixel to either side across the line, up and down for the top and bottom sides,
    // left and right for the others, so a frame that is off by one still counts. Red means over
    // 170 with green and blue under 90; pixels beyond the image are skipped.
    const auto red = [&](int x, int y) {
        for (int d = -1; d <= 1; ++d) {
            const QPoint p = r.width() > 0 && (y == r.top() || y == r.bottom()) ? QPoint(x, y + d) : QPoint(x + d, y);
            if (!image.rect().contains(p)) continue;
            const QRgb c = image.pixel(p);
            if (qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90) return true;
        }
        return false;
    };
    // Tests 93 points from 4 to 96 per cent of the side, which leaves out the corners where
    // another side would be hit. A share above 0.95 takes at least 89 hits, one below 0.2 at most
    // 18.
    const auto share = [&](QPoint from, QPoint to) {
        int n = 0, hits = 0;
        for (int i = 4; i <= 96; ++i, ++n) {
            const QPoint p = from + (to - from) * i / 100;
            hits += red(p.x(), p.y()) ? 1 : 0;
        }
        return static_cast<double>(hits) / n;
    };
    // The order is top, bottom, left, right.
    return {share(r.topLeft(), r.topRight()), share(r.bottomLeft(), r.bottomRight()), share(r.topLeft(), r.bottomLeft()),
            share(r.topRight(), r.bottomRight())};
}

TEST_F(ChartMouse, TheWheelsFrameStaysWholeUntilItsScaleIsAppliedAndGoesWithIt)
{
    ASSERT_TRUE(SetObjectColourTable(0));  // the day palette's object colours: the frame is red
    form->AutoBtn->SetDown(false);
    // The ship in the middle heading north-east: each fix repaints up to the chart's corner.
    OwnShipPos = GeoAt(400, 300);
    const TNavRecord navBefore = NavRecord;
    NavRecord.HeadingValid = 1;
    NavRecord.Heading = 45.0f;
    MoveTo(400, 300);
    // One notch from 1:30000 frames the part of the chart that 1:22000 will show.
    const int w = static_cast<int>(800 * 22000.0 / 30000.0 * 0.5), h = w * 600 / 800;
    const QRect frame(400 - w, 300 - h, 2 * w, 2 * h);
    // Grabs the chart box anew at each call, so it sees the chart with its overlays as they are
    // painted at that moment.
    const auto shown = [&] { return RedOnSides(form->CM93->grab().toImage(), frame); };
    // Checked before the first notch: red lines of the chart in the same places would make the
    // later checks worthless.
    for (double side : shown()) ASSERT_LT(side, 0.2);  // the chart itself has no such red lines

    Wheel(120);
    for (double side : shown()) EXPECT_GT(side, 0.95) << "after the notch";
    // A fix repaints the moving overlay before the scale is applied: the frame stays whole.
    PaintDynamicOverlay(form.get(), true);
    for (double side : shown()) EXPECT_GT(side, 0.95) << "after a fix";
    // A notch back to the scale in use: nothing is due and the frame goes.
    Wheel(-120);
    for (double side : shown()) EXPECT_LT(side, 0.2) << "after the notch back";
    // Paints the moving overlay once more, to show that the frame is really forgotten and does not
    // come back with the next fix.
    PaintDynamicOverlay(form.get(), true);
    for (double side : shown()) EXPECT_LT(side, 0.2) << "after the notch back and a fix";

    // Applied by the housekeeping tick: the finer chart, no frame.
    Wheel(120);
    form->MoveChartAfterWheel();
    // One notch from level 7 is level 6. The scale has changed, so the frame has done its work and
    // must be gone.
    EXPECT_EQ(form->ScaleDenominator, ChartScaleTable[6]);
    for (double side : shown()) EXPECT_LT(side, 0.2) << "after the rescale";
    NavRecord = navBefore;
}

}  // namespace
