// Transfer list lines read into values: the reading rules, each tag's fields with their ranges,
// name fields with time stamps and soundings, symbol and colour codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "userdata/TransferList.h"
#include "userdata/UserRecords.h"

namespace {

// Passes transfer list lines as string literals to the readers and checks the values that come
// back, with no list file and no database. A line is trimmed, its tag is found together with the
// offset where it begins, and the reader for that tag takes the line and that offset. The readers
// that can refuse a line return an empty optional. Symbol and point positions are whole
// ten-thousandths of a minute, while the other tags give degrees or normalised coordinates. Time
// stamps are read in the process's time zone, so that zone is set again before each test.
class TransferList : public ::testing::Test {
protected:
    // The C library takes a changed TZ into use only at tzset. Running this before each test also
    // undoes the Oslo zone that the summer time test leaves behind.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST_F(TransferList, LinesLoseOnlyTheirLineEndAndTakeNordicLettersFromTheFourteenthCharacter)
{
    // The carriage return and the line feed both go, while the next two calls show that a lone
    // line feed goes and that a missing one costs no character.
    EXPECT_EQ(TransferLineText("$PVNDI,abc\r\n"), "$PVNDI,abc");
    EXPECT_EQ(TransferLineText("$PVNDI,abc"), "$PVNDI,abc") << "a last line without a line end keeps its last character";
    EXPECT_EQ(TransferLineText("$PVNDI,abc\n"), "$PVNDI,abc");
    EXPECT_EQ(TransferLineText(std::string(200, 'x')).size(), kTransferLineLimit);
    // Three bytes and ten digits make 13 characters, so the second group starts at the fourteenth
    // and is converted, while the same bytes at the front stay as they are. The literal is split
    // before the 4 because a hex escape takes in every hex digit that follows it.
    EXPECT_EQ(TransferLineText("\x92\x9D\x8F" "4567890123\x92\x9D\x8F!"), "\x92\x9D\x8F" "4567890123\xC6\xD8\xC5!");
}

TEST_F(TransferList, TheTagThatBeginsFirstWins)
{
    struct Case {
        const char* line;
        TTransferTag tag;
        size_t at;
    };
    // The offset matters as much as the tag: two characters precede the symbol tag in the second
    // case, so it is found at 2. A later tag in the text of an earlier one does not count, and a
    // symbol tag lacking its comma is no tag.
    const Case cases[] = {
        {"$PVNDI,see $PVNDS,1,2", TTransferTag::Note, 0},
        {"xx$PVNDS,1,3,5930.500,N,01045.250,E,name", TTransferTag::Symbol, 2},
        {"$PVNDAD", TTransferTag::Mark, 0},
        {"$PVNDR,1.0,2,x $PVNDT,", TTransferTag::Route, 0},
        {"$PVNDT,1.0,2,x", TTransferTag::Track, 0},
        {"$PVNDD,1.0", TTransferTag::Depth, 0},
        {"$PVNDS without its comma", TTransferTag::None, std::string::npos},
        {"", TTransferTag::None, std::string::npos},
    };
    for (const auto& c : cases) {
        // 99 is neither an expected offset nor npos, so the check below also proves that the
        // offset is written when no tag is found.
        size_t at = 99;
        EXPECT_EQ(FindTransferTag(c.line, &at), c.tag) << c.line;
        EXPECT_EQ(at, c.at) << c.line;
    }
}

TEST_F(TransferList, CommasToBlanksStopsAfterTheNthComma)
{
    std::string s = "a,b,c,d";
    // The result is the index just after the last comma replaced: the second comma of "a,b,c,d" is
    // at 1 + 2 = 3, which gives 4. With fewer commas than asked for, as in the next case, it is
    // the length of the string.
    EXPECT_EQ(CommasToBlanks(2, s), 4u);
    EXPECT_EQ(s, "a b c,d");
    std::string t = "a,b";
    EXPECT_EQ(CommasToBlanks(5, t), 3u);
    EXPECT_EQ(t, "a b");
}

TEST_F(TransferList, ColourAndSymbolCodes)
{
    // The index is the transfer code and the entry the colour it gives. Codes outside 0 to 13 get
    // 6 as well, so an unknown colour never refuses a line.
    const uint16_t colours[14] = {6, 1, 2, 3, 4, 5, 6, 6, 2, 5, 1, 3, 6, 4};
    for (int code = 0; code < 14; ++code) EXPECT_EQ(TransferColour(code), colours[code]) << code;
    EXPECT_EQ(TransferColour(14), 6);
    EXPECT_EQ(TransferColour(-1), 6);
    EXPECT_EQ(TransferColour(1000000), 6);

    struct Case {
        int code;
        uint16_t type, count;
        int kind;
    };
    // The count field and the kind code are not always the code itself. Codes 31, 47 and 61 keep
    // their code as the kind but count in a field 12 lower, such as 31 in 19. Code 15 gives 36 and
    // 48, again 12 apart, while 48 and 62 go to 17 and 18 for both.
    const Case cases[] = {
        {1, otSymbol, 1, 1},    {15, otSymbol, 36, 48}, {16, otSymbol, 10, 10}, {17, otSymbol, 15, 15},
        {18, otSymbol, 16, 16}, {19, otSymbol, 2, 2},   {20, otLine, 20, 20},   {21, otField, 21, 21},
        {22, otZone, 22, 22},   {30, otLine, 30, 30},   {31, otSymbol, 19, 31}, {47, otSymbol, 35, 47},
        {48, otSymbol, 17, 17}, {61, otSymbol, 49, 61}, {62, otSymbol, 18, 18}, {25, otSymbol, 25, 25},
    };
    for (const auto& c : cases) {
        const auto s = TransferSymbolOf(c.code);
        // Stops here on a refused code, since the lines below read through the optional.
        ASSERT_TRUE(s.has_value()) << c.code;
        EXPECT_EQ(s->type, c.type) << c.code;
        EXPECT_EQ(s->countField, c.count) << c.code;
        EXPECT_EQ(s->kindCode, c.kind) << c.code;
    }
    // Symbols the strip does not have are refused.
    EXPECT_FALSE(TransferSymbolOf(63).has_value());
    EXPECT_FALSE(TransferSymbolOf(-1).has_value());
    EXPECT_FALSE(TransferSymbolOf(100000).has_value());
}

// Builds the expected time with timegm, which reads the fields as UTC whatever TZ says, so the
// expectation does not shift with the zone under test. The tm structure counts years from 1900 and
// months from 0.
std::time_t Utc(int y, int mo, int d, int h, int mi, int s)
{
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return timegm(&t);
}

TEST_F(TransferList, NameFields)
{
    // The stamp is day, month, two-digit year, then hour and minute: 010203 0405 is 1 February
    // 2003, 04:05. The stored time always carries one second, as the expected values show.
    const TTransferName stamped = ParseTransferName("010203 0405 Buoy", true);
    EXPECT_EQ(stamped.name, "Buoy");
    ASSERT_TRUE(stamped.time.has_value());
    EXPECT_EQ(*stamped.time, Utc(2003, 2, 1, 4, 5, 1));
    EXPECT_EQ(*ParseTransferName("311270 2359 Old", false).time, Utc(1970, 12, 31, 23, 59, 1));
    // Two-digit years split between 69 and 70: 70 is read as 1970 and 69 as 2069.
    EXPECT_EQ(*ParseTransferName("010169 0000 New", false).time, Utc(2069, 1, 1, 0, 0, 1));

    const TTransferName sounding = ParseTransferName("@12.5", true);
    EXPECT_TRUE(sounding.sounding);
    EXPECT_EQ(sounding.name, "@");
    // The value is in tenths, so 12.5 becomes 125. 9999 would make 99990, which is held at 32767,
    // the largest signed 16-bit number.
    EXPECT_EQ(sounding.value, 125);
    EXPECT_EQ(ParseTransferName("@9999", true).value, 32767) << "brought into the value field";
    EXPECT_EQ(ParseTransferName("@12.5", false).name, "@12.5") << "only a symbol head makes soundings";

    struct Plain {
        const char* field;
        const char* name;
    };
    // A stamp with one impossible part is not a stamp at all, and the whole field stays as the
    // name. The fourth field from the top has day 32, and the one with "0102O3" has a letter O in
    // place of a zero. The long name is cut to 29 characters, just before a blank.
    const Plain plain[] = {
        {"abc", "abc"},
        {" ", ""},
        {"", ""},
        {"320203 0405 Day 32", "320203 0405 Day 32"},
        {"011303 0405 Month 13", "011303 0405 Month 13"},
        {"010203 2405 Hour 24", "010203 2405 Hour 24"},
        {"0102O3 0405 Letter", "0102O3 0405 Letter"},
        {"A name far longer than thirty characters", "A name far longer than thirty"},
    };
    for (const auto& p : plain) {
        const TTransferName n = ParseTransferName(p.field, false);
        EXPECT_EQ(n.name, p.name) << p.field;
        EXPECT_FALSE(n.time.has_value()) << p.field;
        EXPECT_LE(n.name.size(), kTransferNameLimit);
    }
}

TEST_F(TransferList, TimeStampsUseTheSystemsSummerTime)
{
    // Without the zone data the C library would fall back to UTC, and both expectations below
    // would fail for a reason outside the reader.
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Oslo")) GTEST_SKIP() << "no time zone data";
    ::setenv("TZ", "Europe/Oslo", 1);
    ::tzset();
    // Oslo is two hours ahead of UTC in July and one hour ahead in January, so the same noon gives
    // 10:00 and 11:00 UTC.
    EXPECT_EQ(*ParseTransferName("010703 1200 Summer", false).time, Utc(2003, 7, 1, 10, 0, 1));
    EXPECT_EQ(*ParseTransferName("010103 1200 Winter", false).time, Utc(2003, 1, 1, 11, 0, 1));
}

TEST_F(TransferList, SymbolHead)
{
    const auto h = ParseTransferSymbolHead("$PVNDS,1,3,5930.500,N,01045.250,E,010203 0405 Buoy", 0);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->code, 1);
    EXPECT_EQ(h->colourCode, 3);
    // 5930.500 is 59 degrees 30.5 minutes, or 59 * 60 + 30.5 = 3570.5 minutes, times 10000. The
    // longitude is 645.25 minutes in the same way. South and west only change the sign.
    EXPECT_EQ(h->lat, 35705000);
    EXPECT_EQ(h->lon, 6452500);
    EXPECT_EQ(h->nameField, "010203 0405 Buoy");

