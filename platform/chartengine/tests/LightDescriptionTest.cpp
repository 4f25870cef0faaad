// Light descriptions from a light's attributes, as charts write them.
#include "platform/chartengine/LightDescription.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the text made from a light's character code, group, colours and period, one row for each
// form, and then the table of abbreviations behind it. Parts that are absent or unusable are left
// out without failing the whole text.
TEST(LightDescription, AsChartsWriteIt)
{
    struct Case {
        LightSignal signal;
        const char* text;
    };
    // The group depends on the character: "(2)(1)" is joined to 2+1 for code 2, while for code 25
    // the second group is absorbed by the long flash. A group of "(1)" is not written.
    const Case cases[] = {
        {{2, "(3)", {3}, 10.0}, "Fl(3) R 10s"},
        {{2, std::nullopt, {4}, 2.5}, "Fl G 2.5s"},               // the period keeps its decimals
        {{2, std::nullopt, {}, 0.25}, "Fl 0.25s"},
        {{28, std::nullopt, {1, 3}, 5.0}, "Al.WR 5s"},            // alternating, not "+LFl"
        {{19, std::nullopt, {1, 4}, 6.0}, "Al.Fl.WG 6s"},
        {{29, std::nullopt, {1, 3}, 8.0}, "Al.FFl.WR 8s"},
        {{25, "(6)(1)", {1}, 15.0}, "Q(6)+LFl W 15s"},
        {{25, "(6)", {1}, 15.0}, "Q(6)+LFl W 15s"},
        {{1, std::nullopt, {3}, std::nullopt}, "F R"},
        {{1, std::nullopt, {3}, 4.0}, "F R"},                     // a fixed light has no period
        {{7, std::nullopt, {1}, 4.0}, "Iso W 4s"},
        {{8, "(2+1)", {4}, 12.0}, "Oc(2+1) G 12s"},
        {{2, "(2)(1)", {3}, 12.0}, "Fl(2+1) R 12s"},
        {{2, "(1)", {3}, 5.0}, "Fl R 5s"},
        {{12, "(U)", {1}, 15.0}, "Mo(U) W 15s"},
        {{4, std::nullopt, {1}, std::nullopt}, "Q W"},
        {{14, std::nullopt, {1}, 10.0}, "Fl+LFl W 10s"},
        {{99, std::nullopt, {1}, 3.0}, "W 3s"},                   // a code without abbreviation
        {{2, "junk;", {11}, std::nan("")}, "Fl Or"},              // neither group nor period usable
        {{2, std::nullopt, {}, -2.0}, "Fl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LightDescription(c.signal), c.text) << c.text;
}

TEST(LightDescription, EveryCatalogueCharacterHasAnAbbreviation)
{
    // Codes 1 to 29 are all covered. The neighbours 0 and 30 and a negative code must give an
    // empty text rather than read outside the table.
    for (int litchr = 1; litchr <= 29; ++litchr)
        EXPECT_FALSE(LightCharacterInt1(litchr).empty()) << litchr;
    EXPECT_TRUE(LightCharacterInt1(0).empty());
    EXPECT_TRUE(LightCharacterInt1(30).empty());
    EXPECT_TRUE(LightCharacterInt1(-1).empty());
}

}  // namespace
