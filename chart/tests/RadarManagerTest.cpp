// The radar overlay manager over a scripted component: its states and exact texts on every
// failure path, the range table, clutter and trims as sent, the per-scale calibration file read
// beside the program and written to the user's copy, the scale-to-range choice, and the
// new-picture event reaching the status callback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "chart/MapView.h"
#include "chart/RadarManager2.h"
#include "platform/os/IniFile.h"
#include "platform/radar/RpIni.h"

namespace {

// A component whose answers the test scripts: failing operations and properties, values read.
struct Script {
    std::set<std::string> failing;   // "Start", "Stop", "PutOwnPosition", "Draw", "Advise", "get<id>", "put<id>"
    // What the component reports as its running state once started. With 0 it accepts Start and
    // still says that it is not running.
    int32_t running = 1;
    // Metres, matched index by index with the names below in nautical miles: 1/8 of 1852 m is
    // 231.5, and 1.5 miles are 2778.
    std::vector<double> ranges = {231.5, 463, 926, 1389, 2778, 5556, 11112, 22224, 44448, 88896};
    std::vector<std::string> names = {"1/8", "1/4", "1/2", "3/4", "1.5", "3", "6", "12", "24", "48"};
    std::string reason;
    // Accepted property writes in order of arrival; a refused write leaves no trace here.
    std::vector<std::pair<int32_t, TRadarValue>> puts;
    // Only successful calls are counted, so starts > stops means that the component is still
    // started.
    int starts = 0, stops = 0;
    bool destroyed = false;
    // Set by a successful Advise and not cleared by Unadvise, so it may be used only while the
    // manager that passed it is alive.
    IRadarEvents* sink = nullptr;
};

// Works on a reference to the test's Script, so a test can change the answers after the manager
// has taken ownership of the component. The Script must outlive it, since even the destructor
// writes to it.
class ScriptedRadar : public ICMRadar {
public:
    explicit ScriptedRadar(Script& s) : s_(s) {}
    ~ScriptedRadar() override { s_.destroyed = true; }
    HRESULT Start(const void*) override { return Fails("Start") ? E_FAIL : (++s_.starts, S_OK); }
    HRESULT Stop() override { return Fails("Stop") ? E_FAIL : (++s_.stops, S_OK); }
    HRESULT get_Property(int32_t id, TRadarValue* out) override
    {
        // Failure comes before any write to the output, so the caller's value stays as it was.
        if (Fails("get" + std::to_string(id))) return E_FAIL;
        switch (id) {
        case RP_RANGES: *out = s_.ranges; break;
        case RP_RANGENAMES: *out = s_.names; break;
        // Follows the counters: before a start and after the matching stop the answer is 0,
        // whatever the script says.
        case RP_RUNNING: *out = s_.starts > s_.stops ? s_.running : 0; break;
        case RP_FRAMESTATUS: *out = int32_t{6}; break;
        // Three clutter values packed one per byte from the low end: sea 0x05 = 5, rain 0x0A = 10,
        // gain 0x30 = 48.
        case RP_CLUTTER: *out = int32_t{0x300A05}; break;
        case RP_RANGE: *out = 926.0; break;
        case RP_ADJUSTORIENT: *out = 12.0; break;  // a real read as a whole number
        default: *out = int32_t{1}; break;
        }
        return S_OK;
    }
    HRESULT put_Property(int32_t id, const TRadarValue& v) override
    {
        if (Fails("put" + std::to_string(id))) return E_FAIL;
        s_.puts.emplace_back(id, v);
        return S_OK;
    }
    HRESULT GetOwnPosition(double* a, double* b, double* c) override
    {
        *a = 59, *b = 10, *c = 5;
        return S_OK;
    }
    HRESULT PutOwnPosition(double, double, double) override { return Fails("PutOwnPosition") ? E_FAIL : S_OK; }
    HRESULT Draw(const TRadarDC&) override { return Fails("Draw") ? E_FAIL : S_OK; }
    HRESULT Advise(IRadarEvents* sink, TRadarEventPoster) override
    {
        // A refused connection leaves the sink null, which the failure test relies on.
        if (Fails("Advise")) return E_FAIL;
        s_.sink = sink;
        return S_OK;
    }
    HRESULT Unadvise() override { return S_OK; }
    std::string LastErrorText() const override { return s_.reason; }

private:
    bool Fails(const std::string& what) const { return s_.failing.count(what) != 0; }
    Script& s_;
};

int32_t LastStatus = -1;
// Stores the status only if the event is 0 and the text is an empty, non-null string; otherwise
// -99 shows up in the comparison. The return value 42 lets a test see that the manager passes the
// callback's result on.
int32_t RecordStatus(int32_t event, int32_t status, const char* text)
{
    LastStatus = event == 0 && text != nullptr && *text == 0 ? status : -99;
    return 42;
}

// Range.N holds a range name and the scale number it belongs to, counted from 1 like the [ScaleN]
// sections. [Scale2] has no DistanceCorrection, which the calibration test needs for its refusals.
// The last range carries a unit and a space before its number, and must still be read as scale 3.
constexpr const char* kShippedIni =
    "[Radar]\r\nnMaxRange=10\r\nRange.0=1/8,1\r\nRange.1=1/4,1\r\nRange.2=1/2,1\r\nRange.3=3/4,2\r\nRange.4=1.5,2\r\n"
    "Range.5=3,2\r\nRange.6=6,3\r\nRange.7=12,3\r\nRange.8=24,3\r\nRange.9=48 NM, 3\r\n[Server]\r\nnRPScaleMax=3\r\n"
    "[Scale1]\r\nAzimuthCorrection=5\r\nADCStrobDelay=6\r\nDistanceCorrection=7\r\n"
    "[Scale2]\r\nAzimuthCorrection=0\r\nADCStrobDelay=0\r\n"
    "[Scale3]\r\nAzimuthCorrection=0\r\nADCStrobDelay=0\r\nDistanceCorrection=0\r\n";

// Sets up a program folder with a shipped calibration file, a component factory over the shared
// script, and a view that is ready for Init. Managers are created in the tests themselves and are
// gone before TearDown clears the hooks.
class RadarManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's files.
        folder = std::filesystem::temp_directory_path() / ("radar-manager-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "program" / "RPFiles");
        WriteShipped(kShippedIni);
        // Only the program folder exists at this point. The user's folder is merely named, so the
        // first calibration write has to create it.
        SetRpIniFolders(folder / "program", folder / "user");
        // Each call makes a new component over the same script, so a test can create several
        // managers one after another.
        RadarComponentFactory = [this]() -> std::unique_ptr<ICMRadar> { return std::make_unique<ScriptedRadar>(script); };
        // Jobs are stored instead of run, so nothing handed to this hook happens behind a test's
        // back.
        RadarEventPoster = [this](std::function<void()> job) { posted.push_back(std::move(job)); };
        // Init refuses a view with this flag at 0, and it passes the projection and the device
        // transform on to the component, so both must exist before it is called.
        view.Initialised = 1;
        view.Projection = std::make_unique<GeoProjection>();
        view.DeviceTransform = std::make_unique<GeoDeviceTransform>();
    }
    void TearDown() override
    {
        view.Initialised = 0;
        // Both hooks capture this fixture and would point at a dead object if they survived it.
        RadarComponentFactory = nullptr;
        RadarEventPoster = nullptr;
        SetRpIniFolders({}, {});
        std::filesystem::remove_all(folder);
    }
    void WriteShipped(const std::string& text) { std::ofstream(folder / "program" / "RPFiles" / "Rp.ini", std::ios::binary) << text; }
    std::string UserValue(const char* section, const char* key)
    {
        // The default "(none)" tells a missing key from one with an empty value.
        return IniFile(folder / "user" / "RPFiles" / "Rp.ini").ReadString(section, key, "(none)");
    }

