// The demo cells as an independent reader (GDAL's ogrinfo) sees them, against the generator's table.
#include "platform/chartengine/tools/DemoCells.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Writes the demo cells to a temporary folder, has ogrinfo print them, and compares that text with
// the table from BuildDemoCells. RunCommand fetches the text, ParseOgrinfo turns it into features
// keyed by FIDN, and SameValue allows for numbers printed differently. The ogrinfo command must be
// on the path: a command that cannot run yields no features, which fails the comparison rather
// than skipping it. Further tests cover the header, the update, repeatable output and the
// landmarks' depths.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    ::pclose(pipe);
    return out;
}

struct ReadFeature {
    std::string layer;
    std::map<std::string, std::string> fields;
    std::string geometryType;
    size_t points = 0;
    std::string firstPoint;
};

// Features of `ogrinfo -al` output, keyed by FIDN.
std::map<uint32_t, ReadFeature> ParseOgrinfo(const std::string& text)
{
    std::map<uint32_t, ReadFeature> out;
    std::istringstream in(text);
    std::string line;
    ReadFeature current;
    bool open = false;
    // Stores the feature gathered so far and starts afresh. It runs at each new header and once
    // more after the loop, since nothing follows the last feature. A feature without a FIDN is
    // dropped, and a repeated FIDN replaces the earlier entry.
    auto flush = [&] {
        if (open && current.fields.count("FIDN"))
            out[static_cast<uint32_t>(std::stoul(current.fields["FIDN"]))] = current;
        current = {};
        open = false;
    };
    while (std::getline(in, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            flush();
            // The prefix is 11 characters long, so "OGRFeature(WRECKS):12" gives "WRECKS".
            current.layer = line.substr(11, line.find(')') - 11);
            open = true;
            continue;
        }
        if (!open || line.size() < 3 || line[0] != ' ')
            continue;
        const std::string body = line.substr(2);
        const size_t eq = body.find(") = ");
        // A field prints as "NAME (Type) = value". The bracket before the type must come ahead of
        // ") = ", which keeps geometry lines out of this branch.
        if (eq != std::string::npos && body.find(" (") < eq) {
            // The 4 skips ") = ". For a list the count and the brackets are then cut off as well,
            // so "(2:3,1)" becomes "3,1", the form the generator uses.
            std::string value = body.substr(eq + 4);
            // "(2:3,1)" is how a list prints.
            if (body.find("(StringList)") != std::string::npos || body.find("(IntegerList)") != std::string::npos)
                value = value.substr(value.find(':') + 1, value.size() - value.find(':') - 2);
            current.fields[body.substr(0, body.find(" ("))] = value;
        } else if (body.find('(') != std::string::npos) {
            current.geometryType = body.substr(0, body.find(' '));
            // Inside this branch open is a position in the line and hides the flag of the same
            // name. The first point runs from the first digit or minus sign to the next comma or
            // closing bracket.
            const size_t open = body.find_first_of("0123456789-");
            current.firstPoint = body.substr(open, body.find_first_of(",)", open) - open);
            // Commas separate points and also rings, so one more than their number is right for
            // several rings too: two rings of 4 points have 3 + 3 + 1 commas, which gives 8.
            current.points = static_cast<size_t>(std::count(body.begin(), body.end(), ',')) + 1;
        }
    }
    flush();
    return out;
}

const char* GeometryName(FeatureKind kind)
{
    switch (kind) {
    case FeatureKind::Point:
        return "POINT";
    case FeatureKind::Soundings:
        return "MULTIPOINT";
    case FeatureKind::Line:
        return "LINESTRING";
    case FeatureKind::Area:
        return "POLYGON";
    default:
        return "";
    }
}

// Equal text passes at once; otherwise both must be numbers to their last character, so "4.2"
// equals "4.20" while a list such as "3,1" is compared only as text. The tests for empty strings
// are needed because strtod reads an empty string as 0 with nothing left over.
bool SameValue(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
    return *endA == 0 && *endB == 0 && !a.empty() && !b.empty() && std::fabs(x - y) < 1e-9;
}

class DemoCellsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(WriteDemoCells(folder.Path(), &error)) << error;
    }
    TempFolder folder;
};

