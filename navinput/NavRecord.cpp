#include "navinput/NavRecord.h"

#include <algorithm>
#include <cstddef>

#include "navinput/ByteOrder.h"

// Published as raw memory by the original; aligned so the doubles sit on their natural boundary.
alignas(8) TNavRecord NavRecord;

void ResetNavRecord() {
    NavRecord.Cog = 0.0f;
    NavRecord.Sog = 0.0f;
    NavRecord.Heading = 0.0f;
    NavRecord.Depth = 0.0f;
    NavRecord.WindSpeed = -1.0f;
}

// One list of (offset, field) for both directions keeps the encoder and decoder in step. The
// fields are copied by value: the record is packed, so no reference to a field is ever taken.
#define NAV_PUBLISHED_FIELDS(F) \
    F(0, FixCounter) \
    F(1, GpsQuality) \
    F(2, Satellites) \
    F(3, HeadingValid) \
    F(4, StwValid) \
    F(5, DepthValid) \
    F(6, RadarValid) \
    F(8, Longitude) \
    F(16, Latitude) \
    F(24, Cog) \
    F(28, Sog) \
    F(32, Heading) \
    F(36, Stw) \
    F(40, Depth) \
    F(44, WaterTemp) \
    F(48, RadarBearing) \
    F(52, RadarRange) \
    F(56, WindDirection) \
    F(60, WindSpeed) \
    F(64, DfBearing) \
    F(66, DfValid) \
    F(68, TargetNumber) \
    F(72, TargetDistance) \
    F(76, TargetBearing) \
    F(80, TargetSpeed) \
    F(84, TargetCourse) \
    F(88, TargetCpa) \
    F(92, TargetTcpa) \
    F(96, TargetBearingRef) \
    F(97, TargetCourseRef) \
    F(98, TargetCounter) \
    F(99, TargetStatus)

// The in-memory record mirrors the published layout field for field.
#define CHECK_OFFSET(offset, name) static_assert(offsetof(TNavRecord, name) == (offset), #name);
NAV_PUBLISHED_FIELDS(CHECK_OFFSET)
#undef CHECK_OFFSET

std::array<uint8_t, kPublishedNavRecordSize> EncodePublishedNavRecord(const TNavRecord& record) {
    std::array<uint8_t, kPublishedNavRecordSize> out{};  // reserved bytes 7 and 67 stay 0
#define PUT_FIELD(offset, name) byteorder::Put(out, offset, record.name);
    NAV_PUBLISHED_FIELDS(PUT_FIELD)
#undef PUT_FIELD
    std::copy_n(record.TargetName, kPublishedTargetNameBytes, out.begin() + offsetof(TNavRecord, TargetName));
    return out;
}

std::optional<TNavRecord> DecodePublishedNavRecord(std::span<const uint8_t> bytes) {
    if (bytes.size() != kPublishedNavRecordSize) {
        return std::nullopt;
    }
    TNavRecord record;
#define GET_FIELD(offset, name) record.name = byteorder::Get<decltype(TNavRecord::name)>(bytes, offset);
    NAV_PUBLISHED_FIELDS(GET_FIELD)
#undef GET_FIELD
    record.Reserved7 = 0;
    record.Reserved67 = 0;
    std::fill(std::begin(record.TargetName), std::end(record.TargetName), '\0');
    std::copy_n(bytes.begin() + offsetof(TNavRecord, TargetName), kPublishedTargetNameBytes, record.TargetName);
    return record;
}