    std::filesystem::path folder;
    Script script;
    std::vector<std::function<void()>> posted;
    MapView view;
};

}  // namespace

TEST_F(RadarManagerTest, InitReadsRangesStateAndTrimsAndASecondInitChangesNothing)
{
    RadarManager2 m;
    EXPECT_EQ(m.m_strLastError, "No error (yet).");
    ASSERT_EQ(m.Init(&view), 0) << m.m_strLastError;
    EXPECT_EQ(m.m_nState, 1);
    EXPECT_EQ(m.m_Ranges, script.ranges);
    EXPECT_EQ(m.m_RangeNames, script.names);
    // Taken from the number after the comma in the Range.N lines, one element per range.
    EXPECT_EQ(m.m_ScaleOfRange, (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 3}));
    EXPECT_EQ(m.m_nRPScaleMax, 3);
    // Sea, rain and gain are unpacked from the single value 0x300A05 that the component reports.
    EXPECT_EQ(m.m_nSea, 5);
    EXPECT_EQ(m.m_nRain, 10);
    EXPECT_EQ(m.m_nGain, 48);
    EXPECT_EQ(m.m_dRange, 926.0);
    EXPECT_EQ(m.m_nAdjustOrient, 12);
    EXPECT_EQ(m.m_dLat, 59);
    // The view's projection and viewport went to the component.
    ASSERT_GE(script.puts.size(), 2u);
    // The component receives the addresses of the view's own objects, projection first and
    // viewport second, so these objects must stay alive while it uses them.
    EXPECT_EQ(std::get<const GeoProjection*>(script.puts[0].second), view.Projection.get());
    EXPECT_EQ(std::get<const GeoDeviceTransform*>(script.puts[1].second), view.DeviceTransform.get());

    // The refusal returns 1 but leaves the state at 1, so the manager stays usable. The range
    // table still has 10 entries below, not 20, as nothing was read again.
    EXPECT_EQ(m.Init(&view), 1);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::Init()> Manager already initialized.");
    EXPECT_EQ(m.m_nState, 1);
    EXPECT_EQ(m.m_Ranges.size(), 10u);
}

