// Key forms, key order and every keyed read of the ISAM library.
#include "IsamTestSupport.h"

#include <algorithm>

using namespace isamtest;

namespace {

// ---- stored key form: byte-exact ----

struct TransformCase {
    const char* what;
    int keyNumber;
    Bytes value;
    Bytes stored;
    friend void PrintTo(const TransformCase& c, std::ostream* os) { *os << Label(c.what); }
};

class TransformKeyTest : public IsamFixture, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformKeyTest, TurnsTheValueIntoItsOrderedForm) {
    // The cases use keys 12 and 14 of the first file set and key 5 of the second, and a key number
    // is known only while its file set is open.
    Create(AisInfoDef(folder.path()));
    Create(PointDef(folder.path()));
    // TransformKey works in place, so it gets a copy of the parameter.
    Bytes value = GetParam().value;
    ASSERT_EQ(isam.TransformKey(GetParam().keyNumber, value.data(), value.size()), kIsamOk);
    EXPECT_EQ(value, GetParam().stored) << GetParam().what;
}

// A signed number is stored with its bytes reversed to most significant first and its top bit
// flipped. For -2, FE FF FF FF becomes FF FF FF FE and then 7F FF FF FE, which sorts below 80 00
// 00 01 for 1. In the two-segment key each number is turned on its own: 81 02 03 04 for the id, 7F
// FF for sequence -1.
INSTANTIATE_TEST_SUITE_P(
    Forms, TransformKeyTest,
    ::testing::Values(
        TransformCase{"signed -2", 12, {0xFE, 0xFF, 0xFF, 0xFF}, {0x7F, 0xFF, 0xFF, 0xFE}},
        TransformCase{"signed 1", 12, {0x01, 0x00, 0x00, 0x00}, {0x80, 0x00, 0x00, 0x01}},
        TransformCase{"signed minimum", 12, {0x00, 0x00, 0x00, 0x80}, {0x00, 0x00, 0x00, 0x00}},
        TransformCase{"id 0x01020304, sequence -1", 5, {0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF},
                      {0x81, 0x02, 0x03, 0x04, 0x7F, 0xFF}},
        // Upper case (Windows-1252 letters too); what follows the text's end is cleared.
        TransformCase{"text", 14, {'a', 'b', 0xE9, 0xFF, 0, 'x', 'y', 'z'}, {'A', 'B', 0xC9, 0x9F, 0, 0, 0, 0}}));

// ---- order ----

std::vector<int32_t> WalkMmsi(IsamLibrary& isam, int keyNumber) {
    std::vector<int32_t> seen;
    uint8_t record[84];
    for (int rc = isam.GetFirst(keyNumber, record, sizeof record); rc == kIsamOk;
         rc = isam.GetNext(keyNumber, record, sizeof record))
        seen.push_back(MmsiOf(record));
    return seen;
}

TEST_F(IsamFixture, SignedKeysOrderNegativeBeforePositive) {
    Create(AisInfoDef(folder.path()));
    // Added out of order, with both limits of the type. 256 next to 1 and 5 shows the byte
    // reversal: compared as little-endian bytes, 256 (00 01 00 00) would sort before 1 (01 00 00
    // 00). The minimum is written as a subtraction because 2147483648 does not fit an int.
    const std::vector<int32_t> mmsis{5, -1, 2147483647, 0, -2147483647 - 1, 256, -256, 1};
    // The temporary record lives until the end of the whole expression, so the pointer from data()
    // is valid during the call.
    for (int32_t m : mmsis) ASSERT_EQ(isam.AddRecord(10, AisRecord(m, 0, "", "").data(), 84), kIsamOk);
    std::vector<int32_t> sorted = mmsis;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(WalkMmsi(isam, 12), sorted);
}

