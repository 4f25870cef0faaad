// A program folder in a temporary directory with the six data folders, Data_A and Data_F below it,
// a replay folder and the shipped English texts, so that the user database opens real files there.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/Language.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/isam/ctree.h"
#include "userdata/ObjectStore.h"
#include "userdata/UserDatabase.h"
#include "userdata/UserRecords.h"
#include "userdata/tests/RouteStateReset.h"

namespace userdb_test {

namespace fs = std::filesystem;

// Lies in the source tree, so that tree has to be present when the tests run; SetUp's copy_file
// throws if the text is not there.
inline const fs::path kShippedEnglish = fs::path(MARIVO_SOURCE_DIR) / "data" / "english.lng";

// Names of files and subfolders directly in the folder, sorted by the set so that directory order
// plays no part. A folder that cannot be opened gives an empty set, just as an empty folder does.
inline std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
    return names;
}

// Reads the source tree's file, not the copy in the test's program folder, so the expected text
// does not change when a test alters that copy.
inline std::string ShippedText(const char* section, int number)
{
    return TLanguageFile(kShippedEnglish).Text(section, number, "Error:" + std::to_string(number));
}

// Paths and recording state are process-wide globals, so each test sets them anew and builds its
// own folder tree. A derived fixture that overrides SetUp or TearDown must call these too.
class UserDbFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Names of parameterized tests contain slashes, which would add folder levels: "A/B-c/0"
        // becomes "A_B_c_0".
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        // Memory-backed when there is such a folder: every write is synchronous, and the walker's
        // tests store tens of thousands of points.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps test programs running in parallel apart; the test name does so
        // within one process.
        root = base / ("marivo-objects-" + std::to_string(::getpid()) + "-" + name);
        // A run that ended before TearDown may have left this folder. It must go, because
        // copy_file below fails when its target already exists.
        fs::remove_all(root);
        program = root / "Program";
        for (const char* sub : {"Data_A", "Data_F", "Replay", "Temp", "Data"}) fs::create_directories(program / sub);
        // The data folders as a user may configure them: elsewhere than the depth-tile folders.
        for (const char* sub : {"A", "B", "C", "D", "E", "F"}) fs::create_directories(root / "Objects" / sub);
        fs::copy_file(kShippedEnglish, program / "english.lng");
        ProgramFolder = program;
        DataFolder = program / "Data";
        DataAFolder = root / "Objects" / "A";
        DataBFolder = root / "Objects" / "B";
        DataCFolder = root / "Objects" / "C";
        DataDFolder = root / "Objects" / "D";
        DataEFolder = root / "Objects" / "E";
        DataFFolder = root / "Objects" / "F";
        ReplayFolder = program / "Replay";
        SelectedLanguageFile.clear();
        for (uint8_t& s : ShareData) s = 0;
        ShareReplay = 0;
        FatalError = 0;
        SetupImage.Params.TrackColour = 3;
        RecordingTrackId = 0;
        RecordedPointCount = 0;
        RecordingSequence = 0;
        TrackSegmentBreak = 0;
        ResetRouteState();
    }
    void TearDown() override
    {
        // Closed before the folder is removed, so that no open database files outlive their folder
        // into the next test.
        CloseUserDatabase();
        ResetRouteState();
        std::error_code ec;
        // With an error code, a failed removal does not throw and leaves the test's result alone.
        fs::remove_all(root, ec);
    }

    fs::path root, program;
};

// The points of an object in key order, read one by one.
inline std::vector<TObjectPointRecord> PointsOf(int32_t id)
{
    std::vector<TObjectPointRecord> points;
    // Sequence 0 is the lowest possible, so the search starts at or before the object's first
    // point.
    auto key = ObjectSequenceKey(id, 0);
    TObjectPointBytes bytes{};
    // Changes the key in place into the form the index compares. A failure here returns an empty
    // list, like an object without points.
    if (CtreeStd().TransformKey(kPointKey, key.data(), key.size()) != kIsamOk) return points;
    for (int rc = CtreeStd().GetGreaterOrEqual(kPointKey, key.data(), key.size(), bytes.data(), bytes.size());
         rc == kIsamOk; rc = CtreeStd().GetNext(kPointKey, bytes.data(), bytes.size())) {
        const TObjectPointRecord p = DecodeObjectPointRecord(bytes);
        // The search may land on another object: if 7 has no points, it can find the first point
        // of 8. The id leads the key, so the first foreign id ends the run.
        if (p.ObjectId != id) break;
        points.push_back(p);
    }
    return points;
}

// Every object record in key-1 order.
inline std::vector<TObjectIdRecord> AllObjects()
{
    std::vector<TObjectIdRecord> objects;
    TObjectIdBytes bytes{};
    // Any code other than kIsamOk ends the loop, so a read error gives a shorter list, not a
    // failure.
    for (int rc = CtreeStd().GetFirst(kIdTypeKey, bytes.data(), bytes.size()); rc == kIsamOk;
         rc = CtreeStd().GetNext(kIdTypeKey, bytes.data(), bytes.size()))
        objects.push_back(DecodeObjectIdRecord(bytes));
    return objects;
}

// Only builds the record; nothing is stored. Both positions get the same point, and time, value
// and point count keep their defaults.
inline TObjectIdRecord MakeObject(uint16_t type, int32_t id, int32_t lat, int32_t lon, uint16_t colour = 1,
                                  const char* name = "")
{
    TObjectIdRecord r;
    r.Type = type;
    r.Id = id;
    r.Lat = r.Lat2 = lat;
    r.Lon = r.Lon2 = lon;
    r.Colour = colour;
    SetObjectName(r, name);
    return r;
}

inline void AddPoint(int32_t id, uint16_t sequence, int32_t lat, int32_t lon, std::array<uint16_t, 9> words = {})
{
    // WritePointRecord takes its record from this global buffer. Resetting it first keeps the time
    // of an earlier point out of this one.
    PointRecordBuffer = TObjectPointRecord{};
    PointRecordBuffer.ObjectId = id;
    PointRecordBuffer.Sequence = sequence;
    PointRecordBuffer.Lat = lat;
    PointRecordBuffer.Lon = lon;
    PointRecordBuffer.Words = words;
    WritePointRecord();
}

// Adds the note straight to the data file with its exact encoded length: "abc" takes 12 bytes, 8
// fixed, 3 of text and the terminator.
inline bool AddNote(int32_t id, uint16_t sequence, const std::string& text)
{
    const std::vector<uint8_t> bytes = EncodeObjectInfoRecord({id, sequence, text});
    return CtreeStd().AddVRecord(kInfoDataFile, bytes.data(), bytes.size()) == kIsamOk;
}

}  // namespace userdb_test
