// The Tools pages Setup, Chart, Boat and 2D/3D, and the chain panel of the Loran-C and Decca
// read-outs: each control writes its setting at once; what needs the chart engine or the relief
// programs is applied by a countdown of the housekeeping tick, so a burst of clicks acts once.
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "chart/ChartEngine.h"
#include "chart/ChartMouseModes.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/ui/OverlayPainters.h"
#include "core/AlarmState.h"
#include "core/MainTick.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ToolSettings.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/ToolImages.h"
#include "core/ui/Unit1.h"
#include "navinput/DeccaConverter.h"
#include "navinput/LoranConverter.h"
#include "navinput/NmeaParser.h"
#include "platform/os/TextCodec.h"

namespace {

// The program's own texts are in Windows-1252, while QString::fromStdString expects UTF-8. Without
// the conversion, characters above 127, such as a degree sign, would come out broken.
QString Shown(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// Hands out a reference into SetupImage, not a copy, so an assignment through it is the stored
// setting itself. Callers that keep it in a local must declare that local as a reference, or their
// writes are lost.
TSetupParams& Params() { return SetupImage.Params; }

// The settings hold switches as bytes, so a ticked box becomes exactly 1 and an unticked one 0;
// cklChart's ticks are compared with ChartLayers in the same form.
uint8_t State(const QAbstractButton* box) { return box->isChecked() ? 1 : 0; }

// Height of the read-out panel for a Loran-C chain: two chains have only two secondaries.
int LoranPanelHeight(int chain) { return chain == 2 || chain == 13 ? 47 : 89; }
constexpr int kDeccaPanelHeight = 69;
constexpr int kLoranChainPanelHeight = 29;  // the correction spin edits stay below the edge
// Taller than the Loran-C height by 25 pixels, which brings the correction spin edits into view:
// they apply to Decca only.
constexpr int kDeccaChainPanelHeight = 54;

void SetTextColour(QLabel* label, const QColor& colour)
{
    // The palette is copied, changed in one role and set back, so the label's other colours stay.
    // From then on the text colour is the label's own, until ClearTextColour gives it an empty
    // palette.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// The label follows the window palette again.
void ClearTextColour(QLabel* label) { label->setPalette(QPalette()); }

}  // namespace

// --- Setup page ------------------------------------------------------------------------------------

void TForm1::udMonitorChangingEx(QObject*, int NewValue, int)
{
    // Stored before the ChartReady test, so a size chosen while the chart engine is not up is
    // kept; only the calibration of the views and the countdown depend on the engine.
    Params().MonitorSize = static_cast<int16_t>(NewValue);
    if (!ChartReady) return;
    // True 1:n scales on this screen.
    if (MainMapView) CalibrateChartView(*MainMapView);
    if (MiniMapView) CalibrateChartView(*MiniMapView);
    // The countdown is set, not added to: each further click starts it at 3 again, so the work
    // waits until the clicks stop.
    SettingsApplyCountdown = 3;
}

void TForm1::ckAltNightClick(QObject*)
{
    // The flag goes in before DaylightChange is called, so that whatever that call does finds the
    // new choice already in the settings.
    Params().AltNightColours = State(ckAltNight);
    DaylightChange(nullptr);
}

void TForm1::ckRouteLegClick(QObject*)
{
    Params().RouteLegs = State(ckRouteLeg);
    RepaintChart(TChartRepaint::Overlay);
}

// The hints follow the box itself (the window's event filter reads it).
void TForm1::ckHintsClick(QObject*) { Params().ShowHints = State(ckHints); }

void TForm1::ckScreenKeybClick(QObject*)
{
    // The choice is kept twice, in the stored setting and in the running flag KeyboardInUse. Both
    // must be written together or they drift apart.
    Params().ScreenKeyboard = State(ckScreenKeyb);
    KeyboardInUse = State(ckScreenKeyb);
}

void TForm1::ckAlarmGpsClick(QObject*) { Params().AlarmGps = State(ckAlarmGps); }
void TForm1::ckAlarmWpClick(QObject*) { Params().AlarmWaypoint = State(ckAlarmWp); }

// Ticking ckShowLane here fires its toggled signal if it was off, and ckShowLaneClick then stores
// ShowLane and asks for the redraw; that is why neither is done here. While the alarm is on the
// lane box is locked. Switching the alarm off unlocks it but leaves it ticked.
void TForm1::ckAlarmXteClick(QObject*)
{
    Params().AlarmXte = State(ckAlarmXte);
    // The route-deviation alarm needs the lanes on the chart.
    if (ckAlarmXte->isChecked()) ckShowLane->setChecked(true);
    ckShowLane->setEnabled(!ckAlarmXte->isChecked());
}

void TForm1::ckAlarmSafetyClick(QObject*)
{
    Params().AlarmSafety = State(ckAlarmSafety);
    // A standing grounding alarm is cleared on either change of the box, not just when it is
    // switched off.
    if (GroundingAlarm) ClearAlarm(TAlarmSource::Grounding);
}

void TForm1::ckAlarmWarningClick(QObject*)
{
    Params().AlarmWarning = State(ckAlarmWarning);
    // Switching the warning on starts it from a clean state; switching it off leaves AreaWarning
    // as it is.
    if (ckAlarmWarning->isChecked()) AreaWarning = 0;
}

void TForm1::cmbSetupChange(QObject*)
{
    // The title item stands for nothing; after any choice the combo shows it again.
    static const char* const kForms[] = {nullptr, "SetupPort", "SetupSensor", "ChartDatabase", "ChartUpdate"};
    // The choice must be read before the combo goes back to item 0. That reset does not start this
    // handler again, because the connection uses activated, which Qt emits for the user's choices
    // only. Items 1 to 4 index kForms; the title item and an empty choice (-1) end here.
    const int item = cmbSetup->currentIndex();
    cmbSetup->setCurrentIndex(0);
    if (item < 1 || item > 4) return;
    if (QWidget* form = FindForm(kForms[item])) {
        form->show();
        // A form that is already open may lie behind others, and show alone would not bring it
        // forward.
        form->raise();
        form->activateWindow();
    }
}

// --- Loran-C and Decca read-outs -------------------------------------------------------------------

void TForm1::ShowChainPanel(int height)
{
    // Only the height changes, and with it how many rows of the panel can be seen. The pointer
    // offset of 12 used below falls inside both heights passed in, 29 and 54.
    ChainPanel->resize(ChainPanel->width(), height);
    ChainPanel->show();
    ChainPanel->raise();
    // The pointer onto OK, so that one click confirms the chain.
    QCursor::setPos(mapToGlobal(QPoint(ChainPanel->x() + btnChainOk->x() + 10, ChainPanel->y() + 12)));
}

// Turns a row of the chain list into the converter's chain id, selects it and then sets the
// corrections for that id. If there is no converter, the row has no id or the selection fails, the
// corrections are left alone. They are stored in hundredths: 25 reaches the converter as 0.25.
void TForm1::SelectDeccaChain(int index)
{
    if (!TheDeccaConverter) return;
    const int32_t id = TheDeccaConverter->ChainIdAt(index);
    if (id < 0 || !TheDeccaConverter->SelectChain(id)) return;
    const TSetupParams& p = Params();
    TheDeccaConverter->SetCorrections(id, p.DeccaRedCorr * 0.01, p.DeccaGreenCorr * 0.01, p.DeccaPurpleCorr * 0.01);
}

// The read-out shows the values of the chain in use for the point it last showed (the viewer's 3D
// cursor, or the pointer's last point on the chart): a new chain or the other kind of read-out gives
// its values at once, instead of leaving the previous ones under the new labels until the pointer
// moves over the chart again.
void TForm1::RefreshChainReadout()
{
    // An x of 0 in Marker3D counts as no 3D cursor, and the chart pointer's last point is used
    // instead.
    const bool from3D = Marker3D.x != 0;
    const GeoPoint point = from3D ? Marker3D : CursorMapPoint;
    // A point equal to the default GeoPoint means that no position has been shown yet. The values
    // are emptied, since those of the previous chain would be wrong under the new labels.
    if (point == GeoPoint{}) {
        for (QLabel* value : {txLnVal2, txLnVal3, txLnVal4, txLnVal5}) value->clear();
        return;
    }
    ShowCursorPosition(this, from3D, point);
}

void TForm1::ColourDeccaLanes()
{
    SetTextColour(txLnVal2, QColorOfRef(ObjectColourTable[0]));  // red
    SetTextColour(txLnVal3, QColorOfRef(ObjectColourTable[2]));  // green
    SetTextColour(txLnVal4, QColorOfRef(ObjectColourTable[4]));  // magenta: the purple lane
}

// Loran-C and Decca share one panel, one set of labels and one chain list, so only one can be on.
// Unticking ckDeccaPos runs ckDeccaPosClick at once, which hides the panel; this must come first,
// because the lines that follow set the panel up again and show it. The nested call does not come
// back here, as its branch for a ticked box is skipped.
void TForm1::ckLoranPosClick(QObject*)
{
    TSetupParams& p = Params();
    if (ckLoranPos->isChecked()) {
        ckDeccaPos->setChecked(false);
        p.DeccaReadout = 0;
        // Every chain sets its own height: after the Decca read-out the panel would keep Decca's.
        LoranPanel->resize(LoranPanel->width(), LoranPanelHeight(p.LoranChainIndex));
        const char* const names[] = {"W:", "X:", "Y:", "Z:"};
        QLabel* const labels[] = {txLn2, txLn3, txLn4, txLn5};
        for (int i = 0; i < 4; ++i) labels[i]->setText(names[i]);
        if (ChartReady && TheLoranConverter) {
            // The list is refilled because it may hold the Decca chains. Neither clear, addItem
            // nor setCurrentIndex emits activated, so cmbLoranChange does not run on the
            // half-filled list and overwrite the stored index.
            cmbLoran->clear();
            for (const std::string& name : TheLoranConverter->ChainNames()) cmbLoran->addItem(Shown(name));
            // The stored index is checked before it reaches the converter. Out of range, the
            // converter keeps its chain, and an index past the end of the list leaves the combo
            // without a choice.
            if (p.LoranChainIndex >= 0 && p.LoranChainIndex < LoranConverter::kChainCount)
                TheLoranConverter->SelectChain(p.LoranChainIndex);
            cmbLoran->setCurrentIndex(p.LoranChainIndex < cmbLoran->count() ? p.LoranChainIndex : -1);
            ShowChainPanel(kLoranChainPanelHeight);
        }
        // Undoes ColourDeccaLanes, which colours these three values and not the fourth.
        for (QLabel* value : {txLnVal2, txLnVal3, txLnVal4}) ClearTextColour(value);
    }
    // This part runs for ticking and unticking alike. The flag is written first, since the refresh
    // and the panel's visibility below depend on it.
    p.LoranReadout = State(ckLoranPos);
    if (p.LoranReadout) RefreshChainReadout();
    LoranPanel->setVisible(p.LoranReadout != 0);
    ckHide2Click(nullptr);
}

// Mirror of ckLoranPosClick, with the same order: the other read-out is switched off first, which
// hides the shared panel, then the panel is set up for Decca and shown. SelectDeccaChain also
// passes on the stored corrections, so they hold as soon as the read-out is on.
void TForm1::ckDeccaPosClick(QObject*)
{
    TSetupParams& p = Params();
    if (ckDeccaPos->isChecked()) {
        ckLoranPos->setChecked(false);
        p.LoranReadout = 0;
        LoranPanel->resize(LoranPanel->width(), kDeccaPanelHeight);
        // Red, green and purple lanes top-down; the fourth line is not used.
        txLn2->setText("R:");
        txLn3->setText("G:");
        txLn4->setText("P:");
        txLn5->clear();
        // The fourth value is emptied together with its label, or the last Loran-C reading would
        // remain without a name.
        txLnVal5->clear();
        if (ChartReady && TheDeccaConverter) {
            cmbLoran->clear();
            for (const std::string& name : TheDeccaConverter->ChainNames()) cmbLoran->addItem(Shown(name));
            SelectDeccaChain(p.DeccaChainIndex);
            cmbLoran->setCurrentIndex(p.DeccaChainIndex < cmbLoran->count() ? p.DeccaChainIndex : -1);
            ShowChainPanel(kDeccaChainPanelHeight);
        }
        ColourDeccaLanes();
    }
    p.DeccaReadout = State(ckDeccaPos);
    if (p.DeccaReadout) RefreshChainReadout();
    LoranPanel->setVisible(p.DeccaReadout != 0);
    // The read-out takes its place in the stack of floating panels, as the Loran-C one does.
    ckHide2Click(nullptr);
}

// The three correction handlers only store the number. It reaches the converter when
// SelectDeccaChain next runs, for example through the OK button of the chain panel.
void TForm1::csRedCorrChange(QObject*) { Params().DeccaRedCorr = static_cast<int16_t>(csRedCorr->value()); }
void TForm1::csGreenCorrChange(QObject*) { Params().DeccaGreenCorr = static_cast<int16_t>(csGreenCorr->value()); }
void TForm1::csPurpleCorrChange(QObject*) { Params().DeccaPurpleCorr = static_cast<int16_t>(csPurpleCorr->value()); }

// Runs on a choice in the list and again from OK. The same list serves both systems, so the
// read-out flags decide whether the row is a Loran-C or a Decca chain and which index setting
// receives it.
void TForm1::cmbLoranChange(QObject*)
{
    const int item = cmbLoran->currentIndex();
    if (item < 0) return;
    TSetupParams& p = Params();
    if (p.LoranReadout) {
        p.LoranChainIndex = item;
        if (TheLoranConverter && item < LoranConverter::kChainCount) TheLoranConverter->SelectChain(item);
        // The height depends on the chain: going from row 1 to row 2 shrinks the panel from 89 to
        // 47.
        LoranPanel->resize(LoranPanel->width(), LoranPanelHeight(item));
    }
    if (p.DeccaReadout) {
        p.DeccaChainIndex = item;
        SelectDeccaChain(item);
        LoranPanel->resize(LoranPanel->width(), kDeccaPanelHeight);
    }
    if (p.LoranReadout || p.DeccaReadout) RefreshChainReadout();
    ckHide2Click(nullptr);
}

void TForm1::btnChainOkClick(QObject*)
{
    // The current chain is applied once more before the panel closes. For Decca this carries
    // corrections changed since the chain was chosen to the converter, and the read-out is
    // refreshed with them.
    cmbLoranChange(btnChainOk);
    ChainPanel->hide();
}

// --- Chart page ------------------------------------------------------------------------------------

void TForm1::udResolutionChangingEx(QObject*, int NewValue, int Direction)
{
    // A change without a direction is ignored: nothing is stored and no countdown starts. Code
    // that calls such a handler itself must therefore pass a real direction, as the two relief
    // depth handlers do.
    if (Direction == TUpDown::None) return;
    Params().ChartResolution = static_cast<int16_t>(NewValue);
    SettingsApplyCountdown = 3;
}

void TForm1::udShallowContChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction == TUpDown::None) return;
    TSetupParams& p = Params();
    // The index is stored in any case, the depth only if the index has one. The box is then
    // written from the stored depth, so it shows the value in force even when the lookup gives
    // nothing.
    p.ShallowContourIndex = static_cast<int16_t>(NewValue);
    if (const auto metres = ShallowContourMetres(NewValue)) p.ShallowContour = *metres;
    edShallowCont->setText(QString::number(p.ShallowContour));
    SettingsApplyCountdown = 3;
}

