/*
 * Runs the weather kit for the chart: it loads the forecast file, shows its layers, reads values
 * at a point and downloads new forecasts. Init creates the tool, the updater and the client and
 * connects an event sink to each; UnInit undoes this in any state. Requests are asynchronous: a
 * Start method begins one step, and OnProgress stores its result and starts the next while a
 * pending flag is set. A download needs the forecast date first, then the zones, then the forecast
 * itself. State, LastError and StatusText are shared by nearly all of these paths.
 */
#include "chart/WeatherManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "platform/geodesy/cmgbase.h"

// Callback kinds: 0 an update error (a = status word); 1 progress (a = stage, b/c = requested and
// received amounts while downloading, 100/100 with "Ready"); 2 server status known; 3 storm
// bulletin date known; 4 zones known; 5 a new forecast file was loaded; 6 the client's view changed.

WeatherManager* TheWeatherManager = nullptr;

namespace {

// The order of the Groups list, and so of the indices GetGroupId takes; index 1 is temperature
// (0x300), not wind. Shown groups are also noted and restored in this order around a download.
constexpr int32_t kGroupOrder[] = {0x100, 0x300, 0x200, 0x400, 0x500, 0x700};
// The layers the tool is asked to prepare in Init and the ones UpdateParams checks for data.
// Masking a value with WEATHER_PARAM_MASK gives the group it belongs to.
constexpr int32_t kDrawable[] = {WEATHER_PARAM_PRESSURE_ISOBARS,  WEATHER_PARAM_PRESSURE_EXTREMUMS,
                                 WEATHER_PARAM_WIND_ARROWS,       WEATHER_PARAM_TEMPERATURE_PALETTE,
                                 WEATHER_PARAM_CURRENT_ARROW_LENGTH, WEATHER_PARAM_WAVE_HEIGHT,
                                 WEATHER_PARAM_WAVE_DIRECTION,    WEATHER_PARAM_PRECIPITATION_SIMPLE};

// Wind and current come as two components, so their readers need both values to be present.
bool IsVectorGroup(int32_t param)
{
    const int32_t group = param & WEATHER_PARAM_MASK;
    return group == WEATHER_PARAM_WIND || group == WEATHER_PARAM_CURRENT;
}

const int32_t* AsInt(const TWeatherVariant& v) { return std::get_if<int32_t>(&v); }
const double* AsDouble(const TWeatherVariant& v) { return std::get_if<double>(&v); }

int32_t ToInt(const TWeatherVariant& v)
{
    if (const int32_t* i = AsInt(v)) return *i;
    // The limit of 2e9 keeps the cast inside 32 bits. Larger or non-finite numbers, like text and
    // other contents, give 0.
    if (const double* d = AsDouble(v)) return std::isfinite(*d) && std::abs(*d) < 2e9 ? static_cast<int32_t>(*d) : 0;
    return 0;
}

double LocalNowDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The zone's offset is added before the conversion, so the result is local clock time.
    // ComputeRequestArea compares it with the zones' expiry dates.
    return WeatherDateFromUnix(static_cast<int64_t>(now) + local.tm_gmtoff);
}

}  // namespace

// Gives 0 for a value that is not a usable date. Callers rely on that: a LastWeatherDate of 0
// means the date still has to be requested.
double WeatherKitDate(const TWeatherVariant& value)
{
    const double* d = AsDouble(value);
    if (!d || !std::isfinite(*d) || *d == 36494.0 || *d >= kWeatherKitNoValue) return 0;
    return *d;
}

// --- event sinks ---------------------------------------------------------------------------------

class WeatherManager::WeatherToolSink : public _ICMWeatherToolEvents {
public:
    // The sink keeps its own reference to the object it listens to, so UnInit can disconnect it
    // from that same object with the stored cookie.
    WeatherToolSink(WeatherManager* manager, std::shared_ptr<ICMWeatherTool> source)
        : Manager(manager), Source(std::move(source)) {}
    // The tool has ended reading a forecast file (it reads away from this thread): the layers
    // and times follow the forecast it now holds, and the chart is drawn again.
    void Prepare(int32_t requested, int32_t processed) override
    {
        // Partial progress is ignored, and so is a report of 0 out of 0, which would otherwise
        // pass as finished.
        if (Manager && requested > 0 && processed >= requested) Manager->ForecastRead();
    }
    uint32_t Cookie = 0;
    WeatherManager* Manager;
    std::shared_ptr<ICMWeatherTool> Source;
};

// Carries the updater's progress to OnProgress, which drives the whole request sequence. It does
// nothing once Manager has been cleared.
class WeatherManager::WeatherUpdateSink : public _ICMWeatherUpdateEvents {
public:
    WeatherUpdateSink(WeatherManager* manager, std::shared_ptr<ICMWeatherUpdate> source)
        : Manager(manager), Source(std::move(source)) {}
    void Progress(int32_t status, int32_t requested, int32_t received) override
    {
        if (Manager) Manager->OnProgress(status, requested, received);
    }
    uint32_t Cookie = 0;
    WeatherManager* Manager;
    std::shared_ptr<ICMWeatherUpdate> Source;
};

class WeatherManager::WeatherClientSink : public _ICMWeatherClientEvents {
public:
    WeatherClientSink(WeatherManager* manager, std::shared_ptr<ICMWeatherClient> source)
        : Manager(manager), Source(std::move(source)) {}
    void StateChanged() override {}
    void ViewChanged(int32_t) override
    {
        if (Manager) Manager->Report(6, 0, 0, 0, {});
    }
    uint32_t Cookie = 0;
    WeatherManager* Manager;
    std::shared_ptr<ICMWeatherClient> Source;
};

// --- lifecycle -----------------------------------------------------------------------------------

WeatherManager::WeatherManager() = default;

WeatherManager::~WeatherManager()
{
    // The sinks go whatever the state: a failed Init may have connected some of them, and a kit
    // that outlives the manager must not call into freed memory.
    UnInit();
}

// The tool's sink is connected before Initialize starts reading the file, so this can be called
// while Init is still running. With no client yet there is nothing to update and it returns; Init
// does the same steps itself later.
void WeatherManager::ForecastRead()
{
    if (!Usable() || !WeatherClient || !m_pICMWeatherTool) return;
    UpdateParams(0);
    _UpdateProperties();
    Report(6, 0, 0, 0, {});
}

void WeatherManager::Report(int32_t kind, int32_t a, int32_t b, int32_t c, const std::string& text)
{
    // The callback is optional; without one the events still update the manager's own state.
    if (Callback) Callback(kind, a, b, c, text);
}

// Records a failure without reporting it to the callback. State 2 still counts as initialised for
// Init, while -1 makes Init refuse until UnInit has set the state back to 0. A later failure
// replaces the text of an earlier one.
void WeatherManager::Fail(int32_t state, std::string text)
{
    State = state;
    LastError = std::move(text);
}