TEST_F(IsamFixture, TextKeysOrderWithoutRegardToCase) {
    Create(AisInfoDef(folder.path()));
    const struct { int32_t mmsi; const char* name; } vessels[] = {
        {1, "bravo"}, {2, "ALPHA"}, {3, "Charlie"}, {4, "alpha two"}, {5, "Bravo zulu"}};
    for (auto v : vessels) ASSERT_EQ(isam.AddRecord(10, AisRecord(v.mmsi, 0, "", v.name).data(), 84), kIsamOk);
    // In upper case the names run ALPHA, ALPHA TWO, BRAVO, BRAVO ZULU, CHARLIE. Compared by their
    // plain byte values, the names starting with a small letter would come last.
    EXPECT_EQ(WalkMmsi(isam, 11), (std::vector<int32_t>{2, 4, 1, 5, 3}));

    uint8_t record[84];
    Bytes key = Stored(11, TextKey("cHaRlIe", 12));
    ASSERT_EQ(isam.GetEqual(11, key.data(), key.size(), record, sizeof record), kIsamOk);
    // Only the key is in upper case; the record comes back with the text as it was added.
    EXPECT_EQ(NameOf(record), "Charlie");
}

TEST_F(IsamFixture, DuplicatesFollowRecordPosition) {
    Create(AisInfoDef(folder.path()));
    // Same name and IMO for mmsi 30, 10, 20, added in that order; one other vessel around them.
    for (int32_t m : {30, 10, 20}) ASSERT_EQ(isam.AddRecord(10, AisRecord(m, 777, "", "SAME").data(), 84), kIsamOk);
    ASSERT_EQ(isam.AddRecord(10, AisRecord(40, 778, "", "TAIL").data(), 84), kIsamOk);
    ASSERT_EQ(isam.AddRecord(10, AisRecord(50, 776, "", "HEAD").data(), 84), kIsamOk);

    // The three equal names stand in the order they were added, 30, 10, 20, and not by MMSI. HEAD
    // and TAIL sort around them although they were added last.
    EXPECT_EQ(WalkMmsi(isam, 11), (std::vector<int32_t>{50, 30, 10, 20, 40}));
    // The IMO numbers 776, 777 and 778 give the same order through a second key that allows
    // duplicates.
    EXPECT_EQ(WalkMmsi(isam, 13), (std::vector<int32_t>{50, 30, 10, 20, 40}));

    uint8_t record[84];
    Bytes same = Stored(11, TextKey("same", 12));
    // A key value holds no record position, so it stands for the whole group of duplicates. Each
    // kind of read picks its own end of that group.
    ASSERT_EQ(isam.GetEqual(11, same.data(), same.size(), record, sizeof record), kIsamOk);
    EXPECT_EQ(MmsiOf(record), 30);  // the first added
    ASSERT_EQ(isam.GetLessOrEqual(11, same.data(), same.size(), record, sizeof record), kIsamOk);
    EXPECT_EQ(MmsiOf(record), 20);  // the last added
    ASSERT_EQ(isam.GetGreater(11, same.data(), same.size(), record, sizeof record), kIsamOk);
    EXPECT_EQ(MmsiOf(record), 40);  // past every duplicate
    // The step starts from TAIL's own key and enters the group at its far end, then goes through
    // it one record at a time.
    ASSERT_EQ(isam.GetPrevious(11, record, sizeof record), kIsamOk);
    EXPECT_EQ(MmsiOf(record), 20);
    ASSERT_EQ(isam.GetPrevious(11, record, sizeof record), kIsamOk);
    EXPECT_EQ(MmsiOf(record), 10);
}

// ---- every directional read, at both ends ----

enum class Op { Equal, GreaterOrEqual, Greater, LessOrEqual, Less, First };

