// The setting controls of the Tools pages and the side panel: what a user's change of each control
// stores in the settings image and shows, and the controls one change sets in turn.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

#include "chart/ChartMouseModes.h"
#include "chart/ui/OverlayPainters.h"
#include "core/AlarmState.h"
#include "core/MainTick.h"
#include "core/RedrawRequests.h"
#include "core/SetupDefaults.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ToolSettings.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "navinput/DeccaConverter.h"
#include "navinput/DepthGrid.h"
#include "navinput/LoranConverter.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "userdata/ObjectStore.h"
#include "userdata/WaypointTable.h"

namespace {

// This is a reference to the live settings, so each use sees the latest change. A test that needs
// the state from before a change has to copy it into a TSetupParams.
const TSetupParams& P() { return SetupImage.Params; }

// What the user does: one step of an up-down from a position, one item of a combo box.
void StepFrom(TUpDown* upDown, int from, TUpDown::Direction direction)
{
    // Setting the start makes the expected result independent of the designed value: from 5
    // upwards must end at 6 whatever the control showed before.
    upDown->SetPosition(from);
    upDown->Step(direction);
}

void Choose(QComboBox* combo, int item)
{
    // Qt emits activated() for a user's choice and not for setCurrentIndex(), so the signal is
    // sent by hand. It also goes out when the item was already current, where
    // currentIndexChanged() would stay silent.
    combo->setCurrentIndex(item);
    emit combo->activated(item);
}

// The settings image with `params` in place of its settings, as bytes.
SetupImageBytes ImageWith(const TSetupParams& params)
{
    // Everything outside Params is copied from the image in use, so a comparison with the encoded
    // current image can differ through the settings alone.
    TSetupImage image = SetupImage;
    image.Params = params;
    return EncodeSetupImage(image);
}

void Press(QWidget* widget)
{
    // The point is given twice, in the widget's own coordinates and on the screen, as the event
    // constructor asks.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers before it returns and does not take ownership, so the event may live on
    // the stack and a test can check the effect on its next line. No release follows; what is
    // tested must react to the press itself.
    QCoreApplication::sendEvent(widget, &press);
}

// Joins the Google Test fixture with the main window that the tests reach through form. The
// settings image and the redraw flags are globals that outlive a test, so SetUp gives them known
// values first and the tests can expect exact numbers.
class SettingsHandlers : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The settings the window shows at a fresh installation.
        SetupImage = DesignedSetupImage();
        // The countdown and the redraw flags are cleared after the image is replaced, so what a
        // test finds in them was put there by its own steps.
        form->SettingsApplyCountdown = 0;
        RedrawRequest = 0;
        FullRedrawFlag = 0;
    }
};

}  // namespace

