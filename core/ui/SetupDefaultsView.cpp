/*
 * Copies the designed setup values into the main window's controls, page by page, from one local
 * copy of the table. Most fields go straight to a control; the rest are converted from a factor, a
 * bit mask or an inverted flag, or are added to a button offset. Enabled states and special texts
 * that depend on a value are set right after it. The form's controls must exist before the call,
 * since they are used without a null test, except for the bar buttons.
 */
#include "core/ui/SetupDefaultsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "core/SetupDefaults.h"
#include "core/ToolSettings.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"

namespace {

// Bit 0 is the lowest: mask 5 (binary 101) is true for bits 0 and 2 and false for bit 1.
bool Bit(uint32_t mask, int bit) { return (mask >> bit) & 1u; }

}  // namespace

void ShowSetupDefaults(TForm1& f)
{
    const TSetupParams p = DesignedSetupImage().Params;

    // Setup page
    f.udMonitor->SetPosition(p.MonitorSize);
    f.ckHints->setChecked(p.ShowHints);
    f.ckAlarmGps->setChecked(p.AlarmGps);
    f.ckAlarmWp->setChecked(p.AlarmWaypoint);
    f.ckAlarmXte->setChecked(p.AlarmXte);
    f.ckAlarmSafety->setChecked(p.AlarmSafety);
    f.ckAlarmWarning->setChecked(p.AlarmWarning);
    f.ckLoranPos->setChecked(p.LoranReadout);
    f.ckDeccaPos->setChecked(p.DeccaReadout);
    f.ckRouteLeg->setChecked(p.RouteLegs);
    f.ckScreenKeyb->setChecked(p.ScreenKeyboard);
    f.ckAltNight->setChecked(p.AltNightColours);
    f.csRedCorr->setValue(p.DeccaRedCorr);
    f.csGreenCorr->setValue(p.DeccaGreenCorr);
    f.csPurpleCorr->setValue(p.DeccaPurpleCorr);

    // Chart page
    f.udResolution->SetPosition(p.ChartResolution);
    f.udShallowCont->SetPosition(p.ShallowContourIndex);
    f.udSafety->SetPosition(p.SafetyDepth);
    f.udDeepCont->SetPosition(p.DeepContourIndex);
    f.udFwd->SetPosition(p.LookAheadTime);
    f.udSector->SetPosition(p.LookAheadSector);
    // The table holds a factor while the box needs an item number, so the factor is looked up.
    f.cmbDepthUnit->setCurrentIndex(DepthUnitItemOf(p.DepthFactor));
    for (int i = 0; i < 16; ++i) f.cklChart->SetChecked(i, p.ChartLayers[i] != 0);

    // Boat page
    f.tbBoatOff->setValue(p.BoatOffset);
    f.tbBoatSens->setValue(p.BoatSensitivity);
    f.udBoatVector->SetPosition(p.VectorLength);
    // One field drives both radio buttons with opposite tests, so exactly one of them is asked to
    // be checked.
    f.rbVectorMin->setChecked(p.VectorInMinutes != 0);
    f.rbVectorNm->setChecked(p.VectorInMinutes == 0);
    f.ckTrack2Route->setChecked(p.TrackToRoute);
    f.udBoatConv->SetPosition(p.TrackDeviation);
    f.udBoatMag->SetPosition(p.MagneticVariation);
    f.udWpRadius->SetPosition(p.WheelOver);
    f.udWpLane->SetPosition(p.WaypointLane);
    f.ckShowLane->setChecked(p.ShowLane);
    f.ckShowLane->setEnabled(p.AlarmXte == 0);  // the route-deviation alarm keeps the lane shown

    // 2D/3D page
    f.cmb3DPal->setCurrentIndex(p.ReliefPalette);
    f.ud3DFrom->SetPosition(p.ReliefFromIndex);
    // A depth of 0 is shown as a word. The text is set after the position so that it is the last
    // one written to the field.
    if (p.ReliefDepthFrom == 0) f.ed3DFrom->setText("auto");
    f.ud3DTo->SetPosition(p.ReliefToIndex);
    f.cmb3Ddata->setCurrentIndex(p.ReliefDataIndex);
    f.cmb3DCont->setCurrentIndex(p.ContourColour);
    f.ud3DCont->SetPosition(p.ContourIntervalIndex);
    // The up-down holds an index into the intervals, while the field shows the interval itself, so
    // both are set from separate fields of the table.
    f.ed3DCont->setText(QString::number(p.ContourInterval));
    f.ck3DCont->setChecked(p.ReliefContours);
    f.ck3DRelief->setChecked(p.ReliefShading);
    f.ud3DTide->SetPosition(p.TideCorrection);
    if (p.TideCorrection == 0) f.ed3DTide->setText("0.0");
    // The field holds the depth itself, not an index: 10 checks rb3DDot10 and neither of the
    // others. These three tests must change together with the depths on offer.
    f.rb3DDot5->setChecked(p.DottedLineDepth == 5);
    f.rb3DDot10->setChecked(p.DottedLineDepth == 10);
    f.rb3DDot20->setChecked(p.DottedLineDepth == 20);
    f.ud3DDepth->SetPosition(p.ReliefExaggeration);
    f.ck3DMark->setChecked(p.MarkCells);

    // Data page
    f.rgDataData->SetItemIndex(p.DataSource);
    for (int i = 0; i < 6; ++i) {
        // Bit i of each mask belongs to the pair of boxes i, so selecting a database and showing
        // it are independent.
        f.ckDb[i]->setChecked(Bit(p.DatabaseSelect, i));
        f.ckDbx[i]->setChecked(Bit(p.DatabaseShow, i));
    }
    // Three choices share one mask: bit 0 all, bit 1 shown, bit 2 area. A value of 6 checks the
    // area box and rbDataShown.
    f.ckDataArea->setChecked(Bit(p.DataScope, 2));
    f.rbDataAll->setChecked(Bit(p.DataScope, 0));
    f.rbDataShown->setChecked(Bit(p.DataScope, 1));

    // Log page
    f.ckLogActive->setChecked(p.LogActive);
    f.cbLogInterval->setCurrentIndex(p.LogInterval);

    // Target page
    f.cmbAisRange->setCurrentIndex(p.AisRangeIndex);
    f.cmbAisTrack->setCurrentIndex(p.AisTrackIndex);
    f.ckAisTracks->setChecked(p.AisTracks);
    // Item 7 is the choice without a range limit, the only one that locks the tracks box; its
    // check mark is left as the table has it.
    f.ckAisTracks->setEnabled(p.AisRangeIndex != 7);
    f.ckAisNames->setChecked(p.AisNames);
    f.udCpaDist->SetPosition(p.CpaDistance);
    f.cmbCpaTime->setCurrentIndex(p.CpaTimeIndex);
    f.ckCpaShow->setChecked(p.CpaShow);
    f.ckAisWarnings->setChecked(p.AisWarnings);
    f.ckAisMsgs->setChecked(p.AisMessages);

    // Tool bar, side panel and object bars
    f.S52Btn->SetDown(p.S52Off == 0);
    f.cmbDepthSave->setCurrentIndex(p.DepthSaveMode);
    f.udMiniSpeed->SetPosition(p.MiniChartSpeed);
    // Buttons 5 to 21 of the bar carry the 17 symbols. Only the image number is stored here; no
    // picture is drawn.
    for (int i = 0; i < 17; ++i)
        if (TToolButton* b = f.SymbBar->Button(5 + i)) b->ImageIndex = p.SymbolImages[i];
    // The same offset as in the loop: SymbolButton 0 is button 5, and 16 is button 21. A position
    // without a button is skipped.
    if (TToolButton* b = f.SymbBar->Button(5 + p.SymbolButton)) b->SetDown(true);
    // The colours count from 1: the first colour button is 24, so SymbolColour 1 gives 23 + 1. On
    // the line bar the first is 11, hence the 10 below.
    if (TToolButton* b = f.SymbBar->Button(23 + p.SymbolColour)) b->SetDown(true);
    if (TToolButton* b = f.LineBar->Button(6 + p.LineShape)) b->SetDown(true);
    if (TToolButton* b = f.LineBar->Button(10 + p.LineColour)) b->SetDown(true);
}
