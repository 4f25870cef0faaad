// The message line: its alarm cycle, which text shows, its looks, and the chart pointer and hint.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Language.h"
#include "core/NoticeLine.h"
#include "platform/os/Sound.h"

namespace {

// Feeds scripted inputs to the message line and checks what comes back. Tests of NoticeLineStep
// follow it tick by tick, since it counts its flash cycle in globals between calls; the choosers
// of text, area name, hint and pointer are asked directly, with no cycle involved. SetUp puts
// those globals back to the start, so tick 1 of a test is tick 1 of a cycle unless the test has
// already stepped. The last test stands apart from the fixture and measures the alarm's sound file
// against the length of that cycle.
class NoticeLineTest : public ::testing::Test {
public:
    struct Tick {
        int number;
        std::string text;
        bool sound;
    };

protected:
    void SetUp() override
    {
        // These globals outlive a test. Without the reset a test would start in the middle of a
        // cycle and the expected ticks 1, 15 and 21 would shift.
        NoticeLook = TNoticeLook::Idle;
        NoticeFlashCount = 0;
        // Any value but -1 will do: a test that later finds -1 then knows the step wrote it.
        LastHintNumber = 7;
        // Each text becomes its own index, so "T30" in an expectation means that entry 30 was
        // read, whatever the language tables hold.
        for (size_t i = 0; i < NoticeTexts.size(); ++i) NoticeTexts[i] = "T" + std::to_string(i);
    }

