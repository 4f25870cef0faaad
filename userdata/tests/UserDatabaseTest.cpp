// The AIS vessel file at start-up: created, kept, rebuilt, put aside when unusable, and the
// messages of every step in the shipped English file.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/Language.h"
#include "core/StartupState.h"
#include "navinput/TargetTable.h"
#include "navinput/TargetUpdate.h"
#include "platform/isam/ctree.h"
#include "platform/os/MessageBox.h"
#include "userdata/UserDatabase.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<char>;

// Puts a vessel file into a chosen state in a temporary replay folder, runs OpenAisVesselFile as a
// start of the program would, and checks its result, the files left behind and the recorded
// message boxes. The folders, FatalError, ShareReplay and the keyed-file library are global, so
// the fixture sets them up before each test and closes the database after it. A start has to be
// closed before the next one or before the file's bytes are compared. Starts under another user
// and a second program holding the file run in forked children that answer through pipes.
constexpr unsigned kWarningStyle = 0x30 | 0x2000 | 0x40000;

const fs::path kShippedEnglish = fs::path(MARIVO_SOURCE_DIR) / "data" / "english.lng";

// A file that cannot be opened gives no bytes, the same as an empty file. Where that difference
// matters, the tests compare the folder listing too.
Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // mode is then set explicitly so that a child under another user id can read the file whatever
    // the umask is.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fs::permissions(path, fs::perms(0644));
}

// The same seed gives the same bytes in every run, so a failure can be repeated. The cast keeps
// the low eight bits of each number.
Bytes RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

// Comparing the whole set of names also reveals a stray file that a start left behind.
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The shipped text of a message, which the box must show: never the "Error:<n>" fallback.
std::string ShippedText(const char* section, int number)
{
    return TLanguageFile(kShippedEnglish).Text(section, number, "Error:" + std::to_string(number));
}

TAisInfoRecord Vessel(uint32_t mmsi, const char* name)
{
    TAisInfoRecord record{};
    record.Static.Mmsi = mmsi;
    // A name too long for the field is cut and still ends in a zero. All the other fields stay
    // zero from the initialiser above.
    std::snprintf(record.Static.Name, sizeof record.Static.Name, "%s", name);
    return record;
}

// Writes through the library directly, so it needs a file set that is already open but works with
// any key layout. The rebuild test uses it on a store with other keys.
bool AddVessel(uint32_t mmsi, const char* name)
{
    const auto bytes = EncodeAisInfoRecord(Vessel(mmsi, name));
    return CtreeStd().AddRecord(kAisInfoDataFile, bytes.data(), bytes.size()) == kIsamOk;
}

std::string NameOf(uint32_t mmsi)
{
    const auto found = ReadAisInfoRecord(mmsi);
    // A missing vessel becomes a visible text, so a failed comparison prints it instead of reading
    // an empty optional.
    return found ? std::string(found->Static.Name) : std::string("<none>");
}

// The replay folder and, beside it, a program folder with the shipped English file, so that every
// box shows the text a user would see.
class VesselFileFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        // The removal below clears what a killed run with the same id may have left.
        root = fs::temp_directory_path() / ("marivo-userdb-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Replay");
        fs::create_directories(root / "Program");
        fs::permissions(root, fs::perms(0755));  // a start run as another user must reach both folders
        fs::copy_file(kShippedEnglish, root / "Program" / "english.lng");
        ReplayFolder = root / "Replay";
        ProgramFolder = root / "Program";
        SelectedLanguageFile.clear();
        ShareReplay = 0;
        FatalError = 0;
        store = ReplayFolder / "aisinfo.db";
    }
    void TearDown() override
    {
        // The file is closed before its folder goes. A read-only replay folder has to be writable
        // again, or an ordinary user could not remove the file in it. The error codes keep a
        // replay path that was never created from throwing here.
        CloseUserDatabase();
        std::error_code ec;
        fs::permissions(ReplayFolder, fs::perms(0755), ec);
        fs::remove_all(root, ec);
    }

    // A vessel file written by the program with `count` vessels.
    void StoreWithVessels(int count)
    {
        // The vessels get the numbers 200000000 + i and the names "VESSEL i", which later lookups
        // rely on. Closing at the end lets the next open act as a fresh start.
        ASSERT_TRUE(OpenAisVesselFile());
        for (int i = 0; i < count; ++i) ASSERT_TRUE(AddVessel(200000000 + i, ("VESSEL " + std::to_string(i)).c_str()));
        CloseUserDatabase();
    }

    fs::path root, store;
};

