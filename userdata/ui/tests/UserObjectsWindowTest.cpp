// The user's objects as the main window shows them: the symbol pictures the window loads at its
// start, event marks and symbols drawn where they stand and the symbol cursor at the pointer, an
// event mark's query, the "Select by name/id" list opened by each Select button, a tide station's
// box opening its tide window, the route bar's buttons around an appended route, the route panel
// while a route is followed, changes on the chart and in the position list to a route or line whose
// point numbers have a gap and to a copy of the route followed, the position list of a new line
// starting empty, the own track recorded while the ship runs with its button in sight, the query
// dialog that names a new track, and the depth editor of a stored sounding.
// The real main window over the demo charts, the user's object files in a temporary program folder,
// and the receiver on COM1 (a pseudo-terminal).
#include "userdata/ui/tests/UserObjectsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "navinput/DepthGrid.h"
#include "platform/os/TextCodec.h"
#include "userdata/DepthTile.h"
#include "userdata/DepthTileFile.h"
#include "userdata/ui/ListDlg.h"

using namespace objects_window;
using namespace userdb_test;
using namespace std::chrono_literals;

namespace {

// --- the symbol pictures ------------------------------------------------------------------------

TEST_F(UserObjectsWindow, EverySymbolCodeAndTheHighlightHaveAPictureInEveryColour)
{
    const QImage& strip = form->SymbolsBitmap;
    ASSERT_FALSE(strip.isNull()) << "the window loads the symbol pictures at its start";
    for (int code = 0; code <= kSymbolHighlightCell; ++code)
        for (int colour = 1; colour <= 7; ++colour) {
            QImage canvas(40, 40, QImage::Format_RGB32);
            canvas.fill(qRgb(10, 200, 10));
            {
                QPainter p(&canvas);
                PaintSymbolCell(form.get(), p, code, colour, 20, 20);
            }
            const int changed = 40 * 40 - Count(canvas, qRgb(10, 200, 10), canvas.rect());
            EXPECT_GE(changed, 12) << "code " << code << " colour " << colour;
            EXPECT_EQ(Count(canvas, qRgb(10, 200, 10), QRect(0, 0, 40, 12)), 40 * 12) << "only the cell at the point";
        }
    // The colours follow the object colours of the palette, by day and by night.
    for (const int palette : {0, 3}) {
        SCOPED_TRACE(palette);
        form->Daylight->setCurrentIndex(palette);
        form->DaylightChange(form->Daylight);
        QImage canvas(40, 40, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            PaintSymbolCell(form.get(), p, 5, 1, 20, 20);
        }
        EXPECT_GT(Count(canvas, ObjectRgb(1), canvas.rect()), 20);
    }
}

TEST_F(UserObjectsWindow, AShippedSymbolsBitmapIsTakenAsItIs)
{
    QImage shipped(kSymbolStripColumns * kSymbolStripPitch, kSymbolStripRows * kSymbolStripPitch, QImage::Format_RGB32);
    shipped.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(shipped.save(QString::fromStdString((ProgramFolder / "symbols.bmp").string()), "BMP"));
    form->LoadSetup();
    EXPECT_EQ(form->SymbolsBitmap.pixel(100, 40) & 0xFFFFFFu, qRgb(1, 2, 3) & 0xFFFFFFu);
    // A picture too small for the fifty symbols is not one.
    shipped = shipped.copy(0, 0, 200, 200);
    ASSERT_TRUE(shipped.save(QString::fromStdString((ProgramFolder / "symbols.bmp").string()), "BMP"));
    form->LoadSetup();
    EXPECT_EQ(form->SymbolsBitmap.width(), kSymbolStripColumns * kSymbolStripPitch);
}

// --- event marks, symbols and the symbol cursor ------------------------------------------------

TEST_F(UserObjectsWindow, EventMarksAndPlacedSymbolsAreDrawnWhereTheyStand)
{
    const GeoPoint centre = DemoCentre();
    SetupImage.Params.SymbolColour = 1;  // red
    SetupImage.Params.SymbolKind = 5;    // a square
    Fix(centre, 0.0, 6.0);
    ASSERT_EQ(TargetsEnabled, 1);
    const ScreenPoint ship = OnChart(OwnShipPos);

    // The event mark at the ship, and a symbol placed with the symbol bar 60 pixels to its left.
    form->EventMarkBtn->setEnabled(true);
    form->EventMarkBtn->click();
    form->SymbolBtn->SetDown(true);
    form->sy_drawExecute(nullptr);
    const ScreenPoint placed{ship.x - 60, ship.y};
    Click(placed);
    form->SyOkExecute(nullptr);
    ASSERT_EQ(AllObjects().size(), 2u);
    ASSERT_TRUE(QueryDlg == nullptr || !QueryDlg->isVisible());
    Second();
    Second();

    const QRgb red = ObjectRgb(1);
    for (const ScreenPoint at : {ship, placed}) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        EXPECT_GE(Count(form->OverlayBitmap, red, QRect(at.x - 8, at.y - 8, 16, 16)), 16)
            << "the symbol is drawn at its point";
    }
}

