// The update object: status, zones and forecast downloads from a folder or an HTTP(S) source.
//
// A folder source offers the newest forecast file in it, by any of the names forecasts come under
// (see kForecastNames; its first forecast time is the status date), "cyclone.xml" when present,
// and one world zone; a folder without a forecast is an error that says so. An HTTP(S) source answers
//   <base>/status.txt      lines "forecast=<ISO time>", "cyclone=<ISO time>",
//                          "zone=<name>;<south>;<west>;<north>;<east>;<expiry ISO time>"
//   <base>/gribdata.grb?south=..&west=..&north=..&east=..&from=..&to=..&step=..&params=..
// A download goes to a temporary file beside the target (at most maxDownloadBytes, within the
// request's deadline), is checked as a forecast by the checker program, read in a worker thread
// and only then renamed over the target; anything else removes it and leaves the target as it was.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QTimeZone>
#include <QTimer>
#include <QUrlQuery>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/os/PartFiles.h"
#include "platform/weather/ui/GribCheck.h"
#include "platform/weather/ui/WeatherTools.h"

namespace {

constexpr qint64 kMaxStatusBytes = 64 * 1024;
// What the network layer may hold for us before we read it: the rest waits in the socket.
constexpr qint64 kReadBufferBytes = 256 * 1024;
constexpr qint64 kCopyChunkBytes = 1 << 20;
constexpr double kFarFuture = 2958465.0;  // 31 December 9999
// The endings forecast files are published under, in any case.
constexpr const char* kForecastNames[] = {".grb", ".grib", ".grb2", ".grib2", ".grb1", ".grib1"};

// The mode the umask gives a new file. The umask is read, not set and set back: that would race
// with the files other threads make meanwhile.
mode_t NewFileMode()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0644;
}

double IsoDate(const QString& text)
{
    QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!t.isValid()) return 0;
    if (t.timeSpec() == Qt::LocalTime) t.setTimeSpec(Qt::UTC);  // no zone given: UTC
    return WeatherDateFromUnix(t.toSecsSinceEpoch());
}

class TWeatherUpdateImpl : public ICMWeatherUpdate {
public:
    explicit TWeatherUpdateImpl(TWeatherSourceSettings settings)
        : settings_(std::move(settings)), checker_(settings_.checker, settings_.checkSeconds)
    {
        if (settings_.source.empty()) settings_.source = "WeatherUpdates";
        ClearLeftDownloads();
    }
    ~TWeatherUpdateImpl() override { Drop(); }

