// The replay dialog in the main window, played by the housekeeping tick as the program runs it: a
// day whose file has garbage after its last record, and days whose clock jumped.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/NavRecord.h"
#include "navinput/Replay.h"
#include "navinput/TargetTable.h"
#include "navinput/ui/ReplayDlg.h"
#include "platform/os/Clock.h"
#include "platform/os/MessageBox.h"

namespace fs = std::filesystem;

namespace {

std::string Record(uint16_t minute, uint32_t id, double lon, double lat)
{
    const auto b = EncodeReplayRecord({minute, id, deg2nrm(lon), deg2nrm(lat), 50, 900, 900});
    return std::string(b.begin(), b.end());
}

class ReplayDialog : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        clock.now = 1118572200;  // 12 June 2005 10:30:00
        SetClock(&clock);
        form->Timer1->stop();
        form->Timer2->stop();
        ReplayFolder = ProgramFolder / "Replay";
        LogFolder = ProgramFolder / "Log";
        fs::create_directories(ReplayFolder);
        fs::create_directories(LogFolder);
        ChartReady = 1;
        StartupPending = 1;
        ClockSettingEnabled = 0;
        SetupImage.Params = TSetupParams{};
        SetupImage.Params.AlarmPort = 255;
        ResetTargetSlots();
        TargetsEnabled = 1;
    }
    void TearDown() override { SetClock(nullptr); }

    // "Show positions" at `time` of 12 June 2005, then play at x 60 (a recorded minute a second)
    // until the replay closes. The times the clock label showed, one a second.
    std::vector<std::string> PlayDay(QTime time)
    {
        TReplayDlg* d = ReplayDlg;
        d->dtDate->setDate(QDate(2005, 6, 12));
        d->dtTime->setTime(time);
        d->btnStartClick();
        std::vector<std::string> shown{form->TimeLabel->text().toStdString()};
        d->tbSpd->setValue(10);
        d->btnSpd->setChecked(true);
        d->btnSpdClick();
        for (int s = 0; s < 100 && ReplayFileOpen(); ++s) {
            clock.Advance(1);
            form->Timer2Timer();
            shown.push_back(form->TimeLabel->text().toStdString());
        }
        return shown;
    }

    FakeClock clock;
    MessageBoxRecorder boxes;
};

TEST_F(ReplayDialog, ADayWithGarbageAppendedPlaysItsDayAndSaysWhereTheDamageStarts)
{
    // 10:00 to 10:04 with a vessel, then what a damaged disk left: a record at 04:16, then random
    // bytes that do not end on a whole record.
    std::string day;
    for (uint16_t m = 600; m < 605; ++m)
        day += Record(m, ReplayOwnShipId, 10.5 + (m - 600) * 0.01, 59.5) + Record(m, 257000001, 10.6, 59.6);
    const size_t damageOffset = day.size();
    day += Record(256, ReplayOwnShipId, 11.0, 60.0);
    std::mt19937 random(1947);
    for (int i = 0; i < 2000 * 20 + 7; ++i) day += static_cast<char>(random() & 0xFF);
    const fs::path path = ReplayFolder / "050612.rpl";
    std::ofstream(path, std::ios::binary) << day;

    form->btnReplay->SetDown(true);
    form->btnReplayClick(nullptr);
    ASSERT_NE(ReplayDlg, nullptr);
    const std::vector<std::string> shown = PlayDay(QTime(10, 0));

    EXPECT_FALSE(ReplayFileOpen()) << "the day ends";
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown.front(), "12.06.05  10:00");
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GE(shown[i], shown[i - 1]) << "the clock went back";
        EXPECT_LE(shown[i], "12.06.05  10:04") << "a time after the day's last record";
    }
    EXPECT_EQ(shown.back(), "12.06.05  10:04");
    EXPECT_NEAR(NavRecord.Longitude, 10.54, 1e-6);

    // One box says where the damage starts.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const std::string text = boxes.boxes[0].text;
    EXPECT_NE(text.find(path.string()), std::string::npos) << text;
    EXPECT_NE(text.find("damaged from record 11 (byte " + std::to_string(damageOffset) + "), after 10:04"), std::string::npos)
        << text;

    // Showing the day again from 10:03 plays its last two minutes and tells it once more.
    const std::vector<std::string> again = PlayDay(QTime(10, 3));
    EXPECT_EQ(again.front(), "12.06.05  10:03");
    EXPECT_EQ(again.back(), "12.06.05  10:04");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, text);
}

struct JumpCase {
    const char* what;
    std::vector<uint16_t> minutes;  // the day's frames: the ship and a vessel each
    QTime from;                     // "Show positions"
    std::vector<std::string> shown;  // the clock label, a second apart
    std::string damage;              // what the box says of it; empty: no box
};

TEST_F(ReplayDialog, ADayWhoseClockJumpedPlaysEveryFrameItsClockWrote)
{
    const std::vector<JumpCase> cases{
        {"one frame at 23:59 among the morning's",
         {598, 599, 1439, 600, 601},
         QTime(9, 58),
         {"12.06.05  09:58", "12.06.05  09:59", "12.06.05  10:00", "12.06.05  10:01"},
         "damaged from record 5 (byte 80), after 09:59"},
        {"the clock set back from 23:00 to 10:00, shown from 10:00",
         {1380, 1381, 600, 601},
         QTime(10, 0),
         {"12.06.05  10:00", "12.06.05  10:01"},
         ""},
        {"the clock set back from 23:00 to 10:00, shown from 23:00",
         {1380, 1381, 600, 601},
         QTime(23, 0),
         {"12.06.05  23:00", "12.06.05  23:01", "12.06.05  10:00", "12.06.05  10:01"},
         ""},
    };
    form->btnReplay->SetDown(true);
    form->btnReplayClick(nullptr);
    ASSERT_NE(ReplayDlg, nullptr);
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string day;
        for (size_t i = 0; i < c.minutes.size(); ++i)
            day += Record(c.minutes[i], ReplayOwnShipId, 10.5 + i * 0.01, 59.5) + Record(c.minutes[i], 257000001, 10.6, 59.6);
        std::ofstream(ReplayFolder / "050612.rpl", std::ios::binary | std::ios::trunc) << day;
        boxes.boxes.clear();

        EXPECT_EQ(PlayDay(c.from), c.shown);
        EXPECT_FALSE(ReplayFileOpen()) << "the day ends";
        EXPECT_NEAR(NavRecord.Longitude, 10.5 + (c.minutes.size() - 1) * 0.01, 1e-6) << "the day's last frame";
        if (c.damage.empty()) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_NE(boxes.boxes[0].text.find(c.damage), std::string::npos) << boxes.boxes[0].text;
        }
    }
}

}  // namespace
