// The program's two query filters. The engine asks a filter once per candidate object whether to
// leave it out. Both start with no reference: whoever makes one hands it to a query, the query
// holds it, and its last release deletes it.
#pragma once

#include <atomic>
#include <memory>

#include "chart/ClassFilter.h"
#include "platform/chartengine/DisplayCategory.h"
#include "platform/chartengine/GeoQuery.h"

// Keeps or drops objects by class, one flag per class (copied at creation).
class MapFilter : public IGeoDatabaseQueryFilter {
public:
    static MapFilter* Create(const TClassFilter& flags);  // count 0
    HRESULT QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Objects whose class cannot be read are dropped; classes outside the table are kept.
    HRESULT Filter(int32_t reserved, const ChartObject* candidate, int32_t* drop) override;

private:
    explicit MapFilter(const TClassFilter& flags) : flags_(flags) {}
    std::atomic<uint32_t> count_{0};
    TClassFilter flags_;
};

// Keeps the objects that belong to a display category. Without a category it keeps everything
// (an unset answer would leave the engine reading whatever the caller's variable held).
class MapCGDQFilter : public IGeoDatabaseQueryFilter {
public:
    static MapCGDQFilter* Create(std::shared_ptr<DisplayCategory> category);  // count 0
    HRESULT QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT Filter(int32_t reserved, const ChartObject* candidate, int32_t* drop) override;

private:
    explicit MapCGDQFilter(std::shared_ptr<DisplayCategory> category) : category_(std::move(category)) {}
    std::atomic<uint32_t> count_{0};
    std::shared_ptr<DisplayCategory> category_;
};