TEST_F(DemoCellsTest, EveryFeatureReadsBackAsTheGeneratorWroteIt)
{
    const std::vector<CellContent> cells = BuildDemoCells();
    std::map<std::string, std::map<uint32_t, ReadFeature>> read;
    // Only base cells are opened, since ogrinfo applies the update files beside them by itself.
    // The features of an update are then looked up in the output of the base cell with the same
    // name.
    for (const CellContent& cell : cells)
        if (cell.update == 0)
            read[cell.name] = ParseOgrinfo(RunCommand("ogrinfo -ro -al -q " + (folder.Path() / (cell.name + ".000")).string() + " 2>&1"));
    size_t checked = 0;
    for (const CellContent& cell : cells) {
        uint32_t fidn = 1;
        for (const FeatureContent& f : cell.features) {
            // A feature without a FIDN of its own takes the running number. After an explicit 100
            // the next is 101, and a lower explicit number does not take the counter back. This
            // has to match the numbering used when the cell is written.
            const uint32_t id = f.fidn ? f.fidn : fidn;
            fidn = std::max(fidn, id) + 1;
            SCOPED_TRACE(cell.name + " FIDN " + std::to_string(id) + " " + f.acronym);
            auto it = read[cell.name].find(id);
            ASSERT_NE(it, read[cell.name].end());
            const ReadFeature& r = it->second;
            EXPECT_EQ(r.layer, f.acronym);
            EXPECT_EQ(r.geometryType, GeometryName(f.kind));
            size_t points = 0;
            for (const auto& p : f.parts)
                points += p.size() + (f.kind == FeatureKind::Area ? 1 : 0);  // rings come back closed
            EXPECT_EQ(r.points, points);
            char first[64];
            std::snprintf(first, sizeof first, "%.7f %.7f", f.parts[0][0].lon, f.parts[0][0].lat);
            double lon = 0, lat = 0;
            ASSERT_EQ(std::sscanf(r.firstPoint.c_str(), "%lf %lf", &lon, &lat), 2) << r.firstPoint;
            // 1e-7 of a degree is about a centimetre on the ground.
            EXPECT_NEAR(lon, f.parts[0][0].lon, 1e-7);
            EXPECT_NEAR(lat, f.parts[0][0].lat, 1e-7);
            // The check goes one way: each attribute of the generator must be printed, while extra
            // fields from ogrinfo are ignored.
            for (const auto& [name, value] : f.attributes) {
                auto field = r.fields.find(name);
                ASSERT_NE(field, r.fields.end()) << name;
                EXPECT_TRUE(SameValue(field->second, value)) << name << ": " << field->second << " vs " << value;
            }
            ++checked;
        }
    }
    // Guards against loops that pass because there was almost nothing to compare.
    EXPECT_GT(checked, 150u);
}

TEST_F(DemoCellsTest, HeaderSaysSyntheticAndTheUpdateIsAppliedOnOpen)
{
    const std::string cell = (folder.Path() / "ZZ5DEMO1.000").string();
    const std::string applied = RunCommand("ogrinfo -ro -al -q " + cell + " DSID WRECKS 2>&1");
    EXPECT_NE(applied.find("DSID_COMT (String) = SYNTHETIC DEMO - NOT FOR NAVIGATION"), std::string::npos);
    EXPECT_NE(applied.find("DSID_UPDN (String) = 1"), std::string::npos);
    EXPECT_NE(applied.find("DSPM_CSCL (Integer) = 8000"), std::string::npos);
    EXPECT_NE(applied.find("Demo New Wreck"), std::string::npos);
    // With updates ignored the base cell is read alone, so the new wreck must be gone. The CATWRK
    // check below shows that wrecks were still printed and the command did not simply fail.
    const std::string ignored = RunCommand("ogrinfo -ro -al -q -oo UPDATES=IGNORE " + cell + " WRECKS 2>&1");
    EXPECT_EQ(ignored.find("Demo New Wreck"), std::string::npos);
    EXPECT_NE(ignored.find("CATWRK"), std::string::npos);
}

TEST_F(DemoCellsTest, TwoRunsWriteTheSameBytes)
{
    TempFolder again;
    std::string error;
    ASSERT_TRUE(WriteDemoCells(again.Path() / "b", &error)) << error;
    for (const char* name : {"ZZ2DEMO1.000", "ZZ3DEMO1.000", "ZZ4DEMO1.000", "ZZ5DEMO1.000", "ZZ5DEMO1.001", "ZZ6DEMO1.000"}) {
        std::ifstream a(folder.Path() / name, std::ios::binary), b(again.Path() / "b" / name, std::ios::binary);
        const std::string x((std::istreambuf_iterator<char>(a)), {}), y((std::istreambuf_iterator<char>(b)), {});
        // Two files that could not be read would compare as equal, so emptiness is tested first.
        EXPECT_FALSE(x.empty()) << name;
        // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files.
        EXPECT_TRUE(x == y) << name << " differs";
    }
}

TEST(DemoPlacesTest, LandmarksLieWhereTheTestsExpectThem)
{
    const DemoLandmarks p = DemoPlaces();
    // Depths are positive below the water and negative on land.
    EXPECT_GT(DemoDepthAt(p.centre), 5.0);       // the default view centre is at sea
    EXPECT_GT(DemoDepthAt(p.deepWater), 50.0);
    EXPECT_LT(DemoDepthAt(p.sectorLight), 0.0);  // the tower stands on land
    EXPECT_NEAR(p.centre.lat, kDemoCentreLat, 1e-7);
    EXPECT_NEAR(p.centre.lon, kDemoCentreLon, 1e-7);
}

}  // namespace
