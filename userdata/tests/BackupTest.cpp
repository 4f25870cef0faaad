// Backup, delete, restore and transfer against real object files: archives read by unzip, 7-Zip and
// Python and made by Python, the delete that removes only after its archive checks, the limits of
// an archive's member, and transfer lists with their edge cases.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "chart/ChartMouseModes.h"
#include "core/Language.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "navinput/ComPorts.h"
#include "navinput/DepthGrid.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/os/MessageBox.h"
#include "platform/zip/tests/Ae2Archive.h"
#include "platform/zip/tests/ToolRun.h"
#include "userdata/Backup.h"
#include "userdata/BackupRecords.h"
#include "userdata/DataTab.h"
#include "userdata/DepthTile.h"
#include "userdata/DepthTileFile.h"
#include "userdata/ObjectWalker.h"
#include "userdata/WaypointTable.h"
#include "userdata/tests/UserDbTestSupport.h"

using namespace userdb_test;

namespace {

// Reads the whole file as raw bytes, so checks on \r\n and on a closing NUL see what is really on
// disk. A file that cannot be opened gives an empty string, not an error, so a check that some
// text is absent also passes when the file is missing.
std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Replaces whatever the file held. The stream is a temporary, so the bytes are flushed and the
// file closed at the end of the statement, and a run started on the next line finds it complete. A
// failed open goes unreported, and the folder must exist beforehand.
void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
// The system interpreter comes first, then whatever the search path offers. The tests that build
// or read archives through it assert its exit code, so unlike unzip and 7-Zip, which are skipped
// when not installed, Python is required.
std::string Python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Near Oslo, in 1/10000 minute.
constexpr int32_t kLat = 35400000;  // 59°N
// Positions count 600000 units to the degree: 59 * 600000 = 35400000, and 10 degrees 40 minutes is
// 640 * 10000 = 6400000. An offset of 10000 in the tests below is therefore one minute.
constexpr int32_t kLon = 6400000;   // 10°40'E

// Fixture for running backups and restores against a real user database. Folder 1 is open at the
// start. A test that restores usually opens folder 2 first, because objects the store already
// holds are not taken again and the counts would come out as zero.
class Backup : public UserDbFolder {
protected:
    // The base class runs first, as the database is opened in the folder it prepares. The time
    // zone is pinned because descriptions print dates and transfer lists carry clock times; in
    // another zone the expected dates and seconds would shift.
    void SetUp() override
    {
        UserDbFolder::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ASSERT_TRUE(OpenUserDatabase(1));
        // The notices are set to known text here, so a test can compare a box with a literal;
        // ExportRefusals does so with the replace question.
        NoticeTexts[22] = "Replace the archive?";
        NoticeTexts[24] = "The file is no Marivo archive.";
        // The chosen route, the highlighted tracks and the data area live in globals that outlast
        // a test. Left over from the test before, they would change what a display selection or a
        // limited area takes.
        RouteId = 0;
        RouteName.clear();
        ClearHighlightedTracks();
        DataArea = {};
        DataAreaExtent = {};
    }
    void TearDown() override
    {
        // Hooks set by a test capture its local variables by reference. Left in place, they would
        // be called by a later test after those variables are gone.
        TheBackupHooks = {};
        UserDbFolder::TearDown();
    }

    // Encodes the record and adds it straight to the object data file, so even a type such as 4,
    // which a backup refuses, can be planted. A failing ASSERT leaves just this helper; the
    // calling test runs on.
    static void AddObject(const TObjectIdRecord& r)
    {
        const auto b = EncodeObjectIdRecord(r);
        ASSERT_EQ(CtreeStd().AddRecord(kIdDataFile, b.data(), b.size()), kIsamOk);
    }
    // A track of three points with a note, a route of two, a symbol, a zone, a track of one point
    // and a broken record of type 4.
    static void FillFolder(uint32_t time = 1000000000)
    {
        // The points get sequences 10, 20 and 30 and latitudes 100, 200 and 300 units north of
        // kLat. The gaps in the sequence are deliberate: a restore has to show 1, 2, 3, which
        // proves that the backup numbers them anew.
        TObjectIdRecord track = MakeObject(otTrack, 1001, kLat, kLon, 3, "Trip");
        track.Time = time;
        track.PointCount = 3;
        AddObject(track);
        for (uint16_t s = 1; s <= 3; ++s) AddPoint(1001, static_cast<uint16_t>(s * 10), kLat + s * 100, kLon, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        ASSERT_TRUE(AddNote(1001, 0, "Caught a cod"));
        TObjectIdRecord route = MakeObject(otRoute, 5, kLat + 5000, kLon, 2, "Home");
        route.Time = time;
        route.PointCount = 2;
        AddObject(route);
        AddPoint(5, 1, kLat + 5000, kLon);
        AddPoint(5, 2, kLat + 6000, kLon);
        // For a symbol PointCount is no number of points. It is 7 here with no point stored, and a
        // block reader that skipped seven points after the header would lose its place in the
        // member.
        TObjectIdRecord symbol = MakeObject(otSymbol, 20001, kLat + 9000, kLon + 9000, 1, "Buoy");
        symbol.Time = time;
        symbol.PointCount = 7;
        AddObject(symbol);
        // A zone has no point records either; its second position sits in the object record
        // itself, here 100 units north of the first.
        TObjectIdRecord zone = MakeObject(otZone, 10001, kLat + 9500, kLon, 4, "Circle");
        zone.Time = time;
        zone.Lat2 = kLat + 9600;
        AddObject(zone);
        // One point is too few for a track to be backed up, so this object stays out of archives
        // and of the track count. It also lies at kLat + 12000, north of the area the delete test
        // sets, which makes it the one object left there.
        TObjectIdRecord stub = MakeObject(otTrack, 1002, kLat + 12000, kLon, 3, "Stub");
        stub.Time = time;
        stub.PointCount = 1;
        AddObject(stub);
        AddPoint(1002, 1, kLat + 12000, kLon);
        // Type 4 is refused by a backup, which counts it as an error and removes the record. After
        // a successful export five of the six objects planted here remain, and whether this one is
        // still present tells a test if the store was walked at all.
        TObjectIdRecord broken = MakeObject(4, 77, kLat, kLon, 1, "Broken");
        broken.Time = time;
        AddObject(broken);
    }

    // A run over the four object kinds, with no password, no area limit and no depths. exportMode
    // true writes the archive, false reads it back. Tests change single fields of the result to
    // get their variant.
    TBackupRun Run(const fs::path& file, bool exportMode) const
    {
        TBackupRun run;
        run.exportMode = exportMode;
        run.file = file;
        run.tracks = run.routes = run.symbols = run.lines = true;
        return run;
    }
    // A backup protected by the password "harbour 7".
    TBackupRun PasswordBackup(const fs::path& file) const
    {
        TBackupRun run = Run(file, true);
        run.protect = true;
        run.password = SecretText("harbour 7");
        return run;
    }
    // Returns copies in the order AllObjects gives them. Tests that expect several objects of one
    // type sort them or look them up by name or latitude rather than rely on that order.
    static std::vector<TObjectIdRecord> OfType(uint16_t type)
    {
        std::vector<TObjectIdRecord> out;
        for (const auto& o : AllObjects())
            if (o.Type == type) out.push_back(o);
        return out;
    }

    // Records the boxes a run shows and answers questions from its `answers` queue, so no test
    // waits for a user. Tests clear `boxes` between runs when they check how many boxes one run
    // brought up.
    MessageBoxRecorder boxes;
};

// Follows one folder through a whole cycle: export, a reading of the archive by foreign tools, a
// restore into an empty folder, and a second restore that must change nothing.
TEST_F(Backup, BackupIsReadByUnzipAndPythonAndRestoresIntoAnotherFolder)
{
    FillFolder();
    const fs::path archive = root / "week1.zip";
    ASSERT_TRUE(RunBackupTransfer(Run(archive, true)));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Transferred");
    // Six objects are in the folder and four are transferred. Of the other two just one counts as
    // an error; the one-point track, which stays in the store, and the broken record, which does
    // not, are not both reported.
    EXPECT_EQ(boxes.boxes[0].text, "tracks:1 routes:1 symbols:1 lines:1 error:1");
    EXPECT_TRUE(OfType(4).empty()) << "the broken record is removed";

    if (ToolAvailable("unzip")) {
        std::string listing;
        ASSERT_EQ(RunTool({"unzip", "-l", archive.string()}, &listing), 0);
        EXPECT_NE(listing.find("marvv.dat"), std::string::npos) << listing;
    }
    // Python reads the member: blocks of 64 bytes, the points, the note length and text.
    const std::string script =
        "import sys, zipfile, struct\n"
        "d = zipfile.ZipFile(sys.argv[1]).read('marvv.dat')\n"
        "i = 0\n"
        "while i < len(d):\n"
        "    t, oid, n = struct.unpack_from('<H', d, i + 2)[0], struct.unpack_from('<i', d, i + 4)[0], struct.unpack_from('<H', d, i + 32)[0]\n"
        "    i += 64 + (n * 38 if t < 5 else 0)\n"
        "    l = struct.unpack_from('<H', d, i)[0]\n"
        "    print(t, oid, n, d[i + 2:i + 2 + l].decode('cp1252'))\n"
        "    i += 2 + l\n";
    // The script walks the member by its lengths alone. The track takes 64 + 3 * 38 = 178 bytes,
    // then 2 + 12 for its note, so the route starts at 192; that one takes 64 + 76 + 2 and the
    // symbol starts at 334. One wrong length would garble each block after it.
    std::string blocks;
    ASSERT_EQ(RunTool({Python(), "-c", script, archive.string()}, &blocks), 0);
    EXPECT_EQ(blocks, "1 1001 3 Caught a cod\n2 5 2 \n5 20001 7 \n6 10001 0 \n");

    // The description beside the archive.
    const std::string description = Read(root / "week1.txt");
    // rfind with position 0 can match at the very start only, which makes it a test for a prefix.
    EXPECT_EQ(description.rfind("Marivo V backup ", 0), 0u);
    EXPECT_NE(description.find(": \r\n--> " + (root / "week1.txt").string() + "\r\n"), std::string::npos);
    EXPECT_NE(description.find("\r\nAll after "), std::string::npos);
    EXPECT_NE(description.find("1 tracks, \r\n1 routes\r\n1 symbols, \r\n1 lines, \r\n"), std::string::npos) << description;
    // The description ends in a NUL byte that is part of the file. Reading it in binary into a
    // std::string keeps that byte, so it can be checked here.
    EXPECT_EQ(description.back(), '\0');

    // Restore into folder B: new ids, the points and the note come along.
    boxes.boxes.clear();
    // Folder 2 holds nothing yet, so whatever is found after the restore came out of the archive.
    ASSERT_TRUE(OpenUserDatabase(2));
    ASSERT_TRUE(RunBackupTransfer(Run(archive, false)));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "tracks:1 routes:1 symbols:1 lines:1 error:0");
    const auto tracks = OfType(otTrack);
    ASSERT_EQ(tracks.size(), 1u);
    // The track was 1001 in folder 1. Its points and note are looked up below under the new id,
    // which shows that they were moved over to it and not stored under the old one.
    EXPECT_GT(tracks[0].Id, 100000);
    EXPECT_EQ(ObjectName(tracks[0]), "Trip");
    const auto points = PointsOf(tracks[0].Id);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].Sequence, 1) << "the backup numbers the points from 1";
    EXPECT_EQ(points[2].Lat, kLat + 300);
    EXPECT_EQ(points[1].Words[8], 9);
    EXPECT_EQ(ReadObjectNote(tracks[0].Id, 0), "Caught a cod");
    EXPECT_EQ(OfType(otZone).size(), 1u);

    // Everything is there already: nothing is taken twice.
    boxes.boxes.clear();
    // Objects that are already there count neither as transferred nor as errors, so the five
    // numbers are all zero while the run itself succeeds.
    ASSERT_TRUE(RunBackupTransfer(Run(archive, false)));
    EXPECT_EQ(boxes.boxes.back().text, "tracks:0 routes:0 symbols:0 lines:0 error:0");
    EXPECT_EQ(AllObjects().size(), 4u);
}

