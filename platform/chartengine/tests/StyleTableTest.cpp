// The presentations' look-up table and what it draws from cells written for the purpose: every
// class of the S-57 catalogue gets a presentation of its own (never the fallback symbol that used
// to be a "?"), areas follow the display priorities (land over the depth area around it), and
// dangers take the symbol the depth rules give.
#include "platform/chartengine/S57Catalogue.h"
#include "platform/chartengine/StyleTable.h"
#include "platform/chartengine/tools/CatalogueCell.h"

#include "DisplayListSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// temp is declared before database, so members are destroyed in the order that lets go of the
// database first and removes its folder afterwards.
class CellDisplayTest : public ::testing::Test {
protected:
    // Writes the cell as the only one of database `name` and opens that database.
    void Open(const CellContent& cell, const std::string& name = "Test")
    {
        std::string error;
        // A failed ASSERT only returns from Open, not from the test that called it, so callers
        // wrap Open in ASSERT_NO_FATAL_FAILURE to stop there too.
        ASSERT_TRUE(WriteS57Cell(temp.Path() / "Charts" / name / (cell.name + ".000"), cell, &error)) << error;
        // A second Open replaces the database. A test that writes several cells gives each its own
        // name, or the earlier cells would be in the same folder and be opened as well.
        ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, name, &database), S_OK);
    }
    TempFolder temp;
    std::shared_ptr<GeoDatabase> database;
};

size_t Primitives(const DisplayList& list)
{
    // Texts belong to the list as a whole and not to a layer, so they are counted once, outside
    // the loop.
    size_t n = list.texts.size();
    for (const DisplayLayer& l : list.layers)
        n += l.areas.size() + l.lines.size() + l.soundings.size() + l.symbols.size();
    return n;
}

// Repeats are kept and the order is that of the layers, so comparing the result with a one-entry
// vector also proves that nothing else was drawn as a symbol.
std::vector<SymbolId> Symbols(const DisplayList& list)
{
    std::vector<SymbolId> out;
    for (const DisplayLayer& l : list.layers)
        for (const DlSymbol& s : l.symbols)
            out.push_back(s.symbol);
    return out;
}

TEST_F(CellDisplayTest, EveryCatalogueClassHasAPresentationOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(Open(BuildCatalogueCell()));
    DisplayParameters params;
    params.Set(26, 0);  // data quality shown
    const LonLat centre = CatalogueCellCentre();
    const std::vector<SymbolId> all = Symbols(BuildDisplayListAround(database, centre, 15000, params, "S52"));
    // Guards the next check, which an empty list would pass.
    EXPECT_GT(all.size(), 100u);
    EXPECT_EQ(std::count(all.begin(), all.end(), SymbolId::Generic), 0) << "objects drawn with the fallback symbol";

    size_t classes = 0;
    for (const auto& [code, entry] : S57Catalogue::Instance().Classes()) {
        if (code >= 1000)
            continue;  // other catalogues' classes
        SCOPED_TRACE(entry.acronym);
        ++classes;
        // Asked of every class below 1000, including those that draw nothing: having a style and
        // producing primitives are separate conditions.
        EXPECT_TRUE(HasClassStyle(code));
        // The filter narrows the list to one class, so a class that draws nothing can't hide
        // behind its neighbours in the cell.
        const DisplayList one = BuildDisplayListAround(database, centre, 15000, params, "S52", 0, new OneClassFilter(code));
        // Every geographic class is drawn; of the meta classes only the coverage and quality
        // edges; collections and cartographic objects are not.
        const bool drawn = entry.kind == 'G' || code == 302 || code == 308;
        if (drawn)
            EXPECT_GT(Primitives(one), 0u);
        else
            EXPECT_EQ(Primitives(one), 0u);
    }
    // Proves that the loop really went through the catalogue, since an empty one would pass all
    // the checks above.
    EXPECT_GT(classes, 170u);
}

