// The Log page in the main window: the text dialog on its files, screenshots and their browser,
// the log's interval and day, the replay button and the replay played by the ticks, and the AIS
// vessel browser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimeEdit>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/AlarmState.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/DlgFileEdit.h"
#include "core/ui/Screenshots.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/ComPorts.h"
#include "navinput/Logs.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/Replay.h"
#include "navinput/TargetTable.h"
#include "navinput/TargetUpdate.h"
#include "navinput/ui/AisDbDlg.h"
#include "navinput/ui/ReplayDlg.h"
#include "platform/isam/ctree.h"
#include "platform/os/Clock.h"
#include "platform/os/MessageBox.h"
#include "platform/zip/tests/ToolRun.h"
#include "userdata/ObjectWalker.h"
#include "userdata/UserRecords.h"
#include "userdata/WaypointTable.h"

namespace fs = std::filesystem;

namespace {

// Drives the main window's Log page as a user would, through its buttons, handlers and dialogs,
// and checks the files, controls and global state that result. The LogPage fixture puts the log,
// replay and screenshot folders under the program folder, stops both timers and installs a fake
// clock, so time passes only when a test calls Second, which advances the clock and runs one
// housekeeping tick. Settings, targets, route and replay state are globals, so SetUp or the test
// has to set them before acting. Read and Write move raw bytes, which lets line ends and
// Windows-1252 characters be compared exactly; Read gives an empty string for a file that cannot
// be opened.
std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// The temporary stream closes at the end of the statement, so the bytes are on file before the
// next line reads them. Existing contents are replaced, and the folder must already exist.
void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Holds the window, the fake clock and a recorder that catches message boxes so that no test waits
// for an answer. Each test gets a new fixture, so the count of boxes starts at zero.
class LogPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // With the time zone set to UTC above, local time follows directly from this number: day
        // file 050612, minute 1030 in the log lines.
        clock.now = 1118572200;  // 12 June 2005 10:30:00
        SetClock(&clock);
        form = w.form.get();
        // With the timers running, event processing inside a test could slip in a tick of its own
        // and shift the counted seconds.
        form->Timer1->stop();
        form->Timer2->stop();
        LogFolder = ProgramFolder / "Log";
        ReplayFolder = ProgramFolder / "Replay";
        ScreensFolder = ProgramFolder / "Screens";
        // Write creates no folders, so they have to be there before a test puts files in them.
        for (const fs::path& f : {LogFolder, ReplayFolder, ScreensFolder}) fs::create_directories(f);
        ChartReady = 1;
        StartupPending = 1;
        ClockSettingEnabled = 0;
        // The settings are global and would carry over from an earlier test. The reset has to
        // precede the two assignments below, which it would otherwise undo.
        SetupImage.Params = TSetupParams{};
        SetupImage.Params.AlarmPort = 255;
        SetupImage.Params.DepthFactor = 1.0f;
        // The target table is global as well; the replay tests count its vessels and need to begin
        // without old ones.
        ResetTargetSlots();
        TargetsEnabled = 1;
    }
    // The clock is a member of this fixture, so the program's pointer to it has to go before the
    // fixture does.
    void TearDown() override { SetClock(nullptr); }
    // Lets n seconds pass. The clock moves before the tick, so the tick sees the new time:
    // Second(2) from 10:30:00 ticks at 10:30:01 and 10:30:02.
    void Second(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock.Advance(1);
            form->Timer2Timer();
        }
    }
    // Delivers the key straight to the target before returning, whether or not the target has the
    // focus. No release follows, so whatever should happen has to happen on the press.
    static void Key(QWidget* target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    MainWindowFixture w;
    // Borrowed from w, which owns the window; valid as long as w is.
    TForm1* form = nullptr;
    FakeClock clock;
    MessageBoxRecorder boxes;
};

// --- the text dialog ---------------------------------------------------------------------------------