struct DirectionCase {
    Op op;
    int32_t value;
    int expectedCode;
    int32_t expectedMmsi;  // when found
    friend void PrintTo(const DirectionCase& c, std::ostream* os) {
        // The names are indexed by the enum's value, so both lists must keep the same order.
        static const char* const names[] = {"Equal", "GreaterOrEqual", "Greater", "LessOrEqual", "Less", "First"};
        *os << names[static_cast<int>(c.op)] << '_' << (c.value < 0 ? "minus" : "") << (c.value < 0 ? -int64_t{c.value} : c.value);
    }
};

// Vessels with MMSI -10, 20 and 30.
class ThreeVessels : public IsamFixture {
protected:
    // Runs after the base set-up, which has to make the library and folder ready. The last add
    // leaves 30 as the current record.
    void SetUp() override {
        IsamFixture::SetUp();
        Create(AisInfoDef(folder.path()));
        for (int32_t m : {-10, 20, 30}) ASSERT_EQ(isam.AddRecord(10, AisRecord(m, 0, "", "").data(), 84), kIsamOk);
    }
    int Read(Op op, int32_t value, uint8_t* record) {
        // The key value is built for First as well, though that read does not use it.
        Bytes key = Stored(12, IntKey(value));
        switch (op) {
        case Op::Equal: return isam.GetEqual(12, key.data(), key.size(), record, 84);
        case Op::GreaterOrEqual: return isam.GetGreaterOrEqual(12, key.data(), key.size(), record, 84);
        case Op::Greater: return isam.GetGreater(12, key.data(), key.size(), record, 84);
        case Op::LessOrEqual: return isam.GetLessOrEqual(12, key.data(), key.size(), record, 84);
        case Op::Less: return isam.GetLess(12, key.data(), key.size(), record, 84);
        case Op::First: return isam.GetFirst(12, record, 84);
        }
        // No result code is negative, so an operation without a case here cannot pass for an
        // expected result.
        return -1;
    }
};

class DirectionalReadTest : public ThreeVessels, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(DirectionalReadTest, FindsTheRightRecordOrNothing) {
    const DirectionCase& c = GetParam();
    uint8_t record[84];
    // The fill pattern makes any write to the buffer visible, since a read that fails must leave
    // all 84 bytes alone.
    std::memset(record, 0xAB, sizeof record);
    ASSERT_EQ(Read(c.op, c.value, record), c.expectedCode);
    if (c.expectedCode == kIsamOk) {
        EXPECT_EQ(MmsiOf(record), c.expectedMmsi);
    } else {
        EXPECT_TRUE(std::all_of(record, record + 84, [](uint8_t b) { return b == 0xAB; })) << "buffer touched";
    }
}

// Each read is tried on a stored value, between values and beyond an end. With -10, 20 and 30,
// GreaterOrEqual 30 finds 30 itself while Greater 30 finds nothing, and Less -9 finds -10 while
// Less -10 finds nothing.
INSTANTIATE_TEST_SUITE_P(
    BothEnds, DirectionalReadTest,
    ::testing::Values(DirectionCase{Op::Equal, 20, kIsamOk, 20}, DirectionCase{Op::Equal, 25, kIsamNoRecord, 0},
                      DirectionCase{Op::Equal, 10, kIsamNoRecord, 0},  // -10 is not 10
                      DirectionCase{Op::GreaterOrEqual, -2147483647 - 1, kIsamOk, -10},
                      DirectionCase{Op::GreaterOrEqual, 30, kIsamOk, 30},
                      DirectionCase{Op::GreaterOrEqual, 31, kIsamNoRecord, 0},
                      DirectionCase{Op::Greater, -11, kIsamOk, -10}, DirectionCase{Op::Greater, 20, kIsamOk, 30},
                      DirectionCase{Op::Greater, 30, kIsamNoRecord, 0},
                      DirectionCase{Op::LessOrEqual, -11, kIsamNoRecord, 0},
                      DirectionCase{Op::LessOrEqual, -10, kIsamOk, -10},
                      DirectionCase{Op::LessOrEqual, 2147483647, kIsamOk, 30},
                      DirectionCase{Op::Less, -10, kIsamNoRecord, 0}, DirectionCase{Op::Less, -9, kIsamOk, -10},
                      DirectionCase{Op::Less, 30, kIsamOk, 20}, DirectionCase{Op::First, 0, kIsamOk, -10}));