TEST_F(UserObjectsWindow, TheQueryDialogShowsAnEventMarksWholePositionAndDepth)
{
    const GeoPoint centre = DemoCentre();
    Fix(centre, 0.0, 6.0);
    Depth(23.4);
    form->EventMarkBtn->setEnabled(true);
    form->EventMarkBtn->click();
    ASSERT_EQ(AllObjects().size(), 1u);
    Second();
    form->QueryBtn->click();
    Click(OnChart(centre));
    ASSERT_NE(QueryDlg, nullptr);
    ASSERT_TRUE(QueryDlg->isVisible());
    // The depth under the keel as the mark stored it, in tenths of a metre.
    char depth[32];
    std::snprintf(depth, sizeof depth, "Depth: %.1f mtr.", std::trunc(NavRecord.Depth * 10.0) * 0.1);
    const QString text = QueryDlg->ObjData->toPlainText();
    EXPECT_TRUE(text.contains(depth)) << text.toStdString();
    EXPECT_EQ(QueryDlg->ObjData->horizontalScrollBar()->maximum(), 0) << "nothing of it out of sight";
}

TEST_F(UserObjectsWindow, TheTrackButtonStaysInSightWhenTheDepthReadOutAppears)
{
    Fix(DemoCentre(), 0.0, 6.0);
    Depth(17.2);
    Second();
    ASSERT_TRUE(form->DepthPanel->isVisible());
    EXPECT_LT(form->TrackPanel->y(), form->DepthPanel->y()) << "the track read-out keeps its place under the cursor's";
    EXPECT_FALSE(form->TrackPanel->geometry().intersects(form->DepthPanel->geometry()));
    EXPECT_FALSE(form->TrackPanel->geometry().intersects(form->CM93mini->geometry()))
        << "the mini chart lies below the read-outs";
}

TEST_F(UserObjectsWindow, TheSymbolCursorFollowsThePointerWhileASymbolIsMoved)
{
    const GeoPoint centre = DemoCentre();
    SetupImage.Params.SymbolColour = 2;  // blue
    SetupImage.Params.SymbolKind = 1;
    Store(otSymbol, 20001, "", {centre}, 3);
    form->SymbolBtn->SetDown(true);
    RedrawRequest = 1;
    Second();
    const ScreenPoint symbol = OnChart(centre);
    form->sy_editExecute(nullptr);
    Click(symbol);  // picks the symbol
    ASSERT_NE(EditSymbolId, 0);
    const ScreenPoint pointer{symbol.x + 80, symbol.y + 40};
    MoveTo(pointer);
    EXPECT_GE(Count(form->ScreenBitmap, ObjectRgb(2), QRect(pointer.x - 8, pointer.y - 8, 16, 16)), 12)
        << "the symbol to be placed is drawn at the pointer";
}

// --- "Select by name/id" -------------------------------------------------------------------------