// Returns 1 when an object or sink could not be set up, or when the call itself was refused, and 0
// otherwise. A 0 does not mean that forecast data was loaded: a data file that fails to open
// leaves state 2 and still gives 0.
int32_t WeatherManager::Init(MapView* view)
{
    if (State > 0) {
        LastError = "<WeatherManager::Init()> Manager already initialized.";
        return 1;
    }
    if (State == -1) {
        LastError = "<WeatherManager::Init> Call UnInit before Init after critical error.";
        return 1;
    }
    if (view == nullptr) {
        LastError = "<WeatherManager::Init()> Specified MapView was NULL.";
        return 1;
    }
    View = view;

    // The factory functions may be unset, so a kit that is not there ends in the same error as one
    // that fails to create its object.
    if (WeatherKitFactory.createTool) m_pICMWeatherTool = WeatherKitFactory.createTool();
    if (!m_pICMWeatherTool) {
        Fail(-1, "<WeatherManager::Init()> failed to initialize ICMWeatherTool interface");
        return 1;
    }
    if (WeatherKitFactory.createUpdate) WeatherUpdate = WeatherKitFactory.createUpdate();
    if (!WeatherUpdate) {
        Fail(-1, "<WeatherManager::Init()> failed to initialize ICMWeatherUpdate interface");
        return 1;
    }

    // The sink has to exist first because Advise stores the cookie in it. When the connection is
    // refused the sink is dropped again, so UnInit does not try to disconnect something that was
    // never connected.
    ToolSink = std::make_unique<WeatherToolSink>(this, m_pICMWeatherTool);
    if (m_pICMWeatherTool->Advise(ToolSink.get(), &ToolSink->Cookie) != S_OK) {
        ToolSink.reset();
        Fail(-1, "<WeatherManager::Init()> failed to connect Weather tool event sink.");
        return 1;
    }
    UpdateSink = std::make_unique<WeatherUpdateSink>(this, WeatherUpdate);
    if (WeatherUpdate->Advise(UpdateSink.get(), &UpdateSink->Cookie) != S_OK) {
        UpdateSink.reset();
        Fail(-1, "<WeatherManager::Init()> failed to connect Weather Update event sink.");
        return 1;
    }

    const std::vector<int32_t> parameters(std::begin(kDrawable), std::end(kDrawable));
    // Errors here and in AttachUpdates are recorded as state 2 and Init carries on. Only missing
    // objects or unconnected sinks end it with -1.
    switch (const HRESULT hr = m_pICMWeatherTool->Initialize("gribdata.grb", "cyclone.xml", parameters, 30)) {
    case S_OK: break;
    case E_ABORT: Fail(2, "<WeatherManager::Init()> m_pICMWeatherTool->Initialize failed to open data file."); break;
    case E_UNEXPECTED:
        Fail(2, "<WeatherManager::Init()> m_pICMWeatherTool->Initialize returned unexpected failure.");
        break;
    case E_FAIL:
        Fail(2, "<WeatherManager::Init()> m_pICMWeatherTool->Initialize failed to calculate itenerary.");
        break;
    default:
        (void)hr;
        Fail(2, "<WeatherManager::Init()> m_pICMWeatherTool->Initialize default failure (SHOULD NOT HAPPEN).");
    }

    switch (m_pICMWeatherTool->AttachUpdates(WeatherUpdate)) {
    case S_OK: break;
    case S_FALSE: Fail(2, "<WeatherManager::Init()> m_pICMWeatherTool->AttachUpdates update pointer is NULL."); break;
    case E_INVALIDARG:
        Fail(2, "<WeatherManager::Init()> m_pICMWeatherTool->AttachUpdates invalid argument failure.");
        break;
    case E_UNEXPECTED: Fail(2, "<WeatherManager::Init()> m_pICMWeatherTool->AttachUpdates Unexpected error."); break;
    case E_FAIL: Fail(2, "<WeatherManager::Init()> m_pICMWeatherTool->AttachUpdates internal error."); break;
    default:
        Fail(2, "<WeatherManager::Init()> m_pICMWeatherTool->AttachUpdates default failure (SHOULD NOT HAPPEN).");
    }

    if (m_pICMWeatherTool->CreateClient(&WeatherClient) != S_OK || !WeatherClient) {
        // Noted before the reset, because the error text depends on whether a client came back
        // together with the failure code.
        const bool made = WeatherClient != nullptr;
        WeatherClient.reset();
        Fail(-1, made ? "<WeatherManager::Init()> failed to initialize ICMWeatherClient interface"
                      : "<WeatherManager::Init()> m_pICMWeatherTool->CreateClient failed.");
        return 1;
    }
    ClientSink = std::make_unique<WeatherClientSink>(this, WeatherClient);
    if (WeatherClient->Advise(ClientSink.get(), &ClientSink->Cookie) != S_OK) {
        ClientSink.reset();
        Fail(-1, "<WeatherManager::Init()> failed to connect Weather Client event sink.");
        return 1;
    }

    // The groups start with their ids and names only; UpdateParams below fills in the layers that
    // have data.
    Groups.clear();
    for (int32_t id : kGroupOrder) {
        TWMParams group;
        group.Id = id;
        group.Name = GetGroupName(id);
        Groups.push_back(std::move(group));
    }
    // The layer steps check for an initialised manager; Init runs them as state 1 for now.
    const int32_t stateSoFar = State;
    if (State == 0) State = 1;
    UpdateParams(0);
    InitGeo();
    _UpdateProperties();
    if (stateSoFar == 2) State = 2;
    return 0;
}

// Disconnects the three sinks, then releases the tool, the updater and the client. Safe to repeat,
// since each part is skipped once its pointer is empty. View and LastError are left as they are.
void WeatherManager::UnInit()
{
    Groups.clear();
    Zones.clear();
    GroupsToRestore.clear();
    if (ClientSink) {
        if (!ClientSink->Source || ClientSink->Source->Unadvise(ClientSink->Cookie) != S_OK)
            Fail(2, "<WeatherManager::UnInit()> failed to disconnect Weather Client event sink.");
        // Cleared before the sink is destroyed, and its reference to the client is released only
        // after the disconnect that needs it.
        ClientSink->Manager = nullptr;
        ClientSink->Source.reset();
        ClientSink.reset();
    }
    if (UpdateSink) {
        if (!UpdateSink->Source || UpdateSink->Source->Unadvise(UpdateSink->Cookie) != S_OK)
            Fail(2, "<WeatherManager::UnInit()> failed to disconnect Weather Update event sink.");
        UpdateSink->Manager = nullptr;
        UpdateSink->Source.reset();
        UpdateSink.reset();
    }
    if (ToolSink) {
        if (!ToolSink->Source || ToolSink->Source->Unadvise(ToolSink->Cookie) != S_OK)
            Fail(2, "<WeatherManager::UnInit()> failed to disconnect Weather tool event sink.");
        ToolSink->Manager = nullptr;
        ToolSink->Source.reset();
        ToolSink.reset();
    }
    m_pICMWeatherTool.reset();
    WeatherUpdate.reset();
    if (WeatherClient) {
        if (GeoInitialised) {
            // If InitGeo had handed over the view's drawing objects, the client is given null
            // before this reference to it is released.
            WeatherClient->InitGeo(nullptr);
            GeoInitialised = 0;
        }
        WeatherClient.reset();
    }
    // Set last, so it also overrides the state 2 of a failed disconnect and a new Init is
    // accepted.
    State = 0;
}

