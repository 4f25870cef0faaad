// What the settings controls of the main window show, field by field: the window tests hold the
// settings image to it (the designed settings, a damaged image once loaded, the file saved).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <vector>

#include "core/SetupDefaults.h"
#include "core/SetupImage.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"

// The number a list item shows: "20 Nm" 20, "    12 min." 12; "no limit" is 9999.
inline int NumberIn(const QString& text)
{
    // The match takes the first run of digits and ignores what follows, so an item such as "0.5
    // Nm" would read as 0; the lists read this way need whole numbers. An item without digits
    // gives 9999, and so does the empty text of a combo box with no current item.
    const QRegularExpressionMatch m = QRegularExpression("\\d+").match(text);
    return m.hasMatch() ? m.captured().toInt() : 9999;
}

// What an AIS trail item stands for: "4 h.  (2m)" is 4 hours at one point every 2 minutes, so 120
// points and 1 extra minute between them; "    45 min." is 45 points a minute apart.
inline TAisTrailChoice TrailOf(const QString& text)
{
    // The unit must follow the number directly or after blanks, which keeps the bracketed step of
    // "4 h.  (2m)" out of this match: its "m" is followed by a bracket, not by "in".
    const QRegularExpressionMatch length = QRegularExpression("([\\d.]+)\\s*(h|min)").match(text);
    const QRegularExpressionMatch step = QRegularExpression("\\((\\d+)m\\)").match(text);
    const double minutes = length.captured(1).toDouble() * (length.captured(2) == "h" ? 60 : 1);
    const int spacing = step.hasMatch() ? step.captured(1).toInt() : 1;
    // The length is divided by the spacing before rounding: 240 minutes at 2 give 120 points. A
    // length the spacing does not divide goes to the nearest count, 45 / 2 = 22.5 to 23. The casts
    // are needed because braces do not allow narrowing to int16_t.
    return {static_cast<int16_t>(std::lround(minutes / spacing)), static_cast<int16_t>(spacing - 1)};
}

// The depth factor a depth unit item stands for, in 1/10000.
inline long FactorOf(const QString& unit)
{
    // The factors are whole numbers so that they can be compared exactly with the stored float
    // once it is multiplied by 10000 and rounded. A text that is none of the three gives -1, which
    // no factor of zero or more can equal.
    if (unit == "mtr.") return 10000;
    if (unit == "feet") return 32808;
    if (unit == "fath") return 5468;
    return -1;
}

// The button of a group on a tool bar that is down: its number counted from `first`, -1 for none.
inline int DownIn(const TToolBar* bar, int first, int count)
{
    // Numbers without a button are passed over by the null check. If several buttons are down the
    // lowest counts, and the result is relative: button 8 in a group from 5 gives 3.
    for (int i = 0; i < count; ++i)
        if (const TToolButton* b = bar->Button(first + i); b && b->Down()) return i;
    return -1;
}

// One compared setting. Both sides are widened to long long so that flags, 16-bit numbers and bit
// masks can be compared in the same way; a row whose two numbers differ is a control out of step
// with the image.
struct Shown {
    const char* field;
    long long table;    // the value in the settings image
    long long control;  // what the main window's control shows for it
};

