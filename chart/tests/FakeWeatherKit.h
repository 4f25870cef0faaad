// A weather kit that records what the manager asks of it and answers as the test sets it up.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/weather/WeatherKit.h"

// One log serves the client, the tool and the update object, so their calls stand in the order
// they were made across all three. The connection count also spans all three and returns to 0 once
// each successful advise has been undone.
struct TFakeKitLog {
    std::vector<std::string> calls;  // "ShowParam 513 1", "Request 65536", ...
    int connected = 0;               // sinks connected right now
    void Add(std::string call) { calls.push_back(std::move(call)); }
    int Count(const std::string& call) const
    {
        // Compares the whole text, arguments included: "Request" alone does not match "Request
        // 65536".
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
};

// The sink bookkeeping shared by the three fakes, whose Advise and Unadvise simply forward here.
// Sinks are held as plain pointers and are not owned, so a sink has to outlive its connection. The
// log is borrowed in the same way.
template <class Sink>
class TFakeSource {
public:
    explicit TFakeSource(TFakeKitLog* log) : log_(log) {}
    HRESULT AdviseSink(Sink* sink, uint32_t* cookie)
    {
        // A refused connection leaves the cookie, the list and the count untouched.
        if (failAdvise) return E_FAIL;
        // Cookies count up from 1 and a freed one is not given out again: after 1 and 2, dropping
        // 1 makes the next one 3. The same sink advised twice holds two entries.
        sinks_[++next_] = sink;
        *cookie = next_;
        ++log_->connected;
        return S_OK;
    }
    HRESULT UnadviseSink(uint32_t cookie)
    {
        // With failUnadvise set the erase is never reached, so the sink stays listed, still gets
        // events and still counts as connected.
        if (failUnadvise || sinks_.erase(cookie) == 0) return CONNECT_E_NOCONNECTION;
        --log_->connected;
        return S_OK;
    }
    // Returns a copy, so a sink may disconnect from inside its own callback without upsetting the
    // loop that calls it.
    std::vector<Sink*> Sinks() const
    {
        std::vector<Sink*> out;
        for (auto& [c, s] : sinks_) out.push_back(s);
        return out;
    }
    bool failAdvise = false;
    bool failUnadvise = false;

protected:
    TFakeKitLog* log_;
    std::map<uint32_t, Sink*> sinks_;
    uint32_t next_ = 0;
};

class TFakeClient : public ICMWeatherClient, public TFakeSource<_ICMWeatherClientEvents> {
public:
    explicit TFakeClient(TFakeKitLog* log) : TFakeSource(log) {}
    HRESULT InitGeo(TWeatherGeoObject object) override
    {
        // A null object is logged under its own text, so a test can tell letting go of the geo
        // object from handing one over.
        log_->Add(std::holds_alternative<std::nullptr_t>(object) ? "InitGeo null" : "InitGeo");
        return S_OK;
    }
    HRESULT put_Property(int32_t id, const TWeatherVariant& value) override
    {
        // Only the active prediction is stored, and only when it arrives as an int32_t. Other
        // properties are logged by number and accepted without effect.
        if (id == WEATHER_CLIENT_PROPERTY_ActivePrediction) {
            if (const int32_t* i = std::get_if<int32_t>(&value)) active = *i;
        }
        log_->Add("put_Property " + std::to_string(id));
        return S_OK;
    }
    HRESULT get_Property(int32_t id, TWeatherVariant* value) override
    {
        switch (id) {
        case WEATHER_CLIENT_PROPERTY_Smooth: *value = smooth; return S_OK;
        case WEATHER_CLIENT_PROPERTY_PredictionsCount: *value = count; return S_OK;
        case WEATHER_CLIENT_PROPERTY_ActivePrediction: *value = active; return S_OK;
        case WEATHER_CLIENT_PROPERTY_Ready: *value = ready; return S_OK;
        default: return E_INVALIDARG;
        }
    }
    HRESULT ShowParam(int32_t param, int32_t show) override
    {
        log_->Add("ShowParam " + std::to_string(param) + " " + std::to_string(show));
        // Lets a test imitate a client that falls back to prediction 0 when a parameter is
        // switched.
        if (resetActiveOnShow) active = 0;
        return S_OK;
    }
    HRESULT Draw(QPainter*, int32_t) override { return S_OK; }
    HRESULT GetValuesInPoint(int32_t param, double, double, double* v1, double* v2, double*) override
    {
        // Position is ignored: a parameter has one pair of values everywhere. Without an entry the
        // call fails and the outputs keep what they held; the third output is not written in
        // either case.
        auto it = values.find(param);
        if (it == values.end()) return E_FAIL;
        if (v1) *v1 = it->second.first;
        if (v2) *v2 = it->second.second;
        return S_OK;
    }
    HRESULT Advise(_ICMWeatherClientEvents* sink, uint32_t* cookie) override { return AdviseSink(sink, cookie); }
    HRESULT Unadvise(uint32_t cookie) override { return UnadviseSink(cookie); }
    int32_t smooth = 30, count = 10, active = 0, ready = 1;
    bool resetActiveOnShow = false;
    std::map<int32_t, std::pair<double, double>> values;
};

// Reads and writes are kept apart: get_Property answers from the properties map, while
// put_Property only appends to sent. A value put here is therefore not read back unless the test
// also places it in properties.
class TFakeUpdate : public ICMWeatherUpdate, public TFakeSource<_ICMWeatherUpdateEvents> {
public:
    explicit TFakeUpdate(TFakeKitLog* log) : TFakeSource(log) {}
    HRESULT Reset(int32_t type) override
    {
        log_->Add("Reset " + std::to_string(type));
        return S_OK;
    }
    HRESULT put_Property(int32_t id, const TWeatherVariant& value) override
    {
        sent.emplace_back(id, value);
        return S_OK;
    }
    HRESULT get_Property(int32_t id, TWeatherVariant* value) override
    {
        auto it = properties.find(id);
        if (it == properties.end()) return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    HRESULT Request(int32_t type) override
    {
        // Logged before the failure test, so a refused request is counted too, but the status
        // stays as it was.
        log_->Add("Request " + std::to_string(type));
        if (failRequest) return E_FAIL;
        // The low bit is set on top of the type, so type 65536 leaves status 65537 until Finish
        // writes 0.
        properties[WEATHER_UPDATE_PROPERTY_Status] = static_cast<int32_t>(type | 1);
        return S_OK;
    }
    HRESULT Cancel(int32_t type) override
    {
        // Cancelling is only recorded; the status does not change until the test calls Finish.
        log_->Add("Cancel " + std::to_string(type));
        return S_OK;
    }
    HRESULT Advise(_ICMWeatherUpdateEvents* sink, uint32_t* cookie) override { return AdviseSink(sink, cookie); }
    HRESULT Unadvise(uint32_t cookie) override { return UnadviseSink(cookie); }
    void SetDownloadListener(TDownloadListener) override {}
    // The request of `type` ends: the status goes idle and every sink hears stage 8.
    void Finish(int32_t type)
    {
        // The status is written before the sinks are called, so a sink that reads it from Progress
        // already finds 0.
        properties[WEATHER_UPDATE_PROPERTY_Status] = 0;
        for (auto* sink : Sinks()) sink->Progress(type | kWeatherStageFinished, 0, 0);
    }
    // Sends any status to the sinks without storing it, so the Status property may differ from
    // what they hear.
    void Fire(int32_t status)
    {
        for (auto* sink : Sinks()) sink->Progress(status, 0, 0);
    }
    void SetZones(const std::vector<std::tuple<std::string, double, double, double, double, double>>& zones)
    {
        // Each field of zone k sits at the field's base number plus k, so the third name is at
        // Zones_Name + 2. A later call with fewer zones lowers the number but leaves the surplus
        // entries in the map.
        properties[WEATHER_UPDATE_PROPERTY_Zones_Number] = static_cast<int32_t>(zones.size());
        for (size_t i = 0; i < zones.size(); ++i) {
            const auto& [name, s, w, n, e, x] = zones[i];
            const int32_t k = static_cast<int32_t>(i);
            properties[WEATHER_UPDATE_PROPERTY_Zones_Name + k] = name;
            properties[WEATHER_UPDATE_PROPERTY_Zones_South + k] = s;
            properties[WEATHER_UPDATE_PROPERTY_Zones_West + k] = w;
            properties[WEATHER_UPDATE_PROPERTY_Zones_North + k] = n;
            properties[WEATHER_UPDATE_PROPERTY_Zones_East + k] = e;
            properties[WEATHER_UPDATE_PROPERTY_Zones_Expiry + k] = x;
        }
    }
    bool failRequest = false;
    // Starts with an idle status, so reading it before any request succeeds; a property that was
    // not set answers E_INVALIDARG.
    std::map<int32_t, TWeatherVariant> properties{{WEATHER_UPDATE_PROPERTY_Status, int32_t{0}}};
    std::vector<std::pair<int32_t, TWeatherVariant>> sent;
};

class TFakeTool : public ICMWeatherTool, public TFakeSource<_ICMWeatherToolEvents> {
public:
    explicit TFakeTool(TFakeKitLog* log) : TFakeSource(log) {}
    HRESULT Initialize(const std::string& grib, const std::string& cyclone, const std::vector<int32_t>& params,
                       int32_t smooth) override
    {
        // Only the number of parameters is logged, not their codes, and a call that is set to fail
        // is logged as well.
        log_->Add("Initialize " + grib + " " + cyclone + " " + std::to_string(params.size()) + " " +
                  std::to_string(smooth));
        return initializeResult;
    }
    HRESULT put_Property(int32_t, const TWeatherVariant&) override { return S_OK; }
    HRESULT get_Property(int32_t id, TWeatherVariant* value) override
    {
        // The comma expression stores the date first and then returns S_OK.
        if (id == WEATHER_TOOL_PROPERTY_File_StartDate) return *value = start, S_OK;
        if (id == WEATHER_TOOL_PROPERTY_File_FinishDate) return *value = finish, S_OK;
        // The low 16 bits name the property and the bits above carry the parameter, so
        // availability of parameter 513 is asked as 513 * 65536 plus the property number.
        if ((id & 0xFFFF) == WEATHER_TOOL_PROPERTY_Param_Available) {
            *value = static_cast<int32_t>(available.count(id >> 16) ? 1 : 0);
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT CreateClient(std::shared_ptr<ICMWeatherClient>* out) override
    {
        // Every successful call hands out the same client, so a test can set it up beforehand and
        // inspect it afterwards.
        if (failCreateClient) return E_FAIL;
        *out = client;
        return S_OK;
    }
    HRESULT GetValuesInPoint(int32_t param, int32_t prediction, double, double, double* v1, double* v2, double*) override
    {
        // Unlike the client's values, these are keyed by parameter and prediction together, and a
        // missing pair fails without touching the outputs.
        auto it = values.find({param, prediction});
        if (it == values.end()) return E_FAIL;
        if (v1) *v1 = it->second.first;
        if (v2) *v2 = it->second.second;
        return S_OK;
    }
    HRESULT AttachUpdates(const std::shared_ptr<ICMWeatherUpdate>&) override { return attachResult; }
    HRESULT Advise(_ICMWeatherToolEvents* sink, uint32_t* cookie) override { return AdviseSink(sink, cookie); }
    HRESULT Unadvise(uint32_t cookie) override { return UnadviseSink(cookie); }

    HRESULT initializeResult = S_OK;
    HRESULT attachResult = S_OK;
    bool failCreateClient = false;
    double start = 46000.0, finish = 46000.25;
    std::set<int32_t> available;
    std::map<std::pair<int32_t, int32_t>, std::pair<double, double>> values;
    std::shared_ptr<TFakeClient> client;
};

// The three objects, installed as the kit the manager makes.
struct TFakeKit {
    // Declared first, so it is destroyed after the kit's own pointers to the objects that write to
    // it. An object kept alive elsewhere must not be called once the kit is gone.
    TFakeKitLog log;
    std::shared_ptr<TFakeClient> client = std::make_shared<TFakeClient>(&log);
    std::shared_ptr<TFakeTool> tool = std::make_shared<TFakeTool>(&log);
    std::shared_ptr<TFakeUpdate> update = std::make_shared<TFakeUpdate>(&log);
    bool makeTool = true, makeUpdate = true;
    TFakeKit()
    {
        tool->client = client;
        // Captures the kit itself and reads makeTool at each call, so a test may flip the flag
        // after construction. The kit must stay at the same address while installed.
        WeatherKitFactory.createTool = [this]() -> std::shared_ptr<ICMWeatherTool> {
            return makeTool ? tool : nullptr;
        };
        WeatherKitFactory.createUpdate = [this]() -> std::shared_ptr<ICMWeatherUpdate> {
            return makeUpdate ? update : nullptr;
        };
    }
    // Empties both factories, since their functions would otherwise point at a destroyed kit.
    ~TFakeKit() { WeatherKitFactory = {}; }
};