// A square cell of 2 km around a place, with its coverage.
CellContent SquareCell(const std::string& name)
{
    CellContent cell;
    cell.name = name;
    cell.compilationScale = 10000;
    cell.comment = "SYNTHETIC TEST - NOT FOR NAVIGATION";
    FeatureContent coverage;
    coverage.acronym = "M_COVR";
    coverage.kind = FeatureKind::Area;
    // The ring is left open: the first corner is not repeated at the end. At 60 degrees north a
    // degree of longitude is half as long as one of latitude, so 0.04 by 0.02 degrees gives sides
    // of about 2.2 km each.
    coverage.parts = {{{10.0, 60.0}, {10.04, 60.0}, {10.04, 60.02}, {10.0, 60.02}}};
    coverage.attributes = {{"CATCOV", "1"}};
    cell.features.push_back(coverage);
    return cell;
}

// The area spans the full height of the square cell from west to east, so calls that share a
// meridian split the cell without a gap. Limits outside 10.0 to 10.04 would fall beyond its
// coverage.
void AddArea(CellContent& cell, const std::string& acronym, double west, double east,
             std::vector<std::pair<std::string, std::string>> attributes)
{
    FeatureContent f;
    f.acronym = acronym;
    f.kind = FeatureKind::Area;
    f.parts = {{{west, 60.0}, {east, 60.0}, {east, 60.02}, {west, 60.02}}};
    f.attributes = std::move(attributes);
    cell.features.push_back(std::move(f));
}

TEST_F(CellDisplayTest, LandIsDrawnOverTheDepthAreaAroundIt)
{
    // An island whose depth area has no hole for it.
    CellContent cell = SquareCell("ZZ5ISLE1");
    // The depth area fills the whole cell, the island's ground included, so the two fills overlap
    // and the paint order alone decides whether land is seen.
    AddArea(cell, "DEPARE", 10.0, 10.04, {{"DRVAL1", "10"}, {"DRVAL2", "20"}});
    FeatureContent island;
    island.acronym = "LNDARE";
    island.kind = FeatureKind::Area;
    island.parts = {{{10.015, 60.008}, {10.025, 60.008}, {10.025, 60.012}, {10.015, 60.012}}};
    cell.features.push_back(island);
    ASSERT_NO_FATAL_FAILURE(Open(cell));

    struct Case {
        const char* what;
        std::vector<int32_t> priorities;  // records of 4 words: class, -, priority (0 on top), -
    };
    // The second case holds two records: class 42 with priority 0 and class 71 with priority 1.
    // Taken literally this puts water on top of land, and the drawn order must still keep land
    // above.
    for (const Case& c : {Case{"no registered priorities", {}},
                          Case{"depth areas registered above land, as the chart program does", {42, 0, 0, 0, 71, 0, 1, 0}}}) {
        SCOPED_TRACE(c.what);
        // 0 stands for nothing registered, so the first case skips the release at the end of the
        // loop.
        int32_t handle = 0;
        if (!c.priorities.empty()) {
            // The count is in records, not words: 8 words make 2 records.
            ASSERT_EQ(database->RegisterDrawingPriorities(static_cast<int32_t>(c.priorities.size() / 4), c.priorities.data(), &handle), S_OK);
        }
        const DisplayList list = BuildDisplayListAround(database, {10.02, 60.01}, 20000, DisplayParameters());
        // The list can hold layers of other cells, so the layer is looked up by cell name and not
        // by position.
        auto cellLayer = std::find_if(list.layers.begin(), list.layers.end(), [](const DisplayLayer& l) { return l.cell == "ZZ5ISLE1"; });
        ASSERT_NE(cellLayer, list.layers.end());
        const auto& areas = cellLayer->areas;
        auto land = std::find_if(areas.begin(), areas.end(), [](const DlArea& a) { return a.colour == kColourLand; });
        auto water = std::find_if(areas.begin(), areas.end(), [](const DlArea& a) { return a.colour == kColourMediumDeep; });
        ASSERT_NE(land, areas.end());
        ASSERT_NE(water, areas.end());
        // Areas are painted in vector order, so the larger index ends on top. Just the relative
        // order is checked, which leaves room for other areas in between.
        EXPECT_GT(land - areas.begin(), water - areas.begin()) << "land is painted before the water around it";
        if (handle)
            database->ReleaseDrawingPriorities(handle);
    }
}