TEST_F(ThreeVessels, StepsStopAtBothEndsAndKeepTheirPlace) {
    uint8_t record[84];
    Bytes last = Stored(12, IntKey(30));
    ASSERT_EQ(isam.GetEqual(12, last.data(), last.size(), record, sizeof record), kIsamOk);
    // Stepping past the last record gives 101, and the buffer still holds 30 from the read before.
    EXPECT_EQ(isam.GetNext(12, record, sizeof record), kIsamNoRecord);
    EXPECT_EQ(MmsiOf(record), 30);
    // A failed step leaves the current record where it was.
    ASSERT_EQ(isam.GetPrevious(12, record, sizeof record), kIsamOk);
    EXPECT_EQ(MmsiOf(record), 20);

    ASSERT_EQ(isam.GetFirst(12, record, sizeof record), kIsamOk);
    // The same at the front: had the failed step moved the place to before -10, the GetNext that
    // follows would return -10 and not 20.
    EXPECT_EQ(isam.GetPrevious(12, record, sizeof record), kIsamNoRecord);
    ASSERT_EQ(isam.GetNext(12, record, sizeof record), kIsamOk);
    EXPECT_EQ(MmsiOf(record), 20);
}

TEST_F(IsamFixture, EmptyFileAndNoCurrentRecord) {
    Create(AisInfoDef(folder.path()));
    uint8_t record[84];
    EXPECT_EQ(isam.GetFirst(12, record, sizeof record), kIsamNoRecord);
    // The code differs from GetFirst's: 101 says that no record was found, 100 that there is no
    // place to step from. The failed GetFirst did not set one.
    EXPECT_EQ(isam.GetNext(12, record, sizeof record), kIsamNoCurrentRecord);
    EXPECT_EQ(isam.RewriteRecord(10, record, sizeof record), kIsamNoCurrentRecord);
    EXPECT_EQ(isam.DeleteRecord(10), kIsamNoCurrentRecord);
}

TEST_F(IsamFixture, ReadingByOneKeyThenSteppingByAnother) {
    Create(AisInfoDef(folder.path()));
    ASSERT_EQ(isam.AddRecord(10, AisRecord(1, 0, "", "CHARLIE").data(), 84), kIsamOk);
    ASSERT_EQ(isam.AddRecord(10, AisRecord(2, 0, "", "ALPHA").data(), 84), kIsamOk);
    ASSERT_EQ(isam.AddRecord(10, AisRecord(3, 0, "", "BRAVO").data(), 84), kIsamOk);
    uint8_t record[84];
    Bytes key = Stored(12, IntKey(1));
    ASSERT_EQ(isam.GetEqual(12, key.data(), key.size(), record, sizeof record), kIsamOk);
    // The record found by MMSI has a place under every key of its file, so the step may use
    // another one. By name the order is ALPHA, BRAVO, CHARLIE, while by MMSI nothing comes before
    // record 1.
    ASSERT_EQ(isam.GetPrevious(11, record, sizeof record), kIsamOk);  // before CHARLIE by name
    EXPECT_EQ(NameOf(record), "BRAVO");
}

// ---- walking on after a delete or a rewrite ----

class WalkAfterChangeTest : public IsamFixture {
protected:
    void SetUp() override {
        IsamFixture::SetUp();
        Create(AisInfoDef(folder.path()));
        // Any test that does not read first starts with 50, the last record added, as the current
        // one.
        for (int32_t m : {10, 20, 30, 40, 50}) ASSERT_EQ(isam.AddRecord(10, AisRecord(m, 0, "", "").data(), 84), kIsamOk);
    }
    void ReadMmsi(int32_t mmsi) {
        // Makes the record with this MMSI current and leaves its bytes in the shared buffer.
        Bytes key = Stored(12, IntKey(mmsi));
        ASSERT_EQ(isam.GetEqual(12, key.data(), key.size(), record, sizeof record), kIsamOk);
    }
    uint8_t record[84];
};

