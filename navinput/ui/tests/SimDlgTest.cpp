// The simulated-target dialog with and without the target dialog showing a target.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "core/ProgramClock.h"
#include "core/ui/Controls.h"
#include "navinput/SimTarget.h"
#include "navinput/TargetTable.h"
#include "navinput/ui/ArpaDlg.h"
#include "navinput/ui/SimDlg.h"
#include "platform/os/MessageBox.h"

namespace {

// SetUp calls this before it makes the dialogs, because Qt cannot construct a widget without an
// application object.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "navinput-ui-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

class SimDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // The program clock is held at a fixed second, so start times can be compared exactly.
        NowSeconds = kNow;
        ResetTargetSlots();
        SelectedTarget = -1;
        arpa = std::make_unique<TArpaDlg>();
        sim = std::make_unique<TSimDlg>();
        // The position is read from the fixture when the dialog asks for it. The lambda holds the
        // fixture's pointer, which stays valid because TearDown destroys the dialog first.
        sim->ChartCentre = [this] { return centre; };
    }
    void TearDown() override
    {
        sim.reset();
        arpa.reset();
    }
    // Scans the whole table, so a target placed in an unexpected slot is counted as well.
    int CountSimulated() const
    {
        int n = 0;
        for (int i = 0; i < kTargetSlotCount; ++i) n += IsSimTargetSlot(i);
        return n;
    }
    static constexpr std::time_t kNow = 1700000000;
    GeoPoint centre{deg2nrm(10.0), deg2nrm(55.0)};
    std::unique_ptr<TArpaDlg> arpa;
    std::unique_ptr<TSimDlg> sim;
};

}  // namespace

TEST_F(SimDlgTest, OkPutsANewTargetAtTheChartCentre)
{
    sim->show();
    EXPECT_EQ(sim->txTop->text().toStdString(), "From chart centre");
    EXPECT_EQ(sim->CancelBtn->text().toStdString(), "Cancel");
    sim->edCourse->setText("45");
    sim->edSpeed->setText("12.5");
    sim->edHour->setText("1");
    sim->edMin->setText("0");
    sim->OKBtnClick();
    EXPECT_TRUE(sim->isHidden());
    // The table was emptied in SetUp, so the new target takes the first slot and the base id
    // itself.
    ASSERT_TRUE(IsSimTargetSlot(0));
    const TTargetRecord& t = TargetTable[0];
    EXPECT_EQ(t.Course, 45.0f);
    EXPECT_EQ(t.Speed, 12.5f);
    // The time entered is how long the target has been under way: 1 h 0 min puts its start 3600 s
    // before now.
    EXPECT_EQ(t.StartTime, kNow - 3600);
    EXPECT_EQ(t.StartPos.x, centre.x);
    EXPECT_EQ(t.TargetId, kSimTargetIdBase);
}

TEST_F(SimDlgTest, ValuesOutOfRangeAreRefusedWithAMessage)
{
    // The recorder has to exist before the OK click, so that the message lands in its list.
    MessageBoxRecorder boxes;
    sim->show();
    sim->edCourse->setText("400");
    sim->OKBtnClick();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Course: 0 .. 359");
    // A refused value leaves the dialog open for correction, and nothing has been written to the
    // table.
    EXPECT_FALSE(sim->isHidden());
    EXPECT_EQ(CountSimulated(), 0);
}

TEST_F(SimDlgTest, TheSelectedSimulatedTargetIsChangedOrDeleted)
{
    TSimTargetValues v{200, 8.0f, 2, 30};
    // Slot -1 asks for a new target, and the slot it got is returned. The values are course,
    // speed, hours and minutes, as the edit fields below show them.
    const int slot = PlaceSimTarget(-1, v, centre, kNow);
    SelectedTarget = slot;
    arpa->ShowSelectedTarget();  // shows the simulated-target dialog as well
    ASSERT_TRUE(sim->isVisible());
    EXPECT_EQ(arpa->txArpaId->text().toStdString(), "s9000000");
    EXPECT_EQ(sim->txTop->text().toStdString(), "From start");
    EXPECT_EQ(sim->CancelBtn->text().toStdString(), "Delete");
    EXPECT_EQ(sim->edCourse->text().toStdString(), "200");
    EXPECT_EQ(sim->edSpeed->text().toStdString(), "8.0");
    EXPECT_EQ(sim->edHour->text().toStdString(), "2");
    EXPECT_EQ(sim->edMin->text().toStdString(), "30");

    sim->edSpeed->setText("9");
    sim->OKBtnClick();
    EXPECT_EQ(TargetTable[slot].Speed, 9.0f);
    // The count stays at 1 because OK changed the selected target in place and did not add a
    // second one.
    EXPECT_EQ(CountSimulated(), 1);

    // OK has hidden the dialog, so it is shown again. With the simulated target still selected its
    // cancel button deletes: the slot's id becomes -1 and both dialogs close.
    sim->show();
    sim->CancelBtnClick();
    EXPECT_EQ(TargetTable[slot].TargetId, -1);
    EXPECT_FALSE(arpa->isVisible());
    EXPECT_FALSE(sim->isVisible());
}

TEST_F(SimDlgTest, WithARadarTargetSelectedANewTargetIsMadeAndCancelOnlyHides)
{
    // A reference into the table, so the later checks see whatever the dialog did to this slot.
    TTargetRecord& radar = TargetTable[0];
    radar.TargetId = 7;
    radar.Kind = tkRadar;
    radar.Course = 33.0f;
    SelectedTarget = 0;
    arpa->ShowSelectedTarget();
    sim->show();
    EXPECT_EQ(sim->txTop->text().toStdString(), "From chart centre");  // not filled from a radar target
    sim->CancelBtnClick();
    // With a radar target selected, cancel must leave its slot untouched.
    EXPECT_EQ(radar.TargetId, 7);
    sim->show();
    sim->edCourse->setText("90");
    sim->OKBtnClick();
    EXPECT_EQ(radar.Course, 33.0f);
    EXPECT_EQ(radar.Kind, tkRadar);
    // Slot 0 is taken by the radar target, so the new one goes into the next slot.
    EXPECT_TRUE(IsSimTargetSlot(1));
}

TEST_F(SimDlgTest, TheSpeedArrowsStepWithTheSpeed)
{
    sim->show();
    sim->edSpeed->setText("4.9");
    sim->udSpeed->Step(TUpDown::Up);
    // Below 5 a step is 0.1, from 5.0 upwards 0.2, so the second press gives 5.2 and not 5.1.
    EXPECT_EQ(sim->edSpeed->text().toStdString(), "5.0");
    sim->udSpeed->Step(TUpDown::Up);
    EXPECT_EQ(sim->edSpeed->text().toStdString(), "5.2");
    sim->edSpeed->setText("0.1");
    sim->udSpeed->Step(TUpDown::Down);
    // The first press reaches 0.0 and the second must stay there, since a speed cannot go
    // negative.
    sim->udSpeed->Step(TUpDown::Down);
    EXPECT_EQ(sim->edSpeed->text().toStdString(), "0.0");
    // The course wraps round.
    sim->udCourse->SetPosition(359);
    sim->udCourse->Step(TUpDown::Up);
    EXPECT_EQ(sim->udCourse->Position(), 0);
    sim->udCourse->Step(TUpDown::Down);
    EXPECT_EQ(sim->udCourse->Position(), 359);
}
