// The main window: tool bar, chart, floating panels, side panel with the read-outs and the Tools
// panel, and the window's state that the timers, the chart display and the dialogs share.
//
// Controls are public members named as designed; each also carries its name as objectName.
// Handlers and programmatic changes follow the one rule written at the top of Controls.h: check
// boxes, radio buttons and track bars run their handler whenever their state changes (so a value
// pushed in by code acts like the user's click); combo boxes, up-downs, tool buttons and push
// buttons run theirs only on the user's action, and code that sets them calls the handler itself.
// A handler that may be called "with no sender" takes a QObject* that is null then.
#pragma once

#include <QImage>
#include <QPalette>
#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "chart/ScaleLadder.h"  // ChartScaleTable
#include "core/Language.h"
#include "core/NoticeLine.h"
#include "core/PixelRect.h"
#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimer;
class TTcpInputClient;
class TBevel;
class TButtonGroupAllUp;
class TCheckListBox;
class TPageControl;
class TPaintBox;
class TPanel;
class TRadioGroup;
class TTabSheet;
class TToolBar;
class TToolButton;
class TUpDown;
class TImageList;
class TScreenshotKey;


// Page indices of the Tools panel.
enum TToolPage { kTabSetup = 0, kTabChart = 1, kTabBoat = 2, kTab3D = 3, kTabData = 4, kTabLog = 5, kTabAis = 6 };

