#include "navinput/Logs.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "core/DateTexts.h"
#include "core/Language.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/SetupDefaults.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/TextFormat.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "userdata/AisWatchZones.h"
#include "userdata/ObjectWalker.h"
#include "userdata/UserRecords.h"
#include "userdata/WaypointTable.h"
#include "platform/os/MessageBox.h"

namespace fs = std::filesystem;

int32_t LogIntervalSeconds = 0;
std::time_t NextLogTime = 0;
GeoPoint LastLogPosition{};
std::function<void()> AisLogCreatedHook;
std::function<void()> OwnShipLogCreatedHook;

namespace {

constexpr double kLogMinimumMove = 0.5;  // nautical miles

// Text as a C text stream of the original platform writes it: every "\n" becomes CR LF. It is
// collected first and written in one go, so that a file is either written whole or left as it was.
class TextFile {
public:
    void Put(const std::string& text)
    {
        for (char c : text) {
            if (c == '\n') bytes_ += '\r';
            bytes_ += c;
        }
    }
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        const std::string text = FormatTextV(format, args);
        va_end(args);
        if (!text.empty()) Put(text);
    }
    // Appends to or replaces the file; a failure is told. True when written.
    bool WriteTo(TRecordingFile kind, const fs::path& path, bool append) const
    {
        const int error = WriteWholeOrNothing(path, bytes_, append);
        if (error != 0) {
            ReportRecordingFailure(kind, path, error);
            return false;
        }
        RecordingWritten(kind);
        return true;
    }

private:
    std::string bytes_;
};

// Files told as not written since they were last written.
std::set<int> ToldFailures;

int CloseKeepingError(int fd, int error)
{
    ::close(fd);
    return error;
}

// A fixed text field up to its terminator, never past the field.
template <size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Whole degrees and minutes of a coordinate, with the minutes as the line shows them (thousandths):
// 59.99999999 reads 60°00.000', not 59°60.000'.
struct TSplitDegrees {
    int degrees = 0;
    double minutes = 0.0;
};
TSplitDegrees SplitDegrees(double value)
{
    const double a = std::fabs(value);
    if (!std::isfinite(a)) return {};
    int degrees = static_cast<int>(std::min(a, 999.0));
    long long thousandths = std::llround((a - degrees) * 60.0 * 1000.0);
    if (thousandths >= 60000) {
        ++degrees;
        thousandths -= 60000;
    }
    return {degrees, static_cast<double>(thousandths) / 1000.0};
}

// The own-ship line's split values; refreshed only while a position has been processed.
struct TLogSplit {
    TSplitDegrees lat, lon;
    const char* latLetter = "S";
    const char* lonLetter = "W";
};
TLogSplit LogSplit;

std::string WithoutBlanks(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

fs::path InLogFolder(const char* name) { return LogFolder / name; }

// A vessel heard only by its position reports is still known by the MMSI they carry.
uint32_t AisMmsiOf(const TTargetRecord& t) { return t.AisStatic.Mmsi != 0 ? t.AisStatic.Mmsi : t.AisDynamic.Mmsi; }

}  // namespace

// --- files that cannot be written -----------------------------------------------------------------