// Reads the first and last date of the loaded forecast file. A date that cannot be read, or that
// holds the kit's no-value mark, leaves the previous one standing.
void WeatherManager::_UpdateProperties()
{
    if (!WeatherClient) {
        Fail(2, "<WeatherManager::_UpdateProperties()> WeatherClient interface NULL.");
        return;
    }
    if (!m_pICMWeatherTool) return;
    TWeatherVariant value;
    if (m_pICMWeatherTool->get_Property(WEATHER_TOOL_PROPERTY_File_StartDate, &value) == S_OK)
        if (const double* d = AsDouble(value); d && *d < kWeatherKitNoValue) StartDate = *d;
    // Emptied between the two reads so that the start date cannot be taken for the finish date.
    value = {};
    if (m_pICMWeatherTool->get_Property(WEATHER_TOOL_PROPERTY_File_FinishDate, &value) == S_OK)
        if (const double* d = AsDouble(value); d && *d < kWeatherKitNoValue) FinishDate = *d;
}

// The low 16 bits of the status word are the stage, and the higher bits tell which requests it
// concerns. Returns 1 for an update error, after dropping the pending sequences, and 0 for
// everything else, including stages it does not know.
int32_t WeatherManager::OnProgress(int32_t status, int32_t requested, int32_t received)
{
    const uint32_t word = static_cast<uint32_t>(status);
    if (word & kWeatherUpdateErrorBit) {
        Fail(2, "<WeatherManager::OnProgress()> Update error occurred.");
        // The request that failed is over: a waiting download or status sequence must not start
        // again from a later event, and the error is reported this once.
        WeatherRequestPending = 0;
        StatusRequestPending = 0;
        GroupsToRestore.clear();
        Report(0, status, 0, 0, "Update error occurred.");
        return 1;
    }
    const int32_t stage = status & 0xFFFF;
    const bool grib = (word & WEATHER_UPDATE_REQUEST_GRIB) != 0;
    std::string text;
    switch (stage) {
    case 1:
    case 2:
    case 3: {
        // Stages 1 to 3 index this list as 0 to 2. Other kinds of request show one general text.
        static const char* const gribTexts[] = {"Preparing Request", "Request is Ready", "Sending Request"};
        text = grib ? gribTexts[stage - 1] : "In Progress...";
        Report(1, stage, 0, 0, text);
        break;
    }
    case 4:
    case 5:
        if (grib) {
            Report(1, stage, requested, received, "Downloading..");
        } else {
            text = "In Progress...";
            Report(1, stage, 0, 0, text);
        }
        break;
    case 6:
        if (grib) {
            // The shown groups must be noted before ShowGroup(0, 0), which clears their Shown
            // flags. The finished stage brings them back from this list.
            GroupsToRestore.clear();
            for (int32_t id : kGroupOrder)
                if (IsGroupShown(id)) GroupsToRestore.push_back(id);
            ShowGroup(0, 0);
        }
        break;
    case kWeatherStageFinished:
        // The updater's own status is asked as well. "Ready" is reported only when it is 0, so not
        // while another request is active or when the status cannot be read.
        if (GetUpdateStatus() == 0) {
            text = "Ready";
            Report(1, 8, 100, 100, "Ready");
        }
        if (word & WEATHER_UPDATE_REQUEST_STATUS) {
            // The date is stored before the follow-up steps, because ResumeWeatherRequest decides
            // by it. With a status sequence pending the chain goes on to the storm bulletin date,
            // then to the zones.
            _UpdateLastWeatherDate();
            if (StatusRequestPending) StartLastCycloneDateRequest();
            // When the sequence ends here, StatusText already says why. Copying it into text stops
            // the assignment at the end of the method from replacing it with "Ready".
            if (WeatherRequestPending && !ResumeWeatherRequest(false)) text = StatusText;
            Report(2, stage, 0, 0, {});
        }
        if (word & WEATHER_UPDATE_REQUEST_CYCLONE_STATUS) {
            _UpdateLastCycloneDate();
            if (StatusRequestPending) StartSubZonesRequest();
            Report(3, stage, 0, 0, {});
        }
        if (word & WEATHER_UPDATE_REQUEST_ZONES) {
            _UpdateZones();
            // The zones are the last step of a status sequence, so its flag ends here whether or
            // not any zones came.
            StatusRequestPending = 0;
            if (WeatherRequestPending && !ResumeWeatherRequest(true)) text = StatusText;
            Report(4, stage, 0, 0, {});
        }
        if (word & WEATHER_UPDATE_REQUEST_CYCLONE) _UpdateProperties();
        if (grib) {
            // Availability is brought up to date before the groups are shown again. A group with
            // no data in the new forecast therefore stays hidden.
            UpdateParams(0);
            _UpdateProperties();
            WeatherRequestPending = 0;
            Report(5, 0, 0, 0, {});
            // Only groups that were shown before the download return; ShowGroup also switches on
            // their newly available layers.
            for (int32_t id : GroupsToRestore)
                if (IsGroupAvailable(id)) ShowGroup(id, 1);
            GroupsToRestore.clear();
        }
        break;
    default: break;
    }
    if (!text.empty()) StatusText = text;
    return 0;
}

// Continues a waiting download after its date step or its zones step. StartWeatherRequest looks at
// the date and zones again and goes on to whatever is needed next. False tells OnProgress that the
// sequence has ended and that StatusText holds the reason.
bool WeatherManager::ResumeWeatherRequest(bool afterZones)
{
    // The step that should have brought the date (or the zones) has finished without it: asking
    // again would only repeat the same step for ever.
    if (afterZones ? Zones.empty() : LastWeatherDate == 0) {
        WeatherRequestPending = 0;
        StatusText = "No Subscription";
        Fail(2, "<WeatherManager::StartWeatherRequest()> No Subscription");
        Report(1, 0, 0, 0, StatusText);
        return false;
    }
    StartWeatherRequest();
    return true;
}

