// Test support: the display list a presentation makes of a database around a point, and a query
// filter that keeps the objects of one class.
#pragma once

#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/tools/S57CellWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

// Gives tests a display list in one call, by way of projection, device transform, map extent,
// query and presentation, and a filter that narrows the query to one class. The filter counts its
// own references from 0 and deletes itself when the last one is released, so it must be made with
// new and handed to a holder that takes a reference.
class OneClassFilter : public IGeoDatabaseQueryFilter {
public:
    explicit OneClassFilter(int32_t classCode) : classCode_(classCode) {}
    HRESULT QueryInterface(const Guid& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IGeoDatabaseQueryFilter)
            return E_NOINTERFACE;
        *out = static_cast<IGeoDatabaseQueryFilter*>(this);
        // The new reference belongs to the caller, who has to release it.
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override
    {
        // The result of the atomic decrement is kept in a local, so only one caller can see 0 and
        // no member is read after the delete.
        const uint32_t left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Filter(int32_t, const ChartObject* candidate, int32_t* drop) override
    {
        // Both pointers are checked before the answer is written: 0 keeps the candidate and 1
        // drops it.
        if (!candidate || !drop)
            return E_INVALIDARG;
        *drop = candidate->ClassCode() == classCode_ ? 0 : 1;
        return S_OK;
    }

private:
    int32_t classCode_;
    std::atomic<uint32_t> count_{0};
};

// The display list of a 1000 x 800 pixel view (1200 x 1200 queried) centred on a place; the
// filter (made with count 0) goes to the query.
inline DisplayList BuildDisplayListAround(const std::shared_ptr<GeoDatabase>& database, const LonLat& centre,
                                          int32_t scale, const DisplayParameters& params,
                                          const std::string& presentation = "C-Map", double rotation = 0,
                                          IGeoDatabaseQueryFilter* filter = nullptr)
{
    GeoProjection projection;
    ProjectionParams pp;
    pp.scale = scale;
    pp.centreLon = deg2nrm(centre.lon);
    pp.centreLat = deg2nrm(centre.lat);
    pp.pixelsPerMetreX = pp.pixelsPerMetreY = 3780;
    EXPECT_EQ(projection.SetParams(pp), S_OK);
    GeoDeviceTransform transform;
    // The rotation must be set before the rectangle is converted, because the query region is
    // derived through this transform.
    transform.SetRotation(rotation);
    ProjRect pr;
    // The queried square reaches 100 pixels past the view at the sides and 200 above and below, so
    // objects just outside the edge are queried too.
    transform.DeviceRectToProjectionRect({-600, -600, 600, 600}, &pr);
    GeoRect extent;
    projection.ProjectionRectToMapRect(pr, &extent);
    GeoCover cover;
    GeoCover__asn_GeoRect(&cover, &extent);
    auto query = database->NewQuery();
    if (filter)
        query->SetFilter(filter);
    // EXPECT and not ASSERT, since this function returns a value. After a failure it still goes on
    // and returns whatever list it has.
    EXPECT_EQ(query->Run(cover, scale, scale, -1), S_OK);
    query->Fetch();
    Presentation style(kChartTopic, presentation, 3500, 3500);
    DisplayList list;
    EXPECT_EQ(style.BuildDisplayList(*query, projection, transform, {-500, -400, 500, 400}, params, &list), S_OK);
    return list;
}
