// Forecasts from outside that would take the program down: a file that crashes or hangs the
// reader or swells it to gigabytes, read at start-up and in a download, and HTTP sources that
// send without end, announce more than allowed or drip. Each ends with a clear reason, in time,
// and the forecast already in place stays.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/weather/tests/GribFixture.h"
#include "platform/weather/ui/WeatherTools.h"
#include "platform/weather/ui/tests/KitTestSupport.h"

namespace fs = std::filesystem;

namespace {

int argc = 1;
char name[] = "weather_safety_test";
char* argv[] = {name, nullptr};

struct TEvents : _ICMWeatherUpdateEvents {
    std::vector<uint32_t> words;
    void Progress(int32_t status, int32_t, int32_t) override { words.push_back(static_cast<uint32_t>(status)); }
    bool Ended() const { return !words.empty() && (words.back() & 0xFFFF) == 8; }
    bool Failed() const { return Ended() && (words.back() & kWeatherUpdateErrorBit) != 0; }
};

std::string Text(ICMWeatherUpdate& update)
{
    TWeatherVariant text;
    update.get_Property(WEATHER_UPDATE_PROPERTY_ErrorText, &text);
    return std::get<std::string>(text);
}

std::string LastError(ICMWeatherTool& tool)
{
    TWeatherVariant text;
    tool.get_Property(WEATHER_TOOL_PROPERTY_LastError, &text);
    return std::get<std::string>(text);
}

int32_t Predictions(ICMWeatherTool& tool)
{
    std::shared_ptr<ICMWeatherClient> client;
    tool.CreateClient(&client);
    TWeatherVariant count;
    client->get_Property(WEATHER_CLIENT_PROPERTY_PredictionsCount, &count);
    return std::get<int32_t>(count);
}

void Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The resident memory of this process now, in MB.
long ResidentMb()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
}

// The sockets this process holds open now.
int OpenSockets()
{
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link;
        count += fs::read_symlink(entry.path(), link).string().rfind("socket:", 0) == 0;
    }
    return count;
}

class WeatherSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
        dir_ = fs::temp_directory_path() / ("weather-safety-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "updates");
        fs::current_path(dir_);
        TGribMessageFields p0, p6;
        p0.value = [](double lat, double lon) { return 100000.0 + 100 * lat + 10 * lon; };
        p6 = p0;
        p6.stepHours = 6;
        ASSERT_EQ(WriteGribFile("good.grb", {p0, p6}), "");
    }
    void TearDown() override
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(2000);
        }
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir_);
    }
    // A program in the checker's place that does what a damaged file does to the reader (a file
    // that hangs ecCodes for good is not at hand).
    std::string Script(const std::string& name, const std::string& body)
    {
        const fs::path path = dir_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }
    fs::path dir_;
    QProcess server_;
};

// 50 (or more) copies of one constant 2000 x 2000 grid: a few bytes each in the file.
std::string WriteBomb(const std::string& path, int copies)
{
    TGribMessageFields big;
    big.ni = big.nj = 2000;
    big.value = [](double, double) { return 101300.0; };
    if (std::string error = WriteGribFile(path + ".one", {big}); !error.empty()) return error;
    std::ifstream in(path + ".one", std::ios::binary);
    const std::string one((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < copies; ++i) out << one;
    return one.size() < 1000 ? "" : "the constant grid is not small";
}

// A small forecast with one bit of its Lambert grid's section flipped: ecCodes frees a block twice
// and aborts reading it.
bool WriteFlipped(const std::string& path)
{
    std::ifstream lambert(GribTestFile("lambert-fine.grb"), std::ios::binary);
    std::string flipped((std::istreambuf_iterator<char>(lambert)), std::istreambuf_iterator<char>());
    if (flipped.size() <= 51) return false;
    flipped[51] = static_cast<char>(flipped[51] ^ 1);
    return static_cast<bool>(std::ofstream(path, std::ios::binary) << flipped);
}

}  // namespace

TEST_F(WeatherSafetyTest, TheReaderRefusesAMemoryBombBeforeDecodingIt)
{
    ASSERT_EQ(WriteBomb("bomb.grb", 50), "");
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    TGribForecast forecast;
    EXPECT_FALSE(forecast.Load("bomb.grb"));
    EXPECT_NE(forecast.Reason().find("too much memory"), std::string::npos) << forecast.Reason();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024);  // kB: not one grid's values in doubles
    // One such grid alone is a forecast.
    ASSERT_EQ(WriteBomb("one.grb", 1), "");
    EXPECT_TRUE(forecast.Load("one.grb")) << forecast.Reason();
}

