/*
 * Copies a forecast file into sealed memory, has a child process try to read that copy, and
 * decodes the same copy on a pool thread. The shared snapshot ties the steps together: both open
 * its path and so see identical bytes. A checker runs one child at a time, and the run ends by
 * exit, failed launch, deadline or Stop. Decoding does not look at the check's result, so the
 * caller must keep the order: snapshot, check, then decode.
 */
#include "platform/weather/ui/GribCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

std::shared_ptr<const TGribSnapshot> TGribSnapshot::Take(const std::string& path, uint64_t maxBytes, std::string* why)
{
    auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return nullptr;
    };
    TGribLimits limits;
    limits.maxFileBytes = maxBytes;
    if (std::string problem = TGribForecast::FileProblem(path, limits); !problem.empty()) return fail(problem);
    // Not blocking: a FIFO put in the file's place since must not hold the window's thread.
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0) return fail("cannot be read: " + std::string(std::strerror(errno)) + ".");
    struct stat info {};
    // Asked of the open descriptor, not the path, so the answer is about the very file that is
    // read below.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return fail("cannot be read: it is not a file.");
    }
    const int copy = ::memfd_create("forecast", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (copy < 0) {
        ::close(in);
        return fail("cannot be read: no copy of it can be made (" + std::string(std::strerror(errno)) + ").");
    }
    // From here the snapshot owns the descriptor, so every later failure return closes it.
    std::shared_ptr<const TGribSnapshot> snapshot(new TGribSnapshot(copy));
    std::vector<char> buffer(1 << 20);
    // With a limit of 10 this reads up to 11 bytes. At the largest uint64_t the addition wraps to
    // 0, and max then keeps the limit itself.
    uint64_t left = std::max(maxBytes, maxBytes + 1);
    std::string error;
    while (left > 0 && error.empty()) {
        const ssize_t got = ::read(in, buffer.data(), static_cast<size_t>(std::min<uint64_t>(left, buffer.size())));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = std::strerror(errno);
        if (got <= 0) break;
        // A write may take fewer bytes than offered, so it goes on from where it stopped; an
        // interrupted one leaves the position alone and is tried again.
        for (ssize_t at = 0; at < got && error.empty();) {
            const ssize_t put = ::write(copy, buffer.data() + at, static_cast<size_t>(got - at));
            if (put < 0 && errno != EINTR) error = std::strerror(errno);
            if (put > 0) at += put;
        }
        left -= static_cast<uint64_t>(got);
    }
    ::close(in);
    if (!error.empty()) return fail("cannot be read: " + error + ".");
    // Sealing must follow the last write, since it forbids writing and resizing; the last seal
    // keeps the set of seals from being changed.
    if (::fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return fail("cannot be read: its copy cannot be sealed (" + std::string(std::strerror(errno)) + ").");
    return snapshot;
}

TGribSnapshot::~TGribSnapshot() { ::close(descriptor_); }

// Opening this path gives a new file position at the start, whereas the descriptor's own stands at
// the end after the copying. The path holds only in this process and while the snapshot lives.
std::string TGribSnapshot::Path() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

std::string GribCheckerProgram(const std::string& program)
{
    if (!program.empty()) return program;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("marv3_gribcheck")).toStdString();
}

TGribChecker::TGribChecker(std::string program, int seconds) : program_(GribCheckerProgram(program)), seconds_(seconds) {}

TGribChecker::~TGribChecker() { Stop(); }

void TGribChecker::Stop()
{
    // Cleared first, so that nothing during the shutdown can report.
    done_ = nullptr;
    // Either may be inside its own signal now: they go from the event loop.
    if (deadline_) {
        deadline_->stop();
        deadline_->disconnect();
        deadline_.release()->deleteLater();
    }
    if (process_) {
        // Disconnected before the kill, or the wait below could deliver the exit to Finished. The
        // wait blocks the calling thread for up to two seconds.
        process_->disconnect();
        process_->kill();
        process_->waitForFinished(2000);
        process_.release()->deleteLater();
    }
}

