// The message line of the main window: alarms flashing in it, the area warning, and the hint for
// the current chart mode; with the chart pointer that goes with the mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Hint number last written to the message line; -1 makes the next main tick write it again (a
// language change or an alarm display sets -1).
extern int32_t LastHintNumber;

// --- alarms and warnings --------------------------------------------------------------------------

// idle: grey with a black 8-point hint; warning: yellow with black 12-point text (area warning
// only); alarm: red with yellow 24-point text flashing in a 2 s cycle.
enum class TNoticeLook { Idle, Warning, Alarm };

extern TNoticeLook NoticeLook;     // the look the line has now
extern int32_t NoticeFlashCount;   // 100 ms phase of the alarm cycle

inline constexpr int32_t kNoticeTextOn = 1;      // the text is written and the sound started
inline constexpr int32_t kNoticeTextOff = 15;    // the text is blanked
inline constexpr int32_t kNoticeCycleEnd = 20;   // the cycle starts again

// What one tick of the line sees.
struct TNoticeInputs {
    bool alarmActive = false;
    bool alarmSilenced = false;
    bool areaWarning = false;
    bool routeTurnError = false;
    bool replay = false;             // the replay button is down
    int32_t alarmKind = 0;
    bool waypointAlarm = false;
    bool trackAlarm = false;
    bool groundingAlarm = false;
    int32_t dangerAreaCode = 0;
    std::string replayCaption;       // the replay time (single-byte text)
};

// What the window does for it.
struct TNoticeStep {
    std::optional<TNoticeLook> look;  // change the colours and the font to this look
    std::optional<std::string> text;  // write this text (single-byte)
    bool playSound = false;           // start the alarm sound
    bool showSidePanel = false;       // an alarm or warning shows: the side panel must be seen
};

// One tick of the line. Whatever shows takes its look at once: an alarm raised during an area
// warning turns the line red, and the line turns back to yellow when only the warning remains.
TNoticeStep NoticeLineStep(const TNoticeInputs& in);

// The alarm text by the first rule that holds: the sensor or anchor alarm's kind, a new waypoint,
// off track, grounding, the area warning; nothing when none holds.
std::optional<std::string> AlarmNoticeText(const TNoticeInputs& in);
// The text of a sensor or anchor alarm kind; empty for a kind without one.
std::string AlarmKindText(int32_t kind);
// The name of an S-57 area class of the area warning; other codes "Query chart info (code)".
std::string AreaWarningName(int32_t code);

// --- the chart pointer and the mode hint ------------------------------------------------------------

enum class TChartPointer { Arrow, Drag, Help, Cross, None, Delete, Cut, Hook, DelArea, Ecs };

// The chart's modes as the pointer rule reads them.
struct TPointerInputs {
    bool dataAreaSelect = false;
    int32_t dataFunction = 0;         // item of the Data tab's function choice; 2 deletes
    bool queryDown = false;
    int32_t objectEditAction = 0;
    bool trackCut = false;
    bool symbolPlace = false;
    bool symbolEdit = false;
    bool symbolPicked = false;
    int32_t selectObjectKind = 0;
    bool pickRouteDown = false;
    bool addRouteDown = false;
    bool bearingDown = false;
    bool bearingFromPoint = false;
    bool drawRouteDown = false;
    bool changeRouteDown = false;
    bool editLineDown = false;
    bool drawLineDown = false;
    bool weatherDialogShown = false;
    bool weatherPickToggle = false;
    int32_t weatherLayer = 0;         // selected layer of the weather dialog
    int32_t drawPointCount = 0;       // points of the object being drawn or edited
    int32_t routeMode = 0;
    int32_t lineMode = 0;
    bool pointPicked = false;         // a route or line point is picked for moving
};

struct THintChoice {
    int32_t hint = 19;
    TChartPointer pointer = TChartPointer::Ecs;
    friend bool operator==(const THintChoice&, const THintChoice&) = default;
};

// The first rule that holds gives the hint and the pointer; an arrow becomes the drag pointer
// while the object being drawn or edited holds points (not while editing a route or line with no
// point picked).
THintChoice ChooseHintAndPointer(const TPointerInputs& in);

// " " + the hint's text + its suffix (NoticeTexts); empty for a number outside the hints.
std::string HintText(int32_t hint);
