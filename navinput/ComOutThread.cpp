/*
 * Runs the worker thread that sends NMEA output, so that slow port writes do not hold up the
 * program. SignalComOutThread copies the navigation globals into a snapshot and hands it over; Run
 * sends the newest snapshot together with the queued one-shot messages through the port writer.
 * Text for the TCP port is only put in an outbox, which TakeTcpOutput empties. The worker's state,
 * the one-shot queue and the outbox each have their own mutex. A custom writer must be set before
 * StartComOutThread.
 */
#include "navinput/ComOutThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <utility>

#include "core/SetupImage.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/os/Clock.h"
#include "userdata/RouteMonitor.h"
#include "userdata/WaypointTable.h"

// Port numbers pass between the output rules and the port layer unconverted, so both must number
// the ports alike.
static_assert(kNmeaOutputPortCount == kComPortCount);
static_assert(kNmeaTcpPort == kTcpInputPort);

ComOutThread* TheComOutThread = nullptr;

namespace {

constexpr auto kPauseAfterCycle = std::chrono::milliseconds(10);

NmeaPortWriter portWriter;

std::mutex oneShotMutex;
std::deque<std::string> oneShotQueue;

std::mutex tcpMutex;
std::vector<std::string> tcpOutbox;
// Bounds the memory used when nobody collects the outbox.
constexpr size_t kTcpOutboxLimit = 256;

}  // namespace

ComOutThread::ComOutThread(NmeaPortWriter writer) : writer_(std::move(writer))
{
    // Started in the body, when the other members are initialised, because Run uses them at once.
    thread_ = std::thread([this] { Run(); });
}

ComOutThread::~ComOutThread() { Terminate(); }

void ComOutThread::Signal(TNmeaOutputSnapshot snapshot, bool routeChanged)
{
    {
        std::lock_guard lock(mutex_);
        // A newer snapshot replaces one not yet sent. Route changes are counted instead, so that
        // replacing a snapshot cannot lose one.
        latest_ = std::move(snapshot);
        if (routeChanged) ++routeChangeCount_;
        signalled_ = true;
    }
    wake_.notify_one();
}

