#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>
#include <vector>

#include "core/Links.h"
#include "core/SaveSetup.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"

namespace fs = std::filesystem;

namespace {

struct FieldOffset {
    std::size_t actual;
    std::size_t expected;
    const char* name;
};

// The byte position of every named field in dta.res.
const FieldOffset kFieldOffsets[] = {
{offsetof(TSetupImage, Params) + offsetof(TSetupParams, CurrentTrackNext), 18000, "CurrentTrackNext"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, CurrentTrackDistance), 18004, "CurrentTrackDistance"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, PortActive), 18008, "PortActive"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TcpActive), 18020, "TcpActive"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, PortBaud), 18028, "PortBaud"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TcpBaud), 18040, "TcpBaud"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TransmitMask), 18048, "TransmitMask"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AutoRte), 18188, "AutoRte"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AlarmPort), 18189, "AlarmPort"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ShipLength), 18190, "ShipLength"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ShipBeam), 18192, "ShipBeam"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ShipDraught), 18194, "ShipDraught"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ShipHeight), 18196, "ShipHeight"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ConningBow), 18198, "ConningBow"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, GpsBow), 18202, "GpsBow"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, GpsStbd), 18204, "GpsStbd"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DepthBow), 18210, "DepthBow"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DepthSurf), 18212, "DepthSurf"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RadarBow), 18214, "RadarBow"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RadarStbd), 18216, "RadarStbd"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AutoGyro), 18222, "AutoGyro"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, MonitorSize), 18224, "MonitorSize"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, LanguageIndex), 18226, "LanguageIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, PersonsOnBoard), 18230, "PersonsOnBoard"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AisRange), 18234, "AisRange"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, CpaDistance), 18236, "CpaDistance"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AisNames), 18238, "AisNames"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RouteLegs), 18239, "RouteLegs"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ShowHints), 18240, "ShowHints"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AlarmGps), 18241, "AlarmGps"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AlarmWaypoint), 18242, "AlarmWaypoint"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AlarmXte), 18243, "AlarmXte"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AlarmSafety), 18244, "AlarmSafety"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AlarmWarning), 18245, "AlarmWarning"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, LoranReadout), 18246, "LoranReadout"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, LoranChainIndex), 18248, "LoranChainIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ChartLayers), 18252, "ChartLayers"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DepthFactor), 18282, "DepthFactor"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ShallowContourIndex), 18286, "ShallowContourIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ShallowContour), 18288, "ShallowContour"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, SafetyDepth), 18292, "SafetyDepth"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, LookAheadTime), 18294, "LookAheadTime"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DeepContourIndex), 18296, "DeepContourIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DeepContour), 18298, "DeepContour"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, LookAheadSector), 18302, "LookAheadSector"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ChartResolution), 18304, "ChartResolution"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, BoatOffset), 18306, "BoatOffset"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, BoatSensitivity), 18310, "BoatSensitivity"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, VectorLength), 18314, "VectorLength"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, VectorInMinutes), 18316, "VectorInMinutes"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackToRoute), 18317, "TrackToRoute"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackDeviation), 18318, "TrackDeviation"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ShowLane), 18320, "ShowLane"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, WaypointLane), 18322, "WaypointLane"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, WheelOver), 18324, "WheelOver"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, MagneticVariation), 18326, "MagneticVariation"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ReliefDataIndex), 18328, "ReliefDataIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ReliefPalette), 18330, "ReliefPalette"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ReliefDepthFrom), 18332, "ReliefDepthFrom"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ReliefFromIndex), 18336, "ReliefFromIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ReliefDepthTo), 18338, "ReliefDepthTo"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ReliefToIndex), 18342, "ReliefToIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ReliefContours), 18344, "ReliefContours"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ContourInterval), 18346, "ContourInterval"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ContourIntervalIndex), 18348, "ContourIntervalIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ContourColour), 18350, "ContourColour"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ReliefShading), 18354, "ReliefShading"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, MarkCells), 18355, "MarkCells"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ReliefExaggeration), 18356, "ReliefExaggeration"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TideCorrection), 18358, "TideCorrection"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DottedLineDepth), 18360, "DottedLineDepth"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DatabaseSelect), 18362, "DatabaseSelect"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DatabaseShow), 18366, "DatabaseShow"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DataSource), 18370, "DataSource"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DataScope), 18374, "DataScope"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, LogActive), 18378, "LogActive"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, LogInterval), 18380, "LogInterval"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ObjectColourMask), 18384, "ObjectColourMask"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ObjectTimeFrom), 18388, "ObjectTimeFrom"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ObjectTimeTo), 18396, "ObjectTimeTo"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ObjectTimeAfter), 18404, "ObjectTimeAfter"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ShowSymbols), 18412, "ShowSymbols"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ShowLines), 18413, "ShowLines"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, SymbolButton), 18414, "SymbolButton"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, SymbolImages), 18415, "SymbolImages"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, SymbolKind), 18432, "SymbolKind"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, SymbolColour), 18433, "SymbolColour"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, LineShape), 18434, "LineShape"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, LineColour), 18435, "LineColour"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackColourMask), 18436, "TrackColourMask"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackTimeFrom), 18440, "TrackTimeFrom"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackTimeTo), 18448, "TrackTimeTo"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackTimeAfter), 18456, "TrackTimeAfter"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackShowFlag), 18464, "TrackShowFlag"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackShowDate), 18465, "TrackShowDate"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackShowName), 18466, "TrackShowName"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackSelLine), 18467, "TrackSelLine"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackLine), 18468, "TrackLine"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, KeepLostArpa), 18469, "KeepLostArpa"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrackColour), 18470, "TrackColour"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, S52Off), 18471, "S52Off"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DepthSaveMode), 18472, "DepthSaveMode"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ViewerLeft), 18476, "ViewerLeft"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ViewerTop), 18478, "ViewerTop"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ViewerWidth), 18480, "ViewerWidth"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ViewerHeight), 18482, "ViewerHeight"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RouteFrom), 18484, "RouteFrom"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RouteTo), 18486, "RouteTo"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RouteSpeed), 18488, "RouteSpeed"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RouteIndex), 18490, "RouteIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RouteTurn), 18492, "RouteTurn"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RouteTemp), 18494, "RouteTemp"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RouteFlag), 18495, "RouteFlag"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RouteEta), 18496, "RouteEta"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, EtaMode), 18498, "EtaMode"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RadarAlpha), 18500, "RadarAlpha"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RadarSea), 18504, "RadarSea"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RadarRain), 18508, "RadarRain"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, RadarGain), 18512, "RadarGain"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, MiniChartSpeed), 18516, "MiniChartSpeed"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DeccaReadout), 18518, "DeccaReadout"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DeccaChainIndex), 18520, "DeccaChainIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DeccaRedCorr), 18524, "DeccaRedCorr"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DeccaGreenCorr), 18526, "DeccaGreenCorr"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, DeccaPurpleCorr), 18528, "DeccaPurpleCorr"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TrueRadar), 18530, "TrueRadar"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, CopyFromDate), 18532, "CopyFromDate"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AisRangeIndex), 18540, "AisRangeIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AisTrackMinutes), 18542, "AisTrackMinutes"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AisTrackIndex), 18544, "AisTrackIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AisTracks), 18546, "AisTracks"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, CpaShow), 18547, "CpaShow"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, CpaTime), 18548, "CpaTime"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, CpaTimeIndex), 18550, "CpaTimeIndex"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AisTrackExtra), 18552, "AisTrackExtra"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ScreenKeyboard), 18554, "ScreenKeyboard"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TcpHost), 18555, "TcpHost"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, TcpPort), 18572, "TcpPort"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, Mmsi), 18576, "Mmsi"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, ConningHeight), 18580, "ConningHeight"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AisWarnings), 18582, "AisWarnings"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AisMessages), 18583, "AisMessages"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, AltNightColours), 18584, "AltNightColours"},
    {offsetof(TSetupImage, Params) + offsetof(TSetupParams, SymbolShowDate), 18585, "SymbolShowDate"},
};

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SetupImageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("marivo-setup-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        ProgramFolder = folder;
        SetupImage = TSetupImage{};
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

}  // namespace