TEST_F(RadarManagerTest, InitFailuresGiveTheirStateAndTextAndCriticalOnesBlockTheRest)
{
    // One way for Init to fail: arrange breaks a single thing, and state and text are what the
    // manager must show afterwards.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool nullView;
        int32_t state;
        const char* text;
    };
    // The keys "put1", "put2" and "get4" name properties by number: projection, viewport and range
    // table. A null view leaves the state at 0, while the other failures set -1, which blocks
    // later calls.
    const Case cases[] = {
        {"no view", [] {}, true, 0, "<RadarManager::Init()> Specified MapView was NULL."},
        {"view not ready", [this] { view.Initialised = 0; }, false, -1, "<RadarManager::Init()> MapView not initialized."},
        {"no component", [] { RadarComponentFactory = [] { return std::unique_ptr<ICMRadar>(); }; }, false, -1,
         "<RadarManager::Init()> failed to initialize ICMRadar interface."},
        {"sink refused", [this] { script.failing = {"Advise"}; }, false, -1, "<RadarManager::Init()> failed to connect Radar event sink."},
        {"projection refused", [this] { script.failing = {"put1"}; }, false, -1,
         "<RadarManager::SetMapView()> failed to initialize ICMRadar with GeoProjection."},
        {"viewport refused", [this] { script.failing = {"put2"}; }, false, -1,
         "<RadarManager::SetMapView()> failed to initialize ICMRadar with MapViewport."},
        {"no range table", [this] { script.failing = {"get4"}; }, false, -1, "<RadarManager::Init()> failed to retrieve radar ranges."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Script, view and factory are restored before arrange runs, because earlier cases have
        // changed them. Replacing the script is possible only because the previous manager and its
        // component are already gone.
        script = Script{};
        view.Initialised = 1;
        RadarComponentFactory = [this]() -> std::unique_ptr<ICMRadar> { return std::make_unique<ScriptedRadar>(script); };
        c.arrange();
        {
            // Lives in a block of its own so that its destructor has run before the check on
            // script.destroyed.
            RadarManager2 m;
            EXPECT_EQ(m.Init(c.nullView ? nullptr : &view), 1);
            EXPECT_EQ(m.m_nState, c.state);
            EXPECT_EQ(m.m_strLastError, c.text);
            if (c.state == -1) {
                // In state -1 the calls refuse with their own text and keep the state. Even a new
                // Init is turned away until UnInit has been called.
                m.Start(this);
                EXPECT_EQ(m.m_strLastError, "<RadarManager::Start()> RadarManager not initialized.");
                m.SetRange(100);
                EXPECT_EQ(m.m_strLastError, "<RadarManager::SetRange()> RadarManager not initialized.");
                EXPECT_EQ(m.m_nState, -1);
                EXPECT_EQ(m.Init(&view), 1);
                EXPECT_EQ(m.m_strLastError, "<RadarManager::Init> Call UnInit before Init after critical error.");
            }
        }
        // Where the sink was connected before the failure, as with a refused projection, the
        // component must have been destroyed with the manager. Where it never was, there is
        // nothing to check.
        EXPECT_EQ(script.sink == nullptr || script.destroyed, true) << "deleting the manager releases the component";
    }
}

