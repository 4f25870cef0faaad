// The NMEA 0183 sentences the chart program sends back to its equipment: the own position (RMC),
// steering data for an autopilot (RMB, APB), the followed route (WPL, RTE) and single sentences
// queued for the own AIS transponder. One output cycle works only on a snapshot that the GUI thread
// handed over, so it reads nothing that the GUI thread writes meanwhile.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/geodesy/cmgbase.h"

inline constexpr int kNmeaOutputPortCount = 12;  // COM1..COM12 as ports 0..11
inline constexpr int kNmeaTcpPort = 12;          // the TCP connection, only for single AIS sentences

// TransmitMask bits.
inline constexpr uint32_t kTransmitApb = 1;
inline constexpr uint32_t kTransmitRmb = 2;
inline constexpr uint32_t kTransmitRmc = 4;
inline constexpr uint32_t kTransmitRoute = 8;  // WPL and RTE

inline constexpr int kMaxRouteSentenceWaypoints = 10;

// The own fix as the parser read it last.
struct TNmeaFixOut {
    int32_t Hour = 0;  // UTC
    int32_t Minute = 0;
    int32_t Second = 0;
    int32_t LatDegrees = 0;  // as read, without sign
    double LatMinutes = 0.0;
    char LatHemisphere = 'N';
    int32_t LonDegrees = 0;
    double LonMinutes = 0.0;
    char LonHemisphere = 'E';
    int32_t Day = 0;  // UTC date of the fix
    int32_t Month = 0;
    int32_t Year = 0;  // two digits
};

struct TNmeaWaypointOut {
    GeoPoint Pos;            // map units
    float LegCourse = 0.0f;  // degrees, the leg leaving the waypoint
};

// Everything one output cycle needs, copied on the GUI thread.
struct TNmeaOutputSnapshot {
    bool ReplayRunning = false;  // a replay runs: the cycle sends nothing
    uint32_t TransmitMask = 0;
    uint8_t GpsQuality = 0;  // 0 no fix: status "V"
    float Sog = 0.0f;
    float Cog = 0.0f;
    float OwnHeading = 0.0f;
    int16_t MagneticVariation = 0;  // tenths of a degree, west positive
    TNmeaFixOut Fix;

    // The followed route (a route id, RouteMode 1).
    bool RouteFollowed = false;
    bool RouteStartPending = false;  // RouteStartRequest
    int32_t SwitchGraceCount = 0;
    int32_t CurrentWaypoint = 0;
    bool OwnPositionInserted = false;
    double CrossTrackError = 0.0;  // Nm, positive while the ship is to port of the leg
    float DistanceToGo = 0.0f;     // Nm
    float CourseToSteer = 0.0f;    // degrees true
    bool PassedPerpendicular = false;
    bool NearNextLeg = false;
    std::vector<TNmeaWaypointOut> Waypoints;  // the WaypointCount waypoints of the table
    // APB bearings as they are to be sent (true, or magnetic), with their reference letter.
    float ApbOriginBearing = 0.0f;     // from the previous waypoint to the current one
    float ApbWaypointBearing = 0.0f;   // from the own position to the current waypoint
    char ApbReference = 'T';
    bool RouteChanged = false;  // the route or its current waypoint changed since WPL/RTE went out

    // The ports.
    std::array<uint8_t, kNmeaOutputPortCount> PortOutputEnabled{};
    int32_t AisPort = -1;  // the own AIS transponder: 0..11 serial, 12 TCP, -1 none
    bool TcpConnected = false;
};

// Writes one text to one port (0..11 serial, kNmeaTcpPort the TCP connection). False when the text
// could not be sent; a serial port closed meanwhile simply receives nothing.
using NmeaPortWriter = std::function<bool(int port, const std::string& text)>;

// Appends "*hh\r\n": the XOR of every character after the first, as two upper-case hex digits.
// Returns the new length.
int AppendNmeaChecksum(std::string& sentence);

// "DDMM.mmm" / "DDDMM.mmm" of degrees and minutes; minutes that round to 60.000 carry into the degrees.
std::string FormatDegreesMinutes(int32_t degrees, double minutes, int degreeDigits);

// The sentences of one snapshot, each with its checksum and line end. Empty when the snapshot has
// nothing to send for it (RMB and APB need a current waypoint inside the route).
std::string FormatRmc(const TNmeaOutputSnapshot& s);
std::string FormatRmb(const TNmeaOutputSnapshot& s);
std::string FormatApb(const TNmeaOutputSnapshot& s);
// The WPL of up to ten waypoints from the one before the current waypoint on, then the RTE listing them.
std::string FormatRouteSentences(const TNmeaOutputSnapshot& s);
// The RTE that says the route was dropped.
std::string FormatEmptyRte();

// The waypoint number a peer sees for table index `index`: from 0 while the own position stands in
// front of the route, else from 1.
int32_t NmeaWaypointNumber(const TNmeaOutputSnapshot& s, int32_t index);

struct TNmeaCycleResult {
    bool RouteChangedSent = false;  // the route change was dealt with (WPL/RTE, or the empty RTE)
};

// One output cycle: the queued single sentences to the AIS port, then RMC, RMB and APB as the
// transmit mask asks, and after a route change WPL and RTE (or the empty RTE for a dropped route),
// each to every port whose output is enabled. Stops writing once `stop` is set.
TNmeaCycleResult SendNmeaOutput(const TNmeaOutputSnapshot& s, const std::vector<std::string>& oneShots,
                                const NmeaPortWriter& write, const std::atomic<bool>* stop = nullptr);
