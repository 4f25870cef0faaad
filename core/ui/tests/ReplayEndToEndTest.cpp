// A day recorded by the running chart program (under Xvfb where it is installed), then played back
// by the replay of the main window: the own ship and the AIS vessels go where they were recorded.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <spawn.h>
#include <thread>
#include <vector>

#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/ProgramProcess.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/Replay.h"
#include "navinput/TargetTable.h"
#include "navinput/tests/AisTestPayload.h"
#include "navinput/tests/NmeaTestSupport.h"
#include "navinput/ui/ReplayDlg.h"
#include "platform/os/Clock.h"
#include "platform/os/testing/PseudoTerminal.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// An X server of the test's own, when Xvfb is installed.
class XServer {
public:
    XServer()
    {
        for (int n = 40 + ::getpid() % 200; n < 400 && pid_ < 0; n += 7) {
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            display_ = n;
            std::vector<std::string> args = {"Xvfb", ":" + std::to_string(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
            posix_spawn_file_actions_destroy(&actions);
            if (pid_ < 0) return;
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(50ms);
            if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) Stop();
        }
    }
    ~XServer() { Stop(); }
    bool Running() const { return pid_ > 0; }
    std::string Display() const { return ":" + std::to_string(display_); }

private:
    void Stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int display_ = 0;
};

constexpr int32_t kLon = 10 * 600000 + 30 * 10000;  // 10°30' E, 1/10000 minute
constexpr int32_t kLatA = 59 * 600000;              // 59°00' N
constexpr int32_t kLatB = 59 * 600000 + 6 * 10000;  // 59°06' N

std::string Receiver(int32_t lat, int step)
{
    char gga[128];
    std::snprintf(gga, sizeof gga, "GPGGA,1200%02d,%02d%06.3f,N,01030.000,E,1,08,0.9,5.0,M,40.0,M,,", step % 60,
                  lat / 600000, (lat % 600000) / 10000.0);
    return Nmea(gga) + Nmea("GPVTG,010.0,T,005.0,M,004.0,N,007.4,K");
}

std::string Vessel(uint32_t mmsi, int32_t lat, int32_t lon)
{
    PositionReport r;
    r.mmsi = mmsi;
    r.lat = lat;
    r.lon = lon;
    r.sog = 0;  // lying still: no dead reckoning between reports
    r.cog = 0;
    return AisSentence("!AIVDM", 1, 1, "", "A", r.Payload(), 0) + "\r\n";
}

struct Situation {
    int32_t ownLat;
    int32_t vessel1Lat, vessel2Lat;
};
constexpr Situation kFirst{kLatA, kLatA + 30000, kLatA + 20000};   // vessels 3 and 2 Nm north
constexpr Situation kSecond{kLatB, kLatB + 10000, kLatB - 20000};  // moved on

std::string Second(const Situation& s, int step)
{
    // The fix first: the vessels of the same write are taken in the same main tick.
    return Receiver(s.ownLat, step) + Vessel(257000001, s.vessel1Lat, kLon) + Vessel(257000002, s.vessel2Lat, kLon + 5000);
}

std::vector<TReplayRecord> Records(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<TReplayRecord> out;
    for (size_t at = 0; at + kReplayRecordSize <= bytes.size(); at += kReplayRecordSize)
        out.push_back(*DecodeReplayRecord(std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + at, kReplayRecordSize)));
    return out;
}

double Degrees(int32_t recordUnits) { return recordUnits / 600000.0; }

// The minute of the first frame after minute `after` that holds the own ship and both vessels where
// `s` puts them; -1 when none does yet. A frame can show a situation a minute late: the recorder
// holds the targets back from a frame that follows their last one within seconds (as the second
// frame of a run does when the first fix came at the end of a minute).
int SituationMinute(const std::vector<TReplayRecord>& records, const Situation& s, int after)
{
    auto at = [](int32_t mapUnits, int32_t recordUnits, double tolerance) {
        return std::abs(nrm2deg(mapUnits) - Degrees(recordUnits)) < tolerance;
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const TReplayRecord& own = records[i];
        if (own.RecordId != ReplayOwnShipId || own.Minute <= after || !at(own.Lat, s.ownLat, 2e-4)) continue;
        bool one = false, two = false;
        for (size_t j = i + 1; j < records.size() && records[j].RecordId != ReplayOwnShipId; ++j) {
            one = one || (records[j].RecordId == 257000001 && at(records[j].Lat, s.vessel1Lat, 1e-4));
            two = two || (records[j].RecordId == 257000002 && at(records[j].Lat, s.vessel2Lat, 1e-4));
        }
        if (one && two) return own.Minute;
    }
    return -1;
}

const TTargetRecord* Slot(uint32_t mmsi)
{
    for (int i = 0; i < kTargetSlotCount; ++i)
        if (TargetTable[static_cast<size_t>(i)].TargetId == static_cast<int32_t>(mmsi)) return &TargetTable[static_cast<size_t>(i)];
    return nullptr;
}