    HRESULT Reset(int32_t) override
    {
        errorText_.clear();
        return S_OK;
    }
    HRESULT put_Property(int32_t id, const TWeatherVariant& value) override
    {
        request_[id] = value;
        return S_OK;
    }
    HRESULT get_Property(int32_t id, TWeatherVariant* value) override
    {
        if (!value) return E_POINTER;
        if (id == WEATHER_UPDATE_PROPERTY_Status) return *value = static_cast<int32_t>(status_), S_OK;
        if (id == WEATHER_UPDATE_PROPERTY_ErrorText) return *value = errorText_, S_OK;
        if (id == WEATHER_UPDATE_PROPERTY_Zones_Number) return *value = static_cast<int32_t>(zones_.size()), S_OK;
        const int32_t base = id & ~0xFF, index = id & 0xFF;
        if (base >= WEATHER_UPDATE_PROPERTY_Zones_Name && base <= WEATHER_UPDATE_PROPERTY_Zones_Expiry &&
            (id & 0xFFFF0000) == 0x40000) {
            if (index >= static_cast<int32_t>(zones_.size())) return E_INVALIDARG;
            const TZone& z = zones_[static_cast<size_t>(index)];
            switch (base) {
            case WEATHER_UPDATE_PROPERTY_Zones_Name: *value = z.name; return S_OK;
            case WEATHER_UPDATE_PROPERTY_Zones_South: *value = z.south; return S_OK;
            case WEATHER_UPDATE_PROPERTY_Zones_West: *value = z.west; return S_OK;
            case WEATHER_UPDATE_PROPERTY_Zones_North: *value = z.north; return S_OK;
            case WEATHER_UPDATE_PROPERTY_Zones_East: *value = z.east; return S_OK;
            case WEATHER_UPDATE_PROPERTY_Zones_Expiry: *value = z.expiry; return S_OK;
            default: return E_INVALIDARG;
            }
        }
        if (id == WEATHER_UPDATE_PROPERTY_Status_GribStartDate) return *value = gribDate_ > 0 ? gribDate_ : 36494.0, S_OK;
        if (id == WEATHER_UPDATE_PROPERTY_CycloneStatus_UpdateDate)
            return *value = cycloneDate_ > 0 ? cycloneDate_ : 36494.0, S_OK;
        auto it = request_.find(id);
        if (it == request_.end()) return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    HRESULT Request(int32_t type) override
    {
        if (status_ != 0) return E_FAIL;
        const bool known = type == WEATHER_UPDATE_REQUEST_STATUS || type == WEATHER_UPDATE_REQUEST_CYCLONE_STATUS ||
                           type == WEATHER_UPDATE_REQUEST_ZONES || type == WEATHER_UPDATE_REQUEST_GRIB;
        if (!known) return E_INVALIDARG;
        status_ = static_cast<uint32_t>(type) | 1u;
        context_ = std::make_unique<QObject>();
        // The answer always comes later, from the event loop, never inside this call.
        QTimer::singleShot(0, context_.get(), [this, type] { Run(type); });
        return S_OK;
    }
    HRESULT Cancel(int32_t type) override
    {
        if ((status_ & static_cast<uint32_t>(type)) == 0) return S_FALSE;
        Drop();
        status_ = 0;
        return S_OK;
    }
    HRESULT Advise(_ICMWeatherUpdateEvents* sink, uint32_t* cookie) override
    {
        if (!sink || !cookie) return E_POINTER;
        sinks_[++next_] = sink;
        *cookie = next_;
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) override { return sinks_.erase(cookie) ? S_OK : CONNECT_E_NOCONNECTION; }
    void SetDownloadListener(TDownloadListener listener) override { listener_ = std::move(listener); }

private:
    struct TZone {
        std::string name;
        double south, west, north, east, expiry;
    };

    bool Remote() const
    {
        const QString s = QString::fromStdString(settings_.source).trimmed().toLower();
        return s.startsWith(QLatin1String("http://")) || s.startsWith(QLatin1String("https://"));
    }

    void Drop()
    {
        checker_.Stop();
        reading_ = std::make_shared<int>();  // a reading under way reports to no one
        StopDeadline();
        ReleaseReply(true);
        download_.reset();
        context_.reset();
    }

    // Lets go of the reply, aborting it when it has not finished. Only our own connections to it
    // are cut: its own carry the abort to the network thread that holds the socket and closes it
    // (cut too, the connection stayed open and went on reading).
    void ReleaseReply(bool abort)
    {
        if (!reply_) return;
        if (context_) QObject::disconnect(reply_, nullptr, context_.get(), nullptr);
        if (abort) reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }

    // The deadline may be what ends the request, from inside its own signal.
    void StopDeadline()
    {
        if (!deadline_) return;
        deadline_->stop();
        deadline_->disconnect();
        deadline_.release()->deleteLater();
    }

    void Fire(uint32_t word, int32_t requested = 0, int32_t received = 0)
    {
        const auto copy = sinks_;
        for (auto& [cookie, sink] : copy)
            if (sinks_.count(cookie)) sink->Progress(static_cast<int32_t>(word), requested, received);
    }
    void Stage(int32_t type, int32_t stage, int32_t requested = 0, int32_t received = 0)
    {
        status_ = static_cast<uint32_t>(type) | static_cast<uint32_t>(stage);
        Fire(status_, requested, received);
    }
    void Finish(int32_t type)
    {
        status_ = 0;
        Drop();
        Fire(static_cast<uint32_t>(type) | kWeatherStageFinished);
    }
    // The request has ended with an error: the event carries the error bit once; the object is
    // idle again, so the user may ask again.
    void Failed(int32_t type, const QString& text)
    {
        errorText_ = text.left(300).toStdString();
        status_ = 0;
        Drop();
        Fire(kWeatherUpdateErrorBit | static_cast<uint32_t>(type) | kWeatherStageFinished);
    }

    void Run(int32_t type)
    {
        Stage(type, 1);
        if (Remote()) RunRemote(type);
        else RunFolder(type);
    }

    // --- folder ---
    QString NewestForecastFile() const
    {
        QStringList patterns;
        for (const char* ending : kForecastNames) patterns << QLatin1Char('*') + QLatin1String(ending);
        // The patterns match in any case: QDir is not told QDir::CaseSensitive.
        const auto files = QDir(QString::fromStdString(settings_.source)).entryInfoList(patterns, QDir::Files, QDir::Time);
        return files.isEmpty() ? QString() : files.first().absoluteFilePath();
    }
    void NoForecast(int32_t type)
    {
        QStringList endings;
        for (const char* ending : kForecastNames) endings << QLatin1String(ending);
        const QString last = endings.takeLast();
        Failed(type, QStringLiteral("The update folder %1 holds no forecast: no file in it ends in %2 or %3.")
                         .arg(QString::fromStdString(settings_.source), endings.join(QStringLiteral(", ")), last));
    }
    void RunFolder(int32_t type)
    {
        const QString folder = QString::fromStdString(settings_.source);
        if (!QFileInfo(folder).isDir()) return Failed(type, QStringLiteral("The update folder %1 does not exist.").arg(folder));
        if (type == WEATHER_UPDATE_REQUEST_STATUS) {
            gribDate_ = 0;
            const QString newest = NewestForecastFile();
            if (newest.isEmpty()) return NoForecast(type);
            // Its first time from the checker: the file is not read here.
            const QString refused = QStringLiteral("The forecast %1 in the update folder ").arg(QFileInfo(newest).fileName());
            std::string why;
            auto file = TGribSnapshot::Take(newest.toStdString(), settings_.maxDownloadBytes, &why);
            if (!file) return Failed(type, refused + QString::fromStdString(why));
            checker_.Start(file, settings_.maxDownloadBytes, [this, type, refused](const TGribCheckResult& check) {
                if (!check.ok) return Failed(type, refused + QString::fromStdString(check.reason));
                gribDate_ = check.start;
                Finish(type);
            });
            return;
        }
        if (type == WEATHER_UPDATE_REQUEST_CYCLONE_STATUS) {
            cycloneDate_ = 0;
            TStormBulletin b;
            std::string error;
            if (ReadStormFile(QDir(folder).filePath(QStringLiteral("cyclone.xml")).toStdString(), &b, &error))
                cycloneDate_ = b.issued;
            return Finish(type);
        }
        if (type == WEATHER_UPDATE_REQUEST_ZONES) {
            zones_ = {{"Update folder", -90, -180, 90, 180, kFarFuture}};
            return Finish(type);
        }
        const QString newest = NewestForecastFile();
        if (newest.isEmpty()) return NoForecast(type);
        QFile in(newest);
        if (!in.open(QIODevice::ReadOnly)) return Failed(type, QStringLiteral("The forecast file cannot be read."));
        if (static_cast<uint64_t>(in.size()) > settings_.maxDownloadBytes)
            return Failed(type, QStringLiteral("The forecast file is too large."));
        if (!OpenDownload(type)) return;
        for (QByteArray chunk; !(chunk = in.read(kCopyChunkBytes)).isEmpty();)
            if (download_->write(chunk) != chunk.size()) return Failed(type, QStringLiteral("The forecast cannot be written."));
        Stage(type, 4, 100, 100);
        Place(type);
    }

    // --- HTTP(S) ---
    QUrl Url(const QString& name, const QUrlQuery& query = {}) const
    {
        QString base = QString::fromStdString(settings_.source).trimmed();
        while (base.endsWith('/')) base.chop(1);
        QUrl url(base + '/' + name);
        if (!query.isEmpty()) url.setQuery(query);
        return url;
    }
    void RunRemote(int32_t type)
    {
        if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request;
        if (type == WEATHER_UPDATE_REQUEST_GRIB) {
            QUrlQuery query;
            auto number = [this](int32_t id) {
                auto it = request_.find(id);
                if (it == request_.end()) return QString();
                if (auto* d = std::get_if<double>(&it->second)) return QString::number(*d);
                if (auto* i = std::get_if<int32_t>(&it->second)) return QString::number(*i);
                return QString();
            };
            query.addQueryItem(QStringLiteral("south"), number(WEATHER_UPDATE_PROPERTY_Grib_South));
            query.addQueryItem(QStringLiteral("west"), number(WEATHER_UPDATE_PROPERTY_Grib_West));
            query.addQueryItem(QStringLiteral("north"), number(WEATHER_UPDATE_PROPERTY_Grib_North));
            query.addQueryItem(QStringLiteral("east"), number(WEATHER_UPDATE_PROPERTY_Grib_East));
            query.addQueryItem(QStringLiteral("from"), number(WEATHER_UPDATE_PROPERTY_Grib_FromHours));
            query.addQueryItem(QStringLiteral("to"), number(WEATHER_UPDATE_PROPERTY_Grib_ToHours));
            query.addQueryItem(QStringLiteral("step"), number(WEATHER_UPDATE_PROPERTY_Grib_TimeSteps));
            QStringList params;
            if (auto it = request_.find(WEATHER_UPDATE_PROPERTY_Grib_Params); it != request_.end())
                if (auto* list = std::get_if<std::vector<int32_t>>(&it->second))
                    for (int32_t p : *list) params << QString::number(p);
            query.addQueryItem(QStringLiteral("params"), params.join(','));
            request.setUrl(Url(QStringLiteral("gribdata.grb"), query));
            if (!OpenDownload(type)) return;
        } else {
            request.setUrl(Url(QStringLiteral("status.txt")));
            buffer_.clear();
        }
        request.setTransferTimeout(settings_.timeoutMs);
        Stage(type, 3);
        reply_ = network_->get(request);
        reply_->setReadBufferSize(kReadBufferBytes);
        // However steadily the source drips, the request ends in time.
        const int deadlineMs = type == WEATHER_UPDATE_REQUEST_GRIB ? settings_.downloadDeadlineMs : settings_.statusDeadlineMs;
        deadline_ = std::make_unique<QTimer>();
        deadline_->setSingleShot(true);
        QObject::connect(deadline_.get(), &QTimer::timeout, context_.get(), [this, type, deadlineMs] {
            Failed(type, type == WEATHER_UPDATE_REQUEST_GRIB
                             ? QStringLiteral("The download took longer than %1 s and was stopped.").arg(deadlineMs / 1000)
                             : QStringLiteral("The source did not answer within %1 s.").arg(deadlineMs / 1000));
        });
        deadline_->start(deadlineMs);
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, context_.get(), [this, type] {
            // A length beyond the limit is refused before any of it comes.
            if (!reply_) return;
            const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
            const qint64 limit = type == WEATHER_UPDATE_REQUEST_GRIB ? static_cast<qint64>(settings_.maxDownloadBytes) : kMaxStatusBytes;
            if (length.isValid() && length.toLongLong() > limit)
                Failed(type, type == WEATHER_UPDATE_REQUEST_GRIB ? QStringLiteral("The forecast is larger than allowed.")
                                                                 : QStringLiteral("The status answer is too long."));
        });
        QObject::connect(reply_, &QNetworkReply::readyRead, context_.get(), [this, type] { Receive(type); });
        QObject::connect(reply_, &QNetworkReply::downloadProgress, context_.get(), [this, type](qint64 got, qint64 total) {
            if (type == WEATHER_UPDATE_REQUEST_GRIB)
                Stage(type, 5, static_cast<int32_t>(std::max<qint64>(total, got) / 1024), static_cast<int32_t>(got / 1024));
        });
        QObject::connect(reply_, &QNetworkReply::finished, context_.get(), [this, type] { Done(type); });
    }
    void Receive(int32_t type)
    {
        if (!reply_) return;
        const QByteArray data = reply_->readAll();
        received_ += static_cast<uint64_t>(data.size());
        if (type == WEATHER_UPDATE_REQUEST_GRIB) {
            if (received_ > settings_.maxDownloadBytes) return Failed(type, QStringLiteral("The forecast is larger than allowed."));
            if (download_->write(data) != data.size()) return Failed(type, QStringLiteral("The forecast cannot be written."));
        } else {
            if (buffer_.size() + data.size() > kMaxStatusBytes) return Failed(type, QStringLiteral("The status answer is too long."));
            buffer_ += data;
        }
    }
    void Done(int32_t type)
    {
        if (!reply_) return;
        Receive(type);
        if (!reply_) return;  // failed while reading the rest
        if (reply_->error() != QNetworkReply::NoError) {
            const int code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (code >= 200 && code < 300)  // the answer began well and was cut short
                return Failed(type, QStringLiteral("The download broke off: %1.").arg(reply_->errorString()));
            return Failed(type, code > 0 ? QStringLiteral("The source answered %1 %2.")
                                               .arg(code)
                                               .arg(reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                                         : reply_->errorString());
        }
        if (type == WEATHER_UPDATE_REQUEST_GRIB) return Place(type);
        ParseStatus(type);
        Finish(type);
    }
    void ParseStatus(int32_t type)
    {
        const QStringList lines = QString::fromUtf8(buffer_).split('\n');
        std::vector<TZone> zones;
        double grib = 0, cyclone = 0;
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            const int eq = line.indexOf('=');
            if (eq <= 0) continue;
            const QString key = line.left(eq).trimmed(), value = line.mid(eq + 1);
            if (key == QLatin1String("forecast")) grib = IsoDate(value);
            else if (key == QLatin1String("cyclone")) cyclone = IsoDate(value);
            else if (key == QLatin1String("zone") && zones.size() < 256) {
                const QStringList f = value.split(';');
                if (f.size() != 6) continue;
                bool ok[4] = {};
                TZone z{f[0].trimmed().left(64).toStdString(), f[1].toDouble(&ok[0]), f[2].toDouble(&ok[1]),
                        f[3].toDouble(&ok[2]), f[4].toDouble(&ok[3]), IsoDate(f[5])};
                if (ok[0] && ok[1] && ok[2] && ok[3]) zones.push_back(z);
            }
        }
        if (type == WEATHER_UPDATE_REQUEST_STATUS) gribDate_ = grib;
        if (type == WEATHER_UPDATE_REQUEST_CYCLONE_STATUS) cycloneDate_ = cyclone;
        if (type == WEATHER_UPDATE_REQUEST_ZONES) zones_ = std::move(zones);
    }