// --- layers and point values ---------------------------------------------------------------------

std::string WeatherManager::GetGroupName(int32_t group)
{
    // An id outside this list gives an empty name.
    switch (group) {
    case 0x100: return "Pressure";
    case 0x200: return "Wind";
    case 0x300: return "Temperature";
    case 0x400: return "Current";
    case 0x500: return "Wave";
    case 0x700: return "Precipitation";
    case 0x1000: return "Tropical Storms";
    default: return {};
    }
}

// Connects the client to the view's drawing objects. Each missing part sets state 2 and returns
// before the client has been given anything, so GeoInitialised stays as it was and the client is
// never left half connected by these checks.
void WeatherManager::InitGeo()
{
    if (!WeatherClient || !View) {
        Fail(2, "<WeatherManager::InitGeo()> WeatherClient or MapView interface NULL.");
        return;
    }
    if (!View->Initialised) {
        Fail(2, "<WeatherManager::InitGeo()> MapView not initialized.");
        return;
    }
    Presentation* weather = nullptr;
    if (!View->Manager || View->Manager->GetSymbolization("wthr", &weather) != S_OK || !weather) {
        Fail(2, "<WeatherManager::InitGeo()> Failed to get weather symbolization.");
        return;
    }
    // InitGeo is overloaded by pointer type, and the casts select the projection and transform
    // versions. The pointers are raw: the view keeps ownership of its objects.
    WeatherClient->InitGeo(View->OverlayDrawer_.get());
    WeatherClient->InitGeo(static_cast<const GeoProjection*>(View->Projection.get()));
    WeatherClient->InitGeo(static_cast<const GeoDeviceTransform*>(View->DeviceTransform.get()));
    WeatherClient->InitGeo(weather);
    GeoInitialised = 1;
}

// Compares the layers the forecast offers now with the list kept for each group; 0 means every
// group. The client is told only about changes, and only for groups that are shown, so calling it
// again with the same file switches nothing.
void WeatherManager::UpdateParams(int32_t group)
{
    if (!WeatherClient || !m_pICMWeatherTool) {
        Fail(2, "<WeatherManager::UpdateParams()> WeatherClient or WeatherTool interface NULL.");
        return;
    }
    for (TWMParams& g : Groups) {
        if (group != 0 && g.Id != group) continue;
        for (int32_t p : kDrawable) {
            if ((p & WEATHER_PARAM_MASK) != g.Id) continue;
            const auto at = std::find(g.Available.begin(), g.Available.end(), p);
            const bool found = at != g.Available.end();
            TWeatherVariant value;
            bool available = false;
            // The layer goes into the high 16 bits and the property number into the low ones: a
            // layer 0x0101 would become 0x01010000 plus the property. A failed read counts as no
            // data, so the layer is withdrawn.
            if (m_pICMWeatherTool->get_Property((p << 16) | WEATHER_TOOL_PROPERTY_Param_Available, &value) != S_OK)
                Fail(2, "<WeatherManager::UpdateParams()> WeatherTool->get_Property failed.");
            else
                available = ToInt(value) != 0;
            if (available && !found) {
                g.Available.push_back(p);
                // A layer that gains data while its group is shown appears at once, without
                // another call to ShowGroup.
                if (g.Shown) WeatherClient->ShowParam(p, 1);
            } else if (!available && found) {
                g.Available.erase(at);
                if (g.Shown) WeatherClient->ShowParam(p, 0);
            }
        }
    }
}

// Shows or hides the available layers of one group. Group 0 stands for all layers, and OnProgress
// uses it with show 0 to take everything off the chart before new data arrives. An id that is not
// in Groups changes no flag.
void WeatherManager::ShowGroup(int32_t group, int32_t show)
{
    if (!Usable()) {
        Fail(2, "<WeatherManager::ShowGroup()> WeatherManager not initialized.");
        return;
    }
    if (!WeatherClient) {
        Fail(2, "<WeatherManager::ShowGroup()> WeatherClient interface NULL.");
        return;
    }
    // Only the temperature layer is refused without an initialised view; the other groups go
    // straight to the client.
    if (group == WEATHER_PARAM_TEMPERATURE) {
        if (!View) {
            Fail(2, "<WeatherManager::InitGeo()> MapView interface NULL.");
            return;
        }
        if (!View->Initialised) {
            Fail(2, "<WeatherManager::InitGeo()> MapView not initialized.");
            return;
        }
    }
    // Switching layers can move the client's active prediction, so the index is read before the
    // change and put back afterwards if it differs.
    const int32_t before = GetActivePredictionIndex();
    if (group == 0) {
        WeatherClient->ShowParam(0, show);
        for (TWMParams& g : Groups) g.Shown = 0;
    }
    for (TWMParams& g : Groups) {
        if (g.Id != group) continue;
        g.Shown = show;
        // Layers without data are not in Available. The group is still marked as shown, so
        // UpdateParams can switch them on later.
        for (int32_t p : g.Available) WeatherClient->ShowParam(p, show);
    }
    if (GetActivePredictionIndex() != before) SetActivePredictionIndex(before);
}

int32_t WeatherManager::GetGroupId(int32_t index) const
{
    // Outside the list the answer is 0, which is no group's id. Before Init and after UnInit the
    // list is empty, so each index gives 0.
    if (index < 0 || index >= static_cast<int32_t>(Groups.size()) || index > 5) return 0;
    return Groups[static_cast<size_t>(index)].Id;
}

bool WeatherManager::IsGroupAvailable(int32_t group) const
{
    // Available means that at least one of the group's layers has data, whether or not the group
    // is shown.
    return std::any_of(Groups.begin(), Groups.end(), [group](const TWMParams& g) { return g.Id == group && !g.Available.empty(); });
}

bool WeatherManager::IsGroupShown(int32_t group) const
{
    return std::any_of(Groups.begin(), Groups.end(), [group](const TWMParams& g) { return g.Id == group && g.Shown; });
}

bool WeatherManager::IsAnyGroupShown() const
{
    return std::any_of(Groups.begin(), Groups.end(), [](const TWMParams& g) { return g.Shown != 0; });
}

namespace {
// A property that cannot be read gives 0, which callers cannot tell from a real 0 such as the
// first prediction index.
int32_t ReadClientInt(const std::shared_ptr<ICMWeatherClient>& client, int32_t id)
{
    TWeatherVariant value;
    if (client->get_Property(id, &value) != S_OK) return 0;
    return ToInt(value);
}
}  // namespace

int32_t WeatherManager::GetPredictionsCount()
{
    if (!Usable()) return Fail(2, "<WeatherManager::GetPredictionsCount()> WeatherManager not initialized."), 0;
    if (!WeatherClient) return Fail(2, "<WeatherManager::GetPredictionsCount()> WeatherClient interface NULL."), 0;
    return ReadClientInt(WeatherClient, WEATHER_CLIENT_PROPERTY_PredictionsCount);
}

