// The own-ship navigation record that the NMEA parser fills and the rest of the program reads.
// Its first 125 bytes are published to other programs, so that part is a wire format; the codec
// below is the only way those bytes are made or read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

inline constexpr size_t kNavRecordSize = 133;
inline constexpr size_t kPublishedNavRecordSize = 125;
inline constexpr size_t kNavTargetNameSize = 33;  // NUL-terminated, at most 32 characters
inline constexpr size_t kPublishedTargetNameBytes = kPublishedNavRecordSize - 100;

#pragma pack(push, 1)
struct TNavRecord {
    uint8_t FixCounter = 0;    // +1 (wrapping) per own position delivered by a port
    uint8_t GpsQuality = 0;    // 0 no fix, 1 GPS, 2 differential GPS
    uint8_t Satellites = 0;    // 255 while a full-hour clock check is due
    uint8_t HeadingValid = 0;  // validity counts: counted down only while positive as signed bytes
    uint8_t StwValid = 0;
    uint8_t DepthValid = 0;
    uint8_t RadarValid = 0;  // of RadarBearing and RadarRange
    uint8_t Reserved7 = 0;
    double Longitude = 0.0;  // degrees, east positive
    double Latitude = 0.0;   // degrees, north positive
    float Cog = 0.0f;        // degrees true
    float Sog = 0.0f;        // knots
    float Heading = 0.0f;    // degrees true
    float Stw = 0.0f;        // knots
    float Depth = 0.0f;      // metres below the surface, already reduced by the tide
    float WaterTemp = 0.0f;  // degrees Celsius
    float RadarBearing = 0.0f;
    int32_t RadarRange = 0;  // hundredths of the radar's own range unit
    float WindDirection = 0.0f;
    float WindSpeed = -1.0f;  // true wind, m/s; -1 until a wind sentence arrives
    int16_t DfBearing = 0;    // direction finder, whole degrees
    uint8_t DfValid = 0;
    uint8_t Reserved67 = 0;
    // Hand-over area for one incoming target, copied by the target table.
    int32_t TargetNumber = 0;  // target number, or MMSI for AIS
    float TargetDistance = 0.0f;
    float TargetBearing = 0.0f;
    float TargetSpeed = 0.0f;
    float TargetCourse = 0.0f;
    float TargetCpa = 0.0f;
    float TargetTcpa = 0.0f;     // minutes
    char TargetBearingRef = 0;   // 'T' true, 'R' relative to the heading
    char TargetCourseRef = 0;
    uint8_t TargetCounter = 0;   // +1 (wrapping) per target report delivered by a port
    char TargetStatus = 0;
    char TargetName[kNavTargetNameSize] = {};  // only the first 25 bytes are published
};
#pragma pack(pop)

static_assert(sizeof(TNavRecord) == kNavRecordSize);
static_assert(offsetof(TNavRecord, TargetName) + kPublishedTargetNameBytes == kPublishedNavRecordSize);

extern TNavRecord NavRecord;

// The start-up values: course, speed, heading and depth 0, no wind data.
void ResetNavRecord();

// The 125 published bytes, little-endian. The reserved bytes are always written as 0.
std::array<uint8_t, kPublishedNavRecordSize> EncodePublishedNavRecord(const TNavRecord& record);

// Reads exactly 125 published bytes; any other length is refused. The private rest of the name
// buffer comes back zeroed, so the name is always terminated.
std::optional<TNavRecord> DecodePublishedNavRecord(std::span<const uint8_t> bytes);

// Sentence types the parser records per port.
enum TNmeaSentenceType : int32_t {
    nstNone = 0,
    nstGGA = 1,
    nstGLL = 2,
    nstVTG = 3,
    nstRMC = 4,
    nstTTM = 5,
    nstHDT = 6,
    nstDPT = 7,
    nstVBW = 8,
    nstDBT = 9,
    nstMTW = 10,
    nstRSD = 11,
    nstOSD = 12,
    nstVHW = 13,
    nstZDA = 14,
    nstMWV = 15,
    nstVWR = 16,
    nstWPL = 17,
    nstRTE = 18,
    nstTGT = 19,
    nstALR = 20,
    nstABK = 21,
    nstVDM = 22,
    nstVDO = 23,
    nstDTM = 24,
    nstBRG = 25,
    nstDirectionFinder = 92,  // "$PRHO"
    nstDeviceL = 94,          // device format "$L"
    nstDeviceO = 95,          // device format "$O"
    nstSonar = 98,            // "$PFEC"
    nstDeviceT = 99,          // device format "$T"
};

// Six-character sentence heads with the talker written as "??"; head k (1-based) is type k.
inline constexpr std::string_view NmeaSentenceTable =
    "$??GGA$??GLL$??VTG$??RMC$??TTM$??HDT$??DPT$??VBW$??DBT$??MTW$??RSD$??OSD$??VHW$??ZDA$??MWV$??VWR"
    "$??WPL$??RTE$??TGT$??ALR$??ABK!??VDM!??VDO$??DTM$??BRG";
inline constexpr size_t kNmeaSentenceHeadSize = 6;
static_assert(NmeaSentenceTable.size() == nstBRG * kNmeaSentenceHeadSize);