void TForm1::udSafetyChangingEx(QObject*, int NewValue, int Direction)
{
    // Unlike the contour handlers, this one also leaves the setting unchanged while the chart is
    // not ready. It writes no text, as the up-down's bare position is shown here.
    if (Direction == TUpDown::None || !ChartReady) return;
    Params().SafetyDepth = static_cast<int16_t>(NewValue);
    SettingsApplyCountdown = 3;
    PresentationDirty = 1;
}

void TForm1::udDeepContChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction == TUpDown::None) return;
    TSetupParams& p = Params();
    p.DeepContourIndex = static_cast<int16_t>(NewValue);
    if (const auto metres = DeepContourMetres(NewValue)) p.DeepContour = *metres;
    edDeepCont->setText(QString::number(p.DeepContour));
    SettingsApplyCountdown = 3;
}

void TForm1::udFwdChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction == TUpDown::None) return;
    // The look-ahead values are only stored and shown; no countdown is started for them.
    Params().LookAheadTime = static_cast<int16_t>(NewValue);
    edFwd->setText(Shown(LookAheadTimeText(NewValue)));
}

void TForm1::udSectorChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction == TUpDown::None) return;
    Params().LookAheadSector = static_cast<int16_t>(NewValue);
    edSector->setText(Shown(LookAheadSectorText(NewValue)));
}

