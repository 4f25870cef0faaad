/*
 * Turns a picked object or a slot of the current-track ring into dialog text, writes the edits
 * back and finds the file named at the head of a note. A track point is read from the store by its
 * place in key order, a route point from the waypoint table in memory, and the other types from
 * the object record alone. QueryWaypointIndex selects the point described and QueryPointNumber the
 * route note saved, so both must still belong to the shown object when these functions run. Saving
 * reads the record again first, because a rewrite replaces the record last read.
 */
#include "userdata/ObjectQuery.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "chart/OverlayGeometry.h"
#include "core/NavHelpers.h"
#include "core/SafetyChecks.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/TextFormat.h"
#include "platform/isam/ctree.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"
#include "userdata/ObjectEditing.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"

int32_t AnchorGuardId = 0;
float AnchorGuardRadius = 0.0f;
GeoPoint AnchorGuardCentre;
int32_t QueryPointNumber = 0;

namespace fs = std::filesystem;

namespace {

// The result starts zeroed and is filled by the reentrant localtime_r, so callers never share a
// static buffer.
std::tm Local(uint32_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// Display units per metre. A zero, negative, infinite or NaN setting falls back to 1.0, which
// DepthLine shows as metres.
double DepthFactor()
{
    const double f = SetupImage.Params.DepthFactor;
    return std::isfinite(f) && f > 0.0 ? f : 1.0;
}

// " Depth:<gap>%.1f <unit>\r\n" in the unit the depths are shown in.
std::string DepthLine(double metres, const char* gap)
{
    // The unit is inferred from the factor alone: below 1 means fathoms, above 1 feet, exactly 1
    // metres. With a factor of 3.281, 10 m prints as "32.8 feet.".
    const double f = DepthFactor();
    const char* unit = f < 1.0 ? "fath." : f > 1.0 ? "feet." : "mtr.";
    return FormatText(" Depth:%s%.1f %s\r\n", gap, metres * f, unit);
}

std::string LatLon(int32_t lat, int32_t lon, const char* gap, const char* end)
{
    return FormatLatLon(lat, false) + gap + FormatLatLon(lon, true) + end;
}

// Both bounds are needed: WaypointCount limits the index to waypoints in use, and the table size
// keeps a count that is too large from reading past the array.
bool ValidWaypoint(int32_t index) { return index >= 0 && index < kWaypointTableSize && index < WaypointCount; }

}  // namespace

// The lambda captures nothing and reads the globals at each call, so a guard chosen later takes
// effect without installing it again. A nonzero id alone switches it on; radius and centre are
// passed along even when it is off.
void InstallAnchorGuard()
{
    TheAnchorGuard = [] {
        TAnchorGuard guard;
        guard.on = AnchorGuardId != 0;
        guard.centre = AnchorGuardCentre;
        guard.radiusNm = AnchorGuardRadius;
        return guard;
    };
}

std::string ObjectTypeName(uint16_t type)
{
    switch (type) {
        case otTrack: return "TRACK";
        case otRoute: return "ROUTE";
        case otLine: return "LINE";
        case otSymbol: return "SYMBOL";
        case otZone: return "ZONE";
        case otField: return "FIELD";
        default: return {};
    }
}

std::string QueryCaption(const TObjectIdRecord& r)
{
    std::string caption = ObjectTypeName(r.Type);
    // "(extended)" takes precedence over "(retour)", and a route without stored points gets
    // neither. The direction is taken from the picked waypoint in memory, so an index outside the
    // table simply leaves the note out.
    if (r.Type == otRoute && r.PointCount > 0) {
        if (RouteAppendMode) caption += " (extended)";
        else if (ValidWaypoint(QueryWaypointIndex) && WaypointTable[QueryWaypointIndex].Direction == 0)
            caption += " (retour)";
    }
    caption += FormatText("  (id: %ld)", static_cast<long>(r.Id));
    const std::tm tm = Local(r.Time);
    caption += FormatText("  %02d / %02d - %d  %02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour,
                          tm.tm_min);
    return caption;
}

TObjectDescription DescribeObject(const TObjectIdRecord& r)
{
    TObjectDescription out;
    std::string& s = out.text;
    if (r.Type == otTrack || r.Type == otRoute || r.Type == otLine) {
        // While a route is being extended, its length and count come from memory instead of the
        // record. Otherwise Value holds tenths of a nautical mile: 123 prints as 12.3 Nm.
        if (r.Type == otRoute && RouteAppendMode)
            s += FormatText("Length: %.1f Nm.  %d points\r\n\r\n", RouteLength, WaypointCount);
        else
            s += FormatText(" Length: %.1f Nm.  %d points\r\n\r\n", r.Value * 0.1, r.PointCount);
    }
    switch (r.Type) {
        case otTrack: {
            // The point picked, whether the track numbers its points from 0 or from 1.
            const auto picked = ObjectPointAt(r.Id, QueryWaypointIndex);
            // Done after the lookup, which needs the index from 0, and also when no point was
            // found. A second call without a new pick would therefore describe the following
            // point.
            QueryWaypointIndex += 1;
            s += FormatText(" Point: %d", QueryWaypointIndex);
            if (!picked) break;
            const TObjectPointRecord& p = *picked;
            const std::tm tm = Local(p.Time);
            s += FormatText("  Time: %02d/%02d-%02d:%02d\r\n", tm.tm_mday, tm.tm_mon + 1, tm.tm_hour, tm.tm_min);
            s += LatLon(p.Lat, p.Lon, "  ", "\r\n");
            s += FormatText(" Course: %05.1f \xB0\r\n Speed:  %.1f kts.\r\n", p.Words[pwCourse] * 0.1, p.Words[pwSpeed] * 0.1);
            // The second depth word decides the scale: read as signed and above 0 it means tenths
            // of a metre, else hundredths. A depth of 125 is thus 12.5 m or 1.25 m. Zero counts as
            // no depth and prints no line.
            if (p.Words[pwDepth] != 0)
                s += DepthLine(p.Words[pwDepth] * (static_cast<int16_t>(p.Words[pwDepth2]) > 0 ? 0.1 : 0.01), "   ");
            // Hundredths of a degree, stored in an unsigned word; the cast brings negative values
            // back, so 65436 reads as -100 and prints -1.0.
            if (p.Words[pwTemperature] != 0)
                s += FormatText(" Temp:    %.1f \xB0 ", static_cast<int16_t>(p.Words[pwTemperature]) * 0.01);
            break;
        }
        case otSymbol:
            s += LatLon(r.Lat, r.Lon, "  ", "");
            // Here the second latitude serves as the scale mark: equal to the first, the value is
            // in hundredths of a metre, otherwise in tenths. A value of 250 is 2.5 m or 25.0 m.
            if (r.Value != 0) s += DepthLine(r.Value * (r.Lat == r.Lat2 ? 0.01 : 0.1), " ");
            break;
        case otZone:
        case otField: {
            const GeoPoint a = RecordToMapPoint(r.Lat, r.Lon);
            const GeoPoint b = RecordToMapPoint(r.Lat2, r.Lon2);
            float d = 0.0f, bearing = 0.0f;
            InvPosComputation_f(&a, &b, &d, &bearing, 0);
            out.zoneSizeNm = d;
            if (r.Type == otZone) {
                // The distance between the two positions is the circle's radius. For 2 Nm the area
                // is 12.57 square miles, and squaring the 1.852 gives 43.10 square kilometres.
                const double area = static_cast<double>(d) * d * 3.1416;
                s += FormatText(" Rad.: %.2f Nm (%.2f km.)\r\n", d, d * 1.852);
                s += FormatText(" Area: %.2f Nm (%.2f km.)", area, area * 1.852 * 1.852);
            } else {
                // The two positions are opposite corners, so the diagonal is split by its bearing
                // in radians. The absolute values make the order of the corners irrelevant: 5 Nm
                // with a sine of -0.6 and a cosine of 0.8 gives 3 by 4 Nm.
                const double w = std::fabs(std::sin(bearing) * d), h = std::fabs(std::cos(bearing) * d);
                s += FormatText(" W-E: %.2f Nm (%.2f km.)\r\n", w, w * 1.852);
                s += FormatText(" N-S:  %.2f Nm (%.2f km.)\r\n", h, h * 1.852);
                s += FormatText(" Area: %.2f Nm (%.2f km.)\r\n", w * h, w * h * 1.852 * 1.852);
            }
            break;
        }
        case otRoute: {
            if (!ValidWaypoint(QueryWaypointIndex)) break;
            const TWaypoint& w = WaypointTable[QueryWaypointIndex];
            // With the own position inserted at index 0, the route's first point sits at index 1
            // and the index is already its number. Index 3 is point 3 then, and point 4 otherwise.
            s += FormatText(" Point: %d\r\n ", OwnPositionInserted ? QueryWaypointIndex : QueryWaypointIndex + 1);
            s += LatLon(MapToRecordUnits(w.Pos.y), MapToRecordUnits(w.Pos.x), "", "");
            if (w.LegDistance > 0.0f) {
                const double course = w.LegCourse;
                // The leg course may be 360 or more, so it is shown as stored and again reduced by
                // one turn: 365.0 is followed by (005.0). A waypoint without a leg distance gets
                // neither course nor distance.
                s += FormatText("\r\n\r\n Course: %05.1f \xB0  (%05.1f \xB0)\r\n", course, course >= 360.0 ? course - 360.0 : course);
                s += FormatText(" Dist.: %.1f Nm.\r\n", w.LegDistance);
            }
            break;
        }
        default: break;
    }
    return out;
}

std::string DescribeTrackPoint(int i, int drawnPoints)
{
    // An index outside the ring gives an empty text.
    if (i < 0 || i >= kCurrentTrackRingSize) return {};
    const TCurrentTrackPoint& e = SetupImage.CurrentTrackRing[i];
    std::string s = FormatText(" Length: %.1f Nm.  %d points\r\n\r\n", SetupImage.Params.CurrentTrackDistance * 0.1, drawnPoints);
    // This is the slot number plus one, not the age of the point: once the ring has wrapped, the
    // oldest point can be in any slot.
    s += FormatText(" Point: %d", i + 1);
    const std::tm tm = Local(e.Time);
    s += FormatText("        Time: %02d:%02d\r\n", tm.tm_hour, tm.tm_min);
    s += LatLon(MapToRecordUnits(e.Position.y), MapToRecordUnits(e.Position.x), "  ", "\r\n");
    s += FormatText(" Course: %05.1f \xB0\r\n Speed:  %.1f kts.\r\n", e.Cog10 * 0.1, e.Sog10 * 0.1);
    if (e.Depth10 > 0) s += DepthLine(e.Depth10 * 0.1, "   ");
    if (e.WaterTemp100 != 0) s += FormatText(" Temp:    %.1f \xB0 ", e.WaterTemp100 * 0.01);
    return s;
}

uint16_t NoteSequenceOf(const TObjectIdRecord& object)
{
    if (object.Type != otRoute) return 0;
    // The key holds 16 bits, so the number is limited rather than wrapped; a negative one becomes
    // 0. Because the number is read at the moment of the call, it must not change between showing
    // a note and saving it.
    return static_cast<uint16_t>(std::clamp<int32_t>(QueryPointNumber, 0, 0xFFFF));
}

// Reads the digits after "@" and stops at the first other character, so "@12 rock" counts as 12.
// With feet (3.281), 12 gives 120 / 3.281 = 36.57, cut to 36, that is 3.6 m.
std::optional<int16_t> SoundingValueOfName(std::string_view name, double depthUnitFactor)
{
    if (name.empty() || name[0] != '@') return std::nullopt;
    // Written as a negated comparison so that NaN is caught too; the division below then has a
    // usable factor.
    if (!(depthUnitFactor > 0.0) || !std::isfinite(depthUnitFactor)) depthUnitFactor = 1.0;
    size_t i = 1;
    long long whole = 0;
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) {
        whole = whole * 10 + (name[i] - '0');
        // Stops long digit strings before the sum can overflow.
        if (whole > 1000000) return std::nullopt;
        ++i;
    }
    if (i == 1) return std::nullopt;  // no number: an ordinary name
    const double value = std::trunc(whole * 10.0 / depthUnitFactor);
    // The result must fit the record's signed 16 bits: in metres "@3276" gives 32760 and passes,
    // "@3277" gives 32770 and does not.
    if (value > 32767.0) return std::nullopt;
    return static_cast<int16_t>(value);
}