    // Ticks 1..n of an unchanging state; only the ticks that write a text.
    std::vector<Tick> Run(const TNoticeInputs& in, int n)
    {
        // An absent text means the line is left as it is, while an empty one clears it, so
        // blanking ticks are kept in the list and idle ones are not. "(none)" would mark a tick
        // that sounds without writing.
        std::vector<Tick> out;
        // Numbering starts at 1 on each call, but the flash count carries on from earlier steps.
        for (int i = 1; i <= n; ++i) {
            const TNoticeStep step = NoticeLineStep(in);
            if (step.text || step.playSound) out.push_back({i, step.text.value_or("(none)"), step.playSound});
        }
        return out;
    }
};

// gtest compares the vectors element by element with this. It has to sit in the namespace of the
// fixture to be found by argument-dependent lookup.
bool operator==(const NoticeLineTest::Tick& a, const NoticeLineTest::Tick& b)
{
    return a.number == b.number && a.text == b.text && a.sound == b.sound;
}

// gtest finds this by the same lookup; a failure then prints 15:'':0 instead of raw bytes.
void PrintTo(const NoticeLineTest::Tick& t, std::ostream* os) { *os << t.number << ":'" << t.text << "':" << t.sound; }

TEST_F(NoticeLineTest, GpsAlarmFlashesAndSoundsEveryTwoSeconds)
{
    TNoticeInputs in;
    in.alarmActive = true;
    in.alarmKind = 1;
    // The first tick is stepped by hand because Run drops the look and the side panel flag.
    const TNoticeStep first = NoticeLineStep(in);
    EXPECT_EQ(first.look, TNoticeLook::Alarm);
    EXPECT_TRUE(first.showSidePanel);
    EXPECT_EQ(LastHintNumber, -1);
    // One cycle is 20 ticks: the text is written on tick 1, cleared on tick 15 and written again
    // on tick 21, so it shows for 14 ticks and is blank for 6. The sound goes with the writing,
    // not with the clearing.
    const std::vector<Tick> expected = {{1, " No GPS", true}, {15, "", false}, {21, " No GPS", true},
                                        {35, "", false},      {41, " No GPS", true}};
    std::vector<Tick> ticks = {{1, first.text.value_or(""), first.playSound}};
    // Run's tick 14 is the cycle's tick 15, because one step was already taken above.
    for (const Tick& t : Run(in, 40)) ticks.push_back({t.number + 1, t.text, t.sound});
    EXPECT_EQ(ticks, expected);
}

TEST_F(NoticeLineTest, SilencedAlarmStillFlashesWithoutSound)
{
    TNoticeInputs in;
    in.alarmActive = true;
    in.alarmSilenced = true;
    in.groundingAlarm = true;
    // Silencing takes away the sound alone; the ticks are the same as for an alarm that sounds.
    EXPECT_EQ(Run(in, 21), (std::vector<Tick>{{1, "T30", false}, {15, "", false}, {21, "T30", false}}));
}

TEST_F(NoticeLineTest, TextByTheFirstRuleThatHolds)
{
    struct Case {
        const char* what;
        TNoticeInputs in;
        // nullopt stands for no rule holding, which is not the same as an empty text.
        std::optional<std::string> text;
    };
    // The setter runs after alarmActive is set, so a row names only what makes it differ.
    auto with = [](auto set) {
        TNoticeInputs in;
        in.alarmActive = true;
        set(in);
        return in;
    };
    // Most rows set two conditions at once, and the expected text shows which wins: a known kind,
    // then waypoint, track, grounding and area. Kind 7 has no text of its own, so the track alarm
    // beside it is still shown.
    const Case cases[] = {
        {"kind before waypoint", with([](auto& i) { i.alarmKind = 2; i.waypointAlarm = true; }), " No HDT"},
        {"anchor", with([](auto& i) { i.alarmKind = 10; i.trackAlarm = true; }), "ANCHOR"},
        {"datum", with([](auto& i) { i.alarmKind = 9; }), " Datum"},
        {"waypoint before track", with([](auto& i) { i.waypointAlarm = true; i.trackAlarm = true; }), " New WP"},
        {"track before grounding", with([](auto& i) { i.trackAlarm = true; i.groundingAlarm = true; }), " TRACK"},
        {"grounding before area", with([](auto& i) { i.groundingAlarm = true; i.areaWarning = true; }), "T30"},
        {"area", with([](auto& i) { i.areaWarning = true; i.dangerAreaCode = 51; }), "T31 Fairway "},
        {"unknown kind falls through", with([](auto& i) { i.alarmKind = 7; i.trackAlarm = true; }), " TRACK"},
        {"nothing to say", with([](auto&) {}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AlarmNoticeText(c.in), c.text) << c.what;
}

TEST_F(NoticeLineTest, AreaNames)
{
    EXPECT_EQ(AreaWarningName(51), "Fairway ");
    EXPECT_EQ(AreaWarningName(4), "Anchorage area");
    EXPECT_EQ(AreaWarningName(152), "Two-way route");
    // A code without a name is shown as a number, so the user can still look it up.
    EXPECT_EQ(AreaWarningName(200), "Query chart info (200)");
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    // It must come out with its sign and all digits.
    EXPECT_EQ(AreaWarningName(-2147483647 - 1), "Query chart info (-2147483648)");
}

// The look follows what shows, both ways: an alarm over a warning turns the line red at once, the
// warning alone turns it back to yellow with its own text.
TEST_F(NoticeLineTest, LookEscalatesAndFallsBack)
{
    TNoticeInputs in;
    in.areaWarning = true;
    in.dangerAreaCode = 27;
    TNoticeStep s = NoticeLineStep(in);
    EXPECT_EQ(s.look, TNoticeLook::Warning);
    EXPECT_EQ(s.text, "T31 Caution area");
    EXPECT_FALSE(s.playSound);
    // These steps move the count into the middle of a cycle. The alarm's text on the very next
    // step then proves that a change of look restarts the cycle instead of waiting for tick 21.
    for (int i = 0; i < 5; ++i) NoticeLineStep(in);

    in.alarmActive = true;
    in.groundingAlarm = true;
    s = NoticeLineStep(in);
    EXPECT_EQ(s.look, TNoticeLook::Alarm);
    EXPECT_EQ(s.text, "T30");
    EXPECT_TRUE(s.playSound);
    // A look is returned only when it changes, so a steady alarm gives none.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(NoticeLineStep(in).look);

    // The area warning stays set underneath, and it takes the line back once the alarm flags are
    // gone.
    in.alarmActive = false;
    in.groundingAlarm = false;
    s = NoticeLineStep(in);
    EXPECT_EQ(s.look, TNoticeLook::Warning);
    EXPECT_EQ(s.text, "T31 Caution area");

    in.areaWarning = false;
    LastHintNumber = 3;
    s = NoticeLineStep(in);
    EXPECT_EQ(s.look, TNoticeLook::Idle);
    // Going idle returns no text at all, not an empty one.
    EXPECT_FALSE(s.text);
    EXPECT_EQ(LastHintNumber, -1);
    EXPECT_EQ(NoticeFlashCount, 0);
    EXPECT_FALSE(NoticeLineStep(in).look);  // stays idle, nothing more to do
}

TEST_F(NoticeLineTest, ReplayShowsItsCaptionWithoutSound)
{
    TNoticeInputs in;
    in.alarmActive = true;
    in.replay = true;
    in.alarmKind = 1;
    in.replayCaption = "12.05.26 10:31";
    // The caption takes the place of " No GPS" although alarm kind 1 is set, and the active alarm
    // stays silent. The clearing on tick 15 remains.
    EXPECT_EQ(Run(in, 15), (std::vector<Tick>{{1, "12.05.26 10:31", false}, {15, "", false}}));
}

TEST_F(NoticeLineTest, RouteTurnErrorIsWrittenEveryTickAndSoundsOnlyWithAnAlarm)
{
    TNoticeInputs in;
    in.routeTurnError = true;
    const auto ticks = Run(in, 16);
    // Every tick writes here, so all 16 are listed; the assertion also guards the indexing below.
    ASSERT_EQ(ticks.size(), 16u);
    EXPECT_EQ(ticks[0], (Tick{1, " ERROR!", false}));
    EXPECT_EQ(ticks[14], (Tick{15, "", false}));
    // The blank lasts a single tick: the error is back on tick 16, where an ordinary alarm would
    // stay blank until 21.
    EXPECT_EQ(ticks[15], (Tick{16, " ERROR!", false}));
    // The sound belongs to the first tick of a cycle, so the count goes back before the alarm is
    // added.
    NoticeFlashCount = 0;
    in.alarmActive = true;
    EXPECT_TRUE(NoticeLineStep(in).playSound);
}

TEST_F(NoticeLineTest, HintAndPointerRules)
{
    using P = TChartPointer;
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*set)(TPointerInputs&);
        THintChoice expected;
    };
    // Rows with two conditions fix the order of the rules: query with a delete action gives hint
    // 2, not 9, and selecting a line with the bearing button down gives 7, not 1. With points
    // drawn, mode 2 drags at once, while mode 3 drags only when a point is picked.
    const Case cases[] = {
        {"nothing", [](TPointerInputs&) {}, {19, P::Ecs}},
        {"data area", [](TPointerInputs& i) { i.dataAreaSelect = true; i.queryDown = true; }, {15, P::Drag}},
        {"data area delete", [](TPointerInputs& i) { i.dataAreaSelect = true; i.dataFunction = 2; }, {15, P::DelArea}},
        {"query", [](TPointerInputs& i) { i.queryDown = true; i.objectEditAction = 1; }, {2, P::Help}},
        {"delete track", [](TPointerInputs& i) { i.objectEditAction = 1; }, {9, P::Delete}},
        {"delete line", [](TPointerInputs& i) { i.objectEditAction = 3; }, {9, P::Delete}},
        {"delete route", [](TPointerInputs& i) { i.objectEditAction = 2; }, {14, P::Hook}},
        {"delete symbol", [](TPointerInputs& i) { i.objectEditAction = 5; }, {4, P::Delete}},
        {"unknown edit action", [](TPointerInputs& i) { i.objectEditAction = 4; }, {19, P::Ecs}},
        {"cut", [](TPointerInputs& i) { i.trackCut = true; i.symbolPlace = true; }, {10, P::Cut}},
        {"place symbol", [](TPointerInputs& i) { i.symbolPlace = true; }, {3, P::Arrow}},
        {"edit symbol", [](TPointerInputs& i) { i.symbolEdit = true; }, {5, P::Arrow}},
        {"edit picked symbol", [](TPointerInputs& i) { i.symbolEdit = true; i.symbolPicked = true; }, {5, P::Drag}},
        {"select track", [](TPointerInputs& i) { i.selectObjectKind = 1; }, {7, P::Hook}},
        {"select line", [](TPointerInputs& i) { i.selectObjectKind = 3; i.bearingDown = true; }, {7, P::Hook}},
        {"pick route", [](TPointerInputs& i) { i.selectObjectKind = 2; i.pickRouteDown = true; }, {11, P::Hook}},
        {"add route", [](TPointerInputs& i) { i.selectObjectKind = 2; i.addRouteDown = true; }, {12, P::Hook}},
        {"route kind without button", [](TPointerInputs& i) { i.selectObjectKind = 2; }, {19, P::Ecs}},
        {"bearing", [](TPointerInputs& i) { i.bearingDown = true; }, {1, P::Arrow}},
        {"bearing from point", [](TPointerInputs& i) { i.bearingDown = true; i.bearingFromPoint = true; }, {13, P::Arrow}},
        {"draw route", [](TPointerInputs& i) { i.drawRouteDown = true; }, {6, P::Arrow}},
        {"draw route, 3 points", [](TPointerInputs& i) { i.drawRouteDown = true; i.drawPointCount = 3; i.routeMode = 2; }, {6, P::Drag}},
        {"change route", [](TPointerInputs& i) { i.changeRouteDown = true; }, {8, P::Arrow}},
        {"edit route, no point picked", [](TPointerInputs& i) { i.changeRouteDown = true; i.drawPointCount = 5; i.routeMode = 3; }, {8, P::Arrow}},
        {"edit route, point picked", [](TPointerInputs& i) { i.changeRouteDown = true; i.drawPointCount = 5; i.routeMode = 3; i.pointPicked = true; }, {8, P::Drag}},
        {"edit line, no point picked", [](TPointerInputs& i) { i.editLineDown = true; i.drawPointCount = 4; i.lineMode = 3; }, {8, P::Arrow}},
        {"draw line", [](TPointerInputs& i) { i.drawLineDown = true; }, {6, P::Arrow}},
        {"weather", [](TPointerInputs& i) { i.weatherDialogShown = true; }, {16, P::Arrow}},
        {"weather pick temperature", [](TPointerInputs& i) { i.weatherDialogShown = true; i.weatherPickToggle = true; i.weatherLayer = 1; }, {16, P::Cross}},
        {"weather pick pressure", [](TPointerInputs& i) { i.weatherDialogShown = true; i.weatherPickToggle = true; i.weatherLayer = 3; }, {16, P::Cross}},
        {"weather pick none", [](TPointerInputs& i) { i.weatherDialogShown = true; i.weatherPickToggle = true; i.weatherLayer = -1; }, {16, P::Cross}},
        {"weather pick wind", [](TPointerInputs& i) { i.weatherDialogShown = true; i.weatherPickToggle = true; i.weatherLayer = 0; }, {16, P::None}},
        {"weather pick waves", [](TPointerInputs& i) { i.weatherDialogShown = true; i.weatherPickToggle = true; i.weatherLayer = 4; }, {16, P::None}},
        {"points never drag the ECS pointer", [](TPointerInputs& i) { i.drawPointCount = 2; }, {19, P::Ecs}},
    };
    for (const Case& c : cases) {
        // Fresh inputs for each row, so no flag leaks into the next.
        TPointerInputs in;
        c.set(in);
        const THintChoice got = ChooseHintAndPointer(in);
        EXPECT_EQ(got.hint, c.expected.hint) << c.what;
        EXPECT_EQ(got.pointer, c.expected.pointer) << c.what;
    }
}

TEST_F(NoticeLineTest, HintTextsAndTheirSuffixes)
{
    // Hint n starts from text n - 1, and some hints add a second text: 1 and 19 end with text 19,
    // hint 13 with text 32. Numbers outside the table, such as 0, 41 and -5, give an empty string.
    EXPECT_EQ(HintText(1), " T0T19");
    EXPECT_EQ(HintText(13), " T12T32");
    EXPECT_EQ(HintText(19), " T18T19");
    EXPECT_EQ(HintText(0), "");
    EXPECT_EQ(HintText(41), "");
    EXPECT_EQ(HintText(-5), "");
}

// The sound the alarm plays is shipped with the program: short enough to end before the next
// start two seconds later.
TEST(AlarmSound, ShippedFileIsPlayableAndShorterThanTheCycle)
{
    std::ifstream in(std::string(MARIVO_SOURCE_DIR) + "/data/alarm.wav", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto sound = DecodeWav(bytes);
    ASSERT_TRUE(sound);
    // The cast comes before the division; whole numbers would drop the fraction of a second.
    const double seconds = static_cast<double>(sound->Frames()) / sound->rate;
    EXPECT_GT(seconds, 0.3);
    // Under 1.4 s leaves more than 0.6 s of silence before the next start.
    EXPECT_LT(seconds, 1.4);
}

}  // namespace
