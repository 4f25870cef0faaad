/*
 * Turns the text of single sentences from navigation instruments into entries of NavRecord, the
 * target table, the received waypoints and a few globals. A handler scans its fields, drops the
 * sentence if a needed one is empty or out of range, and only then stores the values. Most
 * handlers end with kNmeaNoResult; depth, target and AIS sentences pass on the result of the
 * routine that processes them. What one sentence leaves behind steers later ones: the seen flags
 * and GyroHeadingOnly rank rival sources, sonar course and speed wait for the sonar target, and
 * WPL points wait for the RTE that names them.
 */
#include "navinput/SentenceHandlers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <string_view>

#include "core/AlarmState.h"
#include "core/SetupImage.h"
#include "navinput/AisDecode.h"
#include "navinput/ComPorts.h"
#include "navinput/DepthGrid.h"
#include "core/RedrawRequests.h"
#include "navinput/NavInputHooks.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/NmeaScan.h"
#include "navinput/TargetUpdate.h"
#include "userdata/WaypointTable.h"

std::array<TReceivedWaypoint, kReceivedWaypointCount> ReceivedWaypoints;
// The waypoint numbers of the last RTE that was let in, kept even when one of its points is
// unknown and the route is not followed.
std::array<int32_t, 10> ReceivedRouteList{};
// 1 while headings from a talker ending in E shut out the HDT sentences of other talkers.
uint8_t GyroHeadingOnly = 0;
float RadarRangeScale = 0.0f;
char RadarOrientation = 0;
// Own heading at the moment the radar's rotation letter changed to C; later turns of the ship do
// not alter it.
float RadarOrientationCourse = 0.0f;
uint8_t RadarDisplayChanged = 0;
uint8_t FollowRadarOrientation = 0;
// Starts above the real port numbers, so the first port that sends RSD takes it and a lower one
// can still take it over.
int32_t RadarPort = 99;
// Angle off the bow when a wind handler sets it; ComputeTrueWind then adds the heading in place,
// so afterwards it is measured from north.
float WindAngle = 0.0f;
// Metres per second, whatever unit the sentence used.
float WindSpeedIn = 0.0f;
// Number of the alarm being shown, or -1 for none. While it is not -1, HandleALR ignores further
// alarms.
int32_t AlrAlarmId = -1;
float SonarTargetCourse = 0.0f;
float SonarTargetSpeed = 0.0f;
TNoticeRequest AisSendNotice;

