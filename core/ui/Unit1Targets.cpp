// The Target page (display limits of the AIS and ARPA targets, the CPA warning) and the controls of
// the side panel and the floating panels that change settings or state: depth recording, track
// recording, the GPS panel, the mini chart's speed, the ETA read-outs, the dead reckoning and the
// symbol picker.
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

#include "chart/MapView.h"
#include "chart/ui/OverlayPainters.h"
#include "core/AlarmState.h"
#include "core/Language.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ToolPalettes.h"
#include "core/ToolSettings.h"
#include "core/ui/ChartInputHooks.h"
#include "core/ui/Controls.h"
#include "core/ui/ToolImages.h"
#include "core/ui/Unit1.h"
#include "navinput/ComPorts.h"
#include "navinput/DepthGrid.h"
#include "navinput/NavInputHooks.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/SentenceHandlers.h"
#include "navinput/ui/PositionDlg.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"
#include "userdata/ObjectStore.h"
#include "userdata/RouteMonitor.h"
#include "userdata/WaypointTable.h"

namespace {

QString Shown(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

TSetupParams& Params() { return SetupImage.Params; }

uint8_t State(const QAbstractButton* box) { return box->isChecked() ? 1 : 0; }

constexpr uint32_t kDatabaseFolderF = 32;  // DatabaseSelect bit of data folder F

// Runs an action for a press of the left button on any of the watched controls, and takes the
// press, so that it does not go on to the panel around the control as a second click.
class TClickFilter : public QObject {
public:
    TClickFilter(QObject* parent, std::function<void(QObject*)> action) : QObject(parent), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            action_(watched);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QObject*)> action_;
};

}  // namespace

// --- Target page -------------------------------------------------------------------------------------

void TForm1::cmbAisRangeChange(QObject*)
{
    const int item = cmbAisRange->currentIndex();
    const auto range = AisRangeOf(item);
    if (!range) return;
    Params().AisRangeIndex = static_cast<int16_t>(item);
    Params().AisRange = *range;
    // Without a range limit the trails of every target would fill the chart.
    const bool noLimit = item == kAisRangeNoLimitItem;
    if (noLimit) ckAisTracks->setChecked(false);
    ckAisTracks->setEnabled(!noLimit);
}

void TForm1::cmbAisTrackChange(QObject*)
{
    const int item = cmbAisTrack->currentIndex();
    const auto trail = AisTrailOf(item);
    if (!trail) return;
    TSetupParams& p = Params();
    p.AisTrackIndex = static_cast<int16_t>(item);
    p.AisTrackExtra = 0;
    p.AisTrackMinutes = trail->Minutes;
    p.AisTrackExtra = trail->Extra;
    SettingsApplyCountdown = 1;
}

void TForm1::ckAisTracksClick(QObject*)
{
    Params().AisTracks = State(ckAisTracks);
    SettingsApplyCountdown = 1;
}

void TForm1::ckAisNamesClick(QObject*) { Params().AisNames = State(ckAisNames); }

void TForm1::udCpaDistChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction == TUpDown::None) return;
    Params().CpaDistance = static_cast<int16_t>(NewValue);
    edCpaDist->setText(Shown(TenthsNmText(NewValue)));
}

void TForm1::cmbCpaTimeChange(QObject*)
{
    const int item = cmbCpaTime->currentIndex();
    const auto minutes = CpaTimeOf(item);
    if (!minutes) return;
    Params().CpaTimeIndex = static_cast<int16_t>(item);
    Params().CpaTime = *minutes;
}

void TForm1::ckCpaShowClick(QObject*) { Params().CpaShow = State(ckCpaShow); }
void TForm1::ckAisWarningsClick(QObject*) { Params().AisWarnings = State(ckAisWarnings); }
void TForm1::ckAisMsgsClick(QObject*) { Params().AisMessages = State(ckAisMsgs); }

// --- depth and track recording -----------------------------------------------------------------------

// The data folder cannot change while soundings or the own track are being recorded into it: with
// depth recording on, folder F (the fishing folder) and the others exclude each other; a running
// track recording locks all six.
void TForm1::EnableDatabaseChoices()
{
    const TSetupParams& p = Params();
    const bool folderF = p.DatabaseSelect == kDatabaseFolderF;
    const bool trackRecording = RecordingTrackId != 0;
    for (int i = 0; i < 6; ++i) {
        const bool isF = i == 5;
        const bool allowed = !trackRecording && (!DepthRecordingOn || isF == folderF);
        ckDb[i]->setEnabled(allowed);
    }
}

