/*
 * Checks the typed values of a simulated target, steps its speed, and writes it into the shared
 * TargetTable. A target is stored as a start position and start time, and its present position is
 * worked out from these with course and speed. Changing an existing target therefore replays its
 * whole run from the same start.
 */
#include "navinput/SimTarget.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "navinput/TargetTable.h"
#include "navinput/TargetUpdate.h"

namespace {

// A whole number with nothing after it but blanks; false for anything else.
bool WholeNumber(std::string_view text, long& value)
{
    const std::string s(text);
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would reject a good
    // number.
    errno = 0;
    value = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || errno != 0) return false;
    while (*end == ' ') ++end;
    return *end == '\0';
}

bool Number(std::string_view text, double& value)
{
    const std::string s(text);
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(value)) return false;
    while (*end == ' ') ++end;
    return *end == '\0';
}

}  // namespace

// The step depends on direction, so that steps retrace at the band edges: from 10 up goes to 11
// and down to 9.8, from 100 up to 110 and down to 99.
float SimSpeedStep(float speed, bool up)
{
    if (up) {
        const float step = speed > 99.0f ? 10.0f : speed > 9.9f ? 1.0f : speed > 4.9f ? 0.2f : 0.1f;
        return speed >= 499.0f ? speed : speed + step;
    }
    const float step = speed < 5.1f ? 0.1f : speed < 10.1f ? 0.2f : speed < 101.0f ? 1.0f : 10.0f;
    return speed <= 0.09f ? speed : std::max(speed - step, 0.0f);
}

// Fields are stored as they pass, so on a failure v already holds the new values of the fields
// before the one returned.
TSimField ReadSimTargetValues(std::string_view course, std::string_view speed, std::string_view hours,
                              std::string_view minutes, TSimTargetValues& v)
{
    long n = 0;
    if (!WholeNumber(course, n) || n < 0 || n > 359) return TSimField::Course;
    v.course = static_cast<int>(n);
    double s = 0;
    if (!Number(speed, s) || s < 0.0 || s > kSimSpeedLimit) return TSimField::Speed;
    v.speed = static_cast<float>(s);
    if (!WholeNumber(hours, n) || n < 0 || n > kSimMaxAgeHours) return TSimField::Hours;
    v.hours = static_cast<int>(n);
    if (!WholeNumber(minutes, n) || n < 0 || n > 59) return TSimField::Minutes;
    v.minutes = static_cast<int>(n);
    return TSimField::None;
}

bool IsSimTargetSlot(int slot)
{
    // The bounds come first because they guard the table access; a TargetId of -1 marks a free
    // slot.
    return slot >= 0 && slot < kTargetSlotCount && TargetTable[slot].TargetId != -1 &&
           TargetTable[slot].Kind == tkSimulated;
}

int PlaceSimTarget(int slot, const TSimTargetValues& values, GeoPoint centre, std::time_t now)
{
    if (!IsSimTargetSlot(slot)) {
        slot = -1;
        for (int i = 0; i < kTargetSlotCount; ++i) {
            if (TargetTable[i].TargetId == -1) {
                slot = i;
                break;
            }
        }
        if (slot < 0) return -1;
        // A new target owes nothing to what the slot held before: no status, watch zones, AIS data.
        TTargetRecord& t = TargetTable[slot];
        // Only a new target gets here; an existing one keeps its number, name and StartPos.
        t = TTargetRecord{};
        t.Kind = tkSimulated;
        t.TargetId = kSimTargetIdBase + slot;
        t.Status = tsTracked;
        t.StartPos = centre;
        t.Pos = centre;
        t.ReportedPos = centre;
        t.Colour = 3;
        t.TrackMode = 1;
        std::strncpy(t.Name, "SIM. TARGET", sizeof t.Name - 1);
    }
    TTargetRecord& t = TargetTable[slot];
    t.Course = static_cast<float>(std::clamp(values.course, 0, 359));
    t.Speed = std::clamp(values.speed, 0.0f, kSimSpeedLimit);
    // Computed in 64 bits and held at 0 because StartTime is unsigned and a negative start would
    // wrap to a far future time.
    const int64_t start = static_cast<int64_t>(now) - int64_t{std::clamp(values.hours, 0, kSimMaxAgeHours)} * 3600 -
                          int64_t{std::clamp(values.minutes, 0, 59)} * 60;
    t.StartTime = static_cast<uint32_t>(std::max<int64_t>(start, 0));
    // Where it is now, so it shows at once rather than at the next tick.
    const double elapsed = static_cast<double>(std::max<int64_t>(static_cast<int64_t>(now) - t.StartTime, 0));
    // Knots times seconds / 3600 gives nautical miles: 12 knots started 1 h 30 min ago is 12 *
    // 5400 / 3600 = 18 from StartPos.
    DirPosComputation(&t.StartPos, &t.Pos, deg2rad(t.Course), t.Speed * elapsed / 3600.0, 0);
    MeasureFromOwnShip(t);
    return slot;
}
