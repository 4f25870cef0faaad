// The tides database: folders with and without tide files, harmonic predictions, the demo station.
#include "platform/chartengine/Tides.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/chartengine/tools/TideFileWriter.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>

namespace {

// One cycle takes 360 / 28.9841042, or about 12.42 hours.
constexpr double kM2Speed = 28.9841042;  // degrees per hour

// With phase 0 the tide is highest at the start of the year, at datum + amplitude: an amplitude of
// 2 swings between -1 and 3. zoneOffset is hours times 100, so 300 is three hours and not 300
// minutes.
TideStationData PureM2(const std::string& name, double amplitude, int zoneOffset)
{
    TideStationData s;
    s.name = name;
    s.latitude = 10;
    s.longitude = 20;
    s.datum = 1.0;
    s.zoneOffset = zoneOffset;
    s.constituents = {{"M2", kM2Speed, amplitude, 0}};
    return s;
}

// timegm reads the fields as UTC whatever the machine's own zone is; mktime would shift every
// expected time by that zone. Years count from 1900 and months from 0, so January 2026 becomes 126
// and 0.
int64_t UnixOf(int y, int m, int d, int hour)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hour;
    return static_cast<int64_t>(timegm(&tm));
}

TEST(TidesDatabase, AFolderWithoutTideDataOpensEmpty)
{
    TempFolder temp;
    std::ofstream(temp.Path() / "broken.tcd") << "not a tide file";
    // A truncated copy of a good file and one with a header line libtcd would refuse: libtcd
    // aborts the program on the open after a failed one, so neither may reach it.
    std::string error;
    // The good file goes into a subfolder. Opening the folder above must still find no stations,
    // so this also shows that subfolders are not searched.
    ASSERT_TRUE(WriteTideFile(temp.Path() / "good" / "g.tcd", {DemoTideStation()}, &error)) << error;
    std::string good;
    {
        std::ifstream in(temp.Path() / "good" / "g.tcd", std::ios::binary);
        good.assign((std::istreambuf_iterator<char>(in)), {});
    }
    // Only the last 100 bytes are missing, so the header still reads well and the damage shows
    // only in the length.
    std::ofstream(temp.Path() / "truncated.tcd", std::ios::binary) << good.substr(0, good.size() - 100);
    std::string odd = good;
    // The replacement is as long as the original, 11 characters, so nothing after it moves and the
    // altered header line is the sole difference.
    odd.replace(odd.find("[MAJOR REV]"), 11, "[MAJOR REX]");
    std::ofstream(temp.Path() / "odd.tcd", std::ios::binary) << odd;
    struct Case {
        const char* what;
        std::filesystem::path folder;
        size_t problems;
    };
    for (const Case& c : {Case{"missing folder", temp.Path() / "nowhere", 0}, Case{"empty folder", temp.Path() / "empty", 0},
                          Case{"unreadable files", temp.Path(), 3}}) {
        // Done on each pass, which is harmless as an existing folder is left alone. The folder
        // "nowhere" is never made, and opening it counts as success with no problems.
        std::filesystem::create_directories(temp.Path() / "empty");
        TidesDatabase db;
        EXPECT_EQ(db.Open(c.folder), S_OK) << c.what;
        // Starts at -1 so that a call which forgot to write the count can't pass for an empty
        // database.
        int32_t count = -1;
        EXPECT_EQ(db.GetStationCount(&count), S_OK);
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_EQ(db.Problems().size(), c.problems) << c.what;
        std::shared_ptr<ITidesPort> port;
        EXPECT_EQ(db.GetPort(0, &port), E_INVALIDARG);
    }
    // The good file still opens after the refused ones.
    TidesDatabase db;
    ASSERT_EQ(db.Open(temp.Path() / "good"), S_OK);
    EXPECT_EQ(db.Stations().size(), 1u);
}

