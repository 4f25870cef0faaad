// The object files of a data folder, the depth-tile file and the vessel file: opened, created,
// rebuilt, set aside when damaged, switched between folders, deleted from the Files panel, and
// what they hold after the program ended, also when it was killed in the middle of writing.
#include "userdata/tests/UserDbTestSupport.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <random>

#include "platform/os/MessageBox.h"
#include "userdata/DepthTile.h"

using namespace userdb_test;

namespace {

// Opens, closes and reopens the user database in a private folder tree and compares the files on
// disk, the records read back and the messages shown. OpenUserDatabase also switches folders, so
// tests call it again without closing first, and close explicitly when they need the files
// released. Damaged or foreign files are planted while the database is closed, either as raw bytes
// or through the same CtreeStd instance the program uses. A MessageBoxRecorder has to exist before
// the call whose messages it collects. Locks and sudden ends need a second process, so those tests
// fork and read the store in the parent.
constexpr unsigned kWarningStyle = 0x30 | 0x2000 | 0x40000;
constexpr unsigned kFatalStyle = 0x10 | 0x1000 | 0x40000;

// A file that can't be opened gives an empty vector, so a comparison with saved content also fails
// when the file is gone.
std::vector<char> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void WriteRandomBytes(const fs::path& path, size_t size, unsigned seed)
{
    // A fixed seed makes the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(random()));
}

class ObjectFiles : public UserDbFolder {
protected:
    // An object of each kind with its points and a note, stored in the open folder.
    void StoreSample(int32_t base)
    {
        // The latitude includes `base`, so samples with different bases do not meet on one
        // position key.
        TObjectIdRecord route = MakeObject(otRoute, base, 3000000 + base, 600000, ocBlue, "Sample");
        ASSERT_EQ(AddObjectRecord(route), kIsamOk);
        for (uint16_t s = 1; s <= 3; ++s) AddPoint(base, s, 3000000 + s * 100, 600000 + s * 100);
        // Point number 0 attaches the note to the object itself and not to one of its points 1 to
        // 3.
        ASSERT_TRUE(AddNote(base, 0, "a note"));
    }
};

}  // namespace

TEST_F(ObjectFiles, AnEmptyFolderGetsEveryFileCreatedWithoutAMessage)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(OpenUserDatabase(1));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(OpenDataFolder, 1);
    // The files are released before the folders are listed. The sets are compared whole, so a
    // stray extra file fails the test just as a missing one does.
    CloseUserDatabase();
    EXPECT_EQ(Listing(DataAFolder), (std::set<std::string>{"id.db", "point.db", "info.db"}));
    EXPECT_EQ(Listing(program / "Data_A"), (std::set<std::string>{"seadpt.db"}));
    EXPECT_EQ(Listing(ReplayFolder), (std::set<std::string>{"aisinfo.db"}));
}

struct FolderCase {
    int folder;
    const char* objects;  // the data folder's name below Objects
    const char* depths;   // below the program folder
};

TEST_F(ObjectFiles, TheDepthFileLiesInDataFOnlyForFolderFWhateverTheConfiguredFolders)
{
    // Folders A, C and E share the depth file in Data_A; F alone has its own.
    const FolderCase cases[] = {{1, "A", "Data_A"}, {3, "C", "Data_A"}, {5, "E", "Data_A"}, {6, "F", "Data_F"}};
    for (const FolderCase& c : cases) {
        ASSERT_TRUE(OpenUserDatabase(c.folder)) << c.folder;
        EXPECT_EQ(UserFilePaths[ufId], root / "Objects" / c.objects / "id") << c.folder;
        EXPECT_EQ(UserFilePaths[ufSeadpt], program / c.depths / "seadpt") << c.folder;
        EXPECT_TRUE(fs::exists(root / "Objects" / c.objects / "point.db")) << c.folder;
        EXPECT_TRUE(fs::exists(program / c.depths / "seadpt.db")) << c.folder;
    }
    // The folder for F's objects and the program's Data_F are different places, and the depth file
    // must go to the latter.
    EXPECT_FALSE(fs::exists(DataFFolder / "seadpt.db"));
}

TEST_F(ObjectFiles, SwitchingFoldersShowsEachFoldersOwnObjects)
{
    ASSERT_TRUE(OpenUserDatabase(2));
    StoreSample(7);
    // Opened straight over folder 2. The sample stored there must not show here, and must be back
    // when folder 2 is opened again.
    ASSERT_TRUE(OpenUserDatabase(4));
    EXPECT_TRUE(AllObjects().empty());
    StoreSample(8);
    ASSERT_TRUE(OpenUserDatabase(2));
    const auto objects = AllObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].Id, 7);
    EXPECT_EQ(PointsOf(7).size(), 3u);
    EXPECT_EQ(ReadObjectNote(7, 0).value_or("<none>"), "a note");
}

