// Database list and databases.
#include "platform/chartengine/ChartDatabase.h"

#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/S57Catalogue.h"

GeoDatabaseList::GeoDatabaseList(EngineFolders folders) : folders_(std::move(folders)) {}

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
    return E_FAIL;
}

int32_t ChartLevelOf(int32_t intendedUsage, int32_t compilationScale)
{
    return 0;
}

int32_t NominalScaleOfLevel(int32_t level)
{
    return 0;
}

HRESULT GeoDatabase::Open(const EngineFolders& folders, std::string_view name, std::shared_ptr<GeoDatabase>* out)
{
    return E_NOTIMPL;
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

HRESULT GeoDatabase::GetCellInfo(const CellKey& key, std::vector<int32_t>* info) const
{
    return E_NOTIMPL;
}

HRESULT GeoDatabase::GetObject(const ObjectId& id, ChartObject* object)
{
    return E_NOTIMPL;
}

std::unique_ptr<GeoQuery> GeoDatabase::NewQuery()
{
    return std::make_unique<GeoQuery>(shared_from_this());
}

std::unique_ptr<GeoCoverageQuery> GeoDatabase::NewCoverageQuery()
{
    return std::make_unique<GeoCoverageQuery>(shared_from_this());
}

HRESULT GeoDatabase::RegisterDrawingPriorities(int32_t count, const int32_t* records, int32_t* handle)
{
    return E_NOTIMPL;
}

HRESULT GeoDatabase::ReleaseDrawingPriorities(int32_t handle)
{
    return E_NOTIMPL;
}

int32_t GeoDatabase::DrawingPriority(int32_t classCode) const
{
    return INT32_MAX;
}

std::vector<CellSummary> GeoDatabase::Cells() const
{
    return {};
}

HRESULT GeoDatabase::Rescan()
{
    return E_NOTIMPL;
}

HRESULT GeoViewSet::Attach(const std::shared_ptr<GeoDatabase>& database)
{
    database_ = database;
    return database ? S_OK : E_INVALIDARG;
}
