// The cells of one database folder: the coverage index (persisted beside the cells, so opening a
// database reads no cell whose files did not change) and the parsed cells in memory, least
// recently used dropped first beyond a byte budget.
#pragma once

#include "platform/chartengine/ParsedCell.h"
#include "platform/geodesy/cmgbase.h"

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

// One cell as the coverage index knows it.
struct CellEntry {
    std::filesystem::path path;  // the base cell (*.000)
    uint64_t size = 0;           // of the base cell and its update files together
    int64_t modified = 0;        // newest modification time of them, ns since the epoch
    int32_t updateFiles = 0;
    CellHeader header;
    GeoRect extent;                                 // of the coverage, map units
    std::vector<std::vector<GeoPoint>> coverage;    // M_COVR CATCOV 1 rings, map units
    bool updatesIncomplete = false;
    std::vector<std::string> messages;
};

// A folder entry the scan could not read; it is passed over and the rest of the database opens.
struct CellScanProblem {
    std::filesystem::path path;
    std::string reason;  // the system's words
};

struct WorldCells;

class CellLibrary {
public:
    // `worldLand`: the land file the whole-world cell draws from (none: sea only).
    explicit CellLibrary(std::filesystem::path folder, const std::filesystem::path& worldLand = {});
    ~CellLibrary();
    // Finds the cells (base cells *.000 in the folder or one level below, ENC_ROOT accepted),
    // reads the index file, re-reads cells whose files changed and saves the index again.
    // Entries that cannot be read, and cells the reader refuses, are passed over, kept in
    // SkippedEntries() with the reason and named on stderr.
    void Scan();
    const std::vector<CellEntry>& Entries() const { return entries_; }
    const std::vector<CellScanProblem>& SkippedEntries() const { return skipped_; }
    // The parsed cell of entry i (reading it on first use); null when it cannot be read (then it
    // joins SkippedEntries() and is named on stderr).
    std::shared_ptr<const ParsedCell> Get(size_t index);
    // The engine's whole-world background cell (level 0, class 10001) for a scale: the sea and the
    // land of the resolution drawn at that scale (coarse land at small scales).
    std::shared_ptr<const ParsedCell> World(int32_t scale = INT32_MAX) const;
    void Forget();
    void SetBudget(size_t bytes) { budget_ = bytes; }
    // Cells parsed since the library was made (tests check that opening reads none).
    int32_t ParseCount() const { return parses_; }
    static std::filesystem::path IndexFileOf(const std::filesystem::path& folder);

private:
    void Remember(size_t index, const std::shared_ptr<ParsedCell>& cell);
    void Unreadable(const std::filesystem::path& path, const std::string& error);
    std::filesystem::path folder_;
    std::vector<CellEntry> entries_;
    std::vector<CellScanProblem> skipped_;
    std::vector<std::shared_ptr<const ParsedCell>> parsed_;
    std::vector<bool> unreadable_;
    std::list<size_t> recent_;  // most recent first
    size_t budget_ = 512u << 20;
    int32_t parses_ = 0;
    std::shared_ptr<const WorldCells> world_;
};
