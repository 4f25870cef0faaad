// The NMEA output worker. The main tick signals it once per processed own fix and hands it, with
// the signal, a snapshot of everything the sentences need; the worker runs one output cycle per
// wake-up, so slow serial writes never hold up the GUI thread. Signals that arrive before a cycle
// starts collapse into one cycle on the newest snapshot.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "navinput/NmeaOutput.h"

class ComOutThread {
public:
    explicit ComOutThread(NmeaPortWriter writer);
    ~ComOutThread();  // terminates and joins
    ComOutThread(const ComOutThread&) = delete;
    ComOutThread& operator=(const ComOutThread&) = delete;

    // Hands over a snapshot and wakes the worker. `routeChanged` marks a route change that must
    // reach the peers even when a later snapshot without the mark replaces this one.
    void Signal(TNmeaOutputSnapshot snapshot, bool routeChanged);
    // Asks the worker to end (a cycle under way stops before its next write) and waits for it.
    void Terminate();
    uint64_t CycleCount() const { return cycles_.load(); }

private:
    void Run();

    NmeaPortWriter writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool signalled_ = false;
    bool terminate_ = false;
    std::atomic<bool> stopRequested_{false};
    TNmeaOutputSnapshot latest_;
    uint64_t routeChangeCount_ = 0;  // route changes handed over
    uint64_t routeChangeSent_ = 0;   // route changes that went out
    std::atomic<uint64_t> cycles_{0};
    std::thread thread_;
};

// The one worker, null when none runs.
extern ComOutThread* TheComOutThread;

// The port writer the next started worker uses; empty: the standard one, WriteNmeaToPort.
void SetNmeaPortWriter(NmeaPortWriter writer);
// Starts the worker; false, and nothing done, when it runs already.
bool StartComOutThread();
// Ends the worker and waits for it; false when none runs.
bool StopComOutThread();
// Hands the worker the current state and wakes it; does nothing when no worker runs. GUI thread.
void SignalComOutThread();
// The snapshot SignalComOutThread hands over, taken from the program's state: the navigation
// record and the last fix, the followed route and the monitor's results, the ports, the settings.
// The RMC date is the UTC date of the fix. GUI thread.
TNmeaOutputSnapshot CaptureNmeaOutputSnapshot();

// Single sentences for the own AIS transponder (complete sentences, line ends included). They wait
// in a queue until a cycle sends them; none is lost or overwritten while another is being sent.
inline constexpr size_t kOneShotMessageSize = 600;
inline constexpr size_t kOneShotQueueLimit = 64;
// False, and nothing queued, for an empty or too long text or a full queue. Any thread.
bool QueueOneShotMessage(std::string text);
size_t OneShotMessagesPending();
std::vector<std::string> TakeOneShotMessages();

// Texts for the TCP connection: the worker cannot use the GUI thread's socket, so the standard port
// writer leaves them here and the GUI thread sends them (and closes the connection on an error).
std::vector<std::string> TakeTcpOutput();
// Leaves a text for the GUI thread's TCP connection; false when too many are waiting.
bool QueueTcpOutput(std::string text);
// The standard port writer: serial ports through the port layer, the TCP connection through TakeTcpOutput.
bool WriteNmeaToPort(int port, const std::string& text);