TEST_F(UserObjectsWindow, EachSelectButtonOpensTheListOfItsObjects)
{
    const GeoPoint a = DemoCentre(), b = Moved(a, 90.0, 0.3), c = Moved(b, 0.0, 0.3);
    Store(otTrack, 1001, "Morning run", {a, b, c});
    Store(otRoute, 7, "Harbour approach", {a, b, c});
    Store(otLine, 10001, "Fairway edge", {a, b});
    TargetsEnabled = 1;
    OwnShipPos = a;

    struct Case {
        const char* name;
        std::function<void()> open;
        const char* listed;
        std::function<void()> ok;
        std::function<bool()> picked;
    } const cases[] = {
        {"the track dialog's Select",
         [&] {
             form->TrackBtn->click();
             ASSERT_NE(TrackDlg, nullptr);
             ASSERT_TRUE(TrackDlg->isVisible());
             TrackDlg->btnSelect->click();
         },
         "Morning run", [] { DbObj->OK->click(); }, [] { return IsHighlightedTrack(1001); }},
        {"the symbol dialog's Select",
         [&] {
             form->SymbolBtn->click();
             ASSERT_NE(SymbDlg, nullptr);
             ASSERT_TRUE(SymbDlg->isVisible());
             SymbDlg->btnSelect->click();
         },
         "Fairway edge", [] { DbObj->OK->click(); }, [] { return LineId == 10001; }},
        {"the route bar's pick, confirmed with the bar's OK",
         [&] {
             form->RouteBtn->click();
             form->btnPickRt->click();
         },
         "Harbour approach", [&] { form->btnRtOk->click(); },
         [&] {
             return RouteId == 7 && WaypointCount == 3 && RouteMode == kRouteModeFollowing && !form->btnPickRt->Down();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_NE(DbObj, nullptr) << "the main window made the form";
        EXPECT_TRUE(DbObj->isVisible());
        // The walk of the next paint lists the objects.
        Second();
        Second();
        ASSERT_EQ(DbObj->lbListObj->count(), 1);
        EXPECT_TRUE(DbObj->lbListObj->itemText(0).startsWith(c.listed)) << DbObj->lbListObj->itemText(0).toStdString();
        c.ok();
        EXPECT_FALSE(DbObj->isVisible());
        Second();
        EXPECT_TRUE(c.picked());
    }
}

// --- tide stations -----------------------------------------------------------------------------------

// A track or line looked for where none is stored: the list stays empty, and its OK leaves the route
// being followed as it was.
TEST_F(UserObjectsWindow, AnEmptyListOfTracksOrLinesLeavesTheFollowedRouteAlone)
{
    const GeoPoint a = DemoCentre(), b = Moved(a, 90.0, 1.0), c = Moved(b, 0.0, 1.0);
    Store(otRoute, 7, "Harbour approach", {a, b, c});
    Fix(Moved(a, 90.0, 0.5), 90.0, 6.0);
    RouteId = 7;
    RouteDirection = 1;
    RouteLoadRequest = RouteStartRequest = 1;
    form->Timer1Timer();
    ASSERT_TRUE(RouteIsFollowed());

    struct Case {
        const char* name;
        std::function<void()> open;
    } const cases[] = {
        {"the track dialog's Select",
         [&] {
             form->TrackBtn->click();
             ASSERT_NE(TrackDlg, nullptr);
             TrackDlg->btnSelect->click();
         }},
        {"the symbol dialog's Select",
         [&] {
             form->SymbolBtn->click();
             ASSERT_NE(SymbDlg, nullptr);
             SymbDlg->btnSelect->click();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.open();
        ASSERT_NE(DbObj, nullptr);
        Second();
        Second();
        EXPECT_EQ(DbObj->lbListObj->count(), 0);
        DbObj->OK->click();
        Fix(Moved(a, 90.0, 0.55), 90.0, 6.0);
        Second();
        EXPECT_EQ(RouteId, 7);
        EXPECT_TRUE(RouteIsFollowed());
        EXPECT_EQ(WaypointCount, 3);
        EXPECT_TRUE(form->WpPanel->isVisible());
    }
}

TEST_F(UserObjectsWindow, AClickOnATideStationsBoxOpensItsTideWindow)
{
    const GeoPoint station = Moved(DemoCentre(), 45.0, 0.2);
    std::string error;
    const TideStationData data{"Demo harbour", nrm2deg(station.y), nrm2deg(station.x), 1.0, 0,
                               {{"M2", 28.9841042, 2.0, 0}}};
    ASSERT_TRUE(WriteTideFile(root / "t.tcd", {data}, &error)) << error;
    TheMapManager->TidesDatabase_ = std::make_unique<TidesDatabase>();
    ASSERT_EQ(TheMapManager->TidesDatabase_->Open(root), S_OK);
    TheMapManager->TidePorts = {{station.x, station.y, 0, 0, 0}};
    FullRedrawFlag = 1;
    form->Timer1Timer();
    ASSERT_EQ(TidePortList.size(), 1u) << "the station's box is drawn";

    Click(OnChart(station));
    QWidget* tideWin = FindForm("TideWin");
    ASSERT_NE(tideWin, nullptr);
    EXPECT_TRUE(tideWin->isVisible());
    EXPECT_TRUE(tideWin->windowTitle().contains("Demo harbour")) << tideWin->windowTitle().toStdString();
}

// --- the route bar and the route panel --------------------------------------------------------------

TEST_F(UserObjectsWindow, AnAppendedRouteCanNeitherBeDeletedNorChanged)
{
    form->RouteBtn->click();
    ASSERT_TRUE(form->RouteBar->isVisible());
    RouteId = 7;
    RouteMode = kRouteModeFollowing;
    for (const uint8_t appended : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(appended));
        RouteAppendMode = appended;
        form->Timer2Timer();
        EXPECT_EQ(form->btnDelRt->isEnabled(), !appended);
        EXPECT_EQ(form->btnChangeRt->isEnabled(), !appended);
    }
}

TEST_F(UserObjectsWindow, TheRoutePanelShowsTheFollowedRoute)
{
    // A route east, then north; the ship 0.1 Nm south of its first leg, half-way along it.
    const GeoPoint a = DemoCentre(), b = Moved(a, 90.0, 1.0), c = Moved(b, 0.0, 1.0);
    Store(otRoute, 7, "Harbour approach", {a, b, c});
    Fix(Moved(Moved(a, 90.0, 0.5), 180.0, 0.1), 80.0, 6.0);
    RouteId = 7;
    RouteDirection = 1;
    RouteLoadRequest = RouteStartRequest = 1;
    form->Timer1Timer();
    ASSERT_TRUE(RouteIsFollowed());
    EXPECT_TRUE(form->WpPanel->isVisible());
    Fix(Moved(Moved(a, 90.0, 0.52), 180.0, 0.1), 80.0, 6.0);

    EXPECT_EQ(form->txXTE->text(), "0.10");
    EXPECT_EQ(form->boxCTS->title(), "Next WOP: 2 ");
    EXPECT_FALSE(form->txDev->text().isEmpty());
    EXPECT_TRUE(form->txCTS->text().startsWith("0")) << form->txCTS->text().toStdString();
    EXPECT_TRUE(form->txCTS2->text().endsWith(QChar(0xB0))) << "the next leg's course";
    EXPECT_FALSE(form->txDTGwp->text().isEmpty());
    EXPECT_FALSE(form->txTTG->text().isEmpty());
    EXPECT_EQ(form->boxETA->title(), "To wp 3 (end) ");
    EXPECT_FALSE(form->txETA->text().isEmpty());
    EXPECT_FALSE(form->txDTGend->text().isEmpty());
    // The cross-track bar: the ship to starboard of the leg, a green bar right of the middle.
    const QImage bar = form->paintXTE->grab().toImage();
    EXPECT_GT(Count(bar, ObjectRgb(3), QRect(bar.width() / 2 + 1, 0, bar.width() / 2 - 1, bar.height())), 0);
}

// A route followed with a long great-circle leg holds extra points in memory between its stored
// points; a change made to it afterwards reaches the stored point the user clicked, either way round.
TEST_F(UserObjectsWindow, AChangeToAFollowedGreatCircleRouteReachesTheStoredPointClicked)
{
    // 700 Nm of great circle from the west to the harbour, then three short legs in it.
    const GeoPoint b = DemoCentre(), a = Moved(b, 270.0, 700.0), c = Moved(b, 90.0, 0.3), d = Moved(c, 0.0, 0.3),
                   e = Moved(d, 90.0, 0.3);
    const GeoPoint moved = Moved(d, 0.0, 0.2);
    struct Case {
        const char* name;
        uint8_t direction;
        bool move;  // a move of the clicked point, else its delete
    } const cases[] = {
        {"delete, taken as stored", 1, false},
        {"move, taken as stored", 1, true},
        {"delete, taken in reverse", 0, false},
        {"move, taken in reverse", 0, true},
    };
    int32_t id = 20;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ++id;
        TObjectIdRecord r = MakeObject(otRoute, id, RecordLat(a), RecordLon(a), 2, "Ocean passage");
        r.PointCount = 5;
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
        uint16_t sequence = 0;
        for (const GeoPoint& p : {a, b, c, d, e}) {
            std::array<uint16_t, 9> words{};
            if (sequence == 0) words[pwLegKind] = 1;
            AddPoint(id, ++sequence, RecordLat(p), RecordLon(p), words);
        }
        Fix(Moved(b, 180.0, 0.2), 0.0, 6.0);
        RouteId = id;
        RouteDirection = k.direction;
        RouteLoadRequest = RouteStartRequest = 1;
        form->Timer1Timer();
        ASSERT_TRUE(RouteIsFollowed());
        ASSERT_GT(WaypointCount, 5) << "the great-circle leg got points in memory";

        if (!form->RouteBar->isVisible()) form->RouteBtn->click();
        form->Timer2Timer();
        ASSERT_TRUE(form->btnChangeRt->isEnabled());
        form->btnChangeRt->click();
        ASSERT_EQ(RouteMode, kRouteModeEditing);
        // Changed, the route in memory is its stored points, the great-circle leg still one.
        EXPECT_EQ(WaypointCount, 5);
        EXPECT_EQ(WaypointTable[k.direction == 1 ? 0 : 3].LegKind, 1);
        if (k.move) {
            Click(OnChart(d));
            Click(OnChart(moved));
        } else {
            Click(OnChart(d), Qt::RightButton);
        }
        form->btnRtOk->click();
        for (int i = 0; i < 3; ++i) form->Timer1Timer();

        // Only the clicked point changed; each stored point lies where it belongs, to a pixel.
        std::vector<GeoPoint> expected;
        for (const GeoPoint& p : {a, b, c, k.move ? moved : d, e})
            if (k.move || p != d) expected.push_back(p);
        ASSERT_NO_FATAL_FAILURE(ExpectStoredPointsAt(id, expected));
        // Followed again, the table is the stored route with its great-circle points.
        EXPECT_TRUE(RouteIsFollowed());
        int storedInTable = 0;
        for (int32_t i = 0; i < WaypointCount; ++i)
            if (WaypointTable[static_cast<size_t>(i)].PointSequence != 0) ++storedInTable;
        EXPECT_EQ(storedInTable, static_cast<int>(expected.size()));
        EXPECT_GT(WaypointCount, storedInTable);
        form->StopRouteMonitoring();
    }
}

// A route or line as a transfer list leaves it when it could not read one of its point lines: the
// points keep the numbers of their lines, so the numbers have a gap.
void StoreWithNumbers(uint16_t type, int32_t id, const std::vector<std::pair<uint16_t, GeoPoint>>& points)
{
    const GeoPoint first = points.front().second;
    TObjectIdRecord r = MakeObject(type, id, RecordLat(first), RecordLon(first), 2, "Restored");
    r.PointCount = static_cast<uint16_t>(points.size());
    ASSERT_EQ(AddObjectRecord(r), kIsamOk);
    for (const auto& [sequence, at] : points) AddPoint(id, sequence, RecordLat(at), RecordLon(at));
}

// The line tool's Edit, as the symbol dialog opens it, and a click on a leg of the line to edit;
// the next main tick draws it as the line being edited.
void PickLineToEdit(UserObjectsWindow& w, GeoPoint onLeg)
{
    w.form->SymbolBtn->click();
    ASSERT_NE(SymbDlg, nullptr);
    SymbDlg->btnEditLine->click();
    w.form->btnLiEdit->click();
    w.Click(w.OnChart(onLeg));
    w.form->Timer1Timer();
}

// A restored list numbers a route's points by their lines, a point it could not store included, so
// the stored numbers can have a gap; a route picked from the object list keeps them. A change then
// still reaches the point clicked, and a point put in on a leg lands on that leg, either way round.
TEST_F(UserObjectsWindow, AChangeToARouteWithAGapInItsNumbersReachesThePointClicked)
{
    const GeoPoint a = DemoCentre(), b = Moved(a, 90.0, 0.3), c = Moved(b, 0.0, 0.3), d = Moved(c, 90.0, 0.3);
    const GeoPoint moved = Moved(c, 0.0, 0.2), between = Moved(c, 90.0, 0.15), put = Moved(between, 0.0, 0.2);
    enum Action { move, remove, insert };
    struct Case {
        const char* name;
        uint8_t direction;
        Action action;
        std::vector<GeoPoint> expected;
    } const cases[] = {
        {"delete, taken as stored", 1, remove, {a, b, d}},
        {"move, taken as stored", 1, move, {a, b, moved, d}},
        {"put in on the leg after the gap, taken as stored", 1, insert, {a, b, c, put, d}},
        {"delete, taken in reverse", 0, remove, {a, b, d}},
        {"move, taken in reverse", 0, move, {a, b, moved, d}},
        {"put in on the leg after the gap, taken in reverse", 0, insert, {a, b, c, put, d}},
    };
    int32_t id = 30;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ++id;
        StoreWithNumbers(otRoute, id, {{1, a}, {2, b}, {4, c}, {5, d}});
        Fix(Moved(a, 180.0, 0.2), 0.0, 6.0);
        RouteId = id;
        RouteDirection = k.direction;
        RouteLoadRequest = RouteStartRequest = 1;
        form->Timer1Timer();
        ASSERT_TRUE(RouteIsFollowed());

        if (!form->RouteBar->isVisible()) form->RouteBtn->click();
        form->Timer2Timer();
        form->btnChangeRt->click();
        ASSERT_EQ(RouteMode, kRouteModeEditing);
        switch (k.action) {
        case move:
            Click(OnChart(c));
            Click(OnChart(moved));
            break;
        case remove: Click(OnChart(c), Qt::RightButton); break;
        case insert:
            Click(OnChart(between));
            Click(OnChart(put));
            break;
        }
        form->btnRtOk->click();
        form->Timer1Timer();

        // Only the clicked point changed.
        ASSERT_NO_FATAL_FAILURE(ExpectStoredPointsAt(id, k.expected));
        const std::vector<TObjectPointRecord> stored = PointsOf(id);
        // The route followed again is the stored one, in its direction.
        ASSERT_TRUE(RouteIsFollowed());
        ASSERT_EQ(WaypointCount, static_cast<int32_t>(k.expected.size()));
        for (size_t i = 0; i < k.expected.size(); ++i) {
            const GeoPoint want = k.expected[k.direction == 1 ? i : k.expected.size() - 1 - i];
            const TWaypoint& w = WaypointTable[i];
            EXPECT_EQ(w.PointSequence, stored[k.direction == 1 ? i : stored.size() - 1 - i].Sequence) << "waypoint " << i;
            EXPECT_LT(std::abs(RecordLat(w.Pos) - RecordLat(want)), 50) << "waypoint " << i;
        }
        form->StopRouteMonitoring();
    }
}

// A copy of the route followed, made with the route bar's Copy, is the route followed from then on:
// a change made to it afterwards reaches the copy's point the user clicked, also when the route was
// taken in reverse or sailed from the own position put before a received route, and the copy holds
// the route's points only.
TEST_F(UserObjectsWindow, AChangeToACopyOfTheFollowedRouteReachesThePointClicked)
{
    const GeoPoint a = DemoCentre(), b = Moved(a, 90.0, 0.3), c = Moved(b, 0.0, 0.3), d = Moved(c, 90.0, 0.3);
    const GeoPoint ship = Moved(a, 180.0, 0.4), moved = Moved(c, 0.0, 0.2), movedEnd = Moved(d, 0.0, 0.2);
    enum Source { storedInReverse, receivedFromTheShip };
    struct Case {
        const char* name;
        Source source;
        GeoPoint clicked, to;
        std::vector<GeoPoint> copied, changed;
    } const cases[] = {
        {"a stored route with a gap in its numbers, taken in reverse", storedInReverse, c, moved, {d, c, b, a},
         {d, moved, b, a}},
        {"a received route sailed from the own position", receivedFromTheShip, d, movedEnd, {c, d}, {c, movedEnd}},
    };
    const auto expectPoints = [](int32_t id, const std::vector<GeoPoint>& expected) {
        ASSERT_NO_FATAL_FAILURE(ExpectStoredPointsAt(id, expected, 50, 100, "copy point"));
        const std::vector<TObjectPointRecord> stored = PointsOf(id);
        for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i].Sequence, i + 1) << "copy point " << i + 1;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fix(ship, 0.0, 6.0);
        if (k.source == storedInReverse) {
            StoreWithNumbers(otRoute, 61, {{1, a}, {2, b}, {4, c}, {5, d}});
            RouteId = 61;
            RouteDirection = 0;
            RouteLoadRequest = RouteStartRequest = 1;
            form->Timer1Timer();
        } else {
            // The bearing line from c to d, ended with the right button, is sailed as a received route.
            TargetsEnabled = 1;
            form->BearingBtn->SetDown(true);
            form->BearingExecute(form->BearingBtn);
            Click(OnChart(c));
            Click(OnChart(d), Qt::RightButton);
            form->Timer1Timer();
            ASSERT_EQ(OwnPositionInserted, 1) << "sailed from the own position";
        }
        ASSERT_TRUE(RouteIsFollowed());

        if (!form->RouteBar->isVisible()) form->RouteBtn->click();
        form->Timer2Timer();
        ASSERT_TRUE(form->btnCopyRt->isEnabled());
        const int32_t before = RouteId;
        boxes.answers.push_back(IDOK);
        form->btnCopyRt->click();
        const int32_t copy = RouteId;
        ASSERT_NE(copy, before);
        expectPoints(copy, k.copied);

        form->Timer2Timer();
        form->btnChangeRt->click();
        ASSERT_EQ(RouteMode, kRouteModeEditing);
        Click(OnChart(k.clicked));
        Click(OnChart(k.to));
        form->btnRtOk->click();
        form->Timer1Timer();
        expectPoints(copy, k.changed);
        if (k.source == storedInReverse) {
            EXPECT_EQ(PointsOf(61).size(), 4u) << "the route copied is left as it was";
        }
        form->StopRouteMonitoring();
        DeleteObject(otRoute, copy);
        TargetsEnabled = 0;
    }
}