namespace {

// Written to a reading's Valid field each time the reading is accepted, so a steady source keeps
// renewing it.
constexpr uint8_t kValidity = 20;
constexpr uint8_t kDfValidity = 10;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// Water colder than sea ice or warmer than any sea or lake is a sensor's fault, not a reading.
constexpr float kColdestWaterCelsius = -5.0f;
constexpr float kWarmestWaterCelsius = 50.0f;
// Above the strongest gust ever measured (113 m/s): no wind a sensor on board reports.
constexpr float kMostWindSpeedMetresPerSecond = 120.0f;
// Beyond the largest range scale of any ship's radar: no target the radar can have tracked.
constexpr float kFarthestTargetMiles = 120.0f;

// Room for any field: a sentence holds at most 120 characters, so a text field is never cut.
using FieldText = char[kNmeaSentenceSize + 1];
using Letter = char[2];

// Compares whole texts. A letter the scan never filled stays an empty string and so matches none
// of the letters the handlers ask for.
bool Is(const char* field, const char* text) { return std::strcmp(field, text) == 0; }

// The fields of a sentence: everything before its checksum, which would otherwise stick to the last.
std::string_view Fields(const char* sentence) {
    const std::string_view all(sentence);
    // Without a '*', find gives npos and substr keeps the whole sentence. The view points into the
    // caller's text and must not outlive it.
    return all.substr(0, all.find('*'));
}

// Cuts toward zero and clamps at the int32 limits, because casting a double that does not fit is
// undefined behaviour. The negated test sends NaN into the first branch along with the very low
// values.
int32_t TruncToInt(double value) {
    if (!(value > -2147483648.0)) {
        return value < 0 ? INT32_MIN : 0;  // NaN gives 0
    }
    return value >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(value);
}

// A bearing or course as a sentence may carry it: 0 to 360 degrees.
bool IsDirection(float degrees) { return degrees >= 0.0f && degrees <= 360.0f; }

// Degrees into 0 (included) .. 360 (excluded).
double Normalised(double degrees) {
    // fmod keeps the sign of its first argument, so -30 stays -30 and needs the 360 added to
    // become 330.
    double d = std::fmod(degrees, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

// Common end of the heading sentences. A refused heading leaves both the old value and its
// validity untouched, so a bad sentence cannot keep an old heading alive.
void AcceptHeading(float heading) {
    if (!IsDirection(heading)) {
        return;  // no heading at all
    }
    NavRecord.Heading = heading;
    NavRecord.HeadingValid = kValidity;
    if (TheNavInputHooks.setDeadReckoningCourse) {
        TheNavInputHooks.setDeadReckoningCourse(static_cast<int>(heading));
    }
}

void AcceptWaterSpeed(float speed) {
    // Tests the size only, so a negative speed, the ship going astern, passes. Written as a
    // negation, the test also refuses NaN.
    if (!(std::fabs(speed) <= kMostShipSpeedKnots)) {
        return;  // no water speed at all
    }
    NavRecord.Stw = speed;
    NavRecord.StwValid = kValidity;
    if (TheNavInputHooks.setDeadReckoningSpeed) {
        // Adding 0.5 before the cut rounds to the nearest whole knot: 7.6 becomes 8.1 and then 8,
        // 7.4 becomes 7.9 and then 7.
        TheNavInputHooks.setDeadReckoningSpeed(TruncToInt(speed + 0.5));
    }
}

// Fills the target fields of NavRecord. UpdateTargetTable is given only the port and the kind, so
// this has to run just before it, with values TargetReadable has passed.
void SetTargetBlock(int32_t number, float distance, float bearing, float speed, float course, float cpa, float tcpa,
                    char bearingRef, char courseRef, char status, const char* name) {
    NavRecord.TargetNumber = number;
    NavRecord.TargetDistance = distance;
    NavRecord.TargetBearing = bearing;
    NavRecord.TargetSpeed = speed;
    NavRecord.TargetCourse = course;
    NavRecord.TargetCpa = cpa;
    NavRecord.TargetTcpa = tcpa;
    NavRecord.TargetBearingRef = bearingRef;
    NavRecord.TargetCourseRef = courseRef;
    NavRecord.TargetStatus = status;
    std::memset(NavRecord.TargetName, 0, sizeof NavRecord.TargetName);
    // Copies at most one byte less than the array holds; the memset before it thus leaves a
    // terminating zero even after a name that is too long.
    std::memcpy(NavRecord.TargetName, name, strnlen(name, sizeof NavRecord.TargetName - 1));
}

// A target report whose bearing or course is no direction, whose speed is below 0 or beyond any
// ship's, or whose distance or CPA lies beyond any radar's reach, describes no place and no motion:
// it is dropped rather than drawn somewhere unseen and dead-reckoned.
bool TargetReadable(float distance, float bearing, float speed, float course, float cpa) {
    // A comparison with NaN is false, so a NaN in one of these values fails the whole test. CPA is
    // tested by size because it may carry a sign.
    return distance >= 0.0f && distance <= kFarthestTargetMiles && IsDirection(bearing) && IsDirection(course) &&
           speed >= 0.0f && speed <= kMostShipSpeedKnots && std::fabs(cpa) <= kFarthestTargetMiles;
}

bool WindSpeedReadable(float metresPerSecond) {
    return metresPerSecond >= 0.0f && metresPerSecond <= kMostWindSpeedMetresPerSecond;
}

// Whether any of the fields (by number) arrived empty: an empty field is no reading, not a 0.
bool AnyEmpty(std::initializer_list<int> fields) {
    // NmeaFieldEmpty is given only a field number, so this speaks of the sentence scanned last.
    // Callers ask after their own scan, counting the address as field 0.
    return std::any_of(fields.begin(), fields.end(), NmeaFieldEmpty);
}

// The values of the last WPL, kept for StoreReceivedWaypoint.
struct {
    int32_t latDegrees = 0;
    float latMinutes = 0.0f;
    char latLetter = 0;
    int32_t lonDegrees = 0;
    float lonMinutes = 0.0f;
    char lonLetter = 0;
} LastWpl;

// The leading decimal digits of a waypoint identifier ("12A" is 12); 0 when there are none.
int LeadingNumber(const char* text) {
    const char* end = text;
    while (*end >= '0' && *end <= '9') {
        ++end;
    }
    int value = 0;
    // With no digits, or a number too large for int, from_chars reports an error and the result is
    // 0, which HandleWPL refuses as below 1.
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() ? value : 0;
}

int SonarDepth(const char* sentence) {
    float depth = 0.0f;
    Letter status = {};
    if (ScanNmeaFields(Fields(sentence), "%*s   %*s    %*s%f%*s%1s", {&depth, status}) < 2) {
        return kNmeaNoResult;
    }
    if (status[0] != 'A' || !(depth > 0.0f)) {
        return kNmeaNoResult;  // not a valid bottom
    }
    return ProcessDepthReading(depth);
}

int SonarTarget(int port, const char* sentence) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    // The scan has to come before AnyEmpty, which relies on it; the short circuit of || keeps that
    // order. The factor turns metres into nautical miles: 1000 m gives 0.54.
    if (!TargetsEnabled || ScanNmeaFields(Fields(sentence), "%*5s%*5s  %f      %f     %f", {&a, &b, &c}) < 3 ||
        AnyEmpty({2, 4}) || !TargetReadable(a * 0.00054f, c, SonarTargetSpeed, SonarTargetCourse, b * 0.00054f)) {
        return kNmeaNoResult;
    }
    // This sentence has no course or speed of its own, so the block takes those of the last SSfkv
    // sentence, or 0 if none has come yet.
    SetTargetBlock(0, a * 0.00054f, c, SonarTargetSpeed, SonarTargetCourse, b, 0.0f, 'T', 'T', 'T', "SONAR TARGET");
    return UpdateTargetTable(port, tkSonar);
}

}  // namespace

// Puts the state defined in this file back to its starting values, LastWpl included. A new global
// that outlives a sentence needs a line here too.
void ResetSentenceHandlers() {
    ReceivedWaypoints = {};
    ReceivedRouteList = {};
    GyroHeadingOnly = 0;
    RadarRangeScale = 0.0f;
    RadarOrientation = 0;
    RadarOrientationCourse = 0.0f;
    RadarDisplayChanged = 0;
    FollowRadarOrientation = 0;
    RadarPort = 99;
    WindAngle = 0.0f;
    WindSpeedIn = 0.0f;
    AlrAlarmId = -1;
    SonarTargetCourse = 0.0f;
    SonarTargetSpeed = 0.0f;
    AisSendNotice = TNoticeRequest{};
    LastWpl = {};
}

// --- heading, water speed, temperature ---------------------------------------------------------

int HandleHDT(int, const char* sentence) {
    float heading = 0.0f;
    if (ScanNmeaFields(Fields(sentence), "%*6s%f", {&heading}) < 1 || NmeaFieldEmpty(1)) {
        return kNmeaNoResult;
    }
    // Set even if the heading is refused below: from the first filled HDT on, HandleOSD no longer
    // supplies the heading.
    HdtSeen = 1;
    // A gyro (talker "HE") outranks other heading sources while its headings keep coming.
    if (GyroHeadingOnly == 0 && LastTalkerLetter == 'E') {
        GyroHeadingOnly = 1;
    } else if (NavRecord.HeadingValid == 0) {
        // Once the stored heading has lost its validity the lock opens, and another talker's HDT
        // is accepted in this same call. The next gyro sentence closes it again.
        GyroHeadingOnly = 0;
    }
    if (GyroHeadingOnly && LastTalkerLetter != 'E') {
        return kNmeaNoResult;
    }
    AcceptHeading(heading);
    return kNmeaNoResult;
}

int HandleOSD(int, const char* sentence) {
    float heading = 0.0f, speed = 0.0f;
    Letter status = {}, units = {};
    FieldText reference = {};
    // The count is not checked: letters start empty, so a sentence that breaks off early fails the
    // letter tests below.
    ScanNmeaFields(Fields(sentence), "%*6s%f%1s%*f%*1s%f%s%*f%*f%1s", {&heading, status, &speed, reference, units});
    if (HdtSeen == 0 && Is(status, "A") && !NmeaFieldEmpty(1)) {
        AcceptHeading(heading);
    }
    // Only a speed through the water, reference W, in knots may become the water speed; one over
    // the ground would falsify Stw.
    if (Is(units, "N") && Is(reference, "W") && !NmeaFieldEmpty(5)) {
        AcceptWaterSpeed(speed);
    }
    return kNmeaNoResult;
}

int HandleDeviceL(int, const char* sentence) {
    float heading = 0.0f;
    if (ScanNmeaFields(Fields(sentence), "%*s%f", {&heading}) == 1) {
        AcceptHeading(heading);
    }
    return kNmeaNoResult;
}

int HandleVBW(int, const char* sentence) {
    float longitudinal = 0.0f, transverse = 0.0f;
    Letter status = {};
    ScanNmeaFields(Fields(sentence), "%*6s   %f      %f      %1s", {&longitudinal, &transverse, status});
    // Status A vouches for the water speeds. Only the one along the ship's axis is taken over.
    if (Is(status, "A") && !NmeaFieldEmpty(1)) {
        AcceptWaterSpeed(longitudinal);
    }
    return kNmeaNoResult;
}

int HandleVHW(int, const char* sentence) {
    float speed = 0.0f;
    Letter unit = {};
    ScanNmeaFields(Fields(sentence), "%*6s%*f%*1s%*f%*1s%f%1s", {&speed, unit});
    // Field 5 is the speed in knots and the unit letter after it must confirm that, which catches
    // a sentence with shifted fields.
    if (Is(unit, "N") && !NmeaFieldEmpty(5)) {
        AcceptWaterSpeed(speed);
    }
    return kNmeaNoResult;
}

int HandleMTW(int, const char* sentence) {
    float temperature = 0.0f;
    if (ScanNmeaFields(Fields(sentence), "%*6s%f", {&temperature}) == 1 && !NmeaFieldEmpty(1) &&
        temperature >= kColdestWaterCelsius && temperature <= kWarmestWaterCelsius) {
        NavRecord.WaterTemp = temperature;
    }
    return kNmeaNoResult;
}

// --- depth -------------------------------------------------------------------------------------

int HandleDPT(int, const char* sentence) {
    // DBT outranks DPT: after the first DBT sentence this one is ignored, so a sounder that sends
    // both does not deliver each depth twice.
    if (DbtSeen) {
        return kNmeaNoResult;
    }
    float depth = 0.0f, offset = 0.0f;
    ScanNmeaFields(Fields(sentence), "%*6s%f%f", {&depth, &offset});
    if (!(depth > 0.0f)) {
        return kNmeaNoResult;  // no bottom found: no reading
    }
    // A positive offset is the transducer's distance below the surface: 8.2 with offset 0.6 gives
    // 8.8. A zero or negative offset does not lead to the surface, so the value from the setup is
    // added instead.
    return ProcessDepthReading(offset > 0.0f ? depth + offset : depth + SetupImage.Params.DepthSurf);
}

int HandleDBT(int, const char* sentence) {
    float feet = 0.0f, metres = 0.0f, fathoms = 0.0f;
    ScanNmeaFields(Fields(sentence), "%*6s%f%*1s%f%*1s%f", {&feet, &metres, &fathoms});
    // Set before the depth is judged, so DPT stays shut out also while DBT finds no bottom.
    DbtSeen = 1;
    float value = 0.0f;
    // The first unit that is not 0 counts, metres before feet before fathoms, because a sounder
    // may fill only some of them. With only 10 feet given, the value is 3.048 m.
    if (metres != 0.0f) {
        value = metres;
    } else if (feet != 0.0f) {
        value = feet * 0.3048f;
    } else if (fathoms != 0.0f) {
        value = fathoms * 1.8288f;
    }
    if (!(value > 0.0f)) {
        return kNmeaNoResult;  // no bottom found: no reading
    }
    return ProcessDepthReading(value + SetupImage.Params.DepthSurf);
}

// --- wind ----------------------------------------------------------------------------------------

void ComputeTrueWind(bool relative) {
    WindValid = kValidity;
    NavRecord.WindSpeed = WindSpeedIn;
    WindAngle += OwnHeading;
    // One subtraction is enough for an angle and a heading of up to 360 each: 20 off the bow on
    // heading 350 gives 370, then 10.
    if (WindAngle > 360.0f) {
        WindAngle -= 360.0f;
    }
    float direction = WindAngle;
    if (relative) {
        // The true wind is the apparent wind less the ship's own motion.
        direction = WindAngle - 180.0f;
        // Knots to metres per second, to match the wind. On heading 0 at 10 knots, 10 m/s from
        // dead ahead leaves 10 - 5.144 = 4.856 m/s of true wind from 0 degrees.
        const double s = NavRecord.Sog * 0.5144;
        const double heading = OwnHeading * std::numbers::pi / 180.0;
        const double angle = WindAngle * std::numbers::pi / 180.0;
        const double a = s * std::cos(heading), c = s * std::sin(heading);
        const double b = WindSpeedIn * std::cos(angle), d = WindSpeedIn * std::sin(angle);
        const double q = (b - a) * (b - a) + (d - c) * (d - c);
        if (q > 0.0) {
            NavRecord.WindSpeed = static_cast<float>(std::sqrt(q));
        }
        // atan2 is asked only when there is a difference vector, as one of length 0 has no
        // direction.
        if (a != b || c != d) {
            direction = static_cast<float>(std::atan2(d - c, b - a) * kRadToDeg);
        }
    }
    // atan2 gives -180 to 180, so a west wind arrives as -90 and is stored as 270.
    NavRecord.WindDirection = direction < 0.0f ? direction + 360.0f : direction;
}

int HandleMWV(int, const char* sentence) {
    float angle = 0.0f, speed = 0.0f;
    Letter reference = {}, unit = {}, status = {};
    // Four values are enough, as the status is the fifth and may be missing.
    if (ScanNmeaFields(Fields(sentence), "%*6s%f%1s%f%1s%1s", {&angle, reference, &speed, unit, status}) < 4) {
        return kNmeaNoResult;
    }
    // Status V: the sensor itself calls its data invalid. Older sensors send no status.
    if (AnyEmpty({1, 3}) || Is(status, "V")) {
        return kNmeaNoResult;
    }
    float metresPerSecond = WindSpeedIn;
    // Knots and km/h become metres per second here, so that the limit below and the vector sum
    // work in one unit: 18 km/h gives about 5.
    if (Is(unit, "M")) {
        metresPerSecond = speed;
    } else if (Is(unit, "N")) {
        metresPerSecond = speed * 0.5144f;
    } else if (Is(unit, "K")) {
        metresPerSecond = speed * 0.2778f;
    }
    if (!IsDirection(angle) || !WindSpeedReadable(metresPerSecond)) {
        return kNmeaNoResult;  // no wind a sensor can measure
    }
    // The globals change only after all checks, so a refused sentence leaves the last good wind in
    // place.
    WindAngle = angle;
    WindSpeedIn = metresPerSecond;
    ComputeTrueWind(Is(reference, "R"));
    return kNmeaNoResult;
}

int HandleVWR(int, const char* sentence) {
    float angle = 0.0f, speed = 0.0f;
    Letter side = {};
    if (ScanNmeaFields(Fields(sentence), "%*6s%f%1s%*f%*1s%f", {&angle, side, &speed}) < 3) {
        return kNmeaNoResult;
    }
    if (AnyEmpty({1, 5}) || !(angle >= 0.0f && angle <= 180.0f) || !WindSpeedReadable(speed)) {
        return kNmeaNoResult;  // an angle off the bow is 0 to 180 degrees to either side
    }
    // Turns the side into an angle clockwise from the bow, as ComputeTrueWind needs it: 30 to port
    // becomes 330.
    WindAngle = Is(side, "R") ? angle : 360.0f - angle;
    WindSpeedIn = speed;
    ComputeTrueWind(true);
    return kNmeaNoResult;
}

// --- radar and direction finder ------------------------------------------------------------------

int HandleRSD(int port, const char* sentence) {
    // If port 4 sends first it is chosen; when port 2 sends as well it takes over, and port 4 is
    // ignored from then on.
    if (port < RadarPort) {
        RadarPort = port;
    }
    if (port != RadarPort) {
        return kNmeaNoResult;  // one radar only: the lowest port that sends RSD
    }
    float vrm = 0.0f, ebl = 0.0f, cursorRange = 0.0f, cursorBearing = 0.0f, scale = 0.0f;
    Letter rotation = {};
    ScanNmeaFields(Fields(sentence), "%*6s%*f%*f%f%f%*f%*f%*f%*f%f%f%f%*1s%1s",
                   {&vrm, &ebl, &cursorRange, &cursorBearing, &scale, rotation});
    // The cursor goes before the range ring and bearing line; only when both its values are 0 do
    // those two count. Ranges are kept in hundredths, so 2.5 is stored as 250.
    if (cursorRange != 0.0f || cursorBearing != 0.0f) {
        NavRecord.RadarRange = TruncToInt(cursorRange * 100.0);
        NavRecord.RadarBearing = cursorBearing;
    } else {
        NavRecord.RadarRange = TruncToInt(vrm * 100.0);
        NavRecord.RadarBearing = ebl;
    }
    RsdSeen = 1;
    NavRecord.RadarValid = kValidity;
    // Compares with the last sentence, so a radar repeating the same scale does not ask for a full
    // redraw each time.
    if (scale != RadarRangeScale) {
        RadarDisplayChanged = 1;
        RadarRangeScale = scale;
        if (FollowRadarOrientation) {
            FullRedrawFlag = 1;
        }
    }
    if (rotation[0] != RadarOrientation) {
        RadarDisplayChanged = 1;
        RadarOrientation = rotation[0];
        if (RadarOrientation == 'C') {
            RadarOrientationCourse = OwnHeading;
        }
        if (FollowRadarOrientation) {
            FullRedrawFlag = 1;
        }
    }
    // With the display head up, the bearing counts from the bow, so the heading is added unless
    // the setup says the radar already sends true bearings. Bearing 30 on heading 350 gives about
    // 20.
    if (!SetupImage.Params.TrueRadar && rotation[0] == 'H') {
        float bearing = NavRecord.RadarBearing + OwnHeading + 0.0001f;
        NavRecord.RadarBearing = bearing > 360.0f ? bearing - 360.0f : bearing;
    }
    // The port number becomes an array index, so it is checked against the array first.
    if (port >= 0 && port < kComPortCount) {
        PortOutputEnabled[port] = 1;
    }
    return kNmeaNoResult;
}

int HandleDeviceO(int, const char* sentence) {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    Letter letter1 = {}, letter2 = {};
    ScanNmeaFields(Fields(sentence), "%*1s%*f %*f  %f    %f    %1s  %f  %1s  %f", {&a, &b, letter1, &c, letter2, &d});
    if ((a == 0.0f && c == 0.0f && d == 0.0f) || !TargetsEnabled) {
        return kNmeaNoResult;
    }
    // Without an offset in c and d, the sentence gives range and bearing directly in a and b.
    if (c == 0.0f && d == 0.0f) {
        NavRecord.RadarRange = TruncToInt(a * 100.0);
        NavRecord.RadarBearing = b;
    } else {
        if (Is(letter1, "E")) {
            c = -c;
        }
        if (Is(letter2, "N")) {
            d = -d;
        }
        NavRecord.RadarRange = TruncToInt(std::sqrt(double(c) * c + double(d) * d) * 100.0);
        // East and north were made negative above, so the vector points back from the target, and
        // adding 180 turns it round and moves the result into 0 to 360. For 3 east and 4 north,
        // atan2(-3, -4) is about -143.1, giving bearing 36.9 at range 5.
        NavRecord.RadarBearing = static_cast<float>(std::atan2(c, d) * kRadToDeg + 180.0);
    }
    RsdSeen = 1;
    return kNmeaNoResult;
}

int HandleBRG(int, const char* sentence) {
    float bearing = 0.0f;
    Letter reference = {};
    if (ScanNmeaFields(Fields(sentence), "%*6s%*s%*s%*s%f%1s", {&bearing, reference}) < 1) {
        return kNmeaNoResult;
    }
    double value = bearing;
    if (Is(reference, "R")) {
        // A relative bearing counts from the bow: 20 on heading 350 makes 370, which Normalised
        // brings to 10.
        value += NavRecord.Heading;
    }
    if (TheNavInputHooks.chartRotation) {
        value -= TheNavInputHooks.chartRotation();
    }
    // Normalising comes before the cast, so the whole degrees fit into 16 bits and are not
    // negative even after the chart's rotation is taken off.
    NavRecord.DfBearing = static_cast<int16_t>(Normalised(value));
    NavRecord.DfValid = kDfValidity;
    return kNmeaNoResult;
}

int HandleDirectionFinder(int, const char* sentence) {
    FieldText identifier = {};
    float first = 0.0f, second = 0.0f;
    // Both numbers must be there, though only the second becomes the bearing. The identifier is
    // read whole, so a longer text that merely begins with DFSTD does not match.
    if (ScanNmeaFields(Fields(sentence), "%*s%*s%s%*f%*f%*s%*f%*f%*f%f%f", {identifier, &first, &second}) < 3 ||
        !Is(identifier, "DFSTD")) {
        return kNmeaNoResult;
    }
    NavRecord.DfBearing = static_cast<int16_t>(Normalised(second));
    NavRecord.DfValid = kDfValidity;
    return kNmeaNoResult;
}

// --- targets -------------------------------------------------------------------------------------

int HandleTTM(int port, const char* sentence) {
    // The radar gives range and bearing from the own ship, so without a live position the target
    // has no place on the chart.
    if (!PositionAlive) {
        return kNmeaNoResult;
    }
    int32_t number = 0;
    float distance = 0.0f, bearing = 0.0f, speed = 0.0f, course = 0.0f, cpa = 0.0f, tcpa = 0.0f;
    // The status starts as T because name and status may be missing: nine of the eleven values are
    // enough below.
    Letter bearingRef = {}, status = {'T', '\0'};
    FieldText courseRef = {}, name = {};
    // The target number and the name are read as whole fields: a three-digit number or a long name
    // must not shift the fields after it.
    const int stored = ScanNmeaFields(Fields(sentence), "%*6s%d    %f     %f     %1s %f     %f     %s  %f     %f     %*1s %s %1s",
                                      {&number, &distance, &bearing, bearingRef, &speed, &course, courseRef, &cpa,
                                       &tcpa, name, status});
    if (stored < 9 || AnyEmpty({2, 3, 5, 6}) || !TargetReadable(distance, bearing, speed, course, cpa)) {
        return kNmeaNoResult;
    }
    SetTargetBlock(number, distance, bearing, speed, course, cpa, tcpa, bearingRef[0], courseRef[0], status[0], name);
    return UpdateTargetTable(port, tkRadar);
}

int HandleTGT(int port, const char* sentence) {
    if (!PositionAlive) {
        return kNmeaNoResult;
    }
    int32_t number = 0;
    float distance = 0.0f, bearing = 0.0f, speed = 0.0f, course = 0.0f, cpa = 0.0f, tcpa = 0.0f;
    if (ScanNmeaFields(Fields(sentence), "%*6s%*s%d%*s%*s%f%f    %f  %f    %f  %f",
                       {&number, &distance, &bearing, &speed, &course, &cpa, &tcpa}) < 3 ||
        AnyEmpty({5, 6, 7, 8}) || !TargetReadable(distance, bearing, speed, course, cpa)) {
        return kNmeaNoResult;
    }
    // No reference letters, status or name are read from this sentence, so fixed T letters and an
    // empty name take their place.
    SetTargetBlock(number, distance, bearing, speed, course, cpa, tcpa, 'T', 'T', 'T', "");
    return UpdateTargetTable(port, tkRadar);
}

int HandleDeviceT(int port, const char* sentence) {
    int32_t number = 0, last = 0;
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f, e = 0.0f;
    Letter l1 = {}, l2 = {}, l3 = {}, l4 = {};
    const int stored =
        ScanNmeaFields(Fields(sentence), "%*1s%2d  %1s  %f    %1s   %f   %1s   %f   %1s   %f     %f     %3d",
                       {&number, l1, &a, l2, &b, l3, &c, l4, &d, &e, &last});
    // Nine values reach as far as the offset's last part; the two after it may be missing and stay
    // 0. A motion or an offset of exactly 0 gives no direction to compute, so it is refused.
    if (stored < 9 || (a == 0.0f && b == 0.0f) || (c == 0.0f && d == 0.0f) || !TargetsEnabled) {
        return kNmeaNoResult;
    }
    // (c, d): the target's offset east and north; (a, b): its motion; each with its letter.
    if (Is(l1, "E")) a = -a;
    if (Is(l2, "N")) b = -b;
    if (Is(l3, "E")) c = -c;
    if (Is(l4, "N")) d = -d;
    // The signs are turned as in HandleDeviceO, so 180 is added to both angles: an offset of 3
    // east and 4 north gives distance 5 and bearing 36.9.
    const float distance = static_cast<float>(std::sqrt(double(c) * c + double(d) * d));
    const float bearing = static_cast<float>(std::atan2(c, d) * kRadToDeg + 180.0);
    const float speed = static_cast<float>(std::sqrt(double(a) * a + double(b) * b));
    const float course = static_cast<float>(std::atan2(a, b) * kRadToDeg + 180.0);
    if (!TargetReadable(distance, bearing, speed, course, e)) {
        return kNmeaNoResult;
    }
    // The last field is the device's time to the closest approach, in whole minutes.
    SetTargetBlock(number, distance, bearing, speed, course, e, static_cast<float>(last), 'T', 'T', 'T', "");
    return UpdateTargetTable(port, tkRadar);
}

// One handler for three sonar sentences, told apart by the identifier found in the text: course
// and speed, target, and bottom depth.
int HandleSonar(int port, const char* sentence) {
    if (std::strstr(sentence, "SSfkv")) {
        float course = 0.0f, speed = 0.0f;
        // Kept without a range check; TargetReadable judges them when the next SStlm sentence uses
        // them.
        if (ScanNmeaFields(Fields(sentence), "%*5s%*5s  %f    %f", {&course, &speed}) == 2) {
            SonarTargetCourse = course;
            SonarTargetSpeed = speed;
        }
        return kNmeaNoResult;
    }
    if (std::strstr(sentence, "SStlm")) {
        return SonarTarget(port, sentence);
    }
    if (std::strstr(sentence, "SDbtm")) {
        return SonarDepth(sentence);
    }
    return kNmeaNoResult;
}

// --- AIS -----------------------------------------------------------------------------------------

namespace {

// The fragment fields of a VDM or VDO; the payload completes a message or not.
int AisSentence(int port, const char* sentence, int mode, char* channel) {
    TAisFragmentFields f;
    if (!ReadAisFragmentFields(Fields(sentence), f)) {
        return 0;
    }
    *channel = f.channel;
    return JoinAisFragment(port, mode, f.count, f.number, f.sequenceId, f.channel, f.payload) ? 1 : 0;
}

}  // namespace

int HandleVDM(int port, const char* sentence) {
    if (!std::strchr(sentence, '*')) {
        return kNmeaNoResult;  // reports of other ships only with a checksum
    }
    char channel = 0;
    if (!AisSentence(port, sentence, kAisModeVdm, &channel)) {
        return kNmeaNoResult;
    }
    // The payload is not among the arguments, so this must follow directly on the join that
    // completed the message.
    return DecodeAisMessage(kAisModeVdm, channel, port);
}

int HandleVDO(int port, const char* sentence) {
    char channel = 0;
    if (!AisSentence(port, sentence, kAisModeVdo, &channel)) {
        return kNmeaNoResult;
    }
    // The message is decoded in any case; only its result is dropped when a GPS port is known.
    int result = DecodeAisMessage(kAisModeVdo, channel, port);
    if (PositionSourcePort != -1) {
        result = 0;  // the transponder's position counts only while no GPS port is known
    }
    // The first port to deliver a complete VDO message is remembered, and later ones do not
    // replace it.
    if (AisPort == -1) {
        AisPort = port;
    }
    return result;
}

// --- alarms of other equipment -------------------------------------------------------------------

int HandleALR(int port, const char* sentence) {
    if (!SetupImage.Params.AisWarnings || port < 0 || port > 9) {
        return kNmeaNoResult;
    }
    int32_t alarm = 0;
    FieldText condition = {}, state = {}, text = {};
    // The time field is not used; it is skipped whole, so an empty one does not shift the others.
    if (ScanNmeaFields(Fields(sentence), "%*6s%*s%d  %s%s%s", {&alarm, condition, state, text}) < 3) {
        return kNmeaNoResult;
    }
    // Only an alarm that is active (A) and not yet acknowledged (V) is shown, and one at a time,
    // so the repeats equipment sends do not beep again.
    if (!Is(condition, "A") || !Is(state, "V") || AlrAlarmId != -1) {
        return kNmeaNoResult;
    }
    if (TheNavInputHooks.beep) {
        TheNavInputHooks.beep(880, 50);
    }
    AlrAlarmId = alarm;
    // Brings the own transponder forward as the selected target, since the alarm comes from it and
    // not from another ship.
    SelectedTarget = kOwnTransponderSlot;
    TargetTable[kOwnTransponderSlot].Kind = tkOwnShipView;
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '_', ' ');  // blanks travel as '_' through the parser
    if (TheNavInputHooks.aisAlarm) {
        TheNavInputHooks.aisAlarm(shown);
    }
    return kNmeaNoResult;
}

