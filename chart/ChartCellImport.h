// Adding chart cells and their updates from a folder (a chart CD, a download) to the chart
// database: every file is read and checked against the cells first, then only what checks out is
// copied, each file through a temporary name, so the database never holds a half file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/chartengine/ChartDatabase.h"

enum class TCellImportAction {
    Add,           // a new cell
    Replace,       // a newer edition of a cell: its old updates go
    Update,        // the next update of a cell
    AlreadyThere,  // the same edition, or an update already applied
    Refused,       // name, edition or sequence wrong, or not a chart file
};

struct TCellImportItem {
    std::filesystem::path source;
    std::string cell;
    int32_t edition = 0;
    int32_t update = 0;  // 0 for a base cell
    TCellImportAction action = TCellImportAction::Refused;
    std::string reason;  // why it was refused
    std::filesystem::path target;
};

// What would be done with the cell (.000) and update (.001 ...) files of `source`, base cells
// before their updates; reads the files, copies nothing.
std::vector<TCellImportItem> PlanCellImport(const std::vector<CellSummary>& cells,
                                            const std::filesystem::path& databaseFolder,
                                            const std::filesystem::path& source);

struct TCellImportResult {
    int32_t copied = 0;
    std::vector<std::string> problems;  // one line each: the file and why
};

// Copies the plan's Add, Replace and Update files. A cell whose base could not be copied keeps
// its updates out too. `keepGoing` is handed to every copy (tests stop one halfway).
TCellImportResult CarryOutCellImport(const std::vector<TCellImportItem>& plan,
                                     const std::function<bool(uint64_t written)>& keepGoing = {});