    // --- placing a downloaded forecast ---
    TGribLimits Limits() const
    {
        TGribLimits limits;
        limits.maxFileBytes = settings_.maxDownloadBytes;
        return limits;
    }
    std::string Target() const
    {
        auto it = request_.find(WEATHER_UPDATE_PROPERTY_Grib_FileName);
        const std::string* name = it == request_.end() ? nullptr : std::get_if<std::string>(&it->second);
        return name && !name->empty() ? *name : std::string("gribdata.grb");
    }
    // A run killed while it downloaded left its part beside the forecast (the default target; the
    // program names no other). The update object is made at start, before any download of ours.
    static void ClearLeftDownloads()
    {
        std::error_code ec;
        RemoveLeftParts(std::filesystem::current_path(ec), ".gribdata-??????.part");
    }
    bool OpenDownload(int32_t type)
    {
        received_ = 0;
        const QFileInfo target(QString::fromStdString(Target()));
        download_ = std::make_unique<QTemporaryFile>(target.absoluteDir().filePath(QStringLiteral(".gribdata-XXXXXX.part")));
        if (!download_->open()) {
            Failed(type, QStringLiteral("No temporary file can be made beside %1.").arg(target.absoluteFilePath()));
            return false;
        }
        return true;
    }
    // The download is checked by the checker, then read in a worker thread, then put in place.
    void Place(int32_t type)
    {
        StopDeadline();
        ReleaseReply(false);
        if (!download_->flush()) return Failed(type, QStringLiteral("The forecast cannot be written."));
        std::string why;
        auto file = TGribSnapshot::Take(download_->fileName().toStdString(), settings_.maxDownloadBytes, &why);
        if (!file) return Failed(type, QStringLiteral("The downloaded forecast ") + QString::fromStdString(why));
        std::weak_ptr<void> alive = reading_;
        checker_.Start(file, settings_.maxDownloadBytes, [this, type, file, alive](const TGribCheckResult& check) {
            if (alive.expired()) return;
            if (!check.ok) return Failed(type, QStringLiteral("The downloaded forecast ") + QString::fromStdString(check.reason));
            DecodeForecastAway(file, Limits(), alive,
                               [this, type](std::shared_ptr<const TGribForecast> forecast, const std::string& why) {
                                   if (!forecast)
                                       return Failed(type, QStringLiteral("The downloaded forecast ") + QString::fromStdString(why));
                                   PutInPlace(type, std::move(forecast));
                               });
        });
    }
    void PutInPlace(int32_t type, std::shared_ptr<const TGribForecast> forecast)
    {
        const std::string part = download_->fileName().toStdString();
        Stage(type, 6);
        if (!download_) return;  // cancelled from the event
        std::error_code ec;
        download_->setAutoRemove(false);
        // The part was private while it grew; the forecast is a file like any other of the folder,
        // which other accounts and programs may read as they could the one it replaces.
        ::fchmod(download_->handle(), NewFileMode());
        download_->close();
        std::filesystem::rename(part, Target(), ec);
        if (ec) {
            std::filesystem::remove(part, ec);
            return Failed(type, QStringLiteral("The new forecast cannot be put in place."));
        }
        download_.reset();
        if (listener_) listener_(Target(), std::move(forecast));
        Finish(type);
    }

    TWeatherSourceSettings settings_;
    uint32_t status_ = 0;
    std::string errorText_;
    std::map<int32_t, TWeatherVariant> request_;
    std::vector<TZone> zones_;
    double gribDate_ = 0, cycloneDate_ = 0;
    std::map<uint32_t, _ICMWeatherUpdateEvents*> sinks_;
    uint32_t next_ = 0;
    TDownloadListener listener_;
    TGribChecker checker_;
    std::shared_ptr<int> reading_ = std::make_shared<int>();
    std::unique_ptr<QTimer> deadline_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<QObject> context_;
    QNetworkReply* reply_ = nullptr;
    std::unique_ptr<QTemporaryFile> download_;
    QByteArray buffer_;
    uint64_t received_ = 0;
};

}  // namespace

std::shared_ptr<ICMWeatherUpdate> CreateWeatherUpdate(const TWeatherSourceSettings& settings)
{
    return std::make_shared<TWeatherUpdateImpl>(settings);
}
