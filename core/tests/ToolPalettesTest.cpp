// The five palettes of the program's windows and the object colours every painter uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "core/StartupState.h"
#include "core/ToolPalettes.h"

namespace {

// The colours stand in the order of ObjectColourTable, red at index 0 to orange at index 6.
struct ObjectColoursCase {
    int palette;
    TRgbColour red, blue, green, yellow, magenta, black, orange;
};

// Black is a real near-black only in palettes 0 and 1. In 2 to 4 the same slot holds a light to
// middle grey, from 192 down to 96, so that it shows on a dark background.
const ObjectColoursCase kObjectColours[] = {
    {0, {255, 0, 0}, {0, 0, 255}, {0, 160, 0}, {255, 240, 0}, {255, 0, 255}, {1, 0, 0}, {255, 176, 0}},
    {1, {224, 0, 0}, {0, 0, 224}, {0, 216, 0}, {224, 208, 0}, {224, 0, 224}, {1, 0, 0}, {224, 160, 0}},
    {2, {208, 0, 0}, {0, 0, 240}, {0, 192, 0}, {240, 224, 0}, {192, 0, 192}, {192, 192, 192}, {208, 112, 0}},
    {3, {160, 0, 0}, {0, 112, 160}, {0, 144, 0}, {160, 128, 0}, {160, 0, 160}, {144, 144, 144}, {144, 80, 0}},
    {4, {128, 0, 0}, {0, 96, 128}, {0, 96, 0}, {112, 80, 0}, {128, 0, 128}, {96, 96, 96}, {96, 48, 0}},
};

}  // namespace

TEST(ColourRef, RedSitsInTheLowByte)
{
    EXPECT_EQ(ColourRef(1, 0, 0), 0x000001u);
    // 255 is 0xFF in the low byte and 176 is 0xB0 in the next, which gives 0x00B0FF.
    EXPECT_EQ(ColourRef(255, 176, 0), 0x00B0FFu);
    EXPECT_EQ(RgbOf(0x00B0FFu), (TRgbColour{255, 176, 0}));
    // A system-colour flag in the top byte is no part of the colour.
    EXPECT_EQ(RgbOf(0x80102030u), (TRgbColour{0x30, 0x20, 0x10}));
}

TEST(ToolPalettes, EveryPaletteSetsItsObjectColours)
{
    for (const ObjectColoursCase& c : kObjectColours) {
        SCOPED_TRACE(c.palette);
        // No expected colour is white, so an entry that the call leaves unwritten shows up as a
        // mismatch.
        std::fill(std::begin(ObjectColourTable), std::end(ObjectColourTable), 0xFFFFFFu);
        ASSERT_TRUE(SetObjectColourTable(c.palette));
        const TRgbColour expected[7] = {c.red, c.blue, c.green, c.yellow, c.magenta, c.black, c.orange};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(RgbOf(ObjectColourTable[i]), expected[i]) << "colour " << i + 1;
    }
}

// Day black is never the pure 0 that painters take as "no colour".
TEST(ToolPalettes, DayBlackIsNotZero)
{
    for (int palette : {0, 1}) {
        ASSERT_TRUE(SetObjectColourTable(palette));
        EXPECT_EQ(ObjectColourTable[5], 0x000001u);
    }
}

TEST(ToolPalettes, AnIndexOutsideTheTableChangesNothing)
{
    ASSERT_TRUE(SetObjectColourTable(3));
    uint32_t before[7];
    std::copy(std::begin(ObjectColourTable), std::end(ObjectColourTable), before);
    // 5 is the first index past the last palette. The smallest int is written as a subtraction
    // because 2147483648 doesn't fit an int literal.
    for (int palette : {-1, 5, 1000, -2147483647 - 1}) {
        EXPECT_FALSE(SetObjectColourTable(palette)) << palette;
        EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(ObjectColourTable))) << palette;
        // The two lookups return an empty result for such an index, so a caller has to test it
        // before use.
        EXPECT_FALSE(SystemColoursOf(palette, false)) << palette;
        EXPECT_FALSE(SymbolColourEntriesOf(palette, true)) << palette;
    }
}

TEST(ToolPalettes, AlternativeNightColoursChangeTheTextOfDuskAndNightOnly)
{
    struct Case {
        int palette;
        bool alt;
        TRgbColour text, face;
    };
    // With the alternative colours, palettes 0 and 1 still have black text. Palette 2 also gets a
    // darker face, 64 instead of 80, while 3 and 4 keep theirs and change only the text.
    const Case cases[] = {
        {0, true, {0, 0, 0}, {192, 192, 192}},         {1, true, {0, 0, 0}, {144, 144, 144}},
        {2, false, {208, 208, 208}, {80, 80, 80}},     {2, true, {160, 128, 0}, {64, 64, 64}},
        {3, false, {160, 160, 160}, {48, 48, 48}},     {3, true, {0, 144, 0}, {48, 48, 48}},
        {4, false, {160, 128, 0}, {32, 32, 32}},       {4, true, {0, 112, 0}, {32, 32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.palette << (c.alt ? " alt" : ""));
        const auto colours = SystemColoursOf(c.palette, c.alt);
        ASSERT_TRUE(colours);
        EXPECT_EQ(RgbOf((*colours)[scWindowText]), c.text);
        EXPECT_EQ(RgbOf((*colours)[scBtnText]), c.text);
        EXPECT_EQ(RgbOf((*colours)[scBtnFace]), c.face);
    }
}

// Night palettes have dark window and button backgrounds, and text lighter than them.
TEST(ToolPalettes, NightBackgroundsAreDarkAndTextStandsOut)
{
    // Weighted brightness: the weights add up to 1000, so the result stays within 0 to 255. The
    // closest case is palette 4 with alternative colours: green text of 112 gives 112 * 587 / 1000
    // = 65, just above the face's 32 + 30 = 62.
    const auto grey = [](uint32_t ref) {
        const TRgbColour c = RgbOf(ref);
        return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
    };
    for (int palette : {3, 4})
        for (bool alt : {false, true}) {
            const TSystemColours c = *SystemColoursOf(palette, alt);
            EXPECT_LT(grey(c[scWindow]), 64) << palette;
            EXPECT_LT(grey(c[scBtnFace]), 64) << palette;
            EXPECT_GT(grey(c[scWindowText]), grey(c[scBtnFace]) + 30) << palette << alt;
        }
}

TEST(ToolPalettes, SymbolColourEntries)
{
    const auto entries = SymbolColourEntriesOf(3, false);
    ASSERT_TRUE(entries);
    // Entries are compared by position, so their order counts too. The first five colours equal
    // palette 3's red, blue, green, yellow and magenta from the object colours; the sixth is a
    // grey of 128, not the 144 of that palette's black slot.
    const int order[] = {249, 252, 250, 245, 253, 248};
    const TRgbColour colours[] = {{160, 0, 0}, {0, 112, 160}, {0, 144, 0}, {160, 128, 0}, {160, 0, 160}, {128, 128, 128}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ((*entries)[static_cast<size_t>(i)].entry, order[i]);
        EXPECT_EQ(RgbOf((*entries)[static_cast<size_t>(i)].colour), colours[i]) << order[i];
    }
}
