/*
 * Checks the byte layout of the AIS and target records, the conversion of an AIS vessel record to
 * and from its 84-byte file form, and the state of the globals at start and after a reset. The
 * codec tests set KnownVessel against kKnownVesselImage, the same vessel written once as fields
 * and once as bytes. The table tests share one global TargetTable. The test that expects each slot
 * to be all zero has to run before the reset test, which leaves 4242 and other marks behind.
 */
#include "navinput/TargetTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "navinput/tests/HexBytes.h"

namespace {

struct FieldCase {
    const char* name;
    size_t offset;
    size_t expected;
};

#define FIELD(type, field, at) FieldCase{#field, offsetof(type, field), at}

// Bytes 2..79 of the vessel record are a TAisStatic, so each static field sits two bytes further on
// in the file than in the struct.
TEST(AisRecordLayout, StaticFieldsLineUpWithTheVesselRecord) {
    // Static.Mmsi takes four bytes from offset 2 and TimeRecorded four from 74, which natural
    // alignment would not allow, so these rows also fail if the packing of the struct is lost.
    const FieldCase cases[] = {
        FIELD(TAisInfoRecord, Reserved0, 0),
        FIELD(TAisInfoRecord, Static.Mmsi, 2),
        FIELD(TAisInfoRecord, Static.Imo, 6),
        FIELD(TAisInfoRecord, Static.CallSign, 10),
        FIELD(TAisInfoRecord, Static.Name, 18),
        FIELD(TAisInfoRecord, Static.Destination, 39),
        FIELD(TAisInfoRecord, Static.ShipType, 60),
        FIELD(TAisInfoRecord, Static.EtaMonth, 61),
        FIELD(TAisInfoRecord, Static.EtaDay, 62),
        FIELD(TAisInfoRecord, Static.EtaHour, 63),
        FIELD(TAisInfoRecord, Static.EtaMinute, 64),
        FIELD(TAisInfoRecord, Static.Spare1, 65),
        FIELD(TAisInfoRecord, Static.ToBow, 66),
        FIELD(TAisInfoRecord, Static.ToStern, 68),
        FIELD(TAisInfoRecord, Static.ToPort, 70),
        FIELD(TAisInfoRecord, Static.ToStarboard, 71),
        FIELD(TAisInfoRecord, Static.Draught, 72),
        FIELD(TAisInfoRecord, Static.Epfd, 73),
        FIELD(TAisInfoRecord, Static.TimeRecorded, 74),
        FIELD(TAisInfoRecord, Static.Dte, 78),
        FIELD(TAisInfoRecord, Static.Spare2, 79),
        FIELD(TAisInfoRecord, LastNavStatus, 80),
        FIELD(TAisInfoRecord, Spare81, 81),
        FIELD(TAisInfoRecord, StoredImoLow, 82),
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.offset, c.expected) << c.name;
    }
    // The sizes cover what the offsets leave open: 2 + 78 + 1 + 1 + 2 = 84, so there is no hidden
    // padding, and the texts of 8, 21 and 21 bytes fill 10 to 59 without a break.
    EXPECT_EQ(sizeof(TAisStatic), 78u);
    EXPECT_EQ(sizeof(TAisInfoRecord), 84u);
    EXPECT_EQ(sizeof(TAisStatic::CallSign), 8u);
    EXPECT_EQ(sizeof(TAisStatic::Name), 21u);
    EXPECT_EQ(sizeof(TAisStatic::Destination), 21u);
}

