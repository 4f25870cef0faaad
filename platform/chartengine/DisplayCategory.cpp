// Display categories by class, and the engine object that makes them.
#include "platform/chartengine/DisplayCategory.h"

#include "platform/chartengine/StyleTable.h"

// Membership is a comparison of numbers: the look-up table gives a class its level, and a category
// object holds the highest level it admits.
DisplayCategory::Level DisplayCategory::CategoryOfClass(int32_t classCode)
{
    // The presentations' look-up table says which category shows a class.
    return static_cast<Level>(ClassCategory(classCode));
}

// A Standard class (1) gives 0 in a Base category (0) and 1 in Standard or Other; on E_INVALIDARG
// the output is not written.
HRESULT DisplayCategory::IsMember(const ChartObject* object, int32_t reserved, int32_t* member) const
{
    if (!object || !member || !object->IsValid())
        return E_INVALIDARG;
    *member = CategoryOfClass(object->ClassCode()) <= level_ ? 1 : 0;
    return S_OK;
}

HRESULT ChartEngine::CreateDisplayCategory(std::string_view name, const std::shared_ptr<GeoDatabase>& database,
                                           std::shared_ptr<DisplayCategory>* out) const
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!database)
        return E_INVALIDARG;
    // Names must match exactly, case included; *out is already null here, so an unknown name
    // leaves no stale category.
    if (name == "S52 Base")
        *out = std::make_shared<DisplayCategory>(DisplayCategory::Base);
    else if (name == "S52 Standard")
        *out = std::make_shared<DisplayCategory>(DisplayCategory::Standard);
    else if (name == "S52 Other")
        *out = std::make_shared<DisplayCategory>(DisplayCategory::Other);
    else
        return E_INVALIDARG;
    return S_OK;
}