TSaveResult SaveObjectEditsToStore(const TObjectIdRecord& shown, const TObjectEdits& e)
{
    TSaveResult result;
    const bool watchZone = shown.Colour == ocWatchZone;
    // The check box counts as an edit only when it differs from the colour shown, so an untouched
    // box causes no write.
    const bool colourEdit = e.aisLogShown && e.aisLogChecked != watchZone;
    if (e.nameModified || colourEdit) {
        if (auto stored = ReadObjectRecord(shown.Type, shown.Id)) {
            PickedObjectRecord = *stored;
            TObjectIdRecord& r = PickedObjectRecord;
            const uint16_t colourBefore = r.Colour;
            if (e.nameModified) {
                SetObjectName(r, e.name);
                // Only a symbol can become a depth sounding: a count of 0 would cut off the
                // points of any other object.
                if (r.Type == otSymbol) {
                    if (auto value = SoundingValueOfName(e.name, DepthFactor())) {
                        r.Value = *value;
                        r.Colour = ocBlack;
                        r.PointCount = 0;
                    }
                }
            }
            if (e.aisLogShown) {
                if (e.aisLogChecked) r.Colour = ocWatchZone;
                else if (r.Colour == ocWatchZone) r.Colour = ocRed;
            }
            result.objectRewritten = RewriteObjectRecord(r) == kIsamOk;
            result.colourChanged = result.objectRewritten && r.Colour != colourBefore;
        }
    }
    if (e.noteModified) {
        // The limit counts bytes, which equals characters in Windows-1252, so the cut never splits
        // one.
        const std::string text = e.note.substr(0, std::min(e.note.size(), kObjectInfoTextLimit));
        const uint16_t sequence = NoteSequenceOf(shown);
        IsamLibrary& isam = CtreeStd();
        auto key = ObjectSequenceKey(shown.Id, sequence);
        uint8_t fixed[kObjectInfoFixedSize];
        // Besides telling whether the note exists, the read makes it the current record, which the
        // rewrite or delete below then acts on.
        const bool exists = isam.TransformKey(kInfoKey, key.data(), key.size()) == kIsamOk &&
                            isam.GetEqual(kInfoKey, key.data(), key.size(), fixed, sizeof fixed) == kIsamOk;
        if (!text.empty()) {
            // The record's length is its fixed part and the text, without a terminator.
            std::vector<uint8_t> bytes = EncodeObjectInfoRecord({shown.Id, sequence, text});
            bytes.resize(kObjectInfoFixedSize + text.size());
            // A note that appeared or vanished since the dialog read it is rewritten or added all
            // the same, never lost nor doubled.
            const int rc = exists ? isam.RewriteVRecord(kInfoDataFile, bytes.data(), bytes.size())
                                  : isam.AddVRecord(kInfoDataFile, bytes.data(), bytes.size());
            result.noteChanged = rc == kIsamOk;
        } else if (exists) {
            result.noteChanged = isam.DeleteVRecord(kInfoDataFile) == kIsamOk;
        }
    }
    return result;
}

