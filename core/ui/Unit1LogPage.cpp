// The main window's Log page: the own-ship log and its interval, a day's log shown or followed as
// a route, the replay of recorded days, the AIS vessel database and watch-zone log, the screenshot
// browser and key; and the ticks' log and replay steps.
#include "core/ui/Unit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <cstdio>
#include <system_error>

#include "chart/MapView.h"
#include "core/AlarmState.h"
#include "core/LogRoute.h"
#include "core/MainTick.h"
#include "core/ProgramClock.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/DlgFileEdit.h"
#include "core/ui/Screenshots.h"
#include "navinput/ComPorts.h"
#include "navinput/Logs.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/Replay.h"
#include "navinput/ui/AisDbDlg.h"
#include "navinput/ui/ReplayDlg.h"
#include "platform/os/Clock.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"
#include "userdata/Backup.h"
#include "userdata/ObjectStore.h"
#include "userdata/WaypointTable.h"

namespace fs = std::filesystem;

namespace {

QString PathText(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

void TForm1::ConnectLogPage()
{
    // The handlers take the sender as an argument, so each lambda passes its own control and code
    // can call the same handler directly.
    connect(ckLogActive, &QCheckBox::toggled, this, [this] { ckLogActiveClick(ckLogActive); });
    // Qt emits activated for a choice made by the user and not for an index set in code, so
    // filling the box from the settings does not run the handler.
    connect(cbLogInterval, &QComboBox::activated, this, [this] { cbLogIntervalChange(cbLogInterval); });
    connect(dtLogDate, &QDateEdit::dateChanged, this, [this] { dtLogDateChange(dtLogDate); });
    connect(btnLogLog, &QPushButton::clicked, this, [this] { btnLogLogClick(btnLogLog); });
    connect(btnLogRoute, &QPushButton::clicked, this, [this] { btnLogRouteClick(btnLogRoute); });
    connect(btnReplay, &QToolButton::clicked, this, [this] { btnReplayClick(btnReplay); });
    connect(btnAisDb, &QToolButton::clicked, this, [this] { btnAisDbClick(btnAisDb); });
    connect(btnAisLog, &QToolButton::clicked, this, [this] { btnAisLogClick(btnAisLog); });
    connect(btnScreenshots, &QPushButton::clicked, this, [this] { btnScreenshotsClick(btnScreenshots); });
    connect(btnPrintRt, &QToolButton::clicked, this, [this] { btnPrintRtClick(btnPrintRt); });

    InstallWatchZoneLogWriter();
    // The hooks outlive no window: they reach the main window through Form1.
    AisLogCreatedHook = [] {
        if (Form1) Form1->btnAisLog->setEnabled(true);
    };
    // A log file that has just come into being may be the one of the day on show. Running the date
    // handler again tests for the file and enables the two log buttons.
    OwnShipLogCreatedHook = [] {
        if (Form1) Form1->dtLogDateChange(Form1->dtLogDate);
    };
    InstallBackupTransferRunner();
    // The pointer goes 60 pixels right of and 55 below ChartCentrePoint. The point is mapped to
    // global coordinates because QCursor::setPos counts from the screen and not from the chart
    // box.
    TheBackupHooks.movePointer = [] {
        if (Form1)
            QCursor::setPos(Form1->CM93->mapToGlobal(QPoint(Form1->ChartCentrePoint.x + 60, Form1->ChartCentrePoint.y + 55)));
    };
    // Centre and zoom level are set before ApplyChartScale, and the magnification goes on top of
    // the scale that gives. ScaleDenominator is multiplied last and its fraction cut off: 50000
    // with a magnification of 1.5 becomes 75000, which is also the number the zoom panel shows.
    TheBackupHooks.applyChartView = [](const TTransferChartView& view) {
        if (!Form1 || !MainMapView) return;
        MainMapView->SetCenter(&view.centre);
        Form1->ZoomLevel = view.zoomLevel;
        Form1->ApplyChartScale();
        if (MainMapView->SetMagnification(view.magnification, view.magnification)) Form1->RedrawChart(true);
        Form1->ScaleDenominator = static_cast<int32_t>(Form1->ScaleDenominator * static_cast<double>(view.magnification));
        Form1->ZoomPanel->SetCaption(QString::number(Form1->ScaleDenominator));
    };
    ScreenshotKey = new TScreenshotKey(this, [this] { ScreenshotKeyPressed(); });
    // The page's dialogs exist from the start, so the language load reaches them.
    if (!DlgFileEdit) DlgFileEdit = new TDlgFileEdit(this);
    if (!ReplayDlg) ReplayDlg = new TReplayDlg(this);
    if (!AisDbDlg) AisDbDlg = new TAisDbDlg(this);
}

void TForm1::ckLogActiveClick(QObject*) { SetupImage.Params.LogActive = ckLogActive->isChecked() ? 1 : 0; }

void TForm1::cbLogIntervalChange(QObject*)
{
    // Before the chart is ready the stored interval stays as it is.
    if (!ChartReady) return;
    SetupImage.Params.LogInterval = cbLogInterval->currentIndex();
    // LogIntervalSeconds has to hold the new value before ComputeNextLogTime runs, or the next
    // entry would still be due by the old interval.
    LogIntervalSeconds = LogIntervalOfIndex(cbLogInterval->currentIndex());
    ComputeNextLogTime();
}

// Sets LogFilePath, which the two log buttons work on, so it must run before either is clicked.
// The path takes the year in two digits: 2031 gives 31. Both buttons are enabled only if the file
// was there at this moment.
void TForm1::dtLogDateChange(QObject*)
{
    const QDate d = dtLogDate->date();
    LogFilePath = OwnShipLogPath(d.year() % 100, d.month(), d.day());
    // With the error code the test does not throw: a folder that is missing or cannot be read
    // counts as no log for that day.
    std::error_code ec;
    const bool exists = fs::is_regular_file(LogFilePath, ec);
    btnLogLog->setEnabled(exists);
    btnLogRoute->setEnabled(exists);
}

void TForm1::btnLogLogClick(QObject*) { DlgFileEditForm()->ShowFile(LogFilePath, 485, 400); }

void TForm1::btnLogRouteClick(QObject*)
{
    // A log is turned into a route only while no route is being drawn, edited or followed, since
    // it would take that route's place in the working state.
    if (RouteMode != kRouteModeNone) return;
    ReadLogAsRoute(LogFilePath);
}

// Runs on both presses of the button, in and out of replay. Either way targets, current track,
// tick count and alarm start afresh, so live and replayed data do not mix. The button's Down
// state, read once at the top, tells which way the switch goes.
void TForm1::btnReplayClick(QObject*)
{
    const bool down = btnReplay->Down();
    // Written while the targets are still in the table, before FreeAllTargets empties it. Going
    // back to live data writes no such event.
    if (down) WriteAisEventLog(-1, aeAllLost);
    FreeAllTargets();
    ClearCurrentTrack();
    ReplayRunning = down ? 1 : 0;
    ReplayTickCount = 0;
    TReplayDlg* dialog = ReplayDlgForm();
    dialog->setVisible(down);
    txHDT->setText("---    ");
    AlarmActive = 0;
    // Keeps the fix counter as it stood at the switch, so that later fixes can be told from
    // earlier ones.
    ReplayFixMark = NavRecord.FixCounter;
    if (!down) dialog->CloseReplay();
    if (RecordingTrackId != 0) btnTrackClick(btnTrack);
}

void TForm1::btnAisDbClick(QObject*) { AisDbDlgForm()->setVisible(btnAisDb->Down()); }

void TForm1::btnAisLogClick(QObject*)
{
    // The AIS log, the own-ship log and the route report share one dialog. Releasing this button
    // therefore hides it whatever file it shows, and the pointer is tested so that a dialog that
    // does not exist is left alone.
    if (btnAisLog->Down()) DlgFileEditForm()->ShowFile(LogFolder / "ais.log", 915, 600);
    else if (DlgFileEdit) DlgFileEdit->hide();
}

void TForm1::btnScreenshotsClick(QObject*)
{
    const QString folder = PathText(ScreensFolder);
    // A chooser that has been set stands in for the file dialog. Both give an empty string when
    // the user cancels, which ends the click without a message.
    const QString chosen = chooseScreenshot ? chooseScreenshot(folder)
                                            : QFileDialog::getOpenFileName(this, QString(), folder, "Screenshots (*.jpg *.jpeg)");
    if (chosen.isEmpty()) return;
    const fs::path file(chosen.toStdString());
    // The file dialog starts in the screenshot folder but lets the user go elsewhere or type a
    // name, so the choice is tested before it is opened.
    if (!IsScreenshotFile(file)) {
        ShowMessageBox("Only the screenshots of the folder " + Utf8ToCp1252(ScreensFolder.string()) + " are opened here.",
                       "Screenshots", MB_ICONEXCLAMATION | MB_TASKMODAL);
        return;
    }
    if (openPicture) openPicture(chosen);
    else QDesktopServices::openUrl(QUrl::fromLocalFile(chosen));
}

void TForm1::btnPrintRtClick(QObject*)
{
    // When the report cannot be written nothing is opened, so a route.txt from an earlier route is
    // not shown as the present one.
    if (!WriteRouteReport()) return;
    // Its lines are columns: the dialog takes the width they need.
    TDlgFileEdit* report = DlgFileEditForm();
    report->ShowFile(LogFolder / "route.txt", 460, 400);
    report->WidenToLongestLine();
}

void TForm1::ScreenshotKeyPressed()
{
    // The clock is read once and the file name made from that one reading, in local time.
    const std::time_t now = CurrentClock().Now();
    const std::tm local = CurrentClock().LocalTimeOf(now);
    if (!SaveScreenshot(ScreenshotName(local)))
        ShowMessageBox("The screenshot could not be saved in " + Utf8ToCp1252(ScreensFolder.string()) + ".", "Screenshot",
                       MB_ICONSTOP | MB_TASKMODAL);
}

// Can be asked before the replay dialog exists: without a dialog nothing is playing.
bool TForm1::ReplayPlaying() const { return ReplayDlg && ReplayDlg->Playing; }

// The own-ship log comes first, then either one frame is recorded or one is played, as the replay
// button decides. Data being replayed is thus not recorded a second time, and a replay slave
// records nothing.
void TForm1::LogAndReplayStep()
{
    Trace("OwnShipLog");
    OwnShipLogStep();
    Trace("Replay");
    if (!btnReplay->Down()) {
        if (TargetsEnabled && !ReplaySlave) WriteReplayFrame();
    } else {
        ReplayDlgForm()->ReplayTick();
    }
}

double TForm1::ReplayDeadReckoning()
{
    const TReplayDlg* d = ReplayDlg;
    if (!btnReplay->Down() || !d || !d->Playing || !d->ckDR->isChecked() || ReplayTickCount >= d->TicksPerMinute - 1 ||
        TargetUpdateFlag)
        return 0.0;
    Trace("ReplayDeadReckoning");
    const double seconds = d->SecondsPerTick;
    // In a GeoPoint x is the longitude and y the latitude. The result is written back to
    // NavRecord, so the next call goes on from the moved position and the steps add up.
    const GeoPoint fix{deg2nrm(NavRecord.Longitude), deg2nrm(NavRecord.Latitude)};
    const GeoPoint moved = DeadReckon(fix, NavRecord.Cog, NavRecord.Sog, seconds);
    NavRecord.Longitude = nrm2deg(moved.x);
    NavRecord.Latitude = nrm2deg(moved.y);
    return seconds;
}

void TForm1::ImportPendingList()
{
    // A list another program left for us goes into data folder A, whose objects are then shown.
    if (!ckDb[0]->isChecked()) return;
    const fs::path list = ProgramFolder / "data" / "marvvts.lst";
    std::error_code ec;
    // A missing list is the normal case and ends the call before any button or chart is touched.
    if (!fs::is_regular_file(list, ec)) return;
    Trace("ImportPendingList");
    SymbolBtn->SetDown(true);
    TrackBtn->SetDown(true);
    TBackupRun run;
    run.file = list;
    run.tracks = run.routes = run.symbols = run.lines = true;
    RunBackupTransfer(run);
    // Removed after the transfer, so the next call does not bring the same objects in again.
    fs::remove(list, ec);
    RepaintChart(TChartRepaint::Overlay);
}