// Encrypts with a password, then restores with none, with a wrong one and with the right one. The
// order matters: the store must still be empty after the two refusals, or the last count of four
// would not show what the right password brought in.
TEST_F(Backup, PasswordArchiveIsAesAndOpensOnlyWithItsPassword)
{
    FillFolder();
    const TBackupRun out = PasswordBackup(root / "safe.zip");
    ASSERT_TRUE(RunBackupTransfer(out));
    // The password must not stand in clear text in the archive. The description does say that one
    // is needed, without giving it.
    EXPECT_EQ(Read(root / "safe.zip").find("harbour"), std::string::npos);
    EXPECT_NE(Read(root / "safe.txt").find(" (Password !)\r\n"), std::string::npos);
    if (ToolAvailable("7z")) {
        std::string technical;
        ASSERT_EQ(RunTool({"7z", "l", "-slt", "-pharbour 7", (root / "safe.zip").string()}, &technical), 0);
        EXPECT_NE(technical.find("AES-256"), std::string::npos) << technical;
    }

    ASSERT_TRUE(OpenUserDatabase(2));
    boxes.boxes.clear();
    // `protect` is left false, so the run carries no password at all. That has its own message,
    // text 2, distinct from the one for a wrong password.
    TBackupRun in = Run(root / "safe.zip", false);
    EXPECT_FALSE(RunBackupTransfer(in)) << "no password";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, ShippedText("MARVV.DAT", 2));
    EXPECT_EQ(boxes.boxes[0].caption, "MARVV.DAT");
    in.protect = true;
    in.password = SecretText("harbour 8");
    EXPECT_FALSE(RunBackupTransfer(in)) << "a wrong password";
    EXPECT_TRUE(AllObjects().empty());
    in.password = SecretText("harbour 7");
    ASSERT_TRUE(RunBackupTransfer(in));
    EXPECT_EQ(AllObjects().size(), 4u);
}

// Makes the deletion archive fail first and succeed afterwards, with the same run. The objects may
// go only when the archive that could bring them back is in place.
TEST_F(Backup, DeleteRemovesObjectsOnlyOnceTheirArchiveIsCheckedInPlace)
{
    FillFolder();
    TBackupRun del;
    del.deleteMode = true;
    del.limitedArea = true;
    del.tracks = del.routes = del.symbols = del.lines = true;
    // The northern edge at kLat + 10000 lies between the zone, whose second latitude is kLat +
    // 9600, and the one-point track at kLat + 12000. The southern edge is kLat itself, the
    // latitude at which the three-point track is anchored.
    DataArea = {kLat + 10000, kLat, kLon + 100000, kLon - 100000};  // north, south, east, west

    // The deletion archive cannot be written: a failure, and every object stays.
    Write(program / "data", "a file where the folder should be");
    EXPECT_FALSE(RunBackupTransfer(del));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("Nothing was deleted"), std::string::npos) << boxes.boxes[0].text;
    // Both tracks are counted, the three-point one and the one-point one outside the area.
    EXPECT_EQ(OfType(otTrack).size(), 2u);
    EXPECT_EQ(OfType(otSymbol).size(), 1u);

    fs::remove(program / "data");
    boxes.boxes.clear();
    ASSERT_TRUE(RunBackupTransfer(del));
    EXPECT_TRUE(boxes.boxes.empty()) << "a delete ends without a result box";
    ASSERT_TRUE(fs::exists(DeletionArchivePath()));
    EXPECT_TRUE(fs::exists(program / "data" / "deleted.txt"));
    // Inside the area: the track of three points, the route, the symbol, the zone are gone; the
    // one-point track outside the area stays.
    const auto left = AllObjects();
    // The broken record is gone as well, since the one object left is the one-point track.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Id, 1002);
    EXPECT_TRUE(PointsOf(1001).empty());
    EXPECT_FALSE(ReadObjectNote(1001, 0).has_value());

    // And they come back from the deletion archive.
    ASSERT_TRUE(RunBackupTransfer(Run(DeletionArchivePath(), false)));
    // Four objects return under new ids and join the one-point track that never left, which makes
    // five.
    EXPECT_EQ(AllObjects().size(), 5u);
}