int32_t WeatherManager::GetActivePredictionIndex()
{
    if (!Usable()) return Fail(2, "<WeatherManager::GetActivePredictionIndex()> WeatherManager not initialized."), 0;
    if (!WeatherClient) return Fail(2, "<WeatherManager::GetActivePredictionIndex()> WeatherClient interface NULL."), 0;
    return ReadClientInt(WeatherClient, WEATHER_CLIENT_PROPERTY_ActivePrediction);
}

int32_t WeatherManager::GetSmooth()
{
    if (!Usable()) return Fail(2, "<WeatherManager::GetSmooth()> WeatherManager not initialized."), 0;
    if (!WeatherClient) return Fail(2, "<WeatherManager::GetSmooth()> WeatherClient interface NULL."), 0;
    return ReadClientInt(WeatherClient, WEATHER_CLIENT_PROPERTY_Smooth);
}

// Unlike the reading methods, this leaves State and LastError alone and reports a refusal only
// through its result.
bool WeatherManager::SetActivePredictionIndex(int32_t index)
{
    if (!Usable() || !WeatherClient) return false;
    return WeatherClient->put_Property(WEATHER_CLIENT_PROPERTY_ActivePrediction, index) == S_OK;
}

bool WeatherManager::isReady()
{
    if (!Usable()) return Fail(2, "<WeatherManager::isReady()> WeatherManager not initialized."), false;
    if (!WeatherClient) return Fail(2, "<WeatherManager::isReady()> WeatherClient interface NULL."), false;
    // With nothing shown there is nothing to wait for, so the client is not asked. With layers
    // shown, a failed read counts as not ready.
    if (!IsAnyGroupShown()) return true;
    TWeatherVariant value;
    if (WeatherClient->get_Property(WEATHER_CLIENT_PROPERTY_Ready, &value) != S_OK) return false;
    return ToInt(value) != 0;
}

namespace {
// Turns a kit answer into one number: the length of the vector for wind and current, so components
// 3 and 4 give 5, and the first value for other layers. The negated comparisons reject NaN along
// with the no-value mark.
double PointResult(int32_t param, HRESULT hr, double first, double second)
{
    if (hr != S_OK || !(first < kWeatherKitNoValue)) return NoWeatherValue;
    if (IsVectorGroup(param)) {
        if (!(second < kWeatherKitNoValue)) return NoWeatherValue;
        return std::sqrt(first * first + second * second);
    }
    return first;
}
}  // namespace

// Asks the client, which takes no prediction index; GetPredictionValueInPoint asks the tool for a
// given one. In both, the values start as the no-value mark, so a component the kit leaves
// unwritten is treated as no data.
double WeatherManager::GetValueInPoint(int32_t param, double lat, double lon)
{
    if (!Usable() || !WeatherClient) return NoWeatherValue;
    double first = kWeatherKitNoValue, second = kWeatherKitNoValue;
    const HRESULT hr = WeatherClient->GetValuesInPoint(param, lat, lon, &first, &second, nullptr);
    return PointResult(param, hr, first, second);
}

double WeatherManager::GetPredictionValueInPoint(int32_t param, int32_t prediction, double lat, double lon)
{
    if (!Usable() || !m_pICMWeatherTool) return NoWeatherValue;
    double first = kWeatherKitNoValue, second = kWeatherKitNoValue;
    const HRESULT hr = m_pICMWeatherTool->GetValuesInPoint(param, prediction, lat, lon, &first, &second, nullptr);
    return PointResult(param, hr, first, second);
}

// Returns the raw components where GetValueInPoint gives a length. The outputs are written only on
// success. For a layer that is not a vector, second is passed on unchecked and may still hold the
// no-value mark.
bool WeatherManager::GetComponentsInPoint(int32_t param, double lat, double lon, double* first, double* second)
{
    if (!Usable() || !WeatherClient || !first || !second) return false;
    double a = kWeatherKitNoValue, b = kWeatherKitNoValue;
    if (WeatherClient->GetValuesInPoint(param, lat, lon, &a, &b, nullptr) != S_OK) return false;
    if (!(a < kWeatherKitNoValue)) return false;
    if (IsVectorGroup(param) && !(b < kWeatherKitNoValue)) return false;
    *first = a;
    *second = b;
    return true;
}

void WeatherManager::Draw(QPainter* dc)
{
    if (Usable() && WeatherClient && dc) WeatherClient->Draw(dc, 1);
}

// --- update requests -----------------------------------------------------------------------------

int32_t WeatherManager::GetUpdateStatus()
{
    // A status that cannot be read is -1. Callers convert it to unsigned, where every bit is set,
    // so their test of the error bit catches it and no request starts on an unknown status.
    if (!WeatherUpdate) return -1;
    TWeatherVariant value;
    if (WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_Status, &value) != S_OK) return -1;
    const int32_t* status = AsInt(value);
    return status ? *status : -1;
}

std::string WeatherManager::UpdateErrorText()
{
    if (!WeatherUpdate) return {};
    TWeatherVariant value;
    if (WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_ErrorText, &value) != S_OK) return {};
    const std::string* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