TEST_F(ObjectFiles, KeysOfAnotherLayoutAreRebuiltQuietlyAndTheObjectsKept)
{
    // An Id file whose id key is missing, as an index file lost beside its data file would leave it.
    IsamFileSetDef older = UserFileDefinitions[ufId][0];
    older.fileName = DataAFolder / "id";
    // The id key is the last index of the definition, so dropping it leaves a file with sound
    // records but one key too few.
    older.indexes.pop_back();
    ASSERT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
    ASSERT_EQ(CtreeStd().CreateFileSet(older), kIsamOk);
    const TObjectIdBytes bytes = EncodeObjectIdRecord(MakeObject(otSymbol, 20001, 100, 200));
    ASSERT_EQ(CtreeStd().AddRecord(kIdDataFile, bytes.data(), bytes.size()), kIsamOk);
    // The program opens its files through this same library instance, so the test's session has to
    // end before OpenUserDatabase starts its own.
    CtreeStd().CloseISAM();

    MessageBoxRecorder boxes;
    ASSERT_TRUE(OpenUserDatabase(1));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Listing(DataAFolder).count("id.db.bad"), 0u);
    // The id key is there again: the symbol's id is taken.
    EXPECT_EQ(NewObjectId(irSymbol), 20002);
}

struct DamagedCase {
    TUserFileSet set;
    const char* section;
    const char* file;  // below root
};

TEST_F(ObjectFiles, ADamagedFileIsSetAsideAndCreatedAnewAndTheUserIsTold)
{
    const DamagedCase cases[] = {{ufId, "id Renew", "Objects/A/id.db"},
                                 {ufPoint, "point Renew", "Objects/A/point.db"},
                                 {ufInfo, "info Renew", "Objects/A/info.db"},
                                 {ufSeadpt, "seabed Renew", "Program/Data_A/seadpt.db"}};
    for (const DamagedCase& c : cases) {
        // Opening and closing first leaves a complete, valid set, so the file overwritten next is
        // the only damaged one.
        ASSERT_TRUE(OpenUserDatabase(1));
        CloseUserDatabase();
        const fs::path file = root / c.file;
        WriteRandomBytes(file, 9000, static_cast<unsigned>(c.set));
        // Taken before the reopening, to prove later that the file was put aside byte for byte.
        const std::vector<char> damaged = ReadBytes(file);
        MessageBoxRecorder boxes;

        ASSERT_TRUE(OpenUserDatabase(1)) << c.section;
        // Damage is a warning: the file is replaced and the program goes on, unlike a locked file,
        // which is fatal.
        EXPECT_EQ(FatalError, 0) << c.section;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.section;
        EXPECT_EQ(boxes.boxes[0].caption, c.section);
        EXPECT_EQ(boxes.boxes[0].style, kWarningStyle);
        EXPECT_EQ(boxes.boxes[0].text, ShippedText(c.section, kIsamFileDamaged));
        EXPECT_NE(boxes.boxes[0].text.find(".bad"), std::string::npos) << "the text says where the file went";
        fs::path aside = file;
        aside += ".bad";
        EXPECT_EQ(ReadBytes(aside), damaged) << c.section << ": kept as it was";
        fs::remove(aside);
    }
}

TEST_F(ObjectFiles, AnIdFileOfAnotherRecordLayoutIsSetAsideNotOpened)
{
    IsamFileSetDef other = UserFileDefinitions[ufId][0];
    other.fileName = DataAFolder / "id";
    // Only the record length differs from the real definition. The file is intact, so the message
    // carries the mismatch reason instead of the damage text, though the caption is the same.
    other.recordLength = 60;  // another program's object record
    ASSERT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
    ASSERT_EQ(CtreeStd().CreateFileSet(other), kIsamOk);
    CtreeStd().CloseISAM();

    MessageBoxRecorder boxes;
    ASSERT_TRUE(OpenUserDatabase(1));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "id Renew");
    EXPECT_EQ(boxes.boxes[0].text, ShippedText("id Renew", kIsamDefinitionMismatch));
    EXPECT_TRUE(fs::exists(DataAFolder / "id.db.bad"));
}