int WriteWholeOrNothing(const fs::path& path, std::string_view bytes, bool append, size_t unit)
{
    const int flags = O_WRONLY | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    bool created = false;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) created = true;
    else if (errno == EEXIST) fd = ::open(path.c_str(), flags);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return CloseKeepingError(fd, errno);
    const bool regular = S_ISREG(st.st_mode);
    off_t kept = append && regular ? st.st_size : 0;
    if (unit > 1 && kept % static_cast<off_t>(unit) != 0) {
        kept -= kept % static_cast<off_t>(unit);
        if (::ftruncate(fd, kept) != 0) return CloseKeepingError(fd, errno);
    }
    int error = 0;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? errno : EIO;
            break;
        }
    }
    if (error != 0 && regular) {
        if (created) ::unlink(path.c_str());
        else if (append && ::ftruncate(fd, kept) != 0) {
            // Nothing more can be done here; the unit check of the next append cuts the rest.
        }
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

void ReportRecordingFailure(TRecordingFile file, const fs::path& path, int error)
{
    const bool askedFor = file == rfAisTable || file == rfRouteReport;
    // Marked before the box opens: the ticks run on inside it.
    if (!askedFor && !ToldFailures.insert(file).second) return;
    std::string reason = LngText("Write Error", error, "");
    if (reason.empty()) reason = std::string(std::strerror(error)) + ". (error " + std::to_string(error) + ")";
    const std::string text =
        LngText("Recording", file, "Error:" + std::to_string(file)) + "\n\n" + path.string() + "\n" + reason;
    ShowMessageBox(text, "Recording", MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
}

void RecordingWritten(TRecordingFile file) { ToldFailures.erase(file); }

void ResetRecordingFailures() { ToldFailures.clear(); }

// --- the own-ship log -----------------------------------------------------------------------------

int32_t LogIntervalOfIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(kLogIntervalSecondsOfIndex.size())) return 0;
    return kLogIntervalSecondsOfIndex[static_cast<size_t>(index)];
}

void ComputeNextLogTime()
{
    if (NowSeconds == 0) return;
    std::tm t = LocalTime;
    t.tm_sec = 1;
    switch (LogIntervalSeconds) {
    case 14400:
        t.tm_hour -= t.tm_hour % 4;
        t.tm_min = 0;
        break;
    case 3600:
        t.tm_min = 0;
        break;
    case 1200:
        t.tm_min = t.tm_min >= 40 ? 40 : t.tm_min >= 20 ? 20 : 0;
        break;
    case 60:
    case 120:
    case 300:
    case 600:
        t.tm_min -= t.tm_min % (LogIntervalSeconds / 60);
        break;
    default:
        break;
    }
    // The system's summer-time rules for the boundary, not the flag of the present moment.
    t.tm_isdst = -1;
    const std::time_t boundary = std::mktime(&t);
    NextLogTime = boundary + LogIntervalSeconds;
}

bool OwnShipLogStep()
{
    if (!SetupImage.Params.LogActive || !ChartReady) return false;
    // A clock set back (by the GPS) leaves the next log time more than an interval ahead: the log
    // goes on at the next boundary of the time set, not only when the clock has caught up.
    if (NextLogTime - NowSeconds > LogIntervalSeconds + 1) ComputeNextLogTime();
    if (NowSeconds < NextLogTime) return false;
    double distance = 0.0;
    InvPosComputation(&LastLogPosition, &OwnShipPos, &distance, nullptr, 0);
    bool written = false;
    // Before the first position is received the line would give 00°00.000'S 000°00.000'W: the
    // first line waits for it, and is measured from (0, 0) then.
    if (TargetsEnabled && distance > kLogMinimumMove && NavRecord.Sog >= 0.0f && OwnShipPos.y != 0) {
        LastLogPosition = OwnShipPos;
        WriteOwnShipLog();
        written = true;
    }
    ComputeNextLogTime();
    return written;
}

fs::path OwnShipLogPath(int year2, int month, int day)
{
    char name[32];
    std::snprintf(name, sizeof name, "%02d%02d%02d.txt", year2, month, day);
    return LogFolder / name;
}

void WriteOwnShipLog()
{
    if (TargetsEnabled) {
        LogSplit.lat = SplitDegrees(NavRecord.Latitude);
        LogSplit.lon = SplitDegrees(NavRecord.Longitude);
        LogSplit.lonLetter = NavRecord.Longitude > 0.0 ? "E" : "W";
        LogSplit.latLetter = NavRecord.Latitude > 0.0 ? "N" : "S";
    }
    TextFile file;
    file.Print("%02d%02d%02d %02d%02d  %02d\xB0%06.3f'%1s %03d\xB0%06.3f'%1s  %4.1f kt  %05.1f\xB0\n", LocalYear2,
               LocalTime.tm_mon + 1, LocalTime.tm_mday, LocalTime.tm_hour, LocalTime.tm_min, LogSplit.lat.degrees,
               LogSplit.lat.minutes, LogSplit.latLetter, LogSplit.lon.degrees, LogSplit.lon.minutes, LogSplit.lonLetter,
               static_cast<double>(NavRecord.Sog), static_cast<double>(OwnHeading));
    const fs::path path = OwnShipLogPath(LocalYear2, LocalTime.tm_mon + 1, LocalTime.tm_mday);
    std::error_code ec;
    const bool existed = fs::exists(path, ec);
    if (file.WriteTo(rfOwnShipLog, path, true) && !existed && OwnShipLogCreatedHook) OwnShipLogCreatedHook();
}

