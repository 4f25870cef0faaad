// The store files: create, open, rebuild, other programs, damaged files and definitions.
#include "IsamTestSupport.h"

#include <sqlite3.h>

#include <set>

using namespace isamtest;
namespace fs = std::filesystem;

namespace {

// Returns bare names in a set, so a comparison ignores directory order and shows up any extra file
// left beside the store.
std::set<std::string> FolderListing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Any code other than kIsamOk ends the walk, so a read error in the middle shows up as a count
// that is too small.
int CountByWalk(IsamLibrary& isam, int keyNumber, size_t recordLength) {
    Bytes record(recordLength);
    int count = 0;
    for (int rc = isam.GetFirst(keyNumber, record.data(), record.size()); rc == kIsamOk;
         rc = isam.GetNext(keyNumber, record.data(), record.size()))
        ++count;
    return count;
}

// ---- create ----

TEST_F(IsamFixture, CreateNeverOverwritesAStore) {
    const IsamFileSetDef def = AisInfoDef(folder.path());
    Create(def);
    ASSERT_EQ(isam.AddRecord(10, AisRecord(1, 0, "", "KEEP").data(), 84), kIsamOk);
    ASSERT_EQ(isam.CloseISAM(), kIsamOk);
    // The snapshot is taken after CloseISAM, with nothing open on the store, and the library has
    // to be started again before the next call.
    const Bytes before = ReadFileBytes(folder.path() / "aisinfo.db");

    ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);
    EXPECT_EQ(isam.CreateFileSet(def), kIsamFileExists);
    // Compared before OpenFileSet, so that nothing an open might write can be mixed up with the
    // effect of the refused create.
    EXPECT_EQ(ReadFileBytes(folder.path() / "aisinfo.db"), before);
    ASSERT_EQ(isam.OpenFileSet(def), kIsamOk);
    EXPECT_EQ(CountByWalk(isam, 12, 84), 1);
}

TEST_F(IsamFixture, CreateLeavesAForeignFileUnderTheNameAlone) {
    const fs::path path = folder.path() / "aisinfo.db";
    const Bytes text = {'u', 's', 'e', 'r', ' ', 'f', 'i', 'l', 'e'};
    WriteFileBytes(path, text);
    EXPECT_EQ(isam.CreateFileSet(AisInfoDef(folder.path())), kIsamFileExists);
    EXPECT_EQ(ReadFileBytes(path), text);
}

TEST_F(IsamFixture, FileNamesCompareWithoutRegardToCase) {
    IsamFileSetDef upper = AisInfoDef(folder.path());
    upper.fileName = folder.path() / "AisInfo";
    Create(upper);
    ASSERT_EQ(isam.AddRecord(10, AisRecord(1, 0, "", "").data(), 84), kIsamOk);
    ASSERT_EQ(isam.CloseISAM(), kIsamOk);
    ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);

    const IsamFileSetDef lower = AisInfoDef(folder.path());
    // The definition says "aisinfo", yet the path comes back in the spelling already on disk.
    // Create and open then both meet the existing file.
    EXPECT_EQ(IsamStorePath(lower.fileName), folder.path() / "AisInfo.db");
    EXPECT_EQ(isam.CreateFileSet(lower), kIsamFileExists);
    ASSERT_EQ(isam.OpenFileSet(lower), kIsamOk);
    EXPECT_EQ(CountByWalk(isam, 12, 84), 1);
    // A single name proves that no second store in lower case was made next to the first, which a
    // case-sensitive file system would allow.
    EXPECT_EQ(FolderListing(folder.path()), (std::set<std::string>{"AisInfo.db"}));
}

TEST_F(IsamFixture, CreateInAMissingFolderFails) {
    EXPECT_EQ(isam.CreateFileSet(AisInfoDef(folder.path() / "missing")), kIsamCannotCreate);
    // The empty listing shows that the missing folder was not created along the way.
    EXPECT_TRUE(FolderListing(folder.path()).empty());
}

// ---- other processes ----