    const auto s = ParseTransferSymbolHead("$PVNDS,1,0,5930.500,S,01045.250,W,@12.5", 0);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->lat, -35705000);
    EXPECT_EQ(s->lon, -6452500);
    // The name is the last field and runs to the end of the line, so commas inside it are kept.
    EXPECT_EQ(ParseTransferSymbolHead("$PVNDS,1,3,5930.500,N,01045.250,E,Quay, north end", 0)->nameField, "Quay, north end");
    // Thousandths that binary fractions cannot hold exactly still come out whole.
    EXPECT_EQ(ParseTransferSymbolHead("$PVNDS,1,3,5905.123,N,01038.615,E,x", 0)->lon, 6386150);
    // An unpadded latitude: 5 degrees 30.5 minutes.
    EXPECT_EQ(ParseTransferSymbolHead("$PVNDS,1,3,530.500,N,01045.250,E,x", 0)->lat, 3305000);

    // Each line breaks one rule, so a failure points to the rule that was lost. Minutes stay below
    // 60, latitudes within 90 and longitudes within 180 degrees, and the last code is too large
    // even for a 64-bit integer.
    const char* broken[] = {
        "$PVNDS,1,3,5930.500,X,01045.250,E,bad hemisphere",
        "$PVNDS,1,3,9100.000,N,01045.250,E,beyond the pole",
        "$PVNDS,1,3,5960.000,N,01045.250,E,sixty minutes",
        "$PVNDS,1,3,5930.500,N,18100.000,E,beyond 180",
        "$PVNDS,x,3,5930.500,N,01045.250,E,no code",
        "$PVNDS,1,3,59a30.5,N,01045.250,E,letters",
        "$PVNDS,1,3,5930.500,N",
        "$PVNDS,,3,5930.500,N,01045.250,E,empty field",
        "$PVNDS,99999999999999999999,3,5930.500,N,01045.250,E,huge",
    };
    for (const char* line : broken) EXPECT_FALSE(ParseTransferSymbolHead(line, 0).has_value()) << line;
}