// --- AIS logs -------------------------------------------------------------------------------------

std::string LogLatLonText(int32_t recordUnits, bool longitude)
{
    // " 59\xB0 05.123' N": the blank after the degree sign goes, then the one before the letter.
    std::string text = FormatLatLon(recordUnits, longitude);
    if (text.size() > 4) text.erase(4, 1);
    if (text.size() > 11) text.erase(11, 1);
    return text;
}

namespace {

void AisEventLine(TextFile& file, int slot, int event, const std::string& zoneName)
{
    const TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
    // Before its static data has come a vessel is named by its MMSI, so that the line tells who it was.
    std::string name = FieldText(t.AisStatic.Name);
    if (name.empty()) name = std::to_string(AisMmsiOf(t));
    file.Print("%-20s %-7s %2d %-20s %4.1f", name.c_str(), FieldText(t.AisStatic.CallSign).c_str(),
               t.AisStatic.ShipType, FieldText(t.AisStatic.Destination).c_str(), t.AisDynamic.Sog * 0.1);
    static const char* const kWords[] = {" LEAVE", " ENTER", " LOST "};
    file.Put(kWords[event]);
    file.Print(" %02d/%02d-%02d %02d:%02d", LocalTime.tm_mday, LocalTime.tm_mon + 1, LocalYear2, LocalTime.tm_hour,
               LocalTime.tm_min);
    if (event == aeLost) {
        file.Put("\n");
    } else {
        file.Print("  %s\n", zoneName.c_str());
    }
}

}  // namespace

void WriteAisEventLog(int slot, int event, const std::string& zoneName)
{
    if (event < aeLeave || event > aeAllLost) return;
    if (event != aeAllLost && (slot < 0 || slot >= kTargetSlotCount)) return;
    const fs::path path = InLogFolder("ais.log");
    std::error_code ec;
    const bool existed = fs::exists(path, ec);
    TextFile file;
    if (!existed) file.Put("Ship                 call  type destination         speed status                guardzone\n\n");
    if (event == aeAllLost) {
        file.Put("All target info lost !!\n");
    } else {
        AisEventLine(file, slot, event, zoneName);
    }
    if (file.WriteTo(rfAisLog, path, true) && !existed && AisLogCreatedHook) AisLogCreatedHook();
}

void InstallWatchZoneLogWriter()
{
    WatchZoneLogWriter = [](int slot, int event, const TObjectIdRecord& zone) {
        WriteAisEventLog(slot, event, ObjectName(zone));
    };
}

void ExportAisTable()
{
    TextFile file;
    file.Put("Ship;Call.;MMSI;IMO;Type;Status;Length;Beam;Drgt.;Dest.;Eta;time;Lat.;Lon.;Spd.;Crs.;Hdg;Rot\n");
    for (int i = 0; i < kTargetSlotCount; ++i) {
        const TTargetRecord& t = TargetTable[static_cast<size_t>(i)];
        if (t.TargetId == -1 || t.Kind != tkAis) continue;
        const TAisStatic& s = t.AisStatic;
        const TAisDynamic& d = t.AisDynamic;
        const uint32_t mmsi = AisMmsiOf(t);
        file.Print("%s;%s;%d;%d;%d;%d;%d;%d;%.1f;%s;%02d.%02d;%02d:%02d;", FieldText(s.Name).c_str(),
                   FieldText(s.CallSign).c_str(), static_cast<int>(mmsi), static_cast<int>(s.Imo), s.ShipType,
                   d.NavStatus, s.ToBow + s.ToStern, s.ToPort + s.ToStarboard, s.Draught * 0.1,
                   FieldText(s.Destination).c_str(), s.EtaMonth, s.EtaDay, s.EtaHour, s.EtaMinute);
        file.Put(LogLatLonText(MapToRecordUnits(t.Pos.y), false));
        file.Put(";");
        file.Put(LogLatLonText(MapToRecordUnits(t.Pos.x), true));
        file.Print(";%.1f;%.1f;%d;%d\n", d.Sog * 0.1, d.Cog * 0.1, d.Heading, d.Rot);
    }
    file.WriteTo(rfAisTable, InLogFolder("ais.sdv"), false);
}