TEST_F(IsamFixture, RecordsSurviveTheWritingProcess) {
    // The child ends without closing anything: every call must already be on disk.
    const int child = RunInChild([&] {
        IsamLibrary writer;
        // Each stage returns its own exit code (1 set-up, 2 points, 3 notes), so a failed
        // assertion on the child tells which step went wrong.
        if (writer.InitISAM(18, 15, 8) || writer.CreateFileSet(PointDef(folder.path())) ||
            writer.CreateFileSet(InfoDef(folder.path())))
            return 1;
        for (int s = 0; s < 300; ++s)
            if (writer.AddRecord(4, PointRecord(77, static_cast<int16_t>(s), s * 10).data(), 38)) return 2;
        for (int s = 0; s < 5; ++s) {
            // Text lengths run from 100 to 104, so every note has a different total size and the
            // length read back identifies the record.
            const Bytes note = InfoRecord(77, static_cast<int16_t>(s), std::string(100 + s, 'n'));
            if (writer.AddVRecord(6, note.data(), note.size())) return 3;
        }
        return 0;
    });
    ASSERT_EQ(child, 0);

    ASSERT_EQ(isam.OpenFileSet(PointDef(folder.path())), kIsamOk);
    ASSERT_EQ(isam.OpenFileSet(InfoDef(folder.path())), kIsamOk);
    uint8_t point[38];
    int s = 0;
    for (int rc = isam.GetFirst(5, point, sizeof point); rc == kIsamOk; rc = isam.GetNext(5, point, sizeof point), ++s) {
        // All points share id 77, so key 5 must deliver them by sequence as a number. Sequence 256
        // is stored as bytes 00 01 and would come before 1 (01 00) if the raw little-endian bytes
        // were compared.
        EXPECT_EQ(point[6] | point[7] << 8, s);
        EXPECT_EQ(GetLeSigned(point + 8, 4), s * 10);
    }
    // The checks inside the loop pass trivially when the walk stops early, so the total is needed
    // as well.
    EXPECT_EQ(s, 300);
    // Only the 8-byte fixed part is read here, although the whole note is longer. GetVLength then
    // reports the full size of the record just found: 8 fixed bytes plus 104 of text for sequence
    // 4.
    uint8_t fixed[8];
    Bytes key = Stored(7, IdSeqKey(77, 4));
    ASSERT_EQ(isam.GetEqual(7, key.data(), key.size(), fixed, sizeof fixed), kIsamOk);
    EXPECT_EQ(isam.GetVLength(6), 8 + 104);
}

// Tries the open from a separate process with its own library object and hands back the library's
// code as the exit status. That status carries only the low 8 bits, and RunInChild gives -1 if the
// child did not exit normally, or 99 if it threw.
int OpenInChild(const IsamFileSetDef& def) {
    return RunInChild([&] {
        IsamLibrary other;
        other.InitISAM(18, 15, 8);
        return other.OpenFileSet(def);
    });
}

TEST_F(IsamFixture, AnExclusiveFileSetIsRefusedToAnotherProgram) {
    Create(AisInfoDef(folder.path()));
    EXPECT_EQ(OpenInChild(AisInfoDef(folder.path())), kIsamFileLocked);
    // Asking for shared access does not help: the holder's exclusive mode decides.
    EXPECT_EQ(OpenInChild(AisInfoDef(folder.path(), true)), kIsamFileLocked);
    ASSERT_EQ(isam.CloseISAM(), kIsamOk);
    // The same open succeeds once the parent has closed, so the refusals came from the open file
    // set and not from the definition.
    EXPECT_EQ(OpenInChild(AisInfoDef(folder.path())), kIsamOk);
}

TEST_F(IsamFixture, ASharedFileSetServesTwoPrograms) {
    Create(AisInfoDef(folder.path(), true));
    // The parent writes first and keeps the file set open, so the child's add happens while
    // another program is using the store.
    ASSERT_EQ(isam.AddRecord(10, AisRecord(1, 0, "", "MINE").data(), 84), kIsamOk);
    const int child = RunInChild([&] {
        IsamLibrary other;
        other.InitISAM(18, 15, 8);
        // A failed open returns its own code, so it is not hidden behind the result of an add on a
        // file that is not open.
        if (int rc = other.OpenFileSet(AisInfoDef(folder.path(), true))) return rc;
        return other.AddRecord(10, AisRecord(2, 0, "", "THEIRS").data(), 84);
    });
    ASSERT_EQ(child, kIsamOk);
    uint8_t record[84];
    Bytes key = Stored(12, IntKey(2));
    // The parent finds the child's record without reopening, so its view of the store must not be
    // fixed at the time of its own open.
    ASSERT_EQ(isam.GetEqual(12, key.data(), key.size(), record, sizeof record), kIsamOk);
    EXPECT_EQ(NameOf(record), "THEIRS");
    // Writing must still work after another program has changed the store in between.
    EXPECT_EQ(isam.AddRecord(10, AisRecord(3, 0, "", "MINE TOO").data(), 84), kIsamOk);
}

