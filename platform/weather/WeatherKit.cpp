/*
 * Defines the shared kit factory and converts Unix seconds to day dates and back, rounding because
 * day fractions are inexact in a double.
 */
#include "platform/weather/WeatherKit.h"

#include <cmath>

TWeatherKitFactory WeatherKitFactory;

namespace {
constexpr int64_t kUnixEpochOle = 25569;  // 1 January 1970 in days since 30 December 1899
}

double WeatherDateFromUnix(int64_t seconds) { return static_cast<double>(kUnixEpochOle) + seconds / 86400.0; }

int64_t WeatherDateToUnix(double date) { return std::llround((date - kUnixEpochOle) * 86400.0); }
