// The target table: every radar, sonar, simulated and AIS target the program knows, plus the own
// transponder's AIS data in the last slot, and the AIS vessel database record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

inline constexpr int kTargetSlotCount = 2000;                  // slots 0..1999 hold targets
inline constexpr int kOwnTransponderSlot = kTargetSlotCount;   // never searched, created or aged
inline constexpr int kTargetTableSize = kTargetSlotCount + 1;
inline constexpr int kTrailLength = 120;
inline constexpr size_t kTargetNameSize = 34;
inline constexpr size_t kAisStaticSize = 78;
inline constexpr size_t kAisInfoRecordSize = 84;

enum TTargetKind : int8_t {
    tkRadar = 0,
    tkSonar = 2,
    tkSimulated = 3,
    tkAis = 4,
    tkAisStatic = 5,     // kind argument of an AIS static report only; never stored in a slot
    tkOwnShipView = 6,   // slot 2000 shown as the own ship and its messages
};

// 'T' tracked, 'L' lost, 'X' expired; other letters of a radar report are kept as received.
enum TTargetStatus : char {
    tsTracked = 'T',
    tsLost = 'L',
    tsExpired = 'X',
};

// The last AIS position report.
struct TAisDynamic {
    uint32_t Mmsi = 0;
    uint8_t NavStatus = 0;  // 0..15 as transmitted, 9 for class B
    int32_t Lon = 0;        // 1/10000 minute, east positive
    int32_t Lat = 0;        // 1/10000 minute, north positive
    int32_t MapLon = 0;     // map units
    int32_t MapLat = 0;
    uint16_t Cog = 0;       // 0.1 degree, 3600 = not available
    uint16_t Sog = 0;       // 0.1 knot, 1023 = not available
    uint16_t Heading = 0;   // degrees, 511 = not available
    int8_t Rot = 0;         // rate-of-turn indicator as transmitted, -128 = not available
    uint8_t TimeStamp = 0;  // UTC second of the report
    uint8_t PosAccuracy = 0;
    char Channel = 0;       // 'A' or 'B'
};

#pragma pack(push, 1)
// AIS static and voyage data; the same 78 bytes form bytes 2..79 of the vessel database record.
struct TAisStatic {
    uint32_t Mmsi = 0;
    uint32_t Imo = 0;  // in the decode buffer after a type 24 message: 1 part A, 2 part B
    char CallSign[8] = {};
    char Name[21] = {};
    char Destination[21] = {};
    uint8_t ShipType = 0;
    uint8_t EtaMonth = 0;
    uint8_t EtaDay = 0;
    uint8_t EtaHour = 0;
    uint8_t EtaMinute = 0;
    uint8_t Spare1 = 0;
    uint16_t ToBow = 0;  // metres
    uint16_t ToStern = 0;
    uint8_t ToPort = 0;
    uint8_t ToStarboard = 0;
    uint8_t Draught = 0;  // 0.1 m; 255 = not transmitted (class B)
    uint8_t Epfd = 0;     // 99 = the data came from the vessel database
    uint32_t TimeRecorded = 0;  // time_t of storing in the vessel database
    uint8_t Dte = 0;
    uint8_t Spare2 = 0;
};

// One record of the AIS vessel database file, in its file layout.
struct TAisInfoRecord {
    uint16_t Reserved0 = 0;
    TAisStatic Static;
    uint8_t LastNavStatus = 0;  // navigational status of the vessel when it was stored
    uint8_t Spare81 = 0;
    uint16_t StoredImoLow = 0;  // low 16 bits of the IMO number the target held; written only
};
#pragma pack(pop)

static_assert(sizeof(TAisStatic) == kAisStaticSize);
static_assert(sizeof(TAisInfoRecord) == kAisInfoRecordSize);

// One target. Positions are map units, screen points pixels of the main chart view. The record
// never leaves memory, so it keeps natural alignment (see the layout test for why).
struct TTargetRecord {
    std::array<ScreenPoint, kTrailLength> TrailScreen{};  // index 0 oldest
    std::array<int16_t, kTrailLength> TrailCourse{};      // degrees x 10
    std::array<int16_t, kTrailLength> TrailSpeed{};       // knots x 10
    std::array<uint32_t, kTrailLength> TrailTime{};       // time_t
    uint32_t StartTime = 0;                               // simulated target: its start
    std::array<GeoPoint, kTrailLength> TrailPos{};
    GeoPoint StartPos;     // simulated target: its start position
    GeoPoint ReportedPos;  // position at the last report
    GeoPoint Pos;          // current position, dead-reckoned between reports
    ScreenPoint ScreenPos;
    int16_t TrailCount = 0;  // recorded trail points, 0..119
    int16_t TrailFirst = 0;  // first trail point the painter draws
    int8_t TrailMinute = 0;  // local minute of the last trail point
    int32_t TargetId = 0;    // target number or MMSI; -1 = free slot
    uint8_t Colour = 0;      // 1 red, 2 blue, 3 green, 4 yellow, 5 magenta, 6 black
    uint8_t TrackMode = 0;   // trail display: 0 none, 1 thin, 2 wide
    uint8_t TrailAlways = 0;
    int32_t Age = 0;            // seconds since the last report
    uint8_t StorePending = 0;   // static data still to be stored in the vessel database
    int32_t WatchZone1 = 0;     // ids of the AIS watch zones the target is inside, 0 none
    int32_t WatchZone2 = 0;
    float Range = 0.0f;    // nautical miles from the own ship
    float Bearing = 0.0f;  // degrees true from the own ship
    float Speed = 0.0f;    // knots
    float Course = 0.0f;   // degrees true
    float Tcpa = 0.0f;     // minutes, as received
    float Cpa = 0.0f;      // nautical miles, as received
    TTargetStatus Status{};
    TTargetKind Kind{};
    char Name[kTargetNameSize] = {};
    TAisDynamic AisDynamic;
    TAisStatic AisStatic;
};

extern std::array<TTargetRecord, kTargetTableSize> TargetTable;
extern int32_t SelectedTarget;     // slot shown by the target dialog; 2000 the own ship; -1 none yet
extern int32_t TargetUpdateIndex;  // slot found or created by the last table update, -1 none
extern int32_t ArpaSourceState;    // 0 none known, 1/2 port 1/2 accepted, -1/-2 a port just learnt
extern int32_t ArpaSourcePort1;    // -1 unknown; the lower of the two when both are known
extern int32_t ArpaSourcePort2;

// Start-up: every target slot free and outside every watch zone. The own transponder's slot keeps
// what construction gave it.
void ResetTargetSlots();

// The vessel database record, little-endian. Texts are written up to their terminator and
// zero-filled after it; spare and reserved bytes are written as 0.
std::array<uint8_t, kAisInfoRecordSize> EncodeAisInfoRecord(const TAisInfoRecord& record);

// Reads exactly 84 bytes; any other length is refused. A text that fills its whole field comes
// back cut by its last byte, so every text is terminated.
std::optional<TAisInfoRecord> DecodeAisInfoRecord(std::span<const uint8_t> bytes);