// ---- damaged files ----

Bytes ForeignDatabase(const fs::path& scratch) {
    // Builds a valid SQLite file that the library did not make, so a check of the file header
    // alone would accept it. The bytes are read only after the close, when the database is
    // complete on disk.
    sqlite3* db = nullptr;
    sqlite3_open(scratch.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE records(pos INTEGER PRIMARY KEY, data BLOB); INSERT INTO records VALUES(1, x'00')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Bytes bytes = ReadFileBytes(scratch);
    // The scratch file must go, because the test later expects aisinfo.db to be the only name in
    // the folder.
    fs::remove(scratch);
    return bytes;
}

struct DamagedCase {
    const char* what;
    int kind;  // 0 text, 1 empty file, 2 a database of another program, 3 header only
    // GoogleTest finds this friend by argument-dependent lookup when it prints the parameter;
    // without it the struct would be shown as raw bytes.
    friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << Label(c.what); }
};

class DamagedFileTest : public IsamFixture, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTest, IsRefusedAndLeftByteIdentical) {
    Bytes content;
    switch (GetParam().kind) {
    case 0: content.assign(3000, 'x'); break;
    // The content stays empty. SQLite itself accepts a zero-length file as a new database, so the
    // library has to refuse this case on its own.
    case 1: break;
    case 2: content = ForeignDatabase(folder.path() / "scratch"); break;
    case 3: {
        const char header[] = "SQLite format 3";
        // sizeof counts the terminating zero, which gives the 16 bytes that open every SQLite
        // file. The resize fills the other 84 bytes of the 100-byte header with 0xFF, so the
        // signature is right and the fields after it are not.
        content.assign(header, header + sizeof header);
        content.resize(100, 0xFF);
        break;
    }
    }
    const fs::path path = folder.path() / "aisinfo.db";
    WriteFileBytes(path, content);
    const IsamFileSetDef def = AisInfoDef(folder.path());

    EXPECT_EQ(isam.OpenFileSet(def), kIsamFileDamaged) << GetParam().what;
    EXPECT_EQ(isam.OpenFileSet(AisInfoDef(folder.path(), true)), kIsamFileDamaged) << GetParam().what;
    EXPECT_EQ(isam.RebuildFileSet(def), kIsamFileDamaged) << GetParam().what;
    // Create answers that the file exists, not that it is damaged: a taken name is enough to
    // refuse, whatever the content.
    EXPECT_EQ(isam.CreateFileSet(def), kIsamFileExists) << GetParam().what;
    // Read once after all four calls, so a change made by any of them is caught.
    EXPECT_EQ(ReadFileBytes(path), content) << GetParam().what;
    EXPECT_EQ(FolderListing(folder.path()), (std::set<std::string>{"aisinfo.db"})) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFileTest,
                         ::testing::Values(DamagedCase{"text", 0}, DamagedCase{"empty file", 1},
                                           DamagedCase{"another program's database", 2},
                                           DamagedCase{"broken header", 3}));

// ---- rebuild ----

TEST_F(IsamFixture, RebuildTakesNewKeyDefinitionsAndKeepsPositions) {
    IsamFileSetDef def = AisInfoDef(folder.path());
    Create(def);
    // The IMO numbers run against the MMSI: 3 gets 97, 1 gets 99 and 2 gets 98. MMSI 2 is added
    // last and so takes the highest position.
    for (int32_t m : {3, 1, 2}) ASSERT_EQ(isam.AddRecord(10, AisRecord(m, 100 - m, "", "").data(), 84), kIsamOk);
    // Delete the record with the highest position: its position must not come back.
    Bytes two = Stored(12, IntKey(2));
    const int64_t highest = isam.KeyExists(12, two.data(), two.size());
    uint8_t record[84];
    // DeleteRecord takes only the data file number, so the record must first be made current by
    // reading it.
    ASSERT_EQ(isam.GetEqual(12, two.data(), two.size(), record, sizeof record), kIsamOk);
    ASSERT_EQ(isam.DeleteRecord(10), kIsamOk);
    ASSERT_EQ(isam.CloseISAM(), kIsamOk);

    // IMO becomes a unique key.
    IsamFileSetDef changed = def;
    changed.indexes[2].duplicates = false;
    // A key that allows duplicates carries 4 extra bytes for the record position, 4 + 4 = 8 here.
    // A unique key is the segment alone, so the length has to change together with the flag.
    changed.indexes[2].keyLength = 4;
    ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);
    EXPECT_EQ(isam.OpenFileSet(changed), kIsamDefinitionMismatch);
    ASSERT_EQ(isam.RebuildFileSet(changed), kIsamOk);
    ASSERT_EQ(isam.OpenFileSet(changed), kIsamOk);
    EXPECT_EQ(isam.AddRecord(10, AisRecord(9, 97, "", "").data(), 84), kIsamDuplicateKey);  // IMO of mmsi 3
    // The same MMSI is accepted now, so the refused add left no entry behind in unique key 12.
    ASSERT_EQ(isam.AddRecord(10, AisRecord(9, 50, "", "").data(), 84), kIsamOk);
    Bytes nine = Stored(12, IntKey(9));
    // The position of the deleted record is not handed out again, even though the rebuild saw only
    // the two records that remained.
    EXPECT_GT(isam.KeyExists(12, nine.data(), nine.size()), highest);
    std::vector<int32_t> byImo;
    for (int rc = isam.GetFirst(13, record, sizeof record); rc == kIsamOk; rc = isam.GetNext(13, record, sizeof record))
        byImo.push_back(MmsiOf(record));
    // In IMO order: 50 (MMSI 9), 97 (MMSI 3), 99 (MMSI 1).
    EXPECT_EQ(byImo, (std::vector<int32_t>{9, 3, 1}));
}

