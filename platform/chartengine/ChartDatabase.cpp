// Database list and databases.
#include "platform/chartengine/ChartDatabase.h"

#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/S57Catalogue.h"

#include <algorithm>
#include <climits>

namespace {

// Turns the sub-folders of the charts folder into numbered databases and opens one as a shared
// object that answers for its cells, objects and drawing priorities. GeoDatabaseList takes a
// sorted snapshot of the folder names, and GeoDatabase::Open asks it for the current entry when no
// name is given. Open then builds and scans a CellLibrary, whose entries the cell and object
// look-ups work on. Queries and objects receive a shared pointer to the database, so it has to be
// owned by one, as Open arranges.
bool IsPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::vector<std::string> DatabaseNames(const std::filesystem::path& charts)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(charts, ec))
        if (e.is_directory(ec) && e.path().filename().string().front() != '.')
            names.push_back(e.path().filename().string());
    // Directory order is unspecified, and positions in this list serve as database numbers, so it
    // is sorted.
    std::sort(names.begin(), names.end());
    return names;
}

// Nominal scales of the levels and the geometric means between neighbours.
constexpr int32_t kNominal[8] = {20000000, 3000000, 1000000, 300000, 100000, 30000, 10000, 3000};
constexpr int32_t kBounds[7] = {7750000, 1730000, 548000, 173000, 54800, 17300, 5480};

}  // namespace

// Picks the first level whose lower bound the scale reaches, then lets the intended usage narrow
// it. A cell of usage 3 at 1:52000 misses 54800 but reaches 17300, which gives level 5; usage 3
// allows levels 3 to 4, so it ends at 4.
int32_t ChartLevelOf(int32_t intendedUsage, int32_t compilationScale)
{
    int32_t level = 7;
    for (int32_t i = 0; i < 7; ++i)
        if (compilationScale >= kBounds[i]) {
            level = i;
            break;
        }
    // The intended usage bounds the level: overview cells never draw as harbour cells.
    static constexpr int32_t lo[7] = {0, 0, 2, 3, 5, 6, 7}, hi[7] = {7, 1, 3, 4, 5, 6, 7};
    // A usage outside 1..6 skips the tables, whose entry 0 is only a filler, and leaves the level
    // to the scale alone.
    if (intendedUsage >= 1 && intendedUsage <= 6)
        level = std::clamp(level, lo[intendedUsage], hi[intendedUsage]);
    return level;
}

int32_t NominalScaleOfLevel(int32_t level)
{
    return level >= 0 && level <= 7 ? kNominal[level] : 0;
}

GeoDatabaseList::GeoDatabaseList(EngineFolders folders) : folders_(std::move(folders))
{
    names_ = DatabaseNames(folders_.chartsFolder);
}

HRESULT GeoDatabaseList::GetName(int32_t index, std::string* name) const
{
    if (!name)
        return E_POINTER;
    if (index < 0 || index >= Count())
        return E_INVALIDARG;
    *name = names_[index];
    return S_OK;
}

HRESULT GeoDatabaseList::GetCurrentIndex(int32_t* index) const
{
    if (!index)
        return E_POINTER;
    // The configured name is tried before the default. An empty setting is passed over, and a name
    // whose folder is gone falls through to the next choice.
    for (const std::string& wanted : {folders_.currentDatabase, std::string(kDefaultDatabaseName)}) {
        auto it = std::find(names_.begin(), names_.end(), wanted);
        if (!wanted.empty() && it != names_.end()) {
            *index = static_cast<int32_t>(it - names_.begin());
            return S_OK;
        }
    }
    if (names_.empty())
        return E_FAIL;
    *index = 0;
    return S_OK;
}

HRESULT GeoDatabase::Open(const EngineFolders& folders, std::string_view name, std::shared_ptr<GeoDatabase>* out)
{
    if (!out)
        return E_POINTER;
    // Cleared first, so that a failure further down leaves the caller with a null pointer.
    out->reset();
    std::string chosen(name);
    if (chosen.empty()) {
        GeoDatabaseList list(folders);
        int32_t index = 0;
        if (FAILED(list.GetCurrentIndex(&index)) || FAILED(list.GetName(index, &chosen)))
            return E_FAIL;
    }
    // Checked before the name is joined to the charts folder, where something like "../x" would
    // lead out of it.
    if (!IsPlainName(chosen))
        return E_INVALIDARG;
    const std::filesystem::path folder = folders.chartsFolder / chosen;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return E_INVALIDARG;
    // The constructor is private, so std::make_shared cannot reach it; shared_from_this later
    // depends on this shared_ptr.
    std::shared_ptr<GeoDatabase> db(new GeoDatabase);
    db->name_ = chosen;
    db->folder_ = folder;
    db->library_ = std::make_unique<CellLibrary>(folder, folders.worldLand);
    db->library_->Scan();
    if (db->library_->Entries().empty())
        return E_FAIL;
    *out = std::move(db);
    return S_OK;
}

GeoDatabase::~GeoDatabase() = default;

HRESULT GeoDatabase::GetTopic(Guid* topic) const
{
    if (!topic)
        return E_POINTER;
    *topic = kChartTopic;
    return S_OK;
}

HRESULT GeoDatabase::GetInfoValue(int32_t* value) const
{
    if (!value)
        return E_POINTER;
    *value = static_cast<int32_t>(library_->Entries().size());
    return S_OK;
}

const S57Catalogue& GeoDatabase::Catalogue() const
{
    return S57Catalogue::Instance();
}