TEST_F(RadarManagerTest, StartAndStopPathsKeepRunningInStepWithTheComponent)
{
    RadarManager2 m;
    ASSERT_EQ(m.Init(&view), 0);
    // A null window is an ordinary error: the state goes to 2, and the later calls in this test
    // still get through. Elsewhere the fixture's address serves as a window handle, as the
    // scripted component ignores its value.
    m.Start(nullptr);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::Start()> Provided hWnd was NULL.");
    EXPECT_EQ(m.m_nState, 2);

    script.failing = {"Start"};
    script.reason = "no radar video on 239.255.0.240:4240";
    m.Start(this);
    // The text is put together from the failed call, its result code in hex (80004005 is E_FAIL)
    // and the component's own reason.
    EXPECT_EQ(m.m_strLastError, "<RadarManager::Start()> ICMRadar->Start failed. (80004005) no radar video on 239.255.0.240:4240");
    EXPECT_EQ(m.m_bRunning, 0);

    script.failing.clear();
    // Start succeeds but the component then reports 0 as its running state, and the manager must
    // believe the report rather than the return code.
    script.running = 0;
    m.Start(this);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::Start()> Could not start radar processor.");
    EXPECT_EQ(m.m_bRunning, 0);
    m.Stop();  // the component did start: take it down again through the manager's own test below
    EXPECT_EQ(m.m_strLastError, "<RadarManager::Stop()> Radar overlay is not running.");

    script.running = 1;
    m.Start(this);  // state 2 blocks nothing
    EXPECT_EQ(m.m_bRunning, 1);
    m.Start(this);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::Start()> Radar overlay already running.");
    // A failed Stop leaves m_bRunning at 1, so the manager does not lose track of a component that
    // still runs and a second Stop can succeed.
    script.failing = {"Stop"};
    m.Stop();
    EXPECT_EQ(m.m_strLastError, "<RadarManager::Stop()> ICMRadar->Stop failed.");
    EXPECT_EQ(m.m_bRunning, 1);
    script.failing.clear();
    m.Stop();
    EXPECT_EQ(m.m_bRunning, 0);
}

TEST_F(RadarManagerTest, UnInitStopsARunningComponentEvenAfterACriticalError)
{
    auto m = std::make_unique<RadarManager2>();
    ASSERT_EQ(m->Init(&view), 0);
    m->Start(this);
    ASSERT_EQ(m->m_bRunning, 1);
    // Set by hand, because state -1 normally makes calls refuse; the clean-up on destruction must
    // not be held back by it.
    m->m_nState = -1;  // a critical failure of a later view binding
    m->SetMapView(nullptr);
    // Counted after SetMapView, so the extra stop found below can come only from destroying the
    // manager.
    const int stopsBefore = script.stops;
    m.reset();
    EXPECT_EQ(script.stops, stopsBefore + 1);
    EXPECT_TRUE(script.destroyed);

    // UnInit keeps the state but the released component is not used again.
    RadarManager2 again;
    // The earlier component was destroyed above, so nothing refers to the old script contents any
    // more. The new manager has no component until Init.
    script = Script{};
    ASSERT_EQ(again.Init(&view), 0);
    // SetRange must be refused after this although no error has occurred, since the component is
    // no longer there.
    again.UnInit();
    again.SetRange(500);
    EXPECT_EQ(again.m_strLastError, "<RadarManager::SetRange()> RadarManager not initialized.");
}