// The record never leaves memory. The original packed it to 2-byte boundaries (3114 bytes); a table
// with that stride puts the map points of every odd slot off their 4-byte boundary, which is
// undefined behaviour for the geodesy calls that take them by pointer. So the record keeps natural
// alignment and only the field order is the original's.
TEST(TargetRecordLayout, FieldsInOrderAndEverySlotAligned) {
    const FieldCase cases[] = {
        FIELD(TTargetRecord, TrailScreen, 0),    FIELD(TTargetRecord, TrailCourse, 960),
        FIELD(TTargetRecord, TrailSpeed, 1200),  FIELD(TTargetRecord, TrailTime, 1440),
        FIELD(TTargetRecord, StartTime, 1920),   FIELD(TTargetRecord, TrailPos, 1924),
        FIELD(TTargetRecord, StartPos, 2884),    FIELD(TTargetRecord, ReportedPos, 2892),
        FIELD(TTargetRecord, Pos, 2900),         FIELD(TTargetRecord, ScreenPos, 2908),
        FIELD(TTargetRecord, TrailCount, 2916),  FIELD(TTargetRecord, TrailFirst, 2918),
        FIELD(TTargetRecord, TrailMinute, 2920), FIELD(TTargetRecord, TargetId, 2924),
        FIELD(TTargetRecord, Colour, 2928),      FIELD(TTargetRecord, TrackMode, 2929),
        FIELD(TTargetRecord, TrailAlways, 2930), FIELD(TTargetRecord, Age, 2932),
        FIELD(TTargetRecord, StorePending, 2936), FIELD(TTargetRecord, WatchZone1, 2940),
        FIELD(TTargetRecord, WatchZone2, 2944),  FIELD(TTargetRecord, Range, 2948),
        FIELD(TTargetRecord, Bearing, 2952),     FIELD(TTargetRecord, Speed, 2956),
        FIELD(TTargetRecord, Course, 2960),      FIELD(TTargetRecord, Tcpa, 2964),
        FIELD(TTargetRecord, Cpa, 2968),         FIELD(TTargetRecord, Status, 2972),
        FIELD(TTargetRecord, Kind, 2973),        FIELD(TTargetRecord, Name, 2974),
        FIELD(TTargetRecord, AisDynamic, 3008),  FIELD(TTargetRecord, AisStatic, 3044),
        FIELD(TAisDynamic, Mmsi, 0),             FIELD(TAisDynamic, NavStatus, 4),
        FIELD(TAisDynamic, Lon, 8),              FIELD(TAisDynamic, Lat, 12),
        FIELD(TAisDynamic, MapLon, 16),          FIELD(TAisDynamic, MapLat, 20),
        FIELD(TAisDynamic, Cog, 24),             FIELD(TAisDynamic, Sog, 26),
        FIELD(TAisDynamic, Heading, 28),         FIELD(TAisDynamic, Rot, 30),
        FIELD(TAisDynamic, TimeStamp, 31),       FIELD(TAisDynamic, PosAccuracy, 32),
        FIELD(TAisDynamic, Channel, 33),
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.offset, c.expected) << c.name;
    }
    // AisStatic begins at 3044 and is 78 bytes long, which ends at 3122; two bytes of tail padding
    // bring the record to 3124, a multiple of four.
    EXPECT_EQ(sizeof(TTargetRecord), 3124u);
    EXPECT_EQ(sizeof(TTargetRecord) % alignof(GeoPoint), 0u);
    EXPECT_EQ(sizeof(TTargetRecord::Name), 34u);
    // The table has one element beyond the last target slot, for the own transponder.
    EXPECT_EQ(TargetTable.size(), 2001u);
    for (size_t slot : {size_t{1}, size_t{1999}, size_t{2000}}) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&TargetTable[slot].Pos) % alignof(GeoPoint), 0u) << slot;
    }
}

#undef FIELD

// The fields not set here keep the defaults of the record, and the tests count on those being
// zero: the image has zero at 0, 1, 65, 79 and 81 and behind each text.
TAisInfoRecord KnownVessel() {
    TAisInfoRecord r;
    r.Static.Mmsi = 257123456;
    r.Static.Imo = 9876543;
    std::strcpy(r.Static.CallSign, "LAXY7");
    std::strcpy(r.Static.Name, "NORDKAPP");
    std::strcpy(r.Static.Destination, "TROMSO");
    r.Static.ShipType = 70;
    r.Static.EtaMonth = 12;
    r.Static.EtaDay = 24;
    r.Static.EtaHour = 23;
    r.Static.EtaMinute = 59;
    r.Static.ToBow = 120;
    r.Static.ToStern = 30;
    r.Static.ToPort = 8;
    r.Static.ToStarboard = 10;
    r.Static.Draught = 75;
    r.Static.Epfd = 99;
    r.Static.TimeRecorded = 1700000000;
    r.Static.Dte = 1;
    r.LastNavStatus = 5;
    // 9876543 is 0x96B43F, so the low half stored here is 0xB43F, seen as 3f b4 at the end of the
    // image.
    r.StoredImoLow = 9876543 & 0xFFFF;
    return r;
}