TEST_F(LogPage, TextDialogSavesIntoTheFileItOpened)
{
    const fs::path log = LogFolder / "050612.txt", other = LogFolder / "ais.log";
    // FC and DF are the Windows-1252 bytes of the two letters expected in UTF-8 below. The literal
    // is split because a hex escape would swallow the "e" that follows it.
    Write(log, "Gr\xFC\xDF" "e\r\nLine 2\r\n");
    Write(other, "another file\r\n");
    TDlgFileEdit* d = DlgFileEditForm();
    d->ShowFile(log, 485, 400);
    EXPECT_TRUE(d->isVisible());
    // The line break at the end of the file is not shown as an empty last line, yet it is back in
    // the file after a save.
    EXPECT_EQ(d->Memo->toPlainText(), QString::fromUtf8("Grüße\nLine 2"));
    EXPECT_EQ(d->windowTitle(), QString::fromStdString(log.string()));
    // Save stays off until the text is changed.
    EXPECT_FALSE(d->OKBtn->isEnabled());

    d->CancelBtnClick();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(Read(log), "Gr\xFC\xDF" "e\r\nLine 2\r\n");

    d->ShowFile(log);
    d->Memo->moveCursor(QTextCursor::End);
    d->Memo->insertPlainText("!");
    EXPECT_TRUE(d->OKBtn->isEnabled());
    // A later opener leaves another path behind; the save still goes to the file shown.
    EditFilePath = other;
    d->OKBtnClick();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(Read(log), "Gr\xFC\xDF" "e\r\nLine 2!\r\n");
    EXPECT_EQ(Read(other), "another file\r\n");
}

// Save As in three outcomes: the choice is cancelled, the write fails, the write succeeds. The
// dialog closes in the last case alone, so after a failure the text is still there to be saved
// elsewhere.
TEST_F(LogPage, TextDialogSaveAsAndFailures)
{
    const fs::path log = LogFolder / "route.txt";
    Write(log, "a\r\nb\r\n");
    TDlgFileEdit* d = DlgFileEditForm();
    QString offered;
    // Takes the place of the file dialog; an empty name stands for a cancelled choice. It also
    // notes the name offered, which should be that of the open file.
    d->chooseSaveFile = [&](const QString& start) {
        offered = start;
        return QString();
    };
    d->ShowFile(log);
    d->SaveBtnClick();
    EXPECT_TRUE(d->isVisible()) << "a cancelled choice keeps the dialog";
    EXPECT_EQ(offered, QString::fromStdString(log.string()));

    // The folders "no" and "such" do not exist, so the file cannot be created.
    d->chooseSaveFile = [&](const QString&) { return QString::fromStdString((LogFolder / "no" / "such" / "x.txt").string()); };
    d->SaveBtnClick();
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("Cannot write"), std::string::npos);

    d->chooseSaveFile = [&](const QString&) { return QString::fromStdString((LogFolder / "copy.txt").string()); };
    d->SaveBtnClick();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(Read(LogFolder / "copy.txt"), "a\r\nb\r\n");

    // Hiding the dialog releases the buttons that showed it.
    form->btnAisLog->SetDown(true);
    // The tool button was put down by hand above; hiding the dialog has to raise it again.
    d->ShowFile(log);
    d->hide();
    EXPECT_FALSE(form->btnAisLog->Down());
}

TEST_F(LogPage, PrintedPagesRepeatTheHeaderAndHoldSixtyLines)
{
    QStringList lines;
    for (int i = 0; i < 69; ++i) lines << QString("line %1").arg(i);
    const auto pages = LayOutPrintPages(lines);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].size(), 68u);
    EXPECT_EQ(pages[0][7], std::make_pair(7, QString("line 7")));
    EXPECT_EQ(pages[0][8], std::make_pair(8, QString("line 8")));
    EXPECT_EQ(pages[0][67], std::make_pair(67, QString("line 67")));
    ASSERT_EQ(pages[1].size(), 9u);
    EXPECT_EQ(pages[1][0], std::make_pair(0, QString("line 0")));
    EXPECT_EQ(pages[1][8], std::make_pair(8, QString("line 68")));
    // Eight lines are all header with nothing to put below it, so no page comes out.
    EXPECT_TRUE(LayOutPrintPages(lines.mid(0, 8)).empty());

    // On a PDF printer the memo comes out as those two pages.
    const fs::path text = LogFolder / "long.txt";
    std::string bytes;
    for (const QString& l : lines) bytes += l.toStdString() + "\r\n";
    Write(text, bytes);
    TDlgFileEdit* d = DlgFileEditForm();
    d->ShowFile(text);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((LogFolder / "out.pdf").string()));
    ASSERT_TRUE(d->PrintTo(printer));
    const std::string pdf = Read(LogFolder / "out.pdf");
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    // The page tree of a PDF states its number of pages as /Count.
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
}