TEST_F(IsamFixture, RebuildThatCannotFitTheRecordsChangesNothing) {
    const IsamFileSetDef def = AisInfoDef(folder.path());
    Create(def);
    ASSERT_EQ(isam.AddRecord(10, AisRecord(1, 500, "", "").data(), 84), kIsamOk);
    // Both records have IMO 500, which key 13 allows as defined but a unique key cannot hold.
    ASSERT_EQ(isam.AddRecord(10, AisRecord(2, 500, "", "").data(), 84), kIsamOk);
    ASSERT_EQ(isam.CloseISAM(), kIsamOk);
    const Bytes before = ReadFileBytes(folder.path() / "aisinfo.db");
    ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);

    IsamFileSetDef uniqueImo = def;
    uniqueImo.indexes[2].duplicates = false;
    uniqueImo.indexes[2].keyLength = 4;
    EXPECT_EQ(isam.RebuildFileSet(uniqueImo), kIsamDuplicateKey);
    // Each variant starts from the original definition again, so every refusal has exactly one
    // cause.
    IsamFileSetDef longer = def;
    longer.recordLength = 90;
    EXPECT_EQ(isam.RebuildFileSet(longer), kIsamDefinitionMismatch);
    IsamFileSetDef variable = def;
    variable.dataMode |= kIsamModeVariableLength;
    EXPECT_EQ(isam.RebuildFileSet(variable), kIsamDefinitionMismatch);

    EXPECT_EQ(ReadFileBytes(folder.path() / "aisinfo.db"), before);
    ASSERT_EQ(isam.OpenFileSet(def), kIsamOk);
    // Walks key 13, the index the first rebuild tried to make unique, to show that both entries
    // with IMO 500 are still there.
    EXPECT_EQ(CountByWalk(isam, 13, 84), 2);
}

TEST_F(IsamFixture, RebuildOfAMissingOrOpenFileSetFails) {
    EXPECT_EQ(isam.RebuildFileSet(AisInfoDef(folder.path())), kIsamFileNotFound);
    EXPECT_EQ(isam.OpenFileSet(AisInfoDef(folder.path())), kIsamFileNotFound);
    Create(AisInfoDef(folder.path()));
    // The file now exists but is open in this library, so the answer changes from not found to
    // number in use.
    EXPECT_EQ(isam.RebuildFileSet(AisInfoDef(folder.path())), kIsamFileNumberInUse);
}

// ---- definitions and numbers ----

struct DefinitionCase {
    const char* what;
    // Applied to a fresh copy of the valid vessel definition, so a case breaks just one rule.
    std::function<void(IsamFileSetDef&)> change;
    friend void PrintTo(const DefinitionCase& c, std::ostream* os) { *os << Label(c.what); }
};

class BadDefinitionTest : public IsamFixture, public ::testing::WithParamInterface<DefinitionCase> {};

TEST_P(BadDefinitionTest, IsRefusedBeforeTouchingTheDisk) {
    IsamFileSetDef def = AisInfoDef(folder.path());
    GetParam().change(def);
    EXPECT_EQ(isam.CreateFileSet(def), kIsamBadDefinition) << GetParam().what;
    // No store exists, yet the answer is not kIsamFileNotFound: the definition is checked before
    // the file is looked for.
    EXPECT_EQ(isam.OpenFileSet(def), kIsamBadDefinition) << GetParam().what;
    EXPECT_TRUE(FolderListing(folder.path()).empty()) << GetParam().what;
}