// At start-up and in a download, through the program's own calls: the file is refused with its
// reason, the program goes on, and the forecast in place stays.
TEST_F(WeatherSafetyTest, ADamagedForecastIsRefusedWithItsReasonAndTheLastGoodOneKept)
{
    ASSERT_EQ(WriteBomb("bomb.grb", 50), "");
    {
        std::ifstream in("good.grb", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream("truncated.grb", std::ios::binary) << all.substr(0, all.size() * 2 / 3);
    }
    ASSERT_TRUE(WriteFlipped("flipped.grb"));
    struct Case {
        const char* name;
        std::string file;
        std::string checker;  // empty: the real one
        int seconds;
        const char* reason;   // in the refusal's words
    } cases[] = {
        {"memory bomb", "bomb.grb", "", 60, "it would take too much memory"},
        {"truncated", "truncated.grb", "", 60, "damaged"},
        {"one bit flipped", "flipped.grb", "", 60, "is damaged: reading it made the forecast reader break off (signal 6)"},
        {"reader hangs", "good.grb", Script("hang.sh", "exec sleep 60"), 1, "was still not read after 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWeatherSourceSettings settings = KitSettings((dir_ / "updates").string());
        if (!c.checker.empty()) settings.checker = c.checker;
        settings.checkSeconds = c.seconds;

        // At start-up: Initialize returns at once, the reading ends later with the reason.
        auto fresh = CreateWeatherTool(settings);
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(fresh->Initialize(c.file, "none.xml", {}, 30), S_OK);
        ASSERT_TRUE(WaitForReads(*fresh));
        EXPECT_LT(clock.elapsed(), (c.seconds + 10) * 1000);
        EXPECT_NE(LastError(*fresh).find(c.reason), std::string::npos) << LastError(*fresh);
        EXPECT_EQ(Predictions(*fresh), 0);

        // In a download: refused before it is put in place; the tool keeps its forecast.
        fs::remove_all(dir_ / "updates");
        fs::create_directories(dir_ / "updates");
        fs::copy_file(c.file, dir_ / "updates" / "new.grb");
        fs::copy_file("good.grb", "gribdata.grb", fs::copy_options::overwrite_existing);
        auto tool = ReadTool("gribdata.grb");
        ASSERT_EQ(Predictions(*tool), 13);
        auto update = CreateWeatherUpdate(settings);
        ASSERT_EQ(tool->AttachUpdates(update), S_OK);
        TEvents events;
        uint32_t cookie = 0;
        update->Advise(&events, &cookie);
        update->put_Property(WEATHER_UPDATE_PROPERTY_Grib_FileName, std::string("gribdata.grb"));
        ASSERT_EQ(update->Request(WEATHER_UPDATE_REQUEST_GRIB), S_OK);
        clock.restart();
        while (!events.Ended() && clock.elapsed() < (c.seconds + 20) * 1000) Pump(20);
        ASSERT_TRUE(events.Failed());
        EXPECT_NE(Text(*update).find(c.reason), std::string::npos) << Text(*update);
        EXPECT_EQ(Predictions(*tool), 13);
        EXPECT_EQ(fs::file_size("gribdata.grb"), fs::file_size("good.grb"));
        for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_NE(entry.path().extension(), ".part");
        update->Unadvise(cookie);
    }
}

// The file the checker took is the one decoded, whatever happens to its path in between: a forecast
// copied in under the same name, or a file that breaks the reader, renamed or written over it.
TEST_F(WeatherSafetyTest, TheForecastDecodedIsTheOneCheckedThoughItsFileChangesMeanwhile)
{
    TGribMessageFields p0, p12;
    p12.stepHours = 12;
    ASSERT_EQ(WriteGribFile("other.grb", {p0, p12}), "");  // 25 forecast times against 13
    ASSERT_TRUE(WriteFlipped("flipped.grb"));
    struct Case {
        const char* name;
        const char* change;  // what happens to gribdata.grb once the real checker has taken it
    } cases[] = {
        {"another forecast renamed over it", "cp other.grb new.tmp && mv new.tmp gribdata.grb"},
        {"a breaking file renamed over it", "cp flipped.grb new.tmp && mv new.tmp gribdata.grb"},
        {"a breaking file written over it", "cat flipped.grb > gribdata.grb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file("good.grb", "gribdata.grb", fs::copy_options::overwrite_existing);
        TWeatherSourceSettings settings = KitSettings();
        settings.checker = Script("swap.sh", "cd '" + dir_.string() + "'\n'" + settings.checker +
                                                 "' \"$@\"\nstatus=$?\n" + c.change + "\nexit $status");
        auto tool = ReadTool("gribdata.grb", settings);
        EXPECT_EQ(LastError(*tool), "");
        EXPECT_EQ(Predictions(*tool), 13);
    }
}

// A large forecast is read while the window's thread runs on; a download's forecast is read once
// and is the tool's as the download ends.
TEST_F(WeatherSafetyTest, AForecastIsReadAwayFromTheWindowThreadAndOnceAfterADownload)
{
    auto tool = CreateWeatherTool(KitSettings());
    ASSERT_EQ(tool->Initialize("good.grb", "none.xml", {}, 30), S_OK);
    EXPECT_EQ(Predictions(*tool), 0);  // not read within the call
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    ASSERT_TRUE(WaitForReads(*tool));
    EXPECT_TRUE(ticked);
    EXPECT_EQ(Predictions(*tool), 13);

    TGribMessageFields p0, p12;
    p12.stepHours = 12;
    ASSERT_EQ(WriteGribFile((dir_ / "updates" / "new.grb").string(), {p0, p12}), "");
    auto update = CreateWeatherUpdate(KitSettings((dir_ / "updates").string()));
    ASSERT_EQ(tool->AttachUpdates(update), S_OK);
    TEvents events;
    uint32_t cookie = 0;
    update->Advise(&events, &cookie);
    update->put_Property(WEATHER_UPDATE_PROPERTY_Grib_FileName, std::string("gribdata.grb"));
    ASSERT_EQ(update->Request(WEATHER_UPDATE_REQUEST_GRIB), S_OK);
    QElapsedTimer clock;
    clock.start();
    while (!events.Ended() && clock.elapsed() < 20000) Pump(20);
    ASSERT_TRUE(events.Ended());
    ASSERT_FALSE(events.Failed()) << Text(*update);
    EXPECT_EQ(Predictions(*tool), 25);  // with the finishing event, not after a second reading
    update->Unadvise(cookie);
}

TEST_F(WeatherSafetyTest, AnHttpSourceThatSendsWithoutEndOrDripsEndsInTimeWithBoundedMemoryAndItsConnectionClosed)
{
    const fs::path script = dir_ / "server.py";
    // On the loopback only, and gone after two minutes whatever happens.
    std::ofstream(script) << R"(import http.server, os, sys, threading, time
threading.Timer(120, lambda: os._exit(0)).start()
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_GET(self):
        kind = self.path.strip('/').split('/')[0]
        try:
            self.send_response(200)
            if kind == 'endless':
                self.send_header('Transfer-Encoding', 'chunked'); self.end_headers()
                chunk = b'G' * (1 << 20)
                while True:
                    self.wfile.write(b'%x\r\n' % len(chunk) + chunk + b'\r\n')
            elif kind == 'huge':
                self.send_header('Content-Length', str(10 << 30)); self.end_headers()
                while True:
                    self.wfile.write(b'G' * 4096); self.wfile.flush(); time.sleep(0.05)
            else:
                self.send_header('Content-Length', '1000'); self.end_headers()
                while True:
                    self.wfile.write(b'G'); self.wfile.flush(); time.sleep(1)
        except (BrokenPipeError, ConnectionResetError):
            pass
    def log_message(self, *args): pass
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
s.daemon_threads = True
print(s.server_address[1], flush=True)
s.serve_forever()
)";
    server_.start(QStringLiteral("python3"), {QString::fromStdString(script.string())});
    ASSERT_TRUE(server_.waitForReadyRead(10000));
    const std::string base = "http://127.0.0.1:" + server_.readLine().trimmed().toStdString();

    struct Case {
        const char* name;
        std::string source;
        int32_t type;
        const char* error;  // empty: the user cancels it
    } cases[] = {
        {"endless chunked body", base + "/endless", WEATHER_UPDATE_REQUEST_GRIB, "The forecast is larger than allowed."},
        {"endless chunked status", base + "/endless", WEATHER_UPDATE_REQUEST_STATUS, "The status answer is too long."},
        {"10 GB announced", base + "/huge", WEATHER_UPDATE_REQUEST_GRIB, "The forecast is larger than allowed."},
        {"a byte a second", base + "/drip", WEATHER_UPDATE_REQUEST_GRIB, "The download took longer than 3 s and was stopped."},
        {"a status a byte a second", base + "/drip", WEATHER_UPDATE_REQUEST_STATUS, "The source did not answer within 3 s."},
        {"a byte a second, cancelled", base + "/drip", WEATHER_UPDATE_REQUEST_GRIB, ""},
    };
    const int sockets = OpenSockets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWeatherSourceSettings settings = KitSettings(c.source);
        settings.maxDownloadBytes = 64ull << 20;
        settings.downloadDeadlineMs = settings.statusDeadlineMs = 3000;
        auto update = CreateWeatherUpdate(settings);
        TEvents events;
        uint32_t cookie = 0;
        update->Advise(&events, &cookie);
        update->put_Property(WEATHER_UPDATE_PROPERTY_Grib_FileName, std::string("gribdata.grb"));
        const long resident = ResidentMb();
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(update->Request(c.type), S_OK);
        Pump(100);
        // The window's thread busy for a while: what the source sends meanwhile waits in the socket.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_LT(ResidentMb() - resident, 48);
        if (!events.Ended()) {
            EXPECT_GT(OpenSockets(), sockets);  // the request's connection, counted
        }
        if (*c.error) {
            while (!events.Ended() && clock.elapsed() < 8000) Pump(20);
            ASSERT_TRUE(events.Failed());
            EXPECT_LT(clock.elapsed(), 5000);
            EXPECT_EQ(Text(*update), c.error);
        } else {
            Pump(500);
            EXPECT_EQ(update->Cancel(c.type), S_OK);
        }
        // Its connection is closed, not left to the source.
        clock.restart();
        while (OpenSockets() > sockets && clock.elapsed() < 3000) Pump(20);
        EXPECT_EQ(OpenSockets(), sockets);
        for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_NE(entry.path().extension(), ".part");
        EXPECT_FALSE(fs::exists("gribdata.grb"));
        update->Unadvise(cookie);
    }
}