// A line restored from a transfer list with a gap in its point numbers: a point moved, deleted or
// put in on the chart is the one clicked; the delete is the first click after the line was picked
// by a click on its leg.
TEST_F(UserObjectsWindow, AChangeToALineWithAGapInItsNumbersReachesThePointClicked)
{
    const GeoPoint a = DemoCentre(), b = Moved(a, 90.0, 0.3), c = Moved(b, 0.0, 0.3), d = Moved(c, 90.0, 0.3);
    const GeoPoint moved = Moved(c, 0.0, 0.2), between = Moved(c, 90.0, 0.15), put = Moved(between, 0.0, 0.2);
    enum Action { move, remove, insert };
    struct Case {
        const char* name;
        Action action;
        std::vector<GeoPoint> expected;
    } const cases[] = {
        {"move", move, {a, b, moved, d}},
        {"delete", remove, {a, b, d}},
        {"put in", insert, {a, b, c, put, d}},
    };
    int32_t id = 50;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ++id;
        StoreWithNumbers(otLine, id, {{1, a}, {2, b}, {4, c}, {5, d}});

        PickLineToEdit(*this, Moved(a, 90.0, 0.15));
        ASSERT_EQ(LineId, id);
        switch (k.action) {
        case move:
            Click(OnChart(c));
            Click(OnChart(moved));
            break;
        case remove: {
            // Just beside the point, off both its legs: a click on a leg would put a point in.
            const ScreenPoint at = OnChart(c);
            Click({at.x - 2, at.y - 2}, Qt::RightButton);
            break;
        }
        case insert:
            Click(OnChart(between));
            Click(OnChart(put));
            break;
        }
        form->btnLiOk->click();
        form->Timer1Timer();

        // Only the clicked point changed.
        ASSERT_NO_FATAL_FAILURE(ExpectStoredPointsAt(id, k.expected));
        DeleteObject(otLine, id);
    }
}