// Each full row holds 16 bytes, so the fifth starts at offset 64. Numbers are little-endian: 80 64
// 53 0f from offset 2 is 0x0F536480, which is 257123456, and 78 00 at 66 is a ToBow of 120.
const std::vector<uint8_t> kKnownVesselImage = HexBytes(
    "00 00 80 64 53 0f 3f b4 96 00 4c 41 58 59 37 00"
    "00 00 4e 4f 52 44 4b 41 50 50 00 00 00 00 00 00"
    "00 00 00 00 00 00 00 54 52 4f 4d 53 4f 00 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00 46 0c 18 17"
    "3b 00 78 00 1e 00 08 0a 4b 63 00 f1 53 65 01 00"
    "05 00 3f b4");

// Compares the spare bytes and the bytes behind each text as well, so a decoder that leaves
// something there fails even when each named value is right.
bool SameBytes(const TAisInfoRecord& a, const TAisInfoRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(AisInfoRecordCodec, EncodesKnownVesselByteForByte) {
    ASSERT_EQ(kKnownVesselImage.size(), kAisInfoRecordSize);
    const auto bytes = EncodeAisInfoRecord(KnownVessel());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), kKnownVesselImage);
}

TEST(AisInfoRecordCodec, DecodesKnownVesselAndRoundTrips) {
    const auto decoded = DecodeAisInfoRecord(kKnownVesselImage);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(SameBytes(*decoded, KnownVessel()));

    // Values with the top bit set show up a sign extension or a cut to fewer bits. StoredImoLow is
    // 0x8001 while the low half of Imo is 0x0001, so the codec has to carry it as a field of its
    // own and cannot recompute it.
    TAisInfoRecord full = KnownVessel();
    full.Static.Mmsi = 0xFFFFFFFF;
    full.Static.Imo = 0x80000001;
    full.Static.ToBow = 0xFFFF;
    full.Static.TimeRecorded = 0xFEDCBA98;
    full.StoredImoLow = 0x8001;
    std::strcpy(full.Static.CallSign, "ABCDEFG");                     // 7 characters fill the field
    std::strcpy(full.Static.Name, "TWENTY CHARACTERS XX");            // 20
    std::strcpy(full.Static.Destination, "VENDOR1 AiS class B");      // 19
    for (const TAisInfoRecord& original : {TAisInfoRecord{}, KnownVessel(), full}) {
        const auto back = DecodeAisInfoRecord(EncodeAisInfoRecord(original));
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(SameBytes(*back, original));
    }
}

// Memory left over behind a shorter text, and spare bytes, must not reach the file: the call sign
// and the name are keys, compared byte for byte.
TEST(AisInfoRecordCodec, WritesTextsZeroPaddedAndSparesAsZero) {
    TAisInfoRecord r = KnownVessel();
    // memcpy is needed because strcpy would stop at the zero inside the literal; the 21 bytes of
    // the name include the literal's own terminator.
    std::memcpy(r.Static.CallSign, "LA\0XXXXX", 8);
    std::memcpy(r.Static.Name, "SEA\0GARBAGEGARBAGEGA", 21);
    r.Reserved0 = 0xBEEF;
    r.Static.Spare1 = 0x11;
    r.Static.Spare2 = 0x22;
    r.Spare81 = 0x33;
    const auto bytes = EncodeAisInfoRecord(r);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 18),
              (std::vector<uint8_t>{'L', 'A', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[18]), 21), std::string("SEA", 3) + std::string(18, '\0'));
    for (size_t offset : {0, 1, 65, 79, 81}) {
        EXPECT_EQ(bytes[offset], 0) << offset;
    }
}