void TForm1::cmbDepthUnitChange(QObject*)
{
    // A row without a factor leaves the previous unit in force.
    if (const auto factor = DepthFactorOf(cmbDepthUnit->currentIndex())) Params().DepthFactor = *factor;
    if (ChartReady) {
        BuildDisplayParams();
        // A countdown of 1 is shorter than the 3 of the up-downs, so a new unit is applied sooner.
        SettingsApplyCountdown = 1;
    }
    LastDepthShown = -1.0f;  // the depth read-out is written again in the new unit
}

void TForm1::cklChartClick(QObject*)
{
    TSetupParams& p = Params();
    // All 16 ticks are copied at each change, whichever row was clicked. The comparison must come
    // before the assignment: afterwards both sides are equal and LayerChangePending would not be
    // raised. Ticking row 9 raises it, ticking row 3 does not.
    for (int i = 0; i < 16; ++i) {
        const uint8_t checked = cklChart->Checked(i) ? 1 : 0;
        // Cables, seabed and harbour facilities shape the class filter of the full display.
        if ((i == 8 || i == 9 || i == 10) && checked != p.ChartLayers[i]) LayerChangePending = 1;
        p.ChartLayers[i] = checked;
    }
    SettingsApplyCountdown = 2;
}

// --- Boat page -------------------------------------------------------------------------------------

