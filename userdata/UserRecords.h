// The records of the user's own chart objects as the object files hold them: one object record per
// object in the Id file, its points in the point file and its notes in the info file. Each record
// has one little-endian codec; the structs below are the in-memory form only.
//
// Positions in the records are 1/10000 minute (degrees x 600000), latitude before longitude.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geodesy/cmgbase.h"

inline constexpr size_t kObjectIdRecordSize = 64;
inline constexpr size_t kObjectPointRecordSize = 38;
inline constexpr size_t kObjectInfoFixedSize = 8;     // reserved, object id, sequence
inline constexpr size_t kObjectInfoTextLimit = 4800;  // text bytes a note keeps
inline constexpr size_t kObjectNameSize = 30;         // name field, terminator included

// Object types (u16 at offset 2 of the object record).
enum TObjectType : uint16_t {
    otTrack = 1,
    otRoute = 2,
    otLine = 3,    // a line or an area
    otSymbol = 5,
    otZone = 6,    // a circle: anchor = centre, second position on the circle; no points
    otField = 7,   // a rounded rectangle between its two positions; no points
};

// Colour indices (u16 at offset 28). 0 marks a broken object; 7 on a line or area is an AIS watch zone.
enum TObjectColour : uint16_t {
    ocBroken = 0,
    ocRed = 1,
    ocBlue = 2,
    ocGreen = 3,
    ocYellow = 4,
    ocMagenta = 5,
    ocBlack = 6,
    ocWatchZone = 7,
};

// Shapes of the line tool.
enum TLineShape : uint8_t { lsLine = 0, lsPolygon = 1, lsCircle = 2, lsRoundRect = 3 };

// Id file, 64 bytes.
struct TObjectIdRecord {
    int16_t Reserved = 0;     // 0
    uint16_t Type = 0;        // TObjectType
    int32_t Id = 0;
    int32_t Lat = 0;          // anchor point
    int32_t Lon = 0;
    int32_t Lat2 = 0;         // second position
    int32_t Lon2 = 0;
    uint32_t Time = 0;        // creation or last change, seconds since 1970
    uint16_t Colour = 0;      // TObjectColour
    int16_t Value = 0;        // tracks, routes, lines: length in 0.1 Nm; symbols: the symbol tool's value
    uint16_t PointCount = 0;  // symbols: the symbol index
    std::array<char, kObjectNameSize> Name{};  // zero-terminated; empty when unnamed
};

// Words of a point record's type-specific block (offset 20 + 2 x word).
enum TPointWord : int {
    pwSpeed = 0,         // track: SOG x 10;       route: leg lane x 100 (Nm)
    pwCourse = 1,        // track: COG x 10;       route: safety depth (first point)
    pwTemperature = 2,   // track: water temp x 100 (signed); route: delay (minutes)
    pwDepth = 3,         // track: depth x 10;     route: turn radius x 100 (Nm)
    pwDepth2 = 4,        // track: depth again;    route, line: waypoint flag byte (low byte)
    pwLegSpeed = 5,      // route: leg speed x 10
    pwLegKind = 6,       // route: leg kind (low byte; 1 = great circle)
    pwDefaultLane = 7,   // route: default lane x 100 (first point)
    pwDefaultSpeed = 8,  // route: default speed x 10 (first point); line: 9999 marks an area
};
inline constexpr uint16_t kAreaMark = 9999;

// Point file, 38 bytes.
struct TObjectPointRecord {
    int16_t Reserved = 0;
    int32_t ObjectId = 0;
    uint16_t Sequence = 0;
    int32_t Lat = 0;
    int32_t Lon = 0;
    uint32_t Time = 0;
    std::array<uint16_t, 9> Words{};  // TPointWord
};

// Info file: a variable-length record of 8 bytes and the text.
struct TObjectInfoRecord {
    int32_t ObjectId = 0;
    uint16_t Sequence = 0;  // 0 the note of the whole object; a route point's sequence for its note
    std::string Text;       // at most kObjectInfoTextLimit bytes
};

using TObjectIdBytes = std::array<uint8_t, kObjectIdRecordSize>;
using TObjectPointBytes = std::array<uint8_t, kObjectPointRecordSize>;

TObjectIdBytes EncodeObjectIdRecord(const TObjectIdRecord& record);
// A buffer shorter than a record decodes as if zero-filled.
TObjectIdRecord DecodeObjectIdRecord(std::span<const uint8_t> bytes);
TObjectPointBytes EncodeObjectPointRecord(const TObjectPointRecord& record);
TObjectPointRecord DecodeObjectPointRecord(std::span<const uint8_t> bytes);
// The fixed part, the text (cut to the limit) and a terminating zero.
std::vector<uint8_t> EncodeObjectInfoRecord(const TObjectInfoRecord& record);
// The text is taken by the record's length, up to its first zero byte when it has one; never past
// the record (the file does not need a terminator, and AIS messages have none).
TObjectInfoRecord DecodeObjectInfoRecord(std::span<const uint8_t> bytes);

// The name as text: up to its terminator, never past the field.
std::string ObjectName(const TObjectIdRecord& record);
// Sets the name, cut to 29 bytes so the terminator always fits.
void SetObjectName(TObjectIdRecord& record, std::string_view name);

// --- positions --------------------------------------------------------------------------------

// Map units to 1/10000 minute (truncated toward zero) and back (saturating at the map edges).
int32_t MapToRecordUnits(int32_t mapUnits);
int32_t RecordToMapUnits(int32_t recordUnits);
GeoPoint RecordToMapPoint(int32_t lat, int32_t lon);

// --- saturating stores ------------------------------------------------------------------------

// A value that does not fit the field takes the nearest end of its range; NaN gives 0.
int16_t SaturateI16(double value);
uint16_t SaturateU16(double value);

// --- key values, laid out like the keys' segments (before TransformKey) ------------------------

std::array<uint8_t, 6> ObjectTypeIdKey(uint16_t type, int32_t id);                    // key 1
std::array<uint8_t, 10> ObjectTypePositionKey(uint16_t type, int32_t lat, int32_t lon); // key 2
std::array<uint8_t, 4> ObjectIdKey(int32_t id);                                       // key 3
std::array<uint8_t, 6> ObjectSequenceKey(int32_t id, uint16_t sequence);              // keys 5 and 7
std::array<uint8_t, 4> DepthTileKey(int16_t latitudeTile, int16_t longitudeTile);     // key 9