// A line or route restored from a transfer list whose points have a gap in their numbers (a point
// line it could not read): a position typed into a row of the position list moves the point that
// row shows, and a position typed into the empty row under them adds a point after the last.
TEST_F(UserObjectsWindow, APositionTypedIntoTheListMovesThePointItsRowShowsAcrossAGapInTheNumbers)
{
    const GeoPoint a = DemoCentre(), b = Moved(a, 90.0, 0.3), c = Moved(b, 0.0, 0.3);
    const GeoPoint typed = Moved(c, 0.0, 0.2), added = Moved(c, 90.0, 0.4);
    struct Case {
        const char* name;
        uint16_t type;
    } const cases[] = {{"line", otLine}, {"route", otRoute}};
    int32_t id = 40;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ++id;
        StoreWithNumbers(k.type, id, {{1, a}, {2, b}, {4, c}});

        if (k.type == otLine) {
            PickLineToEdit(*this, Moved(a, 90.0, 0.15));
            ASSERT_EQ(LineId, id);
            form->btnLiList->click();
        } else {
            RouteId = id;
            RouteLoadRequest = 1;
            form->Timer1Timer();
            if (!form->RouteBar->isVisible()) form->RouteBtn->click();
            form->btnChangeRt->click();
            ASSERT_EQ(RouteMode, kRouteModeEditing);
            form->Timer1Timer();
            form->btnListRt->click();
        }
        ASSERT_NE(ListDlg, nullptr);
        ASSERT_TRUE(ListDlg->isVisible());
        ASSERT_EQ(ListDlg->Grid->rowCount(), 4) << "three points and the empty row";

        const auto typeRow = [](int row, GeoPoint at) {
            ListDlg->Grid->setItem(row - 1, 1, new QTableWidgetItem(QString::fromStdString(
                                                   Cp1252ToUtf8(FormatLatLon(RecordLat(at), false)))));
            ListDlg->GridSetEditText(2, row, QString::fromStdString(Cp1252ToUtf8(FormatLatLon(RecordLon(at), true))));
            ListDlg->GridKeyPress('1');
            ListDlg->GridKeyPress(Qt::Key_Return);
        };
        const auto expectStored = [id](std::vector<GeoPoint> expected) { ExpectStoredPointsAt(id, expected, 20, 20); };
        typeRow(3, typed);
        expectStored({a, b, typed});
        EXPECT_EQ(ListDlg->Grid->rowCount(), 4) << "the list shows the moved point in its row";
        typeRow(4, added);
        expectStored({a, b, typed, added});
        EXPECT_EQ(ListDlg->Grid->rowCount(), 5);
        if (k.type == otLine) form->btnLiOk->click();
        else form->btnRtOk->click();
        form->Timer1Timer();
    }
}

