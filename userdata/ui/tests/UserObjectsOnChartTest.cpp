// The user's stored objects under the chart mouse and on the chart box: tracks, routes and lines
// picked by a query, a cut and a track turned into a route; the route picked from the list
// followed as listed, or deleted when deleting was asked for; a route started without a fix; the
// route panel beside the open tools; and changes on the chart shown at once, as the chart box
// shows them.
#include "userdata/ui/tests/UserObjectsWindow.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "chart/ui/CM93Inspector.h"
#include "core/ui/Controls.h"
#include "core/NavHelpers.h"
#include "navinput/TargetTable.h"
#include "platform/os/TextCodec.h"
#include "userdata/ObjectStore.h"
#include "userdata/RouteMonitor.h"
#include "userdata/ui/SymbDlg.h"

using namespace objects_window;

namespace {

// The window with a few stored objects east of the demo harbour's centre, each well apart on the
// chart: a track, a line and a route, each of four points 0.1 Nm apart, one above the other.
class UserObjectsOnChart : public UserObjectsWindow {
public:
    void SetUp() override
    {
        UserObjectsWindow::SetUp();
        const GeoPoint centre = DemoCentre();
        for (int i = 0; i < 4; ++i) {
            track.push_back(Moved(Moved(centre, 180.0, 0.15), 90.0, 0.1 * i - 0.15));
            line.push_back(Moved(centre, 90.0, 0.1 * i - 0.15));
            route.push_back(Moved(Moved(centre, 0.0, 0.15), 90.0, 0.1 * i - 0.15));
        }
        Store(otTrack, kTrack, "Morning run", track);
        Store(otLine, kLine, "Fairway edge", line);
        Store(otRoute, kRoute, "Harbour approach", route);
        AddNote(kRoute, 2, "Green buoy");
        AddNote(kRoute, 3, "Red buoy");
        for (const GeoPoint& p : track) ASSERT_TRUE(InView(OnChart(p)));
        for (const GeoPoint& p : route) ASSERT_TRUE(InView(OnChart(p)));
    }

    // The route stored above, followed as the route bar's pick leaves it: as stored (direction 1) or
    // taken back (0, the list's Retour).
    void FollowRoute(uint8_t direction = 1)
    {
        RouteId = kRoute;
        RouteDirection = direction;
        RouteLoadRequest = RouteStartRequest = 1;
        form->Timer1Timer();
        ASSERT_TRUE(RouteIsFollowed());
        Second();  // the chart draws it: its waypoints get their screen points
    }
    bool InView(ScreenPoint p) const { return p.x > 10 && p.y > 10 && p.x < 790 && p.y < 590; }
    void RightClick(ScreenPoint at)
    {
        const QPointF local(at.x, at.y);
        QMouseEvent press(QEvent::MouseButtonPress, local, form->CM93->mapToGlobal(local), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &press);
    }
    // What the chart box shows.
    QImage Shown() const { return form->CM93->grab().toImage(); }
    std::vector<TObjectIdRecord> Tracks() const
    {
        std::vector<TObjectIdRecord> tracks;
        for (const TObjectIdRecord& r : AllObjects())
            if (r.Type == otTrack) tracks.push_back(r);
        return tracks;
    }
    // Opens the route bar's list of stored routes and lets the walk of the next paints fill it.
    void OpenRouteList(TToolButton* button)
    {
        form->RouteBtn->click();
        button->click();
        ASSERT_TRUE(DbObj != nullptr && DbObj->isVisible());
        Second();
        Second();
        ASSERT_EQ(DbObj->lbListObj->count(), 1);
    }