void TGribChecker::Start(std::shared_ptr<const TGribSnapshot> file, uint64_t maxFileBytes,
                         std::function<void(const TGribCheckResult&)> done)
{
    // A check still under way is dropped, and its callback is never called.
    Stop();
    done_ = std::move(done);
    timedOut_ = false;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardErrorFile(QProcess::nullDevice());
    // The copy is the checker's standard input, opened here before it starts.
    process_->setStandardInputFile(QString::fromStdString(file->Path()));
    QObject::connect(process_.get(), &QProcess::finished, process_.get(),
                     [this](int code, QProcess::ExitStatus status) { Finished(code, status == QProcess::CrashExit); });
    QObject::connect(process_.get(), &QProcess::errorOccurred, process_.get(), [this](QProcess::ProcessError error) {
        // Other errors are left to the finished signal: a crash, for one, raises both and would
        // otherwise be reported twice.
        if (error != QProcess::FailedToStart) return;
        // Later, from the event loop, as every other outcome.
        QTimer::singleShot(0, process_.get(), [this] {
            // Taken out before Stop, which clears it.
            auto done = std::move(done_);
            Stop();
            if (done)
                done({false, "cannot be checked: the forecast checker " + program_ + " cannot be started.", 0, 0});
        });
    });
    deadline_ = std::make_unique<QTimer>();
    deadline_->setSingleShot(true);
    QObject::connect(deadline_.get(), &QTimer::timeout, deadline_.get(), [this] {
        // Set before the kill, so that Finished can tell the deadline from a crash.
        timedOut_ = true;
        if (process_) process_->kill();
    });
    deadline_->start(seconds_ * 1000);
    process_->start(QString::fromStdString(program_),
                    {QStringLiteral("/dev/stdin"), QString::number(static_cast<qulonglong>(maxFileBytes))});
}

void TGribChecker::Finished(int code, bool crashed)
{
    // One line is all the checker says; more is not read.
    const QByteArray said = process_->read(4096);
    const QString line = QString::fromUtf8(said.left(said.indexOf('\n') < 0 ? said.size() : said.indexOf('\n'))).trimmed();
    TGribCheckResult result;
    // After a crash the code is the signal's number. SIGXCPU means the processor time ran out;
    // SIGKILL without the deadline is also taken as a file too large to read.
    if (timedOut_ || (crashed && (code == SIGXCPU || code == SIGKILL))) {
        result.reason = "was still not read after " + std::to_string(seconds_) +
                        " s: it is damaged or too large to read, and was left aside.";
    } else if (crashed) {
        result.reason = "is damaged: reading it made the forecast reader break off (signal " + std::to_string(code) + ").";
    } else if (code == 0 && line.startsWith(QLatin1String("ok "))) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        bool okStart = false, okFinish = false;
        // "ok 0 3600" gives three parts, start 0 and finish 3600. With "ok 5" both flags stay
        // false and the check fails.
        if (parts.size() == 3) {
            result.start = parts[1].toDouble(&okStart);
            result.finish = parts[2].toDouble(&okFinish);
        }
        result.ok = okStart && okFinish;
        if (!result.ok) result.reason = "cannot be checked: the forecast checker gave no answer.";
    } else if (code == 1 && line.startsWith(QLatin1String("refused "))) {
        // Drops the eight characters of "refused " and keeps at most 400 of the reason.
        result.reason = line.mid(8).left(400).toStdString();
    } else {
        // Also reached with code 0 or 1 when the line does not begin with the matching word.
        result.reason = "cannot be checked: the forecast checker ended with code " + std::to_string(code) + ".";
    }
    // Stop comes before the call, so the callback finds the checker idle and may start another
    // check.
    auto done = std::move(done_);
    Stop();
    if (done) done(result);
}

void DecodeForecastAway(std::shared_ptr<const TGribSnapshot> file, const TGribLimits& limits, std::weak_ptr<void> alive,
                        std::function<void(std::shared_ptr<const TGribForecast>, const std::string& reason)> done)
{
    // The task holds its own share of the snapshot, so the copy outlasts the decoding even if the
    // caller lets go of it.
    QThreadPool::globalInstance()->start([file = std::move(file), limits, alive = std::move(alive), done = std::move(done)]() mutable {
        std::shared_ptr<const TGribForecast> forecast;
        std::string reason;
        try {
            auto read = std::make_shared<TGribForecast>();
            // The forecast is set only when loading succeeds, so null tells the receiver to look
            // at the reason.
            if (read->Load(file->Path(), limits)) forecast = std::move(read);
            else reason = read->Reason();
        } catch (const std::bad_alloc&) {
            reason = "needs more memory than is free.";
        }
        // The caller's objects are touched only on the main thread, and only while they last.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = std::move(alive), done = std::move(done), forecast = std::move(forecast), reason = std::move(reason)] {
                // An expired owner does not stop the decoding, only the report. A weak pointer
                // that never had an owner counts as expired too.
                if (!alive.expired()) done(forecast, reason);
            },
            Qt::QueuedConnection);
    });
}