TEST_F(Backup, ExportRefusals)
{
    FillFolder();
    TBackupRun none = Run(root / "a.zip", true);
    none.tracks = none.routes = none.symbols = none.lines = false;
    EXPECT_FALSE(RunBackupTransfer(none));
    EXPECT_FALSE(RunBackupTransfer(Run(root / "a.dat", true)));
    EXPECT_FALSE(fs::exists(root / "a.zip"));
    EXPECT_FALSE(fs::exists(root / "a.dat"));

    Write(root / "old.zip", "the old archive");
    // The answer is queued before the run, because the question comes up inside RunBackupTransfer.
    // The run takes one answer, so the second attempt below queues its own.
    boxes.answers.push_back(IDNO);
    EXPECT_FALSE(RunBackupTransfer(Run(root / "old.zip", true)));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Replace the archive?");
    EXPECT_EQ(Read(root / "old.zip"), "the old archive");
    // A backup's walk removes the record of type 4. That it is still here shows the question was
    // asked before the store was touched.
    EXPECT_EQ(OfType(4).size(), 1u) << "nothing was walked";
    boxes.answers.push_back(IDYES);
    EXPECT_TRUE(RunBackupTransfer(Run(root / "old.zip", true)));
    EXPECT_NE(Read(root / "old.zip"), "the old archive");
}

// The boxes take Windows-1252 text: an archive named beyond ASCII is named as the user chose it.
TEST_F(Backup, ABackupThatCannotBeWrittenNamesItsArchiveBeyondAscii)
{
    FillFolder();
    // A plain file takes the folder's name, so the archive's path can never be created and the run
    // has to report it. The path holds the letter as UTF-8.
    const fs::path folder = root / "Sikkerhetskopi p\u00E5 broen";
    Write(folder, "a file where the folder should be");
    RunBackupTransfer(Run(folder / "a.zip", true));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The box has the same letter as the single Windows-1252 byte E5. The space after the escape
    // matters: a hex escape runs on as long as hex digits follow, and the b of the next word is
    // one.
    EXPECT_NE(boxes.boxes[0].text.find("Sikkerhetskopi p\xE5 broen/a.zip"), std::string::npos) << boxes.boxes[0].text;
}

// Each kind of object is filtered in its own way: tracks by colour, time and highlighting, the
// route by its id, symbols and lines by the object colour mask.
TEST_F(Backup, DisplaySelectionTakesWhatTheFiltersShow)
{
    FillFolder(1000000000);
    TObjectIdRecord red = MakeObject(otTrack, 1003, kLat + 20000, kLon, 1, "Red");
    red.Time = 1000000000;
    AddObject(red);
    AddPoint(1003, 1, kLat + 20000, kLon);
    AddPoint(1003, 2, kLat + 20100, kLon);
    // Colour n is bit n - 1 of the mask: bit 2 lets through the track of colour 3, while the red
    // one, colour 1, would need bit 0.
    SetupImage.Params.TrackColourMask = 1u << 2;  // green only
    // The tracks' time, 1000000000, lies between the first two values. The description prints all
    // three as dates, the third behind the plus sign: 9 July 1998, 9 November 2004 and 18 May
    // 2033.
    TrackTimeWindow = {900000000, 1100000000, 2000000000};
    // An empty mask shows no object colour, which is why the symbol and the zone are counted as
    // zero although the run asks for both kinds.
    SetupImage.Params.ObjectColourMask = 0;
    ObjectTimeWindow = {0, 0, 0};
    RouteId = 5;
    RouteName = "Home";
    AddHighlightedTrack(1003);  // picked in spite of its colour
    TBackupRun run = Run(root / "shown.zip", true);
    run.displaySelection = true;
    ASSERT_TRUE(RunBackupTransfer(run));
    EXPECT_EQ(boxes.boxes.back().text, "tracks:2 routes:1 symbols:0 lines:0 error:1");
    const std::string description = Read(root / "shown.txt");
    EXPECT_NE(description.find("2 tracks, 09/07-1998->09/11-2004+18/05-2033,green\r\n1 route Home\r\n"), std::string::npos)
        << description;
    EXPECT_EQ(description.find("All after"), std::string::npos);
}

// Feeds the restore an archive that a backup did not write. Its member is named in capitals,
// MARVV.DAT, and must be found all the same.
TEST_F(Backup, ArchiveMadeByPythonIsRestored)
{
    TObjectBlock symbol;
    symbol.object = MakeObject(otSymbol, 4242, kLat, kLon, 5, "From elsewhere");
    symbol.object.PointCount = 3;
    symbol.note = "Note";
    TObjectBlock line;
    line.object = MakeObject(otLine, 4243, kLat + 10, kLon, 2, "Line");
    line.object.PointCount = 2;
    for (uint16_t s = 1; s <= 2; ++s) {
        TObjectPointRecord p;
        // The points name an object that is not in the member. They must still end up with their
        // line, since points belong to the block they stand in, whatever id they carry.
        p.ObjectId = 999;
        p.Sequence = s;
        p.Lat = kLat + s;
        p.Lon = kLon;
        line.points.push_back(p);
    }
    // Joins the encoded blocks with nothing between them, as the member's format has it: the
    // lengths in each block tell where the next one begins.
    auto member = [](std::vector<TObjectBlock> blocks, const std::string& tail = "") {
        std::string bytes;
        for (const auto& b : blocks) {
            const auto e = EncodeObjectBlock(b);
            bytes.append(e.begin(), e.end());
        }
        return bytes + tail;
    };
    auto pythonArchive = [&](const fs::path& zip, const std::string& bytes) {
        Write(root / "member.bin", bytes);
        const std::string script =
            "import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
            "    z.write(sys.argv[2], 'MARVV.DAT')\n";
        ASSERT_EQ(RunTool({Python(), "-c", script, zip.string(), (root / "member.bin").string()}), 0);
    };

    pythonArchive(root / "python.zip", member({symbol, line}));
    ASSERT_TRUE(RunBackupTransfer(Run(root / "python.zip", false)));
    EXPECT_EQ(boxes.boxes.back().text, "tracks:0 routes:0 symbols:1 lines:1 error:0");
    const auto lines = OfType(otLine);
    ASSERT_EQ(lines.size(), 1u);
    const auto points = PointsOf(lines[0].Id);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].Lat, kLat + 2);
    EXPECT_EQ(ReadObjectNote(OfType(otSymbol)[0].Id, 0), "Note");

}

// With deleteSelectedDown set, a run in restore direction takes nothing in. It uses the archive as
// the list of what to delete, and ends without a result box.
TEST_F(Backup, FilesPanelDeleteRemovesWhatTheArchiveHolds)
{
    FillFolder();
    ASSERT_TRUE(RunBackupTransfer(Run(root / "imported.zip", true)));
    const size_t before = AllObjects().size();
    // Six objects were planted; the export just before removed the broken one.
    ASSERT_EQ(before, 5u);
    boxes.boxes.clear();
    TBackupRun run = Run(root / "imported.zip", false);
    run.deleteSelectedDown = true;
    EXPECT_TRUE(RunBackupTransfer(run));
    EXPECT_TRUE(boxes.boxes.empty());
    // The one-point track was never in the archive.
    const auto left = AllObjects();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Id, 1002);
}

// Tells three inputs apart: a file that is no archive gets the text for that, while a missing
// archive and a missing list both say that there is no data.
TEST_F(Backup, UnreadableInputIsReported)
{
    Write(root / "garbage.zip", "not a zip archive at all");
    EXPECT_FALSE(RunBackupTransfer(Run(root / "garbage.zip", false)));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, ShippedText("MARVV.DAT", 4));
    boxes.boxes.clear();
    EXPECT_FALSE(RunBackupTransfer(Run(root / "missing.zip", false)));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "No data available !");
    EXPECT_EQ(boxes.boxes[0].caption, "Marivo backup diskette");
    // A list that is not there says so too, with no result box of nothing counted.
    boxes.boxes.clear();
    EXPECT_FALSE(RunBackupTransfer(Run(root / "missing.lst", false)));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "No data available !");
}