    static constexpr int32_t kTrack = 1001, kLine = 10001, kRoute = 7;
    std::vector<GeoPoint> track, line, route;
};

// --- picking stored objects ------------------------------------------------------------------------

// One way of picking a stored object on the chart: the mode the user puts the chart in, where the
// click goes and what it leaves.
struct PickCase {
    const char* name;
    void (*arm)(UserObjectsOnChart&);
    GeoPoint (*at)(const UserObjectsOnChart&);
    void (*check)(UserObjectsOnChart&);
};

const PickCase kPickCases[] = {
    {"QueryOnAFollowedRoutesWaypoint",
     [](UserObjectsOnChart& t) {
         t.FollowRoute();
         t.form->QueryBtn->click();
     },
     [](const UserObjectsOnChart& t) { return t.route[1]; },
     [](UserObjectsOnChart&) {
         ASSERT_TRUE(QueryDlg != nullptr && QueryDlg->isVisible()) << "the query dialog, not the chart's inspector";
         EXPECT_TRUE(QueryDlg->windowTitle().startsWith("ROUTE")) << QueryDlg->windowTitle().toStdString();
         EXPECT_EQ(QueryDlg->ObjInfo->toPlainText(), "Green buoy") << "the note of the waypoint clicked";
     }},
    {"QueryOnAStoredLinesVertex",
     [](UserObjectsOnChart& t) {
         t.form->SymbolBtn->SetDown(true);
         t.form->QueryBtn->click();
     },
     [](const UserObjectsOnChart& t) { return t.line[2]; },
     [](UserObjectsOnChart&) {
         ASSERT_TRUE(QueryDlg != nullptr && QueryDlg->isVisible());
         EXPECT_TRUE(QueryDlg->windowTitle().startsWith("LINE")) << QueryDlg->windowTitle().toStdString();
         EXPECT_EQ(QueryDlg->Text->text(), "Fairway edge");
     }},
    {"QueryOnAStoredTracksPoint",
     [](UserObjectsOnChart& t) {
         t.form->TrackBtn->SetDown(true);
         t.form->QueryBtn->click();
     },
     [](const UserObjectsOnChart& t) { return t.track[2]; },
     [](UserObjectsOnChart&) {
         ASSERT_TRUE(QueryDlg != nullptr && QueryDlg->isVisible());
         EXPECT_TRUE(QueryDlg->windowTitle().startsWith("TRACK")) << QueryDlg->windowTitle().toStdString();
     }},
    {"TheTrackDialogsCut",
     [](UserObjectsOnChart& t) {
         t.form->TrackBtn->click();
         ASSERT_TRUE(TrackDlg != nullptr && TrackDlg->isVisible());
         TrackDlg->btnCut->click();
     },
     [](const UserObjectsOnChart& t) { return t.track[1]; },
     [](UserObjectsOnChart& t) {
         const auto tracks = t.Tracks();
         ASSERT_EQ(tracks.size(), 2u) << "the track is cut in two";
         EXPECT_EQ(PointsOf(tracks[0].Id).size() + PointsOf(tracks[1].Id).size(), 5u)
             << "no point lost, the cut point in both parts";
         EXPECT_LT(PointsOf(UserObjectsOnChart::kTrack).size(), 4u);
     }},
    {"ATrackPickedToBecomeARoute",
     [](UserObjectsOnChart& t) {
         t.form->TrackBtn->SetDown(true);
         t.form->ckTrack2Route->setChecked(true);
         t.form->RouteBtn->click();
         t.form->btnPickRt->click();
     },
     [](const UserObjectsOnChart& t) { return t.track[2]; },
     [](UserObjectsOnChart& t) {
         ASSERT_NE(RouteId, 0) << "a route is made of the track";
         EXPECT_NE(RouteId, UserObjectsOnChart::kRoute);
         EXPECT_TRUE(ReadObjectRecord(otRoute, RouteId)) << "and stored";
         EXPECT_GE(PointsOf(RouteId).size(), 2u);
         t.Second();
         EXPECT_TRUE(RouteIsFollowed());
     }},
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class StoredObjectPicks : public UserObjectsOnChart, public ::testing::WithParamInterface<PickCase> {};

TEST_P(StoredObjectPicks, TracksRoutesAndLinesArePickedLikeSymbols)
{
    const PickCase& c = GetParam();
    c.arm(*this);
    Click(OnChart(c.at(*this)));
    c.check(*this);
    EXPECT_FALSE(CM93Inspector != nullptr && CM93Inspector->isVisible()) << "the user's object took the click";
}

INSTANTIATE_TEST_SUITE_P(EveryKindAndMode, StoredObjectPicks, ::testing::ValuesIn(kPickCases),
                         [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

// --- tracks numbered from 0 and from 1 ---------------------------------------------------------------

// How a track's points are numbered in the store: a recorded track from 0, a drawn or imported
// one from 1.
struct TrackNumbering {
    const char* name;
    uint16_t first;
};

const TrackNumbering kNumberings[] = {{"RecordedFromZero", 0}, {"DrawnFromOne", 1}};

void PrintTo(const TrackNumbering& c, std::ostream* os) { *os << c.name; }

// A second track south of the others, four points 0.1 Nm apart, numbered as the case says, each
// point with its own speed (1, 2, 3, 4 kn) so the query shows which one it read.
class TrackPoints : public UserObjectsOnChart, public ::testing::WithParamInterface<TrackNumbering> {
public:
    void SetUp() override
    {
        UserObjectsOnChart::SetUp();
        const GeoPoint south = Moved(DemoCentre(), 180.0, 0.3);
        for (int i = 0; i < 4; ++i) points.push_back(Moved(south, 90.0, 0.1 * i - 0.15));
        TObjectIdRecord r = MakeObject(otTrack, kSouth, RecordLat(points[0]), RecordLon(points[0]), 2, "Evening run");
        r.PointCount = 4;
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
        for (int i = 0; i < 4; ++i) {
            std::array<uint16_t, 9> words{};
            words[pwSpeed] = static_cast<uint16_t>(10 * (i + 1));
            AddPoint(kSouth, static_cast<uint16_t>(GetParam().first + i), RecordLat(points[i]), RecordLon(points[i]), words);
        }
        for (const GeoPoint& p : points) ASSERT_TRUE(InView(OnChart(p)));
    }

    static constexpr int32_t kSouth = 1002;
    std::vector<GeoPoint> points;
};

TEST_P(TrackPoints, TheTrackDialogsCutFallsOnThePointClicked)
{
    form->TrackBtn->click();
    ASSERT_TRUE(TrackDlg != nullptr && TrackDlg->isVisible());
    TrackDlg->btnCut->click();
    Click(OnChart(points[1]));
    Second();  // the chart drawn again with both parts

    int32_t part = 0;
    for (const TObjectIdRecord& r : Tracks())
        if (r.Id != kTrack && r.Id != kSouth) part = r.Id;
    ASSERT_NE(part, 0) << "the track is cut in two";
    const auto first = ReadObjectRecord(otTrack, kSouth);
    const auto second = ReadObjectRecord(otTrack, part);
    ASSERT_TRUE(first && second) << "both parts kept";
    EXPECT_EQ(first->Lat2, RecordLat(points[1])) << "the first part ends at the point clicked";
    EXPECT_EQ(first->Lon2, RecordLon(points[1]));
    const auto kept = PointsOf(kSouth);
    ASSERT_EQ(kept.size(), 2u) << "the first part keeps its leg up to the cut";
    EXPECT_EQ(kept.front().Lon, RecordLon(points[0]));
    EXPECT_EQ(kept.back().Lat, RecordLat(points[1]));
    EXPECT_EQ(kept.back().Lon, RecordLon(points[1]));
    EXPECT_EQ(second->Lon, RecordLon(points[1])) << "the second part begins at the point clicked";
    const auto moved = PointsOf(part);
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved.front().Lat, RecordLat(points[1]));
    EXPECT_EQ(moved.front().Lon, RecordLon(points[1]));
    EXPECT_EQ(moved.back().Lon, RecordLon(points[3]));

    // Every leg is still on the chart, the one that ends at the cut too.
    const QImage shown = Shown();
    for (int leg = 0; leg < 3; ++leg) {
        SCOPED_TRACE(leg);
        const ScreenPoint a = OnChart(points[leg]), b = OnChart(points[leg + 1]);
        const QRect across((a.x + b.x) / 2 - 1, (a.y + b.y) / 2 - 3, 3, 7);
        EXPECT_GT(Count(shown, ObjectRgb(2), across), 0);
    }
}

// When the user arms the cut and which tick of the program comes before the click.
TEST_F(UserObjectsOnChart, ATrackCutStaysArmedWhicheverTickComesFirst)
{
    struct Case {
        const char* name;
        std::function<void()> between;  // after "Cut", before the click
        bool cut;
    } const cases[] = {
        {"no tick", [] {}, true},
        {"the main tick", [this] { form->Timer1Timer(); }, true},
        {"the housekeeping tick", [this] { form->Timer2Timer(); }, true},
        {"the housekeeping tick, then the main tick", [this] { Second(); }, true},
        {"a query started, then the housekeeping tick",
         [this] {
             form->QueryBtn->click();
             form->Timer2Timer();
             form->QueryBtn->click();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const TObjectIdRecord& r : Tracks()) DeleteObject(otTrack, r.Id);
        Store(otTrack, kTrack, "Morning run", track);
        form->TrackBtn->click();
        ASSERT_TRUE(TrackDlg != nullptr && TrackDlg->isVisible());
        TrackDlg->btnCut->click();
        c.between();
        Click(OnChart(track[1]));
        EXPECT_EQ(Tracks().size(), c.cut ? 2u : 1u);
        form->TrackBtn->click();  // ends the cut
        if (TrackDlg) TrackDlg->hide();
        form->Timer1Timer();  // the chart's pointer as before the case
    }
}

TEST_P(TrackPoints, TheQueryShowsThePointClicked)
{
    form->TrackBtn->SetDown(true);
    form->QueryBtn->click();
    Click(OnChart(points[1]));
    ASSERT_TRUE(QueryDlg != nullptr && QueryDlg->isVisible());
    const QString shown = QueryDlg->ObjData->toPlainText();
    EXPECT_TRUE(shown.contains(" Point: 2")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(" Speed:  2.0 kts.")) << shown.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryNumbering, TrackPoints, ::testing::ValuesIn(kNumberings),
                         [](const ::testing::TestParamInfo<TrackNumbering>& info) { return std::string(info.param.name); });

// --- a query on a followed route ------------------------------------------------------------------

// A leg of the followed route, numbered in sailing order, and how the route is taken.
struct LegCase {
    const char* name;
    uint8_t direction;  // 1 as stored, 0 taken back (Retour)
    int leg;            // 1 from the first waypoint to the second, ...
};

const LegCase kLegs[] = {
    {"FirstLegAsStored", 1, 1}, {"MiddleLegAsStored", 1, 2}, {"LastLegAsStored", 1, 3},
    {"FirstLegTakenBack", 0, 1}, {"MiddleLegTakenBack", 0, 2}, {"LastLegTakenBack", 0, 3},
};

void PrintTo(const LegCase& c, std::ostream* os) { *os << c.name; }

class RouteLegQuery : public UserObjectsOnChart, public ::testing::WithParamInterface<LegCase> {};

TEST_P(RouteLegQuery, ShowsTheWaypointTheLegLeavesAndKeepsANoteTypedThereOnIt)
{
    const LegCase& c = GetParam();
    FollowRoute(c.direction);
    // Waypoint k (1-based, sailing order): its stored sequence and position.
    const auto sequenceOf = [&](int k) { return static_cast<uint16_t>(c.direction ? k : 5 - k); };
    const auto waypoint = [&](int k) { return route[sequenceOf(k) - 1u]; };
    const std::map<uint16_t, std::string> notes{{2, "Green buoy"}, {3, "Red buoy"}};

    form->QueryBtn->click();
    const ScreenPoint a = OnChart(waypoint(c.leg)), b = OnChart(waypoint(c.leg + 1));
    ASSERT_GT(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)), 20) << "a click mid-leg is on no waypoint";
    Click({(a.x + b.x) / 2, (a.y + b.y) / 2});

    ASSERT_TRUE(QueryDlg != nullptr && QueryDlg->isVisible());
    EXPECT_TRUE(QueryDlg->windowTitle().startsWith("ROUTE")) << QueryDlg->windowTitle().toStdString();
    const QString shown = QueryDlg->ObjData->toPlainText();
    EXPECT_TRUE(shown.contains(QString(" Point: %1\n").arg(c.leg))) << shown.toStdString();
    const GeoPoint start = waypoint(c.leg);
    EXPECT_TRUE(shown.contains(QString::fromStdString(Cp1252ToUtf8(FormatLatLon(RecordLat(start), false)))))
        << shown.toStdString();
    const uint16_t sequence = sequenceOf(c.leg);
    const auto before = notes.find(sequence);
    EXPECT_EQ(QueryDlg->ObjInfo->toPlainText().toStdString(), before == notes.end() ? "" : before->second);

    QueryDlg->ObjInfo->setPlainText("Anchor ball up");
    QueryDlg->OKBtn->click();
    for (uint16_t s = 1; s <= 4; ++s) {
        SCOPED_TRACE(s);
        const auto note = notes.find(s);
        if (s == sequence) EXPECT_EQ(ReadObjectNote(kRoute, s), "Anchor ball up");
        else if (note != notes.end()) EXPECT_EQ(ReadObjectNote(kRoute, s), note->second);
        else EXPECT_FALSE(ReadObjectNote(kRoute, s));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLegEitherWay, RouteLegQuery, ::testing::ValuesIn(kLegs),
                         [](const ::testing::TestParamInfo<LegCase>& info) { return std::string(info.param.name); });

TEST_F(UserObjectsOnChart, InfoWp1StoresWhatWasTypedForTheWaypointShownBefore)
{
    FollowRoute();
    form->QueryBtn->click();
    Click(OnChart(route[2]));
    ASSERT_TRUE(QueryDlg != nullptr && QueryDlg->isVisible());
    ASSERT_EQ(QueryDlg->ObjInfo->toPlainText(), "Red buoy");
    QueryDlg->Text->selectAll();
    for (const QChar ch : QString("Inner passage")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(QueryDlg->Text, &press);
    }
    QueryDlg->ObjInfo->setPlainText("Red buoy, unlit");

    QueryDlg->WpBtn->click();
    EXPECT_EQ(QueryDlg->ObjInfo->toPlainText(), "") << "the first waypoint has no note";
    EXPECT_EQ(ReadObjectNote(kRoute, 3), "Red buoy, unlit");
    EXPECT_EQ(ObjectName(*ReadObjectRecord(otRoute, kRoute)), "Inner passage");
    QueryDlg->OKBtn->click();
    EXPECT_EQ(ReadObjectNote(kRoute, 3), "Red buoy, unlit");
    EXPECT_FALSE(ReadObjectNote(kRoute, 1));
}

TEST_F(UserObjectsOnChart, ARouteMadeOfATrackIsListedWithItsLength)
{
    form->TrackBtn->SetDown(true);
    form->ckTrack2Route->setChecked(true);
    form->RouteBtn->click();
    form->btnPickRt->click();
    Click(OnChart(track[0]));
    const int32_t made = RouteId;
    ASSERT_NE(made, 0);
    ASSERT_NE(made, kRoute);
    Second();
    ASSERT_TRUE(RouteIsFollowed());

    form->StopRouteMonitoring();
    form->btnPickRt->click();
    Second();
    Second();
    QString listed;
    for (int i = 0; i < DbObj->lbListObj->count(); ++i)
        if (DbObj->lbListObj->itemText(i).contains(QString("id:%1 ").arg(made))) listed = DbObj->lbListObj->itemText(i);
    ASSERT_FALSE(listed.isEmpty());
    // The track runs 0.3 Nm straight east; the list shows tenths cut off.
    const QString length = listed.section('(', 1).section(')', 0, 0);
    EXPECT_NEAR(length.toDouble(), 0.3, 0.11) << listed.toStdString();
}

TEST_F(UserObjectsOnChart, TheLinesPointListBeginsWithTheDateAndTimeOfTheRouteReport)
{
    const auto text = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    LogFolder = ProgramFolder / "Log";  // as the start-up makes it
    std::filesystem::create_directories(LogFolder);
    FollowRoute();
    form->RouteBtn->click();
    form->btnPrintRt->click();
    const std::string report = text(LogFolder / "route.txt");
    const std::string dated = report.substr(0, report.find('\n') + 1);
    EXPECT_TRUE(std::regex_match(dated, std::regex("[A-Za-z]+ [0-9]{2} [A-Za-z]+ [0-9]{4}  [0-9]{2}:[0-9]{2}\r\n")))
        << report;

    LineId = kLine;  // the line in memory, as a pick from the list leaves it
    form->SymbolBtn->click();
    ASSERT_TRUE(SymbDlg != nullptr && SymbDlg->isVisible());
    ASSERT_TRUE(SymbDlg->btnPrint->isEnabled());
    SymbDlg->btnPrint->click();
    const std::string listing = text(LogFolder / "line.txt");
    const std::string head = dated + "\r\nWP    Lat.          Lon.\r\n";
    EXPECT_EQ(listing.substr(0, head.size()), head) << listing;
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3 + 4) << "a line per point";
}

// --- the route picked from the list ------------------------------------------------------------------

TEST_F(UserObjectsOnChart, ARouteFromTheListIsFollowedAsListedUnlessRetourIsPressed)
{
    Fix(route[0], 90.0, 5.0);  // the ship at the route's first point as listed
    struct Case {
        const char* name;
        std::function<void()> confirm;
        bool reversed;
    } const cases[] = {
        {"the list's OK", [] { DbObj->OK->click(); }, false},
        {"the route bar's OK", [this] { form->btnRtOk->click(); }, false},
        {"the list's Retour", [] { DbObj->Retour->click(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->StopRouteMonitoring();
        form->RouteBar->hide();
        OpenRouteList(form->btnPickRt);
        c.confirm();
        Second();
        ASSERT_TRUE(RouteIsFollowed());
        Fix(route[0], 90.0, 5.0);
        EXPECT_EQ(RouteDirection, c.reversed ? 0 : 1);
        const GeoPoint first = c.reversed ? route[3] : route[0];
        EXPECT_EQ(WaypointTable[0].Pos, RecordToMapPoint(RecordLat(first), RecordLon(first)));
        EXPECT_EQ(RouteName.ends_with("(<--)"), c.reversed) << RouteName;
        // The ship at the first point listed steers to the second; taken back it is at the end.
        EXPECT_EQ(form->txCTS2->text() == "(end)", c.reversed) << form->txCTS2->text().toStdString();
    }
}

// How the user picks the route the route bar's delete asks for.
struct DeletePickCase {
    const char* name;
    void (*pick)(UserObjectsOnChart&);
};

const DeletePickCase kDeletePicks[] = {
    {"TheListsOK", [](UserObjectsOnChart&) { DbObj->OK->click(); }},
    {"TheRouteBarsOK", [](UserObjectsOnChart& t) { t.form->btnRtOk->click(); }},
    {"ARightClickOnTheChart", [](UserObjectsOnChart& t) { t.RightClick({20, 580}); }},
    {"AClickOnTheRoute", [](UserObjectsOnChart& t) { t.Click(t.OnChart(t.route[1])); }},
};

void PrintTo(const DeletePickCase& c, std::ostream* os) { *os << c.name; }

class RouteDeletion : public UserObjectsOnChart, public ::testing::WithParamInterface<DeletePickCase> {};

TEST_P(RouteDeletion, ARoutePickedForDeletionIsDeletedNotFollowed)
{
    OpenRouteList(form->btnDelRt);
    GetParam().pick(*this);
    Second();
    ASSERT_EQ(boxes.boxes.size(), 1u) << "the deletion is asked for";
    EXPECT_EQ(boxes.boxes[0].caption, "???");
    EXPECT_FALSE(ReadObjectRecord(otRoute, kRoute)) << "and done";
    EXPECT_FALSE(RouteIsFollowed());
    EXPECT_FALSE(form->WpPanel->isVisible());
    EXPECT_EQ(ObjectEditAction, 0) << "the next route picked is followed";
}

INSTANTIATE_TEST_SUITE_P(EveryPick, RouteDeletion, ::testing::ValuesIn(kDeletePicks),
                         [](const ::testing::TestParamInfo<DeletePickCase>& info) { return std::string(info.param.name); });

TEST_F(UserObjectsOnChart, ARouteStartedWithoutAFixKeepsTheSidePanelInSight)
{
    TargetsEnabled = 0;
    form->ckHide2->setChecked(true);
    form->MainPanel->hide();
    RouteId = kRoute;
    RouteDirection = 1;
    RouteLoadRequest = RouteStartRequest = 1;
    form->Timer1Timer();
    ASSERT_TRUE(RouteIsFollowed());
    EXPECT_TRUE(form->MainPanel->isVisible());
    EXPECT_FALSE(form->ckHide2->isChecked());
    MoveTo({100, 300});  // far from the panel: a hiding panel would go now
    EXPECT_TRUE(form->MainPanel->isVisible());
}

TEST_F(UserObjectsOnChart, TheRoutePanelComesInFrontOfTheToolsWithoutHidingTheDepth)
{
    Fix(route[0], 90.0, 5.0);
    Depth(12.3);
    Second();
    form->ToolBtn->click();
    form->ToolDlg->SetActivePageIndex(kTabData);
    OpenRouteList(form->btnPickRt);
    form->btnRtOk->click();  // the route bar's tick
    Second();
    ASSERT_TRUE(form->WpPanel->isVisible());
    ASSERT_TRUE(form->DepthPanel->isVisible());
    // For a person to look at: the side panel as the user sees it.
    const std::filesystem::path pictures = std::filesystem::path(MARIVO_BINARY_DIR) / "test-output/user-objects";
    std::filesystem::create_directories(pictures);
    form->grab().save(QString::fromStdString((pictures / "route-panel-with-tools.png").string()));
    // What is in front at a point of the side panel.
    const auto shownAt = [&](QWidget* w, QPoint at) {
        QWidget* top = form->MainPanel->childAt(w->mapTo(form->MainPanel, at));
        return top == w || w->isAncestorOf(top);
    };
    EXPECT_TRUE(shownAt(form->DepthPanel, {10, 10})) << "the depth read-out";
    EXPECT_TRUE(shownAt(form->txDpt, {2, 2}));
    EXPECT_TRUE(shownAt(form->WpPanel, {20, 4})) << "the route panel's top, in front";
    EXPECT_TRUE(shownAt(form->rgDataData, {6, 6})) << "the Data page's \"Function\"";
    EXPECT_TRUE(shownAt(form->ToolDlg, {form->ToolDlg->width() / 2, 6})) << "the tools' tabs, no mini chart button over them";
    EXPECT_TRUE(shownAt(form->Notice, {10, 2})) << "the alarms' line";
}

// --- what the chart box shows ---------------------------------------------------------------------

// A change the user makes on the chart, and where the chart box shows it.
struct ChangeCase {
    const char* name;
    void (*arrange)(UserObjectsOnChart&);
    QRect (*act)(UserObjectsOnChart&);  // the user's step; the box to look at
    int colour;  // the object colour looked for; 0 the route's blue
    bool shown;  // more of the colour there after the step; else less
};

const ChangeCase kChanges[] = {
    {"ASymbolPlacedWithTheSymbolTool",
     [](UserObjectsOnChart& t) {
         SetupImage.Params.SymbolColour = 1;
         SetupImage.Params.SymbolKind = 5;
         t.form->SymbolBtn->SetDown(true);
         t.form->SymbBar->show();
         t.form->btnSyDraw->click();
     },
     [](UserObjectsOnChart& t) {
         t.Click({200, 450});
         return QRect(192, 442, 16, 16);
     },
     1, true},
    {"TheQueryMarksWhenTheQueryStarts",
     [](UserObjectsOnChart& t) {
         t.form->TrackBtn->SetDown(true);
         t.form->RepaintChart(TChartRepaint::Overlay);
     },
     [](UserObjectsOnChart& t) {
         t.form->QueryBtn->click();
         const ScreenPoint p = t.OnChart(t.track[1]);
         return QRect(p.x - 3, p.y - 3, 7, 2);  // above the track, across the mark's top
     },
     2, true},
    {"TheQueryMarksWhenARightClickEndsTheQuery",
     [](UserObjectsOnChart& t) {
         t.form->TrackBtn->SetDown(true);
         t.form->QueryBtn->click();
         t.Second();
     },
     [](UserObjectsOnChart& t) {
         t.RightClick({20, 580});
         const ScreenPoint p = t.OnChart(t.track[1]);
         return QRect(p.x - 3, p.y - 3, 7, 2);
     },
     2, false},
    {"AnExpiredTargetsTrail",
     [](UserObjectsOnChart& t) {
         SetupImage.Params.AisTracks = 1;
         SetupImage.Params.AisRangeIndex = 3;
         t.form->AisBtn->SetDown(true);
         TTargetRecord& target = TargetTable[0];
         target.TargetId = 5;
         target.Kind = tkAis;
         target.Status = tsTracked;
         target.Speed = 10.0f;
         target.Colour = 2;
         target.TrackMode = 2;
         target.Age = 180;  // expires with the next second
         target.Pos = Moved(DemoCentre(), 270.0, 0.3);
         target.TrailCount = 2;
         target.TrailPos[0] = Moved(target.Pos, 180.0, 0.2);
         target.TrailPos[1] = target.Pos;
         t.form->RepaintChart(TChartRepaint::Overlay);
     },
     [](UserObjectsOnChart& t) {
         t.form->Timer2Timer();
         const ScreenPoint p = t.OnChart(Moved(Moved(DemoCentre(), 270.0, 0.3), 180.0, 0.1));
         return QRect(p.x - 2, p.y - 4, 5, 9);
     },
     2, false},
    {"TheRouteLegsDrawnWide",
     [](UserObjectsOnChart& t) {
         t.FollowRoute();
         if (t.form->ckRouteLeg->isChecked()) t.form->ckRouteLeg->click();
         t.form->RepaintChart(TChartRepaint::Overlay);
     },
     [](UserObjectsOnChart& t) {
         t.form->ckRouteLeg->click();
         // Across the last leg, not the one steered to (that one is wide anyway).
         const ScreenPoint a = t.OnChart(t.route[2]), b = t.OnChart(t.route[3]);
         return QRect((a.x + b.x) / 2, (a.y + b.y) / 2 - 4, 1, 9);
     },
     0, true},
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChartChanges : public UserObjectsOnChart, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChartChanges, AreShownAtOnce)
{
    const ChangeCase& c = GetParam();
    c.arrange(*this);
    const QImage before = Shown();
    const QRect box = c.act(*this);
    const QImage after = Shown();
    const QRgb colour = c.colour > 0 ? ObjectRgb(c.colour) : qRgb(0, 0, 255);
    if (c.shown) EXPECT_GT(Count(after, colour, box), Count(before, colour, box));
    else EXPECT_LT(Count(after, colour, box), Count(before, colour, box));
}

INSTANTIATE_TEST_SUITE_P(OnTheChartBox, ChartChanges, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(UserObjectsOnChart, MovingTheChartRendersItOnce)
{
    struct Case {
        const char* name;
        std::function<void()> move;
    } const cases[] = {
        {"a middle click", [this] {
             const QPointF local(600, 200);
             QMouseEvent press(QEvent::MouseButtonPress, local, form->CM93->mapToGlobal(local), Qt::MiddleButton,
                               Qt::MiddleButton, Qt::NoModifier);
             QCoreApplication::sendEvent(form->CM93, &press);
         }},
        {"an arrow key", [this] {
             form->CM93->setFocus();
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
             QCoreApplication::sendEvent(form->CM93, &press);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeoPoint centreBefore = MainMapView->Centre;
        const QImage before = Shown();
        c.move();
        EXPECT_NE(MainMapView->Centre, centreBefore);
        EXPECT_NE(Shown(), before) << "the moved chart is shown at once";
        EXPECT_EQ(FullRedrawFlag, 0) << "and not rendered again at the next tick";
    }
}

// --- the query and the tools ---------------------------------------------------------------------

TEST_F(UserObjectsOnChart, AQueryEndsWithItsKindWhenAToolTakesTheChart)
{
    form->SymbolBtn->SetDown(true);
    form->QueryBtn->click();
    Click(OnChart(line[1]));
    ASSERT_TRUE(QueryDlg != nullptr && QueryDlg->isVisible());
    EXPECT_EQ(QuerySelectKind, otLine);
    form->SymbBar->hide();
    form->LineBar->show();
    form->btnLiDraw->click();
    form->Timer2Timer();
    EXPECT_FALSE(form->QueryBtn->Down());
    EXPECT_FALSE(form->QueryBtn->isEnabled());
    EXPECT_EQ(QuerySelectKind, 0);
}

}  // namespace
