/*
 * Checks how static and voyage data from AIS reports get into the vessel file and come back from
 * it. Each test decodes built payloads, then compares the target's slot in memory with the record
 * read by MMSI. A position report comes first and takes the slot; the static reports then fill it
 * and lead to the write. What has been stored is remembered with the slot, so many checks depend
 * on the order of the reports and on whether the slot is still the same.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "navinput/tests/AisTestFixture.h"
#include "navinput/tests/AisTestPayload.h"
#include "platform/isam/ctree.h"

namespace {

// The vessel file open in a temporary folder, as the user database opens it.
class AisVesselFileTest : public TargetFixture {
protected:
    void SetUp() override {
        TargetFixture::SetUp();
        // A writable array, because mkdtemp puts the real name in place of the X characters.
        char pattern[] = "/tmp/ais-vessels-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // The ISAM library must be started before the file set can be created.
        ASSERT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
        ASSERT_EQ(CtreeStd().CreateFileSet(AisInfoFileDef(folder_, false)), kIsamOk);
    }
    void TearDown() override {
        // The files are closed before their folder is deleted.
        CtreeStd().CloseISAM();
        std::filesystem::remove_all(folder_);
    }

    // The rate of turn 5 and second 30 are set so that a test can tell the report's own values
    // from those a slot shows for a vessel known from the file.
    static int Position(uint32_t mmsi, uint32_t navStatus = 0) {
        PositionReport p;
        p.mmsi = mmsi;
        p.navStatus = navStatus;
        p.rot = 5;
        p.second = 30;
        return Decode(p.Payload());
    }

    // Counts by walking the MMSI key from the first record. Any result but kIsamOk ends the walk,
    // so a read error looks like the end of the file.
    static int RecordCount() {
        int n = 0;
        std::array<uint8_t, kAisInfoRecordSize> record{};
        for (int r = CtreeStd().GetFirst(kAisInfoMmsiKey, record.data(), record.size()); r == kIsamOk;
             r = CtreeStd().GetNext(kAisInfoMmsiKey, record.data(), record.size())) {
            ++n;
        }
        return n;
    }

    std::filesystem::path folder_;
};

TEST_F(AisVesselFileTest, VoyageReportIsStoredOncePerSlot) {
    // The status 5 given here is expected in the stored record further down, though the voyage
    // report itself carries none.
    ASSERT_EQ(Position(244123456, 5), 2);
    NowSeconds = 1700000100;
    StaticVoyage v;
    EXPECT_EQ(Decode(v.Payload()), 0);

    auto record = ReadAisInfoRecord(244123456);
    ASSERT_TRUE(record.has_value());
    // The unary plus makes a plain value of the field: 8-bit numbers are compared and printed as
    // numbers, not as characters, and no reference to the record's field is taken.
    EXPECT_EQ(+record->Static.Mmsi, 244123456u);
    EXPECT_EQ(+record->Static.Imo, 9134270u);
    EXPECT_STREQ(record->Static.CallSign, "PBAB");
    EXPECT_STREQ(record->Static.Name, "NORTHERN STAR");
    EXPECT_STREQ(record->Static.Destination, "ROTTERDAM");
    EXPECT_EQ(+record->Static.ShipType, 70);
    EXPECT_EQ(+record->Static.ToBow, 120);
    EXPECT_EQ(+record->Static.Draught, 122);
    EXPECT_EQ(+record->Static.EtaDay, 15);
    EXPECT_EQ(+record->Static.Epfd, 99);  // marks data from the file
    EXPECT_EQ(+record->Static.TimeRecorded, 1700000100u);
    EXPECT_EQ(+record->Static.Dte, 1);
    EXPECT_EQ(+record->LastNavStatus, 5);
    // Only the low 16 bits are kept here: 9134270 is 139 * 65536 + 24766, so 24766.
    EXPECT_EQ(+record->StoredImoLow, 9134270u & 0xFFFF);

    v.name = "RENAMED";
    EXPECT_EQ(Decode(v.Payload()), 0);
    EXPECT_STREQ(ReadAisInfoRecord(244123456)->Static.Name, "NORTHERN STAR");  // not again while the slot lives
    EXPECT_STREQ(Slot(244123456)->Name, "RENAMED");
    EXPECT_EQ(RecordCount(), 1);
}

TEST_F(AisVesselFileTest, ClassBPartsAreStoredMergedNeverAsPartMarks) {
    ClassBPosition b;
    b.mmsi = 235000001;
    ASSERT_EQ(Decode(b.Payload()), 2);

    EXPECT_EQ(Decode(ClassBStaticA(b.mmsi, "SEA BREEZE")), 0);
    auto afterA = ReadAisInfoRecord(b.mmsi);
    ASSERT_TRUE(afterA.has_value());
    EXPECT_STREQ(afterA->Static.Name, "SEA BREEZE");
    EXPECT_EQ(+afterA->Static.Imo, 0u);
    EXPECT_EQ(+afterA->Static.Mmsi, b.mmsi);
    // A class B position report has no navigation status; the record gets 9 instead.
    EXPECT_EQ(+afterA->LastNavStatus, 9);

    EXPECT_EQ(Decode(ClassBStaticB(b.mmsi, 1, 37, "SRT", "MABC9", 8, 4, 2, 1)), 0);
    auto afterB = ReadAisInfoRecord(b.mmsi);
    ASSERT_TRUE(afterB.has_value());
    EXPECT_STREQ(afterB->Static.Name, "SEA BREEZE");  // part B does not wipe the name
    EXPECT_STREQ(afterB->Static.CallSign, "MABC9");
    // Part B carries neither destination nor draught. The record gets a text made from the vendor
    // name and the draught 255.
    EXPECT_STREQ(afterB->Static.Destination, "SRT AiS class B");
    EXPECT_EQ(+afterB->Static.ShipType, 37);
    EXPECT_EQ(+afterB->Static.ToBow, 8);
    EXPECT_EQ(+afterB->Static.ToStarboard, 1);
    EXPECT_EQ(+afterB->Static.Draught, 255);
    EXPECT_EQ(+afterB->Static.Imo, 0u);
    EXPECT_EQ(+afterB->StoredImoLow, 0);
    // Part B has rewritten the record of part A, not added a second one.
    EXPECT_EQ(RecordCount(), 1);

    // Both parts are in: the vessel is not written again while its slot lives.
    EXPECT_EQ(Decode(ClassBStaticA(b.mmsi, "OTHER NAME")), 0);
    EXPECT_STREQ(ReadAisInfoRecord(b.mmsi)->Static.Name, "SEA BREEZE");
}

TEST_F(AisVesselFileTest, PartBFirstThenPartAStillGiveTheWholeVessel) {
    ClassBPosition b;
    ASSERT_EQ(Decode(b.Payload()), 2);
    EXPECT_EQ(Decode(ClassBStaticB(b.mmsi, 1, 37, "SRT", "MABC9", 8, 4, 2, 1)), 0);
    EXPECT_EQ(Decode(ClassBStaticB(b.mmsi, 1, 36, "SRT", "MXXX", 8, 4, 2, 1)), 0);  // part B again: not stored
    EXPECT_EQ(Decode(ClassBStaticA(b.mmsi, "SEA BREEZE")), 0);
    auto record = ReadAisInfoRecord(b.mmsi);
    ASSERT_TRUE(record.has_value());
    EXPECT_STREQ(record->Static.Name, "SEA BREEZE");
    // The second part B did not reach the file by itself, but its call sign did with the write
    // that part A caused.
    EXPECT_STREQ(record->Static.CallSign, "MXXX");
}

TEST_F(AisVesselFileTest, KnownVesselIsShownFromTheFileUntilItsOwnVoyageReport) {
    ASSERT_EQ(Position(244123456), 2);
    StaticVoyage v;
    ASSERT_EQ(Decode(v.Payload()), 0);
    // With this number the slot counts as free, so the next report of the same vessel is treated
    // as its first.
    Slot(244123456)->TargetId = -1;  // freed, and then taken by another vessel
    // The dynamic data of the earlier report is wiped, so the values checked below can't be left
    // over from it.
    for (auto& slot : TargetTable) {
        slot.AisDynamic = TAisDynamic{};
    }

    ASSERT_EQ(Position(244123456, 3), 2);
    const TTargetRecord* t = Slot(244123456);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->Name, "NORTHERN STAR");
    EXPECT_STREQ(t->AisStatic.CallSign, "PBAB");
    EXPECT_EQ(t->AisStatic.ToBow, 120);
    EXPECT_EQ(t->AisStatic.Epfd, 99);
    EXPECT_EQ(t->AisDynamic.NavStatus, 0) << "the first report shows the stored status";
    // The report said 5, but the slot shows -128, and its second 30 appears as 0: the first report
    // after the lookup does not show its own values here.
    EXPECT_EQ(t->AisDynamic.Rot, -128);
    EXPECT_EQ(t->AisDynamic.TimeStamp, 0);
    EXPECT_EQ(t->StorePending, 1);
    ASSERT_EQ(Position(244123456, 3), 2);
    EXPECT_EQ(t->AisDynamic.NavStatus, 3) << "later reports show their own";

    // The vessel's own report replaces the 99 that marks data from the file.
    v.epfd = 1;
    v.destination = "HAMBURG";
    NowSeconds = 1700000200;
    ASSERT_EQ(Decode(v.Payload()), 0);
    EXPECT_EQ(t->AisStatic.Epfd, 1);
    auto record = ReadAisInfoRecord(244123456);
    EXPECT_STREQ(record->Static.Destination, "HAMBURG");  // rewritten, not added twice
    EXPECT_EQ(+record->Static.TimeRecorded, 1700000200u);
    // The status comes from the latest position report, not from the 0 stored before.
    EXPECT_EQ(+record->LastNavStatus, 3);
    EXPECT_EQ(RecordCount(), 1);
}

TEST_F(AisVesselFileTest, ReplaySlaveAndShortNumbersStoreNothing) {
    ReplaySlave = 1;
    ASSERT_EQ(Position(244123456), 2);
    StaticVoyage v;
    EXPECT_EQ(Decode(v.Payload()), 0);
    EXPECT_EQ(RecordCount(), 0);
    EXPECT_EQ(Slot(244123456)->StorePending, 0);

    // Storing is allowed again, so only the seven-digit number can be the reason that nothing is
    // written below.
    ReplaySlave = 0;
    ASSERT_EQ(Position(2442000), 2);  // a base station: no nine-digit MMSI
    v.mmsi = 2442000;
    EXPECT_EQ(Decode(v.Payload()), 0);
    EXPECT_EQ(RecordCount(), 0);
}

// Uses the base fixture, which opens no vessel file. The voyage data must still reach the slot,
// and reading a record gives an empty result.
TEST_F(TargetFixture, WithoutTheVesselFileTheTableStillWorks) {
    // Closes whatever an earlier test may have left open.
    CtreeStd().CloseISAM();
    PositionReport p;
    ASSERT_EQ(Decode(p.Payload()), 2);
    StaticVoyage v;
    EXPECT_EQ(Decode(v.Payload()), 0);
    EXPECT_STREQ(Slot(static_cast<int32_t>(p.mmsi))->Name, "NORTHERN STAR");
    EXPECT_FALSE(ReadAisInfoRecord(p.mmsi).has_value());
}

}  // namespace
