/*
 * Turns a longitude and latitude into red, green and purple lane readings for one selected chain
 * of stations, and formats them as text. The constructor fills a fixed chain table, deriving
 * baselines and lane widths once, and the select methods point CurrentChain into it. ComputePos
 * measures the distances to master and slaves, converts each difference to lanes, adds the chain's
 * correction and splits the sum into group, zone and lane. Position and LastPos keep the latest
 * input and result, so a new selection or correction shows only after the next ComputePos.
 */
#include "navinput/DeccaConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

DeccaConverter* TheDeccaConverter = nullptr;

namespace {

constexpr double kMetresPerNm = 1852.0;
constexpr double kLightSpeed = 299792458.0;  // metres per second

constexpr uint16_t kLongitudeLetters = 'W' | ('E' << 8);
constexpr uint16_t kLatitudeLetters = 'S' | ('N' << 8);
constexpr uint32_t kLongitudeAxis = 0x80000000u;
constexpr uint32_t kLatitudeAxis = 0x40000000u;

// Pattern values beyond this many lanes (only reachable through absurd corrections) cannot be
// shown as a group number and are read as 0.
constexpr double kMaxPatternLanes = 1e9;

double DistanceMetres(const GeoPoint& a, const GeoPoint& b)
{
    double nm = 0.0;
    InvPosComputation(&a, &b, &nm, nullptr, 0);
    return nm * kMetresPerNm;
}

GeoPoint ParseStation(const char* latitude, const char* longitude)
{
    GeoPoint p;
    if (_str2crd(&p.x, longitude, _apszgpFormat[0], kLongitudeLetters, kLongitudeAxis, 3, 90, 60, 100))
        _str2crd(&p.y, latitude, _apszgpFormat[0], kLatitudeLetters, kLatitudeAxis, 3, 90, 60, 100);
    return p;
}

// Lanes from the master's baseline extension. By the triangle inequality the path difference
// dM - dX + baseline lies in 0..2*baseline; rounding of the geodesics can put it a hair outside,
// which on the extensions would flip the read-out into the neighbouring zone, so it is held there.
double PatternValue(double dMaster, double dSlave, double baseline, double laneWidth)
{
    // Written as a negated test so that a NaN width is caught as well as zero, the value in a
    // chain that was never filled.
    if (!(laneWidth > 0.0))
        return 0.0;
    // The sum is 0 on the extension behind the master and twice the baseline on the one behind the
    // slave. Halfway between them the distances cancel, leaving exactly one baseline.
    const double pathDifference = std::clamp(dMaster - dSlave + baseline, 0.0, 2.0 * baseline);
    return pathDifference / laneWidth;
}

void SplitPattern(double value, double lanesPerZone, double laneOffset, int32_t& group, char& zone,
                  double& lane)
{
    // This must come before the casts below: converting NaN or a number too large for the integer
    // type is undefined.
    if (!std::isfinite(value) || std::fabs(value) > kMaxPatternLanes)
        value = 0.0;
    // Rounding down, not toward zero, keeps negative values valid. Red -1 with 24 lanes per zone
    // gives zones -1 and groups -1, hence group 0, zone J, lane 23.
    const double zones = std::floor(value / lanesPerZone);
    // The group is taken from the whole zone count rather than from value / n * 0.1, which is the
    // same number but can round across a group boundary and give a zone letter outside A..J.
    const double groups = std::floor(zones / 10.0);
    // Red 250.5 gives 10 whole zones and 1 whole group of ten, so the reading is group 2, zone A,
    // lane 10.5.
    group = static_cast<int32_t>(groups) + 1;
    zone = static_cast<char>(static_cast<int>(zones - groups * 10.0) + 'A');
    lane = value - zones * lanesPerZone + laneOffset;
}

std::string FormatPattern(int32_t group, char zone, double lane)
{
    // A lane is padded to two digits before the point: group 1, zone A, lane 7.5 becomes "1A
    // 07.50" between two spaces on either side.
    char text[64];
    std::snprintf(text, sizeof text, "  %1d%c %05.2f  ", static_cast<int>(group), zone, lane);
    return text;
}

}  // namespace