std::string WeatherManager::DataFileError()
{
    if (!m_pICMWeatherTool) return {};
    TWeatherVariant value;
    if (m_pICMWeatherTool->get_Property(WEATHER_TOOL_PROPERTY_LastError, &value) != S_OK) return {};
    const std::string* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

// Common start of the three preliminary requests. It needs a usable manager and an idle updater,
// since a status other than 0 means an earlier request is still running. The second name appears
// only in the text for a manager that is not initialised.
bool WeatherManager::StartStep(int32_t type, const char* name, const char* notInitName)
{
    const std::string prefix = std::string("<WeatherManager::") + name + "()> ";
    if (!Usable()) {
        Fail(2, std::string("<WeatherManager::") + notInitName + "()> WeatherManager not initialized.");
        return false;
    }
    if (!WeatherUpdate) {
        Fail(2, prefix + "WeatherUpdate interface NULL.");
        return false;
    }
    const uint32_t status = static_cast<uint32_t>(GetUpdateStatus());
    if (status & kWeatherUpdateErrorBit) {
        Fail(2, prefix + "An update error has occurred.");
        return false;
    }
    if (status != 0) {
        Fail(2, prefix + "A request is in progress.");
        return false;
    }
    // What an earlier request of this type left behind is cleared before the new one starts. A
    // refused request is cancelled and reset as well, so that the type can be asked for again.
    WeatherUpdate->Reset(type);
    if (WeatherUpdate->Request(type) != S_OK) {
        WeatherUpdate->Cancel(type);
        WeatherUpdate->Reset(type);
        Fail(2, prefix + "Request failed.");
    }
    return true;
}

void WeatherManager::StartLastWeatherDateRequest()
{
    if (!StartStep(WEATHER_UPDATE_REQUEST_STATUS, "StartLastWeatherDateRequest", "StartLastWeatherDateRequet")) return;
    _UpdateProperties();
    // Reads what the updater holds at this moment. The answer to the request comes later, and
    // OnProgress reads the date again then.
    _UpdateLastWeatherDate();
}

void WeatherManager::StartLastCycloneDateRequest()
{
    if (!StartStep(WEATHER_UPDATE_REQUEST_CYCLONE_STATUS, "StartLastCycloneDateRequest", "StartLastCycloneDateRequet"))
        return;
    _UpdateProperties();
    _UpdateLastCycloneDate();
}

void WeatherManager::StartSubZonesRequest()
{
    if (!StartStep(WEATHER_UPDATE_REQUEST_ZONES, "StartSubZonesRequest", "StartSubZonesRequet")) return;
    _UpdateProperties();
    _UpdateZones();
}

void WeatherManager::_UpdateLastWeatherDate()
{
    if (!Usable()) return Fail(2, "<WeatherManager::_UpdateLastWeatherDate()> WeatherManager not initialized.");
    if (!WeatherUpdate) return Fail(2, "<WeatherManager::_UpdateLastWeatherDate();> WeatherUpdate interface NULL.");
    TWeatherVariant value;
    // A failed read sets the date to 0 instead of keeping the old one, so a pending download does
    // not go on with an outdated date.
    LastWeatherDate = WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_Status_GribStartDate, &value) == S_OK
                          ? WeatherKitDate(value) : 0;
}

void WeatherManager::_UpdateLastCycloneDate()
{
    if (!Usable()) return Fail(2, "<WeatherManager::_UpdateLastCycloneDate()> WeatherManager not initialized.");
    if (!WeatherUpdate) return Fail(2, "<WeatherManager::_UpdateLastCycloneDate()> WeatherUpdate interface NULL.");
    TWeatherVariant value;
    LastCycloneDate = WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_CycloneStatus_UpdateDate, &value) == S_OK
                          ? WeatherKitDate(value) : 0;
}

// Rebuilds the zone list from the updater's properties. The list ends up complete or empty: one
// unreadable or implausible zone discards them all, and callers take an empty list as a sign that
// zones are missing.
void WeatherManager::_UpdateZones()
{
    Zones.clear();
    if (!WeatherUpdate) return;
    TWeatherVariant value;
    if (WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_Zones_Number, &value) != S_OK) return;
    // This points into value, so value must not be assigned again before the final comparison with
    // the count.
    const int32_t* count = AsInt(value);
    if (!count || *count <= 0) return;
    // Zone properties carry the index in their low byte: more than 256 zones cannot be asked for.
    const int32_t n = std::min(*count, 256);
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        TWeatherVariant name, south, north, west, east, expiry;
        if (WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_Zones_Name + i, &name) != S_OK ||
            WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_Zones_South + i, &south) != S_OK ||
            WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_Zones_North + i, &north) != S_OK ||
            WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_Zones_West + i, &west) != S_OK ||
            WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_Zones_East + i, &east) != S_OK ||
            WeatherUpdate->get_Property(WEATHER_UPDATE_PROPERTY_Zones_Expiry + i, &expiry) != S_OK)
            break;
        const std::string* zoneName = std::get_if<std::string>(&name);
        const double *s = AsDouble(south), *nn = AsDouble(north), *w = AsDouble(west), *e = AsDouble(east),
                     *x = AsDouble(expiry);
        // A missing number fails here, and so does NaN, because both comparisons are false for it.
        auto within = [](const double* v, double limit) { return v && *v >= -limit && *v <= limit; };
        // Skipping a zone leaves kept below the announced count, which empties the list at the end
        // just as the break above does.
        if (!zoneName || zoneName->empty() || !x || !within(s, 90) || !within(nn, 90) || !within(w, 180) ||
            !within(e, 180))
            continue;
        WeatherZoneInfo zone;
        zone.Name = *zoneName;
        zone.South = *s;
        zone.North = *nn;
        zone.West = *w;
        zone.East = *e;
        zone.Expiry = *x;
        Zones.push_back(std::move(zone));
        ++kept;
    }
    if (kept != *count) Zones.clear();  // all or nothing
}

bool WeatherManager::StartStatusRequest()
{
    if (!Usable()) return Fail(2, "<WeatherManager::StartStatusRequest()> WeatherManager not initialized."), false;
    if (!WeatherUpdate) return Fail(2, "<WeatherManager::StartStatusRequest()> WeatherUpdate interface NULL."), false;
    const uint32_t status = static_cast<uint32_t>(GetUpdateStatus());
    if (status & kWeatherUpdateErrorBit)
        return Fail(2, "<WeatherManager::StartStatusRequest()> An update error has occurred."), false;
    if (status != 0) return Fail(2, "<WeatherManager::StartStatusRequest()> An update is already in progress."), false;
    // A new sequence forgets the old results so that all three steps run. When one is already
    // pending, the results so far are kept and the call goes on with the first that is missing.
    if (!StatusRequestPending) {
        LastWeatherDate = 0;
        LastCycloneDate = 0;
        Zones.clear();
    }
    StatusRequestPending = 1;
    // Only one step is started, because the updater must be idle for each. OnProgress starts the
    // following ones.
    if (LastWeatherDate == 0) StartLastWeatherDateRequest();
    else if (LastCycloneDate == 0) StartLastCycloneDateRequest();
    else if (Zones.empty()) StartSubZonesRequest();
    return true;
}

// Stops whichever step of the status sequence is running. Each cancelled step is reset and its
// result read again, so the stored date or zones match what the updater now holds.
void WeatherManager::CancelStatusRequest()
{
    if (!Usable()) return Fail(2, "<WeatherManager::CancelStatusRequest()> WeatherManager not initialized.");
    if (!WeatherUpdate) return Fail(2, "<WeatherManager::CancelStatusRequest()> WeatherUpdate interface NULL.");
    const uint32_t status = static_cast<uint32_t>(GetUpdateStatus());
    if (status & kWeatherUpdateErrorBit)
        return Fail(2, "<WeatherManager::CancelStatusRequest()> An update error has occurred.");
    if (!StatusRequestPending) return;
    if (status & WEATHER_UPDATE_REQUEST_STATUS) {
        WeatherUpdate->Cancel(WEATHER_UPDATE_REQUEST_STATUS);
        WeatherUpdate->Reset(WEATHER_UPDATE_REQUEST_STATUS);
        StatusText = "Canceled by user";
        _UpdateLastWeatherDate();
    }
    if (status & WEATHER_UPDATE_REQUEST_CYCLONE_STATUS) {
        WeatherUpdate->Cancel(WEATHER_UPDATE_REQUEST_CYCLONE_STATUS);
        WeatherUpdate->Reset(WEATHER_UPDATE_REQUEST_CYCLONE_STATUS);
        StatusText = "Canceled by user";
        _UpdateLastCycloneDate();
    }
    if (status & WEATHER_UPDATE_REQUEST_ZONES) {
        WeatherUpdate->Cancel(WEATHER_UPDATE_REQUEST_ZONES);
        WeatherUpdate->Reset(WEATHER_UPDATE_REQUEST_ZONES);
        StatusText = "Canceled by user";
        _UpdateZones();
    }
    // Cleared even when no step was active, so a later event does not continue the sequence.
    StatusRequestPending = 0;
}