// Segment 0 of key 11 is 12 bytes long, so offset 73 ends at 85 in an 84-byte record, while 72
// would just fit. Its key length must be 12 + 4 = 16 because the key allows duplicates, so 12 is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Definitions, BadDefinitionTest,
    ::testing::Values(
        DefinitionCase{"segment past the record", [](IsamFileSetDef& d) { d.indexes[0].segments[0].offset = 73; }},
        DefinitionCase{"negative offset", [](IsamFileSetDef& d) { d.indexes[1].segments[0].offset = -1; }},
        DefinitionCase{"empty segment", [](IsamFileSetDef& d) { d.indexes[1].segments[0].length = 0; }},
        DefinitionCase{"no segments", [](IsamFileSetDef& d) { d.indexes[1].segments.clear(); }},
        DefinitionCase{"key length without the position", [](IsamFileSetDef& d) { d.indexes[0].keyLength = 12; }},
        DefinitionCase{"unknown segment mode",
                       [](IsamFileSetDef& d) { d.indexes[1].segments[0].type = static_cast<IsamSegmentType>(5); }},
        DefinitionCase{"key number used twice", [](IsamFileSetDef& d) { d.indexes[1].keyNumber = 11; }},
        DefinitionCase{"key number of the data file", [](IsamFileSetDef& d) { d.indexes[1].keyNumber = 10; }},
        DefinitionCase{"no record length", [](IsamFileSetDef& d) { d.recordLength = 0; }},
        DefinitionCase{"record longer than allowed", [](IsamFileSetDef& d) { d.recordLength = kIsamMaxRecordLength + 1; }},
        DefinitionCase{"no file name", [](IsamFileSetDef& d) { d.fileName.clear(); }}));

TEST_F(IsamFixture, FileNumbersMustBeFreeAndInRange) {
    Create(AisInfoDef(folder.path()));
    EXPECT_EQ(isam.OpenFileSet(AisInfoDef(folder.path())), kIsamFileNumberInUse);
    IsamFileSetDef points = PointDef(folder.path());
    // Number 13 belongs to the IMO key of the open vessel file. Key numbers are shared by all open
    // file sets, not counted per set.
    points.indexes[0].keyNumber = 13;
    EXPECT_EQ(isam.CreateFileSet(points), kIsamFileNumberInUse);
    points.indexes[0].keyNumber = 15;
    EXPECT_EQ(isam.CreateFileSet(points), kIsamBadFileNumber);
    // Both refusals came before any store was made.
    EXPECT_FALSE(fs::exists(folder.path() / "point.db"));
}

TEST_F(IsamFixture, FileModeIsTheModeTheFileIsOpenWith) {
    Create(AisInfoDef(folder.path()));
    Create(InfoDef(folder.path(), true));
    EXPECT_EQ(isam.GetFileMode(10, kIsamInfoFileMode), 0x42);
    EXPECT_EQ(isam.GetFileMode(6, kIsamInfoFileMode), 0x07);
    EXPECT_EQ(isam.GetFileMode(10, kIsamInfoRecordLength), 84);
    // The value -1 only says that the call failed; the reason is in LastError, which is read
    // before the next call can replace it.
    EXPECT_EQ(isam.GetFileMode(10, 7), -1);
    EXPECT_EQ(isam.LastError(), kIsamBadParameter);
    // 12 is the number of a key, not of a data file, so it is refused although it is in use.
    EXPECT_EQ(isam.GetFileMode(12, kIsamInfoFileMode), -1);
    EXPECT_EQ(isam.LastError(), kIsamBadFileNumber);
}

TEST_F(IsamFixture, BothVariantsOfADefinitionOpenTheSameStore) {
    Create(AisInfoDef(folder.path()));
    ASSERT_EQ(isam.AddRecord(10, AisRecord(5, 0, "", "").data(), 84), kIsamOk);
    ASSERT_EQ(isam.InitISAM(18, 15, 8), kIsamOk);  // again: closes everything first
    // The shared variant differs from the exclusive one only in its modes, which therefore do not
    // count as a definition mismatch.
    ASSERT_EQ(isam.OpenFileSet(AisInfoDef(folder.path(), true)), kIsamOk);
    EXPECT_EQ(CountByWalk(isam, 12, 84), 1);
}

}  // namespace
