// The object, point and note records byte for byte: golden images, field offsets, round trips and
// the values that do not fit their fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "userdata/UserRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns the fixed-size arrays of the encoders into vectors, so that one comparison with an
// expected image covers both length and content.
template <size_t N>
Bytes ToBytes(const std::array<uint8_t, N>& a)
{
    return Bytes(a.begin(), a.end());
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// The values make byte order and sign visible: the id 0x01020304 must appear as 04 03 02 01, and
// -300, which is 0xFED4, as D4 FE. Two zero bytes lead, then come type at 2, id at 4, the four
// coordinates from 8, time at 24, colour at 28, value at 30, point count at 32 and the name at 34,
// 64 bytes in all.
TEST(ObjectRecord, GoldenImageAndOffsets)
{
    TObjectIdRecord r;
    r.Type = otRoute;
    r.Id = 0x01020304;
    r.Lat = -1;
    r.Lon = 0x7FFFFFFF;
    r.Lat2 = 0x11223344;
    r.Lon2 = -2;
    r.Time = 0xA0B0C0D0u;
    r.Colour = ocWatchZone;
    r.Value = -300;
    r.PointCount = 0xBEEF;
    SetObjectName(r, "Harbour");

    // "Harbour" fills 7 of the 30 bytes; the other 23 must be written as zeros.
    Bytes name(30, 0);
    std::copy_n("Harbour", 7, name.begin());
    const Bytes expected = Concat({{0x00, 0x00},
                                   {0x02, 0x00},
                                   {0x04, 0x03, 0x02, 0x01},
                                   {0xFF, 0xFF, 0xFF, 0xFF},
                                   {0xFF, 0xFF, 0xFF, 0x7F},
                                   {0x44, 0x33, 0x22, 0x11},
                                   {0xFE, 0xFF, 0xFF, 0xFF},
                                   {0xD0, 0xC0, 0xB0, 0xA0},
                                   {0x07, 0x00},
                                   {0xD4, 0xFE},
                                   {0xEF, 0xBE},
                                   name});
    ASSERT_EQ(expected.size(), kObjectIdRecordSize);
    EXPECT_EQ(ToBytes(EncodeObjectIdRecord(r)), expected);

    // Encoding the decoded record again checks the fields in one comparison. The direct checks
    // show that the value keeps its sign and that the count 0xBEEF, above 32767, stays unsigned.
    const TObjectIdRecord back = DecodeObjectIdRecord(expected);
    EXPECT_EQ(ToBytes(EncodeObjectIdRecord(back)), expected);
    EXPECT_EQ(back.Value, -300);
    EXPECT_EQ(back.PointCount, 0xBEEF);
    EXPECT_EQ(ObjectName(back), "Harbour");
}

// Two zero bytes, id, sequence, latitude, longitude, time and nine words make 38 bytes. The words
// 1 to 8 differ from each other and from the mark in the last place, so a shifted or swapped word
// shows up.
TEST(PointRecord, GoldenImageAndOffsets)
{
    TObjectPointRecord p;
    p.ObjectId = 1001;
    p.Sequence = 40000;
    p.Lat = 36000000;
    p.Lon = -5;
    p.Time = 1700000000;
    p.Words = {1, 2, 3, 4, 5, 6, 7, 8, kAreaMark};

    const Bytes expected = {0x00, 0x00, 0xE9, 0x03, 0x00, 0x00, 0x40, 0x9C, 0x00, 0x51, 0x25, 0x02, 0xFB,
                            0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x53, 0x65, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00,
                            0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00, 0x0F, 0x27};
    ASSERT_EQ(expected.size(), kObjectPointRecordSize);
    EXPECT_EQ(ToBytes(EncodeObjectPointRecord(p)), expected);
    const TObjectPointRecord back = DecodeObjectPointRecord(expected);
    // Above 32767 on purpose: read as a signed 16-bit number, it would come back as -25536.
    EXPECT_EQ(back.Sequence, 40000);
    EXPECT_EQ(back.Words[pwDefaultSpeed], kAreaMark);
    EXPECT_EQ(ToBytes(EncodeObjectPointRecord(back)), expected);
}

// The text starts at byte 8, after two zero bytes, the four-byte id and the two-byte sequence.
TEST(InfoRecord, IsItsFixedPartTheTextAndATerminator)
{
    const Bytes expected = {0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 'a', 'b', 'c', 0x00};
    EXPECT_EQ(EncodeObjectInfoRecord({7, 3, "abc"}), expected);
}

// One raw record and the text it must decode to; the description is printed when the check fails.
struct InfoCase {
    const char* what;
    Bytes bytes;
    std::string text;
};

TEST(InfoRecord, TextIsReadByTheRecordsLengthNeverPastIt)
{
    // Eight zero bytes stand for the fixed part, so only the 5000 characters after them count as
    // text, and they must be cut to the limit.
    Bytes longText(8, 0);
    longText.insert(longText.end(), 5000, 'x');
    const InfoCase cases[] = {
        {"without a terminator (AIS messages)", {0, 0, 9, 0, 0, 0, 0, 0, 'h', 'i'}, "hi"},
        {"terminator then leftovers", {0, 0, 9, 0, 0, 0, 0, 0, 'h', 'i', 0, 'z', 'z'}, "hi"},
        {"only the fixed part", {0, 0, 9, 0, 0, 0, 0, 0}, ""},
        {"shorter than the fixed part", {0, 0, 9}, ""},
        {"longer than a note may be", longText, std::string(kObjectInfoTextLimit, 'x')},
    };
    for (const InfoCase& c : cases) {
        const TObjectInfoRecord r = DecodeObjectInfoRecord(c.bytes);
        EXPECT_EQ(r.Text, c.text) << c.what;
    }
    // The missing terminator affects only the text; the id before it is still read.
    EXPECT_EQ(DecodeObjectInfoRecord(cases[0].bytes).ObjectId, 9);
}

// Writing and reading have different limits. The encoder keeps the last of the 30 bytes for the
// terminator, so 40 letters become 29, while the decoder accepts a field filled to its end and
// returns all 30.
TEST(ObjectRecord, NameIsCutToFitItsTerminatorAndReadWithinItsField)
{
    TObjectIdRecord r;
    SetObjectName(r, std::string(40, 'N'));
    EXPECT_EQ(ObjectName(r), std::string(29, 'N'));
    EXPECT_EQ(EncodeObjectIdRecord(r)[63], 0);

    // A file's name field without a terminator: the name is the whole field, nothing beyond.
    TObjectIdBytes bytes{};
    // The name field starts at byte 34 and runs to the end of the record.
    std::fill(bytes.begin() + 34, bytes.end(), 'Q');
    EXPECT_EQ(ObjectName(DecodeObjectIdRecord(bytes)), std::string(30, 'Q'));
}

// In C++ converting a double that is out of range, or NaN, to an integer is undefined, so these
// cases need explicit handling. Values in range lose their fraction: 123.9 gives 123.
TEST(RecordValues, ThatDoNotFitSaturate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SaturateI16(40000.0), 32767);
    EXPECT_EQ(SaturateI16(-40000.0), -32768);
    EXPECT_EQ(SaturateI16(123.9), 123);
    EXPECT_EQ(SaturateI16(nan), 0);
    EXPECT_EQ(SaturateU16(70000.0), 65535);
    EXPECT_EQ(SaturateU16(-1.0), 0);
    EXPECT_EQ(SaturateU16(nan), 0);
}

