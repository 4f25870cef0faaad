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
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/StartupState.h"
#include "navinput/TargetUpdate.h"
#include "navinput/tests/AisTestPayload.h"
#include "platform/links/NavPub.h"
#include "platform/os/testing/PseudoTerminal.h"
#include "userdata/UserDatabase.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

std::string Nmea(const std::string& body)
{
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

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
        id = std::to_string(::getpid());
        folder = fs::temp_directory_path() / ("marivo-fresh-" + id);
        fs::remove_all(folder);
        fs::create_directories(folder / "lock");
        fs::create_directories(folder / "data");
        fs::copy_file(fs::path(MARIVO_RUN_DIR) / "data" / "dta.res", folder / "data" / "dta.res");
        // COM1 is the pseudo-terminal; the PC clock is left alone.
        Write("Startup.ini", "[Control]\r\nSetClock=0\r\n[Ports]\r\nCOM1=" + pty.Path() + "\r\n");
        Write("MarivoV3.ini", "[PortActive]\r\n1=1\r\n[PortBaud]\r\n1=0\r\n");
        navpubName = "/marivo-fresh-navpub-" + id;
        ::setenv("MARIVO_NAVPUB_NAME", navpubName.c_str(), 1);
        env = {"QT_QPA_PLATFORM=offscreen",
               "MARIVO_LOCK_DIR=" + (folder / "lock").string(),
               "MARIVO_SHLINK_NAME=/marivo-fresh-shlink-" + id,
               "MARIVO_NAVPUB_NAME=" + navpubName,
               "MARIVO_PLCLINK_NAME=/marivo-fresh-plclink-" + id,
               "HOME=" + folder.string()};
    }
    void TearDown() override
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        CloseUserDatabase();
        fs::remove_all(folder);
        for (const char* kind : {"shlink", "navpub", "plclink"})
            ::shm_unlink(("/marivo-fresh-" + std::string(kind) + "-" + id).c_str());
    }

    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    void Start()
    {
        const std::string program = std::string(MARIVO_RUN_DIR) + "/marv3_oskavel";
        std::vector<std::string> args = {program, "/NOSPLASH"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0);
    }

    // The exit status, or -1 when the program still runs after `limit`.
    int WaitExit(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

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

    std::string id;
    fs::path folder;
    std::string navpubName;
    std::vector<std::string> env;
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
