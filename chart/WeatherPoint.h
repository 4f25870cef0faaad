// The weather at one chart point: the diagram point the chart clicks choose, the values found there
// for the own-ship overlay to write beside it, and the newest forecast the update source offers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/geodesy/cmgbase.h"

// The point of the weather diagram (map units); every second chart click while the weather dialog
// shows sets it.
extern GeoPoint WeatherDiagramPoint;

// The values at the diagram point as the weather kit delivers them: temperature in kelvin,
// pressure in Pa, wind and current as east/north components in m/s, wave height in metres, wave
// direction in degrees, precipitation in mm/h. A value counts only when its flag is set.
struct TWeatherPointValues {
    uint8_t WindValid = 0;
    uint8_t TemperatureValid = 0;
    uint8_t PrecipitationValid = 0;
    uint8_t PressureValid = 0;
    uint8_t WaveValid = 0;
    uint8_t CurrentValid = 0;
    double WindU = 0, WindV = 0;
    double Temperature = 0;
    double Precipitation = 0;
    double Pressure = 0;
    double WaveHeight = 0;
    double WaveDirection = 0;
    double CurrentU = 0, CurrentV = 0;
};
extern TWeatherPointValues WeatherPointValues;

// The newest forecast on the update source, "dd mmm yy  hh:nn"; empty until a status request
// has answered.
extern std::string WeatherModelDateText;
