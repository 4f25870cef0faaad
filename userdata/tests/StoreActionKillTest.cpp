// The user actions that write many records at once, killed at any moment: the object files are left
// before or after each action, never in between (no track without all its points, no points without
// their object). Each case runs the action without end in a child process, which is killed at a
// different moment each round; the parent then opens the files and looks.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "navinput/TargetTable.h"
#include "platform/isam/tests/KilledChild.h"
#include "platform/os/MessageBox.h"
#include "platform/zip/ZipArchive.h"
#include "userdata/Backup.h"
#include "userdata/BackupRecords.h"
#include "userdata/tests/UserDbTestSupport.h"

using namespace userdb_test;

namespace {

void FillRing()
{
    for (int i = 0; i < kCurrentTrackRingSize; ++i) {
        TCurrentTrackPoint& p = SetupImage.CurrentTrackRing[i];
        p.Longitude = 10.0 + i * 0.001;
        p.Latitude = 60.0;
        p.Position = {deg2nrm(p.Longitude), deg2nrm(p.Latitude)};
        p.Time = 5000 + static_cast<uint32_t>(i);
    }
    SetupImage.Params.CurrentTrackNext = 0;
}

void FillTrails(int targets)
{
    for (int t = 0; t < targets; ++t) {
        TTargetRecord& target = TargetTable[static_cast<size_t>(t)];
        target.TargetId = 100 + t;
        target.Colour = 2;
        target.TrailCount = kTrailLength;
        for (int k = 0; k < kTrailLength; ++k)
            target.TrailPos[static_cast<size_t>(k)] = {deg2nrm(10.0 + t * 0.01 + k * 1e-4), deg2nrm(60.0)};
    }
}

struct KillCase {
    const char* name;
    std::function<void()> action;  // one run of the user action, repeated by the child
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const KillCase kKillCases[] = {
    {"save the current track", [] {
         FillRing();
         SaveCurrentTrack(7000);
     }},
    {"delete a long track", [] {
         FillRing();
         if (SaveCurrentTrack(7000)) DeleteObject(otTrack, PickedObjectRecord.Id);
     }},
    {"save all target trails", [] {
         FillTrails(4);
         SaveAllTargetTracks(7000);
     }},
};

class StoreActionKill : public UserDbFolder, public ::testing::WithParamInterface<KillCase> {};

// Every stored track holds exactly the points its record counts; no point lacks its object.
void ExpectWholeObjects()
{
    std::map<int32_t, int> points;
    TObjectPointBytes bytes{};
    for (int rc = CtreeStd().GetFirst(kPointKey, bytes.data(), bytes.size()); rc == kIsamOk;
         rc = CtreeStd().GetNext(kPointKey, bytes.data(), bytes.size()))
        ++points[DecodeObjectPointRecord(bytes).ObjectId];
    std::set<int32_t> ids;
    for (const TObjectIdRecord& o : AllObjects()) {
        ids.insert(o.Id);
        EXPECT_EQ(points[o.Id], o.PointCount) << "track " << o.Id;
    }
    for (const auto& [id, count] : points)
        EXPECT_TRUE(ids.count(id)) << count << " points of " << id << " without their object";
}

TEST_P(StoreActionKill, LeavesTheFilesBeforeOrAfterTheAction)
{
    const KillCase& c = GetParam();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(killtest::RunAndKill([] { return OpenUserDatabase(1); }, c.action,
                                         std::chrono::milliseconds(3 + 23 * round)));
        ASSERT_TRUE(OpenUserDatabase(1));
        ExpectWholeObjects();
        CloseUserDatabase();
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, StoreActionKill, ::testing::ValuesIn(kKillCases),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A restore of 20 tracks of 200 points killed at any moment leaves no track cut short, and the
// restore run again brings every track whole.
class RestoreKill : public UserDbFolder {};

TEST_F(RestoreKill, ARestoreRunAgainAfterAKillHoldsEveryTrackWhole)
{
    {
        std::FILE* out = std::fopen((root / "member.dat").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        for (int t = 0; t < 20; ++t) {
            TObjectBlock block;
            block.object = MakeObject(otTrack, 1001 + t, 35400000 + t * 1000, 6400000, 3, "Leg");
            for (int k = 1; k <= 200; ++k) {
                TObjectPointRecord p;
                p.ObjectId = block.object.Id;
                p.Sequence = static_cast<uint16_t>(k);
                p.Lat = block.object.Lat + k;
                p.Lon = block.object.Lon;
                block.points.push_back(p);
            }
            block.object.PointCount = 200;
            const std::vector<uint8_t> bytes = EncodeObjectBlock(block);
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        }
        std::fclose(out);
    }
    ASSERT_EQ(ZipPackFile(root / "tracks.zip", root / "member.dat", "marvv.dat", SecretText()), ZipResult::Ok);
    TBackupRun run;
    run.file = root / "tracks.zip";
    run.tracks = true;
    auto restoreIntoEmptyFolder = [&] {
        if (!OpenUserDatabase(1)) _exit(3);
        RunBackupTransfer(run);
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Emptied here, not in the child: a kill inside the emptying would leave half of an old
        // store beside nothing, which no restore makes.
        CloseUserDatabase();
        for (const auto& entry : fs::directory_iterator(DataAFolder)) fs::remove(entry.path());
        ASSERT_TRUE(killtest::RunAndKill(
            [] {
                SetMessageBoxPresenter([](const MessageBoxRequest&) { return IDOK; });
                return true;
            },
            restoreIntoEmptyFolder, std::chrono::milliseconds(3 + 19 * round)));

        ASSERT_TRUE(OpenUserDatabase(1));
        ExpectWholeObjects();
        MessageBoxRecorder boxes;
        EXPECT_TRUE(RunBackupTransfer(run));
        const auto tracks = AllObjects();
        EXPECT_EQ(tracks.size(), 20u);
        for (const TObjectIdRecord& t : tracks) EXPECT_EQ(PointsOf(t.Id).size(), 200u) << "track " << t.Id;
        CloseUserDatabase();
    }
}

}  // namespace