TEST(SetupImageLayout, EveryFieldSitsAtItsFileOffset)
{
    EXPECT_EQ(sizeof(TSetupImage), 18586u);
    EXPECT_EQ(offsetof(TSetupImage, Params), 18000u);
    EXPECT_EQ(sizeof(TCurrentTrackPoint), 36u);
    EXPECT_EQ(offsetof(TCurrentTrackPoint, Position), 16u);
    EXPECT_EQ(offsetof(TCurrentTrackPoint, Cog10), 24u);
    EXPECT_EQ(offsetof(TCurrentTrackPoint, WaterTemp100), 30u);
    EXPECT_EQ(offsetof(TCurrentTrackPoint, Time), 32u);
    for (const FieldOffset& f : kFieldOffsets) EXPECT_EQ(f.actual, f.expected) << f.name;
}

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
    const auto at = [&](std::size_t offset, std::initializer_list<uint8_t> expected) {
        std::vector<uint8_t> actual(bytes.begin() + offset, bytes.begin() + offset + expected.size());
        EXPECT_EQ(actual, std::vector<uint8_t>(expected)) << "offset " << offset;
    };
    at(36 + 16, {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF});
    at(36 + 8, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
    at(18000, {0x44, 0x33, 0x22, 0x11});
    at(18190, {0xFD, 0xFF});
    at(18282, {0xA1, 0xF8, 0x51, 0x40});
    at(18555, {'1', '0', '.', '0', '.', '0', '.', '1', 0});
    at(18585, {0xAB});

    TSetupImage back{};
    DecodeSetupImage(bytes, back);
    EXPECT_EQ(EncodeSetupImage(back), bytes);
}

