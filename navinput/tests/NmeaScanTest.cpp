#include "navinput/NmeaScan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(NmeaScan, WidthsSplitDegreesFromMinutesAndTimeIntoFields)
{
    int32_t hour = -1, minute = -1, latDegrees = -1, lonDegrees = -1;
    float seconds = -1, latMinutes = -1, lonMinutes = -1;
    char ns[2] = {}, ew[2] = {};
    const int n = ScanNmeaFields("$??GGA 123519 4807.038 N 01131.000 E", "%*6s%2d%2d%f%2ld%f%1s%3ld%f%1s",
                                 {&hour, &minute, &seconds, &latDegrees, &latMinutes, ns, &lonDegrees, &lonMinutes, ew});
    EXPECT_EQ(n, 9);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(minute, 35);
    EXPECT_FLOAT_EQ(seconds, 19.0f);
    EXPECT_EQ(latDegrees, 48);
    EXPECT_FLOAT_EQ(latMinutes, 7.038f);
    EXPECT_STREQ(ns, "N");
    EXPECT_EQ(lonDegrees, 11);
    EXPECT_FLOAT_EQ(lonMinutes, 31.0f);
    EXPECT_STREQ(ew, "E");
}

// A field that does not scan stops the scan: what came before is stored, what follows keeps its value.
TEST(NmeaScan, RefusedNumbersStopTheScanAndLeaveLaterFieldsAlone)
{
    struct Case {
        const char* input;
        int stored;
    };
    const Case cases[] = {
        {"1.5 nan 7", 1},       {"1.5 inf 7", 1},         {"1.5 -INF 7", 1},    {"1.5 1e39 7", 1},  // beyond float
        {"1.5 0x1p3 7", 2},     // "0" scans, then "x1p3" is not a number
        {"1.5 . 7", 1},         {"1.5 - 7", 1},           {"1.5 2.5 7", 3},     {"1.5 2.5", 2},
    };
    for (const Case& c : cases) {
        float a = -1, b = -1, d = -1;
        EXPECT_EQ(ScanNmeaFields(c.input, "%f%f%f", {&a, &b, &d}), c.stored) << c.input;
        EXPECT_TRUE(c.stored >= 3 || d == -1.0f) << c.input;
    }
    int32_t i = 5, j = 5;
    EXPECT_EQ(ScanNmeaFields("99999999999 3", "%d%d", {&i, &j}), 0);  // beyond 32 bits
    EXPECT_EQ(i, 5);
    EXPECT_EQ(ScanNmeaFields("-2147483648 +3", "%d%d", {&i, &j}), 2);
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_EQ(j, 3);
}

TEST(NmeaScan, TextFieldsNeverRunPastTheirBuffer)
{
    struct Guarded {
        char text[4];
        char guard[4];
    } g;
    std::memset(&g, '#', sizeof(g));
    int32_t after = 0;
    // The long field is consumed whole, stored cut to the buffer, and the scan goes on behind it.
    EXPECT_EQ(ScanNmeaFields("ABCDEFGHIJKLMNOP 42", "%s%d", {g.text, &after}), 2);
    EXPECT_STREQ(g.text, "ABC");
    EXPECT_EQ(std::string(g.guard, 4), "####");
    EXPECT_EQ(after, 42);

    char one[2] = {};
    char rest[8] = {};
    EXPECT_EQ(ScanNmeaFields("North", "%1s%s", {one, rest}), 2);  // the width limits the read
    EXPECT_STREQ(one, "N");
    EXPECT_STREQ(rest, "orth");
}

TEST(NmeaScan, BlanksLiteralsSkipsAndExponents)
{
    float a = 0, b = 0;
    int32_t n = 0;
    char letter[2] = {};
    // Blanks in the format match any run of blanks, including none; '*' fields are skipped uncounted.
    EXPECT_EQ(ScanNmeaFields("12.5T  7", "%f%*1s  %d", {&a, &n}), 2);
    EXPECT_FLOAT_EQ(a, 12.5f);
    EXPECT_EQ(n, 7);
    // An 'E' without digits is not an exponent.
    EXPECT_EQ(ScanNmeaFields("12E 3e2", "%f%1s%f", {&a, letter, &b}), 3);
    EXPECT_FLOAT_EQ(a, 12.0f);
    EXPECT_STREQ(letter, "E");
    EXPECT_FLOAT_EQ(b, 300.0f);
    // A literal that does not match stops the scan.
    EXPECT_EQ(ScanNmeaFields("5,6", "%d;%d", {&n, &n}), 1);
    // A target of the wrong kind stops it too, before anything is written.
    float wrong = 9;
    EXPECT_EQ(ScanNmeaFields("5", "%d", {&wrong}), 0);
    EXPECT_EQ(wrong, 9.0f);
    // Running out of input stores nothing more.
    EXPECT_EQ(ScanNmeaFields("   ", "%d", {&n}), 0);
}

}  // namespace