void DeccaChain::Fill(int32_t id, const std::string& name, const char* masterLat, const char* masterLon,
                      const char* redLat, const char* redLon, const char* greenLat, const char* greenLon,
                      const char* purpleLat, const char* purpleLon, double redHz, double greenHz,
                      double purpleHz)
{
    ChainId = id;
    Name = name;
    MasterPos = ParseStation(masterLat, masterLon);
    RedPos = ParseStation(redLat, redLon);
    GreenPos = ParseStation(greenLat, greenLon);
    PurplePos = ParseStation(purpleLat, purpleLon);
    // Needs the stations parsed above. PatternValue uses the baseline both as offset and as upper
    // limit, so moving a station later means recomputing it.
    RedBaseline = DistanceMetres(MasterPos, RedPos);
    GreenBaseline = DistanceMetres(MasterPos, GreenPos);
    PurpleBaseline = DistanceMetres(MasterPos, PurplePos);
    // Wavelengths at the comparison frequencies 24f, 18f and 30f of the fundamental f, the slaves
    // radiating 8f, 9f and 5f.
    RedLaneWidth = kLightSpeed / (3.0 * redHz);
    GreenLaneWidth = kLightSpeed / (2.0 * greenHz);
    PurpleLaneWidth = kLightSpeed / (6.0 * purpleHz);
}

DeccaConverter::DeccaConverter()
{
    Chains[0].Fill(25, "Skagerrak 10B", "058 31 18.690 N", "011 17 40.050 E", "058 52 15.291 N",
                   "009 36 25.614 E", "057 29 13.979 N", "011 57 14.276 E", "059 21 28.987 N",
                   "012 10 46.155 E", 114533.0, 128850.0, 71583.3);
    Chains[1].Fill(2, "Bergen 0E", "60 24 23.674 N", "005 00 34.392 E", "62 11 15.259 N", "005 07 45.525 E",
                   "60 02 54.100 N", "001 14 32.660 W", "58 47 14.806 N", "005 32 42.173 E", 112260.0,
                   126292.5, 70162.5);
    Chains[2].Fill(11, "Tr" "\xF8" "ndelag 4E", "63 19 58.800 N", "008 27 00.000 E", "64 55 01.200 N",
                   "011 10 01.200 E", "62 12 00.000 N", "005 07 58.800 E", "62 49 58.800 N",
                   "019 03 00.000 E", 113220.0, 127372.5, 70762.5);
    Chains[3].Fill(24, "Helgeland 9E", "66 12 00.000 N", "012 28 01.200 E", "67 31 58.800 N",
                   "012 07 58.800 E", "64 55 01.200 N", "011 10 01.200 E", "66 16 58.800 N",
                   "014 10 01.200 E", 114413.5, 128715.0, 71508.3);
    Chains[4].Fill(7, "Lofoten 3E", "69 08 45 N", "016 01 53 E", "70 14 51 N", "019 30 05 E", "67 31 44 N",
                   "012 09 30 E", "68 27 57 N", "017 06 02 E", 112980.0, 127102.5, 70612.5);
    Chains[5].Fill(19, "Finnmark 7E", "70 23 28 N", "025 30 14 E", "69 41 19 N", "030 03 14 E", "70 06 20 N",
                   "020 07 07 E", "71 09 36 N", "025 45 21 E", 113940.0, 128182.5, 71212.5);
    // Must match the number of entries filled above, since lookups and the name list stop at this
    // count.
    ChainCount = 6;
    CurrentChain = &Chains[0];
}

int DeccaConverter::UsableChainCount() const
{
    // ChainCount is a public field, so it is clamped here to keep every loop and index check
    // inside the array.
    return std::clamp(ChainCount, 0, kMaxChains);
}

bool DeccaConverter::SelectChain(int32_t id)
{
    const int count = UsableChainCount();
    for (int i = 0; i < count; ++i) {
        if (Chains[static_cast<std::size_t>(i)].ChainId == id) {
            CurrentChain = &Chains[static_cast<std::size_t>(i)];
            return true;
        }
    }
    // A failed lookup also drops the previous selection, and ComputePos then returns the zero
    // reading.
    CurrentChain = nullptr;
    return false;
}

