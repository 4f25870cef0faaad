// Tide stations of the chart: port time, the half-hour steps, the station asked for by index, the
// nearest station and its height now, checked against libtcd's own data read directly.
#include "chart/TidePorts.h"

#include <gtest/gtest.h>
#include <tcd.h>

#include <cmath>
#include <ctime>

#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "platform/chartengine/tests/TempFolder.h"
#include "platform/chartengine/tools/TideFileWriter.h"

namespace {

// Uses timegm, so the results do not depend on the machine's time zone. A tm counts years from
// 1900 and months from 0; the seconds stay 0 from the initialiser.
std::time_t Utc(int y, int mo, int d, int h, int mi)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    return timegm(&tm);
}

TEST(TidePortClock, PortTimeKeepsTheMinutesOfItsZoneAndItsOwnDate)
{
    struct Case {
        const char* what;
        std::time_t utc;
        double offset;  // port time = UTC - offset
        TideDate date;
        int32_t minute;
    };
    // The offset is UTC minus port time, so UTC+5:30 is -5.5: 04:40 UTC becomes 10:10, minute 610.
    // The last two rows cross the end of a year and the end of February, so the date has to be
    // carried along with the minutes.
    const Case cases[] = {
        {"UTC", Utc(2026, 3, 1, 10, 10), 0, {2026, 3, 1}, 10 * 60 + 10},
        {"UTC+5:30", Utc(2026, 3, 1, 4, 40), -5.5, {2026, 3, 1}, 10 * 60 + 10},
        {"UTC-3:30", Utc(2026, 3, 1, 13, 40), 3.5, {2026, 3, 1}, 10 * 60 + 10},
        {"UTC+5:45", Utc(2026, 3, 1, 0, 0), -5.75, {2026, 3, 1}, 5 * 60 + 45},
        {"the port is already in tomorrow", Utc(2026, 12, 31, 22, 0), -3, {2027, 1, 1}, 60},
        {"the port is still in yesterday", Utc(2026, 3, 1, 1, 0), 5, {2026, 2, 28}, 20 * 60},
    };
    for (const Case& c : cases) {
        TPortClock clock;
        ASSERT_TRUE(PortClockAt(c.utc, c.offset, &clock)) << c.what;
        EXPECT_EQ(clock.date.year, c.date.year) << c.what;
        EXPECT_EQ(clock.date.month, c.date.month) << c.what;
        EXPECT_EQ(clock.date.day, c.date.day) << c.what;
        EXPECT_EQ(clock.minuteOfDay, c.minute) << c.what;
    }
    TPortClock clock;
    EXPECT_FALSE(PortClockAt(Utc(2026, 3, 1, 0, 0), 30, &clock));
    EXPECT_FALSE(PortClockAt(Utc(2026, 3, 1, 0, 0), std::nan(""), &clock));
}

TEST(TidePortClock, TheReadOutTakesTheBegunHalfHourTheWindowTheNextOne)
{
    struct Case {
        int32_t minute;
        int32_t begun;
        int32_t next;
    };
    // The step begun rounds the minute down to a half hour, the next one rounds it up: 610 lies
    // between 600 and 630, giving 20 and 21. On the half hour itself, as at 630, both give 21.
    for (const Case& c : {Case{0, 0, 0}, Case{10 * 60 + 10, 20, 21}, Case{10 * 60 + 30, 21, 21},
                          Case{10 * 60 + 31, 21, 22}, Case{23 * 60 + 59, 47, 48}}) {
        EXPECT_EQ(TideStepBegun(c.minute), c.begun) << c.minute;
        EXPECT_EQ(TideStepNext(c.minute), c.next) << c.minute;
        EXPECT_LT(TideStepNext(c.minute), kTideDaySteps);  // 24:00 is the day's last step
    }
}

// A single constituent and a datum of 1 keep the height computable by hand. The zone is written as
// HHMM, so 530 is five and a half hours.
TideStationData Station(const std::string& name, double lon, double lat, double amplitude, int zone)
{
    TideStationData s;
    s.name = name;
    s.latitude = lat;
    s.longitude = lon;
    s.datum = 1.0;
    s.zoneOffset = zone;
    s.constituents = {{"M2", 28.9841042, amplitude, 0}};
    return s;
}