// The position list opened for a new line after another line was edited with it shows no point of
// that line: a row typed for the new line takes nothing from it.
TEST_F(UserObjectsWindow, ThePositionListOfANewLineStartsEmpty)
{
    const GeoPoint a = DemoCentre(), b = Moved(a, 90.0, 0.3), c = Moved(b, 0.0, 0.3);
    const int32_t edited = Store(otLine, 60, "Edited", {a, b, c});
    PickLineToEdit(*this, Moved(a, 90.0, 0.15));
    ASSERT_EQ(LineId, edited);
    form->btnLiList->click();
    ASSERT_TRUE(ListDlg->isVisible());
    ASSERT_FALSE(ListDlg->Grid->item(0, 1)->text().isEmpty());
    form->btnLiOk->click();
    ASSERT_FALSE(ListDlg->isVisible());

    form->btnLiDraw->click();
    form->btnLiList->click();
    ASSERT_TRUE(ListDlg->isVisible());
    for (int row = 0; row < ListDlg->Grid->rowCount(); ++row)
        for (int column = 0; column < 3; ++column) {
            const QTableWidgetItem* cell = ListDlg->Grid->item(row, column);
            EXPECT_TRUE(!cell || cell->text().isEmpty()) << "row " << row + 1 << ", column " << column;
        }

    // Only the latitude typed: nothing is stored, no longitude of the other line is taken.
    ListDlg->GridSetEditText(1, 1, QString::fromStdString(Cp1252ToUtf8(FormatLatLon(RecordLat(c), false))));
    ListDlg->GridKeyPress('1');
    ListDlg->GridKeyPress(Qt::Key_Return);
    EXPECT_EQ(LineId, 0);
    EXPECT_EQ(AllObjects().size(), 1u);
}