TEST_F(Backup, LinksLeftInTheWorkFolderAreNeverWrittenThroughAndGo)
{
    FillFolder();
    ASSERT_TRUE(RunBackupTransfer(Run(root / "week.zip", true)));
    ASSERT_TRUE(OpenUserDatabase(2));
    Write(root / "precious.txt", "precious");
    const fs::path temp = program / "Temp";
    // The folder is emptied first, as a file left by the backup would make create_symlink fail for
    // a name already in use.
    for (const auto& entry : fs::directory_iterator(temp)) fs::remove(entry.path());
    // Links to where nothing is yet (the extraction's own file among them), to a file of someone
    // else's, and one of another name.
    fs::create_symlink(root / "created.txt", temp / "marvv.dat.part");
    // Opening a dangling link for writing creates its target. If created.txt or created2.txt
    // appeared beside the folder, a work file was written through the link and not in place of it.
    fs::create_symlink(root / "created2.txt", temp / "marvv.dat");
    fs::create_symlink(root / "precious.txt", temp / "marvv.zip");
    fs::create_symlink(root / "precious.txt", temp / "stray");
    boxes.boxes.clear();
    ASSERT_TRUE(RunBackupTransfer(Run(root / "week.zip", false)));
    EXPECT_EQ(boxes.boxes.back().text, "tracks:1 routes:1 symbols:1 lines:1 error:0");
    EXPECT_EQ(Read(root / "precious.txt"), "precious");
    EXPECT_FALSE(fs::exists(root / "created.txt"));
    EXPECT_FALSE(fs::exists(root / "created2.txt"));
    // Entries are asked about themselves, not about their targets, so links whose target does not
    // exist are found too.
    for (const auto& entry : fs::directory_iterator(temp)) EXPECT_FALSE(entry.is_symlink()) << entry.path();
}

// 7-Zip's AES archives (WinZip AE-2: CRC 0, the authentication code is the check) restore with
// their password; made by 7-Zip where it is installed, else from one of ours.
TEST_F(Backup, SevenZipAesArchivesAreRestoredWithTheirPassword)
{
    FillFolder();
    ASSERT_TRUE(RunBackupTransfer(Run(root / "week.zip", true)));
    fs::create_directories(root / "member");
    // Unpacks the member of one of our own backups to serve as content for the AES archives. The
    // last argument limits the unpacked size, here to 1 MiB.
    ASSERT_EQ(ZipExtractMember(root / "week.zip", "marvv.dat", root / "member", "marvv.dat", SecretText(), 1 << 20),
              ZipResult::Ok);
    // The first round uses 7-Zip, the second turns one of our archives into AE-2. When the maker
    // reports failure, as it does without 7-Zip installed, the round is skipped.
    for (const bool sevenZip : {true, false}) {
        SCOPED_TRACE(sevenZip ? "7-Zip" : "ours as AE-2");
        const fs::path archive = root / (sevenZip ? "seven.zip" : "ae2.zip");
        if (!ae2test::MakeAe2Archive(archive, root / "member" / "marvv.dat", "harbour 7", sevenZip)) continue;
        // Each round restores into a folder of its own. In a shared one the second round would
        // find its objects already there and count zeros.
        ASSERT_TRUE(OpenUserDatabase(sevenZip ? 2 : 3));
        boxes.boxes.clear();
        TBackupRun in = Run(archive, false);
        in.protect = true;
        in.password = SecretText("harbour 7");
        EXPECT_TRUE(RunBackupTransfer(in));
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.boxes[0].text;
        EXPECT_EQ(boxes.boxes[0].text, "tracks:1 routes:1 symbols:1 lines:1 error:0");
        EXPECT_EQ(AllObjects().size(), 4u);
    }
}

// One way for a restore to fail, with the message expected for it. `make` builds the archive at
// the first path and may use the second, a folder, for its ingredients.
struct RestoreFailure {
    const char* what;
    std::function<void(const fs::path& archive, const fs::path& scratch)> make;
    const char* password;  // null: "Password protect" not checked
    int text;              // key of section "MARVV.DAT"
};

// Each failure of a restore says what it was, in one box, and nothing follows it: no result box of
// nothing counted, no archive copy left in the work folder.
TEST_F(Backup, EveryRestoreFailureSaysWhichAndShowsNoResult)
{
    // What the member holds does not matter here, only that its data does not pack into nothing.
    auto member = [](const fs::path& scratch) {
        std::string bytes(4000, '\0');
        // Multiplying by a large odd constant and dropping the low bits scatters the values: the
        // first two bytes are 0 and 187. The result barely compresses and is the same in each run.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        Write(scratch / "marvv.dat", bytes);
        return scratch / "marvv.dat";
    };
    auto aes = [&](const fs::path& archive, const fs::path& scratch) {
        ASSERT_EQ(ZipPackFile(archive, member(scratch), "marvv.dat", SecretText("harbour 7")), ZipResult::Ok);
    };
    // The pairs of password and text number show which cause has to win. The named pipe must be
    // turned down by its kind before it is read, since a plain open for reading would wait for a
    // writer.
    const RestoreFailure cases[] = {
        {"wrong password", aes, "harbour 8", 1},
        {"no password given", aes, nullptr, 2},
        {"damaged", [&](const fs::path& archive, const fs::path& scratch) {
             // The password is right, so its own check passes. With AE-2 the stored CRC is zero,
             // and the one flipped bit in the encrypted data can be noticed by the authentication
             // code alone.
             ASSERT_TRUE(ae2test::MakeAe2Archive(archive, member(scratch), "harbour 7", false));
             std::string bytes = Read(archive);
             bytes[ae2test::EncryptedDataOffset(bytes) + 1] ^= 1;
             Write(archive, bytes);
         }, "harbour 7", 3},
        {"not a zip archive", [](const fs::path& archive, const fs::path&) { Write(archive, "Marivo V backup\r\n"); }, nullptr, 4},
        {"no data file in it", [&](const fs::path& archive, const fs::path& scratch) {
             ASSERT_EQ(ZipPackFile(archive, member(scratch), "other.dat", SecretText()), ZipResult::Ok);
         }, nullptr, 5},
        {"too large", [](const fs::path& archive, const fs::path&) {
             std::ofstream{archive};
             // One byte above the limit is enough to be refused. Growing an empty file sets its
             // length without writing data, so the case costs next to no disk space.
             fs::resize_file(archive, kMaxArchiveBytes + 1);  // sparse: nothing to read
         }, nullptr, 6},
        {"not a file", [](const fs::path& archive, const fs::path&) { ASSERT_EQ(::mkfifo(archive.c_str(), 0600), 0); }, nullptr, 8},
    };
    for (const RestoreFailure& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path scratch = root / "scratch";
        fs::create_directories(scratch);
        const fs::path archive = root / "failing.zip";
        // The previous case's archive has to go first, because mkfifo fails when the name is taken
        // and the other makers should start from nothing.
        fs::remove(archive);
        c.make(archive, scratch);
        TBackupRun run = Run(archive, false);
        run.protect = c.password != nullptr;
        if (c.password) run.password = SecretText(c.password);
        boxes.boxes.clear();
        EXPECT_FALSE(RunBackupTransfer(run));
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.boxes.back().text;
        EXPECT_EQ(boxes.boxes[0].text, ShippedText("MARVV.DAT", c.text));
        EXPECT_EQ(boxes.boxes[0].caption, "MARVV.DAT");
        EXPECT_TRUE(AllObjects().empty());
        EXPECT_FALSE(fs::exists(program / "Temp" / "marvv.zip"));
    }
}

// The work folder's files of ours, with their modes as they are while a run has them.
std::map<std::string, mode_t> WorkFiles(const fs::path& temp)
{
    // Collects names beginning with "marv" and masks the mode down to its permission bits. lstat
    // looks at a link itself, not at its target. A file that vanishes between the listing and the
    // call is left out.
    std::map<std::string, mode_t> files;
    for (const auto& name : Listing(temp)) {
        struct stat st {};
        if (name.rfind("marv", 0) == 0 && ::lstat((temp / name).c_str(), &st) == 0) files[name] = st.st_mode & 07777;
    }
    return files;
}

// A member of object blocks, packed by Python's zipfile; `link` stores it as a symbolic-link entry.
void PythonArchive(const fs::path& zip, const fs::path& scratch, const std::string& bytes, bool link = false)
{
    Write(scratch, bytes);
    // In a zip entry made on Unix, which create_system 3 says, the upper 16 bits of external_attr
    // are the file mode. 0o120777 marks a symbolic link with full permissions, so the member's
    // bytes would be read as a link target.
    const std::string script =
        "import sys, zipfile\n"
        "info = zipfile.ZipInfo('marvv.dat')\n"
        "info.compress_type = zipfile.ZIP_DEFLATED\n"
        "if sys.argv[3] == 'link':\n"
        "    info.create_system = 3\n"
        "    info.external_attr = 0o120777 << 16\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    z.writestr(info, open(sys.argv[2], 'rb').read())\n";
    ASSERT_EQ(RunTool({Python(), "-c", script, zip.string(), scratch.string(), link ? "link" : "file"}), 0);
}