void TForm1::cmbDepthSaveChange(QObject*)
{
    const int mode = cmbDepthSave->currentIndex();
    if (mode < 0 || mode > 3) return;
    Params().DepthSaveMode = mode;
    if (mode == 0) {
        DepthRecordingOn = 0;
        DepthTileChangedFlag = 1;  // the main tick stores the tile in work
    } else {
        DepthRecordingOn = 1;
    }
    EnableDatabaseChoices();
    // Off in the window colour; the recording modes stand out.
    if (mode == 0) {
        cmbDepthSave->setPalette(QPalette());
    } else {
        const QColor colour = mode == 1 ? QColor(255, 255, 0) : mode == 2 ? QColorOfRef(kWarningColour) : QColor(255, 0, 0);
        QPalette pal = cmbDepthSave->palette();
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window}) pal.setColor(role, colour);
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
            pal.setColor(role, Qt::black);
        cmbDepthSave->setPalette(pal);
    }
    if (!ToolBar1->isHidden()) ZoomPanel->update();
}

// The track button shows the recording: down, in the track's colour, with the stop caption.
void TForm1::ShowTrackRecording()
{
    const bool recording = RecordingTrackId != 0;
    if (recording) {
        const uint8_t colour = Params().TrackColour;
        QPalette pal = btnTrack->palette();
        pal.setColor(QPalette::ButtonText, QColorOfRef(ObjectColourTable[colour >= 1 && colour <= 6 ? colour - 1 : 0]));
        btnTrack->setPalette(pal);
    } else {
        btnTrack->setPalette(QPalette());
    }
    const std::string& caption = NoticeTexts[recording ? 39 : 38];
    btnTrack->setText(caption.empty() ? QString(recording ? "Stop" : "Start") : Shown(caption));
    btnTrack->SetDown(recording);
    EnableDatabaseChoices();
}

// --- side panel --------------------------------------------------------------------------------------

void TForm1::GpsPanelClick(QObject*)
{
    // Under way, a click on the read-outs brings the ship back into the automatic chart.
    if (NavRecord.Sog > 1.0f && !AutoBtn->Down()) {
        AutoBtn->SetDown(true);
        AutoExecute(nullptr);
    }
}

void TForm1::udMiniSpeedChangingEx(QObject*, int NewValue, int)
{
    Params().MiniChartSpeed = static_cast<int16_t>(NewValue);
    if (GroundingAlarm) ClearAlarm(TAlarmSource::Grounding);
    AreaWarning = 0;
}

void TForm1::pnETAClick(QObject*) { Params().EtaMode = Params().EtaMode ? 0 : 1; }

void TForm1::boxETAClick(QObject*)
{
    if (WaypointCount <= 0) return;
    const int32_t next = NextMarkedWaypoint();
    const int32_t last = WaypointCount - 1;
    if (next == last && next == NextStopWaypoint) {
        pnETAClick(pnETA);
        return;
    }
    // Successive clicks step the ETA from the next marked waypoint to the route's end.
    NextStopWaypoint = NextStopWaypoint != next ? next : last;
    RedrawRequest = 1;
}

void TForm1::csDRspdChange(QObject*)
{
    if (pnDR->isHidden()) return;
    NavRecord.Sog = static_cast<float>(csDRspd->value());
}

void TForm1::csDRcrsChange(QObject*)
{
    // The course wraps round: one step over 359 is 0, one below 0 is 359 (the change comes back here).
    const int course = csDRcrs->value();
    if (course > 359) {
        csDRcrs->setValue(0);
        return;
    }
    if (course < 0) {
        csDRcrs->setValue(359);
        return;
    }
    if (pnDR->isHidden()) return;
    NavRecord.Cog = static_cast<float>(course);
    OwnHeading = static_cast<float>(course);
}

void TForm1::SymbToolBtnClick(QObject* Sender)
{
    const auto* picked = qobject_cast<const TToolButton*>(Sender);
    if (!picked) return;
    const int image = picked->ImageIndex;
    const auto code = SymbolCodeOfImage(image);
    TSetupParams& p = Params();
    if (!code || p.SymbolButton > 16) return;
    TToolButton* target = SymbBar->Button(5 + p.SymbolButton);
    if (!target) return;
    const int tag = target->property("Tag").toInt();
    if (tag < 0 || tag > 16) return;
    target->ImageIndex = image;
    p.SymbolImages[static_cast<size_t>(tag)] = static_cast<uint8_t>(image);
    p.SymbolKind = *code;
    ShowSymbolButtonImages();
}

// --- connections ---------------------------------------------------------------------------------------