void ExpectSituation(const Situation& s)
{
    EXPECT_NEAR(NavRecord.Latitude, Degrees(s.ownLat), 2e-4);
    EXPECT_NEAR(NavRecord.Longitude, Degrees(kLon), 2e-4);
    const TTargetRecord* v1 = Slot(257000001);
    const TTargetRecord* v2 = Slot(257000002);
    ASSERT_NE(v1, nullptr);
    ASSERT_NE(v2, nullptr);
    EXPECT_NEAR(nrm2deg(v1->Pos.y), Degrees(s.vessel1Lat), 1e-4);
    EXPECT_NEAR(nrm2deg(v2->Pos.y), Degrees(s.vessel2Lat), 1e-4);
    EXPECT_NEAR(nrm2deg(v2->Pos.x), Degrees(kLon + 5000), 1e-4);
    EXPECT_EQ(v1->AisDynamic.Mmsi, 257000001u);
    EXPECT_EQ(v2->AisDynamic.Mmsi, 257000002u);
}

}  // namespace

TEST(ReplayEndToEnd, ADayRecordedByTheProgramIsPlayedBack)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ProgramProcess program("replay");
    const fs::path folder = program.Folder();
    PseudoTerminal pty;
    fs::create_directories(folder / "data");
    fs::copy_file(fs::path(MARIVO_RUN_DIR) / "data" / "dta.res", folder / "data" / "dta.res");
    program.Write("Startup.ini", "[Control]\r\nSetClock=0\r\n[Ports]\r\nCOM1=" + pty.Path() + "\r\n");
    program.Write("MarivoV3.ini", "[PortActive]\r\n1=1\r\n[PortBaud]\r\n1=0\r\n");
    program.environment.push_back("TZ=UTC");
    XServer x;
    if (x.Running()) {
        std::erase(program.environment, std::string("QT_QPA_PLATFORM=offscreen"));
        program.environment.push_back("QT_QPA_PLATFORM=xcb");
        program.environment.push_back("DISPLAY=" + x.Display());
    }
    const pid_t pid = program.Start({"/NOSPLASH"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(program.WaitStarted());

    // The first situation until a frame holds the ship and both vessels there, then the second one
    // until a later frame holds them at their new places.
    auto dayFile = [&]() -> fs::path {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder / "Replay", ec))
            if (e.path().extension() == ".rpl") return e.path();
        return {};
    };
    int step = 0;
    auto feedUntil = [&](const Situation& s, auto done, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pty.Send(Second(s, step++));
            pty.Drain();
            if (done()) return true;
            std::this_thread::sleep_for(500ms);
        }
        return false;
    };
    // The first frame that shows the first situation, and the first one after it that shows the
    // second. Generous limits: a busy machine makes the program's ticks late.
    auto situationMinute = [&](const Situation& s, int after) {
        const fs::path file = dayFile();
        return file.empty() ? -1 : SituationMinute(Records(file), s, after);
    };
    ASSERT_TRUE(feedUntil(kFirst, [&] { return situationMinute(kFirst, -1) >= 0; }, 180s))
        << "no frame with the ship and the vessels";
    const int firstMinute = situationMinute(kFirst, -1);
    ASSERT_TRUE(feedUntil(kSecond, [&] { return situationMinute(kSecond, firstMinute) >= 0; }, 240s)) << "no second frame";
    const int secondMinute = situationMinute(kSecond, firstMinute);
    ::kill(pid, SIGTERM);
    ASSERT_EQ(program.WaitExit(pid, 30s), 0);
    const fs::path day = dayFile();

    // Played back in a main window of this test.
    MainWindowFixture w;
    TForm1* form = w.form.get();
    form->Timer1->stop();
    form->Timer2->stop();
    FakeClock clock;
    clock.now = 2000000000;
    SetClock(&clock);
    ChartReady = 1;
    StartupPending = 1;
    ClockSettingEnabled = 0;
    SetupImage.Params = TSetupParams{};
    SetupImage.Params.AlarmPort = 255;
    ReplayFolder = ProgramFolder / "Replay";
    LogFolder = ProgramFolder / "Log";
    fs::create_directories(ReplayFolder);
    fs::create_directories(LogFolder);
    fs::copy_file(day, ReplayFolder / day.filename());
    TargetsEnabled = 1;

    form->btnReplay->SetDown(true);
    form->btnReplayClick(nullptr);
    TReplayDlg* d = ReplayDlg;
    ASSERT_NE(d, nullptr);
    const std::string name = day.stem().string();  // YYMMDD
    d->dtDate->setDate(QDate(2000 + std::stoi(name.substr(0, 2)), std::stoi(name.substr(2, 2)), std::stoi(name.substr(4, 2))));
    d->dtTime->setTime(QTime(firstMinute / 60, firstMinute % 60));
    d->btnStartClick();
    ASSERT_TRUE(d->btnSpd->isEnabled()) << "the recorded day did not open";
    {
        SCOPED_TRACE("the first recorded minute");
        ExpectSituation(kFirst);
    }

    // Play on at x 60 until the second situation's minute has been played.
    d->tbSpd->setValue(10);
    d->btnSpd->setChecked(true);
    d->btnSpdClick();
    for (int s = 0; s < 5 && d->dtTime->time() != QTime(secondMinute / 60, secondMinute % 60); ++s) {
        clock.Advance(1);
        form->Timer2Timer();
    }
    {
        SCOPED_TRACE("the last recorded minute");
        ExpectSituation(kSecond);
    }
    SetClock(nullptr);
}