// Packs blocks back to back as one member. The tests cut or extend the returned bytes to get
// damaged input.
std::string Blocks(const std::vector<TObjectBlock>& blocks)
{
    std::string bytes;
    for (const auto& b : blocks) {
        const auto e = EncodeObjectBlock(b);
        bytes.append(e.begin(), e.end());
    }
    return bytes;
}

// Copy IN as the Data tab's Execute runs it.
bool CopyIn(const fs::path& file, const char* password = nullptr, bool depths = false)
{
    // Installs the function behind BackupTransferRunner before it is called, so the restore passes
    // through the request form instead of a TBackupRun filled in by the test.
    InstallBackupTransferRunner();
    TBackupRequest request;
    request.file = file;
    // Depths and objects exclude each other here, since one member holds either object blocks or
    // soundings.
    request.tracks = request.routes = request.symbols = request.lines = !depths;
    request.depths = depths;
    // A null password leaves protection off; an empty string would count as a password given.
    request.password = password != nullptr;
    if (password) request.archivePassword = password;
    return BackupTransferRunner(request);
}

// One archive member and the box it must lead to. The caption also tells the outcome:
// "Transferred" marks the case that has to succeed.
struct DamagedMember {
    const char* what;
    std::string bytes;
    bool link;         // stored as a symbolic-link entry
    bool depths;       // restored as depth soundings
    std::string text;  // of the one box
    const char* caption;
};

// A member cut short, or one that holds no object blocks, is refused whole: one box says so, no
// result box follows, and the store holds exactly what it held before.
TEST_F(Backup, DamagedMemberIsRefusedWholeAndSaysSo)
{
    TObjectBlock good;
    good.object = MakeObject(otSymbol, 4242, kLat, kLon, 5, "Good");
    good.note = "kept?";
    TObjectBlock line;
    line.object = MakeObject(otLine, 4243, kLat + 10, kLon, 2, "Line");
    line.object.PointCount = 2;
    line.points.resize(2);
    // The count alone asks for 65535 * 38 = 2490330 bytes of points, far more than the member has.
    // It must be compared with what is there before anything is taken in.
    TObjectBlock claims;  // 65535 points announced, none behind
    claims.object = MakeObject(otTrack, 4244, kLat + 20, kLon, 3, "Claims");
    claims.object.PointCount = 65535;
    // A copy of the good block with type 9, placed 50 units further north so that it does not
    // share the good symbol's position.
    TObjectBlock alien = good;
    alien.object.Type = 9;
    alien.object.Lat += 50;
    std::string cut = Blocks({good, line});
    // The two blocks take 71 and 142 bytes, 213 in all. Cut to 193, the member ends 20 bytes into
    // the line's second point, after a symbol that is complete and must not be stored either.
    cut.resize(cut.size() - 20);
    // The two length bytes C1 12 are little-endian for 0x12C1 = 4801, one above the limit, and
    // 4801 letters really follow. The note is therefore refused for its length, not for missing
    // data.
    std::string longNote = Blocks({good}) + Blocks({good}).substr(0, 64) + std::string("\xC1\x12", 2) + std::string(4801, 'x');
    // A fixed seed makes the noise the same in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(200 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());

    const std::string damaged = ShippedText("MARVV.DAT", 3);
    // The depths case has 25 equal bytes. Its first two numbers do not differ, which gives records
    // of 10 bytes, and 25 leaves 5 over. The last case is undamaged and shows that the setup
    // itself can succeed.
    const DamagedMember cases[] = {
        {"a good block, then one cut short", cut, false, false, damaged, "MARVV.DAT"},
        {"65535 points announced, none behind", Blocks({claims}), false, false, damaged, "MARVV.DAT"},
        {"a symbolic-link entry", Blocks({good}), true, false, damaged, "MARVV.DAT"},
        {"200 KB of random bytes", noise, false, false, damaged, "MARVV.DAT"},
        {"a good block, then a type outside 1..7", Blocks({good, alien}), false, false, damaged, "MARVV.DAT"},
        {"a good block, then a note length above 4800", longNote, false, false, "Error info-len !", "marvv.dat"},
        {"depth soundings ending inside a record", std::string(25, '\x01'), false, true, damaged, "MARVV.DAT"},
        {"a whole member", Blocks({good, line}), false, false, "tracks:0 routes:0 symbols:1 lines:1 error:0", "Transferred"},
    };
    for (const DamagedMember& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenUserDatabase(2));
        // Each case starts from the same store, one route with one point. What the case before
        // brought in is deleted, or it would distort the counts.
        for (const auto& o : AllObjects()) DeleteObject(o.Type, o.Id);
        AddObject(MakeObject(otRoute, 5, kLat + 5000, kLon, 2, "Mine"));
        AddPoint(5, 1, kLat + 5000, kLon);
        LastImportedObjectId = 0;
        const fs::path archive = root / "member.zip";
        PythonArchive(archive, root / "member.bin", c.bytes, c.link);
        boxes.boxes.clear();
        const bool whole = std::string(c.caption) == "Transferred";
        EXPECT_EQ(CopyIn(archive, nullptr, c.depths), whole);
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.boxes.back().text;
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, c.caption);
        const auto objects = AllObjects();
        // A refused member leaves the one route. The whole one adds a symbol and a line to it,
        // which makes three.
        EXPECT_EQ(objects.size(), whole ? 3u : 1u);
        if (whole || objects.empty()) continue;
        EXPECT_EQ(objects[0].Id, 5);
        EXPECT_EQ(PointsOf(5).size(), 1u);
        EXPECT_EQ(LastImportedObjectId, 0) << "no object of the member is the last imported";
        // Several of the damaged members begin with a good symbol. A count of one would mean that
        // it was taken in before the rest had been read.
        EXPECT_EQ(LastBackupCounts.symbols, 0);
    }
}

// One way for a run to end, by success or by failure. `copyOut` picks backup or restore; `damaged`
// picks the archive with the shortened member.
struct WorkFileRun {
    const char* what;
    bool copyOut;
    const char* password;  // of the run; null: "Password protect" not checked (or its box cancelled)
    bool damaged;          // the archive's member is cut short
    bool succeeds;
};

