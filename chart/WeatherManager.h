// The chart program's owner of the weather kit: loads the forecast and storm files through it,
// binds a weather client to the main chart view, keeps the parameter groups and the subscription
// zones, runs the update requests and reports to the main window through one callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/weather/WeatherKit.h"

class MapView;

// The value getters' "no value".
inline constexpr double NoWeatherValue = 1.7e+308;

// One parameter group: which of its drawable parameters the loaded file offers, and whether the
// user has it shown.
struct TWMParams {
    virtual ~TWMParams() = default;
    int32_t Id = 0;
    std::string Name;
    int32_t Shown = 0;
    std::vector<int32_t> Available;
};

// One subscription zone of the update source (degrees; expiry as a date).
struct WeatherZoneInfo {
    virtual ~WeatherZoneInfo() = default;
    std::string Name;
    double South = 0, West = 0, North = 0, East = 0;
    double Expiry = 0;
    bool IsWorld() const { return South == -90 && North == 90 && West == -180 && East == 180; }
};

class WeatherManager {
public:
    // (kind, a, b, c, text): see the kinds in WeatherManager.cpp.
    using TCallback = std::function<void(int32_t kind, int32_t a, int32_t b, int32_t c, const std::string& text)>;

    WeatherManager();
    virtual ~WeatherManager();
    WeatherManager(const WeatherManager&) = delete;
    WeatherManager& operator=(const WeatherManager&) = delete;

    // 0 when every step ran (state 1, or 2 after a non-critical failure), 1 when it stopped early.
    int32_t Init(MapView* view);
    void UnInit();
    int32_t OnProgress(int32_t status, int32_t requested, int32_t received);

    // Layers and point values.
    void InitGeo();
    void UpdateParams(int32_t group);
    void ShowGroup(int32_t group, int32_t show);
    int32_t GetGroupId(int32_t index) const;
    bool IsGroupAvailable(int32_t group) const;
    bool IsGroupShown(int32_t group) const;
    bool IsAnyGroupShown() const;
    static std::string GetGroupName(int32_t group);
    int32_t GetPredictionsCount();
    int32_t GetActivePredictionIndex();
    int32_t GetSmooth();
    bool SetActivePredictionIndex(int32_t index);
    bool isReady();
    double GetValueInPoint(int32_t param, double lat, double lon);
    double GetPredictionValueInPoint(int32_t param, int32_t prediction, double lat, double lon);
    bool GetComponentsInPoint(int32_t param, double lat, double lon, double* first, double* second);

    // Update requests.
    int32_t GetUpdateStatus();
    void StartLastWeatherDateRequest();
    void StartLastCycloneDateRequest();
    void StartSubZonesRequest();
    void _UpdateLastWeatherDate();
    void _UpdateLastCycloneDate();
    void _UpdateZones();
    bool StartStatusRequest();
    void CancelStatusRequest();
    bool StartWeatherRequest();
    void CancelWeatherRequest();
    bool ComputeRequestArea(double* south, double* west, double* north, double* east);
    static double SnapSouth(double degrees);
    static double SnapWest(double degrees);
    static double SnapNorth(double degrees);
    static double SnapEast(double degrees);
    void _UpdateProperties();

    // Draws the shown layers (the chart's weather layer hook).
    void Draw(class QPainter* dc);
    // The source's own words for the last update error (shown as plain text).
    std::string UpdateErrorText();
    // Why the kit refused the last forecast file it was given to read; empty when it took it.
    std::string DataFileError();

    TCallback Callback;
    double StartDate = 0;
    double FinishDate = 0;
    double LastWeatherDate = 0;
    double LastCycloneDate = 0;
    int32_t TimeSteps = 6;
    int32_t FromHours = 0;
    int32_t ToHours = 240;
    int32_t RequestPressure = 1, RequestTemperature = 1, RequestWind = 1, RequestWave = 1, RequestPrecipitation = 1;
    std::vector<WeatherZoneInfo> Zones;
    int32_t State = 0;
    std::string LastError = "No error (yet).";
    std::string StatusText;
    int32_t WeatherRequestPending = 0;
    int32_t StatusRequestPending = 0;
    std::shared_ptr<ICMWeatherTool> m_pICMWeatherTool;
    std::shared_ptr<ICMWeatherClient> WeatherClient;
    std::shared_ptr<ICMWeatherUpdate> WeatherUpdate;
    MapView* View = nullptr;
    std::vector<TWMParams> Groups;
    std::vector<int32_t> GroupsToRestore;
    int32_t GeoInitialised = 0;

    class WeatherToolSink;
    class WeatherUpdateSink;
    class WeatherClientSink;
    std::unique_ptr<WeatherToolSink> ToolSink;
    std::unique_ptr<WeatherClientSink> ClientSink;
    std::unique_ptr<WeatherUpdateSink> UpdateSink;

    // The area the next download asks for when the view cannot say (tests); now in local time as
    // a date, 0 for the clock.
    double NowOverride = 0;

    // The tool has ended reading a forecast file, taken or refused (DataFileError says why).
    void ForecastRead();

private:
    void Report(int32_t kind, int32_t a, int32_t b, int32_t c, const std::string& text);
    void Fail(int32_t state, std::string text);
    bool Usable() const { return State == 1 || State == 2; }
    bool StartStep(int32_t type, const char* name, const char* notInitName);
    // A status step finished while a download waits on it: the download goes on, or ends once
    // with "No Subscription" when the source still has no date or zone.
    // false when the download ended here.
    bool ResumeWeatherRequest(bool afterZones);
};

// The single manager of the chart program; null while the weather feature is off.
extern WeatherManager* TheWeatherManager;

// Dates as the kit gives them: 30 November 1999 and the kit's missing value are "no date".
double WeatherKitDate(const TWeatherVariant& value);
