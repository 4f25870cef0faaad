// A fresh installation as a user meets it: the chart program started in a folder that holds only
// the shipped settings image, a receiver and an AIS transponder on COM1 (a pseudo-terminal). AIS
// vessels near the ship are taken (and stored in the vessel file), and the program reports the
// position lost when the receiver falls silent.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "navinput/tests/NmeaTestSupport.h"
#include "core/StartupState.h"
#include "core/ui/tests/ProgramProcess.h"
#include "navinput/TargetUpdate.h"
#include "navinput/tests/AisTestPayload.h"
#include "platform/links/NavPub.h"
#include "platform/os/testing/PseudoTerminal.h"
#include "userdata/UserDatabase.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Own ship at 59°00' N 10°30' E.
std::string ReceiverSecond(int step)
{
    char gga[128];
    std::snprintf(gga, sizeof gga, "GPGGA,1200%02d,5900.%03d,N,01030.000,E,1,08,0.9,5.0,M,40.0,M,,", step % 60,
                  step % 1000);
    return Nmea(gga) + Nmea("GPVTG,010.0,T,005.0,M,004.0,N,007.4,K");
}

// A position report and the static and voyage report (two sentences) of a vessel `miles` north.
std::string Vessel(uint32_t mmsi, double miles, const std::string& name)
{
    PositionReport r;
    r.mmsi = mmsi;
    r.lon = 10 * 600000 + 30 * 10000;
    r.lat = 59 * 600000 + static_cast<int64_t>(std::lround(miles * 10000));
    StaticVoyage v;
    v.mmsi = mmsi;
    v.name = name;
    const std::string payload = v.Payload();
    return AisSentence("!AIVDM", 1, 1, "", "A", r.Payload(), 0) + "\r\n" +
           AisSentence("!AIVDM", 2, 1, "3", "A", payload.substr(0, 60), 0) + "\r\n" +
           AisSentence("!AIVDM", 2, 2, "3", "A", payload.substr(60), 2) + "\r\n";
}

class FreshInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "data");
        fs::copy_file(fs::path(MARIVO_RUN_DIR) / "data" / "dta.res", folder / "data" / "dta.res");
        // COM1 is the pseudo-terminal; the PC clock is left alone.
        program.Write("Startup.ini", "[Control]\r\nSetClock=0\r\n[Ports]\r\nCOM1=" + pty.Path() + "\r\n");
        program.Write("MarivoV3.ini", "[PortActive]\r\n1=1\r\n[PortBaud]\r\n1=0\r\n");
        ::setenv("MARIVO_NAVPUB_NAME", program.LinkName("navpub").c_str(), 1);
    }
    void TearDown() override { CloseUserDatabase(); }

    void Start()
    {
        pid = program.Start({"/NOSPLASH"});
        ASSERT_GT(pid, 0);
    }
    int WaitExit(std::chrono::milliseconds limit) { return program.WaitExit(pid, limit); }

    // Feeds one receiver second at a time until `done` holds or `limit` passes.
    template <typename Done>
    bool FeedUntil(Done done, std::chrono::seconds limit, int& step)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pty.Send(ReceiverSecond(step++));
            pty.Drain();
            if (done()) return true;
            std::this_thread::sleep_for(1s);
        }
        return false;
    }

    // The latest publication of the navigation record: its counter, or -1 when there is none yet.
    int PublishedCounter() const
    {
        const auto reader = NavPubReader::Open();
        int counter = -1;
        std::vector<uint8_t> record;
        if (!reader || !reader->Read(counter, record)) return -1;
        return counter;
    }

    ProgramProcess program{"fresh"};
    const fs::path& folder = program.Folder();
    PseudoTerminal pty;
    pid_t pid = -1;
};

}  // namespace

TEST_F(FreshInstall, NearbyAisVesselsAreTakenAndALostPositionIsReported)
{
    Start();
    int step = 0;
    ASSERT_TRUE(FeedUntil([&] { return PublishedCounter() > 0; }, 30s, step)) << "no position published";

    // One vessel well inside the designed AIS range of 5 NM, one beyond it.
    pty.Send(Vessel(257000001, 3.0, "NEAR BY") + Vessel(257000002, 8.0, "FAR AWAY"));
    FeedUntil([] { return false; }, 3s, step);

    // The receiver falls silent: after more than 6 s the program tells the position is lost.
    const auto silentUntil = std::chrono::steady_clock::now() + 15s;
    while (PublishedCounter() != 0 && std::chrono::steady_clock::now() < silentUntil) std::this_thread::sleep_for(200ms);
    EXPECT_EQ(PublishedCounter(), 0) << "position lost not published";

    ::kill(pid, SIGTERM);
    ASSERT_EQ(WaitExit(10s), 0);

    // The vessel file of the replay folder holds the vessel in range, and only that one.
    ProgramFolder = folder;
    ReplayFolder = folder / "Replay";
    ShareReplay = 0;
    ASSERT_TRUE(OpenAisVesselFile());
    const auto near = ReadAisInfoRecord(257000001);
    ASSERT_TRUE(near.has_value()) << "the vessel 3 NM away was not taken";
    EXPECT_STREQ(near->Static.Name, "NEAR BY");
    EXPECT_FALSE(ReadAisInfoRecord(257000002).has_value()) << "the vessel 8 NM away was taken";
}
