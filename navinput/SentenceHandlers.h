// The handlers of every sentence but the own-position ones: heading, water speed, depth, water
// temperature, wind, radar, direction finder, targets, AIS, alarms of other equipment, received
// waypoints and routes, the datum check, the proprietary sonar and direction-finder sentences and
// the fixed-column device formats. Each takes the port and the sentence as the parser framed it and
// returns a result code, or kNmeaNoResult when it reports nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/geodesy/cmgbase.h"

int HandleTTM(int port, const char* sentence);
int HandleHDT(int port, const char* sentence);
int HandleDPT(int port, const char* sentence);
int HandleVBW(int port, const char* sentence);
int HandleDBT(int port, const char* sentence);
int HandleMTW(int port, const char* sentence);
int HandleRSD(int port, const char* sentence);
int HandleOSD(int port, const char* sentence);
int HandleVHW(int port, const char* sentence);
int HandleMWV(int port, const char* sentence);
int HandleVWR(int port, const char* sentence);
int HandleWPL(int port, const char* sentence);
int HandleRTE(int port, const char* sentence);
int HandleTGT(int port, const char* sentence);
int HandleALR(int port, const char* sentence);
int HandleABK(int port, const char* sentence);
int HandleVDM(int port, const char* sentence);
int HandleVDO(int port, const char* sentence);
int HandleDTM(int port, const char* sentence);
int HandleBRG(int port, const char* sentence);
int HandleDirectionFinder(int port, const char* sentence);  // "$PRHO"
int HandleDeviceL(int port, const char* sentence);          // "$L" heading
int HandleDeviceO(int port, const char* sentence);          // "$O" radar cursor
int HandleSonar(int port, const char* sentence);            // "$PFEC"
int HandleDeviceT(int port, const char* sentence);          // "$T" radar target

// True wind from WindAngle, WindSpeedIn, OwnHeading and Sog into the navigation record.
void ComputeTrueWind(bool relative);

// The position of the last WPL becomes received waypoint `number` (1..499).
void StoreReceivedWaypoint(int number);

// Waypoints received by WPL since the program started, by number; an RTE builds its route from them.
inline constexpr int kReceivedWaypointCount = 500;
struct TReceivedWaypoint {
    GeoPoint Pos;
    uint8_t Received = 0;
};
extern std::array<TReceivedWaypoint, kReceivedWaypointCount> ReceivedWaypoints;
extern std::array<int32_t, 10> ReceivedRouteList;  // waypoint numbers of the last RTE

extern uint8_t GyroHeadingOnly;          // headings only from talkers whose second letter is 'E'
extern float RadarRangeScale;            // range scale of the last RSD
extern char RadarOrientation;            // display rotation letter of the last RSD
extern float RadarOrientationCourse;     // OwnHeading when course-up arrived
extern uint8_t RadarDisplayChanged;      // range scale or rotation changed
extern uint8_t FollowRadarOrientation;   // the chart follows the radar's orientation
extern int32_t RadarPort;                // lowest port that delivered RSD; 99 none
extern float WindAngle;                  // degrees, of the last MWV or VWR
extern float WindSpeedIn;                // metres per second, of the last MWV or VWR
extern int32_t AlrAlarmId;               // AIS alarm waiting for acknowledgement, -1 none
extern float SonarTargetCourse;
extern float SonarTargetSpeed;

// A notice the main window shows without blocking (a failed AIS message); at most one at a time:
// a newer one replaces the text of one not yet shown.
struct TNoticeRequest {
    uint8_t Pending = 0;
    std::string Caption;
    std::string Text;
};
extern TNoticeRequest AisSendNotice;

// Program start: no wind, radar port or alarm known, nothing received.
void ResetSentenceHandlers();