TEST_F(VesselFileFolder, CreatedOnFirstStartAndKeptAcrossStarts)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(OpenAisVesselFile());
    ASSERT_TRUE(AddVessel(257000001, "FIRST"));
    CloseUserDatabase();

    ASSERT_TRUE(OpenAisVesselFile());
    EXPECT_EQ(NameOf(257000001), "FIRST");
    EXPECT_TRUE(boxes.boxes.empty());
    // Records and keys share one file, so a clean run leaves exactly this name.
    EXPECT_EQ(Listing(ReplayFolder), (std::set<std::string>{"aisinfo.db"}));
}

// ---- unusable files: put aside, never deleted, and created anew ----

struct UnusableCase {
    const char* what;
    int kind;  // 0 random bytes, 1 a store cut to half its size, 2 an empty file, 3 another record layout
    int code;  // the library's verdict the message names
    // Lets the test library print the case's name instead of the raw bytes of the structure.
    friend void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.what; }
};

class UnusableVesselFile : public VesselFileFolder, public ::testing::WithParamInterface<UnusableCase> {
protected:
    // Puts the case's file under the store's name and returns its bytes.
    Bytes Prepare()
    {
        switch (GetParam().kind) {
        case 0:
            WriteBytes(store, RandomBytes(20000, 7));
            break;
        case 1:
            // The store is written and closed first, so the cut falls on a complete file and takes
            // away its second half.
            StoreWithVessels(300);
            fs::resize_file(store, fs::file_size(store) / 2);
            break;
        case 2:
            WriteBytes(store, {});
            break;
        case 3: {
            // This file is sound in itself and differs only in its record length, which is why the
            // library reports a mismatch and not damage. The program's own open is not used here,
            // so the library is started and closed by hand.
            IsamFileSetDef older = AisInfoFileDef(ReplayFolder, false);
            older.recordLength = 80;
            // The fatal assertions only work in functions that return void, and this one returns
            // the bytes.
            EXPECT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
            EXPECT_EQ(CtreeStd().CreateFileSet(older), kIsamOk);
            CtreeStd().CloseISAM();
            break;
        }
        }
        return ReadBytes(store);
    }
};