// --- the file a note refers to ---------------------------------------------------------------------

std::vector<fs::path> InfoFileFolders()
{
    std::vector<fs::path> folders{ProgramFolder / "Info", ProgramFolder / "Data"};
    for (int folder = 1; folder <= 6; ++folder)
        if (fs::path p = DataFolderOf(folder); !p.empty()) folders.push_back(p);
    return folders;
}

bool IsInfoFileKind(const fs::path& file)
{
    // Only the last extension counts, with its dot. The characters go through unsigned char
    // because tolower is undefined for negative values.
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* kind : {".doc", ".txt", ".jpg", ".bmp", ".pdf", ".htm", ".html", ".mht", ".xls"})
        if (ext == kind) return true;
    return false;
}

std::optional<fs::path> InfoFileOfNote(std::string_view note, const std::vector<fs::path>& folders)
{
    if (note.size() < 3 || note[0] != '<') return std::nullopt;
    const size_t close = note.find('>');
    if (close == std::string_view::npos || close < 2) return std::nullopt;
    std::string name(note.substr(1, close - 1));
    if (name.find('\0') != std::string::npos || name.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    // Must come before the path is built: where "/" is the separator, a backslash would be an
    // ordinary character of the file name.
    std::replace(name.begin(), name.end(), '\\', '/');
    // The note is Windows-1252 text; the file is named on disk in UTF-8.
    fs::path file(Cp1252ToUtf8(name));
    if (file.is_relative()) file = ProgramFolder / "Info" / file;
    std::error_code ec;
    // Resolves links and ".." and fails when the file does not exist. The kind and folder checks
    // use this real path, not the name written in the note.
    const fs::path real = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(real, ec) || !IsInfoFileKind(real)) return std::nullopt;
    for (const fs::path& folder : folders) {
        const fs::path base = fs::canonical(folder, ec);
        if (ec) continue;
        const fs::path rel = real.lexically_relative(base);
        if (!rel.empty() && *rel.begin() != ".." && rel != ".") return real;
    }
    return std::nullopt;
}

// A file named earlier stays in the text behind the new one, but InfoFileOfNote reads only the
// first.
std::string NoteWithFile(const std::string& note, const fs::path& file)
{
    return "<" + file.string() + ">\r\n" + note;
}

std::vector<std::string> ScreenKeyboardCommand()
{
    const std::string command =
        IniFile(ProgramFolder / "Startup.ini").ReadString("Programs", "ScreenKeyboard", "onboard");
    std::vector<std::string> words;
    std::string word;
    for (char c : command) {
        // Runs of blanks yield no empty words. Quotes have no special meaning, so a path
        // containing a blank is split.
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word), word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}
