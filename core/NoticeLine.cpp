/*
 * Decides what the message line shows and which chart pointer goes with the current mode, and
 * returns the decision for the caller to carry out. NoticeLineStep is meant to run once per tick:
 * it picks a look from the inputs, then walks NoticeFlashCount through a cycle that writes and
 * blanks the text. ChooseHintAndPointer and HintText serve the quiet state and keep nothing
 * between calls. The two sides meet in LastHintNumber, which an alarm tick sets to -1 so that the
 * hint is written again afterwards.
 */
#include "core/NoticeLine.h"

#include <cstdio>

#include "core/Language.h"

int32_t LastHintNumber = -1;
TNoticeLook NoticeLook = TNoticeLook::Idle;
int32_t NoticeFlashCount = 0;

namespace {

struct AreaName {
    int32_t code;
    const char* name;
};

constexpr AreaName kAreaNames[] = {
    {4, "Anchorage area"},     {20, "Cable area"},          {25, "Cargo tranship"},     {27, "Caution area"},
    {40, "Deepw. routeline"},  {41, "Deepw. routepart"},    {46, "Dredged area"},       {48, "Dumping ground"},
    {51, "Fairway "},          {56, "Fishing ground"},      {66, "Ice area"},           {67, "Incineration area"},
    {68, "Inshore traf. zone"}, {83, "Military area"},      {88, "Offsh. prod. area"},  {92, "Pipeline area"},
    {96, "Precaution area"},   {108, "Recomm. route"},      {109, "Recomm. track"},     {110, "Recomm. lane"},
    {112, "Restricted area"},  {120, "Sea-plane landing"},  {133, "Submarine transit"}, {134, "Swept area"},
    {145, "Traff. separ. line"}, {146, "Traff. sep. bound."}, {147, "Traff. crossing"}, {148, "Traff. separ. lane"},
    {149, "Traff. roundabout"}, {150, "Traff. separation"}, {152, "Two-way route"},
};

// Returns a reference, so a slot outside the table needs the static empty string, which outlives
// the call.
const std::string& Notice(size_t slot)
{
    static const std::string empty;
    return slot < NoticeTexts.size() ? NoticeTexts[slot] : empty;
}

// Red wins over yellow when both causes hold.
TNoticeLook LookFor(const TNoticeInputs& in)
{
    if (in.alarmActive || in.routeTurnError) return TNoticeLook::Alarm;
    if (in.areaWarning) return TNoticeLook::Warning;
    return TNoticeLook::Idle;
}

}  // namespace

std::string AlarmKindText(int32_t kind)
{
    switch (kind) {
    case 1: return " No GPS";
    case 2: return " No HDT";
    case 3: return " No STW";
    case 4: return " No DPT";
    case 5: return " Radar";
    case 9: return " Datum";
    case 10: return "ANCHOR";
    // An empty text makes AlarmNoticeText go on to its next rule.
    default: return {};
    }
}

std::string AreaWarningName(int32_t code)
{
    for (const AreaName& a : kAreaNames) {
        if (a.code == code) return a.name;
    }
    char text[48];
    std::snprintf(text, sizeof text, "Query chart info (%d)", static_cast<int>(code));
    return text;
}

std::optional<std::string> AlarmNoticeText(const TNoticeInputs& in)
{
    if (std::string kind = AlarmKindText(in.alarmKind); !kind.empty()) return kind;
    if (in.waypointAlarm) return std::string(" New WP");
    if (in.trackAlarm) return std::string(" TRACK");
    if (in.groundingAlarm) return Notice(30);
    if (in.areaWarning) return Notice(31) + " " + AreaWarningName(in.dangerAreaCode);
    return std::nullopt;
}

