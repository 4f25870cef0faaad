// A forecast file from outside is read in two steps, neither on the window's thread: first by the
// checker program (marv3_gribcheck) in a child process under limits of time and memory, where a
// crash, a hang or a memory bomb in the reader ends only the child; then, once the checker has
// taken it, decoded for use in a worker thread. Both read one copy of the file taken before the
// check, so that a file changed or swapped in the meantime cannot bring the decoding bytes the
// checker never saw. Both report back on the thread that started them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/weather/GribData.h"

class QProcess;
class QTimer;

struct TGribCheckResult {
    bool ok = false;
    std::string reason;  // why not, as the end of "The forecast file <path> ..."
    double start = 0, finish = 0;
};

// A file's bytes as they were when it was opened: a sealed copy in memory that neither this program
// nor any other can change while it lasts.
class TGribSnapshot {
public:
    // A copy of the file, of at most maxBytes + 1 bytes (one more than a forecast may have, so that a
    // file that grew after its size was looked at is still refused as too large); null and why not
    // (as the end of "The forecast file <path> ...") when it is missing, empty, too large or cannot
    // be read.
    static std::shared_ptr<const TGribSnapshot> Take(const std::string& path, uint64_t maxBytes, std::string* why);
    ~TGribSnapshot();
    TGribSnapshot(const TGribSnapshot&) = delete;
    TGribSnapshot& operator=(const TGribSnapshot&) = delete;
    // Where this process opens the copy.
    std::string Path() const;

private:
    explicit TGribSnapshot(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

// The checker beside the running program when `program` is empty.
std::string GribCheckerProgram(const std::string& program);

class TGribChecker {
public:
    // seconds: the wall-clock time the checker has before it is killed.
    TGribChecker(std::string program, int seconds);
    ~TGribChecker();
    TGribChecker(const TGribChecker&) = delete;
    TGribChecker& operator=(const TGribChecker&) = delete;

    // Checks a file's copy; `done` is called once, later, from the event loop (not when stopped first).
    void Start(std::shared_ptr<const TGribSnapshot> file, uint64_t maxFileBytes,
               std::function<void(const TGribCheckResult&)> done);
    // Ends a check under way without a report.
    void Stop();
    bool Busy() const { return process_ != nullptr; }

private:
    void Finished(int code, bool crashed);

    std::string program_;
    int seconds_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QTimer> deadline_;
    bool timedOut_ = false;
    std::function<void(const TGribCheckResult&)> done_;
};

// Decodes the copy the checker took in a worker thread; `done` runs on the event loop of the main
// thread with the forecast, or null and why not, unless `alive` has expired by then.
void DecodeForecastAway(std::shared_ptr<const TGribSnapshot> file, const TGribLimits& limits, std::weak_ptr<void> alive,
                        std::function<void(std::shared_ptr<const TGribForecast>, const std::string& reason)> done);