// Reads the controls and the settings once and changes neither, so the rows describe the moment of
// the call and must be fetched again after a change. The settings come as an argument, which lets
// a test compare the window with an image other than the one in use.
inline std::vector<Shown> ShownFields(const TForm1& f, const TSetupParams& p)
{
    // Contour depths by up-down position, as the Chart page's handlers give them.
    static const int kShallow[] = {1, 2, 3, 4, 5, 10, 20, 30, 40, 50};
    // Positions count from 1, so the lookup subtracts 1: deep position 6 reads kDeep[5], which is
    // 100.
    static const int kDeep[] = {10, 20, 30, 40, 50, 100};
    const int shallowPos = f.udShallowCont->Position();
    const int deepPos = f.udDeepCont->Position();
    const int toPos = f.ud3DTo->Position();
    long long layers = 0;
    // Sixteen layer flags become one number, bit i for item i, so layers 0 and 3 alone give 9. The
    // table side below must be packed with the same bit order or the comparison means nothing.
    for (int i = 0; i < 16; ++i) layers |= (f.cklChart->Checked(i) ? 1LL : 0LL) << i;
    long long tableLayers = 0;
    for (int i = 0; i < 16; ++i) tableLayers |= (p.ChartLayers[i] ? 1LL : 0LL) << i;
    long long select = 0;
    long long show = 0;
    for (int i = 0; i < 6; ++i) {
        select |= (f.ckDb[i]->isChecked() ? 1LL : 0LL) << i;
        show |= (f.ckDbx[i]->isChecked() ? 1LL : 0LL) << i;
    }
    // The scope is a sum of bits: the shown-data button with the area box gives 2 + 4 = 6.
    const long long scope = (f.rbDataAll->isChecked() ? 1 : 0) | (f.rbDataShown->isChecked() ? 2 : 0) |
                            (f.ckDataArea->isChecked() ? 4 : 0);
    const int dotted = f.rb3DDot5->isChecked() ? 5 : f.rb3DDot10->isChecked() ? 10 : f.rb3DDot20->isChecked() ? 20 : 0;
    const TAisTrailChoice trail = TrailOf(f.cmbAisTrack->currentText());

    // Contour positions outside their arrays give -1 instead of an index past the end. The "to"
    // position at its maximum stands for depth 0, others for ten times the position. S52Off is the
    // reverse of its button. The numbers given to DownIn are the first button and the size of a
    // group: symbols are buttons 5 to 21, symbol colours 23 to 29, line shapes 6 to 9 and line
    // colours 10 to 16.
    return {
        // Setup page
        {"MonitorSize", p.MonitorSize, f.udMonitor->Position()},
        {"ShowHints", p.ShowHints, f.ckHints->isChecked()},
        {"AlarmGps", p.AlarmGps, f.ckAlarmGps->isChecked()},
        {"AlarmWaypoint", p.AlarmWaypoint, f.ckAlarmWp->isChecked()},
        {"AlarmXte", p.AlarmXte, f.ckAlarmXte->isChecked()},
        {"AlarmSafety", p.AlarmSafety, f.ckAlarmSafety->isChecked()},
        {"AlarmWarning", p.AlarmWarning, f.ckAlarmWarning->isChecked()},
        {"LoranReadout", p.LoranReadout, f.ckLoranPos->isChecked()},
        {"DeccaReadout", p.DeccaReadout, f.ckDeccaPos->isChecked()},
        {"RouteLegs", p.RouteLegs, f.ckRouteLeg->isChecked()},
        {"ScreenKeyboard", p.ScreenKeyboard, f.ckScreenKeyb->isChecked()},
        {"AltNightColours", p.AltNightColours, f.ckAltNight->isChecked()},
        {"DeccaRedCorr", p.DeccaRedCorr, f.csRedCorr->value()},
        {"DeccaGreenCorr", p.DeccaGreenCorr, f.csGreenCorr->value()},
        {"DeccaPurpleCorr", p.DeccaPurpleCorr, f.csPurpleCorr->value()},
        // Chart page
        {"ChartResolution", p.ChartResolution, f.udResolution->Position()},
        {"ShallowContourIndex", p.ShallowContourIndex, shallowPos},
        {"ShallowContour", p.ShallowContour, shallowPos >= 1 && shallowPos <= 10 ? kShallow[shallowPos - 1] : -1},
        {"SafetyDepth", p.SafetyDepth, f.udSafety->Position()},
        {"DeepContourIndex", p.DeepContourIndex, deepPos},
        {"DeepContour", p.DeepContour, deepPos >= 1 && deepPos <= 6 ? kDeep[deepPos - 1] : -1},
        {"LookAheadTime", p.LookAheadTime, f.udFwd->Position()},
        {"LookAheadSector", p.LookAheadSector, f.udSector->Position()},
        {"DepthFactor", std::lround(p.DepthFactor * 10000), FactorOf(f.cmbDepthUnit->currentText())},
        {"ChartLayers", tableLayers, layers},
        // Boat page
        {"BoatOffset", p.BoatOffset, f.tbBoatOff->value()},
        {"BoatSensitivity", p.BoatSensitivity, f.tbBoatSens->value()},
        {"VectorLength", p.VectorLength, f.udBoatVector->Position()},
        {"VectorInMinutes", p.VectorInMinutes, f.rbVectorMin->isChecked() && !f.rbVectorNm->isChecked()},
        {"TrackToRoute", p.TrackToRoute, f.ckTrack2Route->isChecked()},
        {"TrackDeviation", p.TrackDeviation, f.udBoatConv->Position()},
        {"ShowLane", p.ShowLane, f.ckShowLane->isChecked()},
        {"WaypointLane", p.WaypointLane, f.udWpLane->Position()},
        {"WheelOver", p.WheelOver, f.udWpRadius->Position()},
        {"MagneticVariation", p.MagneticVariation, f.udBoatMag->Position()},
        // 2D/3D page
        {"ReliefDataIndex", p.ReliefDataIndex, f.cmb3Ddata->currentIndex()},
        {"ReliefPalette", p.ReliefPalette, f.cmb3DPal->currentIndex()},
        {"ReliefFromIndex", p.ReliefFromIndex, f.ud3DFrom->Position()},
        {"ReliefDepthFrom", p.ReliefDepthFrom, f.ud3DFrom->Position() * 10},
        {"ReliefToIndex", p.ReliefToIndex, toPos},
        {"ReliefDepthTo", p.ReliefDepthTo, toPos == f.ud3DTo->Max() ? 0 : toPos * 10},
        {"ReliefContours", p.ReliefContours, f.ck3DCont->isChecked()},
        {"ContourIntervalIndex", p.ContourIntervalIndex, f.ud3DCont->Position()},
        {"ContourInterval", p.ContourInterval, f.ed3DCont->text().toInt()},
        {"ContourColour", p.ContourColour, f.cmb3DCont->currentIndex()},
        {"ReliefShading", p.ReliefShading, f.ck3DRelief->isChecked()},
        {"MarkCells", p.MarkCells, f.ck3DMark->isChecked()},
        {"ReliefExaggeration", p.ReliefExaggeration, f.ud3DDepth->Position()},
        {"TideCorrection", p.TideCorrection, f.ud3DTide->Position()},
        {"DottedLineDepth", p.DottedLineDepth, dotted},
        // Data and Log pages
        {"DatabaseSelect", p.DatabaseSelect, select},
        {"DatabaseShow", p.DatabaseShow, show},
        {"DataSource", p.DataSource, f.rgDataData->ItemIndex()},
        {"DataScope", p.DataScope, scope},
        {"LogActive", p.LogActive, f.ckLogActive->isChecked()},
        {"LogInterval", p.LogInterval, f.cbLogInterval->currentIndex()},
        // Target page
        {"AisRangeIndex", p.AisRangeIndex, f.cmbAisRange->currentIndex()},
        {"AisRange", p.AisRange, NumberIn(f.cmbAisRange->currentText())},
        {"AisTrackIndex", p.AisTrackIndex, f.cmbAisTrack->currentIndex()},
        {"AisTrackMinutes", p.AisTrackMinutes, trail.Minutes},
        {"AisTrackExtra", p.AisTrackExtra, trail.Extra},
        {"AisTracks", p.AisTracks, f.ckAisTracks->isChecked()},
        {"AisNames", p.AisNames, f.ckAisNames->isChecked()},
        {"CpaDistance", p.CpaDistance, f.udCpaDist->Position()},
        {"CpaTimeIndex", p.CpaTimeIndex, f.cmbCpaTime->currentIndex()},
        {"CpaTime", p.CpaTime, NumberIn(f.cmbCpaTime->currentText())},
        {"CpaShow", p.CpaShow, f.ckCpaShow->isChecked()},
        {"AisWarnings", p.AisWarnings, f.ckAisWarnings->isChecked()},
        {"AisMessages", p.AisMessages, f.ckAisMsgs->isChecked()},
        // Tool bar, side panel, object bars
        {"S52Off", p.S52Off, f.S52Btn->Down() ? 0 : 1},
        {"DepthSaveMode", p.DepthSaveMode, f.cmbDepthSave->currentIndex()},
        {"MiniChartSpeed", p.MiniChartSpeed, f.udMiniSpeed->Position()},
        {"SymbolButton", p.SymbolButton, DownIn(f.SymbBar, 5, 17)},
        {"SymbolColour", p.SymbolColour, DownIn(f.SymbBar, 23, 7)},
        {"LineShape", p.LineShape, DownIn(f.LineBar, 6, 4)},
        {"LineColour", p.LineColour, DownIn(f.LineBar, 10, 7)},
    };
}