// --- the route report -----------------------------------------------------------------------------

bool WriteRouteReport()
{
    if (RouteId == 0 || RouteMode != kRouteModeFollowing) return false;
    TextFile file;
    const TSetupParams& p = SetupImage.Params;
    file.Put(ReportTimeText(LocalTime));
    if (!RouteName.empty() || !AppendedRouteName.empty()) file.Print("\n\n%s", RouteName.c_str());
    if (!AppendedRouteName.empty()) file.Print(" /--/ %s", AppendedRouteName.c_str());
    if (TargetsEnabled) {
        file.Put("\n\nShip  Lat.          Lon.           Spd.   Crs.    Next WP\n     ");
        file.Put(LogLatLonText(MapToRecordUnits(OwnShipPos.y), false) + "  " +
                 LogLatLonText(MapToRecordUnits(OwnShipPos.x), true));
        // Numbered as the rows below: after an inserted own position the first row is 001.
        file.Print("%8.1f   %05.1f\xB0%5d", static_cast<double>(NavRecord.Sog), static_cast<double>(NavRecord.Cog),
                   OwnPositionInserted ? CurrentWaypoint : CurrentWaypoint + 1);
    }
    file.Put("\n\nWP    Lat.          Lon.          Dist.   Brg.");
    file.Put("    Spd.   Lane   Turn  Delay  ");
    // The waypoint dialog with its ETA column is not part of the program: the leg times are written.
    file.Put("Leg time\n");

    const int count = std::clamp<int>(WaypointCount, 0, kWaypointTableSize);
    double totalDistance = 0.0;
    double totalHours = 0.0;
    bool timeKnown = true;
    for (int i = OwnPositionInserted ? 1 : 0; i < count; ++i) {
        const TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        if (!w.Text.empty()) file.Print("%s\n", w.Text.substr(0, 86).c_str());
        file.Print("%03d: ", OwnPositionInserted ? i : i + 1);
        file.Put(LogLatLonText(MapToRecordUnits(w.Pos.y), false) + "  " + LogLatLonText(MapToRecordUnits(w.Pos.x), true));
        if (i == count - 1) break;
        const double speed = (w.Speed != 0 ? w.Speed : p.RouteSpeed) * 0.1;
        const double lane = (w.Lane != 0 ? w.Lane : p.RouteIndex) * 0.01;
        const double turn = (w.TurnRadius != 0 ? w.TurnRadius : p.RouteTurn) * 0.01;
        file.Print("%8.1f   %05.1f\xB0", static_cast<double>(w.LegDistance), static_cast<double>(w.LegCourse));
        file.Print("%6.1f %6.2f %6.2f%6d", speed, lane, turn, w.Delay);
        // Without a speed a leg has no time: FormatDuration's "no time" dots stand for it.
        const double hours = speed > 0.0 ? w.LegDistance / speed : INFINITY;
        file.Print("   %s\n", WithoutBlanks(FormatDuration(static_cast<float>(hours), 1.0f)).c_str());
        totalDistance += w.LegDistance;
        if (std::isfinite(hours)) totalHours += hours + w.Delay / 60.0;
        else timeKnown = false;
    }
    const float total = timeKnown ? static_cast<float>(totalHours) : INFINITY;
    file.Print("\n\nTotal:%33.1f Nm%35s%s\n", totalDistance, "", WithoutBlanks(FormatDuration(total, 1.0f)).c_str());
    return file.WriteTo(rfRouteReport, InLogFolder("route.txt"), false);
}
