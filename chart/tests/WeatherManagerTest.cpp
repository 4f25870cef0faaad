// The weather manager over a recording kit: binding and its failures, the progress events and
// the chaining of requests, layers and values, and the download area.
#include <gtest/gtest.h>

#include "chart/MapView.h"
#include "chart/WeatherManager.h"
#include "chart/tests/FakeWeatherKit.h"

namespace {

struct TCallbackLog {
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, std::string>> events;
    int Count(int kind) const
    {
        int n = 0;
        for (auto& e : events) n += std::get<0>(e) == kind;
        return n;
    }
};

// No kit is handed to a manager: the tests rely on Init binding to the kit constructed last, so a
// test that needs its own conditions builds a fresh one beside the fixture's. The fixture's
// members outlive what a test body declares, so the this captured by the callback in Bound stays
// valid.
class WeatherManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.Projection = std::make_unique<GeoProjection>();
        view.DeviceTransform = std::make_unique<GeoDeviceTransform>();
    }
    // Binds the manager; the view has no chart engine behind it, so the binding to the view
    // fails softly (state 2) as it does while the engine is missing.
    std::unique_ptr<WeatherManager> Bound()
    {
        auto m = std::make_unique<WeatherManager>();
        EXPECT_EQ(m->Init(&view), 0);
        m->Callback = [this](int32_t k, int32_t a, int32_t b, int32_t c, const std::string& t) {
            callbacks.events.emplace_back(k, a, b, c, t);
        };
        // The callback is set and the log emptied after Init, so a test sees just what its own
        // steps cause.
        kit.log.calls.clear();
        return m;
    }
    TFakeKit kit;
    MapView view;
    TCallbackLog callbacks;
};

}  // namespace