// However a run ends, it leaves no work file behind, not even while a box of it waits for the user,
// and while it has them they are the owner's alone, whatever the umask.
TEST_F(Backup, RunsLeaveNoWorkFilesAndKeepThemToTheirOwner)
{
    FillFolder();
    const TBackupRun out = PasswordBackup(root / "safe.zip");
    ASSERT_TRUE(RunBackupTransfer(out));
    fs::create_directories(root / "member");
    ASSERT_EQ(ZipExtractMember(root / "safe.zip", "marvv.dat", root / "member", "marvv.dat", SecretText("harbour 7"), 1 << 20),
              ZipResult::Ok);
    std::string cut = Read(root / "member" / "marvv.dat");
    // The last block is the zone, 64 bytes and an empty note's two-byte length. Three bytes less
    // remove that length and the final byte of the block's header, so the member ends inside a
    // record.
    cut.resize(cut.size() - 3);
    Write(root / "member" / "cut.dat", cut);
    // The cut member is packed again under the right password. It decrypts and unpacks without
    // complaint, and the damage shows up only when its blocks are read.
    ASSERT_EQ(ZipPackFile(root / "cut.zip", root / "member" / "cut.dat", "marvv.dat", SecretText("harbour 7")), ZipResult::Ok);

    // With no umask a file created with default permissions would come out as 0666. Finding 0600
    // then means that the run asked for it itself. The variable hides the function of the same
    // name, hence the :: in the calls.
    const mode_t umask = ::umask(0);
    std::map<std::string, mode_t> during;
    // The hook is called from inside a run, the moment at which its work files can be seen. Each
    // call overwrites the snapshot, so the last one of a run is what gets checked.
    TheBackupHooks.movePointer = [&] { during = WorkFiles(program / "Temp"); };
    std::vector<std::map<std::string, mode_t>> atBoxes;
    // Setting an empty presenter hands back the one in use, the fixture's recorder. The new
    // presenter looks at the work folder first and then passes the box on, so recording and queued
    // answers keep working.
    const MessageBoxPresenter answer = SetMessageBoxPresenter({});
    SetMessageBoxPresenter([&](const MessageBoxRequest& box) {
        atBoxes.push_back(WorkFiles(program / "Temp"));
        return answer(box);
    });
    const WorkFileRun cases[] = {
        {"restore with the right password", false, "harbour 7", false, true},
        {"restore with a wrong password", false, "harbour 8", false, false},
        {"restore with the password box cancelled", false, nullptr, false, false},
        {"restore of a damaged member", false, "harbour 7", true, false},
        {"backup with a password", true, "harbour 7", false, true},
    };
    for (const WorkFileRun& c : cases) {
        SCOPED_TRACE(c.what);
        // The backup reads the filled folder 1, the restores write to folder 2.
        ASSERT_TRUE(OpenUserDatabase(c.copyOut ? 1 : 2));
        during.clear();
        atBoxes.clear();
        boxes.boxes.clear();
        bool ok;
        if (c.copyOut) {
            // safe.zip exists already, so the backup asks whether to replace it and needs a yes to
            // go on.
            boxes.answers.push_back(IDYES);
            TBackupRun run = out;
            run.password = SecretText(c.password);
            ok = RunBackupTransfer(run);
        } else {
            ok = CopyIn(root / (c.damaged ? "cut.zip" : "safe.zip"), c.password);
        }
        EXPECT_EQ(ok, c.succeeds) << boxes.boxes.back().text;
        // A failure's box comes before the pointer moves, and the files are gone by then.
        if (c.succeeds) {
            ASSERT_TRUE(during.count("marvv.zip") || during.count("marvv.dat")) << "the run had work files";
        }
        for (const auto& [name, mode] : during) EXPECT_EQ(mode, 0600) << name;
        ASSERT_FALSE(atBoxes.empty());
        for (const auto& files : atBoxes) EXPECT_TRUE(files.empty()) << files.begin()->first << " while a box waits";
        EXPECT_TRUE(WorkFiles(program / "Temp").empty());
    }
    // The presenter refers to this test's locals and the umask belongs to the whole process, so
    // both are put back before the test returns.
    SetMessageBoxPresenter(answer);
    ::umask(umask);
}

struct LinkedWorkFolderRun {
    const char* what;
    bool copyOut;
};

// A work folder that is a link to elsewhere is refused with a message: nothing there is deleted or
// written, and the store is as it was.
TEST_F(Backup, WorkFolderThatIsALinkIsRefused)
{
    FillFolder();
    ASSERT_TRUE(RunBackupTransfer(Run(root / "week.zip", true)));
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    Write(elsewhere / "marvv.dat", "someone's data");
    // This name begins with "marv" like the work files. A cleanup going by that prefix would
    // delete it if it followed the link, and marvv.dat would be overwritten by an extraction.
    Write(elsewhere / "marvel.txt", "someone's notes");
    fs::remove_all(program / "Temp");
    fs::create_directory_symlink(elsewhere, program / "Temp");
    const LinkedWorkFolderRun cases[] = {{"restore", false}, {"backup", true}};
    for (const LinkedWorkFolderRun& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenUserDatabase(c.copyOut ? 1 : 2));
        // Taken per case, because the restore starts from the empty folder 2 and the backup from
        // the filled folder 1.
        const size_t before = AllObjects().size();
        boxes.boxes.clear();
        TBackupRun run = Run(root / (c.copyOut ? "again.zip" : "week.zip"), c.copyOut);
        EXPECT_FALSE(RunBackupTransfer(run));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "Marivo Backup");
        EXPECT_NE(boxes.boxes[0].text.find((program / "Temp").string() + " is a link or no folder"), std::string::npos)
            << boxes.boxes[0].text;
        // Comparing the full listing catches a file added as well as one deleted; the next line
        // catches one that was rewritten.
        EXPECT_EQ(Listing(elsewhere), (std::set<std::string>{"marvel.txt", "marvv.dat"}));
        EXPECT_EQ(Read(elsewhere / "marvv.dat"), "someone's data");
        EXPECT_EQ(AllObjects().size(), before);
        EXPECT_FALSE(fs::exists(root / "again.zip"));
    }
}

// --- transfer lists -------------------------------------------------------------------------------