void TForm1::ConnectTargetHandlers()
{
    using Handler = void (TForm1::*)(QObject*);
    const auto onCheck = [this](QAbstractButton* box, Handler handler) {
        connect(box, &QAbstractButton::toggled, this, [this, box, handler] { (this->*handler)(box); });
    };
    const auto onChoice = [this](QComboBox* combo, Handler handler) {
        connect(combo, &QComboBox::activated, this, [this, combo, handler] { (this->*handler)(combo); });
    };

    onChoice(cmbAisRange, &TForm1::cmbAisRangeChange);
    onChoice(cmbAisTrack, &TForm1::cmbAisTrackChange);
    onCheck(ckAisTracks, &TForm1::ckAisTracksClick);
    onCheck(ckAisNames, &TForm1::ckAisNamesClick);
    connect(udCpaDist, &TUpDown::changingEx, this,
            [this](int position, int direction) { udCpaDistChangingEx(udCpaDist, position, direction); });
    onChoice(cmbCpaTime, &TForm1::cmbCpaTimeChange);
    onCheck(ckCpaShow, &TForm1::ckCpaShowClick);
    onCheck(ckAisWarnings, &TForm1::ckAisWarningsClick);
    onCheck(ckAisMsgs, &TForm1::ckAisMsgsClick);

    onChoice(cmbDepthSave, &TForm1::cmbDepthSaveChange);
    connect(udMiniSpeed, &TUpDown::changingEx, this,
            [this](int position, int direction) { udMiniSpeedChangingEx(udMiniSpeed, position, direction); });
    connect(csDRspd, &QSpinBox::valueChanged, this, [this] { csDRspdChange(csDRspd); });
    connect(csDRcrs, &QSpinBox::valueChanged, this, [this] { csDRcrsChange(csDRcrs); });
    // A bearing typed into the cross box turns the bearing line at once, not at the next fix.
    connect(edCross, &QLineEdit::textEdited, this, [this] {
        if (BearingBtn->Down()) RepaintChart(TChartRepaint::Dynamic);
    });

    // The GPS panel and each of its labels; the ETA box and its labels; the "To WP" frame.
    auto* gps = new TClickFilter(this, [this](QObject* sender) { GpsPanelClick(sender); });
    GpsPanel->installEventFilter(gps);
    for (QLabel* label : GpsPanel->findChildren<QLabel*>()) label->installEventFilter(gps);
    auto* eta = new TClickFilter(this, [this](QObject* sender) { pnETAClick(sender); });
    pnETA->installEventFilter(eta);
    for (QLabel* label : pnETA->findChildren<QLabel*>()) label->installEventFilter(eta);
    boxETA->installEventFilter(new TClickFilter(this, [this](QObject* sender) { boxETAClick(sender); }));

    for (QObject* child : SymbSelection->children())
        if (auto* button = qobject_cast<TToolButton*>(child))
            connect(button, &QAbstractButton::clicked, this, [this, button] { SymbToolBtnClick(button); });
}

// --- what the navigation input asks of the window ------------------------------------------------------

void TForm1::InstallNavInputHooks()
{
    NavInputHooks& h = TheNavInputHooks;
    // Targets are placed on the main chart as it is drawn now; before the chart view exists there is
    // no screen point and the target keeps the one it had.
    h.geoToScreen = [this](GeoPoint p) -> std::optional<ScreenPoint> {
        ScreenPoint screen{};
        if (!MainMapView || MainMapView->GeoToScreen(ChartRect, p, &screen) != 1) return std::nullopt;
        return screen;
    };
    // The gyro and the log feed the dead-reckoning controls; these move the ship only while the
    // dead-reckoning panel shows.
    h.setDeadReckoningCourse = [this](int degrees) { csDRcrs->setValue(degrees); };
    h.setDeadReckoningSpeed = [this](int knots) { csDRspd->setValue(knots); };
    h.chartRotation = [this] { return ChartRotation; };

    TChartInputHooks& c = ChartInputHooks;
    c.focusPositionDialog = [] {
        if (!PositionDlg || !PositionDlg->isVisible()) return;
        PositionDlg->raise();
        PositionDlg->activateWindow();
        PositionDlg->setFocus();
    };
    c.movePointer = [](QPoint at) { QCursor::setPos(at); };
}

void TForm1::RemoveNavInputHooks()
{
    NavInputHooks& h = TheNavInputHooks;
    h.geoToScreen = nullptr;
    h.setDeadReckoningCourse = nullptr;
    h.setDeadReckoningSpeed = nullptr;
    h.chartRotation = nullptr;
    ChartInputHooks.focusPositionDialog = nullptr;
    ChartInputHooks.movePointer = nullptr;
}

void TForm1::ShowAisSendNotice()
{
    // The box waits for the user; shown from inside the tick it would hold up the input until then.
    if (!AisSendNotice.Pending || aisNoticeOpen_) return;
    const TNoticeRequest notice = AisSendNotice;
    AisSendNotice.Pending = 0;
    aisNoticeOpen_ = true;
    QTimer::singleShot(0, this, [this, notice] {
        ShowMessageBox(notice.Text, notice.Caption, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
        aisNoticeOpen_ = false;
    });
}