TEST_F(WalkAfterChangeTest, StepsGoOnFromADeletedRecord) {
    ReadMmsi(30);
    ASSERT_EQ(isam.DeleteRecord(10), kIsamOk);
    // A deleted record can be neither deleted again nor rewritten, but its key and position are
    // still remembered for stepping.
    EXPECT_EQ(isam.DeleteRecord(10), kIsamNoCurrentRecord);
    EXPECT_EQ(isam.RewriteRecord(10, record, sizeof record), kIsamNoCurrentRecord);
    // Steps back from the remembered key 30, which is no longer in the index.
    ASSERT_EQ(isam.GetPrevious(12, record, sizeof record), kIsamOk);
    EXPECT_EQ(MmsiOf(record), 20);

    ReadMmsi(20);
    ASSERT_EQ(isam.DeleteRecord(10), kIsamOk);
    ASSERT_EQ(isam.GetNext(12, record, sizeof record), kIsamOk);
    // From the deleted 20 the next record is 40, as 30 went earlier in the test.
    EXPECT_EQ(MmsiOf(record), 40);
    EXPECT_EQ(WalkMmsi(isam, 12), (std::vector<int32_t>{10, 40, 50}));
}

TEST_F(WalkAfterChangeTest, StepsGoOnFromTheNewKeyOfARewrittenRecord) {
    ReadMmsi(20);
    ASSERT_EQ(isam.RewriteRecord(10, AisRecord(45, 0, "", "").data(), 84), kIsamOk);
    ASSERT_EQ(isam.GetNext(12, record, sizeof record), kIsamOk);
    // The step starts from the new key 45. Had the old key 20 been kept as the place, it would
    // return 30.
    EXPECT_EQ(MmsiOf(record), 50);
    ReadMmsi(45);
    ASSERT_EQ(isam.GetPrevious(12, record, sizeof record), kIsamOk);
    EXPECT_EQ(MmsiOf(record), 40);
    EXPECT_EQ(WalkMmsi(isam, 12), (std::vector<int32_t>{10, 30, 40, 45, 50}));
}

TEST_F(WalkAfterChangeTest, AddedRecordBecomesCurrent) {
    ASSERT_EQ(isam.AddRecord(10, AisRecord(35, 0, "", "").data(), 84), kIsamOk);
    // No keyed read came before this. The place is that of the new record 35, between 30 and 40,
    // and no longer that of 50, added last in the set-up.
    ASSERT_EQ(isam.GetNext(12, record, sizeof record), kIsamOk);
    EXPECT_EQ(MmsiOf(record), 40);
}

// ---- unique keys ----

TEST_F(IsamFixture, AddClashingOnOneUniqueKeyWritesNothing) {
    Create(AisInfoDef(folder.path()));
    ASSERT_EQ(isam.AddRecord(10, AisRecord(111, 5, "CALL1", "FIRST").data(), 84), kIsamOk);
    // Same MMSI, everything else new: no trace of it under name, IMO or call sign.
    EXPECT_EQ(isam.AddRecord(10, AisRecord(111, 6, "CALL2", "SECOND").data(), 84), kIsamDuplicateKey);
    Bytes name = Stored(11, TextKey("SECOND", 12));
    Bytes imo = Stored(13, IntKey(6));
    Bytes call = Stored(14, TextKey("CALL2", 8));
    // The clash is on the MMSI key alone, but the record and all its keys are stored together or
    // not at all.
    EXPECT_EQ(isam.KeyExists(11, name.data(), name.size()), 0);
    EXPECT_EQ(isam.KeyExists(13, imo.data(), imo.size()), 0);
    EXPECT_EQ(isam.KeyExists(14, call.data(), call.size()), 0);
    // A KeyExists result of 0 can also mean a failure, so the walk confirms that the first record
    // is the only one in the file.
    EXPECT_EQ(WalkMmsi(isam, 11), (std::vector<int32_t>{111}));
}

