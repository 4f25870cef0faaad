// The every-class cell.
#include "platform/chartengine/tools/CatalogueCell.h"

#include "platform/chartengine/S57Catalogue.h"

#include <cmath>
#include <map>
#include <vector>

namespace {

// Lays the object classes out on a grid of squares and builds one cell with sample features in
// those squares. CatalogueClasses gives the ordered list, and a class's index in it is its slot
// number; Rows and SlotOf turn that number into metres, and At turns metres into degrees. The
// builder and the two lookup functions go through this same chain, so a place that is looked up
// agrees with the cell as built only while they share the list, the row count and the half-slot
// margin.
constexpr double kPi = 3.14159265358979323846;
constexpr int kColumns = 16;
constexpr double kMetresPerDegreeLat = 111200.0;

// The classes of the S-57 catalogue proper (the 17xxx and 2xxxx codes of other catalogues and
// the comment lines are left out).
std::vector<const ObjectClassEntry*> CatalogueClasses()
{
    // Holds pointers into the catalogue's own entries, not copies, so they are good for as long as
    // those entries stay in place. The order of iteration decides the slots: adding or removing a
    // class moves the classes after it.
    std::vector<const ObjectClassEntry*> out;
    for (const auto& [code, entry] : S57Catalogue::Instance().Classes())
        if (code > 0 && code < 1000)
            out.push_back(&entry);
    return out;
}

LonLat At(double x, double y)
{
    // Metres east and north of the south-west corner, rounded to the cells' 1e-7 degree.
    const double lat = kCatalogueCellSouth + y / kMetresPerDegreeLat;
    // The scale for longitude is taken at the south edge for the whole cell, so columns stay on
    // straight meridians and a slot has the same width in degrees in the top row as in the bottom
    // one.
    const double lon = kCatalogueCellWest + x / (kMetresPerDegreeLat * std::cos(kCatalogueCellSouth * kPi / 180));
    return {std::round(lon * 1e7) / 1e7, std::round(lat * 1e7) / 1e7};
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Attributes that give a class its typical look.
const std::map<std::string, Attributes>& KeyAttributes()
{
    // Built once, on the first call, and handed out by reference. The key is the acronym; a class
    // that is not listed is still drawn, just without attributes. The same attributes go on the
    // area, the line and the point of a class.
    static const std::map<std::string, Attributes> attributes = {
        {"BCNCAR", {{"BCNSHP", "1"}, {"COLOUR", "2,6"}, {"COLPAT", "1"}, {"CATCAM", "1"}}},
        {"BCNISD", {{"BCNSHP", "1"}, {"COLOUR", "2,3,2"}, {"COLPAT", "1"}}},
        {"BCNLAT", {{"BCNSHP", "1"}, {"COLOUR", "4"}, {"CATLAM", "2"}}},
        {"BCNSAW", {{"BCNSHP", "3"}, {"COLOUR", "3,1"}, {"COLPAT", "2"}}},
        {"BCNSPP", {{"BCNSHP", "1"}, {"COLOUR", "6"}}},
        {"BOYCAR", {{"BOYSHP", "4"}, {"COLOUR", "2,6"}, {"COLPAT", "1"}, {"CATCAM", "1"}}},
        {"BOYINB", {{"BOYSHP", "6"}, {"COLOUR", "6"}}},
        {"BOYISD", {{"BOYSHP", "4"}, {"COLOUR", "2,3,2"}, {"COLPAT", "1"}}},
        {"BOYLAT", {{"BOYSHP", "2"}, {"COLOUR", "3"}, {"CATLAM", "1"}}},
        {"BOYSAW", {{"BOYSHP", "3"}, {"COLOUR", "3,1"}, {"COLPAT", "2"}}},
        {"BOYSPP", {{"BOYSHP", "5"}, {"COLOUR", "6"}}},
        {"BUISGL", {{"FUNCTN", "20"}, {"CONVIS", "1"}}},
        {"DAYMAR", {{"TOPSHP", "24"}, {"COLOUR", "4"}}},
        {"DEPARE", {{"DRVAL1", "10"}, {"DRVAL2", "20"}}},
        {"DEPCNT", {{"VALDCO", "10"}}},
        {"DRGARE", {{"DRVAL1", "8"}}},
        {"FSHFAC", {{"CATFIF", "2"}}},
        {"HRBFAC", {{"CATHAF", "5"}}},
        {"LIGHTS", {{"COLOUR", "3"}, {"LITCHR", "2"}, {"SIGGRP", "(3)"}, {"SIGPER", "10"}}},
        {"LNDELV", {{"ELEVAT", "42"}}},
        {"LNDMRK", {{"CATLMK", "17"}, {"CONVIS", "1"}}},
        {"MORFAC", {{"CATMOR", "1"}}},
        {"OBSTRN", {{"VALSOU", "2"}}},
        {"OFSPLF", {{"CATOFP", "2"}}},
        {"SBDARE", {{"NATSUR", "4,1"}}},
        {"SILTNK", {{"CATSIL", "2"}, {"CONVIS", "1"}}},
        {"TOPMAR", {{"TOPSHP", "13"}, {"COLOUR", "2"}}},
        {"TSSLPT", {{"ORIENT", "45"}}},
        {"CURENT", {{"ORIENT", "90"}}},
        {"TS_FEB", {{"ORIENT", "135"}, {"CAT_TS", "1"}}},
        {"UWTROC", {{"WATLEV", "4"}}},
        {"WEDKLP", {{"CATWED", "1"}}},
        {"WRECKS", {{"CATWRK", "2"}, {"WATLEV", "3"}}},
    };
    return attributes;
}

// Slot k: column k % kColumns from the west, row k / kColumns from the north.
struct Slot {
    double x0, y0;  // south-west corner, metres
};

int Rows(size_t classes)
{
    // Rounds up so that a part-filled last row counts: 176 classes give 11 rows, 177 give 12.
    return static_cast<int>((classes + kColumns - 1) / kColumns);
}

Slot SlotOf(size_t k, int rows)
{
    const int column = static_cast<int>(k % kColumns), row = static_cast<int>(k / kColumns);
    // Rows are counted from the north but y grows to the north, hence the reversal. The added 0.5
    // leaves a margin of half a slot round the grid. With 12 rows, slot 17 is column 1, row 1, so
    // its corner is at x = 1.5 * 250 = 375 m and y = 10.5 * 250 = 2625 m.
    return {(column + 0.5) * kCatalogueSlotMetres, (rows - 1 - row + 0.5) * kCatalogueSlotMetres};
}

}  // namespace

CellContent BuildCatalogueCell(const std::string& name)
{
    CellContent cell;
    cell.name = name;
    cell.intendedUsage = 5;
    cell.compilationScale = 10000;
    cell.comment = "SYNTHETIC EVERY-CLASS TEST CELL - NOT FOR NAVIGATION";
    const std::vector<const ObjectClassEntry*> classes = CatalogueClasses();
    const int rows = Rows(classes.size());
    // One slot more than the grid each way, for the two half-slot margins: 17 * 250 = 4250 m wide.
    // CatalogueCellCentre repeats this sum, so the two must change together.
    const double width = (kColumns + 1) * kCatalogueSlotMetres, height = (rows + 1) * kCatalogueSlotMetres;
    const std::vector<LonLat> whole = {At(0, 0), At(width, 0), At(width, height), At(0, height)};

    auto add = [&](const std::string& acronym, FeatureKind kind, std::vector<std::vector<LonLat>> parts,
                   Attributes attributes) {
        FeatureContent f;
        f.acronym = acronym;
        f.kind = kind;
        f.parts = std::move(parts);
        f.attributes = std::move(attributes);
        // These three depths belong, in order, to the three positions given for SOUNDG below; the
        // counts must stay equal.
        if (kind == FeatureKind::Soundings)
            f.depths = {3.4, 12.0, 27.5};
        cell.features.push_back(std::move(f));
    };
    // The cell's coverage, and water a little shallower than the safety contour under everything.
    add("M_COVR", FeatureKind::Area, {whole}, {{"CATCOV", "1"}});
    // The coverage and this depth area span the cell and come before the classes' own features.
    // DEPARE still gets a square of its own later, with the 10 to 20 m range from KeyAttributes.
    add("DEPARE", FeatureKind::Area, {whole}, {{"DRVAL1", "5"}, {"DRVAL2", "10"}});

    for (size_t k = 0; k < classes.size(); ++k) {
        const ObjectClassEntry& c = *classes[k];
        const Slot s = SlotOf(k, rows);
        const double q = kCatalogueSlotMetres;
        const double cx = s.x0 + q / 2, cy = s.y0 + q / 2;
        auto found = KeyAttributes().find(c.acronym);
        const Attributes attributes = found == KeyAttributes().end() ? Attributes{} : found->second;
        if (c.acronym == "M_COVR")
            continue;  // the cell's own coverage above
        // The primitives are bit flags tested one by one, so a class that allows several gets a
        // feature for each in the same square. The area reaches 75 m from the middle, the line
        // runs 87.5 to 100 m below the middle and so clear of the area, and the point sits at the
        // middle. The skipped M_COVR keeps its slot number, leaving its square empty and
        // unlabelled without moving the others.
        if (c.primitives & kPrimitiveArea)
            add(c.acronym, FeatureKind::Area,
                {{At(cx - 0.3 * q, cy - 0.3 * q), At(cx + 0.3 * q, cy - 0.3 * q), At(cx + 0.3 * q, cy + 0.3 * q),
                  At(cx - 0.3 * q, cy + 0.3 * q)}},
                attributes);
        if (c.primitives & kPrimitiveLine)
            add(c.acronym, FeatureKind::Line,
                {{At(cx - 0.4 * q, cy - 0.4 * q), At(cx, cy - 0.35 * q), At(cx + 0.4 * q, cy - 0.4 * q)}}, attributes);
        if (c.primitives & kPrimitivePoint)
            add(c.acronym, c.acronym == "SOUNDG" ? FeatureKind::Soundings : FeatureKind::Point,
                c.acronym == "SOUNDG" ? std::vector<std::vector<LonLat>>{{At(cx - 0.2 * q, cy), At(cx, cy), At(cx + 0.2 * q, cy)}}
                                      : std::vector<std::vector<LonLat>>{{At(cx, cy)}},
                attributes);
        // A class without any primitive has no geometry to place, but is still put in the cell as
        // a record; the label below marks its square.
        if (c.primitives == 0)
            add(c.acronym, FeatureKind::None, {}, attributes);
        // The acronym at the square's top left, as a sea area's name.
        add("SEAARE", FeatureKind::Point, {{At(s.x0 + 0.22 * q, s.y0 + 0.9 * q)}}, {{"OBJNAM", c.acronym}});
    }
    return cell;
}

LonLat CatalogueCellCentre()
{
    // The number of rows depends on the class count, so the catalogue is read again here rather
    // than the height being fixed.
    const int rows = Rows(CatalogueClasses().size());
    return At((kColumns + 1) * kCatalogueSlotMetres / 2, (rows + 1) * kCatalogueSlotMetres / 2);
}

bool CatalogueSlotCentre(int32_t classCode, LonLat* centre)
{
    const std::vector<const ObjectClassEntry*> classes = CatalogueClasses();
    for (size_t k = 0; k < classes.size(); ++k)
        if (classes[k]->code == classCode) {
            // The index k counts the same list the builder used, M_COVR included, so a true answer
            // for M_COVR points at an empty square. When no class matches, the output is left
            // untouched.
            const Slot s = SlotOf(k, Rows(classes.size()));
            *centre = At(s.x0 + kCatalogueSlotMetres / 2, s.y0 + kCatalogueSlotMetres / 2);
            return true;
        }
    return false;
}

bool WriteCatalogueCell(const std::filesystem::path& folder, std::string* error)
{
    const CellContent cell = BuildCatalogueCell();
    // The cell is written under its default name as a base cell, ZZ5EVERY.000, with no update file
    // beside it.
    return WriteS57Cell(folder / (cell.name + ".000"), cell, error);
}
