/*
 * Exercises the two feature filters through the query interface they share, on cells built in
 * memory. CellOf adds one feature per class code, so a code's position in the list is the index
 * its ChartObject is built with. Drop passes that object to a filter and returns the verdict, 0 to
 * keep and 1 to drop. The first test counts references by hand on raw pointers, and the later ones
 * leave the filters' lifetime to ComPtr.
 */
#include <gtest/gtest.h>

#include <memory>

#include "chart/MapFilters.h"
#include "platform/chartengine/ParsedCell.h"

namespace {

// A cell in memory holding one object of each class asked for.
std::shared_ptr<ParsedCell> CellOf(std::initializer_list<int32_t> classes)
{
    auto cell = std::make_shared<ParsedCell>();
    cell->header.name = "ZZTEST01";
    for (int32_t code : classes) {
        CellFeature f;
        f.classCode = code;
        f.kind = 1;
        cell->features.push_back(f);
    }
    return cell;
}

int32_t Drop(IGeoDatabaseQueryFilter& filter, const ChartObject& object)
{
    // Neither verdict is -1, so a filter that returns S_OK without writing its answer fails the
    // comparison in the caller.
    int32_t drop = -1;
    EXPECT_EQ(filter.Filter(0, &object, &drop), S_OK);
    return drop;
}

TEST(MapFilters, InterfacesAndCountsOfBothFilters)
{
    TClassFilter flags;
    SetAllObjectClasses(flags);
    IGeoDatabaseQueryFilter* filters[] = {MapFilter::Create(flags), MapCGDQFilter::Create(nullptr)};
    for (IGeoDatabaseQueryFilter* f : filters) {
        // Starts as a non-null junk value, so the null check proves that a failed query clears the
        // pointer.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(f->QueryInterface(Guid{}, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(f->QueryInterface(IID_IUnknown, &out), S_OK);  // count 1
        EXPECT_EQ(out, static_cast<void*>(f));
        EXPECT_EQ(f->QueryInterface(IID_IGeoDatabaseQueryFilter, &out), S_OK);  // count 2
        // Create hands the filter out with nothing counted: two successful queries and this AddRef
        // make 3, and the refused query adds none. Three Release calls therefore end at 0.
        EXPECT_EQ(f->AddRef(), 3u);
        EXPECT_EQ(f->Release(), 2u);
        int32_t drop = 7;
        EXPECT_EQ(f->Filter(0, nullptr, &drop), E_INVALIDARG);
        EXPECT_EQ(f->Release(), 1u);
        EXPECT_EQ(f->Release(), 0u);  // deleted here; the sanitizer build sees a leak or double free
    }
}

TEST(MapFilters, ClassFilterDropsUnflaggedClassesAndUnreadableObjects)
{
    // The order must match expected below: 71 is flagged, 129, 302 and 10001 are known but
    // unflagged, 161 and 999 are unknown.
    const auto cell = CellOf({71, 129, 302, 10001, 161, 999});
    TClassFilter flags;
    ClearAllObjectClasses(flags);
    flags[static_cast<size_t>(ClassFilterIndex(71))] = 1;
    ComPtr<MapFilter> filter(MapFilter::Create(flags));
    const int32_t expected[] = {0, 1, 1, 1, 0, 0};  // land kept; unknown classes always kept
    for (uint32_t i = 0; i < cell->features.size(); ++i) {
        const ChartObject object(cell, i, nullptr);
        EXPECT_EQ(Drop(*filter.get(), object), expected[i]) << cell->features[i].classCode;
    }
    EXPECT_EQ(Drop(*filter.get(), ChartObject{}), 1);  // its class cannot be read

    // The filter keeps its own copy of the flags.
    flags.fill(0);
    EXPECT_EQ(Drop(*filter.get(), ChartObject(cell, 0, nullptr)), 0);
}

TEST(MapFilters, CategoryFilterKeepsMembersAndEverythingWithoutACategory)
{
    const auto cell = CellOf({71, 129});  // land is in the base display, soundings only in "other"
    ComPtr<MapCGDQFilter> base(MapCGDQFilter::Create(std::make_shared<DisplayCategory>(DisplayCategory::Base)));
    EXPECT_EQ(Drop(*base.get(), ChartObject(cell, 0, nullptr)), 0);
    EXPECT_EQ(Drop(*base.get(), ChartObject(cell, 1, nullptr)), 1);

    ComPtr<MapCGDQFilter> other(MapCGDQFilter::Create(std::make_shared<DisplayCategory>(DisplayCategory::Other)));
    EXPECT_EQ(Drop(*other.get(), ChartObject(cell, 1, nullptr)), 0);

    ComPtr<MapCGDQFilter> none(MapCGDQFilter::Create(nullptr));
    EXPECT_EQ(Drop(*none.get(), ChartObject(cell, 0, nullptr)), 0);
    EXPECT_EQ(Drop(*none.get(), ChartObject(cell, 1, nullptr)), 0);
}

}  // namespace