TNoticeStep NoticeLineStep(const TNoticeInputs& in)
{
    TNoticeStep step;
    const TNoticeLook wanted = LookFor(in);
    // step.look is filled only on a change, so the caller need not set colours and font on every
    // tick.
    if (wanted != NoticeLook) {
        NoticeLook = wanted;
        step.look = wanted;
        // A new look starts its cycle, so its own text is written at once.
        NoticeFlashCount = 0;
        LastHintNumber = -1;
    }
    // Leaves before the counter and LastHintNumber are touched, so a quiet line keeps its hint.
    if (wanted == TNoticeLook::Idle) return step;

    LastHintNumber = -1;
    step.showSidePanel = true;
    // Set on every tick as a default that the branches below may replace: it gives way to the
    // blank at count 15 and is back at 16.
    if (in.routeTurnError) step.text = std::string(" ERROR!");
    // The count runs 1, 2, up to 20, where it returns to 0, so the text comes on every 20 ticks
    // and is blanked 14 ticks after it appears.
    ++NoticeFlashCount;
    if (NoticeFlashCount == kNoticeTextOn) {
        if (in.replay) {
            step.text = in.replayCaption;
        } else {
            // Asked for once per cycle, and never for an area warning or turn error alone or
            // during replay.
            step.playSound = in.alarmActive && !in.alarmSilenced;
            // Without a matching rule step.text is left alone, so a turn error keeps its own text.
            if (auto text = AlarmNoticeText(in)) step.text = std::move(text);
        }
    } else if (NoticeFlashCount == kNoticeTextOff) {
        step.text = std::string();
    } else if (NoticeFlashCount >= kNoticeCycleEnd) {
        NoticeFlashCount = 0;
    }
    return step;
}

THintChoice ChooseHintAndPointer(const TPointerInputs& in)
{
    using P = TChartPointer;
    THintChoice c;
    // The order of the tests is the priority when several modes are on at once: a query hides a
    // route being drawn, for example.
    if (in.dataAreaSelect) {
        c = {15, in.dataFunction == 2 ? P::DelArea : P::Drag};
    } else if (in.queryDown) {
        c = {2, P::Help};
    } else if (in.objectEditAction == 1 || in.objectEditAction == 3) {
        c = {9, P::Delete};
    } else if (in.objectEditAction == 2) {
        c = {14, P::Hook};
    } else if (in.objectEditAction == 5) {
        c = {4, P::Delete};
    } else if (in.trackCut) {
        c = {10, P::Cut};
    } else if (in.symbolPlace) {
        c = {3, P::Arrow};
    } else if (in.symbolEdit) {
        c = {5, in.symbolPicked ? P::Drag : P::Arrow};
    } else if (in.selectObjectKind == 1 || in.selectObjectKind == 3) {
        c = {7, P::Hook};
    } else if (in.selectObjectKind == 2 && in.pickRouteDown) {
        c = {11, P::Hook};
    } else if (in.selectObjectKind == 2 && in.addRouteDown) {
        c = {12, P::Hook};
    } else if (in.bearingDown) {
        c = {in.bearingFromPoint ? 13 : 1, P::Arrow};
    } else if (in.drawRouteDown) {
        c = {6, P::Arrow};
    } else if (in.changeRouteDown || in.editLineDown) {
        c = {8, P::Arrow};
    } else if (in.drawLineDown) {
        c = {6, P::Arrow};
    } else if (in.weatherDialogShown) {
        P pointer = P::Arrow;
        if (in.weatherPickToggle) {
            // With picking on, a negative layer or layers 1 to 3 give the cross; layer 0 or 4
            // gives no pointer.
            pointer = (in.weatherLayer < 0 || (in.weatherLayer >= 1 && in.weatherLayer <= 3)) ? P::Cross : P::None;
        }
        c = {16, pointer};
    } else {
        c = {19, P::Ecs};
    }
    if (c.pointer == P::Arrow && in.drawPointCount > 0) {
        // Editing a route or line that already has points keeps the arrow until one is picked,
        // then changes to drag.
        const bool editingWithoutPoint = (in.routeMode == 3 || in.lineMode == 3) && !in.pointPicked;
        if (!editingWithoutPoint) c.pointer = P::Drag;
    }
    return c;
}

std::string HintText(int32_t hint)
{
    if (hint < 1 || hint > kNoticeTextCount) return {};
    // Hints count from 1 and slots from 0: hint 5 joins slots 4 and 19, while hint 13 takes its
    // suffix from slot 32.
    return " " + Notice(static_cast<size_t>(hint - 1)) + Notice(hint == 13 ? 32 : 19);
}
