// The tides database: tide stations with harmonic constants read with libtcd from every *.tcd
// file of a folder (Debian's xtide-data harmonics, and the demo station the build writes), and
// one station's predicted heights over a day.
#pragma once

#include "platform/chartengine/EngineResult.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct TideDate {
    int year = 2000;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};

// One station's predictions. Heights in metres above the station's datum.
class ITidesPort {
public:
    virtual ~ITidesPort() = default;
    // Predicts the port's day (00:00 port time onward) in steps of stepHours (0 < step <= 24):
    // 24 / step + 1 heights. E_INVALIDARG for a bad step or date.
    virtual HRESULT CalculateDay(double stepHours, const TideDate& date) = 0;
    virtual HRESULT GetStepCount(int32_t* count) const = 0;
    // Highest and lowest height of the calculated day with its step index (the first when equal).
    virtual HRESULT GetHighest(double* height, int32_t* index) const = 0;
    virtual HRESULT GetLowest(double* height, int32_t* index) const = 0;
    // E_INVALIDARG outside the calculated steps (and before a calculation).
    virtual HRESULT GetHeight(int32_t index, double* height) const = 0;
    // Port time = UTC - offset, in hours (+5 for a station keeping UTC-5).
    virtual HRESULT GetHourOffset(double* hours) const = 0;
    // Replaces the offset that CalculateDay and GetHourOffset use, for a caller that knows the
    // port's clock on a date (its summer time). E_INVALIDARG beyond a day or not finite.
    virtual HRESULT SetHourOffset(double hours) = 0;
    // The port's time zone as the tide data name it ("Europe/Oslo"); empty when they name none or
    // only UTC, and the hour offset is all there is.
    virtual HRESULT get_TimeZone(std::string* zone) const = 0;
    // Height at an instant (seconds since 1970-01-01 UTC); for the graph's cursor.
    virtual HRESULT HeightAt(int64_t unixSeconds, double* height) const = 0;
    virtual HRESULT get_PortName(std::string* name) const = 0;
};

struct TideStation {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
    std::string name;
    std::filesystem::path file;  // the .tcd file
    int32_t record = 0;          // its record number there
};

class ITidesDatabase {
public:
    virtual ~ITidesDatabase() = default;
    // Reads the station list of every *.tcd file of the folder (the constants of a station are read
    // when its port is asked for). A missing or empty folder, or one
    // with unreadable files, opens with 0 stations and S_OK (a chart program without tide data
    // still starts); each unreadable file is named in Problems().
    virtual HRESULT Open(const std::filesystem::path& folder) = 0;
    virtual HRESULT GetStationCount(int32_t* count) const = 0;
    // Latitude and longitude in degrees, the name; E_INVALIDARG outside 0..count-1.
    virtual HRESULT GetStation(int32_t index, double* latitude, double* longitude, std::string* name) const = 0;
    // E_INVALIDARG outside 0..count-1, E_FAIL when the station's constants cannot be read.
    virtual HRESULT GetPort(int32_t index, std::shared_ptr<ITidesPort>* port) const = 0;
};

struct TidesDatabaseData;

class TidesDatabase : public ITidesDatabase {
public:
    HRESULT Open(const std::filesystem::path& folder) override;
    HRESULT GetStationCount(int32_t* count) const override;
    HRESULT GetStation(int32_t index, double* latitude, double* longitude, std::string* name) const override;
    HRESULT GetPort(int32_t index, std::shared_ptr<ITidesPort>* port) const override;
    const std::vector<std::string>& Problems() const { return problems_; }
    const std::vector<TideStation>& Stations() const { return stations_; }

private:
    std::vector<TideStation> stations_;
    std::vector<std::string> problems_;
    std::shared_ptr<TidesDatabaseData> data_;
};
