// The records of the backup archives and the text beside them: the object member "marvv.dat" of an
// object archive (object blocks), the depth member of a depth archive (10- or 14-byte soundings),
// and the backup description.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/SetupImage.h"
#include "userdata/UserRecords.h"

// --- the object member ----------------------------------------------------------------------------

// One object: its record, its points (types 1..3 only) and the text of its note.
struct TObjectBlock {
    TObjectIdRecord object;
    std::vector<TObjectPointRecord> points;
    std::string note;
};

// The 64 bytes of the record, for types 1..3 the point records (their count is the record's point
// count), the note's length (u16, at most 4800) and its text. The writer's caller puts the number of
// points it read into the record, so the count always matches what follows.
std::vector<uint8_t> EncodeObjectBlock(const TObjectBlock& block);

enum class TBlockRead {
    Ok,
    End,          // the member ended between blocks
    BadType,      // a type outside 1..7: the member is not what it should be
    NoteTooLong,  // a note length above 4800
    Truncated,    // the member ended inside a block
};

// Reads the blocks of a member one after the other; the stream stays the caller's.
class TObjectBlockReader {
public:
    explicit TObjectBlockReader(std::FILE* file) : file_(file) {}
    TBlockRead Next(TObjectBlock& block);

private:
    std::FILE* file_;
};

// --- the depth member -----------------------------------------------------------------------------

struct TDepthMemberRecord {
    int32_t x = 0;        // map units
    int32_t y = 0;
    uint16_t depth = 0;   // decimetres
};

// 10, or 14 when the i32 values at offsets 0 and 10 of the first 20 bytes differ by more than 100000
// (records of 14 bytes whose last 4 are not used). `head` holds what the member has of its first 20
// bytes.
int DepthMemberRecordSize(const std::vector<uint8_t>& head);
TDepthMemberRecord DecodeDepthMemberRecord(const uint8_t* record);

// --- the description ------------------------------------------------------------------------------

// "<archive without its last three characters>txt".
std::filesystem::path BackupDescriptionPath(const std::filesystem::path& archive);

// The filter summary of one kind: with the display selection the three times and the colours,
// always ending with a line end.
std::string SelectionSummary(bool displaySelection, const TTimeWindow& window, uint32_t colourMask);

struct TBackupDescription {
    std::filesystem::path path;  // of the description itself
    std::tm today{};
    bool password = false;
    bool limitedArea = false;
    int32_t north = 0, south = 0, east = 0, west = 0;  // 1/10000 minute
    bool displaySelection = false;
    std::tm fromDate{};          // the Data tab's date
    bool tracks = false, routes = false, symbols = false, lines = false, depths = false;
    int trackCount = 0, routeCount = 0, symbolCount = 0, lineCount = 0, depthCount = 0;
    std::string routeName;       // the route in memory
    TTimeWindow trackWindow, objectWindow;
    uint32_t trackColours = 0, objectColours = 0;
};
// The text as it goes to the file (Windows-1252, CR LF, a zero byte at its end).
std::string BackupDescriptionText(const TBackupDescription& d);
