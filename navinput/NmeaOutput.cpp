/*
 * Builds the outgoing NMEA sentences from a snapshot and hands them to a port writer. Each
 * formatter is a pure function of the snapshot: it joins text fields made by small helpers and
 * passes the whole through the checksum step last. SendNmeaOutput decides from the transmit mask
 * and the route state which formatters run, and sends their text to the enabled ports. An empty
 * text means there is nothing to send and is dropped before the writer is called.
 */
#include "navinput/NmeaOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/TextFormat.h"

namespace {

// Has to be the last step on a sentence, as the sum covers everything before it.
std::string WithChecksum(std::string sentence)
{
    AppendNmeaChecksum(sentence);
    return sentence;
}

// A course or bearing to the tenth shown, in 0..359.9: one that rounds up to 360.0 (or comes as 360
// for due north) goes out as 0.0, the range an autopilot accepts.
double Course(float degrees)
{
    if (!std::isfinite(degrees)) return 0.0;
    // Rounding comes before the wrap, otherwise 359.96 would pass as below 360 and print as 360.0.
    // Here it becomes 3600 tenths and wraps to 0; -90 becomes -900 and then 2700, giving 270.0.
    double tenths = std::round(static_cast<double>(degrees) * 10.0);
    tenths = std::fmod(tenths, 3600.0);
    if (tenths < 0.0) tenths += 3600.0;
    return tenths / 10.0 + 0.0;  // no "-0.0"
}

const char* Status(const TNmeaOutputSnapshot& s) { return s.GpsQuality == 0 ? "V" : "A"; }

// A position of the route as "DDMM.mmm,H,DDDMM.mmm,H".
std::string RoutePosition(GeoPoint p)
{
    const double lat = nrm2deg(p.y);
    const double lon = nrm2deg(p.x);
    const double alat = std::abs(lat);
    const double alon = std::abs(lon);
    // Degrees are cut from the absolute value and the sign survives only in the letter: a
    // longitude of -0.5 gives 0 degrees and 30 minutes, "00030.000,W".
    const int32_t latDeg = static_cast<int32_t>(alat);
    const int32_t lonDeg = static_cast<int32_t>(alon);
    return FormatDegreesMinutes(latDeg, (alat - latDeg) * 60.0, 2) + (lat >= 0.0 ? ",N," : ",S,") +
           FormatDegreesMinutes(lonDeg, (alon - lonDeg) * 60.0, 3) + (lon >= 0.0 ? ",E" : ",W");
}

std::string FixPosition(const TNmeaFixOut& f)
{
    return FormatDegreesMinutes(f.LatDegrees, f.LatMinutes, 2) + "," + std::string(1, f.LatHemisphere) + "," +
           FormatDegreesMinutes(f.LonDegrees, f.LonMinutes, 3) + "," + std::string(1, f.LonHemisphere);
}

bool HasCurrentWaypoint(const TNmeaOutputSnapshot& s)
{
    // Also guards the index into Waypoints in FormatRmb, so it must be tested before that access.
    return s.CurrentWaypoint >= 0 && s.CurrentWaypoint < static_cast<int32_t>(s.Waypoints.size());
}

// "x.xxx,L" steering left or "x.xxx,R" steering right.
std::string CrossTrackText(const TNmeaOutputSnapshot& s)
{
    // The first waypoint has no leg leading to it, so there is no track to be off.
    if (s.CurrentWaypoint < 1) return "0.00,R";
    return FormatText("%5.3f,%s", std::abs(s.CrossTrackError), s.CrossTrackError < 0.0 ? "L" : "R");
}

}  // namespace