// --- screenshots -------------------------------------------------------------------------------------

// The route report of a followed route opens in the text dialog with every column of its widest
// lines in sight: no line runs on behind the dialog's edge.
TEST_F(LogPage, TheRouteReportShowsEveryColumn)
{
    ClearWaypointTable();
    RouteId = 7;
    RouteMode = kRouteModeFollowing;
    RouteName = "Harbour run";
    SetupImage.Params.RouteSpeed = 0;  // no speed: the leg times are written as their widest dots
    const std::string note(86, 'N');
    const int32_t lats[] = {-35400005, -35460005, -35466005};
    for (int i = 0; i < 3; ++i) {
        // Inside this loop w is the waypoint and hides the fixture's window of the same name.
        TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        w.Pos = {RecordToMapUnits(-106000005), RecordToMapUnits(lats[i])};
        w.LegDistance = 1234.5f;
        // A course with three digits before the point takes the full width of its column.
        w.LegCourse = 359.9f;
        w.Delay = 30000;
        w.Text = note;
    }
    WaypointCount = 3;
    NavRecord.Sog = 12.5f;
    NavRecord.Cog = 359.9f;

    form->btnPrintRt->click();
    TDlgFileEdit* d = DlgFileEdit;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isVisible());
    ASSERT_GE(d->Lines().size(), 10);
    // Lets pending layout and resize events run, so that the widths measured below are final.
    QCoreApplication::processEvents();
    const QFontMetrics metrics(d->Memo->font());
    // The document keeps a margin on both sides inside the viewport, so the text has that much
    // less room.
    const int room = d->Memo->viewport()->width() - 2 * static_cast<int>(d->Memo->document()->documentMargin());
    for (const QString& line : d->Lines()) EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString();
    // The dialog may not win the room by growing wider than the screen.
    EXPECT_LE(d->frameGeometry().width(), d->screen()->availableGeometry().width());
    d->hide();
    // The route is global state, so it is put back for the tests that follow.
    ClearWaypointTable();
    RouteId = 0;
    RouteMode = 0;
}

TEST_F(LogPage, ScreenshotIsAJpegOfTheWholeScreen)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0: 115 is 2015 and 2 is March. The name is
    // year, month, day, hour, minute and second with two digits each, so 14:30:05 ends it as
    // 143005.
    t.tm_year = 115;
    t.tm_mon = 2;
    t.tm_mday = 12;
    t.tm_hour = 14;
    t.tm_min = 30;
    t.tm_sec = 5;
    EXPECT_EQ(ScreenshotName(t), "150312143005");
    ASSERT_TRUE(SaveScreenshot(ScreenshotName(t)));
    const fs::path shot = ScreensFolder / "150312143005.jpg";
    ASSERT_TRUE(fs::exists(shot));
    // The bytes with which a JPEG file begins.
    EXPECT_EQ(Read(shot).substr(0, 3), "\xFF\xD8\xFF");
    // A name that leads out of the screenshots folder is refused.
    EXPECT_FALSE(SaveScreenshot("../outside"));

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Qt gives the geometry in logical pixels while the picture holds physical ones: 800 x 600 at
    // a ratio of 2 would be a picture of 1600 x 1200.
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    std::string decoded;
    // The skip affects just the size check; the checks above have already run by then.
    if (RunTool({python, "-c", "import PIL"}) != 0) GTEST_SKIP() << "Python's PIL is not installed";
    // Opening reads little more than the file's header; load() decodes the whole picture, so a
    // damaged file fails too.
    ASSERT_EQ(RunTool({python, "-c", "import sys; from PIL import Image; i = Image.open(sys.argv[1]); i.load(); print(i.format, i.size[0], i.size[1])",
                       shot.string()},
                      &decoded),
              0);
    EXPECT_EQ(decoded, "JPEG " + std::to_string(size.width()) + " " + std::to_string(size.height()) + "\n");
}

