#include "core/ui/Unit1.h"

#include "core/AutoSoundings.h"
#include "navinput/ComOutThread.h"
#include "userdata/UserDatabase.h"
#include "userdata/DataTab.h"
#include "userdata/ui/SymbolStrip.h"
#include "navinput/ComPorts.h"
#include "navinput/ui/TcpInputClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "chart/ChartEngine.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/RadarManager2.h"
#include "core/Links.h"
#include "core/NavHelpers.h"
#include "core/RedrawRequests.h"
#include "core/OwnShipPosition.h"
#include "core/SaveSetup.h"
#include "core/SetupImage.h"
#include "core/SetupIni.h"
#include "core/Shutdown.h"
#include "core/Startup.h"
#include "core/ToolSettings.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/OffDlg.h"
#include "core/ui/SetupDefaultsView.h"
#include "core/ui/Splash.h"
#include "navinput/DeccaConverter.h"
#include "navinput/LoranConverter.h"
#include "navinput/NavInputHooks.h"
#include "platform/os/MessageBox.h"
#include "platform/os/Sound.h"
#include "platform/os/TextCodec.h"

namespace fs = std::filesystem;

TForm1* Form1 = nullptr;

namespace {

void SplashStatus(const char* text)
{
    if (frmSplash) frmSplash->SetStatus(QString::fromLatin1(text));
}

StartupEnvironment ReadScreens()
{
    StartupEnvironment env;
    const QList<QScreen*> screens = QGuiApplication::screens();
    env.monitorCount = static_cast<int>(screens.size());
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        env.screenWidth = primary->geometry().width();
        env.screenHeight = primary->geometry().height();
        const QRect v = primary->virtualGeometry();
        env.virtualScreen = {v.left(), v.top(), v.width(), v.height()};
    }
    return env;
}

// Date-times in the settings are days since 30 December 1899.
const QDate kDateBase(1899, 12, 30);

double DateTimeOf(const QDate& date) { return static_cast<double>(kDateBase.daysTo(date)); }

// A combo box selects the stored item; a value outside its items selects none.
void SelectItem(QComboBox* combo, int index) { combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1); }

bool Bit(uint32_t mask, int bit) { return (mask >> bit) & 1u; }

}  // namespace

TForm1::TForm1(QWidget* owner) : QWidget(owner)
{
    setObjectName("Form1");
    setWindowTitle("Marivo");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(970, 892);
    BuildLayout();
    ShowSetupDefaults(*this);  // the designed settings, as a fresh installation stores them
    RegisterForm(this);

    ChartReady = 0;
    if (frmSplash) resize(frmSplash->size());
    CM93->setAttribute(Qt::WA_OpaquePaintEvent);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { RunTimerTick([this] { Timer1Timer(); }); });
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, [this] { RunTimerTick([this] { Timer2Timer(); }); });
    iThreadTimers1 = new QTimer(this);
    iThreadTimers1->setObjectName("iThreadTimers1");
    iThreadTimers1->setInterval(200);
    Timer2->start();

    TheNavInputHooks.beep = [](int hz, int ms) { PlayTone(hz, ms); };
    WeatherPickToggle = 1;
    WeatherLayerDirty = 1;

    ClientSocket1 = new TTcpInputClient(this);
    ClientSocket1->setObjectName("ClientSocket1");
    // A new fix ends the dead reckoning; the panels below it move up.
    NewPositionHook = [] {
        if (Form1 && !Form1->pnDR->isHidden()) {
            Form1->pnDR->hide();
            Form1->ckHide2Click(nullptr);
        }
    };

    ckHints->setChecked(true);
    ConnectSettingsHandlers();
    qApp->installEventFilter(this);
    connect(ExitBtn, &QAbstractButton::clicked, this, [this] { ExitExecute(ExitBtn); });
    connect(ToolBtn, &QAbstractButton::clicked, this, [this] { ToolsExecute(ToolBtn); });
    connect(ckHide, &QAbstractButton::toggled, this, [this] { ckHideClick(ckHide); });
    connect(ckHide2, &QAbstractButton::toggled, this, [this] { ckHide2Click(ckHide2); });
    connect(cmbLanguage, &QComboBox::activated, this, [this] { cmbLanguageChange(cmbLanguage); });
    ConnectChartActions();
    ConnectLogPage();
    ConnectTides();
    InstallNavInputHooks();

    TheLngMessageHooks.stopTimers = [this] {
        Timer1->stop();
        Timer2->stop();
    };
    // Ends every running event loop once control returns to it; the box has been closed by then.
    TheLngMessageHooks.terminate = [] { QCoreApplication::exit(0); };
    TheSaveSetupHooks.copyFromDate = [this] { return DateTimeOf(dtCopyFrom->date()); };
    InstallWindowHooks();
    SetFormRegisteredHook([this](QWidget* f) { LanguageToNewForm(f); });

    SplashStatus("Building UI");
}