// A manager holding only the tides of a folder, as Init fills them.
void LoadTides(MapManager& manager, const std::filesystem::path& folder)
{
    // The position in TidePorts equals the station's index in the database, and tests below go
    // from one to the other by it. An ASSERT here ends only this helper, so SetUp checks the
    // number of ports afterwards.
    manager.TidesDatabase_ = std::make_unique<TidesDatabase>();
    ASSERT_EQ(manager.TidesDatabase_->Open(folder), S_OK);
    int32_t count = 0;
    manager.TidesDatabase_->GetStationCount(&count);
    for (int32_t i = 0; i < count; ++i) {
        double lat = 0, lon = 0;
        std::string name;
        manager.TidesDatabase_->GetStation(i, &lat, &lon, &name);
        // GetStation gives latitude first and in degrees; a port holds longitude first and in the
        // unit of deg2nrm. The two zeros are the screen position, which is known only once a view
        // lists the ports.
        manager.TidePorts.push_back({deg2nrm(lon), deg2nrm(lat), i, 0, 0});
    }
}

// The three stations differ in amplitude, so a height also tells which station it came from. temp
// is declared before manager, so manager is destroyed first, while temp still exists.
class TideStationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // Station 0 is a real station like the others: its index must not mean "no port".
        ASSERT_TRUE(WriteTideFile(temp.Path() / "stations.tcd",
                                  {Station("West", 10, 0, 1.0, 0), Station("East", 12, 0, 2.0, 0),
                                   Station("North", 11, 5, 3.0, 0)},
                                  &error))
            << error;
        LoadTides(manager, temp.Path());
        ASSERT_EQ(manager.TidePorts.size(), 3u);
    }
    // The height the station data stand for: a cosine that peaks at the start of 2026. For
    // amplitude 1 at 10:00 that is 1 + cos(289.84°), about 1.339; at 10:10 it is about 1.417, so a
    // wrong half hour shows clearly.
    double M2Height(double amplitude, std::time_t t)
    {
        const double hours = (t - Utc(2026, 1, 1, 0, 0)) / 3600.0;
        return 1.0 + amplitude * std::cos(28.9841042 * hours * M_PI / 180);
    }
    TempFolder temp;
    MapManager manager;
};

TEST_F(TideStationsTest, NoPortIsMinusOneAndStationZeroIsAPort)
{
    EXPECT_EQ(TMapTidePort{}.portIndex, kNoTidePort);
    std::shared_ptr<ITidesPort> port;
    EXPECT_TRUE(manager.GetTidePort(0, &port));
    ASSERT_NE(port, nullptr);
    std::string name;
    port->get_PortName(&name);
    EXPECT_EQ(name, "West");
    // port still holds West from the call above, so a refused index has to clear it. 3 is one past
    // the last station.
    for (int32_t index : {kNoTidePort, 3, -7}) {
        EXPECT_FALSE(manager.GetTidePort(index, &port)) << index;
        EXPECT_EQ(port, nullptr) << index;
    }
    MapManager empty;
    EXPECT_FALSE(empty.GetTidePort(0, &port));
    int32_t index = 5;
    double height = 0;
    EXPECT_FALSE(empty.GetNearestTide({0, 0}, Utc(2026, 1, 1, 0, 0), &index, &name, &height));
    EXPECT_EQ(index, 5);  // untouched
}

TEST_F(TideStationsTest, TheNearestStationWinsTheLaterOneOnEqualDistances)
{
    const std::time_t at = Utc(2026, 1, 1, 10, 10);
    struct Case {
        double lon, lat;
        int32_t index;
        const char* name;
        double amplitude;
    };
    // The last row is 1° from both West and East, and the later one wins. The third row lies 1°
    // from North and about 4° from the others.
    for (const Case& c : {Case{10.2, 0.1, 0, "West", 1.0}, Case{11.9, -0.3, 1, "East", 2.0},
                          Case{11.0, 4.0, 2, "North", 3.0}, Case{11.0, 0.0, 1, "East", 2.0}}) {
        int32_t index = -1;
        std::string name;
        double height = 0;
        ASSERT_TRUE(manager.GetNearestTide({deg2nrm(c.lon), deg2nrm(c.lat)}, at, &index, &name, &height)) << c.name;
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(name, c.name);
        // The half hour that has begun: 10:00, not the 10:10 of the clock nor the 10:30 ahead.
        EXPECT_NEAR(height, M2Height(c.amplitude, Utc(2026, 1, 1, 10, 0)), 1e-4) << c.name;
    }
}