TEST_F(IsamFixture, RewriteClashingOnAUniqueKeyKeepsTheRecord) {
    Create(AisInfoDef(folder.path()));
    ASSERT_EQ(isam.AddRecord(10, AisRecord(1, 0, "", "ONE").data(), 84), kIsamOk);
    ASSERT_EQ(isam.AddRecord(10, AisRecord(2, 0, "", "TWO").data(), 84), kIsamOk);
    // The current record is 2, the last one added. Giving it MMSI 1 would put two records under
    // one unique key.
    EXPECT_EQ(isam.RewriteRecord(10, AisRecord(1, 0, "", "CHANGED").data(), 84), kIsamDuplicateKey);
    uint8_t record[84];
    Bytes key = Stored(12, IntKey(2));
    ASSERT_EQ(isam.GetEqual(12, key.data(), key.size(), record, sizeof record), kIsamOk);
    EXPECT_EQ(NameOf(record), "TWO");
    // Still current: a rewrite that fits goes through.
    EXPECT_EQ(isam.RewriteRecord(10, AisRecord(2, 0, "", "TWO B").data(), 84), kIsamOk);
}

TEST_F(IsamFixture, KeyExistsGivesThePositionAndLeavesTheCurrentRecord) {
    Create(AisInfoDef(folder.path()));
    ASSERT_EQ(isam.AddRecord(10, AisRecord(1, 0, "", "").data(), 84), kIsamOk);
    ASSERT_EQ(isam.AddRecord(10, AisRecord(2, 0, "", "").data(), 84), kIsamOk);
    Bytes one = Stored(12, IntKey(1));
    Bytes three = Stored(12, IntKey(3));
    // Positions start above 0, which leaves 0 free to mean that nothing was found.
    EXPECT_GT(isam.KeyExists(12, one.data(), one.size()), 0);
    EXPECT_EQ(isam.KeyExists(12, three.data(), three.size()), 0);
    uint8_t record[84];
    // Had the lookup of 1 made that record current, there would be nothing before it and this step
    // would fail.
    ASSERT_EQ(isam.GetPrevious(12, record, sizeof record), kIsamOk);  // from 2, the last add
    EXPECT_EQ(MmsiOf(record), 1);
}

// ---- variable-length records ----