// Starts a forecast download, or the step it still lacks. With no date it asks for the date, with
// no zones for the zones, and returns true each time; OnProgress then calls it again through
// ResumeWeatherRequest. So true does not yet mean that the forecast itself was requested.
bool WeatherManager::StartWeatherRequest()
{
    constexpr const char* kPrefix = "<WeatherManager::StartWeatherRequest()> ";
    if (!Usable()) return Fail(2, std::string(kPrefix) + "WeatherManager not initialized."), false;
    if (!WeatherUpdate) return Fail(2, std::string(kPrefix) + "WeatherUpdate interface NULL."), false;
    const uint32_t status = static_cast<uint32_t>(GetUpdateStatus());
    if (status & kWeatherUpdateErrorBit) return Fail(2, std::string(kPrefix) + "An update error has occurred."), false;
    if (status != 0) return Fail(2, std::string(kPrefix) + "An update is already in progress."), false;

    // Set before the preliminary steps, as this flag is what makes OnProgress come back here when
    // they finish.
    WeatherRequestPending = 1;
    _UpdateLastWeatherDate();
    _UpdateZones();
    if (LastWeatherDate == 0) {
        StartLastWeatherDateRequest();
        return true;
    }
    if (Zones.empty()) {
        StartSubZonesRequest();
        return true;
    }
    std::vector<int32_t> groups;
    if (RequestPressure) groups.push_back(0x100);
    if (RequestTemperature) groups.push_back(0x300);
    if (RequestWind) groups.push_back(0x200);
    if (RequestWave) groups.push_back(0x500);
    if (RequestPrecipitation) groups.push_back(0x700);
    // Without any layer chosen the sequence ends, and the pending flag is cleared so that no later
    // event revives it.
    if (groups.empty()) {
        StatusText = "No weather Parameters Selected.";
        WeatherRequestPending = 0;
        return Fail(2, std::string(kPrefix) + "No weather parameters selected."), false;
    }
    // Hours must be multiples of 12 from 12 to 240. Others are replaced, not rounded: 30 becomes
    // 12 as the start and 240 as the end. The corrected values stay in the members.
    auto validHours = [](int32_t h) { return h >= 12 && h <= 240 && h % 12 == 0; };
    if (!validHours(FromHours)) FromHours = 12;
    if (!validHours(ToHours)) ToHours = 240;
    if (TimeSteps != 6 && TimeSteps != 12 && TimeSteps != 24) TimeSteps = 6;

    double south = 0, west = 0, north = 0, east = 0;
    if (!ComputeRequestArea(&south, &west, &north, &east)) {
        WeatherRequestPending = 0;
        return Fail(2, std::string(kPrefix) + StatusText), false;
    }
    // Needed even though the view was snapped already: an area cut to a zone's edge can have edges
    // off the grid. An area already on the grid is unchanged.
    south = SnapSouth(south);
    west = SnapWest(west);
    north = SnapNorth(north);
    east = SnapEast(east);

    // The reset comes before the properties and the request after them, so the request is made
    // with exactly the settings written here. The file name is the one Init opens.
    WeatherUpdate->Reset(WEATHER_UPDATE_REQUEST_GRIB);
    WeatherUpdate->put_Property(WEATHER_UPDATE_PROPERTY_Grib_FileName, std::string("gribdata.grb"));
    WeatherUpdate->put_Property(WEATHER_UPDATE_PROPERTY_Grib_ToHours, ToHours);
    WeatherUpdate->put_Property(WEATHER_UPDATE_PROPERTY_Grib_FromHours, FromHours);
    WeatherUpdate->put_Property(WEATHER_UPDATE_PROPERTY_Grib_Params, groups);
    WeatherUpdate->put_Property(WEATHER_UPDATE_PROPERTY_Grib_TimeSteps, TimeSteps);
    WeatherUpdate->put_Property(WEATHER_UPDATE_PROPERTY_Grib_South, south);
    WeatherUpdate->put_Property(WEATHER_UPDATE_PROPERTY_Grib_North, north);
    WeatherUpdate->put_Property(WEATHER_UPDATE_PROPERTY_Grib_West, west);
    WeatherUpdate->put_Property(WEATHER_UPDATE_PROPERTY_Grib_East, east);
    if (WeatherUpdate->Request(WEATHER_UPDATE_REQUEST_GRIB) != S_OK) {
        WeatherUpdate->Cancel(WEATHER_UPDATE_REQUEST_GRIB);
        StatusText = "Error. (Update request failed.)";
        WeatherRequestPending = 0;
        return Fail(2, std::string(kPrefix) + "Weather Update Request failed."), false;
    }
    WeatherRequestPending = 1;
    return true;
}

// Works like CancelStatusRequest, but covers the date, zones and forecast steps a download passes
// through. It does nothing when no download is pending, so a plain status sequence is not stopped
// from here.
void WeatherManager::CancelWeatherRequest()
{
    if (!Usable()) return Fail(2, "<WeatherManager::CancelWeatherRequest()> WeatherManager not initialized.");
    if (!WeatherUpdate) return Fail(2, "<WeatherManager::CancelWeatherRequest()> WeatherUpdate interface NULL.");
    const uint32_t status = static_cast<uint32_t>(GetUpdateStatus());
    if (status & kWeatherUpdateErrorBit)
        return Fail(2, "<WeatherManager::CancelWeatherRequest()> An update error has occurred.");
    if (!WeatherRequestPending) return;
    if (status & WEATHER_UPDATE_REQUEST_STATUS) {
        WeatherUpdate->Cancel(WEATHER_UPDATE_REQUEST_STATUS);
        WeatherUpdate->Reset(WEATHER_UPDATE_REQUEST_STATUS);
        StatusText = "Canceled by user";
        _UpdateLastWeatherDate();
    }
    if (status & WEATHER_UPDATE_REQUEST_ZONES) {
        WeatherUpdate->Cancel(WEATHER_UPDATE_REQUEST_ZONES);
        WeatherUpdate->Reset(WEATHER_UPDATE_REQUEST_ZONES);
        StatusText = "Canceled by user";
        _UpdateZones();
    }
    if (status & WEATHER_UPDATE_REQUEST_GRIB) {
        // Cancelled without a reset; StartWeatherRequest resets this type before its next use.
        WeatherUpdate->Cancel(WEATHER_UPDATE_REQUEST_GRIB);
        StatusText = "Canceled by user";
    }
    WeatherRequestPending = 0;
}

