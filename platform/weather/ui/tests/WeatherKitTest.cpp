// The real weather kit: forecast values through the tool, and updates from a folder and from a
// local HTTP server (status, download, a truncated file, a missing file, a slow server).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/weather/tests/GribFixture.h"
#include "platform/weather/ui/WeatherTools.h"
#include "platform/weather/ui/tests/KitTestSupport.h"

namespace fs = std::filesystem;

namespace {

// QGuiApplication takes argc by reference and needs it and argv for as long as it lives, so they
// are kept at namespace scope and not inside SetUp.
int argc = 1;
char name[] = "weather_kit_test";
char* argv[] = {name, nullptr};

// Collects the status words of a request in the order they come. The low 16 bits of the last word
// tell the end, so a request that fails ends as well; the tests then look at the error bit of that
// same word.
struct TEvents : _ICMWeatherUpdateEvents {
    std::vector<uint32_t> words;
    void Progress(int32_t status, int32_t, int32_t) override { words.push_back(static_cast<uint32_t>(status)); }
    // The check for an empty list must come first, since back() on an empty vector is undefined.
    bool Ended() const { return !words.empty() && (words.back() & 0xFFFF) == 8; }
};

// Gives each test a fresh folder and makes it the current one, so that a bare name such as
// gribdata.grb lands there. The subfolder "source" plays the provider of forecasts, reached either
// as a folder or through the HTTP server.
class WeatherKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A GUI application: the layer tests in this program draw text with it.
        if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
        // The process id keeps programs running at the same time apart; whatever an earlier
        // process with the same id left there is removed first.
        dir_ = fs::temp_directory_path() / ("weather-kit-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "source");
        fs::current_path(dir_);
        // Two messages six hours apart, the later one 600 higher everywhere. Both are linear in
        // latitude and longitude, so linear interpolation between grid points gives the exact
        // value and the tests can work out what to expect by formula.
        TGribMessageFields p0, p6;
        p0.value = [](double lat, double lon) { return 100000.0 + 100 * lat + 10 * lon; };
        p6 = p0;
        p6.stepHours = 6;
        p6.value = [](double lat, double lon) { return 100600.0 + 100 * lat + 10 * lon; };
        // An empty answer means the file was written. A fatal failure in SetUp keeps the test body
        // from running without its forecast.
        ASSERT_EQ(WriteGribFile((dir_ / "source" / "gribdata.grb").string(), {p0, p6}), "");
    }
    void TearDown() override
    {
        // The script serves until it is stopped, and may still be sleeping in a slow answer, so it
        // is killed and not asked to finish.
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(2000);
        }
        // The folder about to be deleted is the current one, so the process moves out of it first.
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir_);
    }
    // Runs the event loop until the request ends or the time is up.
    static void WaitFor(const TEvents& events, int ms)
    {
        // Running out of time is not reported from here; callers check Ended() themselves
        // afterwards.
        QElapsedTimer clock;
        clock.start();
        while (!events.Ended() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Writes a small Python server, starts it on the "source" folder and returns its base address,
    // or an empty string when it prints nothing within ten seconds. The first part of a request's
    // path picks the behaviour: "missing" answers 404, "slow" waits 20 seconds, "truncated"
    // announces the full length but sends half, "spectral" sends spectral.grb whatever name is
    // asked for, and another word such as "good" sends the named file.
    std::string StartServer()
    {
        const fs::path script = dir_ / "server.py";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before Python starts. Port 0 lets the system choose a free port; the script prints
        // it, flushed at once because output to a pipe is otherwise buffered.
        std::ofstream(script) << R"(import http.server, os, sys, time
root = sys.argv[1]
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        kind, _, name = self.path.split('?')[0].strip('/').partition('/')
        path = os.path.join(root, 'spectral.grb' if kind == 'spectral' else os.path.basename(name))
        if kind == 'missing' or not os.path.exists(path):
            self.send_error(404, 'No <b>such</b> forecast'); return
        if kind == 'slow':
            time.sleep(20)
        data = open(path, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data[:len(data) // 2] if kind == 'truncated' else data)
        self.wfile.flush()
    def log_message(self, *args): pass
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)";
        std::ofstream(dir_ / "source" / "status.txt")
            << "forecast=2026-12-17T00:00:00Z\ncyclone=2026-12-16T18:00:00Z\nzone=North Sea;50;-5;62;10;2027-06-30T00:00:00Z\n";
        server_.start(QStringLiteral("python3"), {QString::fromStdString(script.string()), QString::fromStdString((dir_ / "source").string())});
        if (!server_.waitForReadyRead(10000)) return {};
        return "http://127.0.0.1:" + server_.readLine().trimmed().toStdString();
    }
    fs::path dir_;
    QProcess server_;
};

}  // namespace

TEST_F(WeatherKitTest, TheToolGivesThePredictionsOfTheFile)
{
    // The tool is given a bare file name below, so the forecast has to be in the current folder.
    fs::copy_file(dir_ / "source" / "gribdata.grb", dir_ / "gribdata.grb");
    auto tool = CreateWeatherTool(KitSettings());
    ASSERT_EQ(tool->Initialize("gribdata.grb", "cyclone.xml", {0x101}, 30), S_OK);
    ASSERT_TRUE(WaitForReads(*tool));
    std::shared_ptr<ICMWeatherClient> client;
    ASSERT_EQ(tool->CreateClient(&client), S_OK);
    TWeatherVariant count, available, missing;
    client->get_Property(WEATHER_CLIENT_PROPERTY_PredictionsCount, &count);
    EXPECT_EQ(std::get<int32_t>(count), 13);  // six hours in half hours, both ends
    // The property number carries a parameter in its upper 16 bits and the property asked of it in
    // the lower 16.
    tool->get_Property((0x101 << 16) | 10, &available);
    tool->get_Property((0x201 << 16) | 10, &missing);
    EXPECT_EQ(std::get<int32_t>(available), 1);
    EXPECT_EQ(std::get<int32_t>(missing), 0);
    // At 55 N 5 E the first message gives 100000 + 5500 + 50 = 105550, and prediction 12, six
    // hours later, 600 more. Prediction 6 is three hours in, halfway between the messages: 100000
    // + 5250 + 75 = 105325, plus half of 600.
    struct Case {
        int32_t prediction;
        double lat, lon, expected;
    } cases[] = {{0, 55, 5, 105550}, {12, 55, 5, 106150}, {6, 52.5, 7.5, 105325 + 300}};
    for (const Case& c : cases) {
        double v1 = 0, v2 = 0;
        ASSERT_EQ(tool->GetValuesInPoint(0x100, c.prediction, c.lat, c.lon, &v1, &v2, nullptr), S_OK);
        EXPECT_NEAR(v1, c.expected, 0.1) << c.prediction;
    }
    // Predictions run from 0 to 12, so 13 is the first invalid one and an error. A point off the
    // grid is no error: the call succeeds and the value itself says that there is none.
    double v1 = 0, v2 = 0;
    EXPECT_EQ(tool->GetValuesInPoint(0x100, 13, 55, 5, &v1, &v2, nullptr), E_INVALIDARG);
    ASSERT_EQ(tool->GetValuesInPoint(0x100, 0, 70, 5, &v1, &v2, nullptr), S_OK);
    EXPECT_GE(v1, kWeatherKitNoValue);  // outside the grid
    // A damaged file is refused and the old forecast stays.
    std::ofstream("broken.grb") << "GRIB garbage";
    // Initialize accepts the damaged file because its content is read later; the refusal shows in
    // LastError once the reading has ended. A file that does not exist is refused by Initialize
    // itself.
    auto second = CreateWeatherTool(KitSettings());
    EXPECT_EQ(second->Initialize("broken.grb", "cyclone.xml", {}, 30), S_OK);
    ASSERT_TRUE(WaitForReads(*second));
    TWeatherVariant error;
    second->get_Property(WEATHER_TOOL_PROPERTY_LastError, &error);
    EXPECT_NE(std::get<std::string>(error), "");
    EXPECT_EQ(second->Initialize("nothing.grb", "cyclone.xml", {}, 30), E_ABORT);
}

TEST_F(WeatherKitTest, AWindWhoseComponentsShareOneMessageCanBeShown)
{
    // As NCEP's NAM gives it: u and v in one message, 6 and 8 m/s on the Lambert grid's own meridian.
    auto tool = ReadTool(GribTestFile("nam.grb"));
    TWeatherVariant arrows;
    tool->get_Property((WEATHER_PARAM_WIND_ARROWS << 16) | WEATHER_TOOL_PROPERTY_Param_Available, &arrows);
    EXPECT_EQ(std::get<int32_t>(arrows), 1);
    double east = 0, north = 0;
    // For wind the two outputs are the east and north components. On the grid's own meridian its
    // axes point east and north, so 6 and 8 are expected back unturned.
    ASSERT_EQ(tool->GetValuesInPoint(WEATHER_PARAM_WIND, 0, 53.5, 5, &east, &north, nullptr), S_OK);
    EXPECT_NEAR(east, 6, 0.02);
    EXPECT_NEAR(north, 8, 0.02);
}

TEST_F(WeatherKitTest, AFolderSourceOffersItsNewestFileAndADownloadReplacesTheForecast)
{
    auto update = CreateWeatherUpdate(KitSettings((dir_ / "source").string()));
    TEvents events;
    uint32_t cookie = 0;
    ASSERT_EQ(update->Advise(&events, &cookie), S_OK);
    std::string placed;
    std::shared_ptr<const TGribForecast> read;
    // The listener keeps a share of the forecast, so it can still be examined after the callback
    // has returned.
    update->SetDownloadListener([&](const std::string& path, std::shared_ptr<const TGribForecast> forecast) {
        placed = path;
        read = std::move(forecast);
    });

    ASSERT_EQ(update->Request(WEATHER_UPDATE_REQUEST_STATUS), S_OK);
    EXPECT_TRUE(events.words.empty());  // answers come from the event loop
    WaitFor(events, 5000);
    ASSERT_TRUE(events.Ended());
    TWeatherVariant date;
    // No status.txt exists in this test, as StartServer is what writes it, so the date has to come
    // from the forecast file.
    update->get_Property(WEATHER_UPDATE_PROPERTY_Status_GribStartDate, &date);
    EXPECT_NEAR(std::get<double>(date), OleDate(2026, 12, 17, 0, 0), 1e-9);

    // Without this the last word of the status request would still count as an end, and WaitFor
    // would return at once.
    events.words.clear();
    update->put_Property(WEATHER_UPDATE_PROPERTY_Grib_FileName, std::string("gribdata.grb"));
    ASSERT_EQ(update->Request(WEATHER_UPDATE_REQUEST_GRIB), S_OK);
    WaitFor(events, 5000);
    ASSERT_TRUE(events.Ended());
    EXPECT_EQ(events.words.back() & kWeatherUpdateErrorBit, 0u);
    EXPECT_EQ(placed, "gribdata.grb");
    ASSERT_TRUE(read);  // what was read of it, so that the tool need not read it again
    EXPECT_TRUE(read->Has(TGribField::Pressure));
    // Loads the placed file from disk, apart from the forecast handed to the listener, to show
    // that the file itself is whole.
    TGribForecast f;
    EXPECT_TRUE(f.Load("gribdata.grb")) << f.Error();
    EXPECT_EQ(update->Unadvise(cookie), S_OK);
}

// The download is written privately, but the forecast put in place has the mode the umask gives
// any new file, as the forecast it replaces had: others who read the folder can read it still.
TEST_F(WeatherKitTest, ADownloadedForecastHasTheModeOfANewFile)
{
    // The modes expected for these masks are 0644, 0664 and 0640.
    for (const mode_t mask : {022, 002, 027}) {
        SCOPED_TRACE(mask);
        // The download has to create the file anew in each round, so that no mode is left over
        // from the round before.
        fs::remove("gribdata.grb");
        const mode_t before = ::umask(mask);
        auto update = CreateWeatherUpdate(KitSettings((dir_ / "source").string()));
        TEvents events;
        uint32_t cookie = 0;
        ASSERT_EQ(update->Advise(&events, &cookie), S_OK);
        update->put_Property(WEATHER_UPDATE_PROPERTY_Grib_FileName, std::string("gribdata.grb"));
        ASSERT_EQ(update->Request(WEATHER_UPDATE_REQUEST_GRIB), S_OK);
        // The file is written while the event loop runs, so the mask must stay in force until the
        // request has ended.
        WaitFor(events, 10000);
        ::umask(before);
        ASSERT_TRUE(events.Ended());
        EXPECT_EQ(events.words.back() & kWeatherUpdateErrorBit, 0u);
        struct stat st {};
        ASSERT_EQ(::stat("gribdata.grb", &st), 0);
        // Masking with 07777 drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
        update->Unadvise(cookie);
    }
}

// Forecasts come named .grb, .grib, .grb2, .grib2 and .grb1 or .grib1, in either case; a folder
// without one says so, for the status and for a download alike.
TEST_F(WeatherKitTest, AFolderSourceOffersAForecastByEveryUsualNameAndSaysWhenItHoldsNone)
{
    const fs::path folder = dir_ / "updates";
    struct Case {
        const char* name;  // of the forecast in the folder; empty: none
    } cases[] = {{"forecast.grb"}, {"forecast.grib"}, {"gfs.grb2"},     {"gfs.grib2"},
                 {"GFS.GRIB2"},    {"ecmwf.grb1"},    {"ecmwf.Grib1"}, {""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Keeps the folder from being empty in the last case, so that the file's ending, and not
        // its mere presence, decides.
        std::ofstream(folder / "readme.txt") << "forecasts from the ship's satellite link";
        if (*c.name) fs::copy_file(dir_ / "source" / "gribdata.grb", folder / c.name);
        // Removes the download of the previous case; otherwise the check for the file at the end
        // of the loop could pass on an old one.
        fs::remove("gribdata.grb");
        auto update = CreateWeatherUpdate(KitSettings(folder.string()));
        TEvents events;
        uint32_t cookie = 0;
        ASSERT_EQ(update->Advise(&events, &cookie), S_OK);
        update->put_Property(WEATHER_UPDATE_PROPERTY_Grib_FileName, std::string("gribdata.grb"));
        // Both requests go through the same update object. The words are cleared before each, so
        // that the end of the status request is not taken for that of the download.
        for (const int32_t type : {WEATHER_UPDATE_REQUEST_STATUS, WEATHER_UPDATE_REQUEST_GRIB}) {
            SCOPED_TRACE(type);
            events.words.clear();
            ASSERT_EQ(update->Request(type), S_OK);
            WaitFor(events, 10000);
            ASSERT_TRUE(events.Ended());
            TWeatherVariant text;
            update->get_Property(WEATHER_UPDATE_PROPERTY_ErrorText, &text);
            if (*c.name) {
                EXPECT_EQ(events.words.back() & kWeatherUpdateErrorBit, 0u) << std::get<std::string>(text);
            } else {
                EXPECT_NE(events.words.back() & kWeatherUpdateErrorBit, 0u);
                EXPECT_EQ(std::get<std::string>(text), "The update folder " + folder.string() +
                                                           " holds no forecast: no file in it ends in .grb, .grib, "
                                                           ".grb2, .grib2, .grb1 or .grib1.");
            }
        }
        TWeatherVariant date;
        update->get_Property(WEATHER_UPDATE_PROPERTY_Status_GribStartDate, &date);
        EXPECT_NEAR(std::get<double>(date), *c.name ? OleDate(2026, 12, 17, 0, 0) : 36494.0, 1e-9);  // 36494: none
        EXPECT_EQ(fs::exists("gribdata.grb"), *c.name != 0);
        update->Unadvise(cookie);
    }
}

TEST_F(WeatherKitTest, AnHttpSourceGivesStatusAndDownloadsAndRefusesBadAnswers)
{
    const std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    std::ofstream("gribdata.grb") << "the old forecast";  // whatever was there before

    // The server looks a file up when it is asked for it, so a file added after its start is still
    // found.
    fs::copy_file(GribTestFile("spectral.grb"), dir_ / "source" / "spectral.grb");
    // The successful download comes last on purpose: until then the old text file stays in place,
    // and the failing cases can show that they left it alone.
    struct Case {
        const char* name;
        std::string source;
        int32_t type;
        bool ok;
        const char* error = "";  // how the error text begins
    } cases[] = {
        {"status", base + "/good", WEATHER_UPDATE_REQUEST_STATUS, true},
        {"zones", base + "/good", WEATHER_UPDATE_REQUEST_ZONES, true},
        {"missing forecast", base + "/missing", WEATHER_UPDATE_REQUEST_GRIB, false, "The source answered 404"},
        {"truncated forecast", base + "/truncated", WEATHER_UPDATE_REQUEST_GRIB, false, "The download broke off"},
        {"forecast without values at points", base + "/spectral", WEATHER_UPDATE_REQUEST_GRIB, false,
         "The downloaded forecast cannot be shown: its temperature (2t) lies on spherical harmonics, which holds "
         "coefficients, not values at points."},
        {"download", base + "/good", WEATHER_UPDATE_REQUEST_GRIB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto update = CreateWeatherUpdate(KitSettings(c.source));
        TEvents events;
        uint32_t cookie = 0;
        update->Advise(&events, &cookie);
        // Taken anew for each case, to compare with after a failure.
        const auto before = fs::file_size("gribdata.grb");
        ASSERT_EQ(update->Request(c.type), S_OK);
        WaitFor(events, 10000);
        ASSERT_TRUE(events.Ended());
        EXPECT_EQ((events.words.back() & kWeatherUpdateErrorBit) == 0, c.ok);
        TWeatherVariant status, text;
        update->get_Property(WEATHER_UPDATE_PROPERTY_Status, &status);
        EXPECT_EQ(std::get<int32_t>(status), 0);  // idle again either way
        if (!c.ok) {
            update->get_Property(WEATHER_UPDATE_PROPERTY_ErrorText, &text);
            // rfind with position 0 matches at the very start or not at all, so this tests how the
            // text begins and allows more to follow.
            EXPECT_EQ(std::get<std::string>(text).rfind(c.error, 0), 0u) << std::get<std::string>(text);
            EXPECT_EQ(fs::file_size("gribdata.grb"), before);  // the forecast in place is kept
        }
        if (c.type == WEATHER_UPDATE_REQUEST_STATUS) {
            TWeatherVariant date;
            update->get_Property(WEATHER_UPDATE_PROPERTY_Status_GribStartDate, &date);
            EXPECT_NEAR(std::get<double>(date), OleDate(2026, 12, 17, 0, 0), 1e-9);
        }
        if (c.type == WEATHER_UPDATE_REQUEST_ZONES) {
            TWeatherVariant n, zoneName;
            update->get_Property(WEATHER_UPDATE_PROPERTY_Zones_Number, &n);
            update->get_Property(WEATHER_UPDATE_PROPERTY_Zones_Name, &zoneName);
            EXPECT_EQ(std::get<int32_t>(n), 1);
            EXPECT_EQ(std::get<std::string>(zoneName), "North Sea");
        }
    }
    // The old text would not load as a forecast, so this passes only if the last case replaced it.
    // No file name was set in this test, so the download has to arrive under this name by default.
    TGribForecast f;
    EXPECT_TRUE(f.Load("gribdata.grb")) << f.Error();
    // No part files are left behind.
    for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_NE(entry.path().extension(), ".part");
}

// The server sleeps 20 seconds before it sends even the headers, far longer than this test
// watches, so the request is certain to be still open when it is cancelled.
TEST_F(WeatherKitTest, ASlowSourceLeavesTheProgramRunningAndCanBeCancelled)
{
    const std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    auto update = CreateWeatherUpdate(KitSettings(base + "/slow"));
    TEvents events;
    uint32_t cookie = 0;
    update->Advise(&events, &cookie);
    ASSERT_EQ(update->Request(WEATHER_UPDATE_REQUEST_GRIB), S_OK);
    // A 50 ms timer fires about 20 times in the second watched. Asking for 10 leaves room for a
    // busy machine but still fails if the request blocks the loop.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(50);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(ticks, 10);  // the event loop kept running while the source was silent
    EXPECT_FALSE(events.Ended());
    EXPECT_EQ(update->Cancel(WEATHER_UPDATE_REQUEST_GRIB), S_OK);
    TWeatherVariant status;
    // Read without running the event loop again, so Cancel must have made the update idle by the
    // time it returns.
    update->get_Property(WEATHER_UPDATE_PROPERTY_Status, &status);
    EXPECT_EQ(std::get<int32_t>(status), 0);
    // Counted after Cancel has returned, so a word sent during the call itself is allowed; the 300
    // ms that follow must bring no more.
    const size_t heard = events.words.size();
    clock.restart();
    while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(events.words.size(), heard);  // nothing more after the cancel
}