TEST_F(CellDisplayTest, DangersTakeTheSymbolTheDepthRulesGive)
{
    // Deep water (20 m) in the west half, 2 m in the east half; the safety contour is 10 m.
    const LonLat deep{10.01, 60.01}, shallow{10.03, 60.01};
    struct Case {
        const char* what;
        const char* acronym;
        std::vector<std::pair<std::string, std::string>> attributes;
        LonLat at;
        SymbolId symbol;
    };
    // A wreck at 3.4 m is shallower than the 10 m contour. In water of 20 m or more it is an
    // isolated danger, but in 2 to 5 m the surroundings are already unsafe and it keeps its plain
    // wreck symbol. At 25 m it lies deeper than the contour and also keeps it.
    const Case cases[] = {
        {"dangerous wreck of unknown depth in deep water", "WRECKS", {{"CATWRK", "2"}, {"WATLEV", "3"}}, deep, SymbolId::IsolatedDanger},
        {"dangerous wreck of unknown depth in shallow water", "WRECKS", {{"CATWRK", "2"}, {"WATLEV", "3"}}, shallow, SymbolId::WreckDangerous},
        {"wreck sounded 3.4 m in deep water", "WRECKS", {{"CATWRK", "2"}, {"VALSOU", "3.4"}}, deep, SymbolId::IsolatedDanger},
        {"wreck sounded 3.4 m where the water is shallower still", "WRECKS", {{"CATWRK", "2"}, {"VALSOU", "3.4"}}, shallow, SymbolId::WreckDangerous},
        {"wreck sounded 25 m", "WRECKS", {{"CATWRK", "2"}, {"VALSOU", "25"}}, deep, SymbolId::WreckDangerous},
        {"non-dangerous wreck", "WRECKS", {{"CATWRK", "1"}, {"WATLEV", "3"}}, deep, SymbolId::WreckNonDangerous},
        {"wreck showing its hull", "WRECKS", {{"CATWRK", "5"}, {"WATLEV", "1"}}, deep, SymbolId::WreckHullShowing},
        {"rock awash in deep water", "UWTROC", {{"WATLEV", "5"}}, deep, SymbolId::IsolatedDanger},
        {"rock awash near the shore", "UWTROC", {{"WATLEV", "5"}}, shallow, SymbolId::RockAwash},
        {"obstruction of unknown depth in deep water", "OBSTRN", {{"WATLEV", "3"}}, deep, SymbolId::IsolatedDanger},
        {"foul ground", "OBSTRN", {{"CATOBS", "6"}}, deep, SymbolId::Obstruction},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One digit keeps the name at eight characters. The eleventh case has n = 10 and reuses
        // ZZ5DANG0, which does no harm because its database is Case10 and not Case0.
        CellContent cell = SquareCell("ZZ5DANG" + std::to_string(n % 10));
        AddArea(cell, "DEPARE", 10.0, 10.02, {{"DRVAL1", "20"}, {"DRVAL2", "50"}});
        AddArea(cell, "DEPARE", 10.02, 10.04, {{"DRVAL1", "2"}, {"DRVAL2", "5"}});
        FeatureContent danger;
        danger.acronym = c.acronym;
        danger.kind = FeatureKind::Point;
        danger.parts = {{c.at}};
        danger.attributes = c.attributes;
        cell.features.push_back(danger);
        // n moves on here, after the cell name has used it, so that both names come from the same
        // number and each case has its own folder.
        ASSERT_NO_FATAL_FAILURE(Open(cell, "Case" + std::to_string(n++)));
        EXPECT_EQ(Symbols(BuildDisplayListAround(database, {10.02, 60.01}, 20000, DisplayParameters())),
                  std::vector<SymbolId>{c.symbol});
    }
}

}  // namespace