int AppendNmeaChecksum(std::string& sentence)
{
    unsigned sum = 0;
    // Starts behind the leading "$" or "!". The unsigned cast keeps characters above 127 from
    // setting higher bits, so the sum always fits two digits. "$AB" gives 41 xor 42 = 03, hence
    // "$AB*03".
    for (size_t i = 1; i < sentence.size(); ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    sentence += FormatText("*%02X\r\n", sum);
    return static_cast<int>(sentence.size());
}

std::string FormatDegreesMinutes(int32_t degrees, double minutes, int degreeDigits)
{
    // Not-a-number, infinite and negative minutes print as zero, since rounding them to an integer
    // could be undefined or give a malformed field.
    if (!std::isfinite(minutes) || minutes < 0.0) minutes = 0.0;
    // Round to the thousandths shown, then carry a full 60 minutes into the degrees.
    long long thousandths = std::llround(minutes * 1000.0);
    // 12 degrees 59.9996 minutes round to 60000 thousandths, so one degree is carried and the text
    // is "1300.000" instead of "1260.000".
    degrees += static_cast<int32_t>(thousandths / 60000);
    thousandths %= 60000;
    return FormatText(degreeDigits == 3 ? "%03d%02lld.%03lld" : "%02d%02lld.%03lld", degrees, thousandths / 1000,
                      thousandths % 1000);
}

int32_t NmeaWaypointNumber(const TNmeaOutputSnapshot& s, int32_t index)
{
    return s.OwnPositionInserted ? index : index + 1;
}

std::string FormatRmc(const TNmeaOutputSnapshot& s)
{
    // Below 3 knots the heading stands in for the course over ground.
    const float course = s.Sog >= 3.0f ? s.Cog : s.OwnHeading;
    const TNmeaFixOut& f = s.Fix;
    return WithChecksum(FormatText("$GPRMC,%02d%02d%02d,%s,", f.Hour, f.Minute, f.Second, Status(s)) + FixPosition(f) +
                        FormatText(",%.1f,%.1f,%02d%02d%02d,%.1f,%s", s.Sog, Course(course), f.Day, f.Month, f.Year % 100,
                                   std::abs(s.MagneticVariation * 0.1), s.MagneticVariation >= 0 ? "W" : "E"));
}

std::string FormatRmb(const TNmeaOutputSnapshot& s)
{
    if (!HasCurrentWaypoint(s)) return {};
    const int32_t c = s.CurrentWaypoint;
    const char* arrival = (s.PassedPerpendicular || s.NearNextLeg) ? "A" : "V";
    // With the own position inserted and waypoint 0 current, the number before it would be -1; it
    // is held at 0.
    const int32_t origin = std::max(NmeaWaypointNumber(s, c - 1), 0);
    // A negative distance to go only says the turn has begun: the waypoint is as good as reached.
    const double range = std::max(0.0, static_cast<double>(s.DistanceToGo));
    return WithChecksum(FormatText("$GPRMB,%s,", Status(s)) + CrossTrackText(s) +
                        FormatText(",%d,%d,", origin, NmeaWaypointNumber(s, c)) +
                        RoutePosition(s.Waypoints[static_cast<size_t>(c)].Pos) +
                        FormatText(",%.2f,%.1f,%.1f,%s", range, Course(s.CourseToSteer), s.Sog, arrival));
}

std::string FormatApb(const TNmeaOutputSnapshot& s)
{
    if (!HasCurrentWaypoint(s)) return {};
    // Terminated by hand because the format takes the letter as a string.
    const char ref[2] = {s.ApbReference, 0};
    return WithChecksum(FormatText("$GPAPB,%s,A,", Status(s)) + CrossTrackText(s) +
                        FormatText(",N,%s,%s,", s.NearNextLeg ? "A" : "V", s.PassedPerpendicular ? "A" : "V") +
                        FormatText("%05.1f,%s,%d,%05.1f,%s,,", Course(s.ApbOriginBearing), ref,
                                   NmeaWaypointNumber(s, s.CurrentWaypoint), Course(s.ApbWaypointBearing), ref));
}

std::string FormatRouteSentences(const TNmeaOutputSnapshot& s)
{
    const int32_t count = static_cast<int32_t>(s.Waypoints.size());
    std::string text;
    std::string numbers;
    int sent = 0;
    // Begins one before the current waypoint so that the active leg has both its ends. With
    // waypoint 3 of 20 current, indexes 2 to 11 go out.
    for (int32_t i = s.CurrentWaypoint - 1; sent < kMaxRouteSentenceWaypoints && i < count; ++i, ++sent) {
        std::string position;
        if (i >= 0) {
            position = RoutePosition(s.Waypoints[static_cast<size_t>(i)].Pos);
        } else if (i == -1) {
            position = FixPosition(s.Fix);  // the own position leads a route not yet begun
        } else {
            continue;
        }
        const int32_t number = NmeaWaypointNumber(s, i);
        text += WithChecksum("$GPWPL," + position + FormatText(",%d", number));
        // Collected in step with the WPL sentences, so the RTE names exactly the waypoints just
        // sent.
        numbers += FormatText(numbers.empty() ? "%d" : ",%d", number);
    }
    text += WithChecksum("$GPRTE,1,1,w,Rt," + numbers);
    return text;
}

std::string FormatEmptyRte() { return WithChecksum("$GPRTE,1,1,w,,"); }

TNmeaCycleResult SendNmeaOutput(const TNmeaOutputSnapshot& s, const std::vector<std::string>& oneShots,
                                const NmeaPortWriter& write, const std::atomic<bool>* stop)
{
    TNmeaCycleResult result;
    const auto stopped = [stop] { return stop != nullptr && stop->load(); };
    const auto send = [&](int port, const std::string& text) {
        // The stop flag is read again before each write, so a cycle can end between two ports. The
        // writer's result is ignored: a failing port doesn't hold up the others.
        if (!text.empty() && !stopped() && write) write(port, text);
    };
    const auto toEnabledPorts = [&](const std::string& text) {
        for (int port = 0; port < kNmeaOutputPortCount; ++port) {
            if (s.PortOutputEnabled[static_cast<size_t>(port)] != 0) send(port, text);
        }
    };

    for (const std::string& message : oneShots) {
        // Single sentences go to the transponder's port alone, whether or not its output is
        // enabled; without a usable port they are dropped.
        if (s.AisPort >= 0 && s.AisPort < kNmeaOutputPortCount) {
            send(s.AisPort, message);
        } else if (s.AisPort == kNmeaTcpPort && s.TcpConnected) {
            send(kNmeaTcpPort, message);
        }
    }

    if (s.TransmitMask & kTransmitRmc) toEnabledPorts(FormatRmc(s));

    // While a start is pending or the grace count runs, no steering data goes out. A route change
    // is then not reported as sent either, as the other branch needs a route that is no longer
    // followed.
    if (s.RouteFollowed && !s.RouteStartPending && s.SwitchGraceCount == 0) {
        if (s.TransmitMask & kTransmitRmb) toEnabledPorts(FormatRmb(s));
        if (s.TransmitMask & kTransmitApb) toEnabledPorts(FormatApb(s));
        if (s.RouteChanged) {
            // Set even when the mask leaves out the route sentences, so the change counts as dealt
            // with.
            result.RouteChangedSent = true;
            if (s.TransmitMask & kTransmitRoute) toEnabledPorts(FormatRouteSentences(s));
        }
    } else if (s.RouteChanged && !s.RouteFollowed) {
        result.RouteChangedSent = true;
        // Doesn't depend on the transmit mask, unlike the other route sentences.
        toEnabledPorts(FormatEmptyRte());
    }
    return result;
}