class TransferImport : public Backup {
protected:
    // Writes the list, runs it as a restore and returns the counts. The file name ends in .lst,
    // which is how the run knows a transfer list from an archive.
    TBackupCounts Import(const std::string& list)
    {
        Write(root / "import.lst", list);
        const fs::path file = root / "import.lst";
        ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
        // The file's time is set to a fixed value, since a symbol that carries no time of its own
        // takes that of the list.
        struct timespec times[2] = {{1234567890, 0}, {1234567890, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        RunBackupTransfer(Run(file, false));
        return LastBackupCounts;
    }
};

// Positions are degrees and minutes run together: 5930.500 is 59 * 60 + 30.5 = 3570.5 minutes, or
// 35705000, and 01045.250 becomes 6452500. S and W turn the sign. The last line names an unknown
// symbol, which is left out without counting as an error.
TEST_F(TransferImport, SymbolsWithTheirNamesTimesAndSoundings)
{
    Import("$PVNDS,1,3,5930.500,N,01045.250,E,010203 0405 Buoy\r\n"
           "$PVNDS,1,0,5930.500,S,01045.250,W,@12.5\r\n"
           "$PVNDS,5,99,5931.000,N,01045.000,E,abc\r\n"
           "$PVNDS,63,1,5932.000,N,01045.000,E,no such symbol\r\n");
    const auto symbols = OfType(otSymbol);
    ASSERT_EQ(symbols.size(), 3u);
    const auto find = [&](int32_t lat) {
        return *std::find_if(symbols.begin(), symbols.end(), [&](const TObjectIdRecord& o) { return o.Lat == lat; });
    };
    const TObjectIdRecord buoy = find(35705000);
    EXPECT_EQ(buoy.PointCount, 1);
    EXPECT_EQ(buoy.Colour, 3);
    EXPECT_EQ(buoy.Lon, 6452500);
    // The text starts with day, month, year, hour and minute, 010203 0405. These are taken off,
    // and the rest becomes the name.
    EXPECT_EQ(buoy.Time, 1044072301u);  // 1 February 2003 04:05:01
    EXPECT_EQ(ObjectName(buoy), "Buoy");
    const TObjectIdRecord sounding = find(-35705000);
    EXPECT_EQ(ObjectName(sounding), "@");
    // A text of @ and a number is a sounding: 12.5 is kept in tenths as 125, the name shrinks to
    // "@", and the colour becomes 6 although the line says 0.
    EXPECT_EQ(sounding.Value, 125);
    EXPECT_EQ(sounding.Colour, 6);
    EXPECT_EQ(sounding.Lon, -6452500);
    EXPECT_EQ(sounding.Time, 1234567890u) << "the list file's time";
    EXPECT_EQ(find(35710000).Colour, 6) << "a colour code beyond the table is black";
    EXPECT_EQ(boxes.boxes.back().text, "tracks:0 routes:0 symbols:3 lines:0 error:0");
}

// Without the mark $PVNDAD a second symbol at an occupied place is dropped. With it the symbol
// moves north one unit at a time until the place is free, so the second ends at 35705001 and the
// third at 35705002.
TEST_F(TransferImport, ASecondSymbolAtTheSamePlaceMovesNorthOnlyAfterTheMark)
{
    Import("$PVNDS,1,3,5930.500,N,01045.250,E,first\r\n$PVNDS,1,3,5930.500,N,01045.250,E,second\r\n");
    EXPECT_EQ(OfType(otSymbol).size(), 1u);
    ASSERT_TRUE(OpenUserDatabase(2));
    Import("$PVNDAD\r\n$PVNDS,1,3,5930.500,N,01045.250,E,first\r\n$PVNDS,1,3,5930.500,N,01045.250,E,second\r\n"
           "$PVNDS,1,3,5930.500,N,01045.250,E,third\r\n");
    auto symbols = OfType(otSymbol);
    std::sort(symbols.begin(), symbols.end(), [](auto& a, auto& b) { return a.Lat < b.Lat; });
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(symbols[1].Lat, 35705001);
    EXPECT_EQ(ObjectName(symbols[1]), "second");
    EXPECT_EQ(symbols[2].Lat, 35705002);
}

// A point at 90 degrees, 9000.000, is the break and is not stored. The points after it form a new
// track, which takes over name, value and point count from the head but gets its colour from its
// own points.
TEST_F(TransferImport, TrackWithABreakMakesTwoTracks)
{
    Import("$PVNDT,12.3,4,Trip\r\n"
           "$PVNDP,3,5930.000,N,01045.000,E,12.34\r\n"
           "$PVNDP,3,5931.000,N,01045.000,E,1.0\r\n"
           "$PVNDP,3,9000.000,N,01045.000,E,0\r\n"
           "$PVNDP,5,5932.000,N,01045.000,E,2.0\r\n"
           "$PVNDP,5,5933.000,N,01045.000,E,3.0\r\n"
           "$PVNDI,Fished here\r\n");
    auto tracks = OfType(otTrack);
    ASSERT_EQ(tracks.size(), 2u);
    std::sort(tracks.begin(), tracks.end(), [](auto& a, auto& b) { return a.Lat < b.Lat; });
    for (const auto& t : tracks) {
        EXPECT_EQ(ObjectName(t), "Trip");
        EXPECT_EQ(t.Value, 123);
        // The 4 is copied from the list's head to both tracks, though each of them has two points
        // stored. PointCount is thus no reliable number of points for imported tracks.
        EXPECT_EQ(t.PointCount, 4);
    }
    EXPECT_EQ(tracks[0].Colour, 3);
    EXPECT_EQ(tracks[1].Colour, 5);
    const auto first = PointsOf(tracks[0].Id), second = PointsOf(tracks[1].Id);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(first[0].Sequence, 1);
    EXPECT_EQ(first[1].Sequence, 2);
    // Depths are kept in tenths with the rest cut or rounded away: 12.34 becomes 123, the same in
    // both depth words.
    EXPECT_EQ(first[0].Words[pwDepth], 123);
    EXPECT_EQ(first[0].Words[pwDepth2], 123);
    EXPECT_EQ(second[0].Sequence, 1);
    EXPECT_EQ(second[0].Lat, 35720000);
    // The note goes to the object the last head made.
    EXPECT_EQ(ReadObjectNote(tracks[1].Id, 0), "Fished here");
    EXPECT_EQ(LastBackupCounts.tracks, 2);
}

// Runs the heads that take points after them. What becomes of such a head depends on its points:
// the first one decides whether a route exists, the second completes an object with two positions.
TEST_F(TransferImport, RoutesLinesAreasAndTwoPointObjects)
{
    Import("$PVNDR,10,3,Out\r\n"
           "$PVNDP,0,0000.000,N,01045.000,E,1\r\n"  // a first point at latitude 0: no route
           "$PVNDP,0,5931.000,N,01045.000,E,2\r\n"
           "$PVNDR,10,2,In\r\n"
           "$PVNDP,0,5931.000,N,01046.000,E,2.6\r\n"
           "$PVNDP,0,8600.000,N,01046.000,E,2\r\n"  // beyond 85 degrees: not stored
           "$PVNDS,20,1,5940.000,N,01040.000,E,Fence\r\n"
           "$PVNDP,0,5940.000,N,01040.000,E\r\n"
           "$PVNDP,0,5941.000,N,01040.000,E\r\n"
           "$PVNDP,0,5941.000,N,01041.000,E\r\n"
           "$PVNDS,30,2,5950.000,N,01040.000,E,Area\r\n"
           "$PVNDP,0,5950.000,N,01040.000,E\r\n"
           "$PVNDP,0,5951.000,N,01040.000,E\r\n"
           "$PVNDS,22,4,5955.000,N,01040.000,E,Ring\r\n"
           "$PVNDP,0,5955.000,N,01040.000,E\r\n"
           "$PVNDP,0,5956.000,N,01041.000,E\r\n"
           "$PVNDS,21,4,5957.000,N,01040.000,E,No second point\r\n"
           "$PVNDP,0,5957.000,N,01040.000,E\r\n"
           "$PVNDI,not for anyone\r\n");
    const auto routes = OfType(otRoute);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(ObjectName(routes[0]), "In");
    EXPECT_EQ(routes[0].Colour, 2);
    const auto routePoints = PointsOf(routes[0].Id);
    ASSERT_EQ(routePoints.size(), 1u);
    // The list says 2.6, and the stored point has the whole number 3 in both words. Only one point
    // is left, as the second lies at 86 degrees.
    EXPECT_EQ(routePoints[0].Words[pwSpeed], 3);
    EXPECT_EQ(routePoints[0].Words[pwCourse], 3);

    const auto lines = OfType(otLine);
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        const auto points = PointsOf(l.Id);
        if (ObjectName(l) == "Fence") {
            // The 20 is the symbol number of the list line, kept in PointCount, while three points
            // are stored.
            EXPECT_EQ(l.PointCount, 20);
            ASSERT_EQ(points.size(), 3u);
            EXPECT_EQ(points[2].Sequence, 3);
            EXPECT_EQ(points[2].Words[pwDefaultSpeed], 0);
        } else {
            EXPECT_EQ(ObjectName(l), "Area");
            ASSERT_EQ(points.size(), 2u);
            // Lines and areas share the type otLine. This mark in the first point's word is what
            // sets an area apart; the fence has 0 there.
            EXPECT_EQ(points[0].Words[pwDefaultSpeed], kAreaMark);
        }
    }
    const auto zones = OfType(otZone);
    ASSERT_EQ(zones.size(), 1u);
    // The ring's second point goes into the object record: 5956.000 is 3596 minutes, or 35960000,
    // and 01041.000 gives 6410000.
    EXPECT_EQ(zones[0].Lat2, 35960000);
    EXPECT_EQ(zones[0].Lon2, 6410000);
    EXPECT_TRUE(OfType(otField).empty()) << "a two-point head without its second point is dropped";
    // The three lines are the fence, the area and the ring, as zones are counted among the lines.
    // The dropped route and the dropped head raise no error.
    EXPECT_EQ(boxes.boxes.back().text, "tracks:0 routes:1 symbols:0 lines:3 error:0");
}

TEST_F(TransferImport, NotesAreCappedAtTheirTextLimit)
{
    std::string list = "$PVNDS,1,3,5930.500,N,01045.250,E,Long story\r\n";
    // Fifty lines of 100 letters are 5000 characters, enough to pass the limit. Each line uses its
    // own letter, so the check for "aaa" shows that the beginning is kept and the end cut off.
    for (int i = 0; i < 50; ++i) list += "$PVNDI," + std::string(100, static_cast<char>('a' + i % 26)) + "\r\n";
    Import(list);
    const auto symbols = OfType(otSymbol);
    ASSERT_EQ(symbols.size(), 1u);
    const auto note = ReadObjectNote(symbols[0].Id, 0);
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->size(), kObjectInfoTextLimit);
    EXPECT_EQ(note->substr(0, 3), "aaa");
}

TEST_F(TransferImport, OwnShipAndChartView)
{
    std::vector<TTransferChartView> views;
    TheBackupHooks.applyChartView = [&](const TTransferChartView& v) { views.push_back(v); };
    // Zero means that no live position is coming in, the condition under which a $PVNDB line may
    // set the own ship. The second import below repeats this with the flag at 1 and must change
    // nothing.
    PositionAlive = 0;
    Import("$PVNDB,5930.000,N,01045.000,E,123.5,7.5\r\n"
           "$PVNDC,5930.000,N,01045.000,E,18,1.0,pic\r\n"
           "$PVNDC,5930.000,N,01045.000,E,12,1.5,pic\r\n");
    EXPECT_DOUBLE_EQ(NavRecord.Latitude, 59.5);
    EXPECT_DOUBLE_EQ(NavRecord.Longitude, 10.75);
    EXPECT_FLOAT_EQ(NavRecord.Heading, 123.5f);
    EXPECT_FLOAT_EQ(NavRecord.Sog, 7.5f);
    EXPECT_EQ(TargetsEnabled, 1);
    ASSERT_EQ(views.size(), 1u) << "zoom 18 is no zoom level";
    EXPECT_EQ(views[0].zoomLevel, 12);

    PositionAlive = 1;
    Import("$PVNDB,5800.000,N,01045.000,E,10,1\r\n");
    EXPECT_DOUBLE_EQ(NavRecord.Latitude, 59.5) << "a live position wins";
}