int HandleABK(int, const char* sentence) {
    if (!SetupImage.Params.AisWarnings) {
        return kNmeaNoResult;
    }
    int32_t mmsi = 0, type = 0;
    // Type 0 or below ends without a notice; a positive type is reported as a failed transmission.
    if (ScanNmeaFields(Fields(sentence), "%*6s%d%*s%*s%*s%d", {&mmsi, &type}) < 2 || type <= 0) {
        return kNmeaNoResult;
    }
    char text[48];
    // The longest possible number makes 32 characters, so the text fits the buffer.
    std::snprintf(text, sizeof text, "to MMSI %d unsuccessful", static_cast<int>(mmsi));
    AisSendNotice.Pending = 1;
    AisSendNotice.Caption = "Send AIS message";
    AisSendNotice.Text = text;
    return kNmeaNoResult;
}

int HandleDTM(int, const char* sentence) {
    FieldText datum = {};
    if (ScanNmeaFields(Fields(sentence), "%*6s%s", {datum}) < 1) {
        return kNmeaNoResult;
    }
    // The alarm follows the latest sentence: W84 clears it and any other datum raises it, as
    // positions on another datum would be off on the chart.
    if (Is(datum, "W84")) {
        ClearAlarm(TAlarmSource::Datum);
    } else {
        RaiseAlarm(TAlarmSource::Datum, false);
    }
    return kNmeaNoResult;
}