namespace {
// Truncated toward zero, then down (Down) or up to a multiple of step; for n <= 0
// either direction keeps toward the pole / toward zero as given.
double SnapDown(double degrees, int step)
{
    // A non-finite edge becomes 0. The clamp to 360 keeps the conversion to long in range.
    if (!std::isfinite(degrees)) return 0;
    const long n = static_cast<long>(std::trunc(std::clamp(degrees, -360.0, 360.0)));
    if (n % step == 0) return static_cast<double>(n);
    if (n > 0) return static_cast<double>(n - n % step);
    // The remainder of a negative number is negative: -50 with step 3 leaves -2, so the result is
    // -50 - (3 - 2) = -51. For 50 the line above gives 48.
    return static_cast<double>(n - (step + n % step));
}
double SnapUp(double degrees, int step)
{
    if (!std::isfinite(degrees)) return 0;
    const long n = static_cast<long>(std::trunc(std::clamp(degrees, -360.0, 360.0)));
    if (n % step == 0) return static_cast<double>(n);
    if (n > 0) return static_cast<double>(n + (step - n % step));
    // Subtracting the negative remainder moves towards zero: -50 with step 3 gives -48. For 50 the
    // line above gives 51.
    return static_cast<double>(n - n % step);
}
}  // namespace

double WeatherManager::SnapSouth(double degrees) { return SnapDown(degrees, 3); }
double WeatherManager::SnapWest(double degrees) { return SnapDown(degrees, 6); }
double WeatherManager::SnapNorth(double degrees) { return SnapUp(degrees, 3); }
double WeatherManager::SnapEast(double degrees) { return SnapUp(degrees, 6); }

// Finds the rectangle to request, in degrees. It snaps the view to the grid, then takes it whole
// if a valid world zone exists or the valid zones together cover it. Otherwise it takes the
// largest piece that a single zone covers. On false the outputs are untouched.
bool WeatherManager::ComputeRequestArea(double* south, double* west, double* north, double* east)
{
    if (!View || !View->Initialised || !south || !west || !north || !east) return false;
    // NowOverride replaces the clock when it is not 0, which makes the expiry tests below
    // repeatable.
    const double now = NowOverride != 0 ? NowOverride : LocalNowDate();
    if (now == 0) return false;

    GeoRect extent{-kMaxLonUnits, -kMaxLatUnits, kMaxLonUnits, kMaxLatUnits};
    if (!View->ScreenRectToGeoRect(View->DeviceRect, &extent)) {
        StatusText = "No Coverage";
        return false;
    }
    // No zone at all: nothing the source would deliver.
    if (Zones.empty()) {
        StatusText = "No Subscription";
        return false;
    }
    double s = SnapSouth(nrm2deg(extent.south)), w = SnapWest(nrm2deg(extent.west));
    double n = SnapNorth(nrm2deg(extent.north)), e = SnapEast(nrm2deg(extent.east));
    s = std::clamp(s, -90.0, 90.0);
    n = std::clamp(n, -90.0, 90.0);
    w = std::clamp(w, -180.0, 180.0);
    e = std::clamp(e, -180.0, 180.0);
    // A view inside one grid step can collapse: 48.2 to 48.9 gives 48 for both edges, so the north
    // becomes 51.
    if (n == s) n = s + 3;
    if (e == w) {
        // A collapsed width is opened on both sides: 12 to 12 becomes 6 to 18.
        w = w - 6;
        e = e + 6;
    }
    auto expired = [now](const WeatherZoneInfo& z) { return z.Expiry < now; };
    for (const WeatherZoneInfo& z : Zones) {
        // A world zone still in date covers any view, so the area needs no cutting.
        if (!expired(z) && z.IsWorld()) {
            *south = s, *west = w, *north = n, *east = e;
            return true;
        }
    }
    // An area across 180° stays one rectangle with west east of east; the coverage operations
    // split it at 180° and join the pieces again, so the remainder and each zone's share of it
    // are found on both sides of the date line.
    const GeoRect area{deg2nrm(w), deg2nrm(s), deg2nrm(e), deg2nrm(n)};
    GeoCover remainder;
    GeoCover__asn_GeoRect(&remainder, &area);
    // Each valid zone is taken away from the area. If nothing remains, the zones cover it between
    // them, even when no single one does.
    for (const WeatherZoneInfo& z : Zones) {
        if (expired(z)) continue;
        const GeoRect zone{deg2nrm(z.West), deg2nrm(z.South), deg2nrm(z.East), deg2nrm(z.North)};
        GeoCover__sub_GeoRect(&remainder, &zone);
    }
    if (remainder.rects.empty()) {
        *south = s, *west = w, *north = n, *east = e;
        return true;
    }
    GeoCover__clear(&remainder);
    double best = 0;
    GeoRect winner{};
    // World zones can be passed over: a valid one has already returned above, and expired ones do
    // not count.
    for (const WeatherZoneInfo& z : Zones) {
        if (expired(z) || z.IsWorld()) continue;
        GeoCover part;
        GeoCover__asn_GeoRect(&part, &area);
        const GeoRect zone{deg2nrm(z.West), deg2nrm(z.South), deg2nrm(z.East), deg2nrm(z.North)};
        GeoCover__mul_GeoRect(&part, &zone);
        for (const GeoRect& r : part.rects) {
            const double height = static_cast<double>(r.north) - r.south;
            double width = static_cast<double>(r.east) - r.west;
            // Across the date line the two sides are added. In degrees, west 170 and east -170
            // give (180 - 170) + (180 - 170) = 20.
            if (r.east < r.west)
                width = (static_cast<double>(kMaxLonUnits) + r.east) + (static_cast<double>(kMaxLonUnits) - r.west);
            const double size = width * height;
            // Strictly larger, beyond the rounding of degrees to map units.
            if (size > best * (1 + 1e-9) && size > 0) {
                best = size;
                winner = r;
            }
        }
        GeoCover__clear(&part);
    }
    // Still 0 when no valid zone overlaps the view, for example when every zone has expired.
    if (best <= 0) {
        StatusText = "No Coverage";
        return false;
    }
    *south = nrm2deg(winner.south);
    *west = nrm2deg(winner.west);
    *north = nrm2deg(winner.north);
    *east = nrm2deg(winner.east);
    return true;
}