// May be called again, as StopComOutThread and then the destructor do: the second call finds
// nothing to join. The worker itself must not call it, since a thread cannot join itself.
void ComOutThread::Terminate()
{
    {
        std::lock_guard lock(mutex_);
        terminate_ = true;
        stopRequested_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void ComOutThread::Run()
{
    // Below the GUI thread, above idle: serial writes may wait, the window must not.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    std::unique_lock lock(mutex_);
    for (;;) {
        // A signal that arrived during the last cycle is still set here, so the wait returns at
        // once.
        wake_.wait(lock, [this] { return signalled_ || terminate_; });
        if (terminate_) break;
        signalled_ = false;
        // Copied under the lock, which is then released, so Signal never waits for a port write.
        TNmeaOutputSnapshot snapshot = latest_;
        const uint64_t changes = routeChangeCount_;
        snapshot.RouteChanged = changes != routeChangeSent_;
        lock.unlock();

        // While a replay runs nothing goes out; queued sentences and a route change wait for the
        // first cycle after it.
        if (!snapshot.ReplayRunning) {
            // Taking the messages empties their queue, so it must stay inside the replay test.
            const TNmeaCycleResult result = SendNmeaOutput(snapshot, TakeOneShotMessages(), writer_, &stopRequested_);
            if (result.RouteChangedSent) {
                std::lock_guard sentLock(mutex_);
                // Stores the count read before sending, not the current one. If it was 5 and a
                // change during the cycle made it 6, 5 is stored and the next cycle still sees a
                // change.
                routeChangeSent_ = changes;
            }
        }
        ++cycles_;

        lock.lock();
        // Only termination cuts the pause short; signals that arrive meanwhile merge into one
        // cycle.
        wake_.wait_for(lock, kPauseAfterCycle, [this] { return terminate_; });
        if (terminate_) break;
    }
}

// The worker copies the writer when it starts, so a change made while it runs takes effect at the
// next start.
void SetNmeaPortWriter(NmeaPortWriter writer) { portWriter = std::move(writer); }

bool StartComOutThread()
{
    if (TheComOutThread != nullptr) return false;
    TheComOutThread = new ComOutThread(portWriter ? portWriter : NmeaPortWriter(WriteNmeaToPort));
    return true;
}

// The worker is joined before it is deleted. TheComOutThread has no lock, so starting, stopping
// and signalling belong on one thread.
bool StopComOutThread()
{
    if (TheComOutThread == nullptr) return false;
    TheComOutThread->Terminate();
    delete TheComOutThread;
    TheComOutThread = nullptr;
    return true;
}

namespace {

// The UTC date of the fix: the date that came with the last RMC or ZDA, a day on when the fix's time
// of day has since run past midnight; without a GPS date, today's UTC date.
void SetFixDate(TNmeaFixOut& fix)
{
    std::tm date{};
    if (GpsFix.Day >= 1 && GpsFix.Day <= 31 && GpsFix.Month >= 1 && GpsFix.Month <= 12 && GpsFix.Year >= 0) {
        int year = GpsFix.Year;
        // Two-digit years split at 70: 69 becomes 2069 and 70 becomes 1970; years from 100 up are
        // taken as they are.
        if (year < 70) year += 2000;
        else if (year < 100) year += 1900;
        date.tm_year = year - 1900;
        date.tm_mon = GpsFix.Month - 1;
        date.tm_mday = GpsFix.Day;
        date.tm_hour = 12;
        const int fixSecond = fix.Hour * 3600 + fix.Minute * 60 + fix.Second;
        // A negative DateSecondOfDay turns the correction off. With a date stamped at second 86390
        // of 31 December and a fix at 00:00:05, the day becomes 32 and timegm turns that into 1
        // January.
        if (GpsFix.DateSecondOfDay >= 0 && fixSecond < GpsFix.DateSecondOfDay) ++date.tm_mday;
        const std::time_t t = timegm(&date);
        gmtime_r(&t, &date);
    } else {
        const std::time_t now = CurrentClock().Now();
        gmtime_r(&now, &date);
    }
    fix.Day = date.tm_mday;
    fix.Month = date.tm_mon + 1;
    fix.Year = date.tm_year % 100;
}

}  // namespace

// Reads the globals without a lock, so it must run on the thread that updates them; the worker
// then sees only the copy.
TNmeaOutputSnapshot CaptureNmeaOutputSnapshot()
{
    TNmeaOutputSnapshot s;
    const TSetupParams& params = SetupImage.Params;
    s.ReplayRunning = ReplayRunning != 0;
    s.TransmitMask = params.TransmitMask;
    s.MagneticVariation = params.MagneticVariation;
    s.GpsQuality = NavRecord.GpsQuality;
    s.Sog = NavRecord.Sog;
    s.Cog = NavRecord.Cog;
    s.OwnHeading = OwnHeading;

    TNmeaFixOut& fix = s.Fix;
    fix.Hour = GpsFix.Hour;
    fix.Minute = GpsFix.Minute;
    fix.Second = GpsFix.Second;
    fix.LatDegrees = GpsFix.LatDegrees;
    fix.LatMinutes = GpsFix.LatMinutes;
    fix.LonDegrees = GpsFix.LonDegrees;
    fix.LonMinutes = GpsFix.LonMinutes;
    // A missing letter is taken from the sign of the position, where zero counts as north or east.
    fix.LatHemisphere = GpsFix.LatHemisphere != 0 ? GpsFix.LatHemisphere : (NavRecord.Latitude < 0.0 ? 'S' : 'N');
    fix.LonHemisphere = GpsFix.LonHemisphere != 0 ? GpsFix.LonHemisphere : (NavRecord.Longitude < 0.0 ? 'W' : 'E');
    SetFixDate(fix);

    s.RouteFollowed = RouteIsFollowed();
    s.RouteStartPending = RouteStartRequest != 0;
    s.SwitchGraceCount = SwitchGraceCount;
    s.CurrentWaypoint = CurrentWaypoint;
    s.OwnPositionInserted = OwnPositionInserted != 0;
    s.CrossTrackError = CrossTrackError;
    s.DistanceToGo = DistanceToGo;
    s.CourseToSteer = CourseToSteer;
    s.PassedPerpendicular = PassedPerpendicular != 0;
    s.NearNextLeg = NearNextLeg != 0;
    // Keeps the loop inside the table even if the count is negative or too large.
    const int32_t count = std::clamp(WaypointCount, 0, kWaypointTableSize);
    s.Waypoints.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        s.Waypoints.push_back({w.Pos, w.LegCourse});
    }
    // The bearing from the previous waypoint is the course of its leg; before the first leg there
    // is none, and the bearing to the waypoint stands for it.
    const int32_t c = CurrentWaypoint;
    // With waypoint 3 current, the leg course of waypoint 2 is used; with waypoint 0, the course
    // to steer.
    const float origin = (c >= 1 && c - 1 < count) ? WaypointTable[static_cast<size_t>(c - 1)].LegCourse : CourseToSteer;
    // Both bearings are converted together, because one reference letter describes them both.
    if (params.AutoGyro != 0) {
        s.ApbOriginBearing = origin;
        s.ApbWaypointBearing = CourseToSteer;
        s.ApbReference = 'T';
    } else {
        s.ApbOriginBearing = TrueToMagnetic(origin);
        s.ApbWaypointBearing = TrueToMagnetic(CourseToSteer);
        s.ApbReference = 'M';
    }

    std::copy(std::begin(PortOutputEnabled), std::end(PortOutputEnabled), s.PortOutputEnabled.begin());
    s.AisPort = AisPort;
    s.TcpConnected = TcpConnected != 0;
    return s;
}

void SignalComOutThread()
{
    // Returning before RouteChanged is cleared keeps a change made without a worker for the first
    // signal after the start.
    if (TheComOutThread == nullptr) return;
    TNmeaOutputSnapshot snapshot = CaptureNmeaOutputSnapshot();
    // The worker now owns the change: it sends the route once, whatever snapshots follow.
    const bool routeChanged = RouteChanged != 0;
    RouteChanged = 0;
    TheComOutThread->Signal(std::move(snapshot), routeChanged);
}

bool WriteNmeaToPort(int port, const std::string& text)
{
    // True means that all bytes were written; for TCP it means only that the text was queued.
    if (port >= 0 && port < kComPortCount) return WriteComPort(port, text.data(), text.size()) == text.size();
    if (port == kNmeaTcpPort) return QueueTcpOutput(text);
    return false;
}

bool QueueOneShotMessage(std::string text)
{
    if (text.empty() || text.size() > kOneShotMessageSize) return false;
    std::lock_guard lock(oneShotMutex);
    // A full queue refuses the new message and keeps the older ones.
    if (oneShotQueue.size() >= kOneShotQueueLimit) return false;
    oneShotQueue.push_back(std::move(text));
    return true;
}

size_t OneShotMessagesPending()
{
    std::lock_guard lock(oneShotMutex);
    return oneShotQueue.size();
}

std::vector<std::string> TakeOneShotMessages()
{
    std::lock_guard lock(oneShotMutex);
    std::vector<std::string> taken(std::make_move_iterator(oneShotQueue.begin()),
                                   std::make_move_iterator(oneShotQueue.end()));
    // Moving the strings out leaves empty ones behind, so the queue must still be cleared under
    // the same lock.
    oneShotQueue.clear();
    return taken;
}

std::vector<std::string> TakeTcpOutput()
{
    std::lock_guard lock(tcpMutex);
    return std::exchange(tcpOutbox, {});
}

bool QueueTcpOutput(std::string text)
{
    std::lock_guard lock(tcpMutex);
    if (tcpOutbox.size() >= kTcpOutboxLimit) return false;
    tcpOutbox.push_back(std::move(text));
    return true;
}