TEST_P(UnusableVesselFile, IsPutAsideAndANewFileServesThisStart)
{
    // Taken before the start, since the start moves this file to another name.
    const Bytes before = Prepare();
    MessageBoxRecorder boxes;
    ASSERT_TRUE(OpenAisVesselFile()) << GetParam().what;

    EXPECT_EQ(FatalError, 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "ais5 Renew");
    EXPECT_EQ(boxes.boxes[0].style, kWarningStyle);
    EXPECT_EQ(boxes.boxes[0].text, ShippedText("ais5 Renew", GetParam().code));
    // The file put aside is compared byte for byte: it is renamed as it was found, with no attempt
    // at repair.
    EXPECT_EQ(ReadBytes(ReplayFolder / "aisinfo.db.bad"), before);

    ASSERT_TRUE(AddVessel(257000002, "AFTER"));
    CloseUserDatabase();
    EXPECT_EQ(Listing(ReplayFolder), (std::set<std::string>{"aisinfo.db", "aisinfo.db.bad"}));
    ASSERT_TRUE(OpenAisVesselFile());
    EXPECT_EQ(NameOf(257000002), "AFTER");
    EXPECT_EQ(boxes.boxes.size(), 1u);  // the next start is quiet
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableVesselFile,
                         ::testing::Values(UnusableCase{"random bytes", 0, kIsamFileDamaged},
                                           UnusableCase{"truncated", 1, kIsamFileDamaged},
                                           UnusableCase{"empty file", 2, kIsamFileDamaged},
                                           UnusableCase{"another record layout", 3, kIsamDefinitionMismatch}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "random bytes" becomes "random_bytes". The cast to unsigned char
                             // matters because isalnum is undefined for negative values.
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(VesselFileFolder, AnEarlierPutAsideFileIsKept)
{
    const Bytes earlier = RandomBytes(500, 1), damaged = RandomBytes(3000, 2);
    // With the first .bad name taken, the next file has to get a number, as in aisinfo.db.2.bad.
    // Two different contents show which file ended up under which name.
    WriteBytes(ReplayFolder / "aisinfo.db.bad", earlier);
    WriteBytes(store, damaged);
    MessageBoxRecorder boxes;

    ASSERT_TRUE(OpenAisVesselFile());
    ASSERT_TRUE(AddVessel(257000003, "NEW"));
    EXPECT_EQ(NameOf(257000003), "NEW");
    CloseUserDatabase();
    EXPECT_EQ(Listing(ReplayFolder), (std::set<std::string>{"aisinfo.db", "aisinfo.db.bad", "aisinfo.db.2.bad"}));
    EXPECT_EQ(ReadBytes(ReplayFolder / "aisinfo.db.bad"), earlier);
    EXPECT_EQ(ReadBytes(ReplayFolder / "aisinfo.db.2.bad"), damaged);
}

TEST_F(VesselFileFolder, KeysOfAnotherLayoutAreRebuiltAndTheVesselsKept)
{
    IsamFileSetDef older = AisInfoFileDef(ReplayFolder, false);
    // Only the first index changes, and the record length stays. The records therefore remain
    // readable and their keys can be made anew from them, unlike the store with another record
    // length, which is put aside.
    older.indexes[0] = {older.indexes[0].keyNumber, 14, true, {{18, 10, IsamSegmentType::UpperCaseText}}};
    ASSERT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
    ASSERT_EQ(CtreeStd().CreateFileSet(older), kIsamOk);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(AddVessel(244000000 + i, ("KEPT " + std::to_string(i)).c_str()));
    CtreeStd().CloseISAM();
    MessageBoxRecorder boxes;

    ASSERT_TRUE(OpenAisVesselFile());
    // A rebuild that succeeds is silent and leaves neither a .bad file nor a working file.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Listing(ReplayFolder), (std::set<std::string>{"aisinfo.db"}));
    EXPECT_EQ(NameOf(244000002), "KEPT 2");
    // The name key now has the program's layout: all three are found by it.
    std::array<uint8_t, kAisInfoRecordSize> record{};
    // Walks the store in name order until the library answers anything but kIsamOk. An entry
    // missing from the rebuilt key would lower the count even though its record is still there.
    int count = 0;
    for (int rc = CtreeStd().GetFirst(kAisInfoNameKey, record.data(), record.size()); rc == kIsamOk;
         rc = CtreeStd().GetNext(kAisInfoNameKey, record.data(), record.size()))
        ++count;
    EXPECT_EQ(count, 3);
}

// ---- folders that cannot be written, files held by another program ----

struct StartOutcome {
    bool open = false;
    bool fatal = false;
    std::vector<MessageBoxRequest> boxes;
};

// One start in a child process, under an ordinary user id when the tests run as the superuser
// (who writes into read-only folders regardless).
StartOutcome StartAsOrdinaryUser()
{
    // Nothing the child stores in memory reaches the parent, so it sends a report: two digits for
    // open and fatal, then caption, text and style for each box, each ended by a zero byte.
    int out[2];
    if (::pipe(out) != 0) return {};
    // The child inherits the folders already set by the test. It leaves only through _exit, so the
    // test library's exit work and buffered output are not run twice.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // The groups go before the user id, because after setuid the process no longer has the
        // right to change them. Exit status 3 means this step failed, and 4 means the report could
        // not be written.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        MessageBoxRecorder boxes;
        const bool open = OpenAisVesselFile();
        std::string report{open ? '1' : '0', FatalError ? '1' : '0'};
        for (const MessageBoxRequest& box : boxes.boxes)
            report += box.caption + '\0' + box.text + '\0' + std::to_string(box.style) + '\0';
        // A pipe may take only part of the data in one write, so the loop goes on from what was
        // accepted.
        for (size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(out[1], report.data() + done, report.size() - done);
            if (n <= 0) ::_exit(4);
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buffer[4096];
    // Read to the end before waiting: a report larger than the pipe's buffer would block the child
    // while the parent waited for it. The end is seen only because the parent has closed its own
    // write end.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    StartOutcome outcome;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && report.size() >= 2) << "child status " << status;
    // A child that died early leaves the default outcome, and the expectation above has already
    // recorded the failure.
    if (report.size() < 2) return outcome;
    outcome.open = report[0] == '1';
    outcome.fatal = report[1] == '1';
    std::vector<std::string> fields;
    // The fields start after the two digits. Each one runs up to its zero byte, and the search
    // continues one past it.
    for (size_t at = 2; at < report.size();) {
        const size_t end = report.find('\0', at);
        fields.push_back(report.substr(at, end - at));
        at = end + 1;
    }
    // Three fields make one box. The child sends the caption first, while the structure takes the
    // text first, hence the order 1, 0, 2.
    for (size_t i = 0; i + 2 < fields.size(); i += 3)
        outcome.boxes.push_back({fields[i + 1], fields[i], static_cast<unsigned>(std::stoul(fields[i + 2]))});
    return outcome;
}

struct UnwritableCase {
    const char* what;
    bool missingFolder;  // else the replay folder is read-only
    bool damagedFile;
    const char* section;
    int code;
    friend void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.what; }
};

class UnwritableReplayFolder : public VesselFileFolder, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableReplayFolder, IsAWarningNamingTheFileAndTheProgramGoesOnWithoutIt)
{
    const UnwritableCase& c = GetParam();
    const Bytes damaged = RandomBytes(5000, 11);
    if (c.damagedFile) WriteBytes(store, damaged);
    // This folder is never created. The path in store still points into the existing Replay
    // folder.
    if (c.missingFolder) ReplayFolder /= "missing";
    else fs::permissions(ReplayFolder, fs::perms(0555));
    // Lists the real folder by its own path, since ReplayFolder may now name a missing one, for
    // which the iterator would throw.
    const std::set<std::string> before = Listing(root / "Replay");

    const StartOutcome outcome = StartAsOrdinaryUser();
    EXPECT_FALSE(outcome.open) << c.what;
    EXPECT_FALSE(outcome.fatal) << c.what;
    ASSERT_EQ(outcome.boxes.size(), 1u) << c.what;
    EXPECT_EQ(outcome.boxes[0].caption, c.section) << c.what;
    EXPECT_EQ(outcome.boxes[0].style, kWarningStyle) << c.what;
    EXPECT_EQ(outcome.boxes[0].text, ShippedText(c.section, c.code)) << c.what;
    EXPECT_EQ(Listing(root / "Replay"), before) << c.what;
    if (c.damagedFile) {
        // A damaged file that cannot be renamed stays where it was, unchanged. The message then
        // comes from the ReOpen section and not from Renew.
        EXPECT_EQ(ReadBytes(store), damaged) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableReplayFolder,
    ::testing::Values(UnwritableCase{"read-only folder", false, false, "ais5 Create", kIsamCannotCreate},
                      UnwritableCase{"missing folder", true, false, "ais5 Create", kIsamCannotCreate},
                      UnwritableCase{"damaged file in a read-only folder", false, true, "ais5 ReOpen", kIsamFileDamaged}),
    [](const auto& info) { return std::string(info.index == 0 ? "ReadOnly" : info.index == 1 ? "Missing" : "DamagedReadOnly"); });

// Another program holding the vessel file open, until destroyed.
class OtherProgramHolding {
public:
    // Two pipes steer the child: the first brings back the result of its open, the second keeps it
    // alive until the destructor closes the write end. A separate process with its own library
    // object stands for the other program, so the file is held outside this one.
    explicit OtherProgramHolding(const IsamFileSetDef& def)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            IsamLibrary other;
            // The library's answer travels as one byte, with -1 for a library that did not start.
            const char result = static_cast<char>(other.InitISAM(18, 15, 8) == kIsamOk ? other.OpenFileSet(def) : -1);
            if (::write(ready[1], &result, 1) != 1) ::_exit(1);
            char ignored;
            // Blocks without using the processor until every write end of the pipe is closed. The
            // child closes its own copy beforehand, as otherwise this read would never end.
            while (::read(release_[0], &ignored, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        // Waits until the child has tried its open, so the file is already held when the
        // constructor returns. A child that died sends nothing, which counts as -1.
        if (::read(ready[0], &opened_, 1) != 1) opened_ = -1;
        ::close(ready[0]);
    }
    // Waiting after the release makes sure the other process is gone and the file free before the
    // test goes on.
    ~OtherProgramHolding()
    {
        ::close(release_[1]);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    // Equals kIsamOk only if the child really holds the file, so it has to be checked before
    // anything is concluded from a refused start.
    int Opened() const { return opened_; }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    char opened_ = -1;
};

class VesselFileHeldElsewhere : public VesselFileFolder, public ::testing::WithParamInterface<bool> {};

TEST_P(VesselFileHeldElsewhere, IsAWarningAndTheProgramGoesOnWithout)
{
    StoreWithVessels(2);
    const Bytes before = ReadBytes(store);
    // Both settings of our own start are tried and have to end in the same warning.
    ShareReplay = GetParam() ? 1 : 0;
    MessageBoxRecorder boxes;
    {
        // The inner block sets how long the file is held: the other program ends at its closing
        // brace, before the bytes are compared and the file is opened again.
        OtherProgramHolding other(AisInfoFileDef(ReplayFolder, false));
        ASSERT_EQ(other.Opened(), kIsamOk);

        EXPECT_FALSE(OpenAisVesselFile());
        EXPECT_EQ(FatalError, 0);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "ais5 ReOpen");
        EXPECT_EQ(boxes.boxes[0].style, kWarningStyle);
        EXPECT_EQ(boxes.boxes[0].text, ShippedText("ais5 ReOpen", kIsamFileLocked));
        // Lookups find nothing; the vessel is still shown, only without its stored name.
        EXPECT_FALSE(ReadAisInfoRecord(200000001).has_value());
        EXPECT_EQ(Listing(ReplayFolder), (std::set<std::string>{"aisinfo.db"}));
    }
    // The refused start wrote nothing to the file it could not have. The next start finds the
    // vessels again and shows no further box.
    EXPECT_EQ(ReadBytes(store), before);
    CloseUserDatabase();
    ASSERT_TRUE(OpenAisVesselFile());
    EXPECT_EQ(NameOf(200000001), "VESSEL 1");
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(OurMode, VesselFileHeldElsewhere, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Shared" : "Exclusive"); });

// ---- the texts ----

// Every message the keyed-file steps can show has a text in the shipped English file that names
// the file it is about, so no user meets a bare "Error:<n>".
TEST(ShippedEnglishFile, NamesTheFileInEveryDatabaseMessage)
{
    const TLanguageFile file(kShippedEnglish);
    struct FileSet {
        const char* step;
        const char* fileWord;
    };
    // The word looked for is part of the message and not always the step's own name: the seabed
    // texts are expected to contain "seadpt". The search is case-sensitive.
    const FileSet sets[] = {{"id", "Id"}, {"point", "point"}, {"info", "info"}, {"seabed", "seadpt"}, {"ais5", "aisinfo"}};
    // What the library's open, rebuild and create calls can answer.
    const int openCodes[] = {kIsamFileNotFound, kIsamFileLocked, kIsamFileDamaged, kIsamBadFileNumber,
                             kIsamReadError, kIsamBadDefinition, kIsamFileNumberInUse, kIsamNotInitialised,
                             kIsamDefinitionMismatch};
    const int createCodes[] = {kIsamFileDamaged, kIsamFileExists, kIsamCannotCreate, kIsamBadFileNumber,
                               kIsamBadDefinition, kIsamFileNumberInUse, kIsamNotInitialised};
    // A fatal assertion in here leaves only the lambda, so one missing text is reported and the
    // remaining ones are still checked.
    auto expectText = [&](const std::string& section, int code, const char* fileWord) {
        ASSERT_TRUE(file.Has(section, code)) << "[" << section << "] " << code;
        EXPECT_NE(file.Text(section, code).find(fileWord), std::string::npos) << "[" << section << "] " << code;
    };
    // Five steps with nine open codes and seven create codes make 80 texts, each under a section
    // such as "ais5 ReOpen".
    for (const FileSet& set : sets) {
        for (int code : openCodes) expectText(std::string(set.step) + " ReOpen", code, set.fileWord);
        for (int code : createCodes) expectText(std::string(set.step) + " Create", code, set.fileWord);
    }
    // Only the vessel file has a Renew step here, with the two verdicts for which the cases above
    // put it aside.
    for (int code : {kIsamFileDamaged, kIsamDefinitionMismatch}) expectText("ais5 Renew", code, "aisinfo");
    expectText("cTree", kIsamBadParameter, "database");
    expectText("cTree", 301, "object files");
}

}  // namespace
