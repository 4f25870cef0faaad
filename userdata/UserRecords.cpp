/*
 * Turns the in-memory records of chart objects, points and notes into the byte layout of their
 * files and back, and builds the byte strings that serve as their keys. Fields go to explicit
 * offsets instead of the struct being copied, so struct padding never reaches a file; an encoder
 * and its decoder must therefore change together. The remaining functions convert positions
 * between map and record units and force names and numbers into their fixed fields. Nothing here
 * keeps state or opens a file.
 */
#include "userdata/UserRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "navinput/ByteOrder.h"

using byteorder::Get;
using byteorder::Put;

namespace {

// 60 minutes of 10000 parts each: 58 degrees is 34800000 record units.
constexpr double kRecordUnitsPerDegree = 600000.0;

// A copy of at most `size` bytes, zero-filled beyond what the buffer holds.
template <size_t N>
std::array<uint8_t, N> Padded(std::span<const uint8_t> bytes)
{
    // Decoders read from this full-size copy, so their fixed offsets stay inside the buffer even
    // when a record is short. Bytes beyond N are ignored.
    std::array<uint8_t, N> out{};
    std::memcpy(out.data(), bytes.data(), std::min(bytes.size(), N));
    return out;
}

}  // namespace

TObjectIdBytes EncodeObjectIdRecord(const TObjectIdRecord& r)
{
    TObjectIdBytes out{};
    std::span<uint8_t> s(out);
    Put(s, 0, r.Reserved);
    Put(s, 2, r.Type);
    Put(s, 4, r.Id);
    Put(s, 8, r.Lat);
    Put(s, 12, r.Lon);
    Put(s, 16, r.Lat2);
    Put(s, 20, r.Lon2);
    Put(s, 24, r.Time);
    Put(s, 28, r.Colour);
    Put(s, 30, r.Value);
    Put(s, 32, r.PointCount);
    // The name takes bytes 34 to 63 and so ends the 64-byte record exactly. The whole field is
    // copied, including whatever follows the terminator.
    std::memcpy(out.data() + 34, r.Name.data(), kObjectNameSize);
    return out;
}

TObjectIdRecord DecodeObjectIdRecord(std::span<const uint8_t> bytes)
{
    const auto b = Padded<kObjectIdRecordSize>(bytes);
    std::span<const uint8_t> s(b);
    TObjectIdRecord r;
    r.Reserved = Get<int16_t>(s, 0);
    r.Type = Get<uint16_t>(s, 2);
    r.Id = Get<int32_t>(s, 4);
    r.Lat = Get<int32_t>(s, 8);
    r.Lon = Get<int32_t>(s, 12);
    r.Lat2 = Get<int32_t>(s, 16);
    r.Lon2 = Get<int32_t>(s, 20);
    r.Time = Get<uint32_t>(s, 24);
    r.Colour = Get<uint16_t>(s, 28);
    r.Value = Get<int16_t>(s, 30);
    r.PointCount = Get<uint16_t>(s, 32);
    std::memcpy(r.Name.data(), b.data() + 34, kObjectNameSize);
    return r;
}

TObjectPointBytes EncodeObjectPointRecord(const TObjectPointRecord& r)
{
    TObjectPointBytes out{};
    std::span<uint8_t> s(out);
    Put(s, 0, r.Reserved);
    // Offset 2 is not a multiple of 4, where a struct normally places a 32-bit field, so copying
    // the struct would not give this layout.
    Put(s, 2, r.ObjectId);
    Put(s, 6, r.Sequence);
    Put(s, 8, r.Lat);
    Put(s, 12, r.Lon);
    Put(s, 16, r.Time);
    // Nine words from offset 20 end at byte 38, the record size; one more word would need a larger
    // record.
    for (size_t i = 0; i < r.Words.size(); ++i) Put(s, 20 + 2 * i, r.Words[i]);
    return out;
}

TObjectPointRecord DecodeObjectPointRecord(std::span<const uint8_t> bytes)
{
    const auto b = Padded<kObjectPointRecordSize>(bytes);
    std::span<const uint8_t> s(b);
    TObjectPointRecord r;
    r.Reserved = Get<int16_t>(s, 0);
    r.ObjectId = Get<int32_t>(s, 2);
    r.Sequence = Get<uint16_t>(s, 6);
    r.Lat = Get<int32_t>(s, 8);
    r.Lon = Get<int32_t>(s, 12);
    r.Time = Get<uint32_t>(s, 16);
    for (size_t i = 0; i < r.Words.size(); ++i) r.Words[i] = Get<uint16_t>(s, 20 + 2 * i);
    return r;
}

std::vector<uint8_t> EncodeObjectInfoRecord(const TObjectInfoRecord& r)
{
    const size_t textLength = std::min(r.Text.size(), kObjectInfoTextLimit);
    // The zero fill supplies both the reserved bytes 0 and 1 and the terminator. A note of 5 bytes
    // takes 8 + 5 + 1 = 14 bytes, the longest one 4809.
    std::vector<uint8_t> out(kObjectInfoFixedSize + textLength + 1, 0);
    std::span<uint8_t> s(out);
    Put(s, 2, r.ObjectId);
    Put(s, 6, r.Sequence);
    std::memcpy(out.data() + kObjectInfoFixedSize, r.Text.data(), textLength);
    return out;
}