TEST_F(LogPage, TheBrowserOpensOnlyTheScreensFoldersPictures)
{
    // The contents are no real picture. What decides is the extension, the place and the kind of
    // file, not the bytes inside.
    Write(ScreensFolder / "150312143005.jpg", "picture");
    Write(ScreensFolder / "150312143006.JPEG", "picture");
    Write(ScreensFolder / "notes.txt", "text");
    Write(LogFolder / "elsewhere.jpg", "picture");
    fs::create_directories(ScreensFolder / "sub");
    Write(ScreensFolder / "sub" / "deeper.jpg", "picture");
    // The link lies in the right folder with the right extension but leads to a file outside, so
    // it must not open.
    fs::create_symlink(LogFolder / "elsewhere.jpg", ScreensFolder / "link.jpg");
    fs::create_directories(ScreensFolder / "folder.jpg");
    struct Case {
        fs::path file;
        bool opens;
    };
    // Two entries open and seven are refused, which gives the two counts at the end. The path
    // through ".." begins with the screenshots folder and still leaves it, so comparing the
    // beginning of the path would not be enough.
    const Case cases[] = {
        {ScreensFolder / "150312143005.jpg", true}, {ScreensFolder / "150312143006.JPEG", true},
        {ScreensFolder / "notes.txt", false},       {LogFolder / "elsewhere.jpg", false},
        {ScreensFolder / "sub" / "deeper.jpg", false}, {ScreensFolder / "link.jpg", false},
        {ScreensFolder / "folder.jpg", false},      {ScreensFolder / ".." / "Log" / "elsewhere.jpg", false},
        {ScreensFolder / "missing.jpg", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsScreenshotFile(c.file), c.opens) << c.file;

    QStringList opened;
    // Records the file instead of starting a viewer.
    form->openPicture = [&](const QString& f) { opened << f; };
    for (const auto& c : cases) {
        // Replaced in each round, as it answers with the current case. The chooser must be offered
        // the screenshots folder whatever is picked in the end.
        form->chooseScreenshot = [&](const QString& folder) {
            EXPECT_EQ(folder, QString::fromStdString(ScreensFolder.string()));
            return QString::fromStdString(c.file.string());
        };
        form->btnScreenshotsClick(nullptr);
    }
    EXPECT_EQ(opened.size(), 2);
    // Each refused choice brings exactly one message: 9 cases less the 2 that open.
    EXPECT_EQ(boxes.boxes.size(), 7u);
}

// Where the program lies in a folder named with letters beyond ASCII, the browser starts in its
// screenshots folder and opens the screenshot chosen there.
TEST_F(LogPage, TheBrowserOpensScreenshotsOfAFolderNamedBeyondAscii)
{
    // Changed after the fixture's set-up, so the handler has to take the folder from the global at
    // the click.
    ScreensFolder = ProgramFolder / "Skjermbilder p\u00E5 broen";
    fs::create_directories(ScreensFolder);
    const fs::path shot = ScreensFolder / "150312143005.jpg";
    Write(shot, "picture");
    QString started;
    QStringList opened;
    form->chooseScreenshot = [&](const QString& folder) {
        started = folder;
        return QString::fromStdString(shot.string());
    };
    form->openPicture = [&](const QString& f) { opened << f; };
    form->btnScreenshotsClick(nullptr);
    EXPECT_EQ(started, QString::fromStdString(ScreensFolder.string()));
    EXPECT_EQ(opened, QStringList{QString::fromStdString(shot.string())});
    // The text behind << is evaluated only when the check fails, that is when there is a first box
    // to show.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
}

// A screenshot that cannot be written names its folder as the user reads it (the boxes take
// Windows-1252 text).
TEST_F(LogPage, AScreenshotThatCannotBeSavedNamesItsFolderBeyondAscii)
{
    ScreensFolder = ProgramFolder / "Skjermbilder p\u00E5 broen";  // not made
    form->ScreenshotKeyPressed();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The letter takes two bytes in the UTF-8 path (C3 A5) but has to arrive in the box as the
    // single byte E5.
    EXPECT_NE(boxes.boxes.front().text.find("Skjermbilder p\xE5 broen."), std::string::npos) << boxes.boxes.front().text;
}

// --- the log's controls ------------------------------------------------------------------------------

TEST_F(LogPage, IntervalAndDayOfTheLog)
{
    // No tick runs in this test, so the two time globals are set by hand from the fake clock.
    LocalTime = CurrentClock().LocalTimeOf(clock.now);
    NowSeconds = clock.now;
    form->cbLogInterval->setCurrentIndex(3);
    // The handler is called directly. Index 3 stands for 60 seconds, and the next line falls due
    // one second after the interval: now + 61.
    form->cbLogIntervalChange(nullptr);
    EXPECT_EQ(SetupImage.Params.LogInterval, 3);
    EXPECT_EQ(LogIntervalSeconds, 60);
    EXPECT_EQ(NextLogTime, clock.now + 61);
    // No handler is called here; ticking the box must reach the settings through its own signal.
    form->ckLogActive->setChecked(true);
    EXPECT_EQ(SetupImage.Params.LogActive, 1);

    form->dtLogDate->setDate(QDate(2005, 6, 12));
    form->dtLogDateChange(nullptr);
    // The day chosen has no log file yet, so there is nothing to open.
    EXPECT_FALSE(form->btnLogLog->isEnabled());
    // B0 is the degree sign in Windows-1252. The literal is split after it because the digits that
    // follow would be read as part of the hex escape.
    Write(LogFolder / "050612.txt", "050612 1430  59\xB0" "05.123'N 010\xB0" "38.456'E   6.2 kt  123.4\xB0\r\n");
    form->dtLogDateChange(nullptr);
    EXPECT_TRUE(form->btnLogLog->isEnabled());
    EXPECT_TRUE(form->btnLogRoute->isEnabled());

    // While a route is being drawn the button must leave the waypoints alone; with no route
    // active, the same click turns the one log line into one waypoint.
    RouteMode = kRouteModeDrawing;
    form->btnLogRouteClick(nullptr);
    EXPECT_EQ(WaypointCount, 0) << "not while a route is drawn";
    RouteMode = kRouteModeNone;
    form->btnLogRouteClick(nullptr);
    EXPECT_EQ(WaypointCount, 1);
    EXPECT_EQ(RouteStartRequest, 1);

    form->btnLogLogClick(nullptr);
    ASSERT_NE(DlgFileEdit, nullptr);
    EXPECT_TRUE(DlgFileEdit->isVisible());
    EXPECT_EQ(DlgFileEdit->FilePath(), LogFolder / "050612.txt");
}

TEST_F(LogPage, OwnShipLogIsWrittenByTheHousekeepingTick)
{
    SetupImage.Params.LogActive = 1;
    LogIntervalSeconds = 60;
    NavRecord.Latitude = 59.5;
    NavRecord.Longitude = 10.5;
    OwnShipPos = {deg2nrm(10.5), deg2nrm(59.5)};
    // A date edit signals real changes only. Going to the 11th first makes sure that choosing the
    // 12th is one, so the buttons are set for a day without a log.
    form->dtLogDate->setDate(QDate(2005, 6, 11));
    form->dtLogDate->setDate(QDate(2005, 6, 12));  // today, no log yet
    ASSERT_FALSE(form->btnLogLog->isEnabled());
    // Ticks at 10:30:01 and 10:30:02. With an interval of 60 seconds the second must not add
    // another line, hence the single line break counted below.
    Second(2);
    const std::string log = Read(LogFolder / "050612.txt");
    EXPECT_EQ(log.substr(0, 13), "050612 1030  ");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    // The day shown got its log: it can be opened at once, without choosing the day anew.
    EXPECT_TRUE(form->btnLogLog->isEnabled());
    EXPECT_TRUE(form->btnLogRoute->isEnabled());
}

TEST_F(LogPage, NoOwnShipLineBeforeAPositionIsReceived)
{
    SetupImage.Params.LogActive = 1;
    LogIntervalSeconds = 60;
    // A time of 0 is long past, so the interval cannot be the reason that no line is written.
    NextLogTime = 0;
    LastLogPosition = {};
    OwnShipPos = {deg2nrm(10.5), deg2nrm(59.5)};  // kept from the last run
    // The position of the receiver is still zero while OwnShipPos holds an old one; the old one
    // must not get into the log as if it were a fix.
    NavRecord.Latitude = NavRecord.Longitude = 0.0;
    TargetsEnabled = 0;
    Second(2);
    EXPECT_FALSE(fs::exists(LogFolder / "050612.txt")) << Read(LogFolder / "050612.txt");

    TargetsEnabled = 1;  // the first fix
    NavRecord.Latitude = 59.5;
    NavRecord.Longitude = 10.5;
    // Takes the clock from 10:30:02 to 10:31:02. One line falls in this stretch, and it carries
    // the minute 1031.
    Second(60);
    const std::string log = Read(LogFolder / "050612.txt");
    // 59.5 degrees is written as 59 degrees 30.000 minutes. The 31 characters compared end with
    // the first two digits of the longitude's minutes.
    EXPECT_EQ(log.substr(0, 31), "050612 1031  59\xB0" "30.000'N 010\xB0" "30");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// --- the replay ----------------------------------------------------------------------------------------

std::string Record(uint16_t minute, uint32_t id, double lon, double lat, uint16_t sog = 50, uint16_t cog = 900)
{
    // The minute counts from midnight: 617 is 10 x 60 + 17, so 10:17. The result is the bytes of
    // one record, and a day's file is such records put one after another.
    const auto b = EncodeReplayRecord({minute, id, deg2nrm(lon), deg2nrm(lat), sog, cog, 900});
    return std::string(b.begin(), b.end());
}

TEST_F(LogPage, ReplayButtonEntersAndLeavesReplayMode)
{
    // A live target with a watch zone, so that entering replay has something to clear.
    TargetTable[3].TargetId = 257000001;
    TargetTable[3].AisDynamic.Mmsi = 257000001;
    TargetTable[3].WatchZone1 = 9;
    // Put down before its handler runs, the state a user's click would leave it in.
    form->btnReplay->SetDown(true);
    form->btnReplayClick(nullptr);
    // An id of -1 marks the slot as empty. Live targets have to go, or they would mix with the
    // recorded ones.
    EXPECT_EQ(TargetTable[3].TargetId, -1);
    EXPECT_EQ(TargetTable[3].WatchZone1, 0);
    EXPECT_EQ(ReplayRunning, 1);
    ASSERT_NE(ReplayDlg, nullptr);
    EXPECT_TRUE(ReplayDlg->isVisible());
    // The live heading is blanked, as it would not belong to the recorded positions.
    EXPECT_EQ(form->txHDT->text(), "---    ");
    EXPECT_TRUE(form->btnAisLog->isEnabled());
    // Losing the live targets is itself written to the AIS log, so that log can be opened even if
    // it was empty before.
    EXPECT_NE(Read(LogFolder / "ais.log").find("All target info lost !!\r\n"), std::string::npos);

    // Hiding the dialog leaves replay mode.
    ReplayDlg->hide();
    EXPECT_FALSE(form->btnReplay->Down());
    EXPECT_EQ(ReplayRunning, 0);
}

TEST_F(LogPage, ARecordedDayIsPlayedByTheHousekeepingTick)
{
    // Three recorded minutes: 10:17 with the own ship and two vessels, 10:18 with one vessel,
    // 10:19 with the own ship alone. The ship moves 0.01 degrees a minute, so its longitude tells
    // which minute was played last.
    Write(ReplayFolder / "050612.rpl",
          Record(617, ReplayOwnShipId, 10.5, 59.5) + Record(617, 257000001, 10.6, 59.6) + Record(617, 257000002, 10.4, 59.4) +
              Record(618, ReplayOwnShipId, 10.51, 59.5) + Record(618, 257000001, 10.61, 59.6) +
              Record(619, ReplayOwnShipId, 10.52, 59.5));
    form->btnReplay->SetDown(true);
    form->btnReplayClick(nullptr);
    TReplayDlg* d = ReplayDlg;
    d->dtDate->setDate(QDate(2005, 6, 12));
    // Earlier than the first record on purpose: showing the positions moves the time on to 10:17,
    // the first recorded minute.
    d->dtTime->setTime(QTime(10, 15));
    EXPECT_FALSE(d->btnSpd->isEnabled());
    Key(d->btnStart, Qt::Key_Return);  // "Show positions"
    EXPECT_NEAR(NavRecord.Longitude, 10.5, 1e-6);
    EXPECT_EQ(d->dtTime->time(), QTime(10, 17));
    EXPECT_EQ(form->TimeLabel->text(), "12.06.05  10:17");
    EXPECT_TRUE(d->btnSpd->isEnabled());
    EXPECT_FALSE(d->Playing);
    int vessels = 0;
    // The own ship's record goes to NavRecord and takes no slot, so two vessels are counted out of
    // three records.
    for (int i = 0; i < kTargetSlotCount; ++i) vessels += TargetTable[static_cast<size_t>(i)].TargetId > 0 ? 1 : 0;
    EXPECT_EQ(vessels, 2);

    // Paused: the ticks play nothing and the targets do not age.
    Second(70);
    EXPECT_NEAR(NavRecord.Longitude, 10.5, 1e-6);

    d->tbSpd->setValue(10);  // x 60: a recorded minute every tick
    EXPECT_EQ(d->edSpd->text(), " x 60");
    // Space on the play button starts it. From here on positions cannot be chosen anew until play
    // stops.
    Key(d->btnSpd, Qt::Key_Space);
    EXPECT_TRUE(d->Playing);
    EXPECT_FALSE(d->btnStart->isEnabled());
    // One tick at x 60 plays one recorded minute, 10:17 to 10:18.
    Second();
    EXPECT_NEAR(NavRecord.Longitude, 10.51, 1e-6);
    EXPECT_EQ(form->TimeLabel->text(), "12.06.05  10:18");
    // The vessel is looked up by its id, as the slot it was given is not fixed.
    for (int i = 0; i < kTargetSlotCount; ++i) {
        const TTargetRecord& t = TargetTable[static_cast<size_t>(i)];
        if (t.TargetId == 257000001) EXPECT_EQ(t.Pos.x, deg2nrm(10.61));
    }
    // The last minute, then the end of the day closes the replay.
    Second();
    EXPECT_NEAR(NavRecord.Longitude, 10.52, 1e-6);
    EXPECT_FALSE(d->Playing);
    EXPECT_FALSE(d->btnSpd->isEnabled());
    EXPECT_FALSE(ReplayFileOpen());
    EXPECT_TRUE(form->btnReplay->Down()) << "replay mode stays until the button goes up";

    // A day without a file leaves the player idle.
    d->dtDate->setDate(QDate(2005, 6, 13));
    d->btnStartClick();
    EXPECT_FALSE(d->btnSpd->isEnabled());
}

TEST_F(LogPage, ChoosingAnotherTimeWaitsForShowPositions)
{
    // The gap between 10:17 and 10:20 lets the test choose a time, 10:19, that has no record of
    // its own.
    Write(ReplayFolder / "050612.rpl", Record(617, ReplayOwnShipId, 10.5, 59.5) + Record(620, ReplayOwnShipId, 10.6, 59.5));
    form->btnReplay->SetDown(true);
    form->btnReplayClick(nullptr);
    TReplayDlg* d = ReplayDlg;
    d->dtDate->setDate(QDate(2005, 6, 12));
    d->dtTime->setTime(QTime(10, 0));
    d->btnStartClick();
    ASSERT_TRUE(d->btnSpd->isEnabled());
    // A new time makes the positions on the chart out of date, so play is switched off until they
    // are shown again.
    d->dtTime->setTime(QTime(10, 19));
    EXPECT_FALSE(d->btnSpd->isEnabled());
    Key(d->dtTime, Qt::Key_Space);
    EXPECT_FALSE(d->Playing) << "space does nothing while play is not possible";
}

// --- the AIS vessel browser ------------------------------------------------------------------------

TEST_F(LogPage, VesselBrowserShowsTheVesselAndReplaysItsDay)
{
    // The vessel file is created here in the replay folder, as the browser needs it open to find
    // any vessel.
    ASSERT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
    ASSERT_EQ(CtreeStd().CreateFileSet(AisInfoFileDef(ReplayFolder, false)), kIsamOk);
    TAisInfoRecord r;
    r.Static.Mmsi = 257000001;
    // Short on purpose: the browser fills the number up with zeros to nine digits.
    r.Static.Imo = 42;
    std::snprintf(r.Static.Name, sizeof r.Static.Name, "NORDLYS");
    std::snprintf(r.Static.CallSign, sizeof r.Static.CallSign, "LLAB");
    // The replay opened from the browser takes its day and hour from this time, so it matches
    // minute 617 in the file below.
    r.Static.TimeRecorded = 1118571420;  // 12 June 2005 10:17
    const auto bytes = EncodeAisInfoRecord(r);
    ASSERT_EQ(CtreeStd().AddRecord(kAisInfoDataFile, bytes.data(), bytes.size()), kIsamOk);
    NowSeconds = clock.now;
    Write(ReplayFolder / "050612.rpl", Record(617, ReplayOwnShipId, 10.5, 59.5) + Record(617, 257000001, 10.6, 59.6) +
                                           Record(618, ReplayOwnShipId, 10.5, 59.5));

    form->btnAisDb->SetDown(true);
    form->btnAisDbClick(nullptr);
    ASSERT_NE(AisDbDlg, nullptr);
    TAisDbDlg* d = AisDbDlg;
    EXPECT_TRUE(d->isVisible());
    // Up fetches a vessel, the only one on file, and fills the fields. It also makes that vessel
    // the one the replay follows.
    Key(d->edName, Qt::Key_Up);
    EXPECT_EQ(d->edName->text(), "NORDLYS");
    EXPECT_EQ(d->edMmsi->text(), "257000001");
    EXPECT_EQ(d->edImo->text(), "000000042");
    EXPECT_EQ(d->edCall->text(), "LLAB");
    EXPECT_EQ(ReplayFollowMmsi, 257000001u);
    EXPECT_TRUE(d->NewSearch) << "a key in a field marks a search from the fields";

    // Left from the name field goes to the call sign, right from there back to the name.
    QApplication::setActiveWindow(d);
    d->edName->setFocus();
    d->FormKeyDown(Qt::Key_Left, d->edName);
    EXPECT_EQ(d->KeyNumber, kAisInfoCallSignKey);

    ReplayDlgForm();  // its hooks first, so the test's follows them
    bool followed = false;
    // The earlier hook is kept and called from the new one, so the chart goes on following as
    // before while the test takes note.
    const auto follow = TheReplayHooks.followVessel;
    TheReplayHooks.followVessel = [&](GeoPoint p) {
        followed = true;
        // The earlier hook may be unset, and calling an empty std::function throws.
        if (follow) follow(p);
    };
    // Goes from the vessel to its recorded day: the replay button goes down and the replay dialog
    // takes the vessel's date and hour.
    d->btnShowClick();
    EXPECT_TRUE(form->btnReplay->Down());
    ASSERT_NE(ReplayDlg, nullptr);
    EXPECT_EQ(ReplayDlg->dtDate->date(), QDate(2005, 6, 12));
    EXPECT_EQ(ReplayDlg->dtTime->time().hour(), 10);
    EXPECT_TRUE(followed) << "the chart centres on the vessel when it first plays";

    d->hide();
    EXPECT_FALSE(form->btnAisDb->Down());
    // Closes the vessel file, so that a later test can set up its own.
    CtreeStd().CloseISAM();
}

}  // namespace