TEST(TidesDatabase, PredictsASingleConstituentExactly)
{
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(WriteTideFile(temp.Path() / "m2.tcd", {PureM2("Pure M2", 2.0, 0)}, &error)) << error;
    TidesDatabase db;
    ASSERT_EQ(db.Open(temp.Path()), S_OK);
    double lat = 0, lon = 0;
    std::string name;
    ASSERT_EQ(db.GetStation(0, &lat, &lon, &name), S_OK);
    EXPECT_EQ(name, "Pure M2");
    EXPECT_DOUBLE_EQ(lat, 10);
    EXPECT_DOUBLE_EQ(lon, 20);
    EXPECT_EQ(db.GetStation(1, &lat, &lon, &name), E_INVALIDARG);
    std::shared_ptr<ITidesPort> port;
    ASSERT_EQ(db.GetPort(0, &port), S_OK);
    // height = datum + A cos(speed * hours since the start of the year), node factor 1, argument 0.
    for (double hours : {0.0, 3.0, 6.2103, 12.0, 100.5}) {
        double h = 0;
        // The time is cut to whole seconds: 6.2103 hours is 22357.08 s and becomes 22357, far too
        // small a shift to matter at 1e-4. That moment is half a cycle after high water, so the
        // height is 1 - 2 = -1.
        ASSERT_EQ(port->HeightAt(UnixOf(2026, 1, 1, 0) + static_cast<int64_t>(hours * 3600), &h), S_OK);
        EXPECT_NEAR(h, 1.0 + 2.0 * std::cos(kM2Speed * hours * M_PI / 180), 1e-4) << hours;
    }
    ASSERT_EQ(port->CalculateDay(0.5, {2026, 1, 1}), S_OK);
    int32_t steps = 0;
    port->GetStepCount(&steps);
    // 24 hours at half an hour make 48 intervals, and both midnights are included, hence 49
    // heights.
    EXPECT_EQ(steps, 49);
    double high = 0, low = 0, at = 0;
    int32_t highAt = -1, lowAt = -1;
    ASSERT_EQ(port->GetHighest(&high, &highAt), S_OK);
    ASSERT_EQ(port->GetLowest(&low, &lowAt), S_OK);
    EXPECT_EQ(highAt, 0);  // midnight UTC is a high water of this station
    EXPECT_NEAR(high, 3.0, 1e-4);
    // The tolerance is wider than for the high because the day is sampled. The true low at about
    // 18.63 hours falls between steps; the nearest, at 18.5 hours, gives about -0.996.
    EXPECT_NEAR(low, -1.0, 0.02);
    // Finds the lowest sample from the formula alone, as a check on the index that GetLowest
    // reports. Here it is step 37, at 18.5 hours.
    int32_t expectedLow = 0;
    for (int32_t i = 1; i < 49; ++i)
        if (std::cos(kM2Speed * i * 0.5 * M_PI / 180) < std::cos(kM2Speed * expectedLow * 0.5 * M_PI / 180))
            expectedLow = i;
    EXPECT_EQ(lowAt, expectedLow);
    ASSERT_EQ(port->GetHeight(lowAt, &at), S_OK);
    // The lowest value is one of the stored samples and not a value interpolated between them.
    EXPECT_DOUBLE_EQ(at, low);
    // Valid steps run from 0 to 48, so the count itself is already out of range.
    EXPECT_EQ(port->GetHeight(49, &at), E_INVALIDARG);
    EXPECT_EQ(port->GetHeight(-1, &at), E_INVALIDARG);
    EXPECT_EQ(port->CalculateDay(0, {2026, 1, 1}), E_INVALIDARG);
    EXPECT_EQ(port->CalculateDay(0.5, {2026, 13, 1}), E_INVALIDARG);
}

TEST(TidesDatabase, APortDayStartsAtThePortsMidnight)
{
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(WriteTideFile(temp.Path() / "zone.tcd", {PureM2("East", 1.0, 300)}, &error)) << error;  // UTC+3
    TidesDatabase db;
    ASSERT_EQ(db.Open(temp.Path()), S_OK);
    std::shared_ptr<ITidesPort> port;
    ASSERT_EQ(db.GetPort(0, &port), S_OK);
    double offset = 0;
    ASSERT_EQ(port->GetHourOffset(&offset), S_OK);
    // The port's sign is the reverse of the file's: 300 in the station data comes back as -3
    // hours.
    EXPECT_DOUBLE_EQ(offset, -3.0);  // port time = UTC - offset
    ASSERT_EQ(port->CalculateDay(1.0, {2026, 6, 15}), S_OK);
    double first = 0, expected = 0;
    port->GetHeight(0, &first);
    port->HeightAt(UnixOf(2026, 6, 14, 21), &expected);  // 00:00 at UTC+3
    EXPECT_DOUBLE_EQ(first, expected);
}

TEST(TidesDatabase, APortNamesItsTimeZoneOnlyWhenItIsAPlainZoneName)
{
    struct Case {
        const char* written;
        const char* named;
    };
    // A plain zone name loses its leading colon. Path forms, names with other characters and the
    // bare UTC give an empty name, yet the port still opens.
    const Case cases[] = {{":Europe/Oslo", "Europe/Oslo"}, {":America/St_Johns", "America/St_Johns"}, {":UTC", ""},
                          {"", ""}, {":../../etc/passwd", ""}, {":/etc/localtime", ""}, {":Europe/Oslo;rm", ""}};
    for (const Case& c : cases) {
        // A new folder for each case, so that station 0 is the one just written.
        TempFolder temp;
        TideStationData s = PureM2("Zoned", 1.0, 0);
        s.timeZone = c.written;
        std::string error;
        ASSERT_TRUE(WriteTideFile(temp.Path() / "z.tcd", {s}, &error)) << error;
        TidesDatabase db;
        ASSERT_EQ(db.Open(temp.Path()), S_OK);
        std::shared_ptr<ITidesPort> port;
        ASSERT_EQ(db.GetPort(0, &port), S_OK) << c.written;
        // The question mark tells an empty name that was written apart from an untouched string.
        std::string zone = "?";
        ASSERT_EQ(port->get_TimeZone(&zone), S_OK);
        EXPECT_EQ(zone, c.named) << c.written;
    }
}