// --- received waypoints and routes ---------------------------------------------------------------

namespace {
// Needs both the setup option and no route in use, so sentences from outside cannot change points
// or the table under a route being followed.
bool RoutesAccepted() { return SetupImage.Params.AutoRte && RouteMode == kRouteModeNone; }
}  // namespace

int HandleWPL(int, const char* sentence) {
    if (!RoutesAccepted()) {
        return kNmeaNoResult;
    }
    int32_t latDegrees = 0, lonDegrees = 0;
    float latMinutes = 0.0f, lonMinutes = 0.0f;
    Letter latLetter = {}, lonLetter = {};
    FieldText identifier = {};
    // Degrees and minutes share one field, so the width splits them: 5230.5 is read as 52 and
    // 30.5. Longitude has three digits for its degrees.
    ScanNmeaFields(Fields(sentence), "%*6s%2ld%f%1s%3ld%f%1s%s",
                   {&latDegrees, &latMinutes, latLetter, &lonDegrees, &lonMinutes, lonLetter, identifier});
    LastWpl = {latDegrees, latMinutes, latLetter[0], lonDegrees, lonMinutes, lonLetter[0]};
    const int number = LeadingNumber(identifier);
    // The longitude letter stands near the end, so finding it shows the sentence was read that
    // far. Numbers outside 1 to 499 are not stored.
    if ((Is(lonLetter, "E") || Is(lonLetter, "W")) && number >= 1 && number <= 499) {
        StoreReceivedWaypoint(number);
    }
    return kNmeaNoResult;
}