TObjectInfoRecord DecodeObjectInfoRecord(std::span<const uint8_t> bytes)
{
    TObjectInfoRecord r;
    const auto fixed = Padded<kObjectInfoFixedSize>(bytes);
    r.ObjectId = Get<int32_t>(std::span<const uint8_t>(fixed), 2);
    r.Sequence = Get<uint16_t>(std::span<const uint8_t>(fixed), 6);
    // A record of 8 bytes or fewer leaves the text empty. The test also keeps the unsigned
    // subtraction below from wrapping round.
    if (bytes.size() > kObjectInfoFixedSize) {
        const auto text = bytes.subspan(kObjectInfoFixedSize, std::min(bytes.size() - kObjectInfoFixedSize, kObjectInfoTextLimit));
        const auto end = std::find(text.begin(), text.end(), uint8_t{0});
        r.Text.assign(text.begin(), end);
    }
    return r;
}

std::string ObjectName(const TObjectIdRecord& record)
{
    const auto end = std::find(record.Name.begin(), record.Name.end(), '\0');
    return std::string(record.Name.begin(), end);
}

void SetObjectName(TObjectIdRecord& record, std::string_view name)
{
    // Clearing first removes the tail of a longer old name and supplies the terminator. `name`
    // must not point into this same field, which is already zeroed when the copy is made.
    record.Name.fill('\0');
    const auto end = std::find(name.begin(), name.end(), '\0');
    const size_t n = std::min<size_t>(static_cast<size_t>(end - name.begin()), kObjectNameSize - 1);
    std::memcpy(record.Name.data(), name.data(), n);
}

int32_t MapToRecordUnits(int32_t mapUnits)
{
    // |map units| <= 2^31 - 1 is at most 180 degrees: 108000000 record units, well inside 32 bits.
    return static_cast<int32_t>(std::trunc(nrm2deg(mapUnits) * kRecordUnitsPerDegree));
}

int32_t RecordToMapUnits(int32_t recordUnits)
{
    // The divisor is a double, so fractions of a degree survive: 34830000 gives 58.05 degrees.
    return deg2nrm(recordUnits / kRecordUnitsPerDegree);
}

// Swaps the order as well as the units: records put latitude first, while x of a GeoPoint is the
// longitude. The latitude is then held within the map's limits.
GeoPoint RecordToMapPoint(int32_t lat, int32_t lon)
{
    GeoPoint p{RecordToMapUnits(lon), RecordToMapUnits(lat)};
    p.y = std::clamp(p.y, -kMaxLatUnits, kMaxLatUnits);
    return p;
}

int16_t SaturateI16(double value)
{
    // Only NaN differs from itself. It has to be caught here, because clamping lets it through and
    // converting it to an integer is undefined.
    if (!(value == value)) return 0;
    // The clamp must precede the cast, as converting an out-of-range double is undefined: 40000.7
    // becomes 32767, -3.9 becomes -3.
    return static_cast<int16_t>(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

uint16_t SaturateU16(double value)
{
    if (!(value == value)) return 0;
    return static_cast<uint16_t>(std::clamp(std::trunc(value), 0.0, 65535.0));
}

std::array<uint8_t, 6> ObjectTypeIdKey(uint16_t type, int32_t id)
{
    std::array<uint8_t, 6> k{};
    Put(std::span<uint8_t>(k), 0, type);
    Put(std::span<uint8_t>(k), 2, id);
    return k;
}

std::array<uint8_t, 10> ObjectTypePositionKey(uint16_t type, int32_t lat, int32_t lon)
{
    std::array<uint8_t, 10> k{};
    Put(std::span<uint8_t>(k), 0, type);
    Put(std::span<uint8_t>(k), 2, lat);
    Put(std::span<uint8_t>(k), 6, lon);
    return k;
}

std::array<uint8_t, 4> ObjectIdKey(int32_t id)
{
    std::array<uint8_t, 4> k{};
    Put(std::span<uint8_t>(k), 0, id);
    return k;
}

// The id comes first, so the keys of one object's points or notes share their leading four bytes
// and differ in the last two.
std::array<uint8_t, 6> ObjectSequenceKey(int32_t id, uint16_t sequence)
{
    std::array<uint8_t, 6> k{};
    Put(std::span<uint8_t>(k), 0, id);
    Put(std::span<uint8_t>(k), 4, sequence);
    return k;
}

std::array<uint8_t, 4> DepthTileKey(int16_t latitudeTile, int16_t longitudeTile)
{
    std::array<uint8_t, 4> k{};
    Put(std::span<uint8_t>(k), 0, latitudeTile);
    Put(std::span<uint8_t>(k), 2, longitudeTile);
    return k;
}