TEST_F(ObjectFiles, SharingChosenOtherwiseThanAtCreationIsNoModeMismatch)
{
    ShareData[0] = 1;
    ASSERT_TRUE(OpenUserDatabase(1));
    StoreSample(3);
    // The choice takes effect at the next open, which then meets a file created under the other
    // setting.
    ShareData[0] = 0;
    MessageBoxRecorder boxes;
    ASSERT_TRUE(OpenUserDatabase(1));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(FatalError, 0);
    EXPECT_EQ(CtreeStd().GetFileMode(kIdDataFile, kIsamInfoFileMode), 0x42);
    EXPECT_EQ(AllObjects().size(), 1u);
}

TEST_F(ObjectFiles, AnObjectFileHeldByAnotherProgramIsFatalAndUntouched)
{
    ASSERT_TRUE(OpenUserDatabase(1));
    StoreSample(5);
    CloseUserDatabase();
    // Read after the close, so the bytes compared at the end are those of a file at rest.
    const std::vector<char> before = ReadBytes(DataAFolder / "id.db");

    // `ready` carries the child's open result to the parent, and `release` keeps the child alive,
    // holding the file, until the parent is done.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        // A library object of its own, so the child behaves like a separate program and does not
        // use the state inherited from CtreeStd.
        IsamLibrary other;
        IsamFileSetDef def = UserFileDefinitions[ufId][0];
        def.fileName = DataAFolder / "id";
        const char result = static_cast<char>(other.InitISAM(18, 15, 8) == kIsamOk ? other.OpenFileSet(def) : -1);
        if (::write(ready[1], &result, 1) != 1) ::_exit(1);
        char ignored;
        // Blocks until the parent closes its writing end, when read returns 0. This works because
        // the child closed its own copy of that end; otherwise the end of the pipe would never
        // come.
        while (::read(release[0], &ignored, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char opened = -1;
    // Waits until the child has tried to open the file, so the parent can't get there first. A
    // child that died early gives 0 bytes and stops the test here.
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, kIsamOk);

    MessageBoxRecorder boxes;
    // Not a fatal assertion: the child still has to be released and waited for below, whatever the
    // result.
    EXPECT_FALSE(OpenUserDatabase(1));
    ::close(release[1]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(FatalError, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "id ReOpen");
    EXPECT_EQ(boxes.boxes[0].style, kFatalStyle);
    EXPECT_EQ(boxes.boxes[0].text, ShippedText("id ReOpen", kIsamFileLocked));
    EXPECT_EQ(ReadBytes(DataAFolder / "id.db"), before);
    EXPECT_EQ(Listing(DataAFolder).count("id.db.bad"), 0u);
}

TEST_F(ObjectFiles, DeleteAllRemovesFolderFsObjectsOnlyAndReopensTheSelectedFolder)
{
    ASSERT_TRUE(OpenUserDatabase(6));
    StoreSample(11);
    ASSERT_TRUE(OpenUserDatabase(1));
    StoreSample(12);
    // A file set aside earlier is not an object file of the folder and must survive the deletion.
    std::ofstream(DataFFolder / "point.db.bad") << "set aside earlier";

    MessageBoxRecorder boxes;
    ASSERT_TRUE(DeleteAllObjectFiles());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Listing(DataFFolder), (std::set<std::string>{"point.db.bad"}));
    EXPECT_TRUE(fs::exists(program / "Data_F" / "seadpt.db")) << "the stored depths are not object files";
    const auto objects = AllObjects();
    ASSERT_EQ(objects.size(), 1u) << "folder A is open again, unchanged";
    EXPECT_EQ(objects[0].Id, 12);
}

TEST_F(ObjectFiles, DeleteAllWhileFolderFIsSelectedLeavesItEmptyAndOpen)
{
    ASSERT_TRUE(OpenUserDatabase(6));
    StoreSample(11);
    ASSERT_TRUE(DeleteAllObjectFiles());
    EXPECT_TRUE(AllObjects().empty());
    EXPECT_TRUE(PointsOf(11).empty());
    // Storing again shows that the files were created anew and accept records, where an empty
    // listing alone would not.
    StoreSample(13);
    EXPECT_EQ(AllObjects().size(), 1u);
}

TEST_F(ObjectFiles, AisTextMessagesGoToTheOpenFoldersNoteFile)
{
    ASSERT_TRUE(OpenUserDatabase(3));
    ASSERT_TRUE(AddNote(1700000000, 0, "safety message"));
    // Opening the folder again makes the check read the note from the file it was written to.
    ASSERT_TRUE(OpenUserDatabase(3));
    EXPECT_EQ(ReadObjectNote(1700000000, 0).value_or("<none>"), "safety message");
    ASSERT_TRUE(OpenAisVesselFile()) << "already open: nothing to do";
}

// ---- what survives the program ----

namespace {

// Runs `body` in a child process and returns its exit status.
template <typename Body>
int InChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(::testing::Test::HasFailure() ? 2 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

}  // namespace

TEST_F(ObjectFiles, EveryRecordWrittenByOneRunIsReadByTheNext)
{
    // Exit codes 3, 4 and 5 tell which step failed: opening, adding an object or adding a note.
    const int status = InChild([] {
        if (!OpenUserDatabase(2)) ::_exit(3);
        for (int32_t i = 0; i < 20; ++i) {
            TObjectIdRecord r = MakeObject(otLine, 10001 + i, 3000000 + i * 1000, 500000, ocGreen, "Line");
            if (AddObjectRecord(r) != kIsamOk) ::_exit(4);
            // The sequence also goes into the first word and the offset of the place, so a point
            // read back under the wrong number is noticed.
            for (uint16_t s = 1; s <= 30; ++s) AddPoint(r.Id, s, r.Lat + s, r.Lon + s, {s, 0, 0, 0, 0, 0, 0, 0, 0});
            if (!AddNote(r.Id, 0, "note " + std::to_string(i))) ::_exit(5);
        }
        ::_exit(0);  // no close: the end of the process is what closes the files
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    MessageBoxRecorder boxes;
    ASSERT_TRUE(OpenUserDatabase(2));
    EXPECT_TRUE(boxes.boxes.empty());
    const auto objects = AllObjects();
    ASSERT_EQ(objects.size(), 20u);
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(objects[static_cast<size_t>(i)].Id, 10001 + i);
        const auto points = PointsOf(10001 + i);
        ASSERT_EQ(points.size(), 30u);
        // Index 29 is point 30, whose first word was written as 30.
        EXPECT_EQ(points[29].Words[pwSpeed], 30);
        EXPECT_EQ(points[29].Lat, objects[static_cast<size_t>(i)].Lat + 30);
        EXPECT_EQ(ReadObjectNote(10001 + i, 0).value_or(""), "note " + std::to_string(i));
    }
}

TEST_F(ObjectFiles, AKillWhileRecordingLeavesEveryCommittedPoint)
{
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (!OpenUserDatabase(1) || !StartTrackRecording({deg2nrm(5.0), deg2nrm(58.0)}, 1000)) ::_exit(3);
        // The loop has no end of its own; the parent's kill interrupts it at an arbitrary moment,
        // possibly in the middle of a write.
        for (int i = 0;; ++i) {
            RecordTrackPoint({{deg2nrm(5.0 + i * 1e-4), deg2nrm(58.0)}, static_cast<uint32_t>(1000 + i), 6.5, 90.0, 8.0, 12.5});
            const int32_t written = RecordingSequence;  // the point is on disk once the call returned
            if (::write(report[1], &written, sizeof written) != sizeof written) ::_exit(4);
        }
    }
    ::close(report[1]);
    int32_t committed = 0;
    // Stops after sequence 150 was reported, or when read returns 0 because the child ended early;
    // the assertion below then catches the shortfall.
    while (committed < 150 && ::read(report[0], &committed, sizeof committed) == sizeof committed) {
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(report[0]);
    ASSERT_GE(committed, 150);

    MessageBoxRecorder boxes;
    ASSERT_TRUE(OpenUserDatabase(1));
    EXPECT_TRUE(boxes.boxes.empty()) << "the store is readable as it is";
    const auto objects = AllObjects();
    ASSERT_EQ(objects.size(), 1u);
    const auto points = PointsOf(objects[0].Id);
    // The child may have stored further points between its last report read here and the kill, so
    // more than the committed number is fine but fewer is a loss.
    ASSERT_GE(points.size(), static_cast<size_t>(committed));
    for (size_t i = 0; i < points.size(); ++i) {
        ASSERT_EQ(points[i].Sequence, i) << "own-track points are numbered from 0, in order";
        // Speed 6.5 and depth 12.5 are stored in tenths, as 65 and 125. Checking them for each
        // point also finds one that was written in part.
        EXPECT_EQ(points[i].Words[pwSpeed], 65);
        EXPECT_EQ(points[i].Words[pwDepth], 125);
    }
}
