/*
 * Pins down the binary shape of the navigation record, in memory and in its 125-byte published
 * form, then the values the global record starts with and the layout of the sentence head table.
 * One hand-filled record and its expected byte image feed the codec tests: the record must encode
 * to the image, and the image must decode to the record with its name cut to 25 characters. The
 * start-state tests use the global NavRecord itself, so what ran earlier in the process matters to
 * them.
 */
#include "navinput/NavRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "navinput/tests/HexBytes.h"

namespace {

struct FieldCase {
    const char* name;
    size_t offset;
    size_t expected;
};

// Takes the offset from the compiler and the name from the same token, so a failing row reports
// the field it measured.
#define FIELD(field, at) FieldCase{#field, offsetof(TNavRecord, field), at}

TEST(NavRecordLayout, EveryFieldSitsAtItsPublishedOffset) {
    const FieldCase cases[] = {
        FIELD(FixCounter, 0),      FIELD(GpsQuality, 1),       FIELD(Satellites, 2),
        FIELD(HeadingValid, 3),    FIELD(StwValid, 4),         FIELD(DepthValid, 5),
        FIELD(RadarValid, 6),      FIELD(Reserved7, 7),        FIELD(Longitude, 8),
        FIELD(Latitude, 16),       FIELD(Cog, 24),             FIELD(Sog, 28),
        FIELD(Heading, 32),        FIELD(Stw, 36),             FIELD(Depth, 40),
        FIELD(WaterTemp, 44),      FIELD(RadarBearing, 48),    FIELD(RadarRange, 52),
        FIELD(WindDirection, 56),  FIELD(WindSpeed, 60),       FIELD(DfBearing, 64),
        FIELD(DfValid, 66),        FIELD(Reserved67, 67),      FIELD(TargetNumber, 68),
        FIELD(TargetDistance, 72), FIELD(TargetBearing, 76),   FIELD(TargetSpeed, 80),
        FIELD(TargetCourse, 84),   FIELD(TargetCpa, 88),       FIELD(TargetTcpa, 92),
        FIELD(TargetBearingRef, 96), FIELD(TargetCourseRef, 97), FIELD(TargetCounter, 98),
        FIELD(TargetStatus, 99),   FIELD(TargetName, 100),
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.offset, c.expected) << c.name;
    }
    // The 33-byte name starts at 100, which gives 133. Ordinary alignment of the two doubles would
    // round the size up to 136, so this also fails if the packing is lost.
    EXPECT_EQ(sizeof(TNavRecord), 133u);
    EXPECT_EQ(sizeof(TNavRecord::TargetName), 33u);
}

#undef FIELD

// The fractions are exact in binary, so the expected bytes need no rounding. Negative values in
// the integer fields exercise sign handling: -300 is stored as d4 fe.
TNavRecord KnownRecord() {
    TNavRecord r;
    r.FixCounter = 0x11;
    r.GpsQuality = 2;
    r.Satellites = 9;
    r.HeadingValid = 20;
    r.StwValid = 19;
    r.DepthValid = 18;
    r.RadarValid = 17;
    r.Longitude = 10.5;
    r.Latitude = -59.25;
    r.Cog = 123.5f;
    r.Sog = 12.25f;
    r.Heading = 270.0f;
    r.Stw = 11.75f;
    r.Depth = 42.5f;
    r.WaterTemp = -1.5f;
    r.RadarBearing = 45.0f;
    r.RadarRange = -123456;
    r.WindDirection = 180.0f;
    r.WindSpeed = 7.5f;
    r.DfBearing = -300;
    r.DfValid = 10;
    r.TargetNumber = 257123456;
    r.TargetDistance = 3.5f;
    r.TargetBearing = 350.25f;
    r.TargetSpeed = 14.0f;
    r.TargetCourse = 90.5f;
    r.TargetCpa = 0.75f;
    r.TargetTcpa = -2.5f;
    r.TargetBearingRef = 'R';
    r.TargetCourseRef = 'T';
    r.TargetCounter = 254;
    r.TargetStatus = 'L';
    std::strcpy(r.TargetName, "NORTHERN STAR OF THE FJORD XX");  // 29 characters: only 25 published
    return r;
}

