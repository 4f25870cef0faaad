// Cell and update files as they arrive from outside (a chart CD, a download folder): what their
// data set identification says, and copying them into a database folder so that a copy cut short
// never leaves a half file where the engine reads cells.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The data set identification (DSID) of one S-57 file.
struct CellFileIdentity {
    std::string name;       // the cell the file belongs to: DSNM without its extension, upper case
    int32_t edition = 0;    // EDTN
    int32_t update = 0;     // UPDN (0 for a base cell)
};

// Reads the identification of a base cell (.000) or an update file (.001 ...) without applying
// anything. False with a reason for a file that is not an S-57 data set or has unusable numbers.
bool ReadCellFileIdentity(const std::filesystem::path& file, CellFileIdentity* identity, std::string* error);

// The update number of a file name's extension ".001" .. ".999"; 0 for ".000" and anything else.
int32_t UpdateNumberOfFile(const std::filesystem::path& file);
// The cell name of a file name: its stem, upper case.
std::string CellNameOfFile(const std::filesystem::path& file);

// Whether a file checks out as the update `update` of the cell `cell` in edition `edition`: the
// file's name, its data set name, edition and update number must all agree. The reason otherwise.
bool CheckUpdateIdentity(const std::filesystem::path& file, const std::string& cell, int32_t edition,
                         std::string* reason);

// Copies `from` to `to` through a temporary file beside `to`, flushed to disk and then renamed
// over it: `to` is either the old file or the whole new one. `keepGoing` (may be empty) is asked
// after every block written; false stops the copy, which then fails. On failure nothing is left
// but what `to` was before.
bool CopyFileWhole(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error,
                   const std::function<bool(uint64_t written)>& keepGoing = {});

// The temporary name a copy to `to` goes through (never a name the engine reads as a cell).
std::filesystem::path TemporaryCopyName(const std::filesystem::path& to);