TForm1::~TForm1()
{
    SetFormRegisteredHook({});
    TheLngMessageHooks = {};
    TheSaveSetupHooks.copyFromDate = nullptr;
    RemoveWindowHooks();
    TheNavInputHooks.beep = nullptr;
    RemoveNavInputHooks();
    NewPositionHook = nullptr;
    unsetCursor();
    DeleteChartEngine();
    RemoveChartHooks();
    delete TheLoranConverter;
    TheLoranConverter = nullptr;
    delete TheDeccaConverter;
    TheDeccaConverter = nullptr;
    ShutDownLinks();
    if (Form1 == this) Form1 = nullptr;
}

// --- ticks and start-up ---------------------------------------------------------------------------

void TForm1::FillScreen()
{
    // A window minimised from the exit dialog stays so until the user brings it back.
    if (isMaximized() || isMinimized()) return;
    // Frameless, so maximised is the whole screen; set it outright where no window manager does.
    showMaximized();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
    MainPanel->raise();
    ToolBar1->raise();
    ArrangeDialogs();
    // The mini chart takes its room in the maximised window at once.
    if (MiniMapView) ApplyPresentation(false, true, kApplyPalette);
}

void TForm1::RunFirstTick()
{
    StartupPending = 0;
    SplashStatus("StartUp");
    InitStartUp(ReadScreens());
    if (FatalError) return;
    LoadSetup();
    if (FatalError) return;
    SplashStatus("Initialize");
    ShowStartChart();
    ChartReady = 1;
    // The Data page's controls follow the stored choices, now that the chart is there to act on.
    UpdateDataControls();
    // The log interval the settings pushed into its box, and the log date's buttons.
    cbLogIntervalChange(nullptr);
    dtLogDateChange(nullptr);
    ToolBar1->hide();
    ToolBar1->show();
    LoadLanguageList();
    ToolDlg->SetActivePageIndex(kTabChart);

    // The "checking data" notice in the middle of the chart (the chart centre is known once the
    // chart has been drawn; before that the middle of the chart box stands in).
    ScreenPoint centre = ChartCentrePoint;
    if (centre == ScreenPoint{}) centre = {(CM93->width() + 1) / 2, (CM93->height() + 1) / 2};
    CheckPanel->move(CM93->mapTo(this, QPoint(centre.x - 124, centre.y - 24)));
    CheckPanel->SetColour(palette().color(QPalette::ToolTipBase));

    std::error_code ec;
    btnAisLog->setEnabled(fs::exists(LogFolder / "ais.log", ec));

    if (frmSplash) {
        const QPoint ok = frmSplash->btnOK->geometry().topLeft();
        QCursor::setPos(frmSplash->pos() + ok + QPoint(20, 15));
        frmSplash->btnOK->show();
        frmSplash->BringToFront();  // the pointer is on its button: the button must be seen
        SplashStatus("Ready");
    }
    StartupPending = 1;
    if (SetupImage.Params.TcpActive) ClientSocket1->Open();
}

