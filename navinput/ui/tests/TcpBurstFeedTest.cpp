// A shore AIS feed over TCP as the real main window takes it: a server on the loopback interface
// sends, once a second and in one write, the GPS sentences and then 2000 vessels. Every fix and
// every vessel must arrive, and the GPS must never read as missing.
#include <gtest/gtest.h>

#include <QLabel>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/AlarmState.h"
#include "core/ProgramClock.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/EventLoopWait.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/AisDecode.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "navinput/tests/AisTestPayload.h"
#include "navinput/tests/NmeaTestSupport.h"
#include "navinput/ui/TcpInputClient.h"
#include "platform/os/Clock.h"

namespace {

constexpr int kVessels = 2000;
constexpr uint32_t kOwnMmsi = 211000000;

uint32_t MmsiOf(int vessel) { return 244000000u + static_cast<uint32_t>(vessel) * 7u; }

// Vessel positions in 1/10000 minute: a grid around the own ship that moves north each second.
int64_t VesselLat(int vessel, int second) { return std::llround((48.0 + (vessel / 50) * 0.005) * 600000) + second * 10; }
int64_t VesselLon(int vessel) { return std::llround((11.3 + (vessel % 50) * 0.01) * 600000); }

std::string OwnShipSecond(int second)
{
    char body[128];
    const double latMinutes = 7.038 + second * 0.01;
    std::snprintf(body, sizeof body, "GPRMC,0905%02d,A,48%06.3f,N,01131.000,E,005.5,054.7,151226,003.1,W",
                  second % 60, latMinutes);
    std::string text = Nmea(body);
    std::snprintf(body, sizeof body, "GPGGA,0905%02d,48%06.3f,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", second % 60,
                  latMinutes);
    return text + Nmea(body);
}

// One second of the feed: GPS first, every vessel's position, a tenth of them with voyage data,
// and a ZDA whose day marks the end of this second's burst.
std::string Burst(int second)
{
    std::string text = OwnShipSecond(second);
    int sequence = 0;
    for (int v = 0; v < kVessels; ++v) {
        PositionReport r;
        r.mmsi = MmsiOf(v);
        r.lon = VesselLon(v);
        r.lat = VesselLat(v, second);
        r.sog = 80;
        r.cog = static_cast<uint32_t>(v * 17 % 3600);
        r.heading = static_cast<uint32_t>(v * 17 % 3600 / 10);
        r.second = static_cast<uint32_t>(second % 60);
        text += AisSentence("!AIVDM", 1, 1, "", v % 2 ? "B" : "A", r.Payload(), 0) + "\r\n";
        if (v % 10 != second % 10) continue;
        StaticVoyage s;
        s.mmsi = MmsiOf(v);
        s.name = "VESSEL " + std::to_string(v);
        const std::string payload = s.Payload();
        const std::string id = std::to_string(sequence);
        sequence = (sequence + 1) % 10;
        text += AisSentence("!AIVDM", 2, 1, id, "A", payload.substr(0, 60), 0) + "\r\n";
        text += AisSentence("!AIVDM", 2, 2, id, "A", payload.substr(60), 2) + "\r\n";
    }
    char zda[64];
    std::snprintf(zda, sizeof zda, "GPZDA,0905%02d.00,%02d,01,2027,00,00", second % 60, 1 + second % 28);
    return text + Nmea(zda);
}

// A feed on the loopback interface that sends burst n, in one write, when asked to.
class BurstServer {
public:
    explicit BurstServer(std::function<std::string(int)> burst) : burst_(std::move(burst))
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 1) != 0) {
            return;
        }
        socklen_t length = sizeof address;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~BurstServer()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) ::close(listen_);
    }
    uint16_t Port() const { return port_; }
    void Send(int burst)
    {
        {
            std::lock_guard lock(mutex_);
            requested_ = burst + 1;
        }
        wake_.notify_all();
    }
    size_t LargestBurst() const { return largest_; }

private:
    void Serve()
    {
        int peer = -1;
        while (peer < 0 && !Stopping()) {
            pollfd waiting{listen_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) == 1) peer = ::accept(listen_, nullptr, nullptr);
        }
        if (peer < 0) return;
        timeval timeout{0, 100000};  // a blocked write looks at the stop request every 100 ms
        ::setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        for (int next = 0;; ++next) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || requested_ > next; });
                if (stop_) break;
            }
            const std::string text = burst_(next);
            largest_ = std::max(largest_.load(), text.size());
            size_t sent = 0;
            while (sent < text.size() && !Stopping()) {
                const ssize_t n = ::send(peer, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (n > 0) sent += static_cast<size_t>(n);
                else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
            }
        }
        ::close(peer);
    }
    bool Stopping()
    {
        std::lock_guard lock(mutex_);
        return stop_;
    }

    std::function<std::string(int)> burst_;
    int listen_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    int requested_ = 0;
    std::atomic<size_t> largest_{0};
};

class TcpBurstFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = w.form.get();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        clock.now = 1797325500;  // 15 Dec 2026 09:05:00
        clock.monotonicMs = 1000;
        SetClock(&clock);
        NowSeconds = clock.now;
        form->Timer1->stop();
        form->Timer2->stop();
        ResetAisFragments();
        ResetTargetSlots();
        ResetAlarms();
        SetupImage.Params = TSetupParams{};
        SetupImage.Params.AlarmPort = 255;
        SetupImage.Params.AlarmGps = 1;
        SetupImage.Params.AisRange = 9999;
        SetupImage.Params.Mmsi = static_cast<int32_t>(kOwnMmsi);
        ClockSettingEnabled = 0;
        ChartReady = 1;
        StartupPending = 1;
        ASSERT_NE(server.Port(), 0);
        std::strcpy(SetupImage.Params.TcpHost, "127.0.0.1");
        SetupImage.Params.TcpPort = server.Port();
        SetupImage.Params.TcpActive = 1;
        form->ClientSocket1->ApplySettings();
        form->ClientSocket1->Open();  // as the start-up does
        ASSERT_TRUE(WaitUntil([] { return TcpConnected == 1; }));
    }
    void TearDown() override
    {
        form->ClientSocket1->Close();
        TcpReceiveText.clear();
        TcpReadPos = 0;
        ChartReady = 0;
        SetClock(nullptr);
    }

    // One second of the program: the feed's burst, the housekeeping tick, and main ticks until the
    // burst is parsed to its end.
    bool Second(int second)
    {
        server.Send(second);
        clock.Advance(1);
        form->Timer2Timer();
        return WaitUntil(
            [&] {
                form->Timer1Timer();
                return GpsFix.Day == 1 + second % 28 && GpsFix.Month == 1;
            },
            20000);
    }

    MainWindowFixture w;
    TForm1* form = nullptr;
    FakeClock clock;
    BurstServer server{Burst};
};

TEST_F(TcpBurstFeed, EveryFixAndEveryVesselOfEachBurstArrives)
{
    constexpr int kSeconds = 5;
    for (int s = 0; s < kSeconds; ++s) {
        ASSERT_TRUE(Second(s)) << "burst " << s << " was not parsed to its end";
        ASSERT_GT(server.LargestBurst(), 100 * 1000u) << "a burst as large as a shore feed's";
        // The first fix only primes the receiver check; from then on every second is a fix.
        EXPECT_EQ(NavRecord.FixCounter, s) << "second " << s;
        if (s == 0) continue;
        EXPECT_NEAR(NavRecord.Latitude, 48.0 + (7.038 + s * 0.01) / 60.0, 1e-6) << "second " << s;
        EXPECT_NE(form->txSats->text(), "missing") << "second " << s;
        EXPECT_FALSE(AlarmRaised(TAlarmSource::GpsLost)) << "second " << s;
        // Targets are taken from the first processed fix on: the burst after it onwards.
        if (s < 2) continue;
        int missing = 0, stale = 0;
        for (int v = 0; v < kVessels; ++v) {
            int slot = -1;
            for (int i = 0; i < kTargetSlotCount && slot < 0; ++i) {
                if (TargetTable[i].TargetId == static_cast<int32_t>(MmsiOf(v))) slot = i;
            }
            if (slot < 0) {
                ++missing;
            } else if (TargetTable[slot].AisDynamic.Lat != VesselLat(v, s)) {
                ++stale;
            }
        }
        EXPECT_EQ(missing, 0) << "second " << s;
        EXPECT_EQ(stale, 0) << "second " << s;
    }
    // Voyage data reached the vessels that had a slot when it came.
    int named = 0;
    for (int i = 0; i < kTargetSlotCount; ++i) named += TargetTable[i].Name[0] == 'V';
    EXPECT_EQ(named, kVessels / 10 * 3);
    EXPECT_EQ(NmeaPortState[kTcpInputPort].CutSentences, 0u);
}

}  // namespace
