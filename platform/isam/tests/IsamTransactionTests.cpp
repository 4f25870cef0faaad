// Writes grouped into one transaction: stored together or not at all, across files, also when the
// writing program is killed in the middle.
#include "IsamTestSupport.h"
#include "KilledChild.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace isamtest;

namespace {

// Walks the file in the order of `key` and counts the reads that return kIsamOk; any other code
// ends the count, so an empty file gives 0. The record length has to fit the file behind the key:
// 38 for the points (key 5), 84 for the AIS records (key 12).
int CountRecords(IsamLibrary& isam, int key, size_t recordLength) {
    Bytes record(recordLength);
    int count = 0;
    for (int rc = isam.GetFirst(key, record.data(), record.size()); rc == kIsamOk;
         rc = isam.GetNext(key, record.data(), record.size()))
        ++count;
    return count;
}

class IsamTransactionTest : public IsamFixture {
protected:
    // Every test starts from the points (7, 1), (7, 2) and (7, 3) and no notes. The counts of 3
    // and 4 expected below rest on this.
    void SetUp() override {
        IsamFixture::SetUp();
        Create(PointDef(folder.path()));
        Create(InfoDef(folder.path()));
        for (int16_t s = 1; s <= 3; ++s) ASSERT_EQ(isam.AddRecord(4, PointRecord(7, s).data(), 38), kIsamOk);
    }
    // Moves (7, 2) to (7, 20), adds (7, 4) and a note of object 7 inside a group.
    void MoveAndAdd() {
        Bytes record(38);
        const Bytes key = Stored(5, IdSeqKey(7, 2));
        // RewriteRecord gets no key of the record it replaces, so this read has to come first: it
        // makes (7, 2) the record that is rewritten.
        ASSERT_EQ(isam.GetEqual(5, key.data(), key.size(), record.data(), record.size()), kIsamOk);
        ASSERT_EQ(isam.RewriteRecord(4, PointRecord(7, 20).data(), 38), kIsamOk);
        ASSERT_EQ(isam.AddRecord(4, PointRecord(7, 4).data(), 38), kIsamOk);
        // The note goes to the second file, so the group spans two files and both have to follow
        // the same commit or rollback.
        const Bytes note = InfoRecord(7, 0, "moved");
        ASSERT_EQ(isam.AddVRecord(6, note.data(), note.size()), kIsamOk);
    }
    // Looks up the index only and reads no record, so it also shows whether a rewrite removed the
    // old key and entered the new one.
    bool Has(int16_t sequence) {
        const Bytes key = Stored(5, IdSeqKey(7, sequence));
        return isam.KeyExists(5, key.data(), key.size()) != 0;
    }
    bool HasNote() {
        const Bytes key = Stored(7, IdSeqKey(7, 0));
        return isam.KeyExists(7, key.data(), key.size()) != 0;
    }
    // InitISAM comes first because CloseISAM leaves the library uninitialised. Both file sets must
    // be opened again before Has, HasNote or CountRecords can be used.
    void Reopen() {
        ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);
        ASSERT_EQ(isam.OpenFileSet(PointDef(folder.path())), kIsamOk);
        ASSERT_EQ(isam.OpenFileSet(InfoDef(folder.path())), kIsamOk);
    }
};

TEST_F(IsamTransactionTest, ACommittedGroupIsStoredInEveryFileAndSurvivesAReopen) {
    ASSERT_EQ(isam.BeginTransaction(), kIsamOk);
    EXPECT_TRUE(isam.InTransaction());
    MoveAndAdd();
    EXPECT_TRUE(Has(20));  // the writer reads its own group
    EXPECT_TRUE(HasNote());
    ASSERT_EQ(isam.EndTransaction(true), kIsamOk);
    EXPECT_FALSE(isam.InTransaction());

    // Closing and opening again makes the checks below read what reached the files, not what the
    // library still held in memory.
    ASSERT_EQ(isam.CloseISAM(), kIsamOk);
    Reopen();
    // The move keeps the number of points and (7, 4) adds one: 3 + 1 = 4.
    EXPECT_EQ(CountRecords(isam, 5, 38), 4);
    EXPECT_TRUE(Has(20));
    EXPECT_FALSE(Has(2));
    EXPECT_TRUE(HasNote());
}

