/*
 * Decides for a query which candidate objects are left out, by class flag or by display category.
 * Both filters share the interface lookup and count their own references, deleting themselves when
 * the last one goes. The answer goes into the drop variable, 1 to leave out and 0 to keep, while
 * the return value only tells whether the question could be answered.
 */
#include "chart/MapFilters.h"

namespace {

template <class T>
HRESULT QueryFilterInterface(T* self, const Guid& iid, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IGeoDatabaseQueryFilter) {
        // The caller receives a reference of its own and has to release it, as CheckDangerArea
        // does.
        self->AddRef();
        *out = static_cast<IGeoDatabaseQueryFilter*>(self);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

}  // namespace

MapFilter* MapFilter::Create(const TClassFilter& flags) { return new MapFilter(flags); }

HRESULT MapFilter::QueryInterface(const Guid& iid, void** out) { return QueryFilterInterface(this, iid, out); }

uint32_t MapFilter::AddRef() { return ++count_; }

uint32_t MapFilter::Release()
{
    // The count is kept in a local because the object's members are gone after the delete.
    const uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
}

HRESULT MapFilter::Filter(int32_t, const ChartObject* candidate, int32_t* drop)
{
    if (candidate == nullptr || drop == nullptr) return E_INVALIDARG;
    if (!candidate->IsValid()) {
        *drop = 1;
        return S_OK;
    }
    *drop = ClassKept(flags_, candidate->ClassCode()) ? 0 : 1;
    return S_OK;
}

MapCGDQFilter* MapCGDQFilter::Create(std::shared_ptr<DisplayCategory> category)
{
    return new MapCGDQFilter(std::move(category));
}

HRESULT MapCGDQFilter::QueryInterface(const Guid& iid, void** out) { return QueryFilterInterface(this, iid, out); }

uint32_t MapCGDQFilter::AddRef() { return ++count_; }

uint32_t MapCGDQFilter::Release()
{
    const uint32_t left = --count_;
    if (left == 0) {
        category_.reset();
        delete this;
    }
    return left;
}

HRESULT MapCGDQFilter::Filter(int32_t, const ChartObject* candidate, int32_t* drop)
{
    if (candidate == nullptr || drop == nullptr) return E_INVALIDARG;
    int32_t member = 1;
    // A failed membership test may have changed member, so it is set back to 1 and the object is
    // kept.
    if (category_ && FAILED(category_->IsMember(candidate, 0, &member))) member = 1;
    *drop = member ? 0 : 1;
    return S_OK;
}