// Sixteen bytes a row, so row n starts at offset 16 * n; the last row has 13, making 125. Numbers
// are little-endian: RadarRange -123456 is 0xfffe1dc0 and appears at offset 52 as c0 1d fe ff.
const std::vector<uint8_t> kKnownImage = HexBytes(
    "11 02 09 14 13 12 11 00 00 00 00 00 00 00 25 40"
    "00 00 00 00 00 a0 4d c0 00 00 f7 42 00 00 44 41"
    "00 00 87 43 00 00 3c 41 00 00 2a 42 00 00 c0 bf"
    "00 00 34 42 c0 1d fe ff 00 00 34 43 00 00 f0 40"
    "d4 fe 0a 00 80 64 53 0f 00 00 60 40 00 20 af 43"
    "00 00 60 41 00 00 b5 42 00 00 40 3f 00 00 20 c0"
    "52 54 fe 4c 4e 4f 52 54 48 45 52 4e 20 53 54 41"
    "52 20 4f 46 20 54 48 45 20 46 4a 4f 52");

// Comparing raw memory works because the fields leave no padding between them. It is stricter than
// comparing values: reserved bytes and whatever follows the name's terminator must match too.
bool SameBytes(const TNavRecord& a, const TNavRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PublishedNavRecord, EncodesKnownRecordByteForByte) {
    ASSERT_EQ(kKnownImage.size(), kPublishedNavRecordSize);
    const auto bytes = EncodePublishedNavRecord(KnownRecord());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), kKnownImage);
}

// Both reserved bytes are set to nonzero values first, so an encoder that merely copied them would
// fail.
TEST(PublishedNavRecord, ReservedBytesGoOutAsZero) {
    TNavRecord r = KnownRecord();
    r.Reserved7 = 0xAA;
    r.Reserved67 = 0x55;
    const auto bytes = EncodePublishedNavRecord(r);
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(bytes[67], 0);
}

TEST(PublishedNavRecord, DecodingKnownImageKeepsThePublishedNamePartTerminated) {
    const auto decoded = DecodePublishedNavRecord(kKnownImage);
    ASSERT_TRUE(decoded.has_value());
    TNavRecord expected = KnownRecord();
    // Clears indexes 25 to 32, the rest of the 33-byte array. The published part carries no
    // terminator for a name this long, so the zero at index 25 has to come from the decoder.
    std::memset(expected.TargetName + 25, 0, 8);
    EXPECT_TRUE(SameBytes(*decoded, expected));
    EXPECT_EQ(std::string(decoded->TargetName), "NORTHERN STAR OF THE FJOR");
}

TEST(PublishedNavRecord, DecodeOfEncodeGivesTheRecordBack) {
    TNavRecord extremes;
    extremes.FixCounter = 255;
    extremes.Satellites = 255;
    extremes.Longitude = -180.0;
    // The largest double below 90; a trip through float or decimal text with few digits would lose
    // it.
    extremes.Latitude = std::nextafter(90.0, 0.0);
    extremes.Cog = -1.0f;
    extremes.Sog = std::numeric_limits<float>::max();
    extremes.RadarRange = std::numeric_limits<int32_t>::min();
    extremes.DfBearing = std::numeric_limits<int16_t>::min();
    extremes.TargetNumber = -1;
    extremes.TargetTcpa = std::numeric_limits<float>::denorm_min();
    std::strcpy(extremes.TargetName, "A");

    TNavRecord shortName = KnownRecord();
    // strcpy stops after its terminator, so without this the old characters at 25 to 28 would stay
    // in the original, be dropped by encoding and break the byte comparison.
    std::memset(shortName.TargetName, 0, sizeof shortName.TargetName);
    std::strcpy(shortName.TargetName, "PILOT 3");

    for (const TNavRecord& original : {TNavRecord{}, extremes, shortName}) {
        const auto decoded = DecodePublishedNavRecord(EncodePublishedNavRecord(original));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(SameBytes(*decoded, original));
    }
}