TEST_F(RadarManagerTest, ClutterAndTrimsAreCheckedThenSent)
{
    RadarManager2 m;
    ASSERT_EQ(m.Init(&view), 0);
    // Drops the writes made by Init, so the counts below belong to this test alone.
    script.puts.clear();
    // 100 is just past the upper end, as 99 is accepted below. The check comes before the write,
    // so nothing reaches the component, not even the two valid values.
    m.SetClutter(100, 10, 10);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::SetClutter()> Sea param out of bounds.");
    EXPECT_TRUE(script.puts.empty());
    m.SetClutter(0, 99, 0);
    ASSERT_EQ(script.puts.size(), 1u);
    EXPECT_EQ(script.puts[0].first, RP_CLUTTER);
    // Rain sits in the second byte: 99 is 0x63, which gives 0x006300 with sea and gain at 0.
    EXPECT_EQ(std::get<int32_t>(script.puts[0].second), 0x006300);
    EXPECT_EQ(m.m_nRain, 99);
    m.SetClutter(1, 2, -1);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::SetClutter()> Gain param out of bounds.");

    script.puts.clear();
    // Put back to 1 so that the 2 below is known to come from SetAdjustments.
    m.m_nState = 1;
    // The four values are handled one by one. 200 and 10.0 are not sent, while 1.0 for the range
    // and 0.0 for X are, so a refused value does not hold back the others. The error text is that
    // of the last refusal.
    m.SetAdjustments(200, 1.0, 0.0, 10.0);
    EXPECT_EQ(m.m_nState, 2);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::SetAdjustments()> Illegal dY adjustment specified.");
    ASSERT_EQ(script.puts.size(), 2u);
    EXPECT_EQ(script.puts[0].first, RP_ADJUSTRANGE);
    EXPECT_EQ(script.puts[1].first, RP_ADJUSTPOS_X);
    EXPECT_EQ(m.m_dAdjustRange, 1.0);

    m.SetPalette(2);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::SetPalette()> Illegal pallette value specified.");
    // Assigning the set replaces the previous failures, so each call below meets just the one
    // named before it.
    script.failing = {"put5"};
    m.SetRange(1000);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::SetRange()> ICMRadar->put_Property failed.");
    script.failing = {"PutOwnPosition"};
    m.SetPos(1, 2, 3);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::SetPos()> ICMRadar->PutOwnPosition failed.");
    script.failing = {"Draw"};
    EXPECT_EQ(m.Draw(TRadarDC{}), 1);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::Draw()> ICMRadar->Draw failed.");
}

