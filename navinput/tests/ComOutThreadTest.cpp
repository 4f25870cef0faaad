#include "navinput/ComOutThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records the worker's writes; can hold the worker inside a write until released.
class PortsDouble {
public:
    NmeaPortWriter Writer()
    {
        return [this](int port, const std::string& text) {
            std::unique_lock lock(mutex_);
            writes_.emplace_back(port, text);
            changed_.notify_all();
            if (holdNext_) {
                holdNext_ = false;
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
                released_ = false;
                held_ = false;
            }
            return true;
        };
    }
    void HoldNextWrite()
    {
        std::lock_guard lock(mutex_);
        holdNext_ = true;
    }
    bool WaitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [this] { return held_; });
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool WaitForWrites(size_t n)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return writes_.size() >= n; });
    }
    // How many writes began with `head` ("$GPRMC", "$GPWPL", ...).
    size_t Count(const std::string& head)
    {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& w : writes_) n += w.second.rfind(head, 0) == 0 ? 1 : 0;
        return n;
    }
    size_t Total()
    {
        std::lock_guard lock(mutex_);
        return writes_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<int, std::string>> writes_;
    bool holdNext_ = false;
    bool held_ = false;
    bool released_ = false;
};

TNmeaOutputSnapshot Snapshot(std::initializer_list<int> ports = {0})
{
    TNmeaOutputSnapshot s;
    s.TransmitMask = kTransmitRmc | kTransmitRoute;
    s.GpsQuality = 1;
    for (int p : ports) s.PortOutputEnabled[static_cast<size_t>(p)] = 1;
    s.AisPort = 0;
    s.RouteFollowed = true;
    s.CurrentWaypoint = 1;
    s.Waypoints = {{GeoPoint{0, 0}, 0.0f}, {GeoPoint{1000000, 1000000}, 0.0f}};
    return s;
}

bool WaitForCycles(const ComOutThread& thread, uint64_t n)
{
    for (int i = 0; i < 500 && thread.CycleCount() < n; ++i) std::this_thread::sleep_for(10ms);
    return thread.CycleCount() >= n;
}

// Signals that arrive while a cycle runs give one more cycle, on the newest snapshot.
TEST(ComOutThreadTest, ThreeSignalsDuringACycleGiveOneCycle)
{
    PortsDouble ports;
    ComOutThread thread(ports.Writer());
    ports.HoldNextWrite();
    thread.Signal(Snapshot(), false);
    ASSERT_TRUE(ports.WaitUntilHeld());
    for (int i = 0; i < 3; ++i) thread.Signal(Snapshot(), false);
    ports.Release();
    ASSERT_TRUE(WaitForCycles(thread, 2));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(thread.CycleCount(), 2u);
    EXPECT_EQ(ports.Count("$GPRMC"), 2u);
}

// Stopping waits for the write under way and sends nothing after it.
TEST(ComOutThreadTest, StopDuringACycleEndsItAfterTheWriteUnderWay)
{
    PortsDouble ports;
    ComOutThread thread(ports.Writer());
    ports.HoldNextWrite();
    thread.Signal(Snapshot({0, 1, 2, 3}), true);
    ASSERT_TRUE(ports.WaitUntilHeld());
    auto stopped = std::async(std::launch::async, [&] { thread.Terminate(); });
    EXPECT_EQ(stopped.wait_for(100ms), std::future_status::timeout);  // still in the write
    ports.Release();
    ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(ports.Total(), 1u);
    thread.Signal(Snapshot(), false);  // after the end: no worker to wake, nothing written
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ports.Total(), 1u);
}

// A route change handed over with one snapshot still goes out when a newer snapshot without the
// mark replaces it before the worker gets to it.
TEST(ComOutThreadTest, RouteChangeSurvivesALaterSnapshot)
{
    PortsDouble ports;
    ComOutThread thread(ports.Writer());
    ports.HoldNextWrite();
    thread.Signal(Snapshot(), false);
    ASSERT_TRUE(ports.WaitUntilHeld());
    thread.Signal(Snapshot(), true);
    thread.Signal(Snapshot(), false);
    ports.Release();
    ASSERT_TRUE(WaitForCycles(thread, 2));
    EXPECT_EQ(ports.Count("$GPWPL"), 1u);
    thread.Signal(Snapshot(), false);  // sent once only
    ASSERT_TRUE(WaitForCycles(thread, 3));
    EXPECT_EQ(ports.Count("$GPWPL"), 1u);
    EXPECT_EQ(ports.Count("$GPRMC"), 3u);
}

