// Chart pictures of the demo cells against reviewed reference pictures: three chart levels by day
// and by night, and a turned dusk picture. A picture that differs is written with its difference
// next to the test's output; MARIVO_UPDATE_REFERENCES=1 writes new references instead.
#include "platform/chartengine/ui/ChartRender.h"
#include "platform/chartengine/tools/DemoCells.h"

#include "../../tests/TempFolder.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Draws charts with RenderChart and judges the resulting pixels. The fixture writes the demo cells
// into a temporary folder and opens them as a database, which the reference test passes on in its
// requests. That test either compares each picture with a stored PNG or, in update mode, writes
// the PNG. The damage test builds a second database folder from the same cells and looks for land
// in its picture.
QGuiApplication& App()
{
    // QGuiApplication keeps a reference to argc and the argv pointers, so these are static to
    // outlive the call.
    static int argc = 1;
    static char name[] = "chartengine_ui_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so each test's SetUp gets this same one; it is
    // never deleted.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

const std::filesystem::path kReferences = std::filesystem::path(MARIVO_SOURCE_DIR) / "platform/chartengine/ui/tests/reference";
const std::filesystem::path kOutput = std::filesystem::path(MARIVO_BINARY_DIR) / "test-output/chartengine";

// Pixels whose colour differs by more than `channel` in any channel; anti-aliased edges and text
// may move by a pixel between machines, so a few of them are allowed.
double DifferingShare(const QImage& a, const QImage& b, QImage* difference, int channel = 40)
{
    *difference = QImage(a.size(), QImage::Format_RGB32);
    difference->fill(Qt::white);
    size_t differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Both pictures are read at a's coordinates, so they must have the same size; the
            // caller checks that first.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // One channel is enough, and the limit itself still passes: with 40, red 100 against
            // 140 is equal, 100 against 141 differs.
            if (std::abs(qRed(p) - qRed(q)) > channel || std::abs(qGreen(p) - qGreen(q)) > channel ||
                std::abs(qBlue(p) - qBlue(q)) > channel) {
                ++differing;
                difference->setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    return static_cast<double>(differing) / (a.width() * a.height());
}

class ChartPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        std::string error;
        ASSERT_TRUE(WriteDemoCells(temp.Path() / "Charts" / "Demo", &error)) << error;
        ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Demo", &database), S_OK);
    }
    // Declared before the database, so it is destroyed after the fixture has dropped its database
    // pointer.
    TempFolder temp;
    std::shared_ptr<GeoDatabase> database;
};

struct PictureCase {
    const char* name;
    int32_t scale;
    int scheme;
    double rotation;
    int category;
};

TEST_F(ChartPictureTest, MatchesTheReviewedPictures)
{
    const PictureCase cases[] = {
        {"general-day", 200000, 0, 0, 2},  {"general-night", 200000, 4, 0, 2}, {"approach-day", 25000, 0, 0, 2},
        {"approach-night", 25000, 4, 0, 2}, {"harbour-day", 6000, 0, 0, 2},    {"harbour-night", 6000, 4, 0, 2},
        {"harbour-dusk-turned-standard", 6000, 3, 30, 1},
    };
    // Only the variable's presence counts: setting it to 0 also writes new references.
    const bool update = std::getenv("MARIVO_UPDATE_REFERENCES") != nullptr;
    std::filesystem::create_directories(kOutput);
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChartRenderRequest r;
        r.database = database;
        r.lon = kDemoCentreLon;
        r.lat = kDemoCentreLat;
        r.scale = c.scale;
        r.width = 640;
        r.height = 480;
        r.scheme = c.scheme;
        r.rotation = c.rotation;
        r.category = c.category;
        const QImage picture = RenderChart(r);
        ASSERT_FALSE(picture.isNull());
        const std::filesystem::path reference = kReferences / (std::string(c.name) + ".png");
        if (update) {
            std::filesystem::create_directories(kReferences);
            ASSERT_TRUE(picture.save(QString::fromStdString(reference.string())));
            // In update mode nothing is compared, so the run says nothing about the pictures being
            // right.
            continue;
        }
        const QImage expected(QString::fromStdString(reference.string()));
        const std::string actualPath = (kOutput / (std::string(c.name) + ".png")).string();
        // A missing or unreadable file gives a null image; a different size would make
        // DifferingShare read outside the reference.
        if (expected.isNull() || expected.size() != picture.size()) {
            picture.save(QString::fromStdString(actualPath));
            // Unlike an ASSERT this does not end the test, so the remaining cases are still drawn
            // and reported.
            ADD_FAILURE() << "no reference picture " << reference << "; this run's picture is " << actualPath;
            continue;
        }
        QImage difference;
        const double share = DifferingShare(picture, expected.convertToFormat(QImage::Format_RGB32), &difference);
        // Of 640 x 480 = 307200 pixels, 1228 may differ; 1229 fail.
        if (share > 0.004) {
            picture.save(QString::fromStdString(actualPath));
            difference.save(QString::fromStdString((kOutput / (std::string(c.name) + "-difference.png")).string()));
            ADD_FAILURE() << c.name << ": " << share * 100 << "% of the pixels differ; see " << actualPath;
        }
    }
}

TEST_F(ChartPictureTest, ACellDamagedOnDiskDrawsWhatItCanBeside)
{
    // A second, broken copy of the harbour cell: the rest still draws, nothing crashes.
    std::ifstream in(temp.Path() / "Charts" / "Demo" / "ZZ5DEMO1.000", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The first 3000 bytes stay intact, then every 997th byte is changed; XOR with a nonzero value
    // alters each byte it touches.
    for (size_t i = 3000; i < bytes.size(); i += 997)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    std::filesystem::create_directories(temp.Path() / "Charts" / "Broken");
    std::filesystem::copy_file(temp.Path() / "Charts" / "Demo" / "ZZ4DEMO1.000", temp.Path() / "Charts" / "Broken" / "ZZ4DEMO1.000");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // database is opened.
    std::ofstream(temp.Path() / "Charts" / "Broken" / "ZZ5DEMO1.000", std::ios::binary) << bytes;
    std::shared_ptr<GeoDatabase> broken;
    // Opening must succeed although one of the two cells is damaged.
    ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Broken", &broken), S_OK);
    ChartRenderRequest r;
    r.database = broken;
    r.lon = kDemoCentreLon;
    r.lat = kDemoCentreLat;
    r.scale = 8000;
    const QImage picture = RenderChart(r);
    ASSERT_FALSE(picture.isNull());
    // Land from the approach cell is there.
    int land = 0;
    // Samples every fourth pixel both ways, a sixteenth of the picture. The colour must match
    // exactly, so blended edge pixels do not count.
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            land += picture.pixel(x, y) == qRgb(201, 185, 122);
    EXPECT_GT(land, 100);
}

}  // namespace