TEST_F(TideStationsTest, ThePortsDayIsTakenAtItsOwnDateAcrossMidnight)
{
    std::string error;
    TempFolder east;
    // UTC+5:30: at 20:10 UTC on 1 March it is 01:40 on 2 March at the port.
    ASSERT_TRUE(WriteTideFile(east.Path() / "east.tcd", {Station("Zone", 80, 10, 2.0, 530)}, &error)) << error;
    MapManager m;
    LoadTides(m, east.Path());
    int32_t index = -1;
    std::string name;
    double height = 0;
    // Joining the port's 01:30 to the UTC date would give 20:00 UTC on 28 February, a day early.
    // In 24 hours the constituent turns by 695.6°, which is 24.4° short of two full turns, so the
    // height would differ.
    ASSERT_TRUE(m.GetNearestTide({deg2nrm(80), deg2nrm(10)}, Utc(2026, 3, 1, 20, 10), &index, &name, &height));
    // The port's 01:30 of 2 March is 20:00 UTC on 1 March.
    const double hours = (Utc(2026, 3, 1, 20, 0) - Utc(2026, 1, 1, 0, 0)) / 3600.0;
    EXPECT_NEAR(height, 1.0 + 2.0 * std::cos(28.9841042 * hours * M_PI / 180), 1e-3);
}

TEST(TidePortsInView, StationsOnTheEdgeAreListedThoseBeyondOrOnTheFarSideNot)
{
    MapView view;
    view.Projection = std::make_unique<GeoProjection>();
    view.DeviceTransform = std::make_unique<GeoDeviceTransform>();
    view.Projection->GetParams(&view.ViewParams);
    const GeoPoint centre{deg2nrm(10.6), deg2nrm(59.1)};
    view.SetCenter(&centre);
    ASSERT_TRUE(view.SetScale(50000));
    const GeoPoint east{deg2nrm(10.62), deg2nrm(59.1)};
    // A view exactly as wide as twice the station's distance from the centre puts it on the edge.
    ScreenPoint s;
    // In a view 1000 wide the centre falls on column 500, so dx is the station's distance from it.
    // A view 2 * dx wide moves the centre to dx and the station to 2 * dx, the right edge.
    ASSERT_EQ(view.GeoToScreen({0, 0, 1000, 601}, east, &s), 1);
    const int32_t dx = s.x - 500;
    ASSERT_GT(dx, 10);
    const PixelRect rect{0, 0, 2 * dx, 601};
    ASSERT_EQ(view.GeoToScreen(rect, east, &s), 1);
    ASSERT_EQ(s.x, rect.right);

    MapManager manager;
    manager.TidePorts = {
        {centre.x, centre.y, 0, 0, 0},                        // the middle
        {deg2nrm(10.6205), deg2nrm(59.1), 1, 0, 0},           // a little beyond the edge
        {east.x, east.y, 2, 0, 0},                            // on the edge
        {deg2nrm(10.6 - 180), deg2nrm(-59.1), 3, 0, 0},       // the far side of the world
        {centre.x, deg2nrm(59.1 + 0.003), 4, 0, 0},           // above the middle, still in view
    };
    std::vector<TMapTidePort> listed;
    ASSERT_TRUE(manager.ListTidePorts(&view, rect, &listed));
    // The listed ports keep the order of TidePorts and their own portIndex, so the second one
    // listed is port 2, not 1. On the screen y grows downward, so the port to the north lies above
    // row 300.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].portIndex, 0);
    EXPECT_EQ(listed[0].screenX, dx);
    EXPECT_EQ(listed[0].screenY, 300);
    EXPECT_EQ(listed[1].portIndex, 2);
    EXPECT_EQ(listed[1].screenX, rect.right);
    EXPECT_EQ(listed[2].portIndex, 4);
    EXPECT_LT(listed[2].screenY, 300);

    // A null view empties the list as well, so a caller does not go on with the ports of an
    // earlier view.
    EXPECT_FALSE(manager.ListTidePorts(nullptr, rect, &listed));
    EXPECT_TRUE(listed.empty());
    MapManager none;
    EXPECT_FALSE(none.ListTidePorts(&view, rect, &listed));
}