// --- depths --------------------------------------------------------------------------------------

TEST(DepthMember, RecordSizeFromTheFirstTwoRecords)
{
    // Puts one number at the start and one at offset 10, where a second record begins if records
    // are 10 bytes long. Two neighbouring soundings should be close together there.
    auto head = [](int32_t first, int32_t second) {
        std::vector<uint8_t> b(20, 0);
        std::memcpy(b.data(), &first, 4);
        std::memcpy(b.data() + 10, &second, 4);
        return b;
    };
    // The numbers are 967654 apart, more than 100000, so offset 10 cannot be the start of a record
    // and the size is 14. The distance counts in either direction. Too few bytes to compare give
    // 10.
    EXPECT_EQ(DepthMemberRecordSize(head(20000, 987654)), 14);
    EXPECT_EQ(DepthMemberRecordSize(head(20000, 120000)), 10) << "exactly 100000 apart";
    EXPECT_EQ(DepthMemberRecordSize(head(987654, 20000)), 14);
    EXPECT_EQ(DepthMemberRecordSize({1, 2, 3}), 10);
}

// An object placed beyond a pole or the date line, by its anchor, its second position or one of
// its points, is no place on the chart: it is refused and counted as an error, the others come in.
TEST_F(Backup, ObjectsPlacedBeyondThePolesOrTheDateLineAreRefused)
{
    // In units of 600000 to the degree the limits are 54000000 and 108000000. The refused objects
    // go one unit beyond, the kept ones lie exactly on the limit.
    constexpr int32_t kPole = 90 * 600000, kDateLine = 180 * 600000;
    // Builds a block whose PointCount matches its points, numbered from 1. With consistent lengths
    // the member is read in full, and the position alone decides about each object.
    const auto withPoints = [](TObjectIdRecord o, std::vector<std::pair<int32_t, int32_t>> at) {
        TObjectBlock b;
        b.object = o;
        b.object.PointCount = static_cast<uint16_t>(at.size());
        uint16_t s = 0;
        for (const auto& [lat, lon] : at) {
            TObjectPointRecord p;
            p.Sequence = ++s;
            p.Lat = lat;
            p.Lon = lon;
            b.points.push_back(p);
        }
        return b;
    };
    TObjectBlock north;
    north.object = MakeObject(otSymbol, 1, kPole + 1, kLon, 5, "North");
    TObjectBlock zone;
    zone.object = MakeObject(otZone, 2, kLat, kLon, 4, "Zone");
    zone.object.Lat2 = kLat;
    zone.object.Lon2 = -kDateLine - 1;
    // The bad position sits in a different place each time: the anchor, the second position, or a
    // point of a line, route or track. INT32_MIN has no positive counterpart in 32 bits, so a
    // check that takes the absolute value would overflow on it.
    const TObjectBlock refused[] = {
        north,
        zone,
        withPoints(MakeObject(otLine, 3, kLat, kLon, 2, "Line"), {{kLat, kLon}, {kLat, kDateLine + 1}}),
        withPoints(MakeObject(otRoute, 4, kLat, kLon, 2, "Route"), {{kLat, kLon}, {-kPole - 1, kLon}}),
        withPoints(MakeObject(otTrack, 5, kLat, kLon, 3, "Track"), {{INT32_MIN, INT32_MIN}}),
    };
    TObjectBlock edge;  // on the pole and the date line
    edge.object = MakeObject(otSymbol, 6, kPole, -kDateLine, 5, "Edge");
    const TObjectBlock kept = withPoints(MakeObject(otLine, 7, kLat + 10, kLon, 2, "Kept"), {{kLat, kLon}, {-kPole, kDateLine}});

    // The refused objects come first, so the two good ones are reached only if the restore carries
    // on after each refusal.
    std::vector<TObjectBlock> all(std::begin(refused), std::end(refused));
    all.push_back(edge);
    all.push_back(kept);
    PythonArchive(root / "far.zip", root / "member.bin", Blocks(all));
    ASSERT_TRUE(CopyIn(root / "far.zip"));
    EXPECT_EQ(boxes.boxes.back().text, "tracks:0 routes:0 symbols:1 lines:1 error:5");
    std::vector<std::string> names;
    for (const auto& o : AllObjects()) names.push_back(ObjectName(o));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Edge", "Kept"}));
}

// 6500 itself is still accepted and the next tenth is not. NaN needs a case of its own because
// every ordering comparison with it is false, so a check for too low or too high alone would let
// it through.
TEST_F(Backup, DepthSoundingsOutsideTheirRangeAreRefused)
{
    DepthTileSize = 128000;
    const int32_t x = deg2nrm(10.5), y = deg2nrm(59.5);
    EXPECT_TRUE(ImportDepthSounding(x, y, 6500.0f));
    EXPECT_FALSE(ImportDepthSounding(x, y, 6500.1f));
    EXPECT_FALSE(ImportDepthSounding(x, y, -0.1f));
    EXPECT_FALSE(ImportDepthSounding(x, y, std::nanf("")));
}

TEST_F(Backup, DepthBackupExportsTheStoredSoundingsAndRestoresThem)
{
    DepthTileSize = 128000;
    // Twenty soundings of one stored tile near Oslo; no tile of an earlier folder in memory.
    DepthTileLoaded = DepthTileDirty = 0;
    const int32_t row = deg2nrm(59.5) / DepthTileSize;
    // The width of a tile is measured as the distance between the first cells of two neighbouring
    // columns in this row. Dividing the longitude by it gives the column in which the soundings
    // near Oslo belong.
    const int32_t tileWidth = DepthCellPosition(row, 1, 0, 0).x - DepthCellPosition(row, 0, 0, 0).x;
    auto tile = std::make_unique<TDepthTile>();
    tile->Row = static_cast<int16_t>(row);
    tile->Column = static_cast<int16_t>(deg2nrm(10.5) / tileWidth);
    // Twenty cells, five apart, from index 10 to 105. The first two values of each repeat its
    // indexes, and the third runs from 100 to 119, so no two cells are alike.
    for (int i = 0; i < 20; ++i) tile->Cells[10 + 5 * i][100] = {static_cast<uint8_t>(10 + 5 * i), 100, static_cast<uint16_t>(100 + i), 1, 0};
    WriteStoredDepthTile(*tile);
    // What a run killed before left in the work folder is not what is packed.
    Write(BackupWorkFolder() / "marvv.dat", std::string(100, '\x07'));
    TBackupRun out = Run(root / "depths.zip", true);
    out.tracks = out.routes = out.symbols = out.lines = false;
    out.depths = true;
    ASSERT_TRUE(RunBackupTransfer(out));
    // Exactly the twenty stored soundings are counted; bytes left over from the stale work file
    // would have changed the number.
    EXPECT_EQ(boxes.boxes.back().text, "depths:20 error:0");
    EXPECT_NE(Read(root / "depths.txt").find("20 depths"), std::string::npos);

    TBackupRun in = Run(root / "depths.zip", false);
    in.tracks = in.routes = in.symbols = in.lines = false;
    in.depths = true;
    ASSERT_TRUE(RunBackupTransfer(in));
    EXPECT_EQ(boxes.boxes.back().text, "depths:20 error:0");
    EXPECT_EQ(DepthImportActive, 0);
    // Counts cells with a depth in the tile now in memory. The check asks for some, not for
    // twenty, as the number transferred was compared above.
    int cells = 0;
    for (const auto& column : DepthTile.Cells)
        for (const auto& c : column) cells += c.Depth != 0 ? 1 : 0;
    EXPECT_GT(cells, 0);

    // One line of four is taken. 7000 is above the limit of 6500 and 95 degrees is no latitude,
    // which makes two errors; the symbol line is no sounding and is passed over without being
    // counted.
    Write(root / "depths.lst", "$PVNDD,12.5,5930.000,N,01045.000,E\r\n$PVNDD,7000,5930.000,N,01045.000,E\r\n"
                               "$PVNDD,1.0,9500.000,N,01045.000,E\r\n$PVNDS,1,3,5930.500,N,01045.250,E,x\r\n");
    in.file = root / "depths.lst";
    ASSERT_TRUE(RunBackupTransfer(in));
    EXPECT_EQ(boxes.boxes.back().text, "depths:1 error:2");
}

}  // namespace