TEST_F(IsamFixture, VariableRecordsReadTheirFixedPartByKeyAndTheWholeOnDemand) {
    Create(InfoDef(folder.path()));
    const Bytes note = InfoRecord(1000, 0, "a note of some length");
    ASSERT_EQ(isam.AddVRecord(6, note.data(), note.size()), kIsamOk);
    // The length 9 is the 8-byte fixed part plus one byte of text.
    ASSERT_EQ(isam.AddVRecord(6, InfoRecord(1000, 1, "x").data(), 9), kIsamOk);

    uint8_t fixed[16];
    // The buffer is larger than the fixed part, so the byte after it shows whether the keyed read
    // copied more than 8 bytes.
    std::memset(fixed, 0xCC, sizeof fixed);
    Bytes key = Stored(7, IdSeqKey(1000, 0));
    ASSERT_EQ(isam.GetEqual(7, key.data(), key.size(), fixed, 8), kIsamOk);
    EXPECT_TRUE(std::equal(fixed, fixed + 8, note.begin()));
    EXPECT_EQ(fixed[8], 0xCC);
    // The whole length comes from the record that the keyed read made current, so the read has to
    // come first.
    EXPECT_EQ(isam.GetVLength(6), static_cast<long>(note.size()));
    Bytes whole(note.size());
    ASSERT_EQ(isam.ReadVData(6, whole.data(), whole.size()), kIsamOk);
    EXPECT_EQ(whole, note);
    // A smaller buffer takes the beginning only.
    Bytes part(10, 0xEE);
    // Cutting the record is no error: the call returns 0 with the fixed part and the first 2 bytes
    // of text.
    ASSERT_EQ(isam.ReadVData(6, part.data(), 10), kIsamOk);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), note.begin()));

    const Bytes longer = InfoRecord(1000, 0, std::string(5000, 'z'));
    // A rewrite may change the length. The record keeps its key and grows to 8 + 5000 = 5008
    // bytes.
    ASSERT_EQ(isam.RewriteVRecord(6, longer.data(), longer.size()), kIsamOk);
    EXPECT_EQ(isam.GetVLength(6), 5008);
    // The key (1000, 1) is taken by the second record. The length is again 8 plus the text, here 3
    // bytes.
    EXPECT_EQ(isam.AddVRecord(6, InfoRecord(1000, 1, "dup").data(), 11), kIsamDuplicateKey);
    EXPECT_EQ(isam.AddVRecord(6, note.data(), 7), kIsamBadRecordLength);  // shorter than the fixed part
    EXPECT_EQ(isam.AddRecord(6, note.data(), note.size()), kIsamWrongFileKind);
}

TEST_F(IsamFixture, MessageListWalksBackwardsDeletingOldOnes) {
    // The message list: newest first from the last record before a key, deleting the old ones.
    Create(InfoDef(folder.path()));
    Create(PointDef(folder.path()));
    auto add = [&](int32_t time, const std::string& text) {
        const Bytes r = InfoRecord(time, 0, text);
        ASSERT_EQ(isam.AddVRecord(6, r.data(), r.size()), kIsamOk);
    };
    for (int32_t t : {100, 200, 300, 400, 500}) add(t, "msg " + std::to_string(t));
    // This one lies after the key 600 that the walk starts from, so it must not be listed.
    add(900, "later");

    Bytes key = IdSeqKey(600, 0);
    // Key 5 can be used here only because its file set was created above. Both keys are a 4-byte
    // id and a 2-byte sequence, so the stored form is the same.
    ASSERT_EQ(isam.TransformKey(5, key.data(), key.size()), kIsamOk);  // same layout as key 7
    uint8_t fixed[8];
    std::vector<std::string> listed;
    for (int rc = isam.GetLess(7, key.data(), key.size(), fixed, 8); rc == kIsamOk;
         rc = isam.GetPrevious(7, fixed, 8)) {
        // The length and the text are read before the delete below, as both need a current record.
        Bytes whole(static_cast<size_t>(isam.GetVLength(6)));
        ASSERT_EQ(isam.ReadVData(6, whole.data(), whole.size()), kIsamOk);
        listed.emplace_back(whole.begin() + 8, whole.end());
        // The time lies at offset 2 of the fixed part. Messages 200 and 100 are listed first and
        // then deleted, and the walk goes on from the key of the deleted record.
        if (GetLeSigned(fixed + 2, 4) < 300) {
            ASSERT_EQ(isam.DeleteVRecord(6), kIsamOk);
        }
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"msg 500", "msg 400", "msg 300", "msg 200", "msg 100"}));
    uint8_t first[8];
    ASSERT_EQ(isam.GetFirst(7, first, 8), kIsamOk);
    // Deleting while walking removed just the two old messages, so the file now begins with 300.
    EXPECT_EQ(GetLeSigned(first + 2, 4), 300);
}

// ---- bounds ----