void TForm1::tbBoatOffChange(QObject*) { Params().BoatOffset = tbBoatOff->value(); }
void TForm1::tbBoatSensChange(QObject*) { Params().BoatSensitivity = tbBoatSens->value(); }
// Both radio buttons write the same flag, 1 for minutes and 0 for nautical miles. This works
// because onRadio passes on only the button that becomes checked.
void TForm1::rbVectorMinClick(QObject*) { Params().VectorInMinutes = 1; }
void TForm1::rbVectorNmClick(QObject*) { Params().VectorInMinutes = 0; }

void TForm1::udBoatVectorChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction != TUpDown::None) Params().VectorLength = static_cast<int16_t>(NewValue);
}

void TForm1::ckTrack2RouteClick(QObject*) { Params().TrackToRoute = State(ckTrack2Route); }

void TForm1::udBoatConvChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction == TUpDown::None) return;
    Params().TrackDeviation = static_cast<int16_t>(NewValue);
    edBoatConv->setText(Shown(HundredthsNmText(NewValue)));
}

void TForm1::udWpLaneChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction == TUpDown::None) return;
    Params().WaypointLane = static_cast<int16_t>(NewValue);
    edWpLane->setText(Shown(HundredthsNmText(NewValue)));
    RedrawRequest = 10;
}

