// The look-ahead check's danger query and its limit filter. The query finds, inside a polygon,
// the objects of the danger classes that the limit filter keeps and the special areas (anchorage,
// restricted, caution, traffic separation, ... areas) that meet it. Results come special areas
// first, then dangers by distance from the reference point, so a caller that stops after a few
// dangers still sees every special area.
#pragma once

#include "platform/chartengine/ChartObject.h"
#include "platform/chartengine/EngineResult.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/geodesy/cmgbase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class GeoDatabase;

// Is the class one of the special areas the check reports by class (no limit test)?
bool IsSpecialAreaClass(int32_t classCode);

// Keeps the objects that are a danger for a ship needing depthLimit metres of water (objects
// shallower than it: depth areas with DRVAL1 below it, soundings, obstructions, wrecks and rocks
// by VALSOU, or by WATLEV/CATWRK/CATOBS when VALSOU is missing; land, coastline, shoreline
// constructions, pontoons, hulks, unsurveyed areas always) and the overhead objects lower than
// heightLimit metres (bridges, overhead cables and pipes, conveyors by VERCLR, else VERCCL; only
// when heightLimit > 0). Special areas pass; every other class is dropped.
class GeoLimitFilter : public IGeoDatabaseQueryFilter {
public:
    static ComPtr<GeoLimitFilter> Create();
    HRESULT SetLimits(double depthLimit, double heightLimit);
    double DepthLimit() const { return depth_; }
    double HeightLimit() const { return height_; }

    HRESULT QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT Filter(int32_t reserved, const ChartObject* candidate, int32_t* drop) override;

private:
    GeoLimitFilter() = default;
    std::atomic<uint32_t> count_{0};
    double depth_ = 0;
    double height_ = 0;
};

// The found objects, one at a time.
class DangerEnumeration {
public:
    explicit DangerEnumeration(std::vector<ChartObject> objects) : objects_(std::move(objects)) {}
    // S_OK with the next object, S_FALSE after the last.
    HRESULT Next(ChartObject* object);
    size_t Count() const { return objects_.size(); }

private:
    std::vector<ChartObject> objects_;
    size_t next_ = 0;
};

class GeoDangerQuery {
public:
    HRESULT Attach(std::shared_ptr<GeoDatabase> database);
    HRESULT SetFilter(IGeoDatabaseQueryFilter* filter);  // takes a reference
    // Accepted and kept; the query finds every object in the polygon.
    HRESULT SetLimits(int32_t maxObjects, int32_t other);
    HRESULT SetReferencePoint(const GeoPoint& point);
    // Runs over a closed polygon (at least 3 points, map units). Cells: each that meets the
    // polygon; where finer cells cover a place, coarser cells' objects there are left out.
    HRESULT Run(const TGeoPolygone& polygon);
    // The results; E_NOINTERFACE (and no enumeration) when nothing was found or before a run.
    HRESULT GetResults(std::unique_ptr<DangerEnumeration>* results);
    HRESULT Reset();

private:
    std::shared_ptr<GeoDatabase> database_;
    ComPtr<IGeoDatabaseQueryFilter> filter_;
    GeoPoint reference_{0, INT32_MIN};
    int32_t maxObjects_ = -1;
    std::vector<ChartObject> found_;
    bool ran_ = false;
};