TEST_F(IsamTransactionTest, AnAbandonedOrUnfinishedGroupLeavesEveryFileAsItWas) {
    // Both passes use the same files. The second one starts from what the first left behind, so an
    // incomplete rollback would also show there, when MoveAndAdd looks for (7, 2) again.
    for (const bool closeInside : {false, true}) {
        SCOPED_TRACE(closeInside ? "closed inside the group" : "ended without commit");
        ASSERT_EQ(isam.BeginTransaction(), kIsamOk);
        MoveAndAdd();
        if (closeInside) {
            // The group is still open here: closing must drop it just as EndTransaction(false)
            // does in the other pass.
            ASSERT_EQ(isam.CloseISAM(), kIsamOk);
            Reopen();
        } else {
            ASSERT_EQ(isam.EndTransaction(false), kIsamOk);
        }
        EXPECT_FALSE(isam.InTransaction());
        // The count alone would not reveal a move that stayed in place, since a rewrite leaves it
        // at 3; the lookups of 2 and 20 cover that.
        EXPECT_EQ(CountRecords(isam, 5, 38), 3);
        EXPECT_TRUE(Has(2));
        EXPECT_FALSE(Has(20));
        EXPECT_FALSE(Has(4));
        EXPECT_FALSE(HasNote());
    }
}

TEST_F(IsamTransactionTest, GroupsDoNotNestAndHoldOffOpening) {
    // No group is open yet, so there is nothing to commit and the call is refused.
    EXPECT_EQ(isam.EndTransaction(true), kIsamBadParameter);
    ASSERT_EQ(isam.BeginTransaction(), kIsamOk);
    EXPECT_EQ(isam.BeginTransaction(), kIsamBadParameter);
    // No file set joins a running group.
    EXPECT_EQ(isam.OpenFileSet(AisInfoDef(folder.path())), kIsamBadParameter);
    EXPECT_EQ(isam.CreateFileSet(AisInfoDef(folder.path())), kIsamBadParameter);
    // The refused calls above must leave the first group running, otherwise this commit would
    // return kIsamBadParameter as the one at the start did.
    EXPECT_EQ(isam.EndTransaction(true), kIsamOk);
    // The same definition is accepted once the group has ended, which shows that the running group
    // was the reason for the refusal.
    EXPECT_EQ(isam.CreateFileSet(AisInfoDef(folder.path())), kIsamOk);
    ASSERT_EQ(isam.CloseISAM(), kIsamOk);
    EXPECT_EQ(isam.BeginTransaction(), kIsamNotInitialised);
}

TEST_F(IsamTransactionTest, SharedAndExclusiveFilesTakePartTogether) {
    // The flag makes this file set differ in sharing from the two that SetUp created; one group
    // then writes to both kinds.
    Create(AisInfoDef(folder.path(), true));
    // The abandoned pass comes first and the second pass adds the same records again. Anything
    // left over from the first would disturb the final counts of 1 and 4.
    for (const bool commit : {false, true}) {
        ASSERT_EQ(isam.BeginTransaction(), kIsamOk);
        ASSERT_EQ(isam.AddRecord(10, AisRecord(1, 0, "", "ONE").data(), 84), kIsamOk);
        ASSERT_EQ(isam.AddRecord(4, PointRecord(8, 1).data(), 38), kIsamOk);
        ASSERT_EQ(isam.EndTransaction(commit), kIsamOk);
        EXPECT_EQ(CountRecords(isam, 12, 84), commit ? 1 : 0);
        EXPECT_EQ(CountRecords(isam, 5, 38), commit ? 4 : 3);
    }
}