void TForm1::ckShowLaneClick(QObject*)
{
    Params().ShowLane = State(ckShowLane);
    RedrawRequest = 1;
}

void TForm1::udWpRadiusChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction == TUpDown::None) return;
    Params().WheelOver = static_cast<int16_t>(NewValue);
    edWpRadius->setText(Shown(WheelOverText(NewValue)));
}

void TForm1::udBoatMagChangingEx(QObject*, int NewValue, int)
{
    // The direction is not tested here, so a change that carries none is stored and shown too.
    Params().MagneticVariation = static_cast<int16_t>(NewValue);
    edBoatMag->setText(Shown(MagneticVariationText(NewValue)));
}

// --- 2D/3D page ------------------------------------------------------------------------------------

void TForm1::cmb3DdataChange(QObject*)
{
    const int item = cmb3Ddata->currentIndex();
    if (item < 0) return;
    Params().ReliefDataIndex = static_cast<int16_t>(item);
    // A new data set asks for the redraw straight away, without a countdown.
    RequestFullRedraw();
}

void TForm1::cmb3DPalChange(QObject*)
{
    const int item = cmb3DPal->currentIndex();
    if (item < 0) return;
    Params().ReliefPalette = static_cast<int16_t>(item);
    // The relief has a countdown of its own, so a change on this page does not set off the work
    // that SettingsApplyCountdown stands for.
    ReliefRefreshCountdown = 3;
}

// Keeps the two ends of the depth range in step with ud3DToChangingEx: when the new start pushes
// the end, the end's up-down is moved and its handler called, which may in turn pull the start.
// The calls stop once a helper returns no value.
void TForm1::ud3DFromChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction == TUpDown::None) return;
    TSetupParams& p = Params();
    // The new index must be stored before the end is pushed, because the other handler reads
    // ReliefFromIndex to decide whether the start has to move.
    p.ReliefFromIndex = static_cast<int16_t>(NewValue);
    p.ReliefDepthFrom = ReliefDepthFromOf(NewValue);
    ed3DFrom->setText(Shown(ReliefDepthText(p.ReliefDepthFrom)));
    if (const auto to = ReliefToPushedBy(NewValue, p.ReliefToIndex)) {
        ud3DTo->SetPosition(*to);
        // The same Direction is passed on, as the other handler would ignore None and leave its
        // setting and text behind the up-down. The position is read back from the control, so what
        // is stored is what it holds.
        ud3DToChangingEx(ud3DTo, ud3DTo->Position(), Direction);
    }
    ReliefRefreshCountdown = 3;
}