TEST(PublishedNavRecord, DecoderRefusesAnyOtherLength) {
    std::vector<uint8_t> bytes(kNavRecordSize, 0x41);
    // 124 and 126 lie one byte either side of the accepted length. The full in-memory size is
    // refused as well, so a raw record cannot pass for a published one.
    for (size_t length : {size_t{0}, size_t{1}, size_t{124}, size_t{126}, kNavRecordSize}) {
        EXPECT_FALSE(DecodePublishedNavRecord(std::span(bytes.data(), length)).has_value()) << length;
    }
}

// Reads the global as it stands, so it holds only if earlier tests in the process left the record
// in its start state or restored it.
TEST(NavRecordStart, NoWindUntilAWindSentenceAndEverythingElseZero) {
    std::vector<uint8_t> expected(kNavRecordSize, 0);
    // -1.0f is 0xbf800000, stored from offset 60 as 00 00 80 bf, so just the upper two bytes
    // differ from zero.
    expected[62] = 0x80;  // WindSpeed -1.0f
    expected[63] = 0xbf;
    const auto* image = reinterpret_cast<const uint8_t*>(&NavRecord);
    EXPECT_EQ(std::vector<uint8_t>(image, image + kNavRecordSize), expected);
}

// Starts from a record with nonzero values, so a cleared field can be told from an untouched one.
// Speed through water is kept along with the position, while wind speed returns to -1 rather than
// 0.
TEST(NavRecordStart, ResetClearsMotionAndDepthButKeepsThePosition) {
    NavRecord = KnownRecord();
    ResetNavRecord();
    EXPECT_EQ(NavRecord.Cog, 0.0f);
    EXPECT_EQ(NavRecord.Sog, 0.0f);
    EXPECT_EQ(NavRecord.Heading, 0.0f);
    EXPECT_EQ(NavRecord.Depth, 0.0f);
    EXPECT_EQ(NavRecord.WindSpeed, -1.0f);
    EXPECT_EQ(NavRecord.Longitude, 10.5);
    EXPECT_EQ(NavRecord.Stw, 11.75f);
}

// The two question marks stand in for the talker letters. The first character counts as part of
// the head: VDM and VDO are listed with '!', the others with '$'.
TEST(NmeaSentenceTable, EveryHeadSitsAtItsTypeNumber) {
    const std::pair<TNmeaSentenceType, std::string_view> cases[] = {
        {nstGGA, "$??GGA"}, {nstGLL, "$??GLL"}, {nstVTG, "$??VTG"}, {nstRMC, "$??RMC"},
        {nstTTM, "$??TTM"}, {nstHDT, "$??HDT"}, {nstDPT, "$??DPT"}, {nstVBW, "$??VBW"},
        {nstDBT, "$??DBT"}, {nstMTW, "$??MTW"}, {nstRSD, "$??RSD"}, {nstOSD, "$??OSD"},
        {nstVHW, "$??VHW"}, {nstZDA, "$??ZDA"}, {nstMWV, "$??MWV"}, {nstVWR, "$??VWR"},
        {nstWPL, "$??WPL"}, {nstRTE, "$??RTE"}, {nstTGT, "$??TGT"}, {nstALR, "$??ALR"},
        {nstABK, "$??ABK"}, {nstVDM, "!??VDM"}, {nstVDO, "!??VDO"}, {nstDTM, "$??DTM"},
        {nstBRG, "$??BRG"},
    };
    for (const auto& [type, head] : cases) {
        // Type numbers start at 1 and the heads are packed without separators, so type 3 begins
        // two head lengths in, at character 12 for six-character heads. Inserting or reordering a
        // head without renumbering the types shifts the later ones and fails here.
        EXPECT_EQ(NmeaSentenceTable.substr((type - 1) * kNmeaSentenceHeadSize, kNmeaSentenceHeadSize), head)
            << type;
    }
}

}  // namespace
