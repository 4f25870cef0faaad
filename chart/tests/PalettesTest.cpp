/*
 * Checks colour parsing, palette files, scheme and override rules, and the two palette builders
 * against fixed inputs and expected values. Text travels from single tokens to colour lists to
 * scheme lines in a file, and a colour is held as a number with red in its lowest byte. Further
 * down the checks work on a colour table: overrides go on first, then the safety-depth rule copies
 * one colour over two others. The last tests turn colours into palette entries and compare the
 * index maps that come back. The tests share no state; the file tests work in a temporary
 * directory of their own, except the one that reads the shipped palettes from the source tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "chart/Palettes.h"

namespace {

namespace fs = std::filesystem;

// One token with the colour it must give; nullopt means that the token must be refused. The token
// is a borrowed pointer, so the string behind it has to outlive the table.
struct TokenCase {
    const char* token;
    std::optional<uint32_t> colour;
};

TEST(PaletteTokens, ColoursAndRefusals)
{
    // These strings are named locals because the table keeps their c_str() pointers; temporaries
    // would be gone before the loop reads them. At 5000 characters they also check that number
    // reading copes with input far too long for any integer type.
    const std::string longDigits(5000, '7');
    const std::string longHex(5000, 'F');
    const std::string longRgb = "RGB(" + longDigits + ",1,2)";
    // The two notations order their bytes differently. RGB(1,2,3) names red first and red lands in
    // the lowest byte, giving 0x030201, while a hex token is taken as the number itself, so FF0000
    // stays 0xFF0000.
    const TokenCase cases[] = {
        {"RGB(1,2,3)", 0x030201u},
        {"rgb(255,0,10)", 0x0A00FFu},
        {"RGB(0,0,0)", 0x000000u},
        {"RGB(007,08,9)", 0x090807u},
        {"RGB(256,0,0)", std::nullopt},  // not a byte: never wraps to 0
        {"RGB(300,0,0)", std::nullopt},
        {"RGB(0001,2,3)", std::nullopt},  // four digits
        {"RGB(1,2)", std::nullopt},
        {"RGB(,2,3)", std::nullopt},
        {"RGB(1,2,3", std::nullopt},
        {"RGB(1,2,3)X", std::nullopt},
        {"RGB(1s,2s,3s)", std::nullopt},
        {"RGB(-1,2,3)", std::nullopt},
        {longRgb.c_str(), std::nullopt},
        {"FF0000", 0xFF0000u},
        {"0x00ff00", 0x00FF00u},
        {"e0e0e0", 0xE0E0E0u},
        {"12G4", 0x12u},  // reading stops at the first non-hex character
        {"00000000FF", 0xFFu},
        {"1000000", std::nullopt},  // above 0xFFFFFF: not a colour
        {"FFFFFFFF", std::nullopt},
        {longHex.c_str(), std::nullopt},
        {"ZZ", std::nullopt},
        {"0x", std::nullopt},
        {"-5", std::nullopt},
    };
    for (const TokenCase& c : cases) {
        // Cut to 40 characters so that the 5000-character tokens do not flood a failure message.
        SCOPED_TRACE(std::string(c.token).substr(0, 40));
        EXPECT_EQ(ParseColourToken(c.token), c.colour);
    }
}

// Runs a list through ParseColourList and returns just the colour numbers, in list order, so that
// tests can compare plain vectors. It also checks on the way that the extra field of the entries
// is 0.
std::vector<uint32_t> ColoursOf(std::string_view list)
{
    std::vector<tagCMColorEntry> entries;
    ParseColourList(list, &entries);
    std::vector<uint32_t> out;
    for (const auto& e : entries) {
        EXPECT_EQ(e.extra, 0);
        out.push_back(e.colour);
    }
    return out;
}

TEST(PaletteTokens, ListSkipsEmptyAndDamagedTokensAndTakesTheLastOne)
{
    // Both semicolons and spaces separate tokens, and a run of them yields nothing. "junk" and
    // RGB(1,999,3) drop out without ending the list, and ABC counts although no separator follows
    // it.
    EXPECT_EQ(ColoursOf("FF;00FF00 RGB(1,2,3);;  ;junk;RGB(1,999,3) ABC"),
              (std::vector<uint32_t>{0xFFu, 0x00FF00u, 0x030201u, 0xABCu}));
    EXPECT_TRUE(ColoursOf("").empty());
    EXPECT_TRUE(ColoursOf(";;;   ").empty());
}

TEST(PaletteTokens, OnlyTheFirst4096CharactersAreRead)
{
    // 4090 characters of separators, then a token that the limit cuts to "123".
    std::string list(4093, ';');
    // With 4093 separators in front, only 4096 - 4093 = 3 characters of this token lie inside the
    // limit.
    list += "123456";
    EXPECT_EQ(ColoursOf(list), std::vector<uint32_t>{0x123u});
    // A list far longer than the limit with one colour per token.
    std::string many;
    while (many.size() < 20000) many += "ABCDEF;";
    // "ABCDEF;" takes 7 characters, so 585 whole tokens fill 4095 of the 4096. The one character
    // left is an "A", which is a valid hex token by itself and makes the 586th colour.
    EXPECT_EQ(ColoursOf(many).size(), 4096u / 7 + 1);  // the last one cut short still reads
}

// Gives a test a fresh directory with at most one palette file in it. The directory carries the
// name of the running test, so tests of this fixture do not meet in the same place.
class PaletteFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("marivo_pal_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left; the absent-file case depends on a
        // directory that holds only what this test wrote.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Write(const std::string& content)
    {
        const fs::path file = dir_ / "Test.pal";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed out for reading. Binary mode keeps the \r\n line ends as
        // given.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    fs::path dir_;
};

TEST_F(PaletteFileTest, ReadsTheSchemeOfTheSection)
{
    // [Other] has its own Colors and Night keys, so a reader that ignored section borders would
    // pick up the wrong values.
    const fs::path file = Write(
        "[Other]\r\nColors=1\r\nNight=111111\r\n"
        "[C-Map]\r\nColors=3\r\nStartIndex=7\r\nDay Bright=FFFFFF;000000;RGB(1,2,3)\r\n"
        "Dusk=RGB(10,20,30) 0A0B0C\r\nNight=\r\n");
    std::vector<tagCMColorEntry> colours;
    int32_t start = -1;
    // Scheme 0 reads the "Day Bright" key, and the section is found although its case differs.
    // StartIndex comes back through the pointer.
    EXPECT_EQ(ReadPaletteFile(0, "c-map", &colours, &start, file), 3);
    EXPECT_EQ(start, 7);
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[0].colour, 0xFFFFFFu);
    EXPECT_EQ(colours[1].colour, 0u);
    EXPECT_EQ(colours[2].colour, 0x030201u);
    for (const auto& c : colours) EXPECT_EQ(c.extra, 0);

    colours.clear();
    // Scheme 3 reads "Dusk". The result is 2 although Colors says 3: the return value counts the
    // colours that were read, not the number announced. RGB(10,20,30) becomes 0x1E140A, as 30, 20
    // and 10 are 1E, 14 and 0A.
    EXPECT_EQ(ReadPaletteFile(3, "C-Map", &colours, &start, file), 2);
    EXPECT_EQ(colours[0].colour, 0x1E140Au);
    EXPECT_EQ(colours[1].colour, 0x0A0B0Cu);
}

TEST_F(PaletteFileTest, NoPaletteGivesZero)
{
    // One section per reason for failing: Colors is 0, Colors is missing, the list is empty, or
    // the list has no readable token.
    const fs::path file = Write("[A]\r\nColors=0\r\nNight=FF\r\n[B]\r\nNight=FF\r\n[C]\r\nColors=5\r\nNight=\r\n"
                                "[D]\r\nColors=5\r\nNight=;;junk\r\n");
    struct Case {
        int scheme;
        const char* section;
        fs::path path;
    };
    const Case cases[] = {
        {4, "A", file},                     // "Colors" 0
        {4, "B", file},                     // no "Colors"
        {4, "C", file},                     // empty list
        {4, "D", file},                     // nothing that reads as a colour
        {4, "Missing", file},
        {5, "A", file},                     // no such scheme
        {-1, "A", file},
        {4, "A", ""},                       // no path
        {4, "A", dir_ / "absent.pal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.scheme));
        std::vector<tagCMColorEntry> colours;
        int32_t start = 0;
        EXPECT_EQ(ReadPaletteFile(c.scheme, c.section, &colours, &start, c.path), 0);
        EXPECT_TRUE(colours.empty());
    }
}

TEST(ShippedPalettes, EveryPresentationHas63ColoursInEveryScheme)
{
    for (const char* presentation : {"C-Map", "S52"}) {
        // The presentation name serves twice, as the file name here and as the section name in the
        // call below, so a renamed palette file needs its section renamed too.
        const fs::path file = fs::path(MARIVO_SOURCE_DIR) / "data" / "Palettes" / (std::string(presentation) + ".pal");
        for (int scheme = 0; scheme < kColourSchemeCount; ++scheme) {
            SCOPED_TRACE(std::string(presentation) + " " + ColourSchemeNames[scheme]);
            std::vector<tagCMColorEntry> colours;
            // Starts at -1 so that the 0 expected below must have been written by the reader.
            int32_t start = -1;
            EXPECT_EQ(ReadPaletteFile(scheme, presentation, &colours, &start, file), kViewColourCount);
            EXPECT_EQ(start, 0);
        }
    }
}

TEST(ColourSchemes, DaylightBoxItemsPickTheirSchemes)
{
    // Items 1 and 2 of the box are swapped against the scheme numbers: item 1 is scheme 2 and item
    // 2 is scheme 1. An index outside 0..4 falls back to scheme 0.
    const int expected[] = {0, 2, 1, 3, 4};
    for (int item = 0; item < 5; ++item) EXPECT_EQ(SchemeOfDaylightIndex(item), expected[item]);
    EXPECT_EQ(SchemeOfDaylightIndex(-1), 0);
    EXPECT_EQ(SchemeOfDaylightIndex(5), 0);
    EXPECT_STREQ(ColourSchemeNames[SchemeOfDaylightIndex(1)], "Day Whiteback");
    EXPECT_STREQ(ColourSchemeNames[SchemeOfDaylightIndex(2)], "Day Blackback");
}

// Builds a table in which no two colours are alike: entry 5 is (5, 105, 7). A copied, moved or
// overwritten entry can therefore be told from its neighbours.
TColourTable Numbered()
{
    TColourTable t;
    for (int i = 0; i < kViewColourCount; ++i) t[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 100), 7};
    return t;
}

struct OverrideCase {
    int daylight;
    bool altNight;
    int colour;
    TRgb expected;
};

TEST(ViewColours, ChartPresentationOverridesByDaylightItem)
{
    // The alternative night flag also matters outside item 4: colour 29 under item 2 is (60, 68,
    // 76) without it and (45, 51, 57) with it. Colour 30 under item 4 is the same either way.
    const OverrideCase cases[] = {
        {0, false, 0, {255, 255, 255}},
        {1, false, 0, {185, 185, 185}},
        {4, false, 2, {80, 60, 0}},
        {3, false, 5, {130, 0, 0}},
        {0, false, 21, {245, 190, 30}},
        {2, false, 21, {150, 100, 0}},
        {4, true, 25, {140, 70, 0}},
        {2, true, 29, {45, 51, 57}},
        {2, false, 29, {60, 68, 76}},
        {3, true, 31, {20, 25, 35}},
        {3, false, 31, {40, 50, 70}},
        {4, true, 30, {17, 25, 38}},
        {4, false, 30, {17, 25, 38}},
        {1, false, 32, {70, 140, 90}},
    };
    for (const OverrideCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.daylight) + " colour " + std::to_string(c.colour));
        TColourTable t = Numbered();
        ApplyChartPresentationOverrides(&t, c.daylight, c.altNight);
        EXPECT_EQ(t[c.colour], c.expected);
    }
}

TEST(ViewColours, UnlistedColoursKeepTheirValues)
{
    // Day Bright lists 0, 7, 14, 15, 16, 21, 28..32; Night lists 2, 5, 14..16, 21, 24..27, 29..31.
    const std::pair<int, std::vector<int>> changed[] = {
        {0, {0, 7, 14, 15, 16, 21, 28, 29, 30, 31, 32}},
        {4, {2, 5, 14, 15, 16, 21, 24, 25, 26, 27, 29, 30, 31}},
    };
    for (const auto& [daylight, listed] : changed) {
        TColourTable t = Numbered();
        ApplyChartPresentationOverrides(&t, daylight, false);
        const TColourTable before = Numbered();
        for (int i = 0; i < kViewColourCount; ++i) {
            const bool isListed = std::find(listed.begin(), listed.end(), i) != listed.end();
            // Works in both directions: a listed colour must differ from its numbered value, and
            // an unlisted one must not.
            EXPECT_EQ(t[i] != before[i], isListed) << "daylight " << daylight << " colour " << i;
        }
    }
}

TEST(ViewColours, SafetyDepthZeroCopiesTheContourColourAfterTheOverrides)
{
    // Night: the contour colour 25 is overridden, and 24 and 27 must follow the overridden value.
    TColourTable t = Numbered();
    // The night overrides list 24 and 27 as well, so the copy from 25 has to come last; made
    // earlier, it would be overwritten by their own night values.
    AdjustViewColours(&t, {.daylightIndex = 4, .chartPresentation = 1, .altNightColours = false, .safetyDepth = 0});
    EXPECT_EQ(t[24], (TRgb{140, 70, 0}));
    EXPECT_EQ(t[27], (TRgb{140, 70, 0}));

    // The "S52" presentation keeps the engine's colours, but the rule still applies.
    t = Numbered();
    // Colours 2 and 21 are on the night list, so finding them unchanged below shows that the
    // overrides were skipped. 24 and 27 now take the untouched colour 25, which is (25, 125, 7).
    AdjustViewColours(&t, {.daylightIndex = 4, .chartPresentation = 0, .altNightColours = false, .safetyDepth = 0});
    EXPECT_EQ(t[24], Numbered()[25]);
    EXPECT_EQ(t[27], Numbered()[25]);
    EXPECT_EQ(t[2], Numbered()[2]);
    EXPECT_EQ(t[21], Numbered()[21]);

    // With a safety depth the two keep their own colours.
    t = Numbered();
    AdjustViewColours(&t, {.daylightIndex = 0, .chartPresentation = 0, .altNightColours = false, .safetyDepth = 5});
    EXPECT_EQ(t, Numbered());
}

TEST(SharedPalette, WhiteAndBlackAreKeptForTheSystem)
{
    symb_palette_t builder(0);
    EXPECT_EQ(builder.highMark, 10);
    // New colours go in from index 10 upwards. White is stored as E0 grey and black as (1, 1, 1),
    // and 0x123456 splits into red 0x56, green 0x34 and blue 0x12.
    const auto map = builder.AddColours({{0xFFFFFF, 0}, {0x000000, 0}, {0x123456, 0}});
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(builder.entries[10], (TPaletteEntry{0xE0, 0xE0, 0xE0, PC_RESERVED}));
    EXPECT_EQ(builder.entries[11], (TPaletteEntry{1, 1, 1, PC_RESERVED}));
    EXPECT_EQ(builder.entries[12], (TPaletteEntry{0x56, 0x34, 0x12, PC_RESERVED}));
    EXPECT_EQ(map, (std::vector<uint16_t>{10, 11, 12}));
    // The system's own entries at both ends stay explicit.
    EXPECT_EQ(builder.entries[0].flags, PC_EXPLICIT);
    // In an explicit entry the low word is an index into the hardware palette, not a colour, so
    // the 255 in the red field means slot 255.
    EXPECT_EQ(builder.entries[255], (TPaletteEntry{255, 0, 0, PC_EXPLICIT}));
    ASSERT_TRUE(builder.palette);
    EXPECT_EQ(builder.palette->entries.size(), 256u);
}

TEST(SharedPalette, PresentationsShareEntriesOfTheSameColour)
{
    symb_palette_t builder(0);
    const auto first = builder.AddColours({{0x0000FF, 0}, {0x00FF00, 0}});
    // Only 0xFF0000 is new here and takes index 12. The other two return the indices of the first
    // call, in the order in which this call asked for them.
    const auto second = builder.AddColours({{0x00FF00, 0}, {0xFF0000, 0}, {0x0000FF, 0}});
    EXPECT_EQ(first, (std::vector<uint16_t>{10, 11}));
    EXPECT_EQ(second, (std::vector<uint16_t>{11, 12, 10}));
    EXPECT_EQ(builder.highMark, 13);
}

TEST(SharedPalette, TooManyColoursMapToTheNearestWithoutTouchingTheSystemEntries)
{
    symb_palette_t builder(0);
    std::vector<tagCMColorEntry> colours;
    // Shifting i into the upper bits makes the values distinct, so none of the 300 can share an
    // entry as a duplicate. For i = 3 the result is 0x03080C.
    for (uint32_t i = 0; i < 300; ++i) colours.push_back({((0x010203u * (i + 1)) & 0xFFFFu) | i << 16, 0});
    const uint32_t early = colours[3].colour;
    colours.push_back({early, 0});  // added before the entries ran out: its own entry
    const auto map = builder.AddColours(colours);
    // Indices 10 to 245 are free, which is 236 places for 300 colours. The mark stops at the
    // limit, and the colours left over are given existing entries.
    EXPECT_EQ(builder.highMark, builder.FreeLimit());
    EXPECT_EQ(builder.FreeLimit(), 246);
    for (int i = 246; i < 256; ++i) EXPECT_EQ(builder.entries[i].flags, PC_EXPLICIT) << i;
    for (uint16_t index : map) {
        EXPECT_GE(index, 10);
        EXPECT_LT(index, 246);
    }
    // The repeated colour was fourth in the list and so got an entry while there was room. Its
    // second request must find that exact entry, not merely a near one.
    const TPaletteEntry& e = builder.entries[map.back()];
    EXPECT_EQ(ColourOfRgb({e.red, e.green, e.blue}), early);
}

TEST(ViewPalette, EntriesFollowTheTableAndTheMapFindsTheFirstOfEachColour)
{
    TColourTable t = Numbered();
    // Makes a duplicate, so that the map has to send 9 back to the earlier index 3.
    t[9] = t[3];
    const TViewPalette vp = MakeViewPalette(t, 70);
    ASSERT_TRUE(vp.palette);
    ASSERT_EQ(vp.palette->entries.size(), 70u);
    EXPECT_EQ(vp.palette->entries[5], (TPaletteEntry{5, 105, 7, PC_RESERVED}));
    // The palette is larger than the colour table. Places past the end repeat the last colour, 62,
    // and the index map therefore leads 66 back to 62.
    EXPECT_EQ(vp.palette->entries[66], vp.palette->entries[62]);
    ASSERT_EQ(vp.indexMap.size(), 70u);
    EXPECT_EQ(vp.indexMap[5], 5);
    EXPECT_EQ(vp.indexMap[9], 3);
    EXPECT_EQ(vp.indexMap[66], 62);
    EXPECT_FALSE(MakeViewPalette(t, 0).palette);
}

}  // namespace