// libtcd's data read directly, and the tide summed here from its constituents: a second road to
// the height the read-out shows. NAN for a station that is not a reference tide station.
double HeightFromLibtcd(const std::filesystem::path& file, int32_t record, std::time_t utc, bool* zoned)
{
    // open_tide_db takes a non-const char*, hence the copy. libtcd works on one open database for
    // the whole process, so both returns after a successful open close it first.
    std::string name = file.string();
    if (!open_tide_db(name.data())) return NAN;
    TIDE_RECORD rec;
    if (read_tide_record(record, &rec) < 0 || rec.header.record_type != REFERENCE_STATION) {
        close_tide_db();
        return NAN;
    }
    const DB_HEADER_PUBLIC header = get_tide_db_header();
    std::tm tm{};
    gmtime_r(&utc, &tm);
    const int year = tm.tm_year + 1900;
    // Node factors and equilibrium arguments are tabulated by year from start_year, which is why
    // the hours below count from 1 January of the same year.
    const int y = year - header.start_year;
    // The constituents' phases are given for the station's meridian ("HHMM", west negative).
    const int zone = rec.zone_offset;
    *zoned = zone != 0;
    // Division and remainder both keep the sign: -330 gives -3 and -30, so -3.5 hours.
    const double zoneHours = (zone / 100) + (zone % 100) / 60.0;
    const double hours = (utc - Utc(year, 1, 1, 0, 0)) / 3600.0 + zoneHours;
    const std::string units = get_level_units(rec.level_units);
    // An unknown unit makes the factor NAN and the result with it, so the caller skips the station
    // like a subordinate one.
    const double toMetres = units == "feet" ? 0.3048 : units == "meters" ? 1.0 : NAN;
    double h = rec.datum_offset;
    for (uint32_t c = 0; c < header.constituents; ++c) {
        if (rec.amplitude[c] == 0) continue;
        h += rec.amplitude[c] * get_node_factors(c)[y] *
             std::cos((get_speed(c) * hours + get_equilibriums(c)[y] - rec.epoch[c]) * M_PI / 180);
    }
    close_tide_db();
    return h * toMetres;
}

TEST(TideStationsOfTheInstalledHarmonics, TheHeightNowIsLibtcdsHeightAtTheBegunHalfHour)
{
    const std::filesystem::path folder = "/usr/share/xtide";
    const std::filesystem::path file = folder / "harmonics-dwf-20191229-free.tcd";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "xtide-data is not installed";
    MapManager manager;
    LoadTides(manager, folder);
    const auto& stations = dynamic_cast<TidesDatabase&>(*manager.TidesDatabase_).Stations();
    int checked = 0;
    // 37 and 48 share no factor, so successive stations get different half hours. Station 37 gets
    // 18:30 plus 17 minutes, 18:47, well inside a half hour.
    for (size_t i = 0; i < stations.size() && checked < 8; i += 37) {
        const std::time_t now = Utc(2026, 7, 14, 0, 0) + static_cast<std::time_t>(i % 48) * 1800 + 17 * 60;
        int32_t index = -1;
        std::string name;
        double height = 0;
        const GeoPoint at{manager.TidePorts[i].longitude, manager.TidePorts[i].latitude};
        if (!manager.GetNearestTide(at, now, &index, &name, &height)) continue;
        if (index != static_cast<int32_t>(i)) continue;  // another station on the same spot
        std::shared_ptr<ITidesPort> port;
        ASSERT_TRUE(manager.GetTidePort(index, &port));
        double offset = 0;
        port->GetHourOffset(&offset);
        TPortClock clock;
        ASSERT_TRUE(PortClockAt(now, offset, &clock));
        // The half hour begins on the port's clock, which in a zone such as 5:45 is not where it
        // begins in UTC. The seconds of now are zero, so taking off the minutes lands exactly on
        // the step.
        const std::time_t step = now - (clock.minuteOfDay % 30) * 60;
        bool zoned = false;
        const double expected = HeightFromLibtcd(stations[i].file, stations[i].record, step, &zoned);
        if (std::isnan(expected)) continue;  // a subordinate station: corrections, not constants
        EXPECT_NEAR(height, expected, 0.005) << name << (zoned ? " (own meridian)" : " (Greenwich)");
        ++checked;
    }
    // The continues above drop stations quietly; without this count the test could pass after
    // comparing none.
    EXPECT_EQ(checked, 8);
}

}  // namespace
