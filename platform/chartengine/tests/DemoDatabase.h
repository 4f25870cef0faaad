// Test support: the demo cells written into Charts/Demo of a temporary folder, and opened.
#pragma once

#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/tools/DemoCells.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

inline GeoPoint MapPoint(const LonLat& p)
{
    return {deg2nrm(p.lon), deg2nrm(p.lat)};
}

// A map rectangle of +-half metres around a point (roughly; for choosing query regions).
inline GeoRect AroundPoint(const LonLat& p, double halfMetres)
{
    const double dLat = halfMetres / 111200.0, dLon = dLat / std::cos(p.lat * 3.14159265358979 / 180);
    return {deg2nrm(p.lon - dLon), deg2nrm(p.lat - dLat), deg2nrm(p.lon + dLon), deg2nrm(p.lat + dLat)};
}

class DemoDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.chartsFolder = temp.Path() / "Charts";
        std::string error;
        ASSERT_TRUE(WriteDemoCells(folders.chartsFolder / kDefaultDatabaseName, &error)) << error;
        ASSERT_EQ(GeoDatabase::Open(folders, "", &database), S_OK);
    }
    TempFolder temp;
    EngineFolders folders;
    std::shared_ptr<GeoDatabase> database;
};
