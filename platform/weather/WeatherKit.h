// The weather kit: a tool that holds the forecast file and the tropical-storm file, clients that
// draw the forecast into a chart view and read values at a point, and an update object that asks
// a forecast source for its status and downloads new forecast files. Plain C++ interfaces; the
// events go to sinks connected by cookie, always on the caller's (GUI) thread.
//
// A forecast file is read away from that thread: the tool's Initialize and a download only start
// the reading. When it ends the tool's `Prepare` event goes out with processed == requested
// (1, 1), the forecast in place or the file refused (WEATHER_TOOL_PROPERTY_LastError says why).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/chartengine/EngineResult.h"

class GeoDeviceTransform;
class GeoProjection;
class OverlayDrawer;
class Presentation;
class QPainter;
class TGribForecast;

inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);

// Weather parameters: the group in the high byte, the drawable parameter in the low byte.
enum tagWEATHER_PARAM : int32_t {
    WEATHER_PARAM_NONE = 0,
    WEATHER_PARAM_MASK = 0xFF00,
    WEATHER_PARAM_PRESSURE = 0x100,
    WEATHER_PARAM_PRESSURE_ISOBARS = 0x101,
    WEATHER_PARAM_PRESSURE_EXTREMUMS = 0x103,
    WEATHER_PARAM_WIND = 0x200,
    WEATHER_PARAM_WIND_ARROWS = 0x201,
    WEATHER_PARAM_TEMPERATURE = 0x300,
    WEATHER_PARAM_TEMPERATURE_PALETTE = 0x301,
    WEATHER_PARAM_CURRENT = 0x400,
    WEATHER_PARAM_CURRENT_ARROW_LENGTH = 0x401,
    WEATHER_PARAM_WAVE = 0x500,
    WEATHER_PARAM_WAVE_HEIGHT = 0x501,
    WEATHER_PARAM_WAVE_DIRECTION = 0x502,
    WEATHER_PARAM_PRECIPITATION = 0x700,
    WEATHER_PARAM_PRECIPITATION_SIMPLE = 0x701,
    WEATHER_PARAM_TROPICAL_STORMS = 0x1000,
};

// Tool properties. Param_Available carries the parameter in the high word: (p << 16) | 10.
enum tagWEATHER_TOOL_PROPERTY : int32_t {
    WEATHER_TOOL_PROPERTY_File_StartDate = 2,
    WEATHER_TOOL_PROPERTY_File_FinishDate = 3,
    WEATHER_TOOL_PROPERTY_Param_Available = 10,
    WEATHER_TOOL_PROPERTY_LastError = 11,  // text of the last refused file
};

// Client properties.
enum tagWEATHER_CLIENT_PROPERTY : int32_t {
    WEATHER_CLIENT_PROPERTY_Smooth = 1,            // minutes between predictions
    WEATHER_CLIENT_PROPERTY_PredictionsCount = 2,
    WEATHER_CLIENT_PROPERTY_ActivePrediction = 3,
    WEATHER_CLIENT_PROPERTY_Ready = 5,
};

enum tagWEATHER_UPDATE_REQUEST_TYPE : int32_t {
    WEATHER_UPDATE_REQUEST_STATUS = 0x10000,
    WEATHER_UPDATE_REQUEST_GRIB = 0x20000,
    WEATHER_UPDATE_REQUEST_ZONES = 0x40000,
    WEATHER_UPDATE_REQUEST_CYCLONE_STATUS = 0x100000,
    WEATHER_UPDATE_REQUEST_CYCLONE = 0x200000,
};

enum tagWEATHER_UPDATE_PROPERTY : int32_t {
    WEATHER_UPDATE_PROPERTY_Status = 0,
    WEATHER_UPDATE_PROPERTY_ErrorText = 1,  // the source's own words for the last error
    WEATHER_UPDATE_PROPERTY_Status_GribStartDate = 0x10001,
    WEATHER_UPDATE_PROPERTY_CycloneStatus_UpdateDate = 0x100001,
    WEATHER_UPDATE_PROPERTY_Zones_Number = 0x40100,
    WEATHER_UPDATE_PROPERTY_Zones_Name = 0x40200,
    WEATHER_UPDATE_PROPERTY_Zones_South = 0x40300,
    WEATHER_UPDATE_PROPERTY_Zones_West = 0x40400,
    WEATHER_UPDATE_PROPERTY_Zones_North = 0x40500,
    WEATHER_UPDATE_PROPERTY_Zones_East = 0x40600,
    WEATHER_UPDATE_PROPERTY_Zones_Expiry = 0x40700,
    WEATHER_UPDATE_PROPERTY_Grib_Params = 0x20001,
    WEATHER_UPDATE_PROPERTY_Grib_FromHours = 0x20002,
    WEATHER_UPDATE_PROPERTY_Grib_ToHours = 0x20003,
    WEATHER_UPDATE_PROPERTY_Grib_TimeSteps = 0x20004,
    WEATHER_UPDATE_PROPERTY_Grib_South = 0x20005,
    WEATHER_UPDATE_PROPERTY_Grib_West = 0x20006,
    WEATHER_UPDATE_PROPERTY_Grib_North = 0x20007,
    WEATHER_UPDATE_PROPERTY_Grib_East = 0x20008,
    WEATHER_UPDATE_PROPERTY_Grib_FileName = 0x20009,
};