bool DeccaConverter::SelectChainIndex(int index)
{
    if (index < 0 || index >= UsableChainCount()) {
        CurrentChain = nullptr;
        return false;
    }
    // Selection goes through the id, so if two entries shared one, the first of them would become
    // current.
    return SelectChain(Chains[static_cast<std::size_t>(index)].ChainId);
}

int32_t DeccaConverter::ChainIdAt(int index) const
{
    if (index < 0 || index >= UsableChainCount())
        return -1;
    return Chains[static_cast<std::size_t>(index)].ChainId;
}

void DeccaConverter::SetCorrections(int32_t id, double red, double green, double purple)
{
    // One bad value rejects all three, so a chain never holds a partly updated set.
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(purple))
        return;
    const int count = UsableChainCount();
    for (int i = 0; i < count; ++i) {
        DeccaChain& chain = Chains[static_cast<std::size_t>(i)];
        if (chain.ChainId == id) {
            // The values replace the earlier corrections and do not add to them.
            chain.RedCorrection = red;
            chain.GreenCorrection = green;
            chain.PurpleCorrection = purple;
            return;
        }
    }
}

std::vector<std::string> DeccaConverter::ChainNames() const
{
    std::vector<std::string> names;
    const int count = UsableChainCount();
    for (int i = 0; i < count; ++i)
        names.push_back(Chains[static_cast<std::size_t>(i)].Name);
    return names;
}

DeccaPos DeccaConverter::ComputePos(int32_t lon, int32_t lat)
{
    Position = GeoPoint{lon, lat};
    // The reading without a chain: group 1, zone A in all three patterns, with lanes 0, 30 and 50.
    LastPos = SplitLanes(0.0, 0.0, 0.0);
    if (CurrentChain) {
        const DeccaChain& chain = *CurrentChain;
        const double dM = DistanceMetres(Position, chain.MasterPos);
        // The correction is added after the clamp in PatternValue, so the sum may fall below 0 or
        // exceed the geometric range; SplitPattern copes with both.
        const double red = PatternValue(dM, DistanceMetres(Position, chain.RedPos), chain.RedBaseline,
                                        chain.RedLaneWidth) + chain.RedCorrection;
        const double green = PatternValue(dM, DistanceMetres(Position, chain.GreenPos), chain.GreenBaseline,
                                          chain.GreenLaneWidth) + chain.GreenCorrection;
        const double purple = PatternValue(dM, DistanceMetres(Position, chain.PurplePos),
                                           chain.PurpleBaseline, chain.PurpleLaneWidth) + chain.PurpleCorrection;
        LastPos = SplitLanes(red, green, purple);
    }
    return LastPos;
}

DeccaPos DeccaConverter::SplitLanes(double red, double green, double purple)
{
    DeccaPos pos;
    // Each pattern has its own zone size and first lane number, which keeps the lane ranges of
    // green and purple apart. Green 20 is one whole zone plus 2 lanes, so it reads zone B, lane
    // 32.
    SplitPattern(red, 24.0, 0.0, pos.RedGroup, pos.RedZone, pos.RedLane);
    SplitPattern(green, 18.0, 30.0, pos.GreenGroup, pos.GreenZone, pos.GreenLane);
    SplitPattern(purple, 30.0, 50.0, pos.PurpleGroup, pos.PurpleZone, pos.PurpleLane);
    return pos;
}

std::string FormatDeccaRed(const DeccaPos& pos)
{
    return FormatPattern(pos.RedGroup, pos.RedZone, pos.RedLane);
}

std::string FormatDeccaGreen(const DeccaPos& pos)
{
    return FormatPattern(pos.GreenGroup, pos.GreenZone, pos.GreenLane);
}

std::string FormatDeccaPurple(const DeccaPos& pos)
{
    return FormatPattern(pos.PurpleGroup, pos.PurpleZone, pos.PurpleLane);
}