TEST(TidesDatabase, TheCallerCanSetThePortsClockForTheDay)
{
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(WriteTideFile(temp.Path() / "m2.tcd", {PureM2("Pure M2", 1.0, 0)}, &error)) << error;
    TidesDatabase db;
    ASSERT_EQ(db.Open(temp.Path()), S_OK);
    std::shared_ptr<ITidesPort> port;
    ASSERT_EQ(db.GetPort(0, &port), S_OK);
    // Set before CalculateDay because the offset decides where the day starts: midnight on 1 July
    // at UTC+2 is 22:00 UTC on 30 June.
    ASSERT_EQ(port->SetHourOffset(-2.0), S_OK);  // UTC+2
    ASSERT_EQ(port->CalculateDay(0.5, {2026, 7, 1}), S_OK);
    double first = 0, expected = 0;
    port->GetHeight(0, &first);
    port->HeightAt(UnixOf(2026, 6, 30, 22), &expected);
    EXPECT_DOUBLE_EQ(first, expected);
    // NaN compares false with everything, so a check that only asked whether the value is below or
    // above a limit would let it in.
    for (double bad : {25.0, -30.0, std::nan("")})
        EXPECT_EQ(port->SetHourOffset(bad), E_INVALIDARG) << bad;
    double offset = 0;
    port->GetHourOffset(&offset);
    // The refused values must leave the earlier offset in place.
    EXPECT_DOUBLE_EQ(offset, -2.0);
    // Another port of the same station starts again from the data's offset.
    std::shared_ptr<ITidesPort> other;
    // The offset belongs to the port object and not to the shared station, so one caller's setting
    // can't reach another's.
    ASSERT_EQ(db.GetPort(0, &other), S_OK);
    other->GetHourOffset(&offset);
    EXPECT_DOUBLE_EQ(offset, 0.0);
}

TEST(TidesDatabase, TheDemoStationLiesAtTheDemoHarbourAndSaysItIsSynthetic)
{
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(WriteTideFile(temp.Path() / "demo.tcd", {DemoTideStation()}, &error)) << error;
    TidesDatabase db;
    ASSERT_EQ(db.Open(temp.Path()), S_OK);
    ASSERT_EQ(db.Stations().size(), 1u);
    EXPECT_NEAR(db.Stations()[0].latitude, DemoPlaces().tideStation.lat, 1e-5);  // the file keeps 1e-5°
    EXPECT_NEAR(db.Stations()[0].longitude, DemoPlaces().tideStation.lon, 1e-5);
    EXPECT_NE(db.Stations()[0].name.find("not for navigation"), std::string::npos);
    std::shared_ptr<ITidesPort> port;
    ASSERT_EQ(db.GetPort(0, &port), S_OK);
    ASSERT_EQ(port->CalculateDay(0.5, {2026, 12, 17}), S_OK);
    double high = 0, low = 0;
    // Both calls also report a step index, which this test doesn't use.
    int32_t i = 0;
    port->GetHighest(&high, &i);
    port->GetLowest(&low, &i);
    EXPECT_GT(high - low, 0.1);
    // The constituents can at most all peak together, so the height stays between 0.3 - 0.33 =
    // -0.03 and 0.3 + 0.33 = 0.63; the 1e-6 allows for rounding.
    EXPECT_LT(high, 0.3 + 0.33 + 1e-6);  // datum + the sum of the amplitudes
    EXPECT_GT(low, 0.3 - 0.33 - 1e-6);
}

TEST(TidesDatabase, ReadsTheInstalledHarmonics)
{
    const std::filesystem::path xtide = "/usr/share/xtide";
    if (!std::filesystem::exists(xtide / "harmonics-dwf-20191229-free.tcd"))
        GTEST_SKIP() << "xtide-data is not installed";
    TidesDatabase db;
    ASSERT_EQ(db.Open(xtide), S_OK);
    EXPECT_TRUE(db.Problems().empty());
    EXPECT_GT(db.Stations().size(), 3000u);
    // Every 97th station is tried to keep the test short; with more than 3000 stations that is
    // still at least 31 ports.
    for (size_t i = 0; i < db.Stations().size(); i += 97) {
        std::shared_ptr<ITidesPort> port;
        ASSERT_EQ(db.GetPort(static_cast<int32_t>(i), &port), S_OK);
        ASSERT_EQ(port->CalculateDay(0.5, {2026, 3, 1}), S_OK);
        double high = 0, low = 0;
        int32_t k = 0;
        port->GetHighest(&high, &k);
        port->GetLowest(&low, &k);
        EXPECT_TRUE(std::isfinite(high) && std::isfinite(low)) << db.Stations()[i].name;
        EXPECT_LT(high - low, 20.0) << db.Stations()[i].name;  // no tide on Earth ranges more
    }
}

}  // namespace