// What a change on the chart asks to be drawn again. Each kind ends with the chart box showing the
// new picture: a flag set on the overlays alone would leave the old picture on screen until some
// later paint.
enum class TChartRepaint {
    Dynamic,  // the own ship, the targets, the cursor and the rubber bands, over the overlays as they stand
    Overlay,  // the static overlays (user objects, route, tracks, trails, grid) from their data, then the above
    Chart,    // the chart rendered once more, then all of the above
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* owner = nullptr);
    ~TForm1() override;

    // --- the ticks and the start-up --------------------------------------------------------
    // The main tick (100 ms): repaint requests, route start, the input passes with every fix they
    // bring, the depth read-out, the alarms on the message line and the chart pointer. The replay
    // runs it from inside the housekeeping tick; any other nested call (a timer firing inside a
    // modal box the tick opened) returns at once.
    void Timer1Timer();
    // The housekeeping tick (1 s); its first run is the program's start-up.
    void Timer2Timer();
    // Runs one tick of a timer of this window. A fault must not unwind through the event loop: that
    // would end the program without saving. A fault in the start-up ends the message loop and is
    // kept in StartFailure; a fault in a later tick is shown in a box (one at a time) and the next
    // ticks go on.
    void RunTimerTick(const std::function<void()>& tick);
    std::exception_ptr StartFailure;
    // Called with each step's name as the ticks run it (tests follow the order with it).
    std::function<void(const char* step)> TickTrace;
    void Trace(const char* step);  // hands the step to TickTrace; also the lights timer's tick
    // A click on the message line acknowledges the alarm.
    void NoticeClick(QObject* Sender);
    void LoadSetup();
    // Creates the chart-engine objects anew; a non-empty tag names the engine step that failed
    // and shows the restart warning first.
    void RecreateChartEngine(std::string_view tag);
    // Ends the program as the exit dialog's Exit does: timers off, settings saved, relief programs
    // asked to close and given their time, then the application ends (the destructor follows).
    void ExitProgram();

    // --- the user database and the Data tab (Unit1Data.cpp) ----------------------------------
    // The start-up's opening of the selected data folder; the folder buttons act from then on.
    void OpenSelectedDatabase();
    void ConnectDataTab();
    bool OpenUserDatabase(int folder);
    void UpdateDataControls();
    void ckDbAClick(QObject* Sender);  // all six folder buttons
    void ckDbxClick(int index);
    void ckDbxAClick(QObject* Sender);
    void ckDbxBClick(QObject* Sender);
    void ckDbxCClick(QObject* Sender);
    void ckDbxDClick(QObject* Sender);
    void ckDbxEClick(QObject* Sender);
    void ckDbxFClick(QObject* Sender);
    void rgDataDataClick(QObject* Sender);
    void rbDataAllClick(QObject* Sender);  // also ckDataArea and rbDataShown
    void cklDataCopyClick(QObject* Sender);
    void btnDataExecuteClick(QObject* Sender);
    void btnDataInfoClick(QObject* Sender);
    void btnFilesClick(QObject* Sender);
    void btnFilesOkClick(QObject* Sender);
    void btnFilesAllDelClick(QObject* Sender);
    void btnFilesSelDelClick(QObject* Sender);
    void btnTrackClick(QObject* Sender);
    // Main tick: the own track at each fix, and the stored route read before its start.
    void RecordTrackFix();
    // The last recorded track point's spot on the chart as it is drawn now: the live track segment
    // from the ship ends there.
    void PlaceLastTrackPoint();
    void LoadRequestedRoute();
    // Housekeeping tick, once a minute: the AIS watch zones while their log is switched on.
    void CheckWatchZonesStep();

    // --- tide stations, the tide window and the chart database dialogs (Unit1Tides.cpp) --------
    void ConnectTides();

    // --- the Log page, the replay and the screenshots (Unit1LogPage.cpp) ---------------------
    void ConnectLogPage();
    void ckLogActiveClick(QObject* Sender);
    // Also run once by the start-up, which has pushed the stored interval into the box.
    void cbLogIntervalChange(QObject* Sender);
    void dtLogDateChange(QObject* Sender);
    void btnLogLogClick(QObject* Sender);
    void btnLogRouteClick(QObject* Sender);
    void btnReplayClick(QObject* Sender);
    void btnAisDbClick(QObject* Sender);
    void btnAisLogClick(QObject* Sender);
    void btnScreenshotsClick(QObject* Sender);
    // The route bar's print: the route report in the text dialog.
    void btnPrintRtClick(QObject* Sender);
    void ScreenshotKeyPressed();
    // Housekeeping tick: a list file left in data/ is imported into folder A.
    void ImportPendingList();
    // Housekeeping tick: the own-ship log, then the replay frame or the replay's clock.
    void LogAndReplayStep();
    // Main tick, per fix while replaying: the own ship moves on between played minutes; returns the
    // seconds the targets move on with it (0 when nothing moves).
    double ReplayDeadReckoning();
    bool ReplayPlaying() const;
    std::filesystem::path LogFilePath;  // the day's own-ship log chosen on the Log page
    TScreenshotKey* ScreenshotKey = nullptr;
    // The screenshot browser's file choice and picture viewer; tests answer them.
    std::function<QString(const QString& folder)> chooseScreenshot;
    std::function<void(const QString& file)> openPicture;

    // --- the chart on screen (Unit1Redraw.cpp) ------------------------------------------------
    // Renders the main chart into ChartBitmap and repaints it with its overlays; `full` is false
    // only over the relief picture, whose hiding classes are then left out.
    void RedrawChart(bool full);
    // Applies ZoomLevel, or the radar-following scale, to the main view and redraws when it changed.
    void ApplyChartScale();
    void ApplyMiniChartScale();
    // Lays out (when MiniViewChanged), renders and labels the mini chart.
    void RenderMiniChart();
    // The scale label of a nominal scale, the level button the shown scale pushes down (ChartLevel)
    // and the label's over-zoom colour.
    void ShowScaleLabel(uint32_t nominalScale, uint32_t shownScale);
    // The magnifications of a chart level the zoom buttons stay enabled in (above the least, up to
    // the most).
    static constexpr double kMinZoomRatio = 0.3, kMaxZoomRatio = 2.0;
    // Enables the level buttons the chart coverage offers at `centre` and sets CoverageLevel;
    // returns the last covered level, 0 when none.
    int32_t UpdateCoverageButtons(GeoPoint centre);
    // The chart box's paint: the static overlays when flagged, the weather layer, the copy to the
    // screen and the dynamic overlay. Nothing before ChartReady or while PaintDeferCount > 0.
    void CM93Paint(QObject* Sender);
    // The one way to have the chart drawn again at once (see TChartRepaint); a repaint wanted at the
    // next tick is RedrawRequest.
    void RepaintChart(TChartRepaint what);
    void CM93miniPaint(QObject* Sender);
    TToolButton* LevelButton(int coverageLevel) const;  // Wbtn .. Gbtn; null outside 0..7
    // The start-up's chart at the zoom levels the settings load chose, shown by the first main tick.
    void ShowStartChart();
    // The update dialog's frame (a cell's coverage extent, map units): its coverage highlighted and
    // shown at its level's scale, the chart redrawn at the next tick.
    void ShowUpdateFrame(const GeoRect& frame);
    // The scale control takes the scale the main view shows now (set behind its back).
    void SyncScaleToView();

    // --- chart actions (Unit1ChartActions.cpp) ---------------------------------------------
    void ConnectChartActions();
    void DispModeChange(QObject* Sender);
    void S52Execute(QObject* Sender);
    void Show2DExecute(QObject* Sender);
    void Show3DExecute(QObject* Sender);
    void WeatherExecute(QObject* Sender);
    void RadarExecute(QObject* Sender);
    void ZoomInExecute(QObject* Sender);
    void ZoomOutExecute(QObject* Sender);
    void GlobalExecute(QObject* Sender);
    void WorldExecute(QObject* Sender);
    void OverviewExecute(QObject* Sender);
    void CrossingExecute(QObject* Sender);
    void CoastalExecute(QObject* Sender);
    void ApproachExecute(QObject* Sender);
    void HarbourExecute(QObject* Sender);
    void PlanExecute(QObject* Sender);
    void AutoExecute(QObject* Sender);
    void QueryExecute(QObject* Sender);
    void BearingExecute(QObject* Sender);
    void Arpa1Execute(QObject* Sender);
    void Arpa2Execute(QObject* Sender);
    void AisExecute(QObject* Sender);
    void EventMarkExecute(QObject* Sender);
    void StopRouteMonitoring();
    void btnPositionClick(QObject* Sender);
    void btnMiniAutoClick(QObject* Sender);
    void btnBearNmClick(QObject* Sender);
    void btn3DTideClick(QObject* Sender);
    void btnTideClick(QObject* Sender);
    void rbBaseClick(QObject* Sender);
    void rbStdClick(QObject* Sender);
    void rbFullClick(QObject* Sender);
    // Steps of the housekeeping tick: the auto-centre, the mini chart following the ship, the
    // chart settings when their countdown runs out, the chart after a wheel zoom.
    void AutoCentreChart();
    void FollowMiniChart();
    void ApplyChartSettings();
    // The legs of the route in memory built again after a safety value changed.
    void RebuildRoute();
    void MoveChartAfterWheel();

    // --- the object tool bars (Unit1ObjectBars.cpp) ----------------------------------------
    // Connects the route, line and symbol bars and the tool buttons that open them.
    void ConnectObjectBars();
    // The windows the chart input reaches: query, inspector, lights, tides, weather, dialogs.
    void InstallChartInputHooks();
    // The route panel shows what the route monitoring last computed.
    void ShowRoutePanel();
    void RouteExecute(QObject* Sender);
    void TrackExecute(QObject* Sender);
    void SymbolExecute(QObject* Sender);
    void RtDrawExecute(QObject* Sender);
    void RtEditExecute(QObject* Sender);
    void RtSelectExecute(QObject* Sender);
    void RtAddExecute(QObject* Sender);
    void RtDelExecute(QObject* Sender);
    void RtCopyExecute(QObject* Sender);
    void RtOkExecute(QObject* Sender);
    void RtSarExecute(QObject* Sender);
    void btnListRtClick(QObject* Sender);
    void LiDrawExecute(QObject* Sender);
    void LiEditExecute(QObject* Sender);
    void LiDdelExecute(QObject* Sender);
    void LiOkExecute(QObject* Sender);
    void btnLiListClick(QObject* Sender);
    void LiShapeExecute(int shape);    // LiLine .. LiRrect: TLineShape
    void LiColourExecute(int colour);  // LiRed .. LiBlack: 1..6
    void sy_drawExecute(QObject* Sender);
    void sy_editExecute(QObject* Sender);
    void sy_delExecute(QObject* Sender);
    void SyOkExecute(QObject* Sender);
    void SyExecute(QObject* Sender);  // Sender: one of SyBtn
    void SyChange(QObject* Sender);
    void SyColourExecute(int colour);  // SyRed .. SyBlack: 1..6
    // An event mark at the own ship with a key's code (F5..F12, Q), or the symbol tool's (999).
    void StoreEventMark(int keyCode);
    void ShowEventMarks();  // after a mark is stored: user symbols shown, chart redrawn

    // --- the chart mouse, the keys and the wheel (Unit1Mouse.cpp) --------------------------
    // Button 0 left, 1 right, 2 middle; a null Sender marks a click made by a key or a window.
    void CM93MouseDown(QObject* Sender, int Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void CM93MouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void ChartMovedUnderPointer();
    void CM93miniMouseDown(QObject* Sender, int Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // Key: a virtual-key code (VirtualKeyOf); 0 afterwards when the chart took the key.
    void FormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void FormMouseWheel(QObject* Sender, Qt::KeyboardModifiers Shift, int WheelDelta, QPoint MousePos, bool& Handled);
    // Installs the chart box's mouse, the mini chart's button, the keys and the wheel.
    void ConnectChartInput();
    // The place-name program brought to the front, or started from the start-up file's command.
    void StartPlaceNameProgram();
    uint8_t MarkPairOpen = 0;  // the next F6/F7 mark is the end of a pair

    // --- layout operations -----------------------------------------------------------------
    // The main tool bar's "Hide" box: the chart takes the room of the tool bar or gives it back.
    void ckHideClick(QObject* Sender);
    // The side panel's "Hide" box and the restacking of the floating panels at the chart's right
    // edge; with a null Sender only the panels move.
    void ckHide2Click(QObject* Sender);
    // Places the floating dialogs below the main tool bar and right of an open object tool bar.
    void ArrangeDialogs();
    // The main tool bar's Exit: the exit dialog, unless the place-name program is in use.
    void ExitExecute(QObject* Sender);
    // Shows the Tools pages above the route panel (or the notice line) while ToolBtn is down.
    void ToolsExecute(QObject* Sender);

    // --- languages -------------------------------------------------------------------------
    // The start-up language step: lists the language files, selects the stored one (the first
    // when the stored index is outside the list) and loads it.
    void LoadLanguageList();
    // Loads the language selected in cmbLanguage into every control, dialog and NoticeTexts.
    void cmbLanguageChange(QObject* Sender);
    // A form made after the language was loaded (a dialog opened for the first time) gets its texts.
    void LanguageToNewForm(QWidget* form);
    std::vector<TLanguageEntry> LanguageFiles;  // the items of cmbLanguage

    // --- the setting controls of the Tools pages and the side panel --------------------------
    // Connects every handler below to its control (the constructor, after the designed values).
    void ConnectSettingsHandlers();
    // After the settings load: the edit boxes in their handlers' forms, the symbol buttons'
    // pictures, and the palette of the day/night box.
    void ShowSettingTexts();
    // Setup page and the chain panel of the Loran-C and Decca read-outs.
    void udMonitorChangingEx(QObject* Sender, int NewValue, int Direction);
    void ckAltNightClick(QObject* Sender);
    void ckRouteLegClick(QObject* Sender);
    void ckHintsClick(QObject* Sender);
    void ckScreenKeybClick(QObject* Sender);
    void ckAlarmGpsClick(QObject* Sender);
    void ckAlarmWpClick(QObject* Sender);
    void ckAlarmXteClick(QObject* Sender);
    void ckAlarmSafetyClick(QObject* Sender);
    void ckAlarmWarningClick(QObject* Sender);
    void ckLoranPosClick(QObject* Sender);
    void ckDeccaPosClick(QObject* Sender);
    void cmbSetupChange(QObject* Sender);
    void csRedCorrChange(QObject* Sender);
    void csGreenCorrChange(QObject* Sender);
    void csPurpleCorrChange(QObject* Sender);
    void cmbLoranChange(QObject* Sender);
    void btnChainOkClick(QObject* Sender);
    // Chart page.
    void udResolutionChangingEx(QObject* Sender, int NewValue, int Direction);
    void udShallowContChangingEx(QObject* Sender, int NewValue, int Direction);
    void udSafetyChangingEx(QObject* Sender, int NewValue, int Direction);
    void udDeepContChangingEx(QObject* Sender, int NewValue, int Direction);
    void udFwdChangingEx(QObject* Sender, int NewValue, int Direction);
    void udSectorChangingEx(QObject* Sender, int NewValue, int Direction);
    void cmbDepthUnitChange(QObject* Sender);
    void cklChartClick(QObject* Sender);
    // Boat page.
    void tbBoatOffChange(QObject* Sender);
    void tbBoatSensChange(QObject* Sender);
    void rbVectorMinClick(QObject* Sender);
    void rbVectorNmClick(QObject* Sender);
    void udBoatVectorChangingEx(QObject* Sender, int NewValue, int Direction);
    void ckTrack2RouteClick(QObject* Sender);
    void udBoatConvChangingEx(QObject* Sender, int NewValue, int Direction);
    void udWpLaneChangingEx(QObject* Sender, int NewValue, int Direction);
    void ckShowLaneClick(QObject* Sender);
    void udWpRadiusChangingEx(QObject* Sender, int NewValue, int Direction);
    void udBoatMagChangingEx(QObject* Sender, int NewValue, int Direction);
    // 2D/3D page.
    void cmb3DdataChange(QObject* Sender);
    void cmb3DPalChange(QObject* Sender);
    void ud3DFromChangingEx(QObject* Sender, int NewValue, int Direction);
    void ud3DToChangingEx(QObject* Sender, int NewValue, int Direction);
    void ck3DContClick(QObject* Sender);
    void cmb3DContChange(QObject* Sender);
    void ud3DContChangingEx(QObject* Sender, int NewValue, int Direction);
    void ck3DReliefClick(QObject* Sender);
    void ud3DDepthChangingEx(QObject* Sender, int NewValue, int Direction);
    void ck3DMarkClick(QObject* Sender);
    void btn3DCheckClick(QObject* Sender);
    void rb3DDot5Click(QObject* Sender);  // all three dotted-line buttons
    void ud3DTideChangingEx(QObject* Sender, int NewValue, int Direction);
    // Target page.
    void cmbAisRangeChange(QObject* Sender);
    void cmbAisTrackChange(QObject* Sender);
    void ckAisTracksClick(QObject* Sender);
    void ckAisNamesClick(QObject* Sender);
    void udCpaDistChangingEx(QObject* Sender, int NewValue, int Direction);
    void cmbCpaTimeChange(QObject* Sender);
    void ckCpaShowClick(QObject* Sender);
    void ckAisWarningsClick(QObject* Sender);
    void ckAisMsgsClick(QObject* Sender);
    // Side panel and floating panels.
    void cmbDepthSaveChange(QObject* Sender);
    // The track button as the recording stands (btnTrackClick runs it).
    void ShowTrackRecording();
    void GpsPanelClick(QObject* Sender);
    void udMiniSpeedChangingEx(QObject* Sender, int NewValue, int Direction);
    void pnETAClick(QObject* Sender);
    void boxETAClick(QObject* Sender);
    void csDRspdChange(QObject* Sender);
    void csDRcrsChange(QObject* Sender);
    void SymbToolBtnClick(QObject* Sender);  // Sender: the picked button of the symbol picker
    // The day/night box: palette, picture sets, the relief programs' colour scheme.
    void DaylightChange(QObject* Sender);
    // The palette of every window, the object colours, the colour swatches and tool pictures, the
    // symbol colours and the Decca lane colours; an index outside 0..4 changes nothing.
    void RecolourToolImages(int32_t palette);
    // ImageList1 and ImageList5: the main tool bar's day and night sets; ImageList2..4: the
    // symbol, line and route bars.
    TImageList *ImageList1 = nullptr, *ImageList2 = nullptr, *ImageList3 = nullptr, *ImageList4 = nullptr,
               *ImageList5 = nullptr;

    // --- non-visual components -------------------------------------------------------------
    QTimer* Timer1 = nullptr;          // 100 ms main tick, enabled by LoadSetup
    QTimer* Timer2 = nullptr;          // 1 s housekeeping tick
    QTimer* iThreadTimers1 = nullptr;  // 200 ms lights animation

    // --- main tool bar ---------------------------------------------------------------------
    TToolBar* ToolBar1 = nullptr;
    TToolButton *ExitBtn = nullptr, *S52Btn = nullptr, *Show2DBtn = nullptr, *Show3DBtn = nullptr,
                *WeatherBtn = nullptr, *RadarBtn = nullptr, *ZoomInBtn = nullptr, *ZoomOutBtn = nullptr;
    QComboBox *Daylight = nullptr, *DispMode = nullptr;
    TPanel* ZoomPanel = nullptr;
    TToolButton *Wbtn = nullptr, *Abtn = nullptr, *Bbtn = nullptr, *Cbtn = nullptr, *Dbtn = nullptr,
                *Ebtn = nullptr, *Fbtn = nullptr, *Gbtn = nullptr;
    TButtonGroupAllUp* LevelButtons = nullptr;  // Wbtn..Gbtn: at most one down
    TToolButton *AutoBtn = nullptr, *QueryBtn = nullptr, *BearingBtn = nullptr, *Arpa1Btn = nullptr,
                *Arpa2Btn = nullptr, *AisBtn = nullptr, *EventMarkBtn = nullptr, *RouteBtn = nullptr,
                *TrackBtn = nullptr, *SymbolBtn = nullptr, *ToolBtn = nullptr, *ToolButton2 = nullptr;
    QCheckBox* ckHide = nullptr;

    // --- object tool bars ------------------------------------------------------------------
    TToolBar *SymbBar = nullptr, *SymbSelection = nullptr, *LineBar = nullptr, *RouteBar = nullptr;
    TToolButton *btnSyOk = nullptr, *btnSyDraw = nullptr, *btnSyEdit = nullptr, *btnSyDel = nullptr,
                *SymbSelBtn = nullptr;
    TToolButton* SyBtn[17] = {};  // SyBtn1 .. SyBtn17
    TToolButton *btnLiOk = nullptr, *btnLiDraw = nullptr, *btnLiEdit = nullptr, *btnLiDel = nullptr,
                *btnLiList = nullptr, *btnLine = nullptr, *btnPoly = nullptr, *btnCircle = nullptr,
                *btnRect = nullptr;
    TToolButton *btnDrawRt = nullptr, *btnChangeRt = nullptr, *btnPickRt = nullptr, *btnAddRt = nullptr,
                *btnDelRt = nullptr, *btnCopyRt = nullptr, *btnPrintRt = nullptr, *btnCalcRt = nullptr,
                *btnListRt = nullptr, *btnSar = nullptr, *btnRtOk = nullptr;

    // --- chart area and the panels over it -------------------------------------------------
    TPaintBox* CM93 = nullptr;
    TPanel* SlavePanel = nullptr;
    QLabel *txCursor2 = nullptr, *txCursLat2 = nullptr, *txCursLon2 = nullptr, *Label8 = nullptr,
           *txCursEBL2 = nullptr, *txCursVRM2 = nullptr, *txCurs3D2 = nullptr;
    TToolButton* btnPosition2 = nullptr;
    QPushButton* btnBearNm2 = nullptr;
    TPanel* LoranPanel = nullptr;
    QLabel *txLn2 = nullptr, *txLn3 = nullptr, *txLn4 = nullptr, *txLn5 = nullptr;
    QLabel *txLnVal2 = nullptr, *txLnVal3 = nullptr, *txLnVal4 = nullptr, *txLnVal5 = nullptr;
    TPanel* pnDR = nullptr;
    TTcpInputClient* ClientSocket1 = nullptr;  // the TCP input
    QLabel *Label5 = nullptr, *Label6 = nullptr;
    QSpinBox *csDRspd = nullptr, *csDRcrs = nullptr;
    TPanel* EtaPanel = nullptr;
    QLabel *Label4 = nullptr, *txEtaEta = nullptr;
    TPanel* ChainPanel = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cmbLoran = nullptr;
    QPushButton* btnChainOk = nullptr;
    QSpinBox *csRedCorr = nullptr, *csGreenCorr = nullptr, *csPurpleCorr = nullptr;
    TPanel* CrossPanel = nullptr;
    QLineEdit* edCross = nullptr;
    TPanel* CheckPanel = nullptr;
    TPanel* F1Panel = nullptr;
    QGroupBox* gbF1 = nullptr;
    QListWidget* F1Text = nullptr;
    QLabel *imgRed = nullptr, *imgBlue = nullptr, *imgGreen = nullptr, *imgYellow = nullptr,
           *imgMagenta = nullptr, *imgBlack = nullptr, *imgOrange = nullptr, *txText = nullptr, *IdPic = nullptr;

    // --- side panel ------------------------------------------------------------------------
    TPanel* MainPanel = nullptr;
    QCheckBox* ckHide2 = nullptr;
    QLabel* TimeLabel = nullptr;
    TBevel *Bevel1 = nullptr, *Bevel2 = nullptr, *Bevel5 = nullptr, *TrackBevel = nullptr, *DepthBevel = nullptr,
           *WindBevel = nullptr;
    TPanel* GpsPanel = nullptr;
    QLabel *txGPS = nullptr, *txSats = nullptr, *txLat = nullptr, *txLon = nullptr, *Label20 = nullptr,
           *txCOG = nullptr, *Label22 = nullptr, *txHDT = nullptr, *Label24 = nullptr, *txSOG = nullptr,
           *Label26 = nullptr, *txSTW = nullptr, *Label14 = nullptr, *Label19 = nullptr;
    TPanel* CursPanel = nullptr;
    QLabel *txCursor = nullptr, *txCursLat = nullptr, *txCursLon = nullptr, *Label10 = nullptr,
           *txCursEBL = nullptr, *txCursVRM = nullptr, *txCurs3D = nullptr;
    TToolButton* btnPosition = nullptr;
    QPushButton* btnBearNm = nullptr;
    TPanel* WindPanel = nullptr;
    QLabel *Label9 = nullptr, *txWndSpd = nullptr, *txWndDir = nullptr, *Label25 = nullptr;
    TPanel* DepthPanel = nullptr;
    QLabel *Label27 = nullptr, *txDpt = nullptr, *DepthLabel = nullptr;
    TToolButton* btnTide = nullptr;
    QComboBox* cmbDepthSave = nullptr;
    TPanel* TrackPanel = nullptr;
    QLabel *Label29 = nullptr, *txTrack = nullptr, *Label30 = nullptr;
    TToolButton* btnTrack = nullptr;
    TPaintBox* CM93mini = nullptr;
    TPanel* pnMiniAuto = nullptr;
    TToolButton* btnMiniAuto = nullptr;
    TUpDown* udMiniSpeed = nullptr;
    QLineEdit* edMiniSpeed = nullptr;
    TPanel* WpPanel = nullptr;
    TPaintBox *paintXTE = nullptr, *PaintCrs = nullptr;
    QLabel *Label2 = nullptr, *txXTE = nullptr, *Label3 = nullptr, *txDev = nullptr;
    QGroupBox* boxETA = nullptr;
    TPanel* pnETA = nullptr;
    QLabel *txWpEta = nullptr, *txETA = nullptr, *txDTG = nullptr, *txDTGend = nullptr, *txEtaNm = nullptr;
    QGroupBox* boxCTS = nullptr;
    QLabel *Label11 = nullptr, *txCTS = nullptr, *txCTS2 = nullptr, *Label7 = nullptr, *txDTGwp = nullptr,
           *txDTGnm = nullptr, *Label13 = nullptr, *txTTG = nullptr;
    TBevel *Bevel3 = nullptr, *Bevel7 = nullptr;
    QLabel* Notice = nullptr;

    // --- Tools panel -----------------------------------------------------------------------
    TPageControl* ToolDlg = nullptr;
    TTabSheet *TabSetup = nullptr, *TabChart = nullptr, *TabBoat = nullptr, *Tab3D = nullptr, *TabData = nullptr,
              *TabLog = nullptr, *TabAis = nullptr;
    // Setup
    QLabel *txVer = nullptr, *txLanguage = nullptr, *txMonitor = nullptr;
    QComboBox *cmbLanguage = nullptr, *cmbSetup = nullptr;
    QLineEdit* edMonitor = nullptr;
    TUpDown* udMonitor = nullptr;
    QGroupBox* cbSetupAlarm = nullptr;
    QCheckBox *ckAlarmGps = nullptr, *ckAlarmWp = nullptr, *ckAlarmXte = nullptr, *ckAlarmSafety = nullptr,
              *ckAlarmWarning = nullptr, *ckHints = nullptr, *ckLoranPos = nullptr, *ckDeccaPos = nullptr,
              *ckRouteLeg = nullptr, *ckScreenKeyb = nullptr, *ckAltNight = nullptr;
    // Chart
    QLabel *txResolution = nullptr, *txShallow = nullptr, *txSafety = nullptr, *txDeep = nullptr,
           *txDptUnit = nullptr;
    QLineEdit *edResolution = nullptr, *edShallowCont = nullptr, *edSafety = nullptr, *edDeepCont = nullptr,
              *edFwd = nullptr, *edSector = nullptr;
    TUpDown *udResolution = nullptr, *udShallowCont = nullptr, *udSafety = nullptr, *udDeepCont = nullptr,
            *udFwd = nullptr, *udSector = nullptr;
    QComboBox* cmbDepthUnit = nullptr;
    TCheckListBox* cklChart = nullptr;
    QGroupBox* gbPres = nullptr;
    QRadioButton *rbBase = nullptr, *rbStd = nullptr, *rbFull = nullptr;
    // Boat
    QLabel *txBoatOff = nullptr, *txBoatSens = nullptr, *txBoatConv = nullptr, *txBoatMag = nullptr,
           *txWpRadius = nullptr, *txLane = nullptr;
    QSlider *tbBoatOff = nullptr, *tbBoatSens = nullptr;
    QGroupBox *gbBoatVector = nullptr, *gbBoatConv = nullptr;
    QLineEdit *edBoatVector = nullptr, *edBoatConv = nullptr, *edBoatMag = nullptr, *edWpRadius = nullptr,
              *edWpLane = nullptr;
    TUpDown *udBoatVector = nullptr, *udBoatConv = nullptr, *udBoatMag = nullptr, *udWpRadius = nullptr,
            *udWpLane = nullptr;
    QRadioButton *rbVectorMin = nullptr, *rbVectorNm = nullptr;
    QCheckBox *ckTrack2Route = nullptr, *ckShowLane = nullptr;
    TPanel* VoyPlanPanel = nullptr;
    // 2D/3D
    QLabel *tx3DPal = nullptr, *tx3DFrom = nullptr, *tx3DTo = nullptr, *tx3Ddata = nullptr, *tx3DCont = nullptr,
           *tx3DTideCorr = nullptr, *tx3DPrediction = nullptr, *txTide = nullptr;
    QComboBox *cmb3DPal = nullptr, *cmb3Ddata = nullptr, *cmb3DCont = nullptr;
    QLineEdit *ed3DFrom = nullptr, *ed3DTo = nullptr, *ed3DCont = nullptr, *ed3DTide = nullptr, *ed3DDepth = nullptr;
    TUpDown *ud3DFrom = nullptr, *ud3DTo = nullptr, *ud3DCont = nullptr, *ud3DTide = nullptr, *ud3DDepth = nullptr;
    QGroupBox *gb3DCont = nullptr, *gb3DTide = nullptr, *gb3DDot = nullptr;
    QCheckBox *ck3DCont = nullptr, *ck3DRelief = nullptr, *ck3DMark = nullptr;
    QPushButton *btn3DTide = nullptr, *btn3DCheck = nullptr;
    QRadioButton *rb3DDot5 = nullptr, *rb3DDot10 = nullptr, *rb3DDot20 = nullptr;
    // Data
    TRadioGroup* rgDataData = nullptr;
    TCheckListBox* cklDataCopy = nullptr;
    QCheckBox* ckDataPass = nullptr;
    QPushButton *btnDataExecute = nullptr, *btnDataInfo = nullptr, *btnFiles = nullptr;
    QGroupBox* gbDataBase = nullptr;
    QRadioButton* ckDb[6] = {};  // ckDbA .. ckDbF: the working data folder
    TPanel* gbDisplayData = nullptr;
    QCheckBox* ckDbx[6] = {};  // ckDbxA .. ckDbxF: folders also shown
    QGroupBox* gbDataSelection = nullptr;
    QCheckBox* ckDataArea = nullptr;
    QRadioButton *rbDataAll = nullptr, *rbDataShown = nullptr;
    QDateEdit* dtCopyFrom = nullptr;
    TPanel* pnFiles = nullptr;
    QListWidget* lbFiles = nullptr;
    QPushButton *btnFilesOk = nullptr, *btnFilesAllDel = nullptr, *btnFilesSelDel = nullptr;
    // Log
    QGroupBox *gbLogFile = nullptr, *boxLogData = nullptr, *gbHistory = nullptr;
    QCheckBox* ckLogActive = nullptr;
    QLabel* txLogInterval = nullptr;
    QComboBox* cbLogInterval = nullptr;
    QDateEdit* dtLogDate = nullptr;
    QPushButton *btnLogLog = nullptr, *btnLogRoute = nullptr, *btnScreenshots = nullptr;
    TToolButton *btnReplay = nullptr, *btnAisDb = nullptr, *btnAisLog = nullptr;
    TButtonGroupAllUp* HistoryButtons = nullptr;  // btnAisDb, btnAisLog
    // Target
    QLabel *txAisRange = nullptr, *txTrackTime = nullptr, *txCpaDist = nullptr, *txCpaTime = nullptr;
    QComboBox *cmbAisRange = nullptr, *cmbAisTrack = nullptr, *cmbCpaTime = nullptr;
    QCheckBox *ckAisTracks = nullptr, *ckAisNames = nullptr, *ckCpaShow = nullptr, *ckAisWarnings = nullptr,
              *ckAisMsgs = nullptr, *ckAisLog = nullptr;
    QGroupBox* gbCpa = nullptr;
    QLineEdit* edCpaDist = nullptr;
    TUpDown* udCpaDist = nullptr;

    // --- window state shared with the timers, the chart display and the dialogs -------------
    uint8_t MainViewChanged = 0;
    uint8_t MiniViewChanged = 0;
    uint8_t LayerChangePending = 0;
    uint8_t VrmInMetres = 0;
    uint8_t BearingFromPoint = 0;
    uint8_t BearingPointFixed = 0;
    int32_t SettingsApplyCountdown = 0;  // seconds
    int32_t MoveChartCountdown = 0;      // seconds
    int32_t ReliefRefreshCountdown = 0;  // seconds
    float MiniRotation = 0.0f;           // degrees
    int32_t HotKeyRegistered = 0;
    ScreenPoint LastObjectScreenPoint{};
    ScreenPoint BearingScreenPoint{};
    ScreenPoint WheelZoomPoint{};
    QRect WheelFrame;  // the part of the chart a pending wheel zoom will show; empty when none
    GeoPoint CourseVectorEnd{};
    GeoPoint Marker3D{};
    int32_t ToolBarButtonCount = 20;
    int32_t ToolBarWidth = 0;
    uint8_t StaticOverlayDirty = 0;
    uint8_t WeatherLayerDirty = 0;
    uint8_t WeatherPickToggle = 0;
    float ChartRotation = 0.0f;  // degrees, 0 north up
    double ZoomRatio = 1.0;
    int32_t ChartLevel = 0;     // ChartScaleTable index
    int32_t CoverageLevel = 0;  // ChartScaleTable index
    int32_t ZoomLevel = 0;      // ChartScaleTable index, 0..17
    int32_t MiniZoomLevel = 0;  // ChartScaleTable index
    int32_t RedrawCountdown = 0;     // seconds
    int32_t RouteGridCountdown = 0;  // seconds
    int32_t PaletteIndex = 0;
    int32_t ReplayTickCount = 0;
    QImage ChartBitmap, OverlayBitmap, ScreenBitmap, RadarBitmap, WeatherBitmap, SymbolsBitmap, MiniBitmap;
    QPainter* ChartDC = nullptr;  // drawing on ChartBitmap during a redraw
    // The generator's relief picture of the chart area shown: every redraw lays the chart over it
    // while the 2D button is down; a full redraw (another area) drops it until the next picture.
    QImage ReliefUnderlay;
    int32_t ScaleDenominator = 0;
    int32_t MiniScaleDenominator = 0;
    ScreenPoint ChartCentrePoint{};
    GeoPoint CursorMapPoint{};
    GeoPoint EditMapPoint{};
    GeoPoint EditMapPoint2{};
    PixelRect ChartRect{};
    PixelRect MiniRect{};

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InstallChartHooks();
    void RemoveChartHooks();
    void BuildLayout();
    void BuildToolBar();
    void BuildObjectBars();
    void BuildChartArea();
    void BuildSidePanel();
    void BuildToolPages();
    void StackSidePanel();
    void RunFirstTick();
    void LoadSetupPushControls();
    void LoadSetupControlsAfterClamps();
    void FillScreen();
    bool exiting_ = false;
    // The hooks through which the settings save and the chart input reach this window.
    void InstallWindowHooks();
    void RemoveWindowHooks();
    QPalette startPalette_;  // the colours found at start, given back at exit

    // Parts of the setting handlers and of the tool pictures.
    void ConnectTargetHandlers();
    // What the navigation input asks of the window: the chart's screen points and rotation, the
    // dead-reckoning controls; and the pointer and position dialog the chart input moves.
    void InstallNavInputHooks();
    void RemoveNavInputHooks();
    // A failed AIS delivery the transponder reported, shown once the tick has ended.
    void ShowAisSendNotice();
    bool aisNoticeOpen_ = false;
    void ShowChainPanel(int height);
    void SelectDeccaChain(int index);
    void ColourDeccaLanes();
    void RefreshChainReadout();
    void RequestFullRedraw();
    void EnableDatabaseChoices();
    void InstallToolImages();
    void RenderToolImages(int palette);
    void ShowToolBarImages();
    void ShowSymbolButtonImages();
    void ShowEditTexts();
    void FillSwatches(const std::array<uint32_t, 7>& colours);
    QObject* captionTip_ = nullptr;  // shows a pictured button's caption as its tooltip
    // The Data tab's folder buttons act once the start-up has read the folders and the settings.
    bool dataTabLive_ = false;

    // Steps of the main tick, in their order.
    void EdgePan();
    void ServeRepaintRequests();
    void StartRequestedRoute();
    void WriteGpsLabels();
    void PumpInput();
    void ProcessFix();
    void ShowArpaSourceButtons();
    void RecordTargetTrail();
    void SendTcpOutput();
    void DepthTileStep();
    void ShowDepth();
    void StoreAutoSoundingMark();
    void EndRouteAlarmsWithoutRoute();
    void ShowReplayOnNotice();
    void ShowNotice();
    void SetChartPointer();
    void FollowPlaceNameLink();
    void BlinkLights();
    // Parts of a fix, in their order.
    void ShowFixReadouts();
    void PlaceOwnShip();
    void CheckLookAhead();
    void ManualDeadReckoning();
    void FollowRouteOnFix();
    void ExchangeMarkers();

    // Steps of the housekeeping tick, in their order.
    void KeepClock();
    void MonitorRouteWithoutFix();
    void EnableToolButtons();
    void AutoCentre();
    void RunCountdowns();
    void TenSecondStep();
    void WatchTcp();
    void ShowWind();
    void AgeTargetsStep();
    void MinuteStep();
    void WatchGps();

    // The chart on screen.
    uint8_t EnabledLevelButtons() const;
    void PaintTidePorts();
    void PaintChartBox();
    void LayOutMiniChart();
    void ShowZoomStepLabel();
    void ColourZoomPanel(bool warning);
    void MagnifyChartLevel(int32_t scale);
    void SelectChartLevel(int zoomLevel, bool recentre);
    void BringBackToCharts(int coverageLevel);
    bool Magnifiable(int32_t scale) const;
    void ShowReliefOrTargetPage(bool relief);
    void ShowTargetPageFor(TToolButton* button);
    void SelectArpaSource(int source);
    int radarRescale_ = 0;  // a redraw's own scale change for the radar is running

    void ApplyNoticeLook(TNoticeLook look);
    void FitNoticeFont();
    void FitHintFont();
public:
    // Where the message line's text may stand in a font: inside the frame, clear of both edges.
    QSize NoticeTextRoom(const QFont& font) const;
private:
    TNoticeLook noticeLook_ = TNoticeLook::Idle;
    bool inTimer1_ = false;
    bool inTimer2_ = false;
    bool tickFaultShown_ = false;  // a tick's fault box is up
    std::optional<TChartPointer> chartPointer_;  // the pointer CM93 shows
};

extern TForm1* Form1;