// Runs a table of single steps. Each row checks the stored setting, the text beside the control
// and the three follow-up counters, so a handler that stores correctly but asks for the wrong
// refresh fails too.
TEST_F(SettingsHandlers, UpDownsStoreTheirValueAndShowIt)
{
    struct Case {
        const char* what;
        // Pointers to members keep the rows free of any window; they are resolved against the
        // fixture's form in the loop.
        TUpDown* TForm1::*upDown;
        int from;
        TUpDown::Direction direction;
        QLineEdit* TForm1::*edit;
        const char* shown;  // UTF-8
        // A function rather than a value, because it must read the settings after the step, and
        // some rows check two fields: the index and the depth it stands for.
        std::function<bool()> stored;
        // The exact values expected after the step, where 0 means the handler must leave that
        // counter alone. The contour depths and the text size set the apply countdown to 3,
        // contour interval and exaggeration set the relief countdown to 3, and the lane width asks
        // for a redraw with 10.
        int applyCountdown, reliefCountdown, redrawRequest;
    };
    // The stored numbers are scaled. Track deviation, lane width and wheel-over are in hundredths
    // of a mile (25 shows "0.25 Nm"), CPA distance in tenths (5 shows "0.5 Nm"), variation and
    // tide in tenths too. Variation is positive to the west, so 25 shows "2.5 ° W" and -25 "2.5 °
    // E", with 0 counted as east. Wheel-over uses -1 for off.
    const Case cases[] = {
        {"screen size", &TForm1::udMonitor, 16, TUpDown::Up, &TForm1::edMonitor, "17",
         [] { return P().MonitorSize == 17; }, 0, 0, 0},
        {"shallow contour step 6 is 10 m", &TForm1::udShallowCont, 5, TUpDown::Up, &TForm1::edShallowCont, "10",
         [] { return P().ShallowContourIndex == 6 && P().ShallowContour == 10; }, 3, 0, 0},
        {"deep contour step 6 is 100 m", &TForm1::udDeepCont, 5, TUpDown::Up, &TForm1::edDeepCont, "100",
         [] { return P().DeepContourIndex == 6 && P().DeepContour == 100; }, 3, 0, 0},
        {"text size", &TForm1::udResolution, 4, TUpDown::Up, &TForm1::edResolution, "5",
         [] { return P().ChartResolution == 5; }, 3, 0, 0},
        {"look-ahead time", &TForm1::udFwd, 4, TUpDown::Up, &TForm1::edFwd, "5 m",
         [] { return P().LookAheadTime == 5; }, 0, 0, 0},
        {"look-ahead sector", &TForm1::udSector, 21, TUpDown::Down, &TForm1::edSector, "20 \u00B0",
         [] { return P().LookAheadSector == 20; }, 0, 0, 0},
        {"track deviation", &TForm1::udBoatConv, 24, TUpDown::Up, &TForm1::edBoatConv, "0.25 Nm",
         [] { return P().TrackDeviation == 25; }, 0, 0, 0},
        {"lane width", &TForm1::udWpLane, 9, TUpDown::Up, &TForm1::edWpLane, "0.1 Nm",
         [] { return P().WaypointLane == 10; }, 0, 0, 10},
        {"wheel-over off", &TForm1::udWpRadius, 0, TUpDown::Down, &TForm1::edWpRadius, "------",
         [] { return P().WheelOver == -1; }, 0, 0, 0},
        {"wheel-over 0.07 Nm", &TForm1::udWpRadius, 6, TUpDown::Up, &TForm1::edWpRadius, "0.07 Nm",
         [] { return P().WheelOver == 7; }, 0, 0, 0},
        {"variation west", &TForm1::udBoatMag, 24, TUpDown::Up, &TForm1::edBoatMag, "2.5 \u00B0 W",
         [] { return P().MagneticVariation == 25; }, 0, 0, 0},
        {"variation 0 is east", &TForm1::udBoatMag, 1, TUpDown::Down, &TForm1::edBoatMag, "0 \u00B0 E",
         [] { return P().MagneticVariation == 0; }, 0, 0, 0},
        {"variation east", &TForm1::udBoatMag, -24, TUpDown::Down, &TForm1::edBoatMag, "2.5 \u00B0 E",
         [] { return P().MagneticVariation == -25; }, 0, 0, 0},
        {"course vector", &TForm1::udBoatVector, 11, TUpDown::Up, &TForm1::edBoatVector, "12",
         [] { return P().VectorLength == 12; }, 0, 0, 0},
        {"CPA distance", &TForm1::udCpaDist, 4, TUpDown::Up, &TForm1::edCpaDist, "0.5 Nm",
         [] { return P().CpaDistance == 5; }, 0, 0, 0},
        {"contour interval step 3 is 5 m", &TForm1::ud3DCont, 2, TUpDown::Up, &TForm1::ed3DCont, "5",
         [] { return P().ContourIntervalIndex == 3 && P().ContourInterval == 5; }, 0, 3, 0},
        {"relief exaggeration", &TForm1::ud3DDepth, 7, TUpDown::Up, &TForm1::ed3DDepth, "8",
         [] { return P().ReliefExaggeration == 8; }, 0, 3, 0},
        {"tide correction", &TForm1::ud3DTide, -14, TUpDown::Down, &TForm1::ed3DTide, "-1.5",
         [] { return P().TideCorrection == -15; }, 0, 0, 0},
        {"mini chart speed", &TForm1::udMiniSpeed, 2, TUpDown::Up, &TForm1::edMiniSpeed, "3",
         [] { return P().MiniChartSpeed == 3; }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, as the checks below are shared by the whole table.
        SCOPED_TRACE(c.what);
        // A row may leave a 3 or a 10 behind, which the next row would otherwise be judged by.
        form->SettingsApplyCountdown = form->ReliefRefreshCountdown = 0;
        RedrawRequest = 0;
        StepFrom(form.get()->*c.upDown, c.from, c.direction);
        EXPECT_TRUE(c.stored());
        EXPECT_EQ((form.get()->*c.edit)->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(form->SettingsApplyCountdown, c.applyCountdown);
        EXPECT_EQ(form->ReliefRefreshCountdown, c.reliefCountdown);
        EXPECT_EQ(RedrawRequest, c.redrawRequest);
    }
}

// An up-down that reports no direction did not move: nothing is stored.
TEST_F(SettingsHandlers, AStepWithoutDirectionChangesNothing)
{
    // A copy, not a reference: P() follows the live settings and would compare the image with
    // itself.
    const TSetupParams before = P();
    // The signals are emitted directly, each with a proposed position, so a handler that looked at
    // the position and not at the direction would have something to store.
    emit form->udShallowCont->changingEx(9, TUpDown::None);
    emit form->udFwd->changingEx(17, TUpDown::None);
    emit form->udCpaDist->changingEx(13, TUpDown::None);
    emit form->ud3DFrom->changingEx(40, TUpDown::None);
    // Comparing the encoded image covers all settings at once, including those that a contour or
    // depth handler sets along with its own field.
    EXPECT_EQ(EncodeSetupImage(SetupImage), ImageWith(before));
    EXPECT_EQ(form->SettingsApplyCountdown, 0);
}

TEST_F(SettingsHandlers, SafetyDepthWaitsForTheChart)
{
    // While ChartReady is 0 the handler must neither store the depth nor mark the presentation as
    // dirty.
    ChartReady = 0;
    const int16_t before = P().SafetyDepth;
    StepFrom(form->udSafety, 7, TUpDown::Up);
    EXPECT_EQ(P().SafetyDepth, before);
    EXPECT_EQ(PresentationDirty, 0);
    ChartReady = 1;
    // The same step as before, started again from 7, now ends in a stored 8, so the difference
    // comes from ChartReady alone.
    StepFrom(form->udSafety, 7, TUpDown::Up);
    EXPECT_EQ(P().SafetyDepth, 8);
    EXPECT_EQ(PresentationDirty, 1);
    EXPECT_EQ(form->SettingsApplyCountdown, 3);
    // ChartReady is a global that SetUp of this fixture does not touch, so the test puts it back
    // for those that follow.
    ChartReady = 0;
}

// Clicks every listed box twice, so both directions are checked, and leaves it as it was found.
TEST_F(SettingsHandlers, CheckBoxesStoreTheirState)
{
    struct Case {
        QCheckBox* TForm1::*box;
        uint8_t TSetupParams::*field;
    };
    const Case cases[] = {
        {&TForm1::ckRouteLeg, &TSetupParams::RouteLegs},       {&TForm1::ckHints, &TSetupParams::ShowHints},
        {&TForm1::ckScreenKeyb, &TSetupParams::ScreenKeyboard}, {&TForm1::ckAlarmGps, &TSetupParams::AlarmGps},
        {&TForm1::ckAlarmWp, &TSetupParams::AlarmWaypoint},    {&TForm1::ckAlarmXte, &TSetupParams::AlarmXte},
        {&TForm1::ckAlarmSafety, &TSetupParams::AlarmSafety},  {&TForm1::ckAlarmWarning, &TSetupParams::AlarmWarning},
        {&TForm1::ckTrack2Route, &TSetupParams::TrackToRoute}, {&TForm1::ckShowLane, &TSetupParams::ShowLane},
        {&TForm1::ck3DCont, &TSetupParams::ReliefContours},    {&TForm1::ck3DRelief, &TSetupParams::ReliefShading},
        {&TForm1::ck3DMark, &TSetupParams::MarkCells},         {&TForm1::ckAisTracks, &TSetupParams::AisTracks},
        {&TForm1::ckAisNames, &TSetupParams::AisNames},        {&TForm1::ckCpaShow, &TSetupParams::CpaShow},
        {&TForm1::ckAisWarnings, &TSetupParams::AisWarnings},  {&TForm1::ckAisMsgs, &TSetupParams::AisMessages},
    };
    for (const Case& c : cases) {
        QCheckBox* box = form.get()->*c.box;
        SCOPED_TRACE(box->objectName().toStdString());
        // click() does nothing on a disabled button, and a box may be locked by another setting,
        // as the lane box is by the route-deviation alarm.
        box->setEnabled(true);
        // The two values are worked out once, before the first click. A box that starts ticked
        // gives {false, true}: the first click must store 0, the second 1.
        for (bool on : {!box->isChecked(), box->isChecked()}) {
            box->click();
            EXPECT_EQ(SetupImage.Params.*c.field, on ? 1 : 0);
        }
    }
}

TEST_F(SettingsHandlers, CheckBoxEffects)
{
    form->ckScreenKeyb->setChecked(true);
    EXPECT_EQ(KeyboardInUse, 1);
    form->ckScreenKeyb->setChecked(false);
    EXPECT_EQ(KeyboardInUse, 0);

    // toggle() changes the box from either state, whereas setChecked() with the value it already
    // has would emit nothing.
    form->ckRouteLeg->toggle();
    EXPECT_EQ(form->StaticOverlayDirty, 1);

    // Marking cells makes the check button available and starts the relief countdown; unmarking
    // takes the button away again.
    form->ck3DMark->setChecked(true);
    EXPECT_TRUE(form->btn3DCheck->isEnabled());
    EXPECT_EQ(form->ReliefRefreshCountdown, 3);
    form->ck3DMark->setChecked(false);
    EXPECT_FALSE(form->btn3DCheck->isEnabled());
    // Unticking has just disabled the button, and click() would be ignored, so it is enabled by
    // hand to test its own effect: a full redraw together with the check request.
    form->btn3DCheck->setEnabled(true);
    form->btn3DCheck->click();
    EXPECT_EQ(FullRedrawFlag, 1);
    EXPECT_EQ(Check3DRequest, 1);

    // Setting the opposite of the present state makes sure the handler runs. Trails leave the
    // apply countdown at 1, shorter than the 3 of the contour depths.
    form->ckAisTracks->setChecked(!form->ckAisTracks->isChecked());
    EXPECT_EQ(form->SettingsApplyCountdown, 1);
}

TEST_F(SettingsHandlers, ComboBoxesStoreTheValueOfTheirItem)
{
    struct Case {
        QComboBox* TForm1::*combo;
        int item;
        std::function<bool()> stored;
    };
    // The depth unit ends with item 0, after two others, so the return to factor 1 is a real
    // change. Range item 7 stores 9999 for no limit. Trail item 9 stores 120 points with 1 extra
    // minute, which is 240 minutes at 2 minutes a point; item 2 stores 12 points with no extra
    // minute.
    const Case cases[] = {
        {&TForm1::cmbDepthUnit, 1, [] { return P().DepthFactor == 3.2808f; }},
        {&TForm1::cmbDepthUnit, 2, [] { return P().DepthFactor == 0.5468f; }},
        {&TForm1::cmbDepthUnit, 0, [] { return P().DepthFactor == 1.0f; }},
        {&TForm1::cmb3Ddata, 2, [] { return P().ReliefDataIndex == 2; }},
        {&TForm1::cmb3DPal, 3, [] { return P().ReliefPalette == 3; }},
        {&TForm1::cmb3DCont, 5, [] { return P().ContourColour == 5; }},
        {&TForm1::cmbAisRange, 3, [] { return P().AisRangeIndex == 3 && P().AisRange == 20; }},
        {&TForm1::cmbAisRange, 7, [] { return P().AisRangeIndex == 7 && P().AisRange == 9999; }},
        {&TForm1::cmbAisTrack, 9, [] { return P().AisTrackIndex == 9 && P().AisTrackMinutes == 120 && P().AisTrackExtra == 1; }},
        {&TForm1::cmbAisTrack, 2, [] { return P().AisTrackIndex == 2 && P().AisTrackMinutes == 12 && P().AisTrackExtra == 0; }},
        {&TForm1::cmbCpaTime, 4, [] { return P().CpaTimeIndex == 4 && P().CpaTime == 30; }},
    };
    for (const Case& c : cases) {
        QComboBox* combo = form.get()->*c.combo;
        SCOPED_TRACE(combo->objectName().toStdString() + " item " + std::to_string(c.item));
        Choose(combo, c.item);
        EXPECT_TRUE(c.stored());
    }
    // Any depth other than -1 would do here; it must differ so that the reset by the unit change
    // can be seen.
    LastDepthShown = 4.0f;
    Choose(form->cmbDepthUnit, 1);
    EXPECT_EQ(LastDepthShown, -1.0f);  // the depth read-out is written again in feet
}

TEST_F(SettingsHandlers, RadioButtonsAndTrackBars)
{
    // Choosing miles first makes the later choice of minutes a real change, whichever button was
    // down at the start.
    form->rbVectorNm->setChecked(true);
    EXPECT_EQ(P().VectorInMinutes, 0);
    form->rbVectorMin->setChecked(true);
    EXPECT_EQ(P().VectorInMinutes, 1);
    // The order 20, 5, 10 moves the choice at each turn, and the stored value is the depth itself,
    // not the number of the button.
    for (auto [button, depth] : {std::pair{form->rb3DDot20, 20}, {form->rb3DDot5, 5}, {form->rb3DDot10, 10}}) {
        button->setChecked(true);
        EXPECT_EQ(P().DottedLineDepth, depth);
    }
    form->tbBoatOff->setValue(7);
    form->tbBoatSens->setValue(2);
    EXPECT_EQ(P().BoatOffset, 7);
    EXPECT_EQ(P().BoatSensitivity, 2);
}

// The route-deviation alarm needs the lanes on the chart: it switches them on and keeps them on.
TEST_F(SettingsHandlers, RouteDeviationAlarmLocksTheLanesOn)
{
    // Both boxes start unticked so that ticking the alarm is a change and the lanes are seen to be
    // switched on by it. The alarm goes first, since it is what holds the lane box.
    form->ckAlarmXte->setChecked(false);
    form->ckShowLane->setChecked(false);
    form->ckAlarmXte->setChecked(true);
    EXPECT_TRUE(form->ckShowLane->isChecked());
    EXPECT_FALSE(form->ckShowLane->isEnabled());
    EXPECT_EQ(P().ShowLane, 1);
    EXPECT_EQ(RedrawRequest, 1);
    // Ending the alarm gives the lane box back to the user but leaves the lanes on; they are not
    // returned to the state from before the alarm.
    form->ckAlarmXte->setChecked(false);
    EXPECT_TRUE(form->ckShowLane->isEnabled());
    EXPECT_TRUE(form->ckShowLane->isChecked());
}

TEST_F(SettingsHandlers, NoRangeLimitTakesTheTrailsAway)
{
    // The trails are ticked first so that there is something for the no-limit item to take away.
    form->ckAisTracks->setChecked(true);
    Choose(form->cmbAisRange, kAisRangeNoLimitItem);
    // The box is both cleared and disabled, and the stored setting follows it, so the image cannot
    // hold trails without a range limit after this choice.
    EXPECT_FALSE(form->ckAisTracks->isChecked());
    EXPECT_FALSE(form->ckAisTracks->isEnabled());
    EXPECT_EQ(P().AisTracks, 0);
    // A limited range makes the box available again without ticking it: the earlier choice is not
    // remembered.
    Choose(form->cmbAisRange, 1);
    EXPECT_TRUE(form->ckAisTracks->isEnabled());
    EXPECT_FALSE(form->ckAisTracks->isChecked());
}

TEST_F(SettingsHandlers, AlarmSwitchesEndTheirAlarms)
{
    // Two alarms are raised so that ending one can be told from ending them all.
    RaiseAlarm(TAlarmSource::Grounding);
    RaiseAlarm(TAlarmSource::Waypoint);
    // toggle() is used because either direction of the switch must end the grounding alarm.
    form->ckAlarmSafety->toggle();
    EXPECT_EQ(GroundingAlarm, 0);
    // Another alarm keeps the alarm on.
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_EQ(WaypointAlarm, 1);

    // Here the direction matters: unticking leaves a standing area warning, ticking clears it.
    AreaWarning = 1;
    form->ckAlarmWarning->setChecked(false);
    EXPECT_EQ(AreaWarning, 1);
    form->ckAlarmWarning->setChecked(true);
    EXPECT_EQ(AreaWarning, 0);

    RaiseAlarm(TAlarmSource::Grounding);
    AreaWarning = 1;
    // A step of the mini chart speed also ends the grounding alarm and the area warning, though it
    // belongs to neither switch.
    StepFrom(form->udMiniSpeed, 1, TUpDown::Up);
    EXPECT_EQ(GroundingAlarm, 0);
    EXPECT_EQ(AreaWarning, 0);
    // Alarm state is global and the waypoint alarm raised above has not been ended, so it is
    // cleared for the tests that follow.
    ResetAlarms();
}

// The depth range of the relief: "from" pushes "to" ahead, "to" pulls "from" back, never above
// the surface; the top of "to" has no limit.
TEST_F(SettingsHandlers, ReliefDepthRange)
{
    // Each row gives the positions before, which end moves and how, and then the positions, texts
    // and depths after it.
    struct Case {
        const char* what;
        int from, to;  // positions before
        bool moveFrom;
        int start;
        TUpDown::Direction direction;
        int fromAfter, toAfter;
        const char *fromShown, *toShown;
        int32_t depthFrom, depthTo;
    };
    // Positions count in tens of metres. In the first row "from" goes 4 to 5, meets "to" at 5 and
    // pushes it to 6, so the depths are 50 and 60. Position 101 of "to" is stored as depth 0 and
    // shown as "auto". In the last row "to" goes 1 to 0; pulling "from" below it would need -1, so
    // "from" stays at 3.
    const Case cases[] = {
        {"from onto to pushes to", 4, 5, true, 4, TUpDown::Up, 5, 6, "50", "60", 50, 60},
        {"to onto from pulls from", 4, 5, false, 5, TUpDown::Down, 3, 4, "30", "40", 30, 40},
        {"to at its top has no limit", 4, 100, false, 100, TUpDown::Up, 4, 101, "40", "auto", 40, 0},
        {"from does not push a to without limit", 99, 101, true, 99, TUpDown::Up, 100, 101, "1000", "auto", 1000, 0},
        {"from at the surface is auto", 1, 5, true, 1, TUpDown::Down, 0, 5, "auto", "50", 0, 50},
        {"to down to 1 pulls from to the surface", 1, 2, false, 2, TUpDown::Down, 0, 1, "auto", "10", 0, 10},
        {"to down to 0 never puts from above the surface", 3, 1, false, 1, TUpDown::Down, 3, 0, "30", "auto", 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSetupParams& p = SetupImage.Params;
        // Settings, positions and texts are all prepared to agree. A step may touch one end only,
        // and the other end would otherwise still show what the row before left there.
        p.ReliefFromIndex = static_cast<int16_t>(c.from);
        p.ReliefToIndex = static_cast<int16_t>(c.to);
        p.ReliefDepthFrom = ReliefDepthFromOf(c.from);
        p.ReliefDepthTo = ReliefDepthToOf(c.to);
        form->ud3DFrom->SetPosition(c.from);
        form->ud3DTo->SetPosition(c.to);
        form->ed3DFrom->setText(QString::fromStdString(ReliefDepthText(p.ReliefDepthFrom)));
        form->ed3DTo->setText(QString::fromStdString(ReliefDepthText(p.ReliefDepthTo)));
        StepFrom(c.moveFrom ? form->ud3DFrom : form->ud3DTo, c.start, c.direction);
        EXPECT_EQ(P().ReliefFromIndex, c.fromAfter);
        EXPECT_EQ(P().ReliefToIndex, c.toAfter);
        EXPECT_EQ(form->ud3DFrom->Position(), c.fromAfter);
        EXPECT_EQ(form->ud3DTo->Position(), c.toAfter);
        EXPECT_EQ(P().ReliefDepthFrom, c.depthFrom);
        EXPECT_EQ(P().ReliefDepthTo, c.depthTo);
        // Stated apart from the exact value because it is the rule for every row: the upper limit
        // must not rise above the surface.
        EXPECT_GE(P().ReliefDepthFrom, 0);
        EXPECT_EQ(form->ed3DFrom->text(), c.fromShown);
        EXPECT_EQ(form->ed3DTo->text(), c.toShown);
        EXPECT_EQ(form->ReliefRefreshCountdown, 3);
    }
}

TEST_F(SettingsHandlers, LayerItemsOfTheClassFilterMarkTheLayerChange)
{
    // Two items with different effects: both store their flag and set the apply countdown to 2,
    // but item 9 also marks a pending layer change and item 3 does not.
    for (int item : {3, 9}) {
        SCOPED_TRACE(item);
        form->LayerChangePending = 0;
        form->SettingsApplyCountdown = 0;
        // The old state is kept so that the check works whichever way the designed settings have
        // the layer.
        const bool was = form->cklChart->Checked(item);
        form->cklChart->SetChecked(item, !was);
        EXPECT_EQ(P().ChartLayers[item], was ? 0 : 1);
        EXPECT_EQ(form->LayerChangePending, item == 9 ? 1 : 0);
        EXPECT_EQ(form->SettingsApplyCountdown, 2);
    }
}

TEST_F(SettingsHandlers, SetupMenuReturnsToItsTitle)
{
    // Starts at 1 because item 0 is the title the box has to fall back to after each choice.
    for (int item = 1; item < form->cmbSetup->count(); ++item) {
        Choose(form->cmbSetup, item);
        EXPECT_EQ(form->cmbSetup->currentIndex(), 0) << item;
    }
}

// --- Loran-C and Decca read-outs ---------------------------------------------------------------

class ChainReadouts : public SettingsHandlers {
protected:
    void SetUp() override
    {
        // The base comes first, since it replaces the whole settings image; unticking the
        // read-outs before that would store into an image about to be overwritten.
        SettingsHandlers::SetUp();
        // New converters keep a chain selected in an earlier test from reaching this one.
        TheLoranConverter = new LoranConverter;
        TheDeccaConverter = new DeccaConverter;
        ChartReady = 1;
        // Both read-outs start off, so that ticking one in a test is a change and runs its
        // handler.
        form->ckLoranPos->setChecked(false);
        form->ckDeccaPos->setChecked(false);
        form->pnDR->show();
    }
    void TearDown() override { ChartReady = 0; }
    // The labels of the four read-out rows from the top, in the order the expected lists are
    // written.
    QStringList Labels() const
    {
        return {form->txLn2->text(), form->txLn3->text(), form->txLn4->text(), form->txLn5->text()};
    }
};

// Each secondary's time difference stands under its own letter, W to Z: the Norwegian Sea chain has
// no V, the South Central U.S. chain has all five and shows W to Z.
TEST_F(ChainReadouts, EachLoranSecondaryIsShownUnderItsLetter)
{
    // Positions are written as degrees plus minutes / 60, with west negative. The expected figures
    // are microsecond readings with three decimals, compared as text.
    struct Case {
        int chain;
        double lat, lon;
        QStringList shown;  // W, X, Y, Z
    } const cases[] = {
        {4, 59.0 + 4.472 / 60, 10.0 + 37.017 / 60, {"28290.684", "15230.487", "51841.013", "65092.746"}},
        {9, 29.5, -95.0, {"31605.078", "42377.293", "53888.446", "67145.287"}},
    };
    form->ckLoranPos->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chain);
        Choose(form->cmbLoran, c.chain);
        // The point takes the longitude first and the latitude second.
        ShowCursorPosition(form.get(), false, {deg2nrm(c.lon), deg2nrm(c.lat)});
        EXPECT_EQ(Labels(), (QStringList{"W:", "X:", "Y:", "Z:"}));
        // The four values are joined into one string so that a failure prints them side by side in
        // readable form.
        EXPECT_EQ((QStringList{form->txLnVal2->text(), form->txLnVal3->text(), form->txLnVal4->text(), form->txLnVal5->text()})
                      .join(' ')
                      .toStdString(),
                  c.shown.join(' ').toStdString());
    }
}

// A new chain, or the other kind of read-out, shows its values for the point on show at once: the
// labels never stand over another chain's time differences (or over Loran-C figures called lanes)
// until the pointer next moves over the chart.
TEST_F(ChainReadouts, AChangeOfChainOrKindShowsTheNewValuesAtOnce)
{
    const GeoPoint p{deg2nrm(10.0 + 37.017 / 60), deg2nrm(59.0 + 4.472 / 60)};
    // The values are joined with a bar, so an empty fourth row still shows as a bar at the end;
    // the Decca comparison below relies on that.
    auto shown = [&] {
        return QStringList{form->txLnVal2->text(), form->txLnVal3->text(), form->txLnVal4->text(), form->txLnVal5->text()}
            .join('|')
            .toStdString();
    };
    // The expected values come from a converter of its own, so they do not depend on which chain
    // the window's converter has selected.
    auto loranAt = [&](int chain) {
        LoranConverter loran;
        loran.SelectChain(chain);
        const LoranTds tds = loran.ComputeTds(p.x, p.y);
        QStringList texts;
        // Element 0 is left out because the panel has rows for W to Z and none for V. The format
        // pads to nine characters, five digits, the point and three decimals, so a smaller value
        // would get leading zeros.
        for (size_t s = 1; s < tds.size(); ++s) texts << QString::asprintf("%09.3f", tds[s]);
        return texts.join('|').toStdString();
    };

    form->ckLoranPos->setChecked(true);
    Choose(form->cmbLoran, 4);
    // The pointer stopped at p on the chart, as its last move left the window.
    form->CursorMapPoint = p;
    ShowCursorPosition(form.get(), false, p);
    // An ASSERT, because the later comparisons say nothing if the starting values are already
    // wrong.
    ASSERT_EQ(shown(), loranAt(4));

    // No ShowCursorPosition call follows this choice: the new values must come from the handler
    // itself, using the point kept in CursorMapPoint.
    Choose(form->cmbLoran, 5);
    EXPECT_EQ(shown(), loranAt(5));

    form->ckDeccaPos->setChecked(true);
    const DeccaPos lanes = TheDeccaConverter->ComputePos(p.x, p.y);
    // Decca has three lanes, so the string ends with the bar of an empty fourth row; Loran-C
    // figures left there would fail here.
    EXPECT_EQ(shown(), FormatDeccaRed(lanes) + "|" + FormatDeccaGreen(lanes) + "|" + FormatDeccaPurple(lanes) + "|");

    // Going back must bring up chain 5 again, so the visit to Decca may not disturb the Loran-C
    // choice.
    form->ckLoranPos->setChecked(true);
    EXPECT_EQ(shown(), loranAt(5));
}

TEST_F(ChainReadouts, DeccaTakesThePanelFromLoran)
{
    // Set before the box is ticked, because the ticking fills the chain list and selects the item
    // from this setting.
    SetupImage.Params.LoranChainIndex = 4;
    form->ckLoranPos->setChecked(true);
    EXPECT_EQ(Labels(), (QStringList{"W:", "X:", "Y:", "Z:"}));
    EXPECT_EQ(form->LoranPanel->height(), 89);
    EXPECT_EQ(form->cmbLoran->count(), LoranConverter::kChainCount);
    EXPECT_EQ(form->cmbLoran->currentIndex(), 4);
    EXPECT_EQ(form->ChainPanel->height(), 29);
    EXPECT_FALSE(form->ChainPanel->isHidden());

    // Ticking Decca unticks Loran-C in the window and in the settings, so the two read-outs are
    // not both stored as on.
    form->ckDeccaPos->setChecked(true);
    EXPECT_FALSE(form->ckLoranPos->isChecked());
    EXPECT_EQ(P().LoranReadout, 0);
    EXPECT_EQ(P().DeccaReadout, 1);
    EXPECT_EQ(Labels(), (QStringList{"R:", "G:", "P:", ""}));
    // The fourth value must be cleared together with its label, or a Loran-C figure would be left
    // under the Decca lanes.
    EXPECT_TRUE(form->txLnVal5->text().isEmpty());
    EXPECT_EQ(form->LoranPanel->height(), 69);
    EXPECT_FALSE(form->LoranPanel->isHidden());
    EXPECT_EQ(form->ChainPanel->height(), 54);
    // The lanes in their colours, top-down red, green, purple.
    EXPECT_EQ(form->txLnVal2->palette().color(QPalette::WindowText), QColor(ObjectColourTable[0] & 0xFF, 0, 0));
    // A table colour holds red in the low byte, green in the next and blue in the third. The shift
    // binds tighter than the mask, so ">> 8 & 0xFF" takes the green byte.
    EXPECT_EQ(form->txLnVal3->palette().color(QPalette::WindowText).green(), int(ObjectColourTable[2] >> 8 & 0xFF));
    EXPECT_EQ(form->txLnVal4->palette().color(QPalette::WindowText).blue(), int(ObjectColourTable[4] >> 16 & 0xFF));
    // The panels below the read-out make room for it.
    EXPECT_EQ(form->pnDR->y(), form->LoranPanel->y() + form->LoranPanel->height());

    // Back to Loran-C: the panel takes the chain's own height again, not Decca's.
    form->ckLoranPos->setChecked(true);
    EXPECT_EQ(form->LoranPanel->height(), 89);
    EXPECT_EQ(form->pnDR->y(), form->LoranPanel->y() + 89);
    EXPECT_EQ(Labels(), (QStringList{"W:", "X:", "Y:", "Z:"}));
}

TEST_F(ChainReadouts, ChainChoiceSetsTheHeightAndTheConverter)
{
    form->ckLoranPos->setChecked(true);
    // The order goes from a low panel to a high one and back, so the height is seen both to grow
    // and to shrink, and the panel below must move with it each time.
    for (auto [chain, height] : {std::pair{13, 47}, {5, 89}, {2, 47}}) {
        Choose(form->cmbLoran, chain);
        // The choice is followed by the OK button, which closes the chain panel; the index in the
        // settings and in the converter must agree after the two steps.
        form->btnChainOk->click();
        EXPECT_EQ(P().LoranChainIndex, chain);
        EXPECT_EQ(TheLoranConverter->ChainIndex(), chain);
        EXPECT_EQ(form->LoranPanel->height(), height) << chain;
        EXPECT_EQ(form->pnDR->y(), form->LoranPanel->y() + height) << chain;
        EXPECT_TRUE(form->ChainPanel->isHidden());
    }

    // A spin box holds setValue() to its range, so these checks also require the ranges to reach
    // down to -20 for green and up to 9999 for purple.
    form->csRedCorr->setValue(150);
    form->csGreenCorr->setValue(-20);
    form->csPurpleCorr->setValue(9999);
    EXPECT_EQ(P().DeccaRedCorr, 150);
    EXPECT_EQ(P().DeccaGreenCorr, -20);
    EXPECT_EQ(P().DeccaPurpleCorr, 9999);
    form->ckDeccaPos->setChecked(true);
    // Item 1 is chosen next, which needs at least two chains in the list.
    ASSERT_GT(form->cmbLoran->count(), 1);
    Choose(form->cmbLoran, 1);
    EXPECT_EQ(P().DeccaChainIndex, 1);
    // The next line reads through this pointer, so a null has to stop the test here.
    ASSERT_NE(TheDeccaConverter->CurrentChain, nullptr);
    // The setting stores the place in the list, while a chain has an id of its own; ChainIdAt
    // translates between the two.
    EXPECT_EQ(TheDeccaConverter->CurrentChain->ChainId, TheDeccaConverter->ChainIdAt(1));
    EXPECT_EQ(form->LoranPanel->height(), 69);
}

// --- side panel ----------------------------------------------------------------------------------

TEST_F(SettingsHandlers, DepthRecordingLocksTheDataFolder)
{
    // The folder is a bit mask with bit 0 for folder A, so 32 is folder F. The six flags tell
    // which folder boxes may still be used after the mode is chosen.
    struct Case {
        uint32_t folder;
        int mode;
        bool enabled[6];
        uint8_t recording;
    };
    // Recording from folder A in mode 1 locks F; modes 2 and 3 with F locks A to E. Mode 0 ends
    // the recording and frees all six, whichever folder is selected.
    const Case cases[] = {
        {1, 1, {true, true, true, true, true, false}, 1},
        {32, 2, {false, false, false, false, false, true}, 1},
        {32, 3, {false, false, false, false, false, true}, 1},
        {32, 0, {true, true, true, true, true, true}, 0},
        {4, 0, {true, true, true, true, true, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "folder " << c.folder << " mode " << c.mode);
        SetupImage.Params.DatabaseSelect = c.folder;
        // Ending the recording must raise this flag and starting it must not, so it is cleared
        // before each choice.
        DepthTileChangedFlag = 0;
        Choose(form->cmbDepthSave, c.mode);
        EXPECT_EQ(P().DepthSaveMode, c.mode);
        EXPECT_EQ(DepthRecordingOn, c.recording);
        EXPECT_EQ(DepthTileChangedFlag, c.mode == 0 ? 1 : 0);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(form->ckDb[i]->isEnabled(), c.enabled[i]) << "folder " << char('A' + i);
    }
    // The box warns by colour, yellow, orange and red for modes 1 to 3.
    const QColor colours[] = {QColor(255, 255, 0), QColor(255, 176, 0), QColor(255, 0, 0)};
    for (int mode = 1; mode <= 3; ++mode) {
        Choose(form->cmbDepthSave, mode);
        EXPECT_EQ(form->cmbDepthSave->palette().color(QPalette::Button), colours[mode - 1]) << mode;
    }
    // Mode 0 must give back the window's own button colour instead of keeping the last warning.
    Choose(form->cmbDepthSave, 0);
    EXPECT_EQ(form->cmbDepthSave->palette().color(QPalette::Button), form->palette().color(QPalette::Button));
}

TEST_F(SettingsHandlers, TrackRecordingNeedsAFix)
{
    // With TargetsEnabled at 0 the start is refused: the button has to come up again with its
    // start caption and the folders must stay free.
    TargetsEnabled = 0;
    form->btnTrack->SetDown(true);  // as the click leaves it
    form->btnTrackClick(form->btnTrack);
    EXPECT_FALSE(form->btnTrack->Down());
    EXPECT_EQ(form->btnTrack->text(), "Start");
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(form->ckDb[i]->isEnabled());
}

// While the own track is recorded the button is down with its stop caption, and no data folder
// can be chosen; depth recording does not free them.
TEST_F(SettingsHandlers, TrackRecordingShowsOnItsButtonAndLocksTheFolders)
{
    // The track colour counts from 1, so 3 is entry 2 of the colour table.
    SetupImage.Params.TrackColour = 3;
    // A track id other than 0 stands for a recording in progress. ShowTrackRecording takes the
    // state of the button and folders from it, so it has to be called after each change of the id.
    RecordingTrackId = 7;
    form->ShowTrackRecording();
    EXPECT_TRUE(form->btnTrack->Down());
    EXPECT_EQ(form->btnTrack->text(), "Stop");
    // The mask drops the alpha byte, so that red, green and blue alone are compared.
    EXPECT_EQ(form->btnTrack->palette().color(QPalette::ButtonText).rgb() & 0xFFFFFFu,
              QColor(ObjectColourTable[2] & 0xFF, ObjectColourTable[2] >> 8 & 0xFF, ObjectColourTable[2] >> 16 & 0xFF).rgb() & 0xFFFFFFu);
    // Mode 0 frees the folders when no track is recorded; here it must leave all six locked.
    Choose(form->cmbDepthSave, 0);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(form->ckDb[i]->isEnabled()) << i;
    RecordingTrackId = 0;
    form->ShowTrackRecording();
    EXPECT_FALSE(form->btnTrack->Down());
    EXPECT_EQ(form->btnTrack->text(), "Start");
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(form->ckDb[i]->isEnabled()) << i;
}

TEST_F(SettingsHandlers, DeadReckoningWrapsTheCourseAndTakesEffectOnlyWhileShown)
{
    NavRecord.Cog = 100.0f;
    NavRecord.Sog = 3.0f;
    form->pnDR->hide();
    // Both values differ from the 100 and 3 in the record, so a write from the hidden panel would
    // be noticed.
    form->csDRcrs->setValue(200);
    form->csDRspd->setValue(9);
    EXPECT_EQ(NavRecord.Cog, 100.0f);
    EXPECT_EQ(NavRecord.Sog, 3.0f);

    form->pnDR->show();
    struct Case {
        int from;
        bool up;
        int shown;
    };
    // The course runs from 0 to 359: a step up from 359 gives 0 and a step down from 0 gives 359,
    // while 10 simply becomes 11.
    for (const Case& c : {Case{359, true, 0}, Case{0, false, 359}, Case{10, true, 11}}) {
        form->csDRcrs->setValue(c.from);
        c.up ? form->csDRcrs->stepUp() : form->csDRcrs->stepDown();
        EXPECT_EQ(form->csDRcrs->value(), c.shown) << c.from;
        EXPECT_EQ(NavRecord.Cog, float(c.shown)) << c.from;
        // A dead-reckoning course is taken as the ship's heading as well, so both must follow the
        // wrapped value.
        EXPECT_EQ(OwnHeading, float(c.shown)) << c.from;
    }
    form->csDRspd->setValue(12);
    EXPECT_EQ(NavRecord.Sog, 12.0f);
}

// The output worker reads the snapshot it was handed, never the record the panel edits: an edit
// reaches the sentences with the next hand-over, as a fix does.
TEST_F(SettingsHandlers, DeadReckoningEditsReachTheOutputThroughTheSnapshot)
{
    form->pnDR->show();
    form->csDRcrs->setValue(45);
    form->csDRspd->setValue(6);
    // Taken between two edits: the first snapshot has to keep 45 and 6 after the panel has moved
    // on to 270 and 11.
    const TNmeaOutputSnapshot handedOver = CaptureNmeaOutputSnapshot();
    form->csDRcrs->setValue(270);
    form->csDRspd->setValue(11);
    EXPECT_EQ(handedOver.Cog, 45.0f);
    EXPECT_EQ(handedOver.Sog, 6.0f);
    // A new capture is what carries the later edit, with the heading following the course.
    const TNmeaOutputSnapshot next = CaptureNmeaOutputSnapshot();
    EXPECT_EQ(next.Cog, 270.0f);
    EXPECT_EQ(next.Sog, 11.0f);
    EXPECT_EQ(next.OwnHeading, 270.0f);
}

TEST_F(SettingsHandlers, GpsPanelClickFollowsAShipUnderWay)
{
    // The two speeds lie on either side of the limit for following: 0.8 leaves the button up, 1.5
    // puts it down.
    for (auto [sog, down] : {std::pair{0.8f, false}, {1.5f, true}}) {
        // Raised before each press, so a button left down by one speed cannot pass for the result
        // of the next.
        form->AutoBtn->SetDown(false);
        NavRecord.Sog = sog;
        Press(form->txLat);
        EXPECT_EQ(form->AutoBtn->Down(), down) << sog;
    }
}

TEST_F(SettingsHandlers, EtaClicksStepTheTargetToTheRouteEnd)
{
    // The waypoints are 0 to 4 and the ship is making for 1, which leaves 3 as the stop ahead and
    // 4 as the end of the route.
    WaypointCount = 5;
    CurrentWaypoint = 1;
    // The table is global, so the entries used are emptied first; a delay left from elsewhere
    // would count as another stop.
    for (int i = 0; i < 5; ++i) WaypointTable[static_cast<size_t>(i)] = TWaypoint{};
    WaypointTable[3].Delay = 10;  // a planned stop
    NextStopWaypoint = -1;
    const uint8_t mode = P().EtaMode;

    // The first press finds the stop at 3, the second goes to the last waypoint 4 and asks for a
    // redraw, the third starts over at 3. While there is somewhere to step to, the ETA form must
    // not change.
    Press(form->boxETA);
    EXPECT_EQ(NextStopWaypoint, 3);
    Press(form->boxETA);
    EXPECT_EQ(NextStopWaypoint, 4);
    EXPECT_EQ(RedrawRequest, 1);
    Press(form->boxETA);
    EXPECT_EQ(NextStopWaypoint, 3);
    EXPECT_EQ(P().EtaMode, mode);

    // With the next stop the last waypoint and already the target, the click switches the ETA form.
    WaypointTable[3].Delay = 0;
    // No stop is left now, so the target is already the last waypoint and a press has nowhere to
    // go.
    NextStopWaypoint = 4;
    Press(form->boxETA);
    EXPECT_EQ(NextStopWaypoint, 4);
    EXPECT_NE(P().EtaMode, mode);
    // The text inside the box reacts like the box, and a second switch brings back the first form.
    Press(form->txETA);
    EXPECT_EQ(P().EtaMode, mode);
    // The route is global; a count of 0 leaves no waypoints for the tests that follow.
    WaypointCount = 0;
}

TEST_F(SettingsHandlers, SymbolPickerAssignsThePictureAndTheSymbolCode)
{
    SetupImage.Params.SymbolButton = 2;
    TToolButton* picked = nullptr;
    // The picker's button is found by its picture among the children, so the test does not depend
    // on its place in the panel.
    for (QObject* child : form->SymbSelection->children())
        if (auto* b = qobject_cast<TToolButton*>(child); b && b->ImageIndex == 40) picked = b;
    // The pointer is used on the next line and again at the end, so the test must stop here if no
    // button carries picture 40.
    ASSERT_NE(picked, nullptr);
    picked->click();
    // One click has to reach three places: the bar's button, the stored picture of that button and
    // the symbol code for new objects.
    EXPECT_EQ(form->SyBtn[2]->ImageIndex, 40);
    EXPECT_EQ(P().SymbolImages[2], 40);
    EXPECT_EQ(P().SymbolKind, 7);  // picture 40 stands for code 7
    EXPECT_FALSE(form->SyBtn[2]->icon().isNull());

    // A symbol button outside the bar (a damaged setting) assigns nothing.
    SetupImage.Params.SymbolButton = 17;
    // Copied after the bad button number is set, so that the number itself does not count as a
    // change. The bar's symbols run from 0 to 16, which makes 17 the first number outside it.
    const TSetupParams before = P();
    form->SymbToolBtnClick(picked);
    EXPECT_EQ(EncodeSetupImage(SetupImage), ImageWith(before));
}