void TForm1::ud3DToChangingEx(QObject*, int NewValue, int Direction)
{
    if (Direction == TUpDown::None) return;
    TSetupParams& p = Params();
    // As in the other handler, the index is stored before the start is pulled, so the nested call
    // compares with the new end.
    p.ReliefToIndex = static_cast<int16_t>(NewValue);
    p.ReliefDepthTo = ReliefDepthToOf(NewValue);
    ed3DTo->setText(Shown(ReliefDepthText(p.ReliefDepthTo)));
    if (const auto from = ReliefFromPulledBy(NewValue, p.ReliefFromIndex)) {
        ud3DFrom->SetPosition(*from);
        ud3DFromChangingEx(ud3DFrom, ud3DFrom->Position(), Direction);
    }
    ReliefRefreshCountdown = 3;
}

void TForm1::ck3DContClick(QObject*)
{
    Params().ReliefContours = State(ck3DCont);
    ReliefRefreshCountdown = 3;
}

void TForm1::cmb3DContChange(QObject*)
{
    const int item = cmb3DCont->currentIndex();
    if (item < 0) return;
    Params().ContourColour = item;
    ReliefRefreshCountdown = 3;
}

void TForm1::ud3DContChangingEx(QObject*, int NewValue, int)
{
    TSetupParams& p = Params();
    p.ContourIntervalIndex = static_cast<int16_t>(NewValue);
    // An index without an interval keeps the previous one, and the box shows the interval in
    // force.
    if (const auto interval = ContourIntervalMetres(NewValue)) p.ContourInterval = *interval;
    ed3DCont->setText(QString::number(p.ContourInterval));
    ReliefRefreshCountdown = 3;
}

void TForm1::ck3DReliefClick(QObject*)
{
    Params().ReliefShading = State(ck3DRelief);
    ReliefRefreshCountdown = 3;
}

void TForm1::ud3DDepthChangingEx(QObject*, int NewValue, int)
{
    Params().ReliefExaggeration = static_cast<int16_t>(NewValue);
    ReliefRefreshCountdown = 3;
}

void TForm1::ck3DMarkClick(QObject*)
{
    Params().MarkCells = State(ck3DMark);
    ReliefRefreshCountdown = 3;
    // The check button can be used only while cells are to be marked; ShowSettingTexts applies the
    // same rule when the settings are shown.
    btn3DCheck->setEnabled(Params().MarkCells != 0);
}

void TForm1::btn3DCheckClick(QObject*)
{
    // The next full redraw marks the cells that hold depth data.
    FullRedrawFlag = 1;
    Check3DRequest = 1;
}

void TForm1::rb3DDot5Click(QObject*)
{
    // One handler serves all three buttons and asks which is checked: with rb3DDot10 on, 10 is
    // stored. If none is checked, neither the setting nor the chart is touched.
    if (rb3DDot5->isChecked()) Params().DottedLineDepth = 5;
    else if (rb3DDot10->isChecked()) Params().DottedLineDepth = 10;
    else if (rb3DDot20->isChecked()) Params().DottedLineDepth = 20;
    else return;
    RequestFullRedraw();
}

void TForm1::ud3DTideChangingEx(QObject*, int NewValue, int)
{
    // The housekeeping tick takes it each minute.
    Params().TideCorrection = static_cast<int16_t>(NewValue);
    ed3DTide->setText(Shown(TideCorrectionText(NewValue)));
}

// --- shared effects ----------------------------------------------------------------------------------

void TForm1::RequestFullRedraw()
{
    // While the chart is not ready the request is dropped, not kept for later; the setting itself
    // has already been stored by the caller.
    if (ChartReady) FullRedrawFlag = 1;
}

// --- the edit boxes as their handlers show them ----------------------------------------------------

