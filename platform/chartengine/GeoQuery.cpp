// Object and coverage queries.
#include "platform/chartengine/GeoQuery.h"

#include "platform/chartengine/ChartDatabase.h"

GeoQuery::GeoQuery(std::shared_ptr<GeoDatabase> database) : database_(std::move(database)) {}
GeoQuery::~GeoQuery() = default;

HRESULT GeoQuery::SetFilter(IGeoDatabaseQueryFilter* filter)
{
    filter_ = ComPtr<IGeoDatabaseQueryFilter>(filter);
    return S_OK;
}

HRESULT GeoQuery::Run(const GeoCover& region, int32_t scaleLow, int32_t scaleHigh, int32_t maxCount)
{
    return E_NOTIMPL;
}

HRESULT GeoQuery::Fetch()
{
    return ran_ ? (ObjectCount() ? S_OK : S_FALSE) : E_FAIL;
}

HRESULT GeoQuery::Next(ChartObject* object)
{
    return S_FALSE;
}

HRESULT GeoQuery::Close()
{
    cells_.clear();
    ran_ = false;
    return S_OK;
}

size_t GeoQuery::ObjectCount() const
{
    size_t n = 0;
    for (const QueryCellResult& c : cells_)
        n += c.objects.size();
    return n;
}

GeoCoverageQuery::GeoCoverageQuery(std::shared_ptr<GeoDatabase> database) : database_(std::move(database)) {}

HRESULT GeoCoverageQuery::Run(const GeoCover& region, int32_t scaleLow, int32_t scaleHigh)
{
    return E_NOTIMPL;
}

HRESULT GeoCoverageQuery::NextCell(CellKey* key)
{
    if (!key)
        return E_POINTER;
    if (next_ >= keys_.size())
        return S_FALSE;
    *key = keys_[next_++];
    return S_OK;
}