TEST_F(RadarManagerTest, CalibrationIsReadBesideTheProgramAndWrittenToTheUsersCopy)
{
    RadarManager2 m;
    ASSERT_EQ(m.Init(&view), 0);
    // Scale levels count from 0 in the calls and from 1 in the file: level 0 is [Scale1].
    EXPECT_EQ(m.GetAzimuthCorrection(0), 5);
    EXPECT_EQ(m.GetDistanceCorrection(0), 7);
    struct Case {
        int32_t value;
        const char* written;
    };
    // Values outside 16 bits wrap before they are written: -1 becomes 65535 and 70000 becomes
    // 70000 - 65536 = 4464. Exactly 65536 is written unchanged.
    for (const Case& c : {Case{-1, "65535"}, Case{70000, "4464"}, Case{65536, "65536"}}) {
        EXPECT_EQ(m.SetAzimuthCorrection(0, c.value), 1);
        EXPECT_EQ(UserValue("Scale1", "AzimuthCorrection"), c.written);
    }
    // A negative delay is accepted, but what stands in the file is 0; it does not wrap as the
    // azimuth correction does.
    EXPECT_EQ(m.SetADCStrobDelay(2, -5), 1);
    EXPECT_EQ(UserValue("Scale3", "ADCStrobDelay"), "0");
    // The shipped file is never written; the user's copy is read from now on, other keys kept.
    EXPECT_EQ(IniFile(folder / "program" / "RPFiles" / "Rp.ini").ReadString("Scale1", "AzimuthCorrection", ""), "5");
    // The last value of the loop above, read back from the user's copy. The delay of 6 checked
    // next was never set here, so it must have come over from the shipped file.
    EXPECT_EQ(m.GetAzimuthCorrection(0), 65536);
    EXPECT_EQ(m.GetADCStrobDelay(0), 6);

    struct Refusal {
        std::function<int32_t()> call;
        const char* text;
    };
    // Two kinds of refusal: a level outside 0..2, and a level whose section lacks the key. Level 1
    // is [Scale2], which has no DistanceCorrection.
    const Refusal refusals[] = {
        {[&] { return m.SetDistanceCorrection(1, 3); },
         "<RadarManager::SetDistanceCorrection()> Could not find DistanceCorrection entry for indicated scale level."},
        {[&] { return m.GetDistanceCorrection(1); },
         "<RadarManager::GetDistanceCorrection()> Could not find DistanceCorrection entry for indicated scale level."},
        {[&] { return m.SetAzimuthCorrection(3, 1); }, "<RadarManager::SetAzimuthCorrection()> Scale level does not exist in rp.ini."},
        {[&] { return m.SetAzimuthCorrection(-1, 1); }, "<RadarManager::SetAzimuthCorrection()> Scale level does not exist in rp.ini."},
        {[&] { return m.GetADCStrobDelay(-2); }, "<RadarManager::GetADCStrobDelay()> Scale level does not exist in rp.ini."},
    };
    for (const Refusal& r : refusals) {
        m.m_nState = 1;
        // For a getter 0 can also be a stored value, as in [Scale3], so only the state and the
        // text tell a refusal from a real 0.
        EXPECT_EQ(r.call(), 0);
        EXPECT_EQ(m.m_strLastError, r.text);
        EXPECT_EQ(m.m_nState, 2);
    }
    EXPECT_EQ(UserValue("Scale2", "DistanceCorrection"), "(none)") << "no key is added";
}

TEST_F(RadarManagerTest, ScaleLevelsChooseTheRangeBelowTheirFirstRange)
{
    RadarManager2 m;
    ASSERT_EQ(m.Init(&view), 0);
    // Level 1 is scale 2, whose first range has index 3, so the one below it goes out: ranges[2] =
    // 926. Level 0 has nothing below its first range and sends ranges[0]. Level 2 sends the last
    // range, 88896.
    for (const auto& [level, range] : std::vector<std::pair<int, size_t>>{{0, 0}, {1, 2}, {2, 9}}) {
        script.puts.clear();
        m.SetScale(level);
        ASSERT_EQ(script.puts.size(), 1u) << level;
        EXPECT_EQ(std::get<double>(script.puts[0].second), script.ranges[range]) << level;
    }
    m.SetScale(-1);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::SetScale()> Requested scale level does not exist in rp.ini.");
}