// The texts follow the up-downs' positions, as each handler writes them, so that the window shows
// every value in its own form from the start (an up-down alone shows its bare position: 25 where
// the lane is 0.25 Nm).
void TForm1::ShowEditTexts()
{
    const TSetupParams& p = Params();
    // Nothing is stored here. Where a position has no contour depth, the stored depth is shown
    // instead, which matches what the up-down's handler would leave in the box.
    edShallowCont->setText(QString::number(ShallowContourMetres(udShallowCont->Position()).value_or(p.ShallowContour)));
    edDeepCont->setText(QString::number(DeepContourMetres(udDeepCont->Position()).value_or(p.DeepContour)));
    edFwd->setText(Shown(LookAheadTimeText(udFwd->Position())));
    edSector->setText(Shown(LookAheadSectorText(udSector->Position())));
    edBoatConv->setText(Shown(HundredthsNmText(udBoatConv->Position())));
    edWpLane->setText(Shown(HundredthsNmText(udWpLane->Position())));
    edWpRadius->setText(Shown(WheelOverText(udWpRadius->Position())));
    edBoatMag->setText(Shown(MagneticVariationText(udBoatMag->Position())));
    ed3DFrom->setText(Shown(ReliefDepthText(ReliefDepthFromOf(ud3DFrom->Position()))));
    ed3DTo->setText(Shown(ReliefDepthText(ReliefDepthToOf(ud3DTo->Position()))));
    ed3DTide->setText(Shown(TideCorrectionText(ud3DTide->Position())));
    edCpaDist->setText(Shown(TenthsNmText(udCpaDist->Position())));
}

void TForm1::ShowSettingTexts()
{
    ShowEditTexts();
    // Set directly, since toggled fires only when a box changes: if ck3DMark already had the
    // stored state, its handler would not have run.
    btn3DCheck->setEnabled(Params().MarkCells != 0);
    ShowSymbolButtonImages();
    // The windows take the palette of the day/night box from the start.
    RecolourToolImages(Daylight->currentIndex());
}

// --- connections ---------------------------------------------------------------------------------------