TEST(SetupImageCodec, RoundTripsEveryByte)
{
    SetupImageBytes pattern{};
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 3);
    TSetupImage image{};
    DecodeSetupImage(pattern, image);
    EXPECT_EQ(EncodeSetupImage(image), pattern);
}

TEST_F(SetupImageFolder, ReadsShortExactAndLongFiles)
{
    for (const std::size_t length : {std::size_t{100}, kSetupImageSize, std::size_t{20000}}) {
        std::vector<uint8_t> file(length);
        for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i % 251 + 1);
        WriteFile(folder / "dta.res", file);
        SetupImage = TSetupImage{};
        ASSERT_TRUE(ReadSetupImageFile(folder));
        const SetupImageBytes image = EncodeSetupImage(SetupImage);
        for (std::size_t i = 0; i < image.size(); ++i) {
            const uint8_t expected = i < length ? file[i] : 0;
            ASSERT_EQ(image[i], expected) << "length " << length << " byte " << i;
        }
    }
}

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

TEST(SetupImageDefaults, ZeroedImageWithShipDefaults)
{
    SetupImage.Params.MonitorSize = 33;
    SetSetupDefaults();
    EXPECT_EQ(SetupImage.Params.MonitorSize, 0);
    EXPECT_EQ(SetupImage.Params.ShipLength, 20);
    EXPECT_EQ(SetupImage.Params.ShipBeam, 5);
    EXPECT_EQ(SetupImage.Params.ShipDraught, 3);
    EXPECT_EQ(SetupImage.Params.DepthFactor, 1.0f);
}

TEST(SetupImageClamps, RepairOutOfRangeValues)
{
    struct Case {
        const char* what;
        void (*set)(TSetupParams&);
        bool (*check)(const TSetupParams&);
    };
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
        {"TcpHost unterminated", [](TSetupParams& p) { std::memset(p.TcpHost, 'a', sizeof p.TcpHost); },
         [](const TSetupParams& p) { return std::strlen(p.TcpHost) == 15; }},
    };
    for (const Case& c : cases) {
        SetSetupDefaults();
        SetupImage.Params.MonitorSize = 17;
        c.set(SetupImage.Params);
        ClampSetupParams();
        EXPECT_TRUE(c.check(SetupImage.Params)) << c.what;
    }
}

TEST(SetupImageClamps, ShortFileLeavesDraughtZero)
{
    SetupImage = TSetupImage{};
    ClampSetupParams();
    const TSetupParams& p = SetupImage.Params;
    EXPECT_EQ(p.MonitorSize, 17);
    EXPECT_EQ(p.ShipLength, 20);
    EXPECT_EQ(p.ShipBeam, 5);
    EXPECT_EQ(p.ShipDraught, 0);
    EXPECT_EQ(p.DepthFactor, 1.0f);
    EXPECT_EQ(p.DatabaseSelect, 1u);
    EXPECT_EQ(p.RouteSpeed, 100);
}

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

namespace {

class SaveSetupFolder : public SetupImageFolder {
protected:
    void SetUp() override
    {
        SetupImageFolder::SetUp();
        ChartReady = 1;
        ReliefLinkEnabled = 0;
        ScreenWidth = 1280;
        ScreenHeight = 1024;
        TheSaveSetupHooks = {};
        TheSaveSetupHooks.mainViewCentre = [] { return std::optional<GeoPoint>(GeoPoint{111, 222}); };
    }
};

}  // namespace

TEST_F(SaveSetupFolder, NothingBeforeTheChartIsReady)
{
    ChartReady = 0;
    bool restored = false;
    TheSaveSetupHooks.restoreColours = [&] { restored = true; };
    EXPECT_FALSE(SaveSetup(true));
    EXPECT_FALSE(fs::exists(folder / "dta.res"));
    EXPECT_FALSE(restored);
}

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

TEST_F(SaveSetupFolder, WrappedRingKeepsItsRecordedEntryZero)
{
    SetupImage.CurrentTrackRing[0].Position = {5, 6};
    SetupImage.Params.CurrentTrackNext = 0;
    SaveSetup(false);
    EXPECT_EQ(SetupImage.CurrentTrackRing[0].Position, (GeoPoint{5, 6}));
}

TEST_F(SaveSetupFolder, ViewerRectangleIsLimitedToTheScreen)
{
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

TEST_F(SaveSetupFolder, RestoresColoursOnlyWhenAsked)
{
    int restored = 0;
    TheSaveSetupHooks.restoreColours = [&] { ++restored; };
    SaveSetup(false);
    EXPECT_EQ(restored, 0);
    SaveSetup(true);
    EXPECT_EQ(restored, 1);
}
