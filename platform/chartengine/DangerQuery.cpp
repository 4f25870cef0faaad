// The danger query and its limit filter.
#include "platform/chartengine/DangerQuery.h"

#include "platform/chartengine/ChartDatabase.h"

bool IsSpecialAreaClass(int32_t classCode)
{
    return false;
}

ComPtr<GeoLimitFilter> GeoLimitFilter::Create()
{
    return ComPtr<GeoLimitFilter>(new GeoLimitFilter);
}

HRESULT GeoLimitFilter::SetLimits(double depthLimit, double heightLimit)
{
    depth_ = depthLimit;
    height_ = heightLimit;
    return S_OK;
}

HRESULT GeoLimitFilter::QueryInterface(const Guid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IGeoDatabaseQueryFilter) {
        *out = static_cast<IGeoDatabaseQueryFilter*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t GeoLimitFilter::AddRef()
{
    return ++count_;
}

uint32_t GeoLimitFilter::Release()
{
    const uint32_t left = --count_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT GeoLimitFilter::Filter(int32_t reserved, const ChartObject* candidate, int32_t* drop)
{
    return E_NOTIMPL;
}

HRESULT DangerEnumeration::Next(ChartObject* object)
{
    if (!object)
        return E_POINTER;
    if (next_ >= objects_.size())
        return S_FALSE;
    *object = objects_[next_++];
    return S_OK;
}

HRESULT GeoDangerQuery::Attach(std::shared_ptr<GeoDatabase> database)
{
    database_ = std::move(database);
    return database_ ? S_OK : E_INVALIDARG;
}

HRESULT GeoDangerQuery::SetFilter(IGeoDatabaseQueryFilter* filter)
{
    filter_ = ComPtr<IGeoDatabaseQueryFilter>(filter);
    return S_OK;
}

HRESULT GeoDangerQuery::SetLimits(int32_t maxObjects, int32_t other)
{
    maxObjects_ = maxObjects;
    return S_OK;
}

HRESULT GeoDangerQuery::SetReferencePoint(const GeoPoint& point)
{
    reference_ = point;
    return S_OK;
}

HRESULT GeoDangerQuery::Run(const TGeoPolygone& polygon)
{
    return E_NOTIMPL;
}

HRESULT GeoDangerQuery::GetResults(std::unique_ptr<DangerEnumeration>* results)
{
    if (!results)
        return E_POINTER;
    results->reset();
    if (!ran_ || found_.empty())
        return E_NOINTERFACE;
    *results = std::make_unique<DangerEnumeration>(found_);
    return S_OK;
}

HRESULT GeoDangerQuery::Reset()
{
    found_.clear();
    ran_ = false;
    return S_OK;
}
