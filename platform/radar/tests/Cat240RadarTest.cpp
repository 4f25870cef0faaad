// The radar component on real UDP over the loopback interface: a sender of ours streams synthetic
// sweeps, the component receives them on its thread, announces each turn through the owner's
// poster only, and draws the ring where the chart view's projection puts it. Without video Start
// fails with the address in its text; damaged datagrams on the wire are counted, not drawn.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/chartengine/Projection.h"
#include "platform/radar/Cat240Radar.h"
#include "platform/radar/RpIni.h"
#include "platform/radar/SyntheticSweep.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Binds to port 0 so that the kernel picks an unused port, reads the choice back with getsockname,
// and closes the socket so that the component can bind the same number.
uint16_t FreeUdpPort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

class Sender {
public:
    explicit Sender(uint16_t port) : socket_(socket(AF_INET, SOCK_DGRAM, 0))
    {
        to_.sin_family = AF_INET;
        to_.sin_port = htons(port);
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Sender()
    {
        // The streaming thread must have ended before the socket it sends on is closed.
        Halt();
        close(socket_);
    }
    void Send(const std::vector<uint8_t>& d) { sendto(socket_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_); }
    // Streams the sweep until halted, about 20 turns a second.
    void Stream(const TSyntheticSweep& sweep)
    {
        // The sweep is captured by value, so the thread does not depend on the caller's object.
        // The message index runs on from turn to turn; restarting it would make later spokes look
        // out of order.
        thread_ = std::thread([this, sweep] {
            uint32_t index = 0;
            while (!stop_) {
                for (int i = 0; i < sweep.spokes && !stop_; ++i) {
                    Send(sweep.Spoke(i, index++));
                    // A pause after every 64 spokes lets the receiver empty its socket buffer. A
                    // turn of 1024 spokes has 16 pauses of 3 ms, about 48 ms.
                    if (i % 64 == 63) std::this_thread::sleep_for(std::chrono::milliseconds(3));
                }
            }
        });
    }
    // May be called more than once, as the test and then the destructor do. The stop flag is not
    // cleared again, so a halted sender cannot stream anew.
    void Halt()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    int socket_;
    sockaddr_in to_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The owner's thread: jobs posted by the component wait here until the test runs them.
struct OwnerQueue {
    // Guards the jobs, which are pushed from the posting thread and taken by the test's thread.
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    // The poster holds a pointer to this queue, so the queue must outlive its last use.
    TRadarEventPoster Poster()
    {
        return [this](std::function<void()> job) {
            const std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        };
    }
    // Runs jobs on the calling thread until the time is up and returns how many ran. It uses the
    // whole time even when the queue is empty, and jobs still waiting at the end stay queued.
    int RunFor(std::chrono::milliseconds time)
    {
        int ran = 0;
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            std::function<void()> job;
            {
                const std::lock_guard lock(mutex);
                if (!jobs.empty()) {
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
            }
            if (job) {
                // Runs with the lock released, so a job may post another one without deadlock and
                // the posting thread is not held up.
                job();
                ++ran;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return ran;
    }
};

struct Sink : IRadarEvents {
    int frames = 0;
    bool offThread = false;
    // Taken at construction, so the sink has to be created on the thread that will run the queue.
    std::thread::id owner = std::this_thread::get_id();
    HRESULT Invoke(int32_t id) override
    {
        if (std::this_thread::get_id() != owner) offThread = true;
        if (id != kRadarNewFrameEvent) return DISP_E_MEMBERNOTFOUND;
        ++frames;
        return S_OK;
    }
};

class RadarComponentTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folders.
        folder_ = std::filesystem::temp_directory_path() / ("radar-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "program" / "RPFiles");
        port_ = FreeUdpPort();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a component reads it. WaitMs is cut to 1500 to keep the test without video short.
        std::ofstream(folder_ / "program" / "RPFiles" / "Rp.ini")
            << "[Video]\r\nAddress=127.0.0.1\r\nPort=" << port_ << "\r\nWaitMs=1500\r\n"
            << "[Radar]\r\nnMaxRange=10\r\nRange.5=3 NM,1\r\n[Scale1]\r\nAzimuthCorrection=0\r\nADCStrobDelay=0\r\nDistanceCorrection=0\r\n";
        // The user folder does not exist yet, so reads fall back to the program copy, and the real
        // settings of whoever runs the tests stay out of play.
        SetRpIniFolders(folder_ / "program", folder_ / "user");
    }
    void TearDown() override
    {
        SetRpIniFolders({}, {});
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
    uint16_t port_ = 0;
};

}  // namespace

TEST_F(RadarComponentTest, WithoutVideoStartFailsNamingTheAddress)
{
    TCat240Radar radar;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(radar.Start(this), E_FAIL);
    // Start must use up the 1500 ms wait from the ini file; 100 ms are left as tolerance.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1400));
    EXPECT_EQ(radar.LastErrorText(), "no radar video on 127.0.0.1:" + std::to_string(port_));
    TRadarValue running;
    radar.get_Property(RP_RUNNING, &running);
    EXPECT_EQ(RadarValueAsInt(running), 0);
}

TEST_F(RadarComponentTest, StreamedRingIsDrawnOnTheChartAndTurnsReachTheOwnerThreadOnly)
{
    TSyntheticSweep sweep;
    sweep.spokes = 1024;
    sweep.cells = 512;
    sweep.rangeMetres = 3 * 1852.0;
    sweep.ringMetres = 2000;
    sweep.ringWidthMetres = 50;
    sweep.sectorFrom = 80;  // off the starboard bow
    sweep.sectorTo = 100;
    Sender sender(port_);
    // Streaming begins before Start, which only succeeds once a good spoke arrives.
    sender.Stream(sweep);

    // The chart: 1:50 000 centred on the antenna, turned 30 degrees; the ship heads 10 degrees.
    GeoProjection projection;
    ProjectionParams params;
    params.scale = 50000;
    params.centreLon = deg2nrm(10.6);
    params.centreLat = deg2nrm(59.1);
    ASSERT_EQ(projection.SetParams(params), S_OK);
    GeoDeviceTransform viewport;
    viewport.SetRotation(30);

    TCat240Radar radar;
    OwnerQueue owner;
    Sink sink;
    ASSERT_EQ(radar.Advise(&sink, owner.Poster()), S_OK);
    // The component is handed the addresses of these locals. They are declared before the radar
    // and so are destroyed after it.
    ASSERT_EQ(radar.put_Property(RP_GEOPROJECTION, static_cast<const GeoProjection*>(&projection)), S_OK);
    ASSERT_EQ(radar.put_Property(RP_MAPVIEWPORT, static_cast<const GeoDeviceTransform*>(&viewport)), S_OK);
    ASSERT_EQ(radar.put_Property(RP_RANGE, 3 * 1852.0), S_OK);
    ASSERT_EQ(radar.put_Property(RP_PALETTE, int32_t{1}), S_OK);
    ASSERT_EQ(radar.PutOwnPosition(59.1, 10.6, 10.0), S_OK);
    ASSERT_EQ(radar.Start(this), S_OK) << radar.LastErrorText();
    TRadarValue running;
    radar.get_Property(RP_RUNNING, &running);
    EXPECT_EQ(RadarValueAsInt(running), 1);

    // The events run only inside this call, on the test's thread. At about 20 turns a second 600
    // ms hold some twelve turns, but only one event is demanded, so a slow machine still passes.
    EXPECT_GT(owner.RunFor(std::chrono::milliseconds(600)), 0);
    EXPECT_GT(sink.frames, 0);
    EXPECT_FALSE(sink.offThread);
    TRadarValue status;
    radar.get_Property(RP_FRAMESTATUS, &status);
    EXPECT_EQ(RadarValueAsInt(status), 5) << "3 nautical miles: the first medium pulse";

    // White marks an untouched pixel: an echo colour has a single channel set besides alpha, so it
    // cannot be white.
    std::vector<uint32_t> pixels(800 * 600, 0xFFFFFFFF);
    const TRadarDC dc{pixels.data(), 800, 600, 800, 400, 300};
    ASSERT_EQ(radar.Draw(dc), S_OK);
    sender.Halt();
    // 5000 screen pixels a metre at 1:50 000 is 0.1 pixel a ground metre: 200 pixels out, at
    // bearing 90 from the bow + 10 heading - 30 rotation = 70 degrees on the screen.
    const double ppm = 5000.0 / 50000;
    // Returns the first painted pixel in a 5 x 5 square round the expected point, or white when
    // there is none. For 2000 m at 70 degrees the point is x = 400 + 187.9, y = 300 - 68.4, cut to
    // (587, 231). The pixel index is not range-checked, so points must stay at least 2 pixels
    // inside the picture.
    auto echo = [&](double metres, double screenBearing) {
        const double a = screenBearing * kPi / 180.0;
        const int x = static_cast<int>(400 + metres * ppm * std::sin(a)), y = static_cast<int>(300 - metres * ppm * std::cos(a));
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (pixels[static_cast<size_t>(y + dy) * 800 + x + dx] != 0xFFFFFFFF) return pixels[static_cast<size_t>(y + dy) * 800 + x + dx];
        return 0xFFFFFFFFu;
    };
    const uint32_t there = echo(2000, 70);
    EXPECT_NE(there, 0xFFFFFFFFu);
    // The mask leaves out red, which varies with the echo level; level 220 gives 64 + 164 = 228.
    // Alpha must be full, green and blue zero.
    EXPECT_EQ(there & 0xFF00FFFFu, 0xFF000000u) << "red palette";
    // The opposite side stays empty, which shows that the sector is neither mirrored nor drawn all
    // round.
    EXPECT_EQ(echo(2000, 250), 0xFFFFFFFFu);
    // On the screen the sector covers 60 to 80 degrees; with the rotation left out it would be
    // centred on 100.
    EXPECT_EQ(echo(2000, 90 + 10), 0xFFFFFFFFu) << "the chart's rotation is taken off";

    // The queue and the sink are declared after the radar and destroyed before it, so reception is
    // stopped while both still exist.
    radar.Stop();
    radar.get_Property(RP_RUNNING, &running);
    EXPECT_EQ(RadarValueAsInt(running), 0);
    EXPECT_EQ(radar.Stats().DroppedTotal(), 0u);
}

TEST_F(RadarComponentTest, DamagedDatagramsOnTheWireAreCountedAndGoodOnesStillDrawn)
{
    TSyntheticSweep sweep;
    sweep.spokes = 256;
    sweep.cells = 128;
    Sender sender(port_);
    // Sends from its own thread because Start blocks this one until a good spoke comes. The 60
    // rounds last at least 300 ms.
    std::thread noise([&] {
        std::vector<uint8_t> good = sweep.Spoke(0, 1);
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> cut(good.begin(), good.begin() + 20);
            sender.Send(cut);                              // cut short
            std::vector<uint8_t> lying = good;
            // Byte 1 is the high byte of the block length, which now claims at least 65280 bytes,
            // far more than the datagram holds.
            lying[1] = 0xFF;                                // a length that lies
            sender.Send(lying);
            // Indices 1000 to 1059 keep the good spokes in order, and put the index 5 sent after
            // each of them clearly behind.
            sender.Send(sweep.Spoke(round % 256, 1000 + static_cast<uint32_t>(round)));
            sender.Send(sweep.Spoke(0, 5));                 // out of order
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    TCat240Radar radar;
    OwnerQueue owner;
    Sink sink;
    radar.Advise(&sink, owner.Poster());
    // The result is only checked after the join: a failed ASSERT returns at once, and destroying a
    // thread that is still joinable ends the process.
    const HRESULT started = radar.Start(this);
    noise.join();
    // Gives the receiving thread time to work through the last datagrams before the counts are
    // read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(started, S_OK) << radar.LastErrorText();
    const TCat240Stats stats = radar.Stats();
    EXPECT_GT(stats.spokes, 0u);
    EXPECT_GT(stats.Dropped(TCat240Drop::BadBlockLength), 0u);
    EXPECT_GT(stats.Dropped(TCat240Drop::OutOfOrder), 0u);
    radar.Stop();
    // The queue has not been run in this test so far, so events posted during reception are still
    // waiting when the sink is taken away.
    radar.Unadvise();
    // Events posted before Unadvise find no sink.
    owner.RunFor(std::chrono::milliseconds(20));
}
