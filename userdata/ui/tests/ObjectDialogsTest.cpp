// The query window on each kind of object, its edits stored on hiding; the search-pattern dialog
// storing its pattern; the position list and the sounding editor refusing values out of range.
// Real object files in a temporary folder, Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QButtonGroup>
#include <QDateEdit>
#include <QListWidget>

#include <cstdlib>
#include <fstream>

#include "chart/ChartMouseModes.h"
#include "core/SetupImage.h"
#include "core/ui/Controls.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"
#include "userdata/DepthTileFile.h"
#include "userdata/ObjectQuery.h"
#include "userdata/ObjectWalker.h"
#include "userdata/WaypointTable.h"
#include "userdata/tests/UserDbTestSupport.h"
#include "userdata/ui/DptEdit.h"
#include "userdata/ui/ListDlg.h"
#include "userdata/ui/QueryDlg.h"
#include "userdata/ui/SarDlg.h"
#include "userdata/ui/SymbDlg.h"
#include "userdata/ui/TrackDlg.h"
#include "navinput/TargetTable.h"

using namespace userdb_test;

namespace {

// Qt allows one application object per process, so it is made on first use and shared by the
// tests. QApplication keeps references to argc and argv, which is why they are static. The object
// is never deleted.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "object-dialogs-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Keys as the user types them into the widget that has them.
void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The key code is 0 because the edit widgets insert the event's text, not its code.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// For keys that carry no text, such as the arrows. The press alone is sent.
void Key(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Pictures for a person to look at, beside the build's other screenshots when there is a folder.
void Keep(QWidget* widget, const char* name)
{
    const char* folder = std::getenv("MARIVO_SHOTS");
    if (!folder) return;
    QDir().mkpath(folder);
    widget->grab().save(QString(folder) + "/" + name);
}

// Gives each test a database in its own folder and a known set of globals.
class Dialogs : public UserDbFolder {
protected:
    void SetUp() override
    {
        // The application must exist before a test constructs a widget.
        App();
        UserDbFolder::SetUp();
        // The window captions hold local time, so the zone is pinned; tzset makes the C library
        // read the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(OpenUserDatabase(1));
        // These globals live as long as the process. They are reset here so that a route, line or
        // guard left by one test cannot change the outcome of the next.
        SetupImage.Params.DepthFactor = 1.0f;
        SetupImage.Params.ScreenKeyboard = 0;
        QueryWaypointIndex = 0;
        QueryPointNumber = 0;
        AnchorGuardId = 0;
        RouteMode = kRouteModeNone;
        LineMode = 0;
        RouteId = LineId = 0;
        DrawPointCount = 0;
        WaypointCount = 0;
        KeyboardInUse = 0;
    }

    // Takes the record by value, stamps it and returns the stamped copy, so that a test holds what
    // was written. The time 1700000000 is 14 November 2023, 22:13:20 UTC, which the expected
    // captions show.
    TObjectIdRecord Store(TObjectIdRecord r)
    {
        r.Time = 1700000000;
        EXPECT_EQ(AddObjectRecord(r), kIsamOk);
        return r;
    }

    // As the chart mouse shows it: also when it already shows another object.
    void ShowOn(TQueryDlg& dlg, const TObjectIdRecord& r)
    {
        // ShowQueryDialog takes no argument and works through the globals, so the test's own
        // window must be the registered one before the picked record is set.
        ASSERT_EQ(QueryDlg, &dlg);
        PickedObjectRecord = r;
        ShowQueryDialog();
    }
};

TObjectIdRecord Zone(int32_t id)
{
    // Second position 1 Nm east of the anchor.
    const GeoPoint a{deg2nrm(10.0), deg2nrm(59.0)};
    GeoPoint b;
    // A bearing of 90 degrees and a distance of 1.0 give the zone a radius of one nautical mile,
    // which the radius and area expectations rely on.
    DirPosComputation(&a, &b, deg2rad(90.0), 1.0, 0);
    // In map points y is the latitude and x the longitude, so y is passed first.
    TObjectIdRecord r = MakeObject(otZone, id, MapToRecordUnits(a.y), MapToRecordUnits(a.x), ocRed, "Anchorage");
    r.Lat2 = MapToRecordUnits(b.y);
    r.Lon2 = MapToRecordUnits(b.x);
    return r;
}

}  // namespace

// --- the query window ------------------------------------------------------------------------------

TEST_F(Dialogs, QueryWindowShowsEachKindWithItsOwnControls)
{
    TQueryDlg dlg;
    // Stored with CR LF, as notes are kept in the file; the window is expected to show a plain
    // line feed.
    AddNote(10001, 0, "Keep clear\r\nof the cable");
    TObjectIdRecord route = MakeObject(otRoute, 3, 1000, 1000, ocBlue, "Home");
    route.PointCount = 4;
    // One row for each kind: the object, the three texts expected in the window, then which of the
    // extra controls are visible and whether the log box is ticked. The watch zone is a line whose
    // colour alone makes the box ticked.
    struct Case {
        const char* what;
        TObjectIdRecord object;
        QString caption, name, note;
        bool anchor, aisLog, wp;
        bool aisChecked;
    } cases[] = {
        {"line", Store(MakeObject(otLine, 10001, 1000, 1000, ocRed, "Cable")), "LINE  (id: 10001)  14 / 11 - 2023  22:13",
         "Cable", "Keep clear\nof the cable", false, true, false, false},
        {"watch zone", Store(MakeObject(otLine, 10005, 2000, 1000, ocWatchZone, "Gate")), "LINE  (id: 10005)  14 / 11 - 2023  22:13",
         "Gate", "", false, true, false, true},
        {"zone", Store(Zone(10002)), "ZONE  (id: 10002)  14 / 11 - 2023  22:13", "Anchorage", "", true, false, false,
         false},
        {"route", Store(route), "ROUTE  (id: 3)  14 / 11 - 2023  22:13", "Home", "", false, false, true, false},
        {"symbol", Store(MakeObject(otSymbol, 20001, 1000, 1000, ocGreen, "Wreck")),
         "SYMBOL  (id: 20001)  14 / 11 - 2023  22:13", "Wreck", "", false, false, false, false},
    };
    // One window serves all the rows, so a control left visible or ticked by the row before would
    // fail the next one.
    for (const Case& c : cases) {
        ShowOn(dlg, c.object);
        EXPECT_EQ(dlg.windowTitle(), c.caption) << c.what;
        EXPECT_EQ(dlg.Text->text(), c.name) << c.what;
        EXPECT_TRUE(dlg.Text->isEnabled()) << c.what;
        EXPECT_EQ(dlg.ObjInfo->toPlainText(), c.note) << c.what;
        EXPECT_EQ(dlg.ckAnchor->isVisible(), c.anchor) << c.what;
        EXPECT_EQ(dlg.ckAisLog->isVisible(), c.aisLog) << c.what;
        EXPECT_EQ(dlg.WpBtn->isVisible(), c.wp) << c.what;
        EXPECT_EQ(dlg.ckAisLog->isChecked(), c.aisChecked) << c.what;
        EXPECT_FALSE(dlg.ObjData->toPlainText().isEmpty()) << c.what;
        // The buttons share the width and the boxes end above them.
        EXPECT_LE(dlg.OKBtn->geometry().right(), dlg.QueryBtn->geometry().left());
        // Holds for each kind, because the visible controls differ between them and could push the
        // boxes down.
        EXPECT_LE(dlg.ObjInfo->geometry().bottom(), dlg.OKBtn->geometry().top());
        dlg.hide();
    }
    // The radius is 1 Nm, or 1.852 km, and the area pi * 1 * 1 = 3.14.
    ShowOn(dlg, cases[2].object);
    EXPECT_TRUE(dlg.ObjData->toPlainText().startsWith(" Rad.: 1.00 Nm (1.85 km.)\n Area: 3.14 Nm"));
    Keep(&dlg, "query-dialog-zone.png");
    // Shown on another object while open: the window follows it.
    ShowOn(dlg, cases[0].object);
    // There was no hide() since the zone was shown, so this proves that an open window is
    // refilled.
    EXPECT_EQ(dlg.Text->text(), "Cable");
    EXPECT_TRUE(dlg.ckAisLog->isVisible());
    Keep(&dlg, "query-dialog-line.png");
    dlg.hide();
}

TEST_F(Dialogs, CurrentTrackPointIsShownReadOnly)
{
    TQueryDlg dlg;
    // Entry 2 of the ring gets a position and a speed in tenths of a knot: 55 must read 5.5.
    SetupImage.CurrentTrackRing[2].Position = {deg2nrm(10.5), deg2nrm(59.5)};
    SetupImage.CurrentTrackRing[2].Sog10 = 55;
    ShowTrackPointQuery(-1);  // nothing for an entry outside the ring
    EXPECT_FALSE(dlg.isVisible());
    // The index is set before show(), since the window decides while showing whether it presents a
    // track point or a stored object.
    dlg.TrackPointIndex = 2;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Current TRACK");
    EXPECT_FALSE(dlg.Text->isEnabled());
    EXPECT_FALSE(dlg.ObjInfo->isEnabled());
    // Entries count from 0 and the text from 1, so entry 2 is point 3.
    EXPECT_TRUE(dlg.ObjData->toPlainText().contains(" Point: 3"));
    EXPECT_TRUE(dlg.ObjData->toPlainText().contains(" Speed:  5.5 kts."));
    dlg.OKBtnClick();
    EXPECT_FALSE(dlg.isVisible());
    // Closing must drop the index and enable the fields again, or the next stored object would
    // open as a read-only track point.
    EXPECT_EQ(dlg.TrackPointIndex, -1);
    EXPECT_TRUE(dlg.Text->isEnabled());
    // The point belongs to the running track, so closing must not have created an object in the
    // database.
    EXPECT_TRUE(AllObjects().empty());
}

TEST_F(Dialogs, RenameAndNoteAreStoredWhenTheWindowHides)
{
    TQueryDlg dlg;
    int repaints = 0;
    // Counts the repaint requests, which tell below whether hiding wrote something.
    dlg.RepaintStatic = [&] { ++repaints; };
    const TObjectIdRecord line = Store(MakeObject(otLine, 10001, 1000, 1000, ocRed, "Old"));
    ShowOn(dlg, line);
    // The old name is selected so that typing replaces it.
    dlg.Text->selectAll();
    Type(dlg.Text, "Ferry lane");
    dlg.ObjInfo->setPlainText("Ferries every hour\nday and night");
    dlg.ckAisLog->setChecked(true);
    dlg.OKBtnClick();
    // Read back from the database, so the checks concern the file and not the window's own copy.
    const TObjectIdRecord stored = *ReadObjectRecord(otLine, 10001);
    EXPECT_EQ(ObjectName(stored), "Ferry lane");
    // The ticked log box is kept as the line's colour, not as a field of its own.
    EXPECT_EQ(stored.Colour, ocWatchZone);
    // Name, colour and note changed together, yet one repaint is asked for.
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(ReadObjectNote(10001, 0), "Ferries every hour\r\nday and night");

    // Shown again and hidden untouched: nothing more is written.
    ShowOn(dlg, stored);
    EXPECT_EQ(dlg.ObjInfo->toPlainText(), "Ferries every hour\nday and night");
    dlg.hide();
    EXPECT_EQ(repaints, 1);
    // The note cleared: its record goes.
    ShowOn(dlg, stored);
    dlg.ObjInfo->clear();
    dlg.ckAisLog->setChecked(false);
    dlg.hide();
    // A missing note reads as an empty optional, which differs from a note with empty text.
    EXPECT_FALSE(ReadObjectNote(10001, 0));
    // With the box cleared the line is an ordinary red one again.
    EXPECT_EQ(ReadObjectRecord(otLine, 10001)->Colour, ocRed);
}

TEST_F(Dialogs, ZoneShownAsAnchorGuardLeavesTheGuardAndTheBoxSetsIt)
{
    TQueryDlg dlg;
    dlg.RepaintStatic = [] {};
    const TObjectIdRecord zone = Store(Zone(10002));
    const TObjectIdRecord other = Store(Zone(10003));
    AnchorGuardId = 10002;
    // Differs on purpose from the zone's own radius of 1 Nm. If ticking the box while the window
    // fills ran the user's click code, the radius would jump to 1.0 and the check below would
    // fail.
    AnchorGuardRadius = 0.4f;
    ShowOn(dlg, zone);
    EXPECT_TRUE(dlg.ckAnchor->isChecked());
    EXPECT_EQ(AnchorGuardId, 10002);
    EXPECT_FLOAT_EQ(AnchorGuardRadius, 0.4f);
    dlg.hide();
    ShowOn(dlg, other);
    EXPECT_FALSE(dlg.ckAnchor->isChecked());
    // Showing a zone that is not the guard clears the box, and that must not switch off the guard
    // on the other zone.
    EXPECT_EQ(AnchorGuardId, 10002);
    // A change made while the window is open does count: the guard moves to this zone and takes
    // its centre and its radius of 1 Nm.
    dlg.ckAnchor->setChecked(true);
    EXPECT_EQ(AnchorGuardId, 10003);
    EXPECT_NEAR(AnchorGuardRadius, 1.0f, 1e-3);
    EXPECT_EQ(AnchorGuardCentre, RecordToMapPoint(other.Lat, other.Lon));
    dlg.ckAnchor->setChecked(false);
    // An id of 0 means that no guard is set.
    EXPECT_EQ(AnchorGuardId, 0);
    dlg.hide();
}

TEST_F(Dialogs, InfoFileOpensOnlyWhatTheNoteMayOpenAndAttachesAChosenFile)
{
    TQueryDlg dlg;
    std::vector<QString> opened;
    // Records the path instead of starting a viewer; true reports success to the window.
    dlg.OpenFile = [&](const QString& path) {
        opened.push_back(path);
        return true;
    };
    std::filesystem::create_directories(program / "Info");
    std::ofstream(program / "Info" / "buoy.pdf") << "%PDF";
    // This file does exist, so a refusal below is due to its place and not to its absence.
    std::ofstream(root / "elsewhere.pdf") << "%PDF";
    const TObjectIdRecord symbol = Store(MakeObject(otSymbol, 20001, 1000, 1000));
    // Collects the message boxes, so that a refusal does not wait for somebody to press a button.
    MessageBoxRecorder boxes;

    AddNote(20001, 0, "<buoy.pdf>\r\nLight changed");
    ShowOn(dlg, symbol);
    dlg.FileBtnClick();
    // Asserted, not expected, because the next line reads the first element.
    ASSERT_EQ(opened.size(), 1u);
    // The note names the bare file. What gets opened is the full path in the Info folder, with
    // links and dots resolved.
    EXPECT_EQ(opened[0].toStdString(), std::filesystem::canonical(program / "Info" / "buoy.pdf").string());

    // An empty name between the brackets, and a full path outside the Info folder. The count after
    // the loop must still be the one from before.
    for (const std::string& note : std::vector<std::string>{"<>", "<" + (root / "elsewhere.pdf").string() + ">"}) {
        dlg.ObjInfo->setPlainText(QString::fromStdString(note));
        dlg.FileBtnClick();
    }
    EXPECT_EQ(opened.size(), 1u);

    // No file named: the file dialog; a file outside the folders is not attached.
    dlg.ObjInfo->setPlainText("Light changed");
    // Stands in for the file dialog and answers at once with the outside file.
    dlg.ChooseFile = [&] { return QString::fromStdString((root / "elsewhere.pdf").string()); };
    dlg.FileBtnClick();
    EXPECT_EQ(dlg.ObjInfo->toPlainText(), "Light changed");
    dlg.ChooseFile = [&] { return QString::fromStdString((program / "Info" / "buoy.pdf").string()); };
    dlg.FileBtnClick();
    dlg.hide();
    // The attached file goes in front as a line of its own, and the existing text follows after CR
    // LF.
    EXPECT_EQ(ReadObjectNote(20001, 0), "<" + (program / "Info" / "buoy.pdf").string() + ">\r\nLight changed");

    // A file named with letters beyond ASCII is attached, stored in the note's Windows-1252, and opens.
    const std::filesystem::path lighthouse = program / "Info" / "Fyr p\u00E5 B\u00F8ya.pdf";
    std::ofstream(lighthouse) << "%PDF";
    ShowOn(dlg, symbol);
    dlg.ObjInfo->setPlainText("Light changed");
    dlg.ChooseFile = [&] { return QString::fromStdString(lighthouse.string()); };
    // The refusals above left boxes behind; they are cleared so that the next check concerns this
    // attachment alone.
    boxes.boxes.clear();
    dlg.FileBtnClick();
    // The text after the check is evaluated on failure alone, so front() is not called on an empty
    // list.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    dlg.hide();
    EXPECT_EQ(ReadObjectNote(20001, 0), "<" + Utf8ToCp1252(lighthouse.string()) + ">\r\nLight changed");
    // Shown again so that the name is read back from the stored bytes, which tests the way from
    // Windows-1252 to the file system.
    ShowOn(dlg, symbol);
    opened.clear();
    dlg.FileBtnClick();
    EXPECT_EQ(opened, std::vector<QString>{QString::fromStdString(std::filesystem::canonical(lighthouse).string())});
    dlg.hide();
}

// --- the search-pattern dialog -----------------------------------------------------------------------

TEST_F(Dialogs, SearchPatternDialogStoresTheChosenPattern)
{
    TSarDlg dlg;
    const GeoPoint own{deg2nrm(10.0), deg2nrm(59.0)};
    // The two possible starts lie one degree apart in both directions, so a pattern begun at the
    // wrong one is noticed.
    dlg.OwnPosition = [&] { return own; };
    dlg.ChartCentre = [&] { return GeoPoint{deg2nrm(11.0), deg2nrm(60.0)}; };
    // The counters show that the matching drawing tool is finished once for each stored pattern.
    int routeFinished = 0, lineFinished = 0;
    dlg.FinishRouteTool = [&] { ++routeFinished; };
    dlg.FinishLineTool = [&] { ++lineFinished; };
    dlg.show();
    // Start values: sector, own position, 0 degrees, 0.5 Nm, 2 iterations, 1.0 Nm.
    EXPECT_EQ(dlg.edCourse->text(), QString::fromUtf8("0 \u00B0"));
    EXPECT_EQ(dlg.edDistance->text(), "0.5 Nm");
    EXPECT_EQ(dlg.edIterations->text(), "2");
    EXPECT_EQ(dlg.edWidth->text(), "1.0 Nm");
    Keep(&dlg, "sar-dialog.png");

    dlg.rgType->SetItemIndex(spExpandingSquare);
    // From the start value of 2 down to a single iteration, which keeps the expected number of
    // points small.
    dlg.udIterations->Step(TUpDown::Down);
    dlg.udCourse->Step(TUpDown::Up);
    // One step of the course is 10 degrees.
    EXPECT_EQ(dlg.edCourse->text(), QString::fromUtf8("10 \u00B0"));
    dlg.btnRouteClick();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(routeFinished, 1);
    // The new route becomes the current one, and its id is needed to read the points back.
    ASSERT_NE(RouteId, 0);
    EXPECT_EQ(RouteStartRequest, 1);
    const auto route = PointsOf(RouteId);
    // One round of the expanding square: the start and four further points.
    ASSERT_EQ(route.size(), 5u);
    // The first point is the own position's latitude in record units, not that of the chart
    // centre.
    EXPECT_EQ(route[0].Lat, MapToRecordUnits(own.y));

    dlg.show();
    dlg.rgType->SetItemIndex(spParallel);
    dlg.rgStart->SetItemIndex(1);
    dlg.btnLineClick();
    EXPECT_EQ(lineFinished, 1);
    ASSERT_NE(LineId, 0);
    const auto line = ReadObjectRecord(otLine, LineId);
    // The optional is checked before it is read.
    ASSERT_TRUE(line);
    EXPECT_EQ(ObjectName(*line), "S.A.R.");
    EXPECT_EQ(PointsOf(LineId).size(), 2u);  // one iteration: the half-width leg
}

// --- the position list and the sounding editor ---------------------------------------------------

TEST_F(Dialogs, PositionListStoresATypedRowAndRefusesValuesOutOfRange)
{
    TListDlg dlg;
    dlg.show();
    LineMode = 2;
    // The line mode was changed after show(), so the form is filled again by hand.
    dlg.FormShow();
    EXPECT_EQ(dlg.Grid->horizontalHeaderItem(0)->text(), "Pt.");
    MessageBoxRecorder boxes;

    // Typed cells as the masks lay them out; the degree sign is one character.
    dlg.Grid->setItem(0, 1, new QTableWidgetItem(QString::fromUtf8(" 59\u00B0 30.500' N")));
    // This call takes the column first and counts the header as row 0: (2, 1) is the longitude
    // beside the latitude that setItem put at row 0, column 1.
    dlg.GridSetEditText(2, 1, QString::fromUtf8(" 10\u00B0 45.250' E"));
    dlg.GridKeyPress('5');
    EXPECT_FALSE(dlg.GridKeyDown(Qt::Key_Left));  // Left stores nothing
    EXPECT_EQ(LineId, 0);
    EXPECT_TRUE(dlg.GridKeyDown(Qt::Key_Down));
    // The Down key stored the row and began a new line, since there was none before.
    ASSERT_NE(LineId, 0);
    const auto line = ReadObjectRecord(otLine, LineId);
    // Record units are 1/10000 of a minute: 59 * 600000 + 30.5 * 10000 = 35705000. The longitude
    // gives 6000000 + 452500.
    EXPECT_EQ(line->Lat, 35705000);
    EXPECT_EQ(line->Lon, 6452500);
    EXPECT_EQ(DrawPointCount, 1);
    EXPECT_EQ(dlg.Grid->item(0, 0)->text(), "1");
    EXPECT_EQ(dlg.Grid->item(0, 1)->text(), QString::fromUtf8(" 59\u00B0 30.500' N"));

    // Each row breaks one limit: latitude beyond 90 degrees, minutes of 60 or more, longitude
    // beyond 180 degrees.
    struct Case {
        const char* lat;
        const char* lon;
    } refused[] = {
        {" 95\u00B0 00.000' N", " 10\u00B0 00.000' E"},
        {" 45\u00B0 75.000' N", " 10\u00B0 00.000' E"},
        {" 45\u00B0 00.000' N", "190\u00B0 00.000' E"},
    };
    // The second grid row is tried each time, below the one point already stored.
    for (const Case& c : refused) {
        dlg.Grid->setItem(1, 1, new QTableWidgetItem(QString::fromUtf8(c.lat)));
        dlg.GridSetEditText(2, 2, QString::fromUtf8(c.lon));
        dlg.GridKeyPress('1');
        dlg.GridKeyPress(Qt::Key_Return);
        EXPECT_FALSE(dlg.LastRefusal.isEmpty()) << c.lat << c.lon;
    }
    // LastRefusal is not cleared between the rows, so it could be left from the first. The count
    // of boxes proves that all three were refused.
    EXPECT_EQ(boxes.boxes.size(), 3u);
    // Neither the database nor the counter gained a point from the refused rows.
    EXPECT_EQ(PointsOf(LineId).size(), 1u);
    EXPECT_EQ(DrawPointCount, 1);
    Keep(&dlg, "position-list.png");
    dlg.hide();
}

TEST_F(Dialogs, PositionTypedIntoTheCellEditorIsStoredOnTheArrowKey)
{
    TListDlg dlg;
    LineMode = 2;
    dlg.show();
    // The longitude is complete beforehand, so the row can be stored as soon as the latitude has
    // been typed.
    dlg.Grid->setItem(0, 2, new QTableWidgetItem(QString::fromUtf8("  5\u00B0 03.070' W")));
    dlg.Grid->setItem(0, 1, new QTableWidgetItem());
    dlg.Grid->setCurrentCell(0, 1);
    dlg.Grid->editItem(dlg.Grid->item(0, 1));
    // The grid creates its line edit when editing starts, so it is looked up after editItem.
    auto* editor = dlg.Grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setCursorPosition(1);
    // The degrees' first digit left out: the mask keeps its place blank.
    Type(editor, " 730500s");
    // The mask supplies the degree sign, the point and the minute mark, and turns the small s into
    // a capital.
    EXPECT_EQ(editor->displayText(), QString::fromUtf8("  7\u00B0 30.500' S"));
    // Sent to the editor, which has the focus while typing, and not to the grid; the key still has
    // to store the row.
    Key(editor, Qt::Key_Down);
    ASSERT_NE(LineId, 0);
    const auto points = PointsOf(LineId);
    ASSERT_EQ(points.size(), 1u);
    // South and west are negative. The sum is 4200000 + 300000 + 5000, so the latitude is
    // -4505000; the longitude comes to -3030700.
    EXPECT_EQ(points[0].Lat, -(7 * 600000 + 30 * 10000 + 500 * 10));
    EXPECT_EQ(points[0].Lon, -(5 * 600000 + 3 * 10000 + 70 * 10));
    dlg.hide();
}

TEST_F(Dialogs, SoundingEditorAnswersWithinItsRange)
{
    TDptEdit dlg;
    // The shown depth decides how many digits can be typed: over 7 the entry 1234 stops at 123,
    // while over 5000 all four digits are taken. A negative depth is answered as 0, and so is
    // Delete.
    struct Case {
        int shown;
        const char* typed;  // nullptr: nothing typed
        bool del;
        int answer;
    } cases[] = {
        {12, nullptr, false, 12}, {12, nullptr, true, 0}, {5000, nullptr, false, 5000},
        {-4, nullptr, false, 0},  {7, "45", false, 45},   {7, "1234", false, 123},
        {5000, "1234", false, 1234}, {12, "5000", false, 500},
    };
    for (const Case& c : cases) {
        // A value that is no valid answer, so a button that stores nothing cannot pass on the
        // result of the case before.
        EditedDepth = -1;
        dlg.SetDepth(c.shown);
        if (c.typed) {
            // Without the selection the digits would be added to the shown number.
            dlg.csDpt->selectAll();
            Type(dlg.csDpt, c.typed);
        }
        c.del ? dlg.btnDelClick() : dlg.btnOKClick();
        EXPECT_EQ(EditedDepth, c.answer) << c.shown << " " << (c.typed ? c.typed : "");
    }
}

// --- the symbol and track dialogs ----------------------------------------------------------------

TEST_F(Dialogs, SymbolDialogKeepsOneKindShownAndTakesTheColourFilter)
{
    TSymbDlg dlg;
    SetupImage.Params.ShowSymbols = 1;
    SetupImage.Params.ShowLines = 0;
    // Bits 0 and 2, which are the first and third item of the list.
    SetupImage.Params.ObjectColourMask = 0x05;  // red and green
    dlg.show();
    EXPECT_EQ(dlg.cklSelObjColor->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dlg.cklSelObjColor->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dlg.cklSelObjColor->item(2)->checkState(), Qt::Checked);
    // Symbols were the one kind shown. Switching them off must switch the lines on, and the
    // settings must follow both boxes at once; the reverse is tried next.
    dlg.ckSymbols->setChecked(false);
    EXPECT_TRUE(dlg.ckLines->isChecked());
    EXPECT_EQ(SetupImage.Params.ShowSymbols, 0);
    EXPECT_EQ(SetupImage.Params.ShowLines, 1);
    dlg.ckLines->setChecked(false);
    EXPECT_TRUE(dlg.ckSymbols->isChecked());
    EXPECT_EQ(SetupImage.Params.ShowSymbols, 1);
    EXPECT_EQ(SetupImage.Params.ShowLines, 0);
    // An empty filter is allowed: the mask goes to 0 and no item is ticked again by itself.
    for (int i = 0; i < 6; ++i) dlg.cklSelObjColor->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(SetupImage.Params.ObjectColourMask, 0u);
    dlg.cklSelObjColor->item(5)->setCheckState(Qt::Checked);
    // Item 5, black, is bit 5: 1 << 5 = 0x20.
    EXPECT_EQ(SetupImage.Params.ObjectColourMask, 0x20u);
    dlg.TimeFrom->setDate(QDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(SetupImage.Params.ObjectTimeFrom, 45352.0);  // days since 30 December 1899
    // The copy of the date as C time must be updated along with the setting.
    EXPECT_NE(ObjectTimeWindow.From, 0);
    Keep(&dlg, "symbol-dialog.png");
    dlg.hide();
}

TEST_F(Dialogs, TrackDialogStylesClearsAndSavesTrails)
{
    TTrackDlg dlg;
    bool trackButton = false;
    // Put in place after construction, because the constructor installs callbacks that act on the
    // main window. The pair shares one flag and so behaves like a real button.
    dlg.SetTrackButton = [&](bool down) { trackButton = down; };
    dlg.TrackButtonDown = [&] { return trackButton; };
    // Style 2 is Depth because Off counts as 0, while 3 is Wide for the selected track, which has
    // no Off.
    SetupImage.Params.TrackLine = 2;
    SetupImage.Params.TrackSelLine = 3;
    dlg.show();
    EXPECT_TRUE(dlg.ckTrackDpt->isChecked());
    EXPECT_TRUE(dlg.ckSelWide->isChecked());
    dlg.ckTrackWide->setChecked(true);
    dlg.ckSelThin->setChecked(true);
    dlg.ColourClick(5);
    // The colour is in the settings while the window is still open, unlike the two styles chosen
    // above, which are checked after hide().
    EXPECT_EQ(SetupImage.Params.TrackColour, 5);
    Keep(&dlg, "track-dialog.png");
    dlg.hide();
    EXPECT_EQ(SetupImage.Params.TrackLine, 3);
    EXPECT_EQ(SetupImage.Params.TrackSelLine, 1);

    // Delete: the ring is emptied at once, so the break stores nothing.
    SetupImage.CurrentTrackRing[7].Position = {5, 5};
    SetupImage.CurrentTrackRing[7].Latitude = 59.0;
    // The next free entry follows the filled one, as after recording a point into entry 7.
    SetupImage.Params.CurrentTrackNext = 8;
    dlg.show();
    // A real sender is passed, so the button, up until now, is toggled down.
    dlg.btnDeleteClick(dlg.btnDelete);
    EXPECT_TRUE(trackButton);
    EXPECT_EQ(TrackSegmentBreak, 1);
    EXPECT_EQ(SetupImage.Params.CurrentTrackNext, 0);
    // The position is gone although nothing has handled the break yet.
    EXPECT_EQ(SetupImage.CurrentTrackRing[7].Position, GeoPoint{});
    EXPECT_FALSE(dlg.isVisible());

    // Save all: every trail of five points or more becomes a track, and every slot is freed.
    for (int slot : {3, 12}) {
        TTargetRecord& t = TargetTable[slot];
        t.TargetId = 257000000 + slot;
        // Two points in slot 3 and six in slot 12, one on each side of the limit of five.
        t.TrailCount = slot == 3 ? 2 : 6;
        for (int k = 0; k < t.TrailCount; ++k) t.TrailPos[static_cast<size_t>(k)] = {deg2nrm(11.0 + k * 0.01), deg2nrm(59.0 + slot * 0.01)};
    }
    dlg.show();
    dlg.btnSaveArpaClick();
    // The short trail is not stored, yet its slot is freed as well; -1 marks a free slot.
    EXPECT_EQ(TargetTable[3].TargetId, -1);
    EXPECT_EQ(TargetTable[12].TargetId, -1);
    const auto objects = AllObjects();
    // A single object in the whole database: the track from slot 12. It also shows that the
    // deletion above stored nothing.
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].Type, otTrack);
    // All six trail points were kept.
    EXPECT_EQ(PointsOf(objects[0].Id).size(), 6u);
}
