/*
 * Pins down how the setup image dta.res is laid out, coded, read, repaired and saved. Bytes go
 * from the file through ReadSetupImageFile into the global SetupImage, ClampSetupParams then
 * repairs single fields in place, and WriteSetupImageFile or SaveSetup brings the image back to
 * disk. Whole images are compared in their encoded form, so a difference in one byte is enough to
 * fail. The tests share globals such as SetupImage, the screen size and the save hooks, so each
 * one has to set what it depends on before it calls the code. Tests that touch files run in a
 * temporary folder made new for each of them, and the SaveSetup tests add a ready chart and a
 * screen to that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/Links.h"
#include "core/SaveSetup.h"
#include "core/SetupDefaults.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ToolSettings.h"
#include "platform/geodesy/cmgbase.h"

namespace fs = std::filesystem;

namespace {

// The name is matched against the names SetupParamsFileLayout() gives. The offset counts from the
// start of the file, not from the start of the parameters, so the first one is 18000, right after
// 500 track entries of 36 bytes.
struct FieldOffset {
    std::string_view name;
    std::size_t offset;
};

// The byte position of every named field in dta.res.
const FieldOffset kFieldOffsets[] = {
{"CurrentTrackNext", 18000},
    {"CurrentTrackDistance", 18004},
    {"PortActive", 18008},
    {"TcpActive", 18020},
    {"PortBaud", 18028},
    {"TcpBaud", 18040},
    {"TransmitMask", 18048},
    {"AutoRte", 18188},
    {"AlarmPort", 18189},
    {"ShipLength", 18190},
    {"ShipBeam", 18192},
    {"ShipDraught", 18194},
    {"ShipHeight", 18196},
    {"ConningBow", 18198},
    {"GpsBow", 18202},
    {"GpsStbd", 18204},
    {"DepthBow", 18210},
    {"DepthSurf", 18212},
    {"RadarBow", 18214},
    {"RadarStbd", 18216},
    {"AutoGyro", 18222},
    {"MonitorSize", 18224},
    {"LanguageIndex", 18226},
    {"PersonsOnBoard", 18230},
    {"AisRange", 18234},
    {"CpaDistance", 18236},
    {"AisNames", 18238},
    {"RouteLegs", 18239},
    {"ShowHints", 18240},
    {"AlarmGps", 18241},
    {"AlarmWaypoint", 18242},
    {"AlarmXte", 18243},
    {"AlarmSafety", 18244},
    {"AlarmWarning", 18245},
    {"LoranReadout", 18246},
    {"LoranChainIndex", 18248},
    {"ChartLayers", 18252},
    {"DepthFactor", 18282},
    {"ShallowContourIndex", 18286},
    {"ShallowContour", 18288},
    {"SafetyDepth", 18292},
    {"LookAheadTime", 18294},
    {"DeepContourIndex", 18296},
    {"DeepContour", 18298},
    {"LookAheadSector", 18302},
    {"ChartResolution", 18304},
    {"BoatOffset", 18306},
    {"BoatSensitivity", 18310},
    {"VectorLength", 18314},
    {"VectorInMinutes", 18316},
    {"TrackToRoute", 18317},
    {"TrackDeviation", 18318},
    {"ShowLane", 18320},
    {"WaypointLane", 18322},
    {"WheelOver", 18324},
    {"MagneticVariation", 18326},
    {"ReliefDataIndex", 18328},
    {"ReliefPalette", 18330},
    {"ReliefDepthFrom", 18332},
    {"ReliefFromIndex", 18336},
    {"ReliefDepthTo", 18338},
    {"ReliefToIndex", 18342},
    {"ReliefContours", 18344},
    {"ContourInterval", 18346},
    {"ContourIntervalIndex", 18348},
    {"ContourColour", 18350},
    {"ReliefShading", 18354},
    {"MarkCells", 18355},
    {"ReliefExaggeration", 18356},
    {"TideCorrection", 18358},
    {"DottedLineDepth", 18360},
    {"DatabaseSelect", 18362},
    {"DatabaseShow", 18366},
    {"DataSource", 18370},
    {"DataScope", 18374},
    {"LogActive", 18378},
    {"LogInterval", 18380},
    {"ObjectColourMask", 18384},
    {"ObjectTimeFrom", 18388},
    {"ObjectTimeTo", 18396},
    {"ObjectTimeAfter", 18404},
    {"ShowSymbols", 18412},
    {"ShowLines", 18413},
    {"SymbolButton", 18414},
    {"SymbolImages", 18415},
    {"SymbolKind", 18432},
    {"SymbolColour", 18433},
    {"LineShape", 18434},
    {"LineColour", 18435},
    {"TrackColourMask", 18436},
    {"TrackTimeFrom", 18440},
    {"TrackTimeTo", 18448},
    {"TrackTimeAfter", 18456},
    {"TrackShowFlag", 18464},
    {"TrackShowDate", 18465},
    {"TrackShowName", 18466},
    {"TrackSelLine", 18467},
    {"TrackLine", 18468},
    {"KeepLostArpa", 18469},
    {"TrackColour", 18470},
    {"S52Off", 18471},
    {"DepthSaveMode", 18472},
    {"ViewerLeft", 18476},
    {"ViewerTop", 18478},
    {"ViewerWidth", 18480},
    {"ViewerHeight", 18482},
    {"RouteFrom", 18484},
    {"RouteTo", 18486},
    {"RouteSpeed", 18488},
    {"RouteIndex", 18490},
    {"RouteTurn", 18492},
    {"RouteTemp", 18494},
    {"RouteFlag", 18495},
    {"RouteEta", 18496},
    {"EtaMode", 18498},
    {"RadarAlpha", 18500},
    {"RadarSea", 18504},
    {"RadarRain", 18508},
    {"RadarGain", 18512},
    {"MiniChartSpeed", 18516},
    {"DeccaReadout", 18518},
    {"DeccaChainIndex", 18520},
    {"DeccaRedCorr", 18524},
    {"DeccaGreenCorr", 18526},
    {"DeccaPurpleCorr", 18528},
    {"TrueRadar", 18530},
    {"CopyFromDate", 18532},
    {"AisRangeIndex", 18540},
    {"AisTrackMinutes", 18542},
    {"AisTrackIndex", 18544},
    {"AisTracks", 18546},
    {"CpaShow", 18547},
    {"CpaTime", 18548},
    {"CpaTimeIndex", 18550},
    {"AisTrackExtra", 18552},
    {"ScreenKeyboard", 18554},
    {"TcpHost", 18555},
    {"TcpPort", 18572},
    {"Mmsi", 18576},
    {"ConningHeight", 18580},
    {"AisWarnings", 18582},
    {"AisMessages", 18583},
    {"AltNightColours", 18584},
    {"SymbolShowDate", 18585},
};

// A file that cannot be opened gives an empty vector, the same as an empty file. Callers that must
// tell the two apart check the size or the existence as well.
std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Opening for output cuts an existing file to nothing first, so the file ends up with exactly
// these bytes, and an empty vector leaves an empty file. The stream closes on return, so the next
// read sees the whole content.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test an empty folder and an all-zero SetupImage. Zero is not the designed default: a
// test that wants the defaults has to set them itself. TearDown removes the folder but does not
// put the globals back, so tests outside this fixture set SetupImage before they use it.
class SetupImageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time apart. Tests in one
        // process share the name, so whatever an aborted run left there is removed before the
        // folder is made.
        folder = fs::temp_directory_path() / ("marivo-setup-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // SaveSetup takes no folder argument; its tests find dta.res here because the program
        // folder points to the test's own folder.
        ProgramFolder = folder;
        SetupImage = TSetupImage{};
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

}  // namespace

// The expected offsets are written out as numbers instead of being taken from the structs, so a
// field that is moved, resized or inserted fails here before it can misread files already on disk.
TEST(SetupImageLayout, EveryFieldSitsAtItsFileOffset)
{
    EXPECT_EQ(kSetupImageSize, 18586u);
    const std::vector<SetupFieldPlace> layout = SetupParamsFileLayout();
    for (const FieldOffset& f : kFieldOffsets) {
        const auto place = std::find_if(layout.begin(), layout.end(), [&](const auto& p) { return p.name == f.name; });
        // An ASSERT, not an EXPECT, because the next line dereferences the iterator and must not
        // do that at the end of the layout.
        ASSERT_NE(place, layout.end()) << f.name;
        EXPECT_EQ(place->offset, f.offset) << f.name;
    }
    // The table only fixes where fields start. This closes the far end: the last field starts at
    // 18585 and takes one byte, which gives 18586. It relies on the layout being listed in file
    // order.
    EXPECT_EQ(layout.back().offset + layout.back().size, kSetupImageSize);

    TSetupImage image{};
    // Each member gets a different value, so two swapped members would show. Entry 2 lies at bytes
    // 72 to 107 (2 * 36): two doubles, two four-byte coordinates, four two-byte values and a last
    // one of four bytes. The -8 appears as F8 FF.
    image.CurrentTrackRing[2] = {1.0, 2.0, {3, 4}, 5, 6, 7, -8, 9};
    const SetupImageBytes bytes = EncodeSetupImage(image);
    const std::vector<uint8_t> point(bytes.begin() + 72, bytes.begin() + 108);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40, 3, 0, 0, 0,
                                           4, 0, 0, 0, 5, 0, 6, 0, 7, 0, 0xF8, 0xFF, 9, 0, 0, 0};
    EXPECT_EQ(point, expected);
}

// Checks the byte order with values whose bytes differ, so the result does not depend on how the
// machine itself stores numbers. The final decode and encode shows that reading takes the same
// places as writing.
TEST(SetupImageCodec, FieldsLandLittleEndianAtTheirOffsets)
{
    TSetupImage image{};
    image.CurrentTrackRing[1].Position = {0x01020304, -2};
    image.CurrentTrackRing[1].Latitude = 1.5;
    image.Params.CurrentTrackNext = 0x11223344;
    image.Params.ShipLength = -3;
    image.Params.DepthFactor = 3.2808f;
    std::strcpy(image.Params.TcpHost, "10.0.0.1");
    image.Params.SymbolShowDate = 0xAB;

    const SetupImageBytes bytes = EncodeSetupImage(image);
    // Compares as many bytes as the list holds, starting at the offset, so each call also states
    // how wide the field is expected to be.
    const auto at = [&](std::size_t offset, std::initializer_list<uint8_t> expected) {
        std::vector<uint8_t> actual(bytes.begin() + offset, bytes.begin() + offset + expected.size());
        EXPECT_EQ(actual, std::vector<uint8_t>(expected)) << "offset " << offset;
    };
    // Entry 1 starts at byte 36 and its Position follows two doubles of 8 bytes, hence 36 + 16.
    // The second coordinate, -2, is stored in two's complement as FE FF FF FF.
    at(36 + 16, {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF});
    at(36 + 8, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
    at(18000, {0x44, 0x33, 0x22, 0x11});
    // A negative two-byte value: -3 is 0xFFFD, stored low byte first.
    at(18190, {0xFD, 0xFF});
    at(18282, {0xA1, 0xF8, 0x51, 0x40});
    at(18555, {'1', '0', '.', '0', '.', '0', '.', '1', 0});
    at(18585, {0xAB});

    TSetupImage back{};
    DecodeSetupImage(bytes, back);
    EXPECT_EQ(EncodeSetupImage(back), bytes);
}

// Starts from bytes instead of fields, so a byte that the struct did not hold, for instance a gap
// between two named fields, would come back changed and fail.
TEST(SetupImageCodec, RoundTripsEveryByte)
{
    SetupImageBytes pattern{};
    // Neighbouring bytes differ by 7, so a shifted byte shows. The pattern must not form a NaN or
    // an infinity, because decoding turns those into 0. The value 0xFF falls on i = 36, 292 and so
    // on, which are even positions, while the top byte of a float or double field sits at an odd
    // one. Change the formula only with that in mind.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 3);
    TSetupImage image{};
    DecodeSetupImage(pattern, image);
    EXPECT_EQ(EncodeSetupImage(image), pattern);
}

TEST_F(SetupImageFolder, ReadsShortExactAndLongFiles)
{
    for (const std::size_t length : {std::size_t{100}, kSetupImageSize, std::size_t{20000}}) {
        std::vector<uint8_t> file(length);
        // The values run from 1 to 251 and are never 0, so bytes that were read cannot be confused
        // with the zeros that fill up a short file. 0xFF does not occur and 0x7F follows 0x7E, so
        // no float field becomes non-finite and is read as 0.
        for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i % 251 + 1);
        WriteFile(folder / "dta.res", file);
        SetupImage = TSetupImage{};
        ASSERT_TRUE(ReadSetupImageFile(folder));
        const SetupImageBytes image = EncodeSetupImage(SetupImage);
        for (std::size_t i = 0; i < image.size(); ++i) {
            // With 100 bytes in the file, image bytes 100 to 18585 must be 0. With 20000, the loop
            // ends at the image size and the surplus has no effect on the result.
            const uint8_t expected = i < length ? file[i] : 0;
            ASSERT_EQ(image[i], expected) << "length " << length << " byte " << i;
        }
    }
}

// With neither a dta.res nor a shipped image the read reports false. Once data/dta.res exists, the
// same call succeeds and also leaves a copy in the program folder, which later starts read as the
// user's own file.
TEST_F(SetupImageFolder, FirstStartCopiesTheShippedImageWithoutOverwriting)
{
    EXPECT_FALSE(ReadSetupImageFile(folder));

    fs::create_directories(folder / "data");
    std::vector<uint8_t> shipped(kSetupImageSize, 0);
    shipped[18190] = 77;  // ShipLength
    WriteFile(folder / "data" / "dta.res", shipped);
    ASSERT_TRUE(ReadSetupImageFile(folder));
    EXPECT_EQ(SetupImage.Params.ShipLength, 77);
    EXPECT_EQ(ReadFile(folder / "dta.res"), shipped);
}

// The two values set first stand in both halves of the image, parameters and track ring. They must
// be gone afterwards, which shows that the defaults replace the image as a whole and do not just
// fill in some fields.
TEST(SetupImageDefaults, DefaultPathTakesTheDesignedImage)
{
    SetupImage.Params.MonitorSize = 33;
    SetupImage.CurrentTrackRing[7].Position = {1, 2};
    SetSetupDefaults();
    EXPECT_EQ(EncodeSetupImage(SetupImage), EncodeSetupImage(DesignedSetupImage()));
    // The values the load itself names for a start without a file.
    EXPECT_EQ(SetupImage.Params.ShipLength, 20);
    EXPECT_EQ(SetupImage.Params.ShipBeam, 5);
    EXPECT_EQ(SetupImage.Params.ShipDraught, 3);
    EXPECT_EQ(SetupImage.Params.DepthFactor, 1.0f);
    EXPECT_EQ(SetupImage.Params.AlarmPort, 255);
    EXPECT_EQ(SetupImage.CurrentTrackRing[7].Position, (GeoPoint{0, 0}));
}

TEST(SetupImageClamps, RepairOutOfRangeValues)
{
    // The lambdas capture nothing, so they convert to plain function pointers and the table needs
    // no other storage. A case can change several fields when the rule depends on more than one,
    // such as a sensor position and the ship's length.
    struct Case {
        const char* what;
        void (*set)(TSetupParams&);
        bool (*check)(const TSetupParams&);
    };
    // Limits are tested from both sides where a "kept" case stands next to a repaired one:
    // MonitorSize 10 and 50 stay, 9 and 51 become 17. Some rules pull a value to the nearest limit
    // (ConningBow 150 on a ship of 100 becomes 100), others put in a fixed default. NaN has its
    // own case because comparisons such as < and > are false for it, so a check for "too small or
    // too large" alone would let it pass.
    const Case cases[] = {
        {"MonitorSize 9", [](TSetupParams& p) { p.MonitorSize = 9; }, [](const TSetupParams& p) { return p.MonitorSize == 17; }},
        {"MonitorSize 51", [](TSetupParams& p) { p.MonitorSize = 51; }, [](const TSetupParams& p) { return p.MonitorSize == 17; }},
        {"MonitorSize 10 kept", [](TSetupParams& p) { p.MonitorSize = 10; }, [](const TSetupParams& p) { return p.MonitorSize == 10; }},
        {"MonitorSize 50 kept", [](TSetupParams& p) { p.MonitorSize = 50; }, [](const TSetupParams& p) { return p.MonitorSize == 50; }},
        {"ShipLength 0", [](TSetupParams& p) { p.ShipLength = 0; }, [](const TSetupParams& p) { return p.ShipLength == 20; }},
        {"ShipBeam 0", [](TSetupParams& p) { p.ShipBeam = 0; }, [](const TSetupParams& p) { return p.ShipBeam == 5; }},
        {"ConningBow beyond length", [](TSetupParams& p) { p.ShipLength = 100; p.ConningBow = 150; }, [](const TSetupParams& p) { return p.ConningBow == 100; }},
        {"GpsBow beyond length", [](TSetupParams& p) { p.ShipLength = 30; p.GpsBow = 31; }, [](const TSetupParams& p) { return p.GpsBow == 30; }},
        {"GpsStbd beyond beam", [](TSetupParams& p) { p.ShipBeam = 8; p.GpsStbd = 9; }, [](const TSetupParams& p) { return p.GpsStbd == 8; }},
        {"DepthFactor small", [](TSetupParams& p) { p.DepthFactor = 0.05f; }, [](const TSetupParams& p) { return p.DepthFactor == 1.0f; }},
        {"DepthFactor feet kept", [](TSetupParams& p) { p.DepthFactor = 3.2808f; }, [](const TSetupParams& p) { return p.DepthFactor == 3.2808f; }},
        {"DepthFactor NaN", [](TSetupParams& p) { p.DepthFactor = std::numeric_limits<float>::quiet_NaN(); }, [](const TSetupParams& p) { return p.DepthFactor == 1.0f; }},
        {"DepthFactor infinite", [](TSetupParams& p) { p.DepthFactor = std::numeric_limits<float>::infinity(); }, [](const TSetupParams& p) { return p.DepthFactor == 1.0f; }},
        {"ChartResolution 13", [](TSetupParams& p) { p.ChartResolution = 13; }, [](const TSetupParams& p) { return p.ChartResolution == 5; }},
        {"DatabaseSelect 0", [](TSetupParams& p) { p.DatabaseSelect = 0; }, [](const TSetupParams& p) { return p.DatabaseSelect == 1; }},
        {"SymbolKind 49 kept", [](TSetupParams& p) { p.SymbolKind = 49; }, [](const TSetupParams& p) { return p.SymbolKind == 49; }},
        {"SymbolKind 50", [](TSetupParams& p) { p.SymbolKind = 50; }, [](const TSetupParams& p) { return p.SymbolKind == 0; }},
        {"SymbolColour 0", [](TSetupParams& p) { p.SymbolColour = 0; }, [](const TSetupParams& p) { return p.SymbolColour == 1; }},
        {"SymbolColour 7", [](TSetupParams& p) { p.SymbolColour = 7; }, [](const TSetupParams& p) { return p.SymbolColour == 1; }},
        {"SymbolButton 17", [](TSetupParams& p) { p.SymbolButton = 17; }, [](const TSetupParams& p) { return p.SymbolButton == 0; }},
        {"LineShape 4", [](TSetupParams& p) { p.LineShape = 4; }, [](const TSetupParams& p) { return p.LineShape == 0; }},
        {"LineColour 0", [](TSetupParams& p) { p.LineColour = 0; }, [](const TSetupParams& p) { return p.LineColour == 1; }},
        {"TrackColour 6 kept", [](TSetupParams& p) { p.TrackColour = 6; }, [](const TSetupParams& p) { return p.TrackColour == 6; }},
        {"RouteSpeed 0", [](TSetupParams& p) { p.RouteSpeed = 0; }, [](const TSetupParams& p) { return p.RouteSpeed == 100; }},
        {"RouteIndex -1", [](TSetupParams& p) { p.RouteIndex = -1; }, [](const TSetupParams& p) { return p.RouteIndex == 10; }},
        {"RouteTurn -1", [](TSetupParams& p) { p.RouteTurn = -1; }, [](const TSetupParams& p) { return p.RouteTurn == 20; }},
        {"LoranChainIndex 1001", [](TSetupParams& p) { p.LoranChainIndex = 1001; }, [](const TSetupParams& p) { return p.LoranChainIndex == 0; }},
        {"DeccaChainIndex -1", [](TSetupParams& p) { p.DeccaChainIndex = -1; }, [](const TSetupParams& p) { return p.DeccaChainIndex == 0; }},
        {"CurrentTrackNext 500", [](TSetupParams& p) { p.CurrentTrackNext = 500; }, [](const TSetupParams& p) { return p.CurrentTrackNext == 0; }},
        {"CurrentTrackNext -3", [](TSetupParams& p) { p.CurrentTrackNext = -3; }, [](const TSetupParams& p) { return p.CurrentTrackNext == 0; }},
        {"DepthSaveMode", [](TSetupParams& p) { p.DepthSaveMode = 2; }, [](const TSetupParams& p) { return p.DepthSaveMode == 0; }},
        {"AlarmPort on a port not marked as alarm port", [](TSetupParams& p) { p.AlarmPort = 0; },
         [](const TSetupParams& p) { return p.AlarmPort == 255; }},
        {"AlarmPort on a marked port kept", [](TSetupParams& p) { p.AlarmPort = 4; p.PortBaud[4] = 3; },
         [](const TSetupParams& p) { return p.AlarmPort == 4; }},
        {"TcpPort beyond the ports", [](TSetupParams& p) { p.TcpPort = 3842821; }, [](const TSetupParams& p) { return p.TcpPort == 0; }},
        {"TcpPort -1", [](TSetupParams& p) { p.TcpPort = -1; }, [](const TSetupParams& p) { return p.TcpPort == 0; }},
        {"TcpPort 65535 kept", [](TSetupParams& p) { p.TcpPort = 65535; }, [](const TSetupParams& p) { return p.TcpPort == 65535; }},
        {"TcpHost unterminated", [](TSetupParams& p) { std::memset(p.TcpHost, 'a', sizeof p.TcpHost); },
         [](const TSetupParams& p) { return std::strlen(p.TcpHost) == 15; }},
    };
    for (const Case& c : cases) {
        // Each case starts from the defaults, so a value set by the case before cannot influence
        // this one.
        SetSetupDefaults();
        // This has to come before the case's own change. Placed after it, the line would overwrite
        // the MonitorSize cases and they would no longer test the clamp.
        SetupImage.Params.MonitorSize = 17;
        c.set(SetupImage.Params);
        ClampSetupParams();
        EXPECT_TRUE(c.check(SetupImage.Params)) << c.what;
    }
}

// The zeros a short file leaves where a control cannot show 0 take the designed values.
TEST(SetupImageClamps, ShortFileIsRepairedWhereZeroCannotBeShown)
{
    SetupImage = TSetupImage{};
    ClampSetupParams();
    const TSetupParams& p = SetupImage.Params;
    EXPECT_EQ(p.MonitorSize, 17);
    EXPECT_EQ(p.ShipLength, 20);
    EXPECT_EQ(p.ShipBeam, 5);
    EXPECT_EQ(p.ShipDraught, 3) << "the sensor dialog's draught starts at 1 m";
    EXPECT_EQ(p.LookAheadTime, 6);
    // Index and value are repaired together: positions count from 1, and position 4 stands for an
    // interval of 10. Repairing only one of them would leave the list and the value used in
    // disagreement.
    EXPECT_EQ(p.ContourIntervalIndex, 4);
    EXPECT_EQ(p.ContourInterval, 10);
    EXPECT_EQ(p.DepthFactor, 1.0f);
    EXPECT_EQ(p.DatabaseSelect, 1u);
    EXPECT_EQ(p.RouteSpeed, 100);
}

// The index names the entry to be written next, so the newest one is just before it: 42 gives
// entry 41. At 0 there is no entry before it, and since entry 499 is empty here, entry 0 is taken
// instead of wrapping back.
TEST(SetupImageTrack, LastTrackPointFollowsTheIndex)
{
    SetupImage = TSetupImage{};
    SetupImage.CurrentTrackRing[0].Position = {1, 2};
    SetupImage.CurrentTrackRing[41].Position = {3, 4};
    SetupImage.Params.CurrentTrackNext = 42;
    EXPECT_EQ(LastTrackPoint().Position, (GeoPoint{3, 4}));
    SetupImage.Params.CurrentTrackNext = 0;
    EXPECT_EQ(LastTrackPoint().Position, (GeoPoint{1, 2}));
}

// The old file is longer than an image on purpose. If the save wrote over it in place, bytes from
// 18586 on would survive and the size check would fail.
TEST_F(SetupImageFolder, WriteReplacesTheFileWhole)
{
    WriteFile(folder / "dta.res", std::vector<uint8_t>(30000, 0xEE));
    SetupImage.Params.ShipLength = 42;
    ASSERT_TRUE(WriteSetupImageFile(folder));
    const auto bytes = ReadFile(folder / "dta.res");
    ASSERT_EQ(bytes.size(), kSetupImageSize);
    EXPECT_EQ(bytes[18190], 42);
    EXPECT_FALSE(fs::exists(folder / "dta.res.tmp"));
}

// What stands where the save writes is not taken over: not a file in the place of dta.res stays as
// it is (the start said it is left there), and whatever holds the temporary name goes, so the save
// neither writes through a link nor waits on a pipe.
TEST_F(SetupImageFolder, WriteLeavesWhatIsNotAFileAndMakesItsTemporaryFileNew)
{
    const fs::path image = folder / "dta.res", temp = folder / "dta.res.tmp", outside = folder / "outside";
    // `written` tells whether the save is expected to succeed. An obstacle in the place of dta.res
    // makes it fail, while one under the temporary name is cleared away and the save goes through.
    struct Case {
        const char* what;
        void (*make)(const fs::path& image, const fs::path& temp, const fs::path& outside);
        bool written;
    };
    const Case cases[] = {
        {"a folder as dta.res", [](const fs::path& i, const fs::path&, const fs::path&) { fs::create_directory(i); }, false},
        {"a named pipe as dta.res",
         [](const fs::path& i, const fs::path&, const fs::path&) { ASSERT_EQ(::mkfifo(i.c_str(), 0600), 0); }, false},
        {"a link to another file as the temporary file",
         [](const fs::path&, const fs::path& t, const fs::path& o) { fs::create_symlink(o, t); }, true},
        {"a named pipe as the temporary file",
         [](const fs::path&, const fs::path& t, const fs::path&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left, which may be a folder or a pipe. For a symbolic link
        // remove_all deletes the link and not its target.
        for (const fs::path& p : {image, temp}) fs::remove_all(p);
        WriteFile(outside, {1, 2, 3});
        c.make(image, temp, outside);
        // A reader on a pipe, so that a write into one cannot hang the test.
        const int reader = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // symlink_status looks at the entry itself and does not follow a link, so the type
        // compared later is that of what really stands in this place.
        const fs::file_type before = fs::symlink_status(image).type();
        SetupImage.Params.ShipLength = 42;
        const SetupWriteResult result = WriteSetupImageFile(folder);
        if (reader >= 0) ::close(reader);
        // The result converts to bool for success, and its step names where a failed save stopped,
        // here "place".
        EXPECT_EQ(static_cast<bool>(result), c.written) << result.step;
        if (c.written) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(image)));
            EXPECT_EQ(ReadFile(image).size(), kSetupImageSize);
        } else {
            EXPECT_STREQ(result.step, "place");
            EXPECT_EQ(fs::symlink_status(image).type(), before) << "it is left where it is";
        }
        // In the link case the temporary name pointed to this file, so its unchanged three bytes
        // show that nothing was written through the link.
        EXPECT_EQ(ReadFile(outside), (std::vector<uint8_t>{1, 2, 3}));
        // Asking for the status of the link itself also finds a link whose target is gone, which a
        // plain exists(path) would report as absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    }
}

// The save does not create the folder; it reports failure to its caller.
TEST_F(SetupImageFolder, WriteIntoMissingFolderFails)
{
    EXPECT_FALSE(WriteSetupImageFile(folder / "absent"));
}

TEST_F(SetupImageFolder, SetAsideKeepsTheBadImage)
{
    WriteFile(folder / "dta.res", {1, 2, 3});
    SetAsideSetupImageFile(folder);
    EXPECT_FALSE(fs::exists(folder / "dta.res"));
    EXPECT_EQ(ReadFile(folder / "dta.res.bad"), (std::vector<uint8_t>{1, 2, 3}));
}

// A file of another length is used as the load says, but the user's file is kept first: the next
// save replaces it with a whole image.
TEST_F(SetupImageFolder, DamagedFileIsKeptAsideBeforeItIsUsed)
{
    // `kept` tells whether a dta.res.bad is expected. Only the exact length goes without one: a
    // file one byte too long is kept as well, although its first 18586 bytes fill the image
    // completely.
    struct Case {
        const char* what;
        std::size_t length;
        bool kept;
    };
    const Case cases[] = {
        {"empty", 0, true},
        {"short", 100, true},
        {"one byte short", kSetupImageSize - 1, true},
        {"exact", kSetupImageSize, false},
        {"one byte long", kSetupImageSize + 1, true},
        {"long", 30000, true},
    };
    for (const Case& c : cases) {
        // The copy from the case before has to go first, or the "exact" case would find the one
        // made for "one byte short" and fail.
        fs::remove(folder / "dta.res.bad");
        std::vector<uint8_t> file(c.length);
        for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i % 13 + 1);
        WriteFile(folder / "dta.res", file);
        SetupImage = DesignedSetupImage();  // what a short file leaves must not show through

        ASSERT_TRUE(ReadSetupImageFile(folder)) << c.what;
        EXPECT_EQ(fs::exists(folder / "dta.res.bad"), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(ReadFile(folder / "dta.res.bad"), file) << c.what;
        }
        EXPECT_EQ(ReadFile(folder / "dta.res"), file) << c.what << ": the file itself is left for the next save";
        const SetupImageBytes image = EncodeSetupImage(SetupImage);
        // The file holds values from 1 to 13, so a 0 can only come from filling up. In "one byte
        // short" that is just byte 18585, SymbolShowDate.
        for (std::size_t i = 0; i < image.size(); ++i)
            ASSERT_EQ(image[i], i < c.length ? file[i] : 0) << c.what << " byte " << i;
        EXPECT_FALSE(fs::exists(folder / "dta.res.bad.tmp")) << c.what;
    }
}

// There is room for one kept file, and a newer damaged one replaces the older. Reading the same
// damage a second time must not write the copy again.
TEST_F(SetupImageFolder, TheNewestDamagedFileIsTheOneKept)
{
    const std::vector<uint8_t> older(50, 0x11);
    const std::vector<uint8_t> newer(70, 0x22);
    WriteFile(folder / "dta.res.bad", older);
    WriteFile(folder / "dta.res", newer);
    ASSERT_TRUE(ReadSetupImageFile(folder));
    EXPECT_EQ(ReadFile(folder / "dta.res.bad"), newer);

    // The same damage found again leaves the kept file alone.
    const auto kept = fs::last_write_time(folder / "dta.res.bad");
    // Moves the time stamp back by an hour, so a rewrite would be noticed even where the file
    // system keeps times too coarsely to tell two quick writes apart.
    fs::last_write_time(folder / "dta.res.bad", kept - std::chrono::hours(1));
    ASSERT_TRUE(ReadSetupImageFile(folder));
    EXPECT_EQ(fs::last_write_time(folder / "dta.res.bad"), kept - std::chrono::hours(1));
    EXPECT_EQ(ReadFile(folder / "dta.res.bad"), newer);
}

// A folder named dta.res is not the same as a missing file: the read gives up and does not fall
// back to the shipped image, although a whole one is there. Had that been loaded, ShipLength would
// be 0x0707, that is 1799, and not 42.
TEST_F(SetupImageFolder, SomethingElseInThePlaceOfTheFileGivesTheDefaultPath)
{
    fs::create_directories(folder / "dta.res");
    fs::create_directories(folder / "data");
    WriteFile(folder / "data" / "dta.res", std::vector<uint8_t>(kSetupImageSize, 7));
    SetupImage.Params.ShipLength = 42;
    EXPECT_FALSE(ReadSetupImageFile(folder));
    EXPECT_EQ(SetupImage.Params.ShipLength, 42) << "untouched";
    EXPECT_FALSE(fs::exists(folder / "dta.res.bad"));
}

// NaN and infinities can come from a damaged or foreign file; every float field reads them as 0.
TEST_F(SetupImageFolder, NonFiniteFloatsReadAsZero)
{
    // All bits set: NaN in every float and double, -1 in every integer.
    WriteFile(folder / "dta.res", std::vector<uint8_t>(kSetupImageSize, 0xFF));
    ASSERT_TRUE(ReadSetupImageFile(folder));
    // A reference into the global image, so the check after ClampSetupParams sees the repaired
    // value. DepthFactor goes through two stages: the read turns NaN into 0, and the clamp turns
    // that 0 into 1.
    const TSetupParams& p = SetupImage.Params;
    for (const TCurrentTrackPoint& point : SetupImage.CurrentTrackRing) {
        ASSERT_EQ(point.Longitude, 0.0);
        ASSERT_EQ(point.Latitude, 0.0);
        ASSERT_EQ(point.Position, (GeoPoint{-1, -1}));
    }
    for (const double value : {double{p.CurrentTrackDistance}, double{p.DepthFactor}, p.ObjectTimeFrom,
                               p.ObjectTimeTo, p.ObjectTimeAfter, p.TrackTimeFrom, p.TrackTimeTo,
                               p.TrackTimeAfter, p.CopyFromDate})
        EXPECT_EQ(value, 0.0);
    EXPECT_EQ(p.ShipLength, -1) << "integers read as they stand";
    ClampSetupParams();
    EXPECT_EQ(p.DepthFactor, 1.0f);

    // Infinities of either sign and NaN in a whole image.
    const float floats[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (const float bad : floats) {
        TSetupImage image = DesignedSetupImage();
        // Entry 499 is the last of the ring, so the check also shows that the treatment reaches
        // its end. Assigning the float to a double keeps infinities and NaN as they are.
        image.CurrentTrackRing[499].Latitude = bad;
        image.Params.CurrentTrackDistance = bad;
        image.Params.TrackTimeAfter = bad;
        image.Params.CopyFromDate = bad;
        TSetupImage back{};
        DecodeSetupImage(EncodeSetupImage(image), back);
        EXPECT_EQ(back.CurrentTrackRing[499].Latitude, 0.0) << bad;
        EXPECT_EQ(back.Params.CurrentTrackDistance, 0.0f) << bad;
        EXPECT_EQ(back.Params.TrackTimeAfter, 0.0) << bad;
        EXPECT_EQ(back.Params.CopyFromDate, 0.0) << bad;
        EXPECT_EQ(back.Params.DepthFactor, 1.0f) << bad << ": finite values stay";
    }
}

namespace {

// Adds to the folder what SaveSetup looks at: a ready chart, a screen of 1280 by 1024 that limits
// the viewer rectangle, and a chart centre. The relief link is off unless a test turns it on.
class SaveSetupFolder : public SetupImageFolder {
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so it has to call it, and first: the folder,
        // ProgramFolder and the zeroed image come from there.
        SetupImageFolder::SetUp();
        ChartReady = 1;
        ReliefLinkEnabled = 0;
        ScreenWidth = 1280;
        ScreenHeight = 1024;
        // Hooks set by an earlier test refer to that test's local variables, which no longer
        // exist. Emptying them all here keeps SaveSetup from calling into them.
        TheSaveSetupHooks = {};
        TheSaveSetupHooks.mainViewCentre = [] { return std::optional<GeoPoint>(GeoPoint{111, 222}); };
    }
};

}  // namespace

// While the chart is not ready, SaveSetup returns false before it has any effect: no file is
// written, and the colours are not restored although the argument asks for it.
TEST_F(SaveSetupFolder, NothingBeforeTheChartIsReady)
{
    ChartReady = 0;
    bool restored = false;
    TheSaveSetupHooks.restoreColours = [&] { restored = true; };
    EXPECT_FALSE(SaveSetup(true));
    EXPECT_FALSE(fs::exists(folder / "dta.res"));
    EXPECT_FALSE(restored);
}

// With the index at 5 the newest entry is 4. It is empty, so the save stores the chart centre
// there, which gives the next start a place to open on. A wholly empty ring with index 0 uses
// entry 0.
TEST_F(SaveSetupFolder, EmptyEntriesTakeTheChartCentre)
{
    SetupImage.Params.CurrentTrackNext = 5;
    ASSERT_TRUE(SaveSetup(false));
    EXPECT_EQ(SetupImage.CurrentTrackRing[4].Position, (GeoPoint{111, 222}));
    EXPECT_EQ(ReadFile(folder / "dta.res").size(), kSetupImageSize);

    SetupImage = TSetupImage{};
    SaveSetup(false);
    EXPECT_EQ(SetupImage.CurrentTrackRing[0].Position, (GeoPoint{111, 222}));
}

// Index 0 alone does not mean that entry 0 is free. It holds a position here, so the chart centre
// must not replace it.
TEST_F(SaveSetupFolder, WrappedRingKeepsItsRecordedEntryZero)
{
    SetupImage.CurrentTrackRing[0].Position = {5, 6};
    SetupImage.Params.CurrentTrackNext = 0;
    SaveSetup(false);
    EXPECT_EQ(SetupImage.CurrentTrackRing[0].Position, (GeoPoint{5, 6}));
}

// Left and top are raised to 0 and 30, and the width to its minimum of 300. The height is cut so
// that 10 pixels stay free at the bottom: 1024 - 30 - 10 = 984.
TEST_F(SaveSetupFolder, ViewerRectangleIsLimitedToTheScreen)
{
    ReliefLinkEnabled = 1;  // no segment bound: the local copy of the record stands
    Shared3D.ViewerLeft = -50;
    Shared3D.ViewerTop = 10;
    Shared3D.ViewerWidth = 100;
    Shared3D.ViewerHeight = 5000;
    SaveSetup(false);
    const TSetupParams& p = SetupImage.Params;
    EXPECT_EQ(p.ViewerLeft, 0);
    EXPECT_EQ(p.ViewerTop, 30);
    EXPECT_EQ(p.ViewerWidth, 300);
    EXPECT_EQ(p.ViewerHeight, 984);
}

// The shared record is zeroed, so copying it would show at once. The stored numbers already fit
// the 1280 by 1024 screen, so the limits have no reason to change them either.
TEST_F(SaveSetupFolder, WithoutTheReliefLinkTheStoredViewerRectangleStays)
{
    TSetupParams& p = SetupImage.Params;
    p.ViewerLeft = 40;
    p.ViewerTop = 50;
    p.ViewerWidth = 640;
    p.ViewerHeight = 480;
    Shared3D = TShared3DRecord{};
    SaveSetup(false);
    EXPECT_EQ(p.ViewerLeft, 40);
    EXPECT_EQ(p.ViewerTop, 50);
    EXPECT_EQ(p.ViewerWidth, 640);
    EXPECT_EQ(p.ViewerHeight, 480);
}

TEST_F(SaveSetupFolder, RestoresColoursOnlyWhenAsked)
{
    int restored = 0;
    TheSaveSetupHooks.restoreColours = [&] { ++restored; };
    SaveSetup(false);
    EXPECT_EQ(restored, 0);
    SaveSetup(true);
    EXPECT_EQ(restored, 1);
}

TEST(SetupImageTrack, TheNewestEntryIsWhereTheChartOpensAlsoAfterTheRingWrapped)
{
    // The degrees are calculated back from the whole-number Position, so both forms of the place
    // agree as they do in a recorded point. Time grows by one second per point and so identifies
    // which point an entry holds.
    const auto point = [](int i) {
        TCurrentTrackPoint p{};
        p.Position = {deg2nrm(10.0 + i * 1e-3), deg2nrm(55.0)};
        p.Longitude = nrm2deg(p.Position.x);
        p.Latitude = nrm2deg(p.Position.y);
        p.Time = 1700000000u + static_cast<uint32_t>(i);
        return p;
    };
    struct Case {
        const char* what;
        int recorded;  // points written from entry 0 on, wrapping after 499
        int newest;    // the entry the chart opens on
    };
    const Case cases[] = {
        {"empty ring", 0, 0},
        {"one point", 1, 0},
        {"two points", 2, 1},
        {"full ring, index back at 0", 500, 499},
        {"wrapped past the end", 503, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupImage = TSetupImage{};
        // With 503 points, numbers 500 to 502 overwrite entries 0 to 2. The next index is then 3,
        // the newest entry is 2, and its time is the base plus 502.
        for (int n = 0; n < c.recorded; ++n) SetupImage.CurrentTrackRing[n % kCurrentTrackRingSize] = point(n);
        SetupImage.Params.CurrentTrackNext = c.recorded % kCurrentTrackRingSize;
        EXPECT_EQ(NewestTrackIndex(), c.newest);
        // Compares addresses, so it must be this very entry and not another one with equal
        // content. In the full ring index 0 leads to entry 499, because that entry now holds a
        // point.
        EXPECT_EQ(&LastTrackPoint(), &SetupImage.CurrentTrackRing[c.newest]);
        if (c.recorded > 0) {
            EXPECT_EQ(LastTrackPoint().Time, 1700000000u + static_cast<uint32_t>(c.recorded - 1));
        }
    }
}

// Random bytes stand for a damaged file of the right length, which the length check cannot notice.
// After the clamps each field checked below has to lie in its range. The seeds are fixed, so a
// failure can be repeated.
TEST_F(SetupImageFolder, ARandomImageLeavesOnlyValuesTheProgramCanUse)
{
    ScreenWidth = 1600;
    ScreenHeight = 1000;
    for (const unsigned seed : {1u, 20261218u, 4242u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<uint8_t> bytes(kSetupImageSize);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() & 0xFF);
        WriteFile(folder / "dta.res", bytes);
        ASSERT_TRUE(ReadSetupImageFile(folder));
        // As the load does: the clamps on the image as read, then on the ini file's values.
        ClampSetupParams();
        // Checked between the two clamps, because the first alone must already leave usable port
        // flags. The second run then works on values that are clean already.
        for (int i = 0; i < 12; ++i) EXPECT_LE(SetupImage.Params.PortActive[i], 1) << "before the ini file, COM" << i + 1;
        ClampSetupParams();
        const TSetupParams& p = SetupImage.Params;
        EXPECT_EQ(p.CurrentTrackDistance, 0.0f) << "no odometer without a track";

        int kept = 0;
        for (const TCurrentTrackPoint& e : SetupImage.CurrentTrackRing) {
            // A latitude of 0 marks an entry without a recorded point. Its longitude and time must
            // be 0 too, but its Position may still hold something, as a saved chart centre does,
            // as long as it stays within the latitude limit. The widening to 64 bits matters
            // because the absolute value of the lowest 32-bit number does not fit in 32 bits.
            if (e.Latitude == 0.0) {
                EXPECT_EQ(e.Longitude, 0.0);
                EXPECT_EQ(e.Time, 0u);
                EXPECT_LE(std::abs(int64_t{e.Position.y}), int64_t{kMaxLatUnits});
            } else {
                ++kept;
            }
        }
        EXPECT_EQ(kept, 0) << "random bytes make no recorded point";
        EXPECT_GE(p.CurrentTrackNext, 0);
        EXPECT_LT(p.CurrentTrackNext, kCurrentTrackRingSize);

        EXPECT_GE(p.ViewerLeft, 0);
        EXPECT_GE(p.ViewerTop, 30);
        EXPECT_GE(p.ViewerWidth, 290);  // 300, less where it stands at the screen's right edge
        EXPECT_GE(p.ViewerHeight, 190);
        // Together with the lower limits this bounds the position as well: a viewer 290 wide that
        // ends at 1590 starts at 1300, which is 300 from the right edge of the 1600 wide screen.
        EXPECT_LE(p.ViewerLeft + p.ViewerWidth, 1600 - 10);
        EXPECT_LE(p.ViewerTop + p.ViewerHeight, 1000 - 10);

        for (int i = 0; i < 12; ++i) {
            EXPECT_LE(p.PortActive[i], 1) << "COM" << i + 1;
            EXPECT_LE(p.PortBaud[i], 4) << "COM" << i + 1;
        }
        EXPECT_LE(p.TcpActive, 1);
        EXPECT_LE(p.TcpBaud, 4);
        // 255 means no alarm port. Otherwise the port must be one of the twelve and carry baud
        // code 3, so a change to the baud codes can also take the alarm port away.
        EXPECT_TRUE(p.AlarmPort == 255 || (p.AlarmPort < 12 && p.PortBaud[p.AlarmPort] == 3)) << int{p.AlarmPort};

        for (const uint8_t colour : {p.SymbolColour, p.LineColour, p.TrackColour}) {
            EXPECT_GE(colour, 1);
            EXPECT_LE(colour, 6);
        }
        // Only the six low bits may be set, one for each of the colour numbers 1 to 6 checked
        // above.
        EXPECT_EQ(p.ObjectColourMask & ~0x3Fu, 0u);
        EXPECT_EQ(p.TrackColourMask & ~0x3Fu, 0u);
        EXPECT_LE(p.TrackLine, 3);
        EXPECT_GE(p.TrackSelLine, 1);
        EXPECT_LE(p.TrackSelLine, 3);
        EXPECT_LE(p.SymbolKind, 49);
        EXPECT_LE(p.SymbolButton, 16);
        EXPECT_LE(p.LineShape, 3);
        for (const uint8_t image : p.SymbolImages) EXPECT_TRUE(SymbolCodeOfImage(image)) << int{image};

        EXPECT_GE(p.MonitorSize, 10);
        EXPECT_LE(p.MonitorSize, 50);
        EXPECT_GE(p.DepthFactor, 0.1f);
        EXPECT_LE(p.DepthFactor, 10.0f);
        EXPECT_GE(p.ChartResolution, 1);
        EXPECT_LE(p.ChartResolution, 12);
    }
    ScreenWidth = ScreenHeight = 0;
}

// The counterpart to the random image: the clamps must not touch good settings. The values lie
// close to where a rule could strike wrongly, such as baud code 4, an alarm port on a port with
// code 3, and a track near longitude -180.
TEST_F(SetupImageFolder, SoundSettingsAndARecordedTrackPassTheLoadUnchanged)
{
    ScreenWidth = 1600;
    ScreenHeight = 1000;
    SetupImage = DesignedSetupImage();
    SetupImage.Params.PortActive[2] = 1;
    SetupImage.Params.PortBaud[2] = 4;
    SetupImage.Params.AlarmPort = 5;
    SetupImage.Params.PortBaud[5] = 3;
    // The distance may stay because the ring holds a track; without one the clamps set it to 0.
    SetupImage.Params.CurrentTrackDistance = 1234.5f;
    for (int i = 0; i < 40; ++i) {
        TCurrentTrackPoint& e = SetupImage.CurrentTrackRing[i];
        e.Position = {deg2nrm(-179.99 + i * 1e-3), deg2nrm(-60.0 + i * 1e-3)};
        e.Longitude = nrm2deg(e.Position.x);
        e.Latitude = nrm2deg(e.Position.y);
        e.Time = i == 0 ? 0u : 1700000000u + static_cast<uint32_t>(i);  // a fix without a date has time 0
        e.Cog10 = 3599;
    }
    // Only Position is set, so the latitude in degrees is 0 and the entry does not count as
    // recorded. It must survive nevertheless, since with the index at 41 it is the newest entry
    // and the place where the chart opens.
    SetupImage.CurrentTrackRing[40].Position = {deg2nrm(4.0), deg2nrm(60.0)};  // a saved chart centre
    SetupImage.Params.CurrentTrackNext = 41;
    // Taken before the clamps and compared as encoded bytes, so a change in a field that this test
    // does not name is noticed too.
    const SetupImageBytes before = EncodeSetupImage(SetupImage);
    ClampSetupParams();  // as read, and again after the ini file
    ClampSetupParams();
    EXPECT_EQ(EncodeSetupImage(SetupImage), before);
    ScreenWidth = ScreenHeight = 0;
}