// Stores the values of the last WPL under this number, so it is meant to be called after one has
// been read.
void StoreReceivedWaypoint(int number) {
    if (number < 1 || number >= kReceivedWaypointCount) {
        return;
    }
    // Minutes are sixtieths of a degree: 52 degrees 30 minutes gives 52.5.
    double lon = LastWpl.lonDegrees + LastWpl.lonMinutes / 60.0;
    double lat = LastWpl.latDegrees + LastWpl.latMinutes / 60.0;
    // Tested before the signs are set, so one upper limit serves both hemispheres. Latitude 0 is
    // refused too, which also stops a sentence whose fields stayed at 0.
    if (lat <= 0.0 || lat > 85.0 || lon < 0.0 || lon > 180.0) {
        return;
    }
    if (LastWpl.lonLetter == 'W') {
        lon = -lon;
    }
    if (LastWpl.latLetter == 'S') {
        lat = -lat;
    }
    ReceivedWaypoints[number] = {GeoPoint{deg2nrm(lon), deg2nrm(lat)}, 1};
}

int HandleRTE(int, const char* sentence) {
    if (!RoutesAccepted()) {
        return kNmeaNoResult;
    }
    // Starts at 0, so places the sentence does not fill end the list in the loop below.
    std::array<int32_t, 10> w{};
    ScanNmeaFields(Fields(sentence), "%*6s%*s%*s%*s%*s%d%d%d%d%d%d%d%d%d%d",
                   {&w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8], &w[9]});
    ReceivedRouteList = w;
    int count = 0;
    // The first number outside 1 to 499 ends the route: 12, 13, 0 gives two points. All points are
    // checked before the table is cleared, so a refused route leaves it as it was.
    while (count < 10 && w[count] >= 1 && w[count] <= 499) {
        // A waypoint that never came by WPL has no position: the route is not followed at all.
        if (!ReceivedWaypoints[w[count]].Received) {
            return kNmeaNoResult;
        }
        ++count;
    }
    if (count == 0) {
        return kNmeaNoResult;
    }
    // The received points are the whole route: nothing a stopped route left (an own position put
    // in front, its current waypoint) carries over.
    ClearWaypointTable();
    for (int i = 0; i < count; ++i) {
        TWaypoint entry;
        entry.Pos = ReceivedWaypoints[w[i]].Pos;
        entry.Lane = 0;
        entry.Direction = 1;
        WaypointTable[i] = entry;
    }
    WaypointCount = count;
    RouteId = kTemporaryRouteId;
    // The route is only requested here, after the table, the count and the id are complete.
    RouteStartRequest = 1;
    return kNmeaNoResult;
}
