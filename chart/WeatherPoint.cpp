/*
 * Defines the shared weather globals, which start with no value marked valid.
 */
#include "chart/WeatherPoint.h"

GeoPoint WeatherDiagramPoint;
TWeatherPointValues WeatherPointValues;
std::string WeatherModelDateText;