// A degree is 600000 record units, so 59.5 degrees is 35700000 and 180 degrees is 108000000. The
// tolerance of 1 allows for the truncation.
TEST(RecordPositions, AreTenThousandthsOfAMinuteAndComeBackToTheMapPoint)
{
    // Truncated toward zero: a map point a hair inside a whole value gives one unit less.
    EXPECT_NEAR(MapToRecordUnits(deg2nrm(59.5)), 35700000, 1);
    EXPECT_NEAR(MapToRecordUnits(deg2nrm(-10.25)), -6150000, 1);
    EXPECT_NEAR(MapToRecordUnits(kMaxLonUnits), 108000000, 1);
    EXPECT_NEAR(MapToRecordUnits(-kMaxLonUnits), -108000000, 1);
    // The round trip need not be exact, because record units are coarser than map units. Zero,
    // both signs and the limits of the latitude are tried.
    for (int32_t units : {0, 1, -1, 12345678, -98765432, kMaxLatUnits, -kMaxLatUnits}) {
        const int32_t back = RecordToMapUnits(MapToRecordUnits(units));
        // One record unit is about 20 map units.
        EXPECT_LE(std::abs(int64_t{back} - units), 20) << units;
    }
    // Positions beyond the map (a damaged record) stay on it.
    const GeoPoint p = RecordToMapPoint(INT32_MAX, INT32_MIN);
    EXPECT_EQ(p.y, kMaxLatUnits);
    EXPECT_EQ(p.x, -kMaxLonUnits);
}

// The segments follow each other low byte first and without padding, so type and id take 6 bytes.
// Such bytes do not sort by number: 258 is 02 01 00 00 and would come before 3. That is why
// PointsOf passes its key through TransformKey before searching.
TEST(KeyValues, AreLaidOutLikeTheirSegments)
{
    EXPECT_EQ(ToBytes(ObjectTypeIdKey(3, 0x01020304)), (Bytes{3, 0, 4, 3, 2, 1}));
    EXPECT_EQ(ToBytes(ObjectTypePositionKey(1, -1, 2)), (Bytes{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}));
    EXPECT_EQ(ToBytes(ObjectIdKey(258)), (Bytes{2, 1, 0, 0}));
    EXPECT_EQ(ToBytes(ObjectSequenceKey(5, 40000)), (Bytes{5, 0, 0, 0, 0x40, 0x9C}));
    EXPECT_EQ(ToBytes(DepthTileKey(-1, 300)), (Bytes{0xFF, 0xFF, 0x2C, 0x01}));
}