// Index and name must both match, so a key whose index now belongs to another cell is refused
// instead of answered with the wrong header.
HRESULT GeoDatabase::GetCellInfo(const CellKey& key, std::vector<int32_t>* info) const
{
    if (!info)
        return E_POINTER;
    const uint32_t index = CellIndexOf(key);
    const std::string stem = CellStemOf(key);
    CellHeader header;
    // The world chart is looked up apart from the entries; its UINT32_MAX comes out as -1 in the
    // index word.
    if (index == UINT32_MAX && stem == library_->World()->header.name) {
        header = library_->World()->header;
    } else if (index < library_->Entries().size() && library_->Entries()[index].header.name == stem) {
        header = library_->Entries()[index].header;
    } else {
        return E_INVALIDARG;
    }
    info->assign(kCellInfoWords, 0);
    (*info)[kCellInfoIndex] = static_cast<int32_t>(index);
    (*info)[kCellInfoIntu] = header.intendedUsage;
    (*info)[kCellInfoScale] = header.compilationScale;
    (*info)[kCellInfoEdition] = header.edition;
    (*info)[kCellInfoUpdate] = header.update;
    (*info)[kCellInfoLevel] = header.level;
    (*info)[kCellInfoLevelAgain] = header.level;
    return S_OK;
}

// Decodes the little-endian number fields of the id, then compares them with the features of the
// cell of that name one by one, so the cost grows with the size of the cell.
HRESULT GeoDatabase::GetObject(const ObjectId& id, ChartObject* object)
{
    if (!object)
        return E_POINTER;
    *object = ChartObject();
    const std::string stem = CellStemOf(id);
    const uint16_t agen = static_cast<uint16_t>(id.bytes[0] | id.bytes[1] << 8);
    const uint32_t fidn = static_cast<uint32_t>(id.bytes[2]) | static_cast<uint32_t>(id.bytes[3]) << 8 |
                          static_cast<uint32_t>(id.bytes[4]) << 16 | static_cast<uint32_t>(id.bytes[5]) << 24;
    const uint16_t fids = static_cast<uint16_t>(id.bytes[6] | id.bytes[7] << 8);
    const auto& entries = library_->Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].header.name != stem)
            continue;
        std::shared_ptr<const ParsedCell> cell = library_->Get(i);
        if (!cell)
            return E_INVALIDARG;
        for (uint32_t f = 0; f < cell->features.size(); ++f) {
            const CellFeature& cf = cell->features[f];
            if (cf.agen == agen && cf.fidn == fidn && cf.fids == fids) {
                *object = ChartObject(cell, f, shared_from_this());
                return S_OK;
            }
        }
    }
    return E_INVALIDARG;
}

std::unique_ptr<GeoQuery> GeoDatabase::NewQuery()
{
    return std::make_unique<GeoQuery>(shared_from_this());
}

std::unique_ptr<GeoCoverageQuery> GeoDatabase::NewCoverageQuery()
{
    return std::make_unique<GeoCoverageQuery>(shared_from_this());
}

// Keeps words 0 and 2 of each record, sorted by class so that DrawingPriority can search them.
// Zero records are accepted, even with a null pointer; the empty table then counts as the newest
// and gives INT32_MAX for every class.
HRESULT GeoDatabase::RegisterDrawingPriorities(int32_t count, const int32_t* records, int32_t* handle)
{
    if (!handle || (count > 0 && !records))
        return E_POINTER;
    if (count < 0 || count > 100000)
        return E_INVALIDARG;
    std::vector<std::pair<int32_t, int32_t>> table;
    for (int32_t i = 0; i < count; ++i)
        table.emplace_back(records[4 * i], records[4 * i + 2]);
    std::sort(table.begin(), table.end());
    *handle = nextPriorityHandle_++;
    priorities_.emplace_back(*handle, std::move(table));
    return S_OK;
}

// Tables can be released in any order; dropping the newest puts the latest remaining one back in
// force.
HRESULT GeoDatabase::ReleaseDrawingPriorities(int32_t handle)
{
    auto it = std::find_if(priorities_.begin(), priorities_.end(), [&](const auto& p) { return p.first == handle; });
    if (it == priorities_.end())
        return E_INVALIDARG;
    priorities_.erase(it);
    return S_OK;
}

int32_t GeoDatabase::DrawingPriority(int32_t classCode) const
{
    if (priorities_.empty())
        return INT32_MAX;
    const auto& table = priorities_.back().second;
    // No priority sorts before INT32_MIN, so the search lands on the first pair of the class: one
    // listed twice, with 4 and 2, gets 2.
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(classCode, INT32_MIN));
    return it != table.end() && it->first == classCode ? it->second : INT32_MAX;
}

std::vector<CellSummary> GeoDatabase::Cells() const
{
    std::vector<CellSummary> out;
    for (const CellEntry& e : library_->Entries()) {
        CellSummary s;
        s.name = e.header.name;
        s.path = e.path;
        s.intendedUsage = e.header.intendedUsage;
        s.compilationScale = e.header.compilationScale;
        s.edition = e.header.edition;
        s.update = e.header.update;
        s.updateFiles = e.updateFiles;
        s.level = e.header.level;
        s.issueDate = e.header.issueDate;
        s.comment = e.header.comment;
        s.extent = e.extent;
        s.updatesIncomplete = e.updatesIncomplete;
        s.messages = e.messages;
        out.push_back(std::move(s));
    }
    return out;
}

// Unlike Open, a scan that finds nothing leaves the database object in place, without entries, and
// reports E_FAIL.
HRESULT GeoDatabase::Rescan()
{
    library_->Scan();
    return library_->Entries().empty() ? E_FAIL : S_OK;
}

// A null database is stored too, so a failing call also drops the one attached before.
HRESULT GeoViewSet::Attach(const std::shared_ptr<GeoDatabase>& database)
{
    database_ = database;
    return database ? S_OK : E_INVALIDARG;
}
