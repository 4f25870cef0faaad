// What the cursor query dialog says about a stored object or a point of the current track, and how
// its edits (name, AIS watch zone, note) are stored; the anchor guard chosen there; the file a
// note refers to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geodesy/cmgbase.h"
#include "userdata/UserRecords.h"

// The anchor guard: the ZONE whose circle the anchor watch keeps the ship in (0 none).
extern int32_t AnchorGuardId;
extern float AnchorGuardRadius;  // Nm
extern GeoPoint AnchorGuardCentre;
// Lets the anchor watch read the guard above.
void InstallAnchorGuard();

// The route point whose note the dialog shows (set by the walker's hit tests, 1 by "Info wp 1").
extern int32_t QueryPointNumber;

// "TRACK", "ROUTE", "LINE", "SYMBOL", "ZONE", "FIELD"; empty for other types.
std::string ObjectTypeName(uint16_t type);

// The dialog's caption for an object: type, the route's state, id, date and time (local time).
std::string QueryCaption(const TObjectIdRecord& object);

struct TObjectDescription {
    std::string text;        // Windows-1252, CR LF line ends
    float zoneSizeNm = 0.0f; // ZONE and FIELD: the distance between the two positions
};
// The description of an object (texts in Windows-1252). For a TRACK, QueryWaypointIndex moves on
// to the 1-based number of the point that was hit, and that point is read from the store.
TObjectDescription DescribeObject(const TObjectIdRecord& object);
// The description of entry `ringIndex` of the current-track ring; `drawnPoints` the number of
// current-track points the static overlay last drew.
std::string DescribeTrackPoint(int ringIndex, int drawnPoints);

// The key sequence of the note shown with an object: the point's number for a ROUTE, else 0.
uint16_t NoteSequenceOf(const TObjectIdRecord& object);

// A name "@<whole number>" makes a symbol a depth sounding: the number in the displayed depth unit
// as 0.1 m. Nothing when the name is not such a name, or the depth is beyond 3276.7 m.
std::optional<int16_t> SoundingValueOfName(std::string_view name, double depthUnitFactor);

struct TObjectEdits {
    bool nameModified = false;
    std::string name;           // Windows-1252
    bool aisLogShown = false;   // the check box is there (a LINE)
    bool aisLogChecked = false;
    bool noteModified = false;
    std::string note;           // Windows-1252
    bool noteIsNew = false;     // no note record existed when the dialog was shown
};
struct TSaveResult {
    bool objectRewritten = false;
    bool colourChanged = false;
    bool noteChanged = false;   // added, rewritten or deleted
};
// Stores the edits of the object `shown` (as the dialog read it): the name, a depth-sounding name,
// the watch-zone colour (7 checked, 1 when unchecked) into the object record read again by its
// type and id (deleted meanwhile: nothing but the note is stored); the note, at most 4800
// characters, added, rewritten or deleted under (id, NoteSequenceOf).
TSaveResult SaveObjectEditsToStore(const TObjectIdRecord& shown, const TObjectEdits& edits);

// --- the file a note refers to ---------------------------------------------------------------------

// The folders a note may point into: the program's "Info" and "Data" folders and the data folders
// A to F.
std::vector<std::filesystem::path> InfoFileFolders();
// The kinds "Info file" opens: .doc .txt .jpg .bmp .pdf .htm .html .mht .xls (any letter case).
bool IsInfoFileKind(const std::filesystem::path& file);
// The file named between "<" and the first ">" at the note's start (at least one character between
// them): backslashes count as separators and a relative name lies in the program's "Info" folder.
// Only a regular file of the listed kinds whose real path (links followed) lies inside one of
// `folders`; nothing otherwise.
std::optional<std::filesystem::path> InfoFileOfNote(std::string_view note,
                                                    const std::vector<std::filesystem::path>& folders);
// The note with the chosen file put in front: "<" + path + ">\r\n" + note.
std::string NoteWithFile(const std::string& note, const std::filesystem::path& file);

// The on-screen keyboard program and its arguments, from Startup.ini (section "Programs", key
// "ScreenKeyboard"; default "onboard"), split at blanks; empty when set empty.
std::vector<std::string> ScreenKeyboardCommand();