void TForm1::ConnectSettingsHandlers()
{
    using Handler = void (TForm1::*)(QObject*);
    // Uses toggled rather than clicked, because some handlers tick or untick another box in code
    // and rely on that box's handler running: ckAlarmXteClick for the lane, and the Loran-C and
    // Decca boxes for each other.
    const auto onCheck = [this](QAbstractButton* box, Handler handler) {
        connect(box, &QAbstractButton::toggled, this, [this, box, handler] { (this->*handler)(box); });
    };
    // A radio button's handler runs when it becomes checked.
    const auto onRadio = [this](QRadioButton* button, Handler handler) {
        connect(button, &QAbstractButton::toggled, this, [this, button, handler](bool on) {
            // When one button of a group is chosen, the previous one also emits toggled as it goes
            // off. Without this test choosing nautical miles would run the minutes handler too,
            // and the flag would depend on which came last.
            if (on) (this->*handler)(button);
        });
    };
    // activated reports the user's choice only, so handlers may refill a combo or move its index
    // without being called again. It also fires when the same item is picked again.
    const auto onChoice = [this](QComboBox* combo, Handler handler) {
        connect(combo, &QComboBox::activated, this, [this, combo, handler] { (this->*handler)(combo); });
    };
    using StepHandler = void (TForm1::*)(QObject*, int, int);
    const auto onStep = [this](TUpDown* upDown, StepHandler handler) {
        connect(upDown, &TUpDown::changingEx, this,
                [this, upDown, handler](int position, int direction) { (this->*handler)(upDown, position, direction); });
    };
    // valueChanged also fires when code sets a new value, so the correction handlers run then as
    // well.
    const auto onSpin = [this](QSpinBox* spin, Handler handler) {
        connect(spin, &QSpinBox::valueChanged, this, [this, spin, handler] { (this->*handler)(spin); });
    };

    // Setup page and the chain panel.
    onStep(udMonitor, &TForm1::udMonitorChangingEx);
    onCheck(ckAltNight, &TForm1::ckAltNightClick);
    onCheck(ckRouteLeg, &TForm1::ckRouteLegClick);
    onCheck(ckHints, &TForm1::ckHintsClick);
    onCheck(ckScreenKeyb, &TForm1::ckScreenKeybClick);
    onCheck(ckAlarmGps, &TForm1::ckAlarmGpsClick);
    onCheck(ckAlarmWp, &TForm1::ckAlarmWpClick);
    onCheck(ckAlarmXte, &TForm1::ckAlarmXteClick);
    onCheck(ckAlarmSafety, &TForm1::ckAlarmSafetyClick);
    onCheck(ckAlarmWarning, &TForm1::ckAlarmWarningClick);
    onCheck(ckLoranPos, &TForm1::ckLoranPosClick);
    onCheck(ckDeccaPos, &TForm1::ckDeccaPosClick);
    onChoice(cmbSetup, &TForm1::cmbSetupChange);
    onSpin(csRedCorr, &TForm1::csRedCorrChange);
    onSpin(csGreenCorr, &TForm1::csGreenCorrChange);
    onSpin(csPurpleCorr, &TForm1::csPurpleCorrChange);
    onChoice(cmbLoran, &TForm1::cmbLoranChange);
    connect(btnChainOk, &QAbstractButton::clicked, this, [this] { btnChainOkClick(btnChainOk); });

    // Chart page.
    onStep(udResolution, &TForm1::udResolutionChangingEx);
    onStep(udShallowCont, &TForm1::udShallowContChangingEx);
    onStep(udSafety, &TForm1::udSafetyChangingEx);
    onStep(udDeepCont, &TForm1::udDeepContChangingEx);
    onStep(udFwd, &TForm1::udFwdChangingEx);
    onStep(udSector, &TForm1::udSectorChangingEx);
    onChoice(cmbDepthUnit, &TForm1::cmbDepthUnitChange);
    // A list acts on the user's change of a tick only; the item states that code sets (the load,
    // the enabling by display category) already are the stored ones.
    connect(cklChart, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = cklChart->row(item);
        // The limit of 16 matches the loop in cklChartClick; row gives -1 for an item that is not
        // in the list.
        if (row < 0 || row >= 16) return;
        if ((cklChart->Checked(row) ? 1 : 0) != Params().ChartLayers[row]) cklChartClick(cklChart);
    });

    // Boat page.
    connect(tbBoatOff, &QSlider::valueChanged, this, [this] { tbBoatOffChange(tbBoatOff); });
    connect(tbBoatSens, &QSlider::valueChanged, this, [this] { tbBoatSensChange(tbBoatSens); });
    onRadio(rbVectorMin, &TForm1::rbVectorMinClick);
    onRadio(rbVectorNm, &TForm1::rbVectorNmClick);
    onStep(udBoatVector, &TForm1::udBoatVectorChangingEx);
    onCheck(ckTrack2Route, &TForm1::ckTrack2RouteClick);
    onStep(udBoatConv, &TForm1::udBoatConvChangingEx);
    onStep(udWpLane, &TForm1::udWpLaneChangingEx);
    onCheck(ckShowLane, &TForm1::ckShowLaneClick);
    onStep(udWpRadius, &TForm1::udWpRadiusChangingEx);
    onStep(udBoatMag, &TForm1::udBoatMagChangingEx);

    // 2D/3D page.
    onChoice(cmb3Ddata, &TForm1::cmb3DdataChange);
    onChoice(cmb3DPal, &TForm1::cmb3DPalChange);
    onStep(ud3DFrom, &TForm1::ud3DFromChangingEx);
    onStep(ud3DTo, &TForm1::ud3DToChangingEx);
    onCheck(ck3DCont, &TForm1::ck3DContClick);
    onChoice(cmb3DCont, &TForm1::cmb3DContChange);
    onStep(ud3DCont, &TForm1::ud3DContChangingEx);
    onCheck(ck3DRelief, &TForm1::ck3DReliefClick);
    onStep(ud3DDepth, &TForm1::ud3DDepthChangingEx);
    onCheck(ck3DMark, &TForm1::ck3DMarkClick);
    connect(btn3DCheck, &QAbstractButton::clicked, this, [this] { btn3DCheckClick(btn3DCheck); });
    // The three share a handler that reads the buttons itself, so it does not matter which of them
    // is passed as the sender.
    for (QRadioButton* dot : {rb3DDot5, rb3DDot10, rb3DDot20}) onRadio(dot, &TForm1::rb3DDot5Click);
    onStep(ud3DTide, &TForm1::ud3DTideChangingEx);

    // The palette box of the tool bar.
    connect(Daylight, &QComboBox::activated, this, [this] { DaylightChange(Daylight); });

    ConnectTargetHandlers();
    InstallToolImages();
    // Comes after the up-downs are connected and only writes texts, so no setting changes.
    // ShowSettingTexts repeats it for the positions that hold at that time.
    ShowEditTexts();
}