// The update status word: bit 31 an error, bits 16 and up the request reporting, bits 0..15 the
// stage (8 = finished).
inline constexpr uint32_t kWeatherUpdateErrorBit = 0x80000000u;
inline constexpr int32_t kWeatherStageFinished = 8;

// A missing value as the kit reports it: any double at least this large.
inline constexpr double kWeatherKitNoValue = 1.797693134862316e+300;

// A property value: empty, a 32-bit integer, a double (also dates: days since 30 December
// 1899), a text, or a list of integers.
using TWeatherVariant = std::variant<std::monostate, int32_t, double, std::string, std::vector<int32_t>>;

// Events. A sink is connected with Advise and gets a cookie; Unadvise with that cookie
// disconnects it (CONNECT_E_NOCONNECTION for an unknown cookie).
class _ICMWeatherToolEvents {
public:
    virtual ~_ICMWeatherToolEvents() = default;
    virtual void Prepare(int32_t requested, int32_t processed) = 0;
};
class _ICMWeatherUpdateEvents {
public:
    virtual ~_ICMWeatherUpdateEvents() = default;
    virtual void Progress(int32_t status, int32_t requested, int32_t received) = 0;
};
class _ICMWeatherClientEvents {
public:
    virtual ~_ICMWeatherClientEvents() = default;
    virtual void StateChanged() = 0;
    virtual void ViewChanged(int32_t needRedraw) = 0;
};

// What a client is bound to: the view's overlay drawer, projection, device transform and the
// "wthr" presentation, each given in a call of its own; null unbinds the client.
using TWeatherGeoObject =
    std::variant<std::nullptr_t, OverlayDrawer*, const GeoProjection*, const GeoDeviceTransform*, Presentation*>;

class ICMWeatherUpdate;

class ICMWeatherClient {
public:
    virtual ~ICMWeatherClient() = default;
    virtual HRESULT InitGeo(TWeatherGeoObject object) = 0;
    virtual HRESULT put_Property(int32_t id, const TWeatherVariant& value) = 0;
    virtual HRESULT get_Property(int32_t id, TWeatherVariant* value) = 0;
    // Parameter 0 stands for every parameter.
    virtual HRESULT ShowParam(int32_t param, int32_t show) = 0;
    // Draws the shown parameters of the active prediction on a painter set up with the chart
    // mapping (origin at the view centre, y up).
    virtual HRESULT Draw(QPainter* dc, int32_t flags) = 0;
    // Values of the active prediction; a null output is skipped.
    virtual HRESULT GetValuesInPoint(int32_t param, double lat, double lon, double* v1, double* v2, double* v3) = 0;
    virtual HRESULT Advise(_ICMWeatherClientEvents* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
};

class ICMWeatherTool {
public:
    virtual ~ICMWeatherTool() = default;
    // Reads the storm file and starts reading the forecast file; parameters: the drawable
    // parameters wanted; maxSmooth: the minutes between predictions. E_ABORT when the forecast
    // file is missing, empty or too large; a file that proves unusable later is reported by the
    // `Prepare` event.
    virtual HRESULT Initialize(const std::string& gribFile, const std::string& cycloneFile,
                               const std::vector<int32_t>& parameters, int32_t maxSmooth) = 0;
    virtual HRESULT put_Property(int32_t id, const TWeatherVariant& value) = 0;
    virtual HRESULT get_Property(int32_t id, TWeatherVariant* value) = 0;
    virtual HRESULT CreateClient(std::shared_ptr<ICMWeatherClient>* client) = 0;
    virtual HRESULT GetValuesInPoint(int32_t param, int32_t prediction, double lat, double lon, double* v1,
                                     double* v2, double* v3) = 0;
    // The tool loads each forecast file the update object downloads.
    virtual HRESULT AttachUpdates(const std::shared_ptr<ICMWeatherUpdate>& update) = 0;
    virtual HRESULT Advise(_ICMWeatherToolEvents* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
};

class ICMWeatherUpdate {
public:
    virtual ~ICMWeatherUpdate() = default;
    virtual HRESULT Reset(int32_t type) = 0;
    virtual HRESULT put_Property(int32_t id, const TWeatherVariant& value) = 0;
    virtual HRESULT get_Property(int32_t id, TWeatherVariant* value) = 0;
    // Starts a request; its progress arrives later as events.
    virtual HRESULT Request(int32_t type) = 0;
    virtual HRESULT Cancel(int32_t type) = 0;
    virtual HRESULT Advise(_ICMWeatherUpdateEvents* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
    // For the tool it is attached to: called with the path of each file moved into place and, for
    // a forecast, what was read of it (the file is not read again), before the finishing event
    // goes out.
    using TDownloadListener = std::function<void(const std::string& path, std::shared_ptr<const TGribForecast> forecast)>;
    virtual void SetDownloadListener(TDownloadListener listener) = 0;
};

// Makes the kit objects. The program installs the real kit at start-up; tests may install their
// own. An unset maker makes nothing.
struct TWeatherKitFactory {
    std::function<std::shared_ptr<ICMWeatherTool>()> createTool;
    std::function<std::shared_ptr<ICMWeatherUpdate>()> createUpdate;
};
extern TWeatherKitFactory WeatherKitFactory;

// Dates of the kit: days since 30 December 1899.
double WeatherDateFromUnix(int64_t seconds);
int64_t WeatherDateToUnix(double date);