// --- the own track ------------------------------------------------------------------------------------

TEST_F(UserObjectsWindow, ATrackStartedWithTheButtonHoldsThePointsTheShipRan)
{
    SetupImage.Params.TrackLine = 1;
    GeoPoint at = Moved(DemoCentre(), 180.0, 0.7);
    Fix(at, 0.0, 10.0);
    form->btnTrack->click();
    ASSERT_NE(RecordingTrackId, 0);
    const int32_t track = RecordingTrackId;
    const int32_t ringBefore = SetupImage.Params.CurrentTrackNext;
    const ScreenPoint start = OnChart(at);
    for (int i = 0; i < 30; ++i) {
        at = Moved(at, 0.0, 0.05);
        Fix(at, 0.0, 10.0);
    }
    const int run = start.y - OnChart(at).y;
    ASSERT_GT(run, 3 * 80) << "the ship ran three straight track steps on the chart";
    const auto points = PointsOf(track);
    ASSERT_GE(points.size(), 4u);
    // The chart shows the track the ship left behind.
    const ScreenPoint first = OnChart(RecordToMapPoint(points.front().Lat, points.front().Lon));
    const ScreenPoint last = OnChart(RecordToMapPoint(points.back().Lat, points.back().Lon));
    const QRgb trackColour = ObjectRgb(SetupImage.Params.TrackColour);
    EXPECT_GE(Count(form->OverlayBitmap, trackColour, QRect(first.x - 1, last.y, 3, first.y - last.y)), first.y - last.y - 2);
    EXPECT_EQ(points.back().Lat, RecordLat(TrackRecorder.LastPoint));
    EXPECT_EQ(SetupImage.Params.CurrentTrackNext, (ringBefore + 1) % kCurrentTrackRingSize)
        << "the ring takes the recording's first point";

    form->btnTrack->click();
    EXPECT_EQ(RecordingTrackId, 0);
    const auto stored = ReadObjectRecord(otTrack, track);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->PointCount, points.size());
}

