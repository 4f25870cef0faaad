#include "platform/weather/ui/GribCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <csignal>
#include <cstdio>

std::string GribCheckerProgram(const std::string& program)
{
    if (!program.empty()) return program;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("marv3_gribcheck")).toStdString();
}

TGribChecker::TGribChecker(std::string program, int seconds) : program_(GribCheckerProgram(program)), seconds_(seconds) {}

TGribChecker::~TGribChecker() { Stop(); }

void TGribChecker::Stop()
{
    done_ = nullptr;
    // Either may be inside its own signal now: they go from the event loop.
    if (deadline_) {
        deadline_->stop();
        deadline_->disconnect();
        deadline_.release()->deleteLater();
    }
    if (process_) {
        process_->disconnect();
        process_->kill();
        process_->waitForFinished(2000);
        process_.release()->deleteLater();
    }
}

void TGribChecker::Start(const std::string& path, uint64_t maxFileBytes, std::function<void(const TGribCheckResult&)> done)
{
    Stop();
    done_ = std::move(done);
    timedOut_ = false;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process_.get(), &QProcess::finished, process_.get(),
                     [this](int code, QProcess::ExitStatus status) { Finished(code, status == QProcess::CrashExit); });
    QObject::connect(process_.get(), &QProcess::errorOccurred, process_.get(), [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        // Later, from the event loop, as every other outcome.
        QTimer::singleShot(0, process_.get(), [this] {
            auto done = std::move(done_);
            Stop();
            if (done)
                done({false, "cannot be checked: the forecast checker " + program_ + " cannot be started.", 0, 0});
        });
    });
    deadline_ = std::make_unique<QTimer>();
    deadline_->setSingleShot(true);
    QObject::connect(deadline_.get(), &QTimer::timeout, deadline_.get(), [this] {
        timedOut_ = true;
        if (process_) process_->kill();
    });
    deadline_->start(seconds_ * 1000);
    process_->start(QString::fromStdString(program_),
                    {QString::fromStdString(path), QString::number(static_cast<qulonglong>(maxFileBytes))});
}

void TGribChecker::Finished(int code, bool crashed)
{
    // One line is all the checker says; more is not read.
    const QByteArray said = process_->read(4096);
    const QString line = QString::fromUtf8(said.left(said.indexOf('\n') < 0 ? said.size() : said.indexOf('\n'))).trimmed();
    TGribCheckResult result;
    if (timedOut_ || (crashed && (code == SIGXCPU || code == SIGKILL))) {
        result.reason = "was still not read after " + std::to_string(seconds_) +
                        " s: it is damaged or too large to read, and was left aside.";
    } else if (crashed) {
        result.reason = "is damaged: reading it made the forecast reader break off (signal " + std::to_string(code) + ").";
    } else if (code == 0 && line.startsWith(QLatin1String("ok "))) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        bool okStart = false, okFinish = false;
        if (parts.size() == 3) {
            result.start = parts[1].toDouble(&okStart);
            result.finish = parts[2].toDouble(&okFinish);
        }
        result.ok = okStart && okFinish;
        if (!result.ok) result.reason = "cannot be checked: the forecast checker gave no answer.";
    } else if (code == 1 && line.startsWith(QLatin1String("refused "))) {
        result.reason = line.mid(8).left(400).toStdString();
    } else {
        result.reason = "cannot be checked: the forecast checker ended with code " + std::to_string(code) + ".";
    }
    auto done = std::move(done_);
    Stop();
    if (done) done(result);
}

void DecodeForecastAway(const std::string& path, const TGribLimits& limits, std::weak_ptr<void> alive,
                        std::function<void(std::shared_ptr<const TGribForecast>, const std::string& reason)> done)
{
    QThreadPool::globalInstance()->start([path, limits, alive = std::move(alive), done = std::move(done)]() mutable {
        std::shared_ptr<const TGribForecast> forecast;
        std::string reason;
        try {
            auto read = std::make_shared<TGribForecast>();
            if (read->Load(path, limits)) forecast = std::move(read);
            else reason = read->Reason();
        } catch (const std::bad_alloc&) {
            reason = "needs more memory than is free.";
        }
        // The caller's objects are touched only on the main thread, and only while they last.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = std::move(alive), done = std::move(done), forecast = std::move(forecast), reason = std::move(reason)] {
                if (!alive.expired()) done(forecast, reason);
            },
            Qt::QueuedConnection);
    });
}
