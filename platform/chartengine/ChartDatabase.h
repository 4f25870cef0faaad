// Chart databases: a database is a folder Charts/<name>/ of S-57 cells (base cells *.000 with
// their updates *.001, ... beside them; an ENC_ROOT layout with one folder per cell is accepted).
// The database list names the sub-folders of the charts folder. A database answers which cells
// cover a place (from a persisted coverage index, so opening it reads no cell), hands out queries
// over its cells, cell information arrays and objects by id, and keeps the drawing priorities.
#pragma once

#include "platform/chartengine/ChartObject.h"
#include "platform/chartengine/ChartTypes.h"
#include "platform/chartengine/EngineResult.h"
#include "platform/geodesy/cmgbase.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class S57Catalogue;
class GeoQuery;
class GeoCoverageQuery;
class CellLibrary;

// The folder a fresh installation's demo cells are built into, Charts/Demo.
inline constexpr char kDefaultDatabaseName[] = "Demo";

// Where the databases live and which one is current (the registry setting; empty: the default).
struct EngineFolders {
    std::filesystem::path chartsFolder;  // ProgramFolder / "Charts"
    std::string currentDatabase;
    std::filesystem::path worldLand{};   // the land file of the world chart (none: sea and grid only)
};

// Words of a cell information array (int32, kCellInfoWords long).
enum CellInfoWord : int {
    kCellInfoIndex = 0,     // the cell's index in its database
    kCellInfoIntu = 1,      // intended usage 1..6 (DSID)
    kCellInfoScale = 2,     // compilation scale denominator (DSPM CSCL)
    kCellInfoEdition = 3,   // EDTN
    kCellInfoUpdate = 4,    // UPDN of the last update applied (the "value")
    kCellInfoLevel = 5,     // chart level 0..7
    kCellInfoLevelAgain = 6,  // the level again, for readers that count from 1
    kCellInfoWords = 8,
};

// Chart level of a cell from its intended usage and compilation scale (0 = smallest scale .. 7).
int32_t ChartLevelOf(int32_t intendedUsage, int32_t compilationScale);
// Nominal scale denominator of a level (0 -> 20 000 000 ... 7 -> 3000); 0 for other levels.
int32_t NominalScaleOfLevel(int32_t level);

// What the database and update panels show about one cell.
struct CellSummary {
    std::string name;             // "ZZ5DEMO1"
    std::filesystem::path path;   // the base cell
    int32_t intendedUsage = 0;
    int32_t compilationScale = 0;
    int32_t edition = 0;
    int32_t update = 0;           // last update applied
    int32_t updateFiles = 0;      // update files found beside the cell
    int32_t level = 0;
    std::string issueDate;        // ISDT of the base cell, "YYYYMMDD"
    std::string comment;          // DSID COMT
    GeoRect extent;               // of its coverage
    bool updatesIncomplete = false;  // an update was out of sequence or could not be applied
    std::vector<std::string> messages;  // what GDAL said while reading it, one line each
};

class GeoDatabaseList {
public:
    explicit GeoDatabaseList(EngineFolders folders);
    int32_t Count() const { return static_cast<int32_t>(names_.size()); }
    // Name of entry i; E_INVALIDARG outside 0..Count-1.
    HRESULT GetName(int32_t index, std::string* name) const;
    // The current database's entry: the configured one when present, else the default "Demo",
    // else the first; E_FAIL with no database at all.
    HRESULT GetCurrentIndex(int32_t* index) const;

private:
    EngineFolders folders_;
    std::vector<std::string> names_;  // sorted
};

class GeoDatabase : public std::enable_shared_from_this<GeoDatabase> {
public:
    // Opens Charts/<name>; an empty name opens the current database of the list. E_INVALIDARG
    // for a name that is not a database folder (or a name with a path separator), E_FAIL when the
    // folder holds no cell. Opening reads the persisted coverage index and refreshes the entries of
    // cells whose files changed; the cells themselves are read on first use.
    static HRESULT Open(const EngineFolders& folders, std::string_view name, std::shared_ptr<GeoDatabase>* out);
    ~GeoDatabase();

    const std::string& Name() const { return name_; }
    const std::filesystem::path& Folder() const { return folder_; }
    HRESULT GetTopic(Guid* topic) const;  // kChartTopic
    // Information value: the number of cells.
    HRESULT GetInfoValue(int32_t* value) const;
    const S57Catalogue& Catalogue() const;

    // Cell information array for a cell key (kCellInfoWords words). E_INVALIDARG for an unknown key.
    HRESULT GetCellInfo(const CellKey& key, std::vector<int32_t>* info) const;
    // The object with this id, reading its cell if needed. E_INVALIDARG when there is none.
    HRESULT GetObject(const ObjectId& id, ChartObject* object);
    std::unique_ptr<GeoQuery> NewQuery();
    std::unique_ptr<GeoCoverageQuery> NewCoverageQuery();

    // Drawing priorities: count records of four int32 (class code, 0, priority, 0); priority 0 is
    // drawn on top within each geometry pass. Returns a handle (1, 2, ...) to release it with.
    HRESULT RegisterDrawingPriorities(int32_t count, const int32_t* records, int32_t* handle);
    HRESULT ReleaseDrawingPriorities(int32_t handle);
    // Priority of a class under the newest registration; classes not listed come after all
    // listed ones (INT32_MAX).
    int32_t DrawingPriority(int32_t classCode) const;

    std::vector<CellSummary> Cells() const;
    // Forgets parsed cells and rescans the folder (after update files were copied in).
    HRESULT Rescan();

    // For the engine's own objects.
    CellLibrary& Library() { return *library_; }
    const CellLibrary& Library() const { return *library_; }

private:
    GeoDatabase() = default;
    std::string name_;
    std::filesystem::path folder_;
    std::unique_ptr<CellLibrary> library_;
    std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>> priorities_;  // handle, sorted (class, priority)
    int32_t nextPriorityHandle_ = 1;
};

// The view set of a database: kept because the callers attach one; it adds nothing.
class GeoViewSet {
public:
    HRESULT Attach(const std::shared_ptr<GeoDatabase>& database);
    std::shared_ptr<GeoDatabase> Database() const { return database_; }

private:
    std::shared_ptr<GeoDatabase> database_;
};