TEST_F(TransferList, RouteTrackAndPointLines)
{
    const auto head = ParseTransferHead("$PVNDT,12.3,4,Trip", 0);
    ASSERT_TRUE(head.has_value());
    EXPECT_FLOAT_EQ(head->value, 12.3f);
    EXPECT_EQ(head->count, 4);
    EXPECT_EQ(head->nameField, "Trip");
    // The count has to fit an unsigned 16-bit number, so -1 and 65536 lie just outside on either
    // side. The nan below is refused although the C number readers accept that word.
    EXPECT_FALSE(ParseTransferHead("$PVNDR,1.0,-1,x", 0).has_value());
    EXPECT_FALSE(ParseTransferHead("$PVNDR,1.0,65536,x", 0).has_value());
    EXPECT_FALSE(ParseTransferHead("$PVNDR,nan,2,x", 0).has_value());

    const auto p = ParseTransferPoint("$PVNDP,3,5930.500,N,01045.250,E,12.5", 0);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->code, 3);
    EXPECT_EQ(p->lat, 35705000);
    EXPECT_EQ(p->lon, 6452500);
    EXPECT_FLOAT_EQ(p->value, 12.5f);
    // Latitude 90 is still within range and comes out as the break mark instead of being refused.
    // The value at the end of a point may be missing and is then 0, but one that is present has to
    // be a number.
    EXPECT_EQ(ParseTransferPoint("$PVNDP,3,9000.000,N,00000.000,E", 0)->lat, kTransferBreakLatitude);
    EXPECT_FLOAT_EQ(ParseTransferPoint("$PVNDP,3,5930.500,N,01045.250,E", 0)->value, 0.0f);
    EXPECT_FALSE(ParseTransferPoint("$PVNDP,3,5930.500,N,01045.250,E,deep", 0).has_value());
    EXPECT_FALSE(ParseTransferPoint("$PVNDP,3,5930.500,N", 0).has_value());
}