// A route change the cycle cannot send yet (the route settles) waits for a cycle that can.
TEST(ComOutThreadTest, RouteChangeWaitsUntilTheRouteSettles)
{
    PortsDouble ports;
    ComOutThread thread(ports.Writer());
    TNmeaOutputSnapshot settling = Snapshot();
    settling.SwitchGraceCount = 1;
    thread.Signal(settling, true);
    ASSERT_TRUE(WaitForCycles(thread, 1));
    EXPECT_EQ(ports.Count("$GPWPL"), 0u);
    thread.Signal(Snapshot(), false);
    ASSERT_TRUE(WaitForCycles(thread, 2));
    EXPECT_EQ(ports.Count("$GPWPL"), 1u);
}

// While a replay runs nothing goes out; what waited goes out with the first cycle after it.
TEST(ComOutThreadTest, ReplaySendsNothingAndKeepsWhatWaits)
{
    PortsDouble ports;
    ComOutThread thread(ports.Writer());
    ASSERT_TRUE(QueueOneShotMessage("!AIVDO,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n"));
    TNmeaOutputSnapshot replay = Snapshot();
    replay.ReplayRunning = true;
    thread.Signal(replay, true);
    ASSERT_TRUE(WaitForCycles(thread, 1));
    EXPECT_EQ(ports.Total(), 0u);
    EXPECT_EQ(OneShotMessagesPending(), 1u);
    thread.Signal(Snapshot(), false);
    ASSERT_TRUE(WaitForCycles(thread, 2));
    EXPECT_EQ(ports.Count("!AIVDO"), 1u);
    EXPECT_EQ(ports.Count("$GPWPL"), 1u);
    EXPECT_EQ(OneShotMessagesPending(), 0u);
}

// Sentences queued while a cycle sends others wait for the next cycle; none is lost or overwritten.
TEST(ComOutThreadTest, SingleSentencesQueuedDuringACycleGoWithTheNext)
{
    PortsDouble ports;
    ComOutThread thread(ports.Writer());
    ASSERT_TRUE(QueueOneShotMessage("!AIVDO first\r\n"));
    ports.HoldNextWrite();
    thread.Signal(Snapshot(), false);
    ASSERT_TRUE(ports.WaitUntilHeld());
    ASSERT_TRUE(QueueOneShotMessage("!AIVDO second\r\n"));
    ASSERT_TRUE(QueueOneShotMessage("!AIVDO third\r\n"));
    ports.Release();
    thread.Signal(Snapshot(), false);
    ASSERT_TRUE(WaitForCycles(thread, 2));
    EXPECT_EQ(ports.Count("!AIVDO"), 3u);
}

TEST(OneShotQueue, RefusesEmptyOversizedAndOverflowingTexts)
{
    EXPECT_FALSE(QueueOneShotMessage(""));
    EXPECT_FALSE(QueueOneShotMessage(std::string(kOneShotMessageSize + 1, 'x')));
    EXPECT_TRUE(QueueOneShotMessage(std::string(kOneShotMessageSize, 'x')));
    for (size_t i = 1; i < kOneShotQueueLimit; ++i) ASSERT_TRUE(QueueOneShotMessage(std::to_string(i)));
    EXPECT_FALSE(QueueOneShotMessage("one too many"));
    const std::vector<std::string> taken = TakeOneShotMessages();
    ASSERT_EQ(taken.size(), kOneShotQueueLimit);
    EXPECT_EQ(taken[1], "1");  // in the order queued
    EXPECT_EQ(OneShotMessagesPending(), 0u);
}

TEST(ComOutThreadLife, StartsOnceAndStopsOnce)
{
    EXPECT_FALSE(StopComOutThread());
    SignalComOutThread();  // no worker: nothing happens
    PortsDouble ports;
    SetNmeaPortWriter(ports.Writer());
    EXPECT_TRUE(StartComOutThread());
    EXPECT_FALSE(StartComOutThread());
    ASSERT_NE(TheComOutThread, nullptr);
    TheComOutThread->Signal(Snapshot(), false);
    ASSERT_TRUE(WaitForCycles(*TheComOutThread, 1));
    EXPECT_EQ(ports.Count("$GPRMC"), 1u);
    EXPECT_TRUE(StopComOutThread());
    EXPECT_EQ(TheComOutThread, nullptr);
    EXPECT_FALSE(StopComOutThread());
    SetNmeaPortWriter(nullptr);
}

}  // namespace