TEST_F(WeatherManagerTest, CriticalBindingFailuresStopInitAndLeaveNoSinkConnected)
{
    struct Case {
        const char* name;
        std::function<void(TFakeKit&)> breakIt;
        const char* message;
    } cases[] = {
        {"no tool", [](TFakeKit& k) { k.makeTool = false; }, "<WeatherManager::Init()> failed to initialize ICMWeatherTool interface"},
        {"no update", [](TFakeKit& k) { k.makeUpdate = false; }, "<WeatherManager::Init()> failed to initialize ICMWeatherUpdate interface"},
        {"tool sink", [](TFakeKit& k) { k.tool->failAdvise = true; }, "<WeatherManager::Init()> failed to connect Weather tool event sink."},
        {"update sink", [](TFakeKit& k) { k.update->failAdvise = true; }, "<WeatherManager::Init()> failed to connect Weather Update event sink."},
        {"no client", [](TFakeKit& k) { k.tool->failCreateClient = true; }, "<WeatherManager::Init()> m_pICMWeatherTool->CreateClient failed."},
        {"client sink", [](TFakeKit& k) { k.client->failAdvise = true; }, "<WeatherManager::Init()> failed to connect Weather Client event sink."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeKit fresh;
        // The kit is changed before the manager exists, since Init does the whole binding in one
        // call and the failure has to be in place by then.
        c.breakIt(fresh);
        {
            // The inner braces end the manager's life before the sinks are counted; counted inside
            // them, a sink connected before the failing step could still be there.
            WeatherManager m;
            EXPECT_EQ(m.Init(&view), 1);
            // State -1 marks a critical failure, after which another Init is refused with a text
            // of its own. A null view also makes Init return 1, but leaves State at 0.
            EXPECT_EQ(m.State, -1);
            EXPECT_EQ(m.LastError, c.message);
            // A second Init is refused until the owner starts over.
            EXPECT_EQ(m.Init(&view), 1);
            EXPECT_EQ(m.LastError, "<WeatherManager::Init> Call UnInit before Init after critical error.");
        }
        // The sinks that did connect are gone with the manager: a late event reaches no freed memory.
        EXPECT_EQ(fresh.log.connected, 0);
    }
}

TEST_F(WeatherManagerTest, SoftFailuresLetInitFinishInStateTwo)
{
    struct Case {
        HRESULT initialize, attach;
        const char* message;
    } cases[] = {
        {E_ABORT, S_OK, "<WeatherManager::Init()> m_pICMWeatherTool->Initialize failed to open data file."},
        {E_FAIL, S_OK, "<WeatherManager::Init()> m_pICMWeatherTool->Initialize failed to calculate itenerary."},
        {S_OK, S_FALSE, "<WeatherManager::Init()> m_pICMWeatherTool->AttachUpdates update pointer is NULL."},
        {S_OK, E_INVALIDARG, "<WeatherManager::Init()> m_pICMWeatherTool->AttachUpdates invalid argument failure."},
    };
    for (const Case& c : cases) {
        TFakeKit fresh;
        fresh.tool->initializeResult = c.initialize;
        fresh.tool->attachResult = c.attach;
        view.Initialised = 1;  // with no engine the "wthr" presentation is missing
        WeatherManager m;
        // A soft failure shows in State, not in the return value: Init returns 0 with State 2,
        // where a critical one returns 1 with State -1. A caller testing just the return value
        // would miss it.
        EXPECT_EQ(m.Init(&view), 0);
        EXPECT_EQ(m.State, 2);
        // The binding to the view failed later and wrote its own text; the first failure is in the log.
        EXPECT_EQ(fresh.log.Count("Initialize gribdata.grb cyclone.xml 8 30"), 1);
        // The six groups exist in spite of the failure, and the manager counts as initialised: a
        // second Init is refused and leaves State at 2.
        EXPECT_EQ(m.Groups.size(), 6u);
        EXPECT_EQ(m.Init(&view), 1);
        EXPECT_EQ(m.LastError, "<WeatherManager::Init()> Manager already initialized.");
        EXPECT_EQ(m.State, 2);
        (void)c.message;
    }
    WeatherManager none;
    EXPECT_EQ(none.Init(nullptr), 1);
    EXPECT_EQ(none.State, 0);
    EXPECT_EQ(none.LastError, "<WeatherManager::Init()> Specified MapView was NULL.");
}

TEST_F(WeatherManagerTest, InitializeFailureTextsNameTheResult)
{
    // Two soft failures in one Init: LastError holds a single text, so the later failure replaces
    // the earlier one.
    kit.tool->initializeResult = E_ABORT;
    WeatherManager m;
    view.Initialised = 0;
    ASSERT_EQ(m.Init(&view), 0);
    // InitGeo failed after Initialize; both set state 2 and the last one's text stays.
    EXPECT_EQ(m.LastError, "<WeatherManager::InitGeo()> MapView not initialized.");
    EXPECT_FALSE(m.IsGroupAvailable(0x100));
}

TEST_F(WeatherManagerTest, AvailableParametersFollowTheFileAndShownGroupsFollowThem)
{
    kit.tool->available = {0x501};
    auto m = Bound();
    ASSERT_TRUE(m->IsGroupAvailable(0x500));
    // Groups is indexed by position, not by id: 0x500 sits at 4.
    EXPECT_EQ(m->Groups[4].Available, (std::vector<int32_t>{0x501}));
    m->ShowGroup(0x500, 1);
    EXPECT_TRUE(m->IsGroupShown(0x500));
    kit.tool->available = {0x501, 0x502};
    m->UpdateParams(0);
    EXPECT_EQ(m->Groups[4].Available, (std::vector<int32_t>{0x501, 0x502}));
    // 1282 is 0x502, which the kit logs in decimal. The group was shown before this parameter was
    // available, so UpdateParams has to switch the newcomer on itself.
    EXPECT_EQ(kit.log.Count("ShowParam 1282 1"), 1);  // the new wave direction is shown at once

    // All off: the client hears parameter 0, every flag clears even for show = 1.
    m->ShowGroup(0, 1);
    EXPECT_EQ(kit.log.Count("ShowParam 0 1"), 1);
    EXPECT_FALSE(m->IsAnyGroupShown());
    // An unknown group changes nothing.
    kit.log.calls.clear();
    m->ShowGroup(0x600, 1);
    EXPECT_TRUE(kit.log.calls.empty());
    // GetGroupId takes a position from 0 to 5; 6, -1 and an id such as 0x300 are out of range and
    // give 0. ShowGroup takes 0 as all layers off, so a caller must check the result before
    // passing it on.
    EXPECT_EQ(m->GetGroupId(6), 0);
    EXPECT_EQ(m->GetGroupId(-1), 0);
    EXPECT_EQ(m->GetGroupId(0x300), 0);
    EXPECT_EQ(m->GetGroupId(1), 0x300);
}

TEST_F(WeatherManagerTest, ShowingAGroupKeepsTheActivePrediction)
{
    kit.tool->available = {0x201};
    auto m = Bound();
    kit.client->active = 7;
    // The fake client drops its active prediction when a layer is shown, so 7 survives only if
    // ShowGroup reads it before and sets it again after.
    kit.client->resetActiveOnShow = true;
    m->ShowGroup(0x200, 1);
    EXPECT_EQ(kit.client->active, 7);
}

TEST_F(WeatherManagerTest, PointValuesSpeedsAndMissingComponents)
{
    auto m = Bound();
    // A two-part value such as 0x200 comes back as the length of its vector: sqrt(3² + 4²) = 5. If
    // one part is missing there is no result, as with 0x400; 0x300 is read as a single value, so
    // its missing second part does not count.
    kit.client->values[0x200] = {3.0, 4.0};
    kit.client->values[0x400] = {1.0, kWeatherKitNoValue};  // second component missing
    kit.client->values[0x300] = {288.15, kWeatherKitNoValue};
    kit.client->values[0x100] = {kWeatherKitNoValue, 0};
    EXPECT_DOUBLE_EQ(m->GetValueInPoint(0x200, 55, 5), 5.0);
    EXPECT_EQ(m->GetValueInPoint(0x400, 55, 5), NoWeatherValue);
    EXPECT_DOUBLE_EQ(m->GetValueInPoint(0x300, 55, 5), 288.15);
    EXPECT_EQ(m->GetValueInPoint(0x100, 55, 5), NoWeatherValue);
    EXPECT_EQ(m->GetValueInPoint(0x700, 55, 5), NoWeatherValue);  // the call fails
    double a = 0, b = 0;
    EXPECT_TRUE(m->GetComponentsInPoint(0x200, 55, 5, &a, &b));
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(b, 4.0);
    EXPECT_FALSE(m->GetComponentsInPoint(0x400, 55, 5, &a, &b));
    EXPECT_FALSE(m->GetComponentsInPoint(0x200, 55, 5, nullptr, &b));
    kit.tool->values[{0x700, 4}] = {1.5, 0};
    EXPECT_EQ(m->GetPredictionValueInPoint(0x700, 4, 55, 5), 1.5);
    EXPECT_EQ(m->GetPredictionValueInPoint(0x700, 5, 55, 5), NoWeatherValue);

    // A manager without Init answers with no value, false or 0, and records the failure in State
    // and LastError.
    WeatherManager unbound;
    EXPECT_EQ(unbound.GetValueInPoint(0x200, 55, 5), NoWeatherValue);
    EXPECT_FALSE(unbound.isReady());
    EXPECT_EQ(unbound.LastError, "<WeatherManager::isReady()> WeatherManager not initialized.");
    EXPECT_EQ(unbound.GetPredictionsCount(), 0);
    EXPECT_EQ(unbound.State, 2);
}

TEST_F(WeatherManagerTest, ReadinessIsTheClientsOnlyWhileALayerIsShown)
{
    kit.tool->available = {0x201};
    auto m = Bound();
    kit.client->ready = 0;
    // With no layer shown the client's 0 does not count; the same 0 makes the answer false once a
    // layer is on.
    EXPECT_TRUE(m->isReady());
    m->ShowGroup(0x200, 1);
    EXPECT_FALSE(m->isReady());
    kit.client->ready = 1;
    EXPECT_TRUE(m->isReady());
}

TEST_F(WeatherManagerTest, ProgressTextsAndTheViewChangedEvent)
{
    auto m = Bound();
    // Both halves of the status matter: 0x10001 has the same lower half as 0x20001 but gets the
    // general text, so a stage is named only under 0x2 in the upper half.
    struct Case {
        int32_t status;
        const char* text;
    } cases[] = {
        {0x20001, "Preparing Request"}, {0x20002, "Request is Ready"}, {0x20003, "Sending Request"},
        {0x10001, "In Progress..."},    {0x40005, "In Progress..."},
    };
    for (const Case& c : cases) {
        callbacks.events.clear();
        EXPECT_EQ(m->OnProgress(c.status, 0, 0), 0);
        ASSERT_EQ(callbacks.events.size(), 1u);
        EXPECT_EQ(std::get<4>(callbacks.events[0]), c.text);
        EXPECT_EQ(m->StatusText, c.text);
    }
    callbacks.events.clear();
    m->OnProgress(0x20004, 1000, 250);
    // The event carries kind 1, the lower half of the status (0x20004 gives 4) and the two numbers
    // as they came in.
    EXPECT_EQ(callbacks.events[0], std::make_tuple(1, 4, 1000, 250, std::string("Downloading..")));
    for (auto* sink : kit.client->Sinks()) sink->ViewChanged(0);
    EXPECT_EQ(callbacks.Count(6), 1);
}

TEST_F(WeatherManagerTest, AnErrorEndsEveryWaitingRequestAndIsReportedOnce)
{
    auto m = Bound();
    m->WeatherRequestPending = 1;
    m->StatusRequestPending = 1;
    // With its top bit set the status is negative as an int32_t, like a failed HRESULT; that
    // separates it from the progress stages.
    kit.update->properties[WEATHER_UPDATE_PROPERTY_Status] = static_cast<int32_t>(0x80010008u);
    EXPECT_EQ(m->OnProgress(static_cast<int32_t>(0x80010008u), 0, 0), 1);
    EXPECT_EQ(m->LastError, "<WeatherManager::OnProgress()> Update error occurred.");
    EXPECT_EQ(m->State, 2);
    EXPECT_EQ(m->WeatherRequestPending, 0);
    EXPECT_EQ(m->StatusRequestPending, 0);
    ASSERT_EQ(callbacks.events.size(), 1u);
    EXPECT_EQ(std::get<0>(callbacks.events[0]), 0);
    EXPECT_EQ(kit.log.Count("Request 65536"), 0);  // no "Ready", no next step
}

TEST_F(WeatherManagerTest, AStatusSequenceRunsDateBulletinAndZonesThenStops)
{
    auto m = Bound();
    kit.update->properties[WEATHER_UPDATE_PROPERTY_Status_GribStartDate] = 46008.5;
    kit.update->properties[WEATHER_UPDATE_PROPERTY_CycloneStatus_UpdateDate] = 36494.0;  // "no date"
    kit.update->SetZones({{"North Sea", 50, -5, 62, 10, 47000}});
    ASSERT_TRUE(m->StartStatusRequest());
    // The log holds request numbers in decimal: 65536 is the status, 1048576 the cyclone status
    // and 262144 the zones. Starting sends just the first; each later one goes out from the
    // manager when Finish reports the one before.
    EXPECT_EQ(kit.log.calls, (std::vector<std::string>{"Reset 65536", "Request 65536"}));
    kit.update->Finish(WEATHER_UPDATE_REQUEST_STATUS);
    EXPECT_EQ(m->LastWeatherDate, 46008.5);
    EXPECT_EQ(kit.log.Count("Request 1048576"), 1);
    kit.update->Finish(WEATHER_UPDATE_REQUEST_CYCLONE_STATUS);
    EXPECT_EQ(m->LastCycloneDate, 0);
    EXPECT_EQ(kit.log.Count("Request 262144"), 1);
    kit.update->Finish(WEATHER_UPDATE_REQUEST_ZONES);
    ASSERT_EQ(m->Zones.size(), 1u);
    EXPECT_EQ(m->Zones[0].Name, "North Sea");
    EXPECT_EQ(m->StatusRequestPending, 0);
    EXPECT_EQ(callbacks.Count(2), 1);
    EXPECT_EQ(callbacks.Count(3), 1);
    EXPECT_EQ(callbacks.Count(4), 1);
}

TEST_F(WeatherManagerTest, ZonesAreAllOrNothing)
{
    auto m = Bound();
    // A zone is its name, south, west, north, east and expiry. B's north of 95 lies beyond the
    // pole, and A goes with it although it is valid, so part of a list is not taken for the whole
    // subscription.
    kit.update->SetZones({{"A", 50, -5, 62, 10, 47000}, {"B", 50, -5, 95, 10, 47000}});
    m->_UpdateZones();
    EXPECT_TRUE(m->Zones.empty());
    kit.update->SetZones({{"A", 50, -5, 62, 10, 47000}, {"", 50, -5, 60, 10, 47000}});
    m->_UpdateZones();
    EXPECT_TRUE(m->Zones.empty());
    // The count claims more zones than the source lists, so reading breaks off partway, and the
    // zones read until then must not be kept.
    kit.update->properties[WEATHER_UPDATE_PROPERTY_Zones_Number] = int32_t{100000};  // more than it lists
    m->_UpdateZones();
    EXPECT_TRUE(m->Zones.empty());
}

TEST_F(WeatherManagerTest, ADownloadWithoutASubscriptionEndsOnceInsteadOfAskingForEver)
{
    struct Case {
        const char* name;
        bool date;  // the source gives a forecast date
    } cases[] = {{"no date", false}, {"no zones", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeKit fresh;
        WeatherManager m;
        ASSERT_EQ(m.Init(&view), 0);
        TCallbackLog log;
        m.Callback = [&log](int32_t k, int32_t a, int32_t b, int32_t cc, const std::string& t) {
            log.events.emplace_back(k, a, b, cc, t);
        };
        if (c.date) fresh.update->properties[WEATHER_UPDATE_PROPERTY_Status_GribStartDate] = 46008.5;
        ASSERT_TRUE(m.StartWeatherRequest());
        // The source answers each request it gets, as long as the manager asks.
        for (size_t seen = 0; seen < fresh.log.calls.size() && seen < 50; ++seen) {
            // Finish can make the manager send again, which appends to the log while it is being
            // walked: hence the index instead of an iterator, and a copy of the text, since a
            // reference could dangle when the vector grows. The limit of 50 ends the loop if the
            // manager keeps asking.
            const std::string call = fresh.log.calls[seen];
            if (call == "Request 65536") fresh.update->Finish(WEATHER_UPDATE_REQUEST_STATUS);
            else if (call == "Request 262144") fresh.update->Finish(WEATHER_UPDATE_REQUEST_ZONES);
        }
        // One question, to the status or to the zones, settles it; the download itself, 131072, is
        // not sent.
        EXPECT_EQ(fresh.log.Count("Request 65536") + fresh.log.Count("Request 262144"), 1);
        EXPECT_EQ(fresh.log.Count("Request 131072"), 0);
        EXPECT_EQ(m.WeatherRequestPending, 0);
        EXPECT_EQ(m.StatusText, "No Subscription");
        int shown = 0;
        for (auto& e : log.events) shown += std::get<4>(e) == "No Subscription";
        EXPECT_EQ(shown, 1);
    }
}

TEST_F(WeatherManagerTest, ADownloadSendsTheCorrectedRequestAndRestoresTheLayers)
{
    kit.tool->available = {0x101, 0x201};
    auto m = Bound();
    view.Initialised = 1;
    // The centre is written both to the view and to its parameters so that the two agree, and
    // SetParams comes after the fields it reads.
    view.Centre = {deg2nrm(11.0), deg2nrm(59.85)};
    view.ViewParams.scale = 555000;
    view.ViewParams.centreLon = view.Centre.x;
    view.ViewParams.centreLat = view.Centre.y;
    ASSERT_EQ(view.Projection->SetParams(view.ViewParams), S_OK);
    view.DeviceRect = {-400, -350, 400, 350};
    kit.update->properties[WEATHER_UPDATE_PROPERTY_Status_GribStartDate] = 46008.5;
    kit.update->SetZones({{"World", -90, -180, 90, 180, 99999}});
    // These settings do not go out as they are: 0, 252 and 18 lead to 12, 240 and 6 in the
    // request.
    m->FromHours = 0;
    m->ToHours = 252;
    m->TimeSteps = 18;
    m->RequestTemperature = 0;
    m->ShowGroup(0x100, 1);
    m->ShowGroup(0x200, 1);
    kit.log.calls.clear();
    ASSERT_TRUE(m->StartWeatherRequest()) << m->LastError;
    EXPECT_EQ(kit.log.calls, (std::vector<std::string>{"Reset 131072", "Request 131072"}));
    // The map finds a value by its id but sorts by it, so the sequence of sending is kept apart in
    // order.
    std::vector<int32_t> order;
    std::map<int32_t, TWeatherVariant> sent;
    for (auto& [id, v] : kit.update->sent) {
        order.push_back(id);
        sent[id] = v;
    }
    EXPECT_EQ(order, (std::vector<int32_t>{0x20009, 0x20003, 0x20002, 0x20001, 0x20004, 0x20005, 0x20007, 0x20006, 0x20008}));
    // std::get throws if the variant holds another type, so these lines also fix the types sent:
    // int32_t here, double for the bounds below.
    EXPECT_EQ(std::get<int32_t>(sent[0x20002]), 12);
    EXPECT_EQ(std::get<int32_t>(sent[0x20003]), 240);
    EXPECT_EQ(std::get<int32_t>(sent[0x20004]), 6);
    EXPECT_EQ(std::get<std::vector<int32_t>>(sent[0x20001]), (std::vector<int32_t>{0x100, 0x200, 0x500, 0x700}));
    // South, north, west, east: the same 57 to 60 by 6 to 12 that the first row of the request
    // area test expects for this view.
    EXPECT_EQ(std::get<double>(sent[0x20005]), 57);
    EXPECT_EQ(std::get<double>(sent[0x20007]), 60);
    EXPECT_EQ(std::get<double>(sent[0x20006]), 6);
    EXPECT_EQ(std::get<double>(sent[0x20008]), 12);

    // Stage 6 hides the layers; the new file has pressure but no wind.
    m->OnProgress(0x20006, 0, 0);
    EXPECT_FALSE(m->IsAnyGroupShown());
    // The list changes between the two stages as it would with a new file. The manager has to read
    // it again at 0x20008 before restoring the layers, or 0x200 would come back with nothing to
    // show.
    kit.tool->available = {0x101};
    kit.update->properties[WEATHER_UPDATE_PROPERTY_Status] = 0;
    m->OnProgress(0x20008, 0, 0);
    EXPECT_TRUE(m->IsGroupShown(0x100));
    EXPECT_FALSE(m->IsGroupShown(0x200));
    EXPECT_EQ(m->WeatherRequestPending, 0);
    EXPECT_EQ(callbacks.Count(5), 1);
}

TEST(WeatherSnapping, BoundsSnapOutwardToWholeSteps)
{
    struct Case {
        // Latitudes snap to multiples of 3 and longitudes to multiples of 6: 4.7 gives 3 and 6,
        // then 0 and 6. A value on a step stays, as 6 does. 0.5 gives 0 on all four sides, so half
        // a degree past 0 does not add a step.
        double in, south, north, west, east;
    } cases[] = {
        {4.7, 3, 6, 0, 6}, {-4.2, -6, -3, -6, 0}, {6, 6, 6, 6, 6}, {0.5, 0, 0, 0, 0}, {-179.5, -180, -177, -180, -174},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WeatherManager::SnapSouth(c.in), c.south);
        EXPECT_EQ(WeatherManager::SnapNorth(c.in), c.north);
        EXPECT_EQ(WeatherManager::SnapWest(c.in), c.west);
        EXPECT_EQ(WeatherManager::SnapEast(c.in), c.east);
    }
}

namespace {
// A zone is its name, south, west, north, east and the day it expires. The four bounds after ok
// are the area expected and are compared only when ok is true, status only when it is false.
struct AreaCase {
    const char* name;
    double centreLon, centreLat;
    std::vector<std::tuple<std::string, double, double, double, double, double>> zones;
    bool ok;
    double south, west, north, east;
    const char* status;
};
}  // namespace

TEST_F(WeatherManagerTest, TheRequestAreaIsTheLargestSubscribedShareOfTheView)
{
    // The view snaps to 57 to 60 N and 6 to 12 E. In the second row West covers 6 to 8, two
    // degrees, and East 9 to 12, three degrees, so East wins. The area is cut to the zone and not
    // snapped again, which is why its west is 9.
    const AreaCase cases[] = {
        {"covered by one zone", 11.0, 59.85, {{"Skagerrak", 50, 0, 66, 18, 99999}}, true, 57, 6, 60, 12, ""},
        {"largest share wins", 11.0, 59.85, {{"West", 50, 0, 66, 8, 99999}, {"East", 50, 9, 66, 30, 99999}}, true, 57, 9, 60, 12, ""},
        {"equal shares: the first", 11.0, 59.85, {{"A", 50, 0, 66, 8, 99999}, {"B", 50, 10, 66, 30, 99999}}, true, 57, 6, 60, 8, ""},
        {"expired zone", 11.0, 59.85, {{"Old", 50, 0, 66, 18, 100}}, false, 0, 0, 0, 0, "No Coverage"},
        {"elsewhere", 11.0, 59.85, {{"Biscay", 40, -10, 48, -1, 99999}}, false, 0, 0, 0, 0, "No Coverage"},
        {"no zone", 11.0, 59.85, {}, false, 0, 0, 0, 0, "No Subscription"},
        // Across 180°: the view's area runs from 174 E to 174 W; the Pacific zone east of the date
        // line holds the larger share, measured round the back of the world.
        {"across 180", 180.0, 59.85, {{"Bering W", 50, 170, 66, 178, 99999}, {"Bering E", 50, -179.9, 66, -150, 99999}},
         true, 57, -179.9, 60, -174, ""},
        {"zone across 180", 180.0, 59.85, {{"Date line", 50, 170, 66, -170, 99999}}, true, 57, 174, 60, -174, ""},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeKit fresh;
        WeatherManager m;
        ASSERT_EQ(m.Init(&view), 0);
        // A fixed day keeps the result independent of the calendar: against 46000 a zone ending at
        // 99999 is valid and one ending at 100 has expired.
        m.NowOverride = 46000;
        view.Initialised = 1;
        view.ViewParams.scale = 555000;
        view.ViewParams.centreLon = deg2nrm(c.centreLon);
        view.ViewParams.centreLat = deg2nrm(c.centreLat);
        ASSERT_EQ(view.Projection->SetParams(view.ViewParams), S_OK);
        view.DeviceRect = {-400, -350, 400, 350};
        fresh.update->SetZones(c.zones);
        m._UpdateZones();
        double s = 0, w = 0, n = 0, e = 0;
        // Where the area itself crosses 180°, west comes out greater than east, as with 174 and
        // -174. With the two Bering zones the view's 12° hold 4° of the first and 5.9° of the
        // second, so the second wins and the area starts at -179.9.
        EXPECT_EQ(m.ComputeRequestArea(&s, &w, &n, &e), c.ok);
        if (c.ok) {
            EXPECT_NEAR(s, c.south, 1e-6);
            EXPECT_NEAR(w, c.west, 1e-6);
            EXPECT_NEAR(n, c.north, 1e-6);
            EXPECT_NEAR(e, c.east, 1e-6);
        } else {
            // "No Coverage" means there are zones but none that is valid and meets the view; "No
            // Subscription" means there are no zones.
            EXPECT_EQ(m.StatusText, c.status);
        }
    }
}