TEST_F(TransferList, DepthOwnShipChartViewAndNote)
{
    const auto d = ParseTransferDepth("$PVNDD,12.5,5930.000,N,01045.000,W", 0);
    ASSERT_TRUE(d.has_value());
    EXPECT_FLOAT_EQ(d->depth, 12.5f);
    // The y coordinate holds the latitude and x the longitude. 45 minutes are 0.75 degrees, and
    // west makes the longitude -10.75.
    EXPECT_EQ(d->position.y, deg2nrm(59.5));
    EXPECT_EQ(d->position.x, deg2nrm(-10.75));

    const auto o = ParseTransferOwnShip("$PVNDB,5930.000,N,01045.000,E,123.5,7.5", 0);
    ASSERT_TRUE(o.has_value());
    EXPECT_DOUBLE_EQ(o->lat, 59.5);
    EXPECT_DOUBLE_EQ(o->lon, 10.75);
    EXPECT_FLOAT_EQ(o->course, 123.5f);
    EXPECT_FLOAT_EQ(o->speed, 7.5f);
    // A course of 361 or a negative speed refuses the whole line; neither is brought into range.
    EXPECT_FALSE(ParseTransferOwnShip("$PVNDB,5930.000,N,01045.000,E,361,7.5", 0).has_value());
    EXPECT_FALSE(ParseTransferOwnShip("$PVNDB,5930.000,N,01045.000,E,10,-1", 0).has_value());

    const auto v = ParseTransferChartView("$PVNDC,5930.000,N,01045.000,E,12,1.5,harbour", 0);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->zoomLevel, 12);
    EXPECT_FLOAT_EQ(v->magnification, 1.5f);
    EXPECT_EQ(v->centre, (GeoPoint{deg2nrm(10.75), deg2nrm(59.5)}));
    // The ends of both ranges are accepted: zoom 0 and 17, magnification 0.1 and 10. The lines
    // below step outside with zoom 18 and -1 and magnification 50 and 0. The text after the
    // magnification may be left out.
    EXPECT_TRUE(ParseTransferChartView("$PVNDC,5930.000,N,01045.000,E,0,0.1", 0).has_value());
    EXPECT_TRUE(ParseTransferChartView("$PVNDC,5930.000,N,01045.000,E,17,10", 0).has_value());
    EXPECT_FALSE(ParseTransferChartView("$PVNDC,5930.000,N,01045.000,E,18,1.0", 0).has_value());
    EXPECT_FALSE(ParseTransferChartView("$PVNDC,5930.000,N,01045.000,E,-1,1.0", 0).has_value());
    EXPECT_FALSE(ParseTransferChartView("$PVNDC,5930.000,N,01045.000,E,12,50", 0).has_value());
    EXPECT_FALSE(ParseTransferChartView("$PVNDC,5930.000,N,01045.000,E,12,0", 0).has_value());

    // The offset 4 skips "junk", and the note starts right after the tag's own comma. Later commas
    // belong to the text.
    EXPECT_EQ(TransferNoteText("junk$PVNDI,first, second", 4), "first, second");
}

}  // namespace
