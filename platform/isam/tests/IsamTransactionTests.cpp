// Writes grouped into one transaction: stored together or not at all.
#include "IsamTestSupport.h"

using namespace isamtest;

namespace {

int CountPoints(IsamLibrary& isam) {
    Bytes record(38);
    int count = 0;
    for (int rc = isam.GetFirst(5, record.data(), record.size()); rc == kIsamOk;
         rc = isam.GetNext(5, record.data(), record.size()))
        ++count;
    return count;
}

class IsamTransactionTest : public IsamFixture {
protected:
    void SetUp() override {
        IsamFixture::SetUp();
        Create(PointDef(folder.path()));
        for (int16_t s = 1; s <= 3; ++s) ASSERT_EQ(isam.AddRecord(4, PointRecord(7, s).data(), 38), kIsamOk);
    }
    // Moves (7, 2) to (7, 20) and adds (7, 4) inside a group.
    void MoveAndAdd() {
        Bytes record(38);
        const Bytes key = Stored(5, IdSeqKey(7, 2));
        ASSERT_EQ(isam.GetEqual(5, key.data(), key.size(), record.data(), record.size()), kIsamOk);
        ASSERT_EQ(isam.RewriteRecord(4, PointRecord(7, 20).data(), 38), kIsamOk);
        ASSERT_EQ(isam.AddRecord(4, PointRecord(7, 4).data(), 38), kIsamOk);
    }
    bool Has(int16_t sequence) {
        const Bytes key = Stored(5, IdSeqKey(7, sequence));
        return isam.KeyExists(5, key.data(), key.size()) != 0;
    }
};

TEST_F(IsamTransactionTest, ACommittedGroupIsStoredAndSurvivesAReopen) {
    ASSERT_EQ(isam.BeginTransaction(4), kIsamOk);
    MoveAndAdd();
    EXPECT_TRUE(Has(20));  // the writer reads its own group
    ASSERT_EQ(isam.EndTransaction(4, true), kIsamOk);

    ASSERT_EQ(isam.CloseISAM(), kIsamOk);
    ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);
    ASSERT_EQ(isam.OpenFileSet(PointDef(folder.path())), kIsamOk);
    EXPECT_EQ(CountPoints(isam), 4);
    EXPECT_TRUE(Has(20));
    EXPECT_FALSE(Has(2));
}

TEST_F(IsamTransactionTest, AnAbandonedOrUnfinishedGroupLeavesTheFileAsItWas) {
    for (const bool closeInside : {false, true}) {
        SCOPED_TRACE(closeInside ? "closed inside the group" : "ended without commit");
        ASSERT_EQ(isam.BeginTransaction(4), kIsamOk);
        MoveAndAdd();
        if (closeInside) {
            ASSERT_EQ(isam.CloseISAM(), kIsamOk);
            ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);
            ASSERT_EQ(isam.OpenFileSet(PointDef(folder.path())), kIsamOk);
        } else {
            ASSERT_EQ(isam.EndTransaction(4, false), kIsamOk);
        }
        EXPECT_EQ(CountPoints(isam), 3);
        EXPECT_TRUE(Has(2));
        EXPECT_FALSE(Has(20));
        EXPECT_FALSE(Has(4));
    }
}

TEST_F(IsamTransactionTest, GroupsDoNotNestAndNeedAnOpenFile) {
    EXPECT_EQ(isam.EndTransaction(4, true), kIsamBadParameter);
    ASSERT_EQ(isam.BeginTransaction(4), kIsamOk);
    EXPECT_EQ(isam.BeginTransaction(4), kIsamBadParameter);
    EXPECT_EQ(isam.EndTransaction(4, true), kIsamOk);
    EXPECT_EQ(isam.BeginTransaction(6), kIsamNotOpen);
    EXPECT_EQ(isam.BeginTransaction(5), kIsamBadFileNumber);  // a key, not a data file
}

}  // namespace