void TForm1::LoadSetup()
{
    SplashStatus("Setup");
    const SetupReadResult read = ReadSetupImageFile(ProgramFolder);
    if (read) {
        // Held to what the controls can show before they are given it: a control that cannot
        // show a stored value would show another than the program uses.
        ClampSetupParams();
        SetupLoadStage = 99;
        try {
            LoadSetupPushControls();
        } catch (const std::exception&) {
            // A stored value the controls cannot take: keep the file aside and start clean next time.
            ShowMessageBox("Loading defaults. RESTART Marivo !", "Corrupted setup parameters",
                           MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST);
            SetAsideSetupImageFile(ProgramFolder);
            Timer1->stop();
            Timer2->stop();
            FatalError = 1;
            QCoreApplication::exit(0);
            return;
        }
        SetupLoadStage = 0;
    } else {
        SetSetupDefaults();
    }
    // Once, at start: settings reset without a word would look like settings lost.
    if (const std::string reset = SetupResetText(read, ProgramFolder); !reset.empty())
        ShowMessageBox(Utf8ToCp1252(reset), "Marivo V3", MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
    if (read.outcome == TSetupRead::NotAFile) SetupPlaceRefusalTold();
    ReadSetupIni();
    ClampSetupParams();  // the ini file's values too
    // The address the ini holds: a fresh installation has no stored one to connect to.
    ClientSocket1->ApplySettings();
    ReadAutoSoundingSetting();
    ComputeShipOutline();
    LoadSetupControlsAfterClamps();
    ShowSettingTexts();

    TSetupParams& p = SetupImage.Params;
    if (!TheLoranConverter) TheLoranConverter = new LoranConverter;
    if (!TheDeccaConverter) TheDeccaConverter = new DeccaConverter;
    if (p.LoranChainIndex >= 0 && p.LoranChainIndex < LoranConverter::kChainCount)
        TheLoranConverter->SelectChain(p.LoranChainIndex);
    if (p.DeccaChainIndex >= 0 && p.DeccaChainIndex < DeccaConverter::kMaxChains) {
        const int32_t id = TheDeccaConverter->ChainIdAt(p.DeccaChainIndex);
        if (id >= 0 && TheDeccaConverter->SelectChain(id))
            TheDeccaConverter->SetCorrections(id, p.DeccaRedCorr * 0.01, p.DeccaGreenCorr * 0.01,
                                              p.DeccaPurpleCorr * 0.01);
    }
    // The pictures every user symbol, event mark and the symbol cursor are drawn from.
    SymbolsBitmap = LoadSymbolStrip(ProgramFolder, PaletteIndex);

    MainViewChanged = 1;
    RecreateChartEngine("");
    if (FatalError) return;
    ZoomLevel = 16;
    MiniZoomLevel = 16;
    ckHideClick(this);
    ckHide2Click(this);
    StartComOutThread();
    OpenConfiguredPorts();
    // The selected data folder's object files, the depth file and the AIS vessel file.
    OpenSelectedDatabase();
    if (FatalError) return;
    Timer1->start();
    iThreadTimers1->start();
}

void TForm1::LoadSetupPushControls()
{
    TSetupParams& p = SetupImage.Params;

    // The TCP address as stored (MarivoV3.ini's, read next, goes over it).
    ClientSocket1->ApplySettings();
    SelectItem(cmbAisRange, p.AisRangeIndex);
    SelectItem(cmbAisTrack, p.AisTrackIndex);
    udCpaDist->SetPosition(p.CpaDistance);
    SelectItem(cmbCpaTime, p.CpaTimeIndex);
    udMonitor->SetPosition(p.MonitorSize);
    ckAisNames->setChecked(p.AisNames);
    ckAisTracks->setChecked(p.AisTracks);
    ckAisTracks->setEnabled(p.AisRangeIndex != 7);
    ckCpaShow->setChecked(p.CpaShow);
    ckAisWarnings->setChecked(p.AisWarnings);
    ckAisMsgs->setChecked(p.AisMessages);
    ckRouteLeg->setChecked(p.RouteLegs);
    ckHints->setChecked(p.ShowHints);
    ckAltNight->setChecked(p.AltNightColours);
    ckScreenKeyb->setChecked(p.ScreenKeyboard);
    ckAlarmGps->setChecked(p.AlarmGps);
    ckAlarmWp->setChecked(p.AlarmWaypoint);
    ckAlarmXte->setChecked(p.AlarmXte);
    ckAlarmSafety->setChecked(p.AlarmSafety);
    ckAlarmWarning->setChecked(p.AlarmWarning);
    for (int i = 0; i < 16; ++i) cklChart->SetChecked(i, p.ChartLayers[i] != 0);
    udShallowCont->SetPosition(p.ShallowContourIndex);
    udSafety->SetPosition(p.SafetyDepth);
    udDeepCont->SetPosition(p.DeepContourIndex);
    udFwd->SetPosition(p.LookAheadTime);
    udSector->SetPosition(p.LookAheadSector);
    udResolution->SetPosition(p.ChartResolution);
    tbBoatOff->setValue(p.BoatOffset);
    tbBoatSens->setValue(p.BoatSensitivity);
    rbVectorMin->setChecked(p.VectorInMinutes != 0);
    rbVectorNm->setChecked(p.VectorInMinutes == 0);
    udBoatVector->SetPosition(p.VectorLength);
    ckShowLane->setChecked(p.ShowLane);
    udWpLane->SetPosition(p.WaypointLane);
    udWpRadius->SetPosition(p.WheelOver);
    udBoatMag->SetPosition(p.MagneticVariation);
    ckTrack2Route->setChecked(p.TrackToRoute);
    udBoatConv->SetPosition(p.TrackDeviation);
    SelectItem(cmb3Ddata, p.ReliefDataIndex);
    SelectItem(cmb3DPal, p.ReliefPalette);
    ud3DFrom->SetPosition(p.ReliefFromIndex);
    ud3DTo->SetPosition(p.ReliefToIndex);
    ck3DCont->setChecked(p.ReliefContours);
    SelectItem(cmb3DCont, p.ContourColour);
    ud3DCont->SetPosition(p.ContourIntervalIndex);
    ed3DCont->setText(QString::number(p.ContourInterval));
    ck3DRelief->setChecked(p.ReliefShading);
    ck3DMark->setChecked(p.MarkCells);
    ud3DDepth->SetPosition(p.ReliefExaggeration);
    ud3DTide->SetPosition(p.TideCorrection);
    rb3DDot5->setChecked(p.DottedLineDepth == 5);
    rb3DDot10->setChecked(p.DottedLineDepth == 10);
    rb3DDot20->setChecked(p.DottedLineDepth == 20);
    for (int i = 0; i < 6; ++i) {
        if (Bit(p.DatabaseSelect, i)) ckDb[i]->setChecked(true);
        ckDbx[i]->setChecked(Bit(p.DatabaseShow, i));
    }

    p.DataSource = 1;
    rgDataData->SetItemIndex(1);

    ckLoranPos->setChecked(p.LoranReadout);
    ckDeccaPos->setChecked(p.DeccaReadout);
    csRedCorr->setValue(p.DeccaRedCorr);
    csGreenCorr->setValue(p.DeccaGreenCorr);
    csPurpleCorr->setValue(p.DeccaPurpleCorr);

    p.DataScope = 1;
    rbDataAll->setChecked(Bit(p.DataScope, 0));
    rbDataShown->setChecked(Bit(p.DataScope, 1));
    ckDataArea->setChecked(Bit(p.DataScope, 2));

    // Only a date the picker can show (year 1 .. 9999).
    if (p.CopyFromDate > 0.0 && p.CopyFromDate < 2958466.0)
        dtCopyFrom->setDate(kDateBase.addDays(static_cast<qint64>(std::floor(p.CopyFromDate))));

    ckLogActive->setChecked(p.LogActive);
    SelectItem(cbLogInterval, p.LogInterval);
    udMiniSpeed->SetPosition(p.MiniChartSpeed);

    for (int i = 0; i < 17; ++i)
        if (TToolButton* b = SymbBar->Button(5 + i)) b->ImageIndex = p.SymbolImages[i];

    TrackTimeWindow = {DateToTimeT(&p.TrackTimeFrom), DateToTimeT(&p.TrackTimeTo), DateToTimeT(&p.TrackTimeAfter)};
    ObjectTimeWindow = {DateToTimeT(&p.ObjectTimeFrom), DateToTimeT(&p.ObjectTimeTo), DateToTimeT(&p.ObjectTimeAfter)};

    S52Btn->SetDown(p.S52Off == 0);

    // The chart starts where the ship was last recorded.
    OwnShipPos = OwnShipPreviousPos = OwnShipPaintedPos = LastTrackPoint().Position;
}

void TForm1::LoadSetupControlsAfterClamps()
{
    TSetupParams& p = SetupImage.Params;
    if (p.ReliefDepthFrom == 0) ed3DFrom->setText("auto");
    if (p.TideCorrection == 0) ed3DTide->setText("0.0");

    if (TToolButton* b = SymbBar->Button(5 + p.SymbolButton)) b->SetDown(true);
    if (TToolButton* b = SymbBar->Button(23 + p.SymbolColour)) b->SetDown(true);
    if (TToolButton* b = LineBar->Button(6 + p.LineShape)) b->SetDown(true);
    if (TToolButton* b = LineBar->Button(10 + p.LineColour)) b->SetDown(true);

    cmbDepthUnit->setCurrentIndex(DepthUnitItemOf(p.DepthFactor));

    Daylight->setCurrentIndex(0);
    DispMode->setCurrentIndex(0);
    LayerChangePending = 0;
    SettingsApplyCountdown = 0;

    // The tool bar's buttons share its width; the optional ones count where they are shown.
    ToolBarButtonCount = 20;
    Show2DBtn->setVisible(ReliefLinkEnabled);
    RadarBtn->setVisible(RadarOverlayEnabled);
    ToolBarButtonCount += (ReliefLinkEnabled ? 1 : 0) + 1 + (RadarOverlayEnabled ? 1 : 0) + 1 + 1;

    if (ReliefLinkEnabled) {
        if (!TwoMonitors) {
            Shared3D.ViewerLeft = p.ViewerLeft;
            Shared3D.ViewerTop = p.ViewerTop;
            Shared3D.ViewerWidth = p.ViewerWidth;
            Shared3D.ViewerHeight = p.ViewerHeight;
        }
        PutShared3DRecord();
        if (TheShLink) {
            TheShLink->_tPutStatA(0);
            TheShLink->_tPutStatB(0);
            TheShLink->_tPutStatC(0);
        }
        btnTide->hide();
        cmbDepthSave->show();
    } else {
        Tab3D->SetTabVisible(false);
        cmbDepthSave->setEnabled(false);
    }
    Tab3D->SetTabVisible(false);

    ToolBarWidth = ScreenWidth - 246;
    if (ToolBarButtonCount > 0 && ToolBarWidth > 0) ToolBar1->SetButtonWidth(ToolBarWidth / ToolBarButtonCount);
    Arpa1Btn->hide();
    Arpa2Btn->hide();
    VoyPlanPanel->show();
    btnListRt->hide();
    for (TToolBar* bar : {SymbBar, LineBar, RouteBar}) bar->move(0, ToolBar1->height());

    dtLogDate->setDate(QDate::currentDate());

    // The list of imported files, one path a line, in the work folder start-up creates.
    lbFiles->clear();
    for (const std::string& line : ReadFilesList()) lbFiles->addItem(QString::fromStdString(Cp1252ToUtf8(line)));
}

void TForm1::ExitProgram()
{
    if (exiting_) return;
    exiting_ = true;
    Timer1->stop();
    Timer2->stop();
    iThreadTimers1->stop();
    StopRadarOverlay();
    ClientSocket1->Close();
    SaveSetup(true);
    if (ReliefLinkEnabled && TheShLink) {
        TheShLink->OrStatA(0x300);  // generator and viewer are to end
        QThread::msleep(500);
    }
    if (OffDlg) OffDlg->hide();
    QCoreApplication::exit(0);
}

// --- layout operations ----------------------------------------------------------------------------

void TForm1::ckHideClick(QObject*)
{
    if (ckHide->isChecked()) {
        CM93->setGeometry(CM93->x(), 0, CM93->width(), ScreenHeight);
    } else {
        const int top = ToolBar1->height();
        CM93->setGeometry(CM93->x(), top, CM93->width(), std::max(ScreenHeight - top, 0));
    }
    ckHide2Click(nullptr);
}

void TForm1::ckHide2Click(QObject* Sender)
{
    if (ckHide2->isChecked()) {
        SlavePanel->show();
        LoranPanel->move(width() - LoranPanel->width(), LoranPanel->y());
    } else {
        SlavePanel->hide();
        LoranPanel->move(MainPanel->x() - LoranPanel->width(), LoranPanel->y());
    }
    SlavePanel->move(width() - SlavePanel->width(), CM93->y());
    LoranPanel->move(LoranPanel->x(), CM93->y() + (SlavePanel->isHidden() ? 0 : SlavePanel->height()));
    pnDR->move(LoranPanel->x() + LoranPanel->width() - pnDR->width(),
               LoranPanel->y() + (LoranPanel->isHidden() ? 0 : LoranPanel->height()));
    EtaPanel->move(pnDR->x(), pnDR->y() + (pnDR->isHidden() ? 0 : pnDR->height()));
    if (!Sender) return;
    const int chartWidth = ckHide2->isChecked() ? ScreenWidth : ScreenWidth - MainPanel->width();
    CM93->resize(std::max(chartWidth, 0), CM93->height());
}

void TForm1::ArrangeDialogs()
{
    const int top = ToolBar1->isHidden() ? 0 : ToolBar1->height();
    const bool barShown = !RouteBar->isHidden() || !SymbBar->isHidden() || !LineBar->isHidden();
    const int left = barShown ? RouteBar->width() : 0;
    for (const char* name : {"PositionDlg", "ArpaDlg", "DbObj", "QueryDlg", "TideWin"})
        if (QWidget* dialog = FindForm(name)) dialog->move(mapToGlobal(QPoint(left, top)));
}

void TForm1::ExitExecute(QObject*)
{
    // While the place-name program is in use, it is ended first.
    if (PlaceNameLinkEnabled && ThePlcLink) {
        const int active = ThePlcLink->_TGetActive();
        if (active == 1 || active == 2) return;
    }
    if (OffDlg) OffDlg->Open();
}

// --- window events --------------------------------------------------------------------------------

void TForm1::ToolsExecute(QObject*)
{
    if (!ToolBtn->Down()) {
        ToolDlg->hide();
        return;
    }
    ToolDlg->show();
    StackSidePanel();  // places it 2 px above the route panel or the notice line
    ToolDlg->raise();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The program ends only through the exit dialog (or the way Exit does, on a termination signal).
    if (exiting_) {
        event->accept();
        return;
    }
    event->ignore();
    if (OffDlg) OffDlg->Open();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The tool bar spans the window; the side panel keeps to the right edge from top to bottom.
    ToolBar1->resize(width(), ToolBar1->height());
    MainPanel->setGeometry(width() - MainPanel->width(), MainPanel->y(), MainPanel->width(),
                           std::max(height() - MainPanel->y(), 0));
    StackSidePanel();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // The hints follow the "Show hints" box.
        if (!ckHints->isChecked()) return true;
        break;
    case QEvent::MouseButtonPress:
        if (watched == Notice) NoticeClick(Notice);
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Resize:
        if (watched->parent() == MainPanel) StackSidePanel();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