TEST_F(UserObjectsWindow, WithTheKeyboardANewTrackIsNamedInTheQueryDialog)
{
    Fix(DemoCentre(), 0.0, 10.0);
    KeyboardInUse = 1;
    form->btnTrack->click();
    ASSERT_NE(RecordingTrackId, 0);
    ASSERT_NE(QueryDlg, nullptr);
    EXPECT_TRUE(QueryDlg->isVisible());
    EXPECT_EQ(PickedObjectRecord.Id, RecordingTrackId);
    QueryDlg->hide();
    form->btnTrack->click();

    // The current track stored by the track dialog's Save.
    GeoPoint at = DemoCentre();
    for (int i = 0; i < 10; ++i) {
        at = Moved(at, 0.0, 0.02);
        Fix(at, 0.0, 10.0);
    }
    form->TrackBtn->click();
    TrackDlg->btnSave->click();
    at = Moved(at, 0.0, 0.02);
    Fix(at, 0.0, 10.0);
    EXPECT_TRUE(QueryDlg->isVisible());
    EXPECT_EQ(PickedObjectRecord.Type, otTrack);
    EXPECT_NE(PickedObjectRecord.Id, 0);
}

// --- the sounding editor ---------------------------------------------------------------------------

// A click on a stored sounding with the query button down, over the relief with its soundings shown,
// opens the depth editor at the sounding; OK pressed without a change leaves the sounding as it was,
// however deep, in metres and in feet.
TEST_F(UserObjectsWindow, OkInTheSoundingEditorLeavesADeepSoundingAsItWas)
{
    struct Case {
        uint16_t decimetres;
        float depthFactor;
    } cases[] = {{123, 1.0f}, {15000, 1.0f}, {5000, 3.2808f}};
    const GeoPoint centre = MainMapView->Centre;
    const auto row = static_cast<int16_t>(centre.y / DepthTileSize);
    const auto column = static_cast<int16_t>(centre.x / (DepthTileSize * DepthCellLatFactor(row, true)));
    form->Show2DBtn->SetDown(true);
    form->ck3DMark->setChecked(true);
    form->QueryBtn->SetDown(true);
    for (const Case& c : cases) {
        SetupImage.Params.DepthFactor = c.depthFactor;
        auto tile = std::make_unique<TDepthTile>();
        tile->Row = row;
        tile->Column = column;
        tile->Cells[128][128] = {128, 128, c.decimetres, 1, 0};
        WriteStoredDepthTile(*tile);
        const ScreenPoint at = OnChart(DepthCellPosition(row, column, 128, 128));
        QString shown;
        QTimer::singleShot(0, [&shown] {
            auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!editor) editor = qobject_cast<QDialog*>(QApplication::activePopupWidget());
            if (!editor) return;
            if (auto* box = editor->findChild<QSpinBox*>("csDpt")) shown = box->text();
            if (auto* ok = editor->findChild<QPushButton*>("btnOK")) ok->click();
        });
        Click(at);
        const auto expectedShown = static_cast<int>(c.decimetres * 0.1 * c.depthFactor);
        EXPECT_EQ(shown, QString::number(expectedShown)) << c.decimetres;
        auto stored = std::make_unique<TDepthTile>();
        ASSERT_TRUE(ReadStoredDepthTile(row, column, *stored));
        EXPECT_EQ(stored->Cells[128][128].Depth, c.decimetres) << c.decimetres << " dm, factor " << c.depthFactor;
    }
    SetupImage.Params.DepthFactor = 1.0f;
}

// --- the anchor guard ------------------------------------------------------------------------------

// The ship lies outside the zone kept as anchor guard: its alarm shows and sounds. Unticking
// "Anchor guard" while no fix comes in ends that alarm at once.
TEST_F(UserObjectsWindow, UntickingTheAnchorGuardEndsItsAlarmWithoutWaitingForAFix)
{
    const GeoPoint centre = DemoCentre();
    const GeoPoint anchor = Moved(centre, 90.0, 0.5), rim = Moved(anchor, 90.0, 0.2);
    TObjectIdRecord zone = MakeObject(otZone, 10010, RecordLat(anchor), RecordLon(anchor), 2, "Anchorage");
    zone.Lat2 = RecordLat(rim);
    zone.Lon2 = RecordLon(rim);
    zone.Time = static_cast<uint32_t>(NowSeconds);
    ASSERT_EQ(AddObjectRecord(zone), kIsamOk);
    form->SymbolBtn->SetDown(true);  // the user's objects shown
    form->RedrawChart(true);
    form->QueryBtn->click();
    Click(OnChart(anchor));
    ASSERT_TRUE(QueryDlg != nullptr && QueryDlg->isVisible());
    ASSERT_TRUE(QueryDlg->windowTitle().startsWith("ZONE")) << QueryDlg->windowTitle().toStdString();
    QueryDlg->ckAnchor->click();
    Fix(centre, 0.0, 0.0);
    Second();
    ASSERT_EQ(AlarmKind, akAnchor);
    ASSERT_EQ(form->Notice->palette().color(QPalette::Window), QColor(Qt::red));

    QueryDlg->ckAnchor->click();
    form->Timer1Timer();
    EXPECT_EQ(AlarmActive, 0);
    EXPECT_EQ(AlarmKind, akNone);
    EXPECT_EQ(form->Notice->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
    Second();
    EXPECT_NE(form->Notice->text(), "ANCHOR") << "the line shows its hint again";
}

}  // namespace
