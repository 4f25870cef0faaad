// The look through relief files before VTK's reader gets them: the files the programs write pass,
// and a file that announces more than it holds, or a section the reader would read otherwise, is
// refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "relief/common/LegacyVtkCheck.h"

namespace fs = std::filesystem;

namespace {

// Binary values whose bytes look like sections, so that a check that read them as text would go
// wrong: "POINTS 9\n" again and again.
std::string Bytes(size_t count)
{
    // The length is exactly count even where the pattern is cut off, because the sections built
    // from it depend on exact byte counts.
    std::string out;
    const std::string pattern = "POINTS 9\n";
    for (size_t i = 0; i < count; ++i) out += pattern[i % pattern.size()];
    return out;
}

// A surface as the generator writes it: three points, one triangle, depths with their metadata,
// normals.
std::string BinarySurface(const std::string& points = "POINTS 3 double", const std::string& offsets = "OFFSETS vtktypeint64",
                          const std::string& data = "DATA 2 1 3")
{
    // The byte counts follow the headers: three points of three 8-byte doubles are 72 bytes, the
    // two offsets 16, the three point numbers 24, the three float depths 12 and the normals 36.
    // The arguments are pasted in as text, so a test can spoil one header, or slip in further
    // lines, while the data behind it stays as it was.
    return "# vtk DataFile Version 5.1\nvtk output\nBINARY\nDATASET POLYDATA\n" + points + "\n" + Bytes(3 * 3 * 8) +
           "\nPOLYGONS 2 3\n" + offsets + "\n" + Bytes(2 * 8) + "\nCONNECTIVITY vtktypeint64\n" + Bytes(3 * 8) +
           "\nPOINT_DATA 3\nSCALARS Depth float\nLOOKUP_TABLE default\n" + Bytes(3 * 4) +
           "\nMETADATA\nINFORMATION 1\nNAME L2_NORM_RANGE LOCATION vtkDataArray\n" + data +
           "\n\nNORMALS Normals float\n" + Bytes(3 * 3 * 4) + "\n";
}

const std::string kClipHead = "# vtk DataFile Version 2.0\nMarivo Output\nASCII\nDATASET POLYDATA\n";
// The run of spaces before the count is deliberate input: the check has to accept a padded number.
const std::string kClip = kClipHead + "POINTS          3 double\n10 20 -3.5\n11 20 -4\n10 21 -2.5\n";

// An older text file: cells in the count-then-points form, a field of arrays, colours.
const std::string kTextFile = "# vtk DataFile Version 4.2\nvtk output\nASCII\nDATASET POLYDATA\n"
                              "FIELD FieldData 1\nTime 1 1 double\n0\n"
                              "POINTS 3 float\n0 0 0 1 0 0 0 1 0\nPOLYGONS 1 4\n3 0 1 2\n"
                              "POINT_DATA 3\nCOLOR_SCALARS rgb 3\n1 0 0 0 1 0 0 0 1\n"
                              "LOOKUP_TABLE grey 2\n0 0 0 1 1 1 1 1\n"
                              "CELL_DATA 1\nFIELD Cells 2\nArea 1 1 float\n0.5\nNULL_ARRAY\n";

// The tests share one file name, so each Put replaces what the previous one wrote, and a path
// returned earlier then leads to the new content.
class LegacyVtkCheck : public ::testing::Test {
protected:
    fs::path Put(const std::string& content)
    {
        // The unnamed stream is destroyed at the end of this statement, so the content is on file
        // before the path is handed out.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        return file;
    }
    // Also fine after a test that wrote nothing, as removing an absent file is no error.
    void TearDown() override { fs::remove(file); }
    // The process id keeps test programs running at the same time from overwriting each other's
    // file.
    fs::path file = fs::temp_directory_path() / ("marivo-vtkcheck-" + std::to_string(::getpid()) + ".vtk");
};

// Guards against a check that is too strict: text and binary, old and new cell layouts and a file
// with zero points all have to pass with the right facts.
TEST_F(LegacyVtkCheck, TheFilesTheProgramsWriteAndShipPass)
{
    struct Case {
        const char* what;
        std::string content;
        int64_t points;
        bool binary;
    };
    // If this file cannot be opened, its case gets empty content and fails, so a missing table
    // does not go unnoticed.
    std::ifstream colours(fs::path(MARIVO_SOURCE_DIR) / "data" / "Colors3D.vtk", std::ios::binary);
    const Case cases[] = {
        {"the chart program's depth samples", kClip, 3, false},
        {"no samples", kClipHead + "POINTS          0 double\n", 0, false},
        {"the shipped colour table", {std::istreambuf_iterator<char>(colours), {}}, 112, false},
        {"the generator's surface", BinarySurface(), 3, true},
        {"an older text file", kTextFile, 3, false},
    };
    for (const Case& c : cases) {
        const auto facts = CheckLegacyPolyData(Put(c.content));
        // Has to stop the test, because the lines below read through the optional.
        ASSERT_TRUE(facts.has_value()) << c.what;
        EXPECT_EQ(facts->points, c.points) << c.what;
        EXPECT_EQ(facts->binary, c.binary) << c.what;
    }
}

// The huge counts stand in files of a few hundred bytes, so a check that compares counts with what
// the file holds can refuse them.
TEST_F(LegacyVtkCheck, CountsBeyondTheFileAndSectionsOfAnotherKindAreRefused)
{
    const auto text = [](const std::string& from, const std::string& to) {
        std::string s = kTextFile;
        // Only the first match is replaced. A text that does not occur makes replace throw, so a
        // mistyped case fails instead of testing the unchanged file.
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // The cuts fall inside binary data. The headers up to the points take 78 bytes, so 120 leaves
    // 42 of the 72 point bytes. The depth case ends 25 characters after the start of the lookup
    // line, which is 21 long with its line break, and leaves 4 of 12 bytes.
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"polygons beyond the samples", kClip + "POLYGONS 1000000000 1000000000\n3 0 1 2\n"},
        {"more samples than lines", kClipHead + "POINTS   1000000 double\n10 20 -3.5\n"},
        {"binary points beyond the file", BinarySurface("POINTS 400000000 double")},
        {"offsets beyond the file", BinarySurface("POINTS 3 double", "OFFSETS vtktypeint64\n" + Bytes(8))},
        {"binary points cut short", BinarySurface().substr(0, 120)},
        {"binary depths cut short", BinarySurface().substr(0, BinarySurface().find("LOOKUP_TABLE default") + 25)},
        {"a metadata vector beyond the file", BinarySurface("POINTS 3 double", "OFFSETS vtktypeint64", "DATA 1000000000 1 3")},
        {"information keys beyond the file",
         BinarySurface("POINTS 3 double", "OFFSETS vtktypeint64", "DATA 2 1 3\nINFORMATION 2000000000")},
        {"a million components per point", text("COLOR_SCALARS rgb 3", "COLOR_SCALARS rgb 1000000")},
        {"a lookup table beyond the file", text("LOOKUP_TABLE grey 2", "LOOKUP_TABLE grey 1000000000")},
        {"field arrays beyond the file", text("FIELD Cells 2", "FIELD Cells 100000000")},
        {"a field array beyond the file", text("Area 1 1 float", "Area 1 900000000 float")},
        {"a negative count", text("POINTS 3 float", "POINTS -3 float")},
        {"a count that is no number", text("POINTS 3 float", "POINTS 3x float")},
        {"text values of a type the check does not know", text("POINTS 3 float", "POINTS 3 string")},
        {"attributes before their point data", kClip + "SCALARS d float\nLOOKUP_TABLE default\n1 2 3\n"},
        {"another kind of data set", text("DATASET POLYDATA", "DATASET STRUCTURED_POINTS")},
        {"an unknown section", kClip + "TRIANGLES 1 3\n0 1 2\n"},
        {"not a VTK file", "garbage\n\n\n\n\n"},
        {"an empty file", ""},
    };
    // A failure here does not end the loop, so one run reports all the cases that wrongly pass.
    for (const auto& c : cases) EXPECT_FALSE(CheckLegacyPolyData(Put(c.content)).has_value()) << c.what;
    // Opening a folder can succeed on some systems, so it is tried apart from a missing name.
    EXPECT_FALSE(CheckLegacyPolyData(fs::temp_directory_path()).has_value()) << "a folder";
    EXPECT_FALSE(CheckLegacyPolyData(file.string() + ".missing").has_value()) << "a missing file";
}

// Shows that the check and the later reading concern the same content even when the name is given
// to another file in between.
TEST_F(LegacyVtkCheck, TheReaderIsGivenTheFileThatWasLookedThrough)
{
    const auto checked = TCheckedVtkFile::Open(Put(kClip));
    ASSERT_NE(checked, nullptr);
    // Another file renamed over the name after the look.
    const fs::path other = file.string() + ".new";
    // The replacement announces a billion points and holds none, so reading by name alone would
    // bring in just what the check is there to refuse.
    std::ofstream(other, std::ios::binary) << kClipHead + "POINTS 1000000000 double\n";
    // Renaming moves the name to the new file without altering the bytes of the old one. It also
    // leaves nothing under the ".new" name for TearDown to miss.
    fs::rename(other, file);
    // Read while checked is still alive, since the path is only asked for through that object.
    std::ifstream seen(checked->ReaderPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(seen), {}), kClip);
}

}  // namespace