// A child stores groups of 200 points and a note per object, one group per object, without end;
// it is killed at a different moment each time. Every object is then whole or absent, in both files.
TEST(IsamTransactionKill, AKilledWriterLeavesEveryGroupWholeOrAbsent) {
    TempFolder folder;
    {
        // The block ends this library object before the first fork, so the child does not inherit
        // an open instance together with its own.
        IsamLibrary isam;
        ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);
        ASSERT_EQ(isam.CreateFileSet(PointDef(folder.path())), kIsamOk);
        ASSERT_EQ(isam.CreateFileSet(InfoDef(folder.path())), kIsamOk);
    }
    constexpr int kPoints = 200;
    int nextId = 1;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Filled by the set-up function, which runs in the forked child. The parent's pointer
        // stays null, and the kill ends the child's library without any destructor or close.
        std::unique_ptr<IsamLibrary> writer;
        // The child counts up its own copy of this variable after the fork. The parent never sees
        // those steps and has to work out the next number from the files.
        int object = nextId;
        const bool started = killtest::RunAndKill(
            [&] {
                writer = std::make_unique<IsamLibrary>();
                return writer->InitISAM(18, 15, 8) == kIsamOk && writer->OpenFileSet(PointDef(folder.path())) == kIsamOk &&
                       writer->OpenFileSet(InfoDef(folder.path())) == kIsamOk;
            },
            [&] {
                writer->BeginTransaction();
                for (int s = 1; s <= kPoints; ++s) writer->AddRecord(4, PointRecord(object, static_cast<int16_t>(s)).data(), 38);
                // The number advances only after the points have used it, so the 200 points and
                // the note of one group carry the same object number.
                const Bytes note = InfoRecord(object++, 0, "whole");
                writer->AddVRecord(6, note.data(), note.size());
                writer->EndTransaction(true);
            },
            std::chrono::milliseconds(5 + 17 * round));
        // From the second round on this also proves that the files left by the previous kill could
        // be opened again by a new writer.
        ASSERT_TRUE(started);

        // RunAndKill has waited for the child's end, so this fresh library is opened only after
        // the writer is gone.
        IsamLibrary isam;
        ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);
        ASSERT_EQ(isam.OpenFileSet(PointDef(folder.path())), kIsamOk);
        ASSERT_EQ(isam.OpenFileSet(InfoDef(folder.path())), kIsamOk);
        std::map<int32_t, int> points;
        uint8_t point[38];
        // The object number is the little-endian 32-bit value at offset 2 of the point record.
        // Counting per number gives 200 for a whole group and less for a torn one.
        for (int rc = isam.GetFirst(5, point, sizeof point); rc == kIsamOk; rc = isam.GetNext(5, point, sizeof point))
            ++points[static_cast<int32_t>(GetLeSigned(point + 2, 4))];
        std::set<int32_t> notes;
        // Eight bytes are enough for the comparison: the object number is again at offset 2, and
        // the note's text is not looked at.
        uint8_t fixed[8];
        for (int rc = isam.GetFirst(7, fixed, sizeof fixed); rc == kIsamOk; rc = isam.GetNext(7, fixed, sizeof fixed))
            notes.insert(static_cast<int32_t>(GetLeSigned(fixed + 2, 4)));
        // The files keep the objects of all earlier rounds, so each round checks those again as
        // well as the new ones.
        for (const auto& [id, count] : points) {
            EXPECT_EQ(count, kPoints) << "object " << id;
            EXPECT_TRUE(notes.count(id)) << "object " << id << " has its points but no note";
        }
        // The opposite direction needs its own loop, because an object with a note and no points
        // has no entry in `points`.
        for (int32_t id : notes) EXPECT_TRUE(points.count(id)) << "object " << id << " has a note but no points";
        // The map is sorted, so its last entry is the highest stored object: after 37 the next
        // writer starts at 38. The number of a group that was lost in the kill is used again.
        nextId = (points.empty() ? 0 : points.rbegin()->first) + 1;
    }
    // With no stored object at all the loops above would check nothing and pass; this makes such a
    // run fail.
    EXPECT_GT(nextId, 1) << "the writer never stored a group";
}

}  // namespace
