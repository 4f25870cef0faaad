#include "navinput/TargetTable.h"

#include <algorithm>
#include <cstring>

#include "navinput/ByteOrder.h"

std::array<TTargetRecord, kTargetTableSize> TargetTable;
int32_t SelectedTarget = -1;
int32_t TargetUpdateIndex = -1;
int32_t ArpaSourceState = 0;
int32_t ArpaSourcePort1 = -1;
int32_t ArpaSourcePort2 = -1;

void ResetTargetSlots() {
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        TargetTable[slot].TargetId = -1;
        TargetTable[slot].WatchZone1 = 0;
    }
}

namespace {

constexpr size_t kStaticOffset = 2;  // the vessel record carries a TAisStatic from byte 2 on

// Numeric fields of the vessel record: (file offset, member of TAisInfoRecord).
#define AIS_INFO_NUMBERS(F)        \
    F(2, Static.Mmsi)              \
    F(6, Static.Imo)               \
    F(60, Static.ShipType)         \
    F(61, Static.EtaMonth)         \
    F(62, Static.EtaDay)           \
    F(63, Static.EtaHour)          \
    F(64, Static.EtaMinute)        \
    F(66, Static.ToBow)            \
    F(68, Static.ToStern)          \
    F(70, Static.ToPort)           \
    F(71, Static.ToStarboard)      \
    F(72, Static.Draught)          \
    F(73, Static.Epfd)             \
    F(74, Static.TimeRecorded)     \
    F(78, Static.Dte)              \
    F(80, LastNavStatus)           \
    F(82, StoredImoLow)

// Text fields: (file offset, member of TAisStatic).
#define AIS_INFO_TEXTS(F) \
    F(10, CallSign)       \
    F(18, Name)           \
    F(39, Destination)

#define CHECK_NUMBER(offset, member) static_assert(offsetof(TAisInfoRecord, member) == (offset), #member);
#define CHECK_TEXT(offset, member) \
    static_assert(kStaticOffset + offsetof(TAisStatic, member) == (offset), #member);
AIS_INFO_NUMBERS(CHECK_NUMBER)
AIS_INFO_TEXTS(CHECK_TEXT)
#undef CHECK_NUMBER
#undef CHECK_TEXT

// Up to the terminator, at most size - 1 bytes; the rest of the field stays 0.
void PutText(std::span<uint8_t> out, size_t offset, const char* text, size_t size) {
    const size_t length = strnlen(text, size - 1);
    std::memcpy(out.data() + offset, text, length);
}

void GetText(std::span<const uint8_t> in, size_t offset, char* text, size_t size) {
    std::memcpy(text, in.data() + offset, size - 1);
    text[size - 1] = '\0';
}

}  // namespace

std::array<uint8_t, kAisInfoRecordSize> EncodeAisInfoRecord(const TAisInfoRecord& record) {
    std::array<uint8_t, kAisInfoRecordSize> out{};
#define PUT_NUMBER(offset, member) byteorder::Put(out, offset, record.member);
#define PUT_TEXT(offset, member) PutText(out, offset, record.Static.member, sizeof(record.Static.member));
    AIS_INFO_NUMBERS(PUT_NUMBER)
    AIS_INFO_TEXTS(PUT_TEXT)
#undef PUT_NUMBER
#undef PUT_TEXT
    return out;
}

std::optional<TAisInfoRecord> DecodeAisInfoRecord(std::span<const uint8_t> bytes) {
    if (bytes.size() != kAisInfoRecordSize) {
        return std::nullopt;
    }
    TAisInfoRecord record;
#define GET_NUMBER(offset, member) record.member = byteorder::Get<decltype(record.member)>(bytes, offset);
#define GET_TEXT(offset, member) GetText(bytes, offset, record.Static.member, sizeof(record.Static.member));
    AIS_INFO_NUMBERS(GET_NUMBER)
    AIS_INFO_TEXTS(GET_TEXT)
#undef GET_NUMBER
#undef GET_TEXT
    return record;
}