TEST_F(RadarManagerTest, UnreadableScaleTablesFailReadScalesWithoutEndingAnything)
{
    struct Case {
        std::string ini;
        const char* text;
    };
    // The shipped text from "Range.0" to the end; a case puts its own [Radar] head in front of it.
    const std::string tail = std::string(kShippedIni).substr(std::string(kShippedIni).find("Range.0"));
    // In the second case Range.0 stands twice in the file, first without a scale number and then
    // with one, and the expected text shows that the first one counts. The third case cuts out the
    // Range.4 line. The last has no Range lines, yet the complaint is about nRPScaleMax, so that
    // check comes earlier.
    const Case cases[] = {
        {"[Radar]\r\nnMaxRange=9\r\n" + tail, "<RadarManager::ReadScales()> Ranges in rp.ini does not correlate with CMRadar ranges."},
        {"[Radar]\r\nnMaxRange=10\r\nRange.0=1/8\r\n" + tail, "<RadarManager::ReadScales()> Unreadable rp.ini. (Range.0 has no scale number)"},
        {"[Radar]\r\nnMaxRange=10\r\n" + tail.substr(0, tail.find("Range.4")) + tail.substr(tail.find("Range.5")),
         "<RadarManager::ReadScales()> Unreadable rp.ini. (Range.4 has no scale number)"},
        {"[Server]\r\nnRPScaleMax=3\r\n", "<RadarManager::ReadScales()> Unreadable rp.ini. (does not contain nMaxRange entry)"},
        {"", "<RadarManager::ReadScales()> Unreadable rp.ini. (does not contain nMaxRange entry)"},
        {"[Radar]\r\nnMaxRange=10\r\n[Server]\r\nnRPScaleMax=0\r\n", "<RadarManager::ReadScales()> Unreadable rp.ini. (nRPScaleMax is 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteShipped(c.ini);
        RadarManager2 m;
        // Init still succeeds: an unreadable scale table is an ordinary error with state 2, and
        // the ranges read from the component stay usable.
        EXPECT_EQ(m.Init(&view), 0);
        EXPECT_EQ(m.m_nState, 2);
        EXPECT_EQ(m.m_strLastError, c.text);
        // No partial table is left, even where Range.0 to Range.3 were readable before the damaged
        // entry.
        EXPECT_TRUE(m.m_ScaleOfRange.empty());
        // If the scale count was read all the same, level 0 exists as a level but finds no range
        // in the empty table.
        if (m.m_nRPScaleMax > 1) {
            m.SetScale(0);
            EXPECT_EQ(m.m_strLastError, "<RadarManager::SetScale()> Could not find requested scale.");
        }
    }
}

TEST_F(RadarManagerTest, RangeTablesOfDifferentLengthsKeepTheCommonPart)
{
    // Ten ranges now face four names. Both tables must shrink to 4, so that an index valid in one
    // is valid in the other.
    script.names.resize(4);
    RadarManager2 m;
    m.Init(&view);
    EXPECT_EQ(m.m_Ranges.size(), 4u);
    EXPECT_EQ(m.m_RangeNames.size(), 4u);
    EXPECT_EQ(m.m_Ranges[3], script.ranges[3]);
}

TEST_F(RadarManagerTest, NewPictureEventReachesTheCallbackWithTheFrameStatus)
{
    RadarManager2 m;
    ASSERT_EQ(m.Init(&view), 0);
    ASSERT_NE(script.sink, nullptr);
    // An unknown event number is answered with an error code and does not count as a new picture.
    EXPECT_EQ(script.sink->Invoke(7), DISP_E_MEMBERNOTFOUND);
    // No callback has been set by the test yet; the frame status must be fetched and stored
    // regardless.
    EXPECT_EQ(script.sink->Invoke(kRadarNewFrameEvent), S_OK);
    EXPECT_EQ(m.m_nFrameStatus, 6);
    m.m_pCallback = RecordStatus;
    LastStatus = -1;
    EXPECT_EQ(m.CMRadar_OnNewFrame(), 42);
    EXPECT_EQ(LastStatus, 6);
    // 22 is the number of the frame status property. When it cannot be read, the callback is still
    // called, with status 0 in place of the old 6, and its result is still returned.
    script.failing = {"get22"};
    EXPECT_EQ(m.CMRadar_OnNewFrame(), 42);
    EXPECT_EQ(LastStatus, 0);
    EXPECT_EQ(m.m_strLastError, "<RadarManager::CMRadar_OnNewFrame()> ICMRadar->get_Property failed.");
}