// A file written elsewhere may fill a text field to its last byte; the decoded text must still end
// inside its field.
TEST(AisInfoRecordCodec, UnterminatedTextsFromAFileComeBackTerminated) {
    std::vector<uint8_t> bytes = kKnownVesselImage;
    // Offsets 10 to 59 are the three texts side by side, 8 + 21 + 21 bytes. The decoder has to
    // give up the last byte of each for the terminator, which leaves 7, 20 and 20 letters.
    std::fill(bytes.begin() + 10, bytes.begin() + 60, static_cast<uint8_t>('Z'));
    const auto decoded = DecodeAisInfoRecord(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::string(decoded->Static.CallSign), std::string(7, 'Z'));
    EXPECT_EQ(std::string(decoded->Static.Name), std::string(20, 'Z'));
    EXPECT_EQ(std::string(decoded->Static.Destination), std::string(20, 'Z'));
}

TEST(AisInfoRecordCodec, DecoderRefusesAnyOtherLength) {
    std::vector<uint8_t> bytes(100, 0x20);
    // 78 is the static part alone, 83 and 85 lie one byte to either side of the right size, and
    // 100 uses the whole buffer, so no span reaches past it.
    for (size_t length : {size_t{0}, size_t{78}, size_t{83}, size_t{85}, size_t{100}}) {
        EXPECT_FALSE(DecodeAisInfoRecord(std::span(bytes.data(), length)).has_value()) << length;
    }
}

TEST(TargetTableStart, GlobalsStartWithNothingSelectedOrKnown) {
    EXPECT_EQ(SelectedTarget, -1);
    EXPECT_EQ(TargetUpdateIndex, -1);
    EXPECT_EQ(ArpaSourceState, 0);
    EXPECT_EQ(ArpaSourcePort1, -1);
    EXPECT_EQ(ArpaSourcePort2, -1);
}

TEST(TargetTableStart, EverySlotIsConstructedWithAnEmptyTrailAndZeroPositions) {
    // A fresh slot has TargetId 0, which is a valid target number; it takes ResetTargetSlots to
    // mark the slot free with -1.
    static const std::array<uint8_t, sizeof(TTargetRecord)> zero{};
    for (size_t slot = 0; slot < TargetTable.size(); ++slot) {
        ASSERT_EQ(std::memcmp(&TargetTable[slot], zero.data(), zero.size()), 0) << slot;
    }
    // A record made anywhere else starts the same way.
    TTargetRecord local;
    // A local is not zeroed beforehand as static storage is, so these values come from the
    // record's own defaults. Single fields are compared because the padding bytes of a local are
    // not fixed.
    EXPECT_EQ(local.TrailCount, 0);
    EXPECT_EQ(local.Pos, GeoPoint{});
    EXPECT_EQ(local.AisDynamic.MapLon, 0);
    EXPECT_EQ(local.TrailPos[kTrailLength - 1], GeoPoint{});
}

TEST(TargetTableStart, ResetFreesTheTargetSlotsAndLeavesTheOwnTransponderAlone) {
    // The loop marks the transponder's element too, so a reset that ran one slot too far would
    // show.
    for (auto& slot : TargetTable) {
        slot.TargetId = 4242;
        slot.WatchZone1 = 7;
        slot.WatchZone2 = 8;
        slot.TrailCount = 5;
    }
    ResetTargetSlots();
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        ASSERT_EQ(TargetTable[slot].TargetId, -1) << slot;
        ASSERT_EQ(TargetTable[slot].WatchZone1, 0) << slot;
        ASSERT_EQ(TargetTable[slot].WatchZone2, 8) << slot;  // only the first zone slot is cleared
        ASSERT_EQ(TargetTable[slot].TrailCount, 5) << slot;
    }
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].TargetId, 4242);
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].WatchZone1, 7);
}

}  // namespace