TEST_F(IsamFixture, ShortBuffersAreRefusedNotOverrun) {
    Create(AisInfoDef(folder.path()));
    ASSERT_EQ(isam.AddRecord(10, AisRecord(1, 0, "", "").data(), 84), kIsamOk);
    // Heap blocks of exactly the short size, so a read past them would show under the sanitizer.
    std::vector<uint8_t> shortKey(3, 0x80);
    // One byte less than the 84-byte record; the key value above is one byte short of its 4.
    std::vector<uint8_t> shortRecord(83, 0x5A);
    Bytes key = Stored(12, IntKey(1));
    uint8_t record[84];
    EXPECT_EQ(isam.TransformKey(12, shortKey.data(), shortKey.size()), kIsamBufferTooSmall);
    EXPECT_EQ(isam.GetEqual(12, shortKey.data(), shortKey.size(), record, sizeof record), kIsamBufferTooSmall);
    EXPECT_EQ(isam.KeyExists(12, shortKey.data(), shortKey.size()), 0);
    // KeyExists returns 0 for a failure too, so the reason has to be asked for before another call
    // replaces it.
    EXPECT_EQ(isam.LastError(), kIsamBufferTooSmall);
    EXPECT_EQ(isam.GetEqual(12, key.data(), key.size(), shortRecord.data(), shortRecord.size()), kIsamBufferTooSmall);
    // The key value was valid and the record exists, so the refusal came from the buffer's size,
    // with nothing copied in part.
    EXPECT_TRUE(std::all_of(shortRecord.begin(), shortRecord.end(), [](uint8_t b) { return b == 0x5A; }));
    EXPECT_EQ(isam.AddRecord(10, shortRecord.data(), shortRecord.size()), kIsamBufferTooSmall);
    // A null value is reported as a bad parameter even though the size given with it is right.
    EXPECT_EQ(isam.GetEqual(12, nullptr, 4, record, sizeof record), kIsamBadParameter);
}

struct NumberCase {
    const char* what;
    int number;
    int expected;
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << Label(c.what); }
};

class NumberCheckTest : public IsamFixture, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberCheckTest, KeyAndFileNumbersAreChecked) {
    Create(AisInfoDef(folder.path()));
    uint8_t record[84] = {};
    EXPECT_EQ(isam.GetFirst(GetParam().number, record, sizeof record), GetParam().expected) << GetParam().what;
}

// The checks run from the number's range, to whether an open file set uses it, to whether it is a
// key. Number 10 passes the first two, being the open data file, and fails only the last.
INSTANTIATE_TEST_SUITE_P(Numbers, NumberCheckTest,
                         ::testing::Values(NumberCase{"negative", -1, kIsamBadFileNumber},
                                           NumberCase{"beyond the files started", 15, kIsamBadFileNumber},
                                           NumberCase{"nothing open there", 3, kIsamNotOpen},
                                           NumberCase{"a data file, not a key", 10, kIsamBadKeyNumber}));

TEST(IsamLibraryState, CallsBeforeStartOrAfterCloseAreRefused) {
    // An instance of its own is used and not the fixture's, so that the state before InitISAM can
    // be seen.
    IsamLibrary isam;
    uint8_t record[84];
    EXPECT_EQ(isam.GetFirst(12, record, sizeof record), kIsamNotInitialised);
    TempFolder folder;
    EXPECT_EQ(isam.CreateFileSet(AisInfoDef(folder.path())), kIsamNotInitialised);
    // The refusal has to come before the disk is touched, so no store may be left behind.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "aisinfo.db"));
    ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);
    ASSERT_EQ(isam.CreateFileSet(AisInfoDef(folder.path())), kIsamOk);
    ASSERT_EQ(isam.CloseISAM(), kIsamOk);
    // CloseISAM also closes the file set that was left open, and the library then answers as it
    // did before its start.
    EXPECT_EQ(isam.GetFirst(12, record, sizeof record), kIsamNotInitialised);
    // Zero files would leave no usable number, so the start is refused.
    EXPECT_EQ(isam.InitISAM(18, 0, 8), kIsamBadParameter);
}

}  // namespace
