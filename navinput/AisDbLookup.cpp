/*
 * Finds one vessel record in the AIS vessel file and turns it into the texts a browser shows. A
 * new search builds a key value from the typed text and reads the nearest record in the asked
 * direction; otherwise the vessel shown is found again by MMSI and the file is stepped from there.
 * The last record read stays in RecordBuffer between calls, so a lookup that finds nothing still
 * returns something to show.
 */
#include "navinput/AisDbLookup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "navinput/ByteOrder.h"
#include "navinput/TargetUpdate.h"
#include "platform/isam/ctree.h"

namespace {

// The browser's record buffer: what it shows when a read finds nothing.
std::array<uint8_t, kAisInfoRecordSize> RecordBuffer{};

// The search value of a key: zeroed, as long as the longest key (the name key's 12 bytes with the 4
// that order its duplicates), so a text always has its terminator.
using SearchValue = std::array<uint8_t, 16>;

SearchValue TextValue(const std::string& text, size_t length)
{
    // Text beyond `length` is cut, so a name is searched by its first 12 bytes and the last 4 stay
    // zero.
    SearchValue v{};
    std::memcpy(v.data(), text.data(), std::min(text.size(), length));
    return v;
}

SearchValue NumberValue(int32_t number)
{
    SearchValue v{};
    byteorder::Put(std::span<uint8_t>(v), 0, number);
    return v;
}

template <size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

}  // namespace

int32_t AisDbNumber(const std::string& text)
{
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    // Clamped, not wrapped: "99999999999" gives 2147483647.
    return static_cast<int32_t>(std::clamp<long long>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

TAisDbShown AisDbLookup(const TAisDbQuery& q)
{
    IsamLibrary& isam = CtreeStd();
    // A key number outside the name to call sign range falls back to the name key.
    const int key = q.keyNumber >= kAisInfoNameKey && q.keyNumber <= kAisInfoCallSignKey ? q.keyNumber : kAisInfoNameKey;
    std::array<uint8_t, kAisInfoRecordSize> record{};
    int rc = kIsamNoRecord;
    if (q.newSearch) {
        SearchValue value{};
        switch (key) {
        case kAisInfoNameKey: value = TextValue(q.name, 12); break;
        case kAisInfoMmsiKey: value = NumberValue(AisDbNumber(q.mmsi)); break;
        case kAisInfoImoKey: value = NumberValue(AisDbNumber(q.imo)); break;
        default: value = TextValue(q.callSign, 8); break;
        }
        if (isam.TransformKey(key, value.data(), value.size()) == kIsamOk) {
            rc = q.direction == 2 ? isam.GetLess(key, value.data(), value.size(), record.data(), record.size())
                                  : isam.GetGreater(key, value.data(), value.size(), record.data(), record.size());
        }
    } else {
        // Step from the vessel shown, found again by its MMSI.
        SearchValue value = NumberValue(AisDbNumber(q.mmsi));
        if (isam.TransformKey(kAisInfoMmsiKey, value.data(), value.size()) == kIsamOk) {
            // GetNext and GetPrevious take no search value, so the vessel shown must be found
            // first.
            if (isam.GetEqual(kAisInfoMmsiKey, value.data(), value.size(), record.data(), record.size()) == kIsamOk) {
                rc = q.direction == 2 ? isam.GetPrevious(key, record.data(), record.size())
                                      : isam.GetNext(key, record.data(), record.size());
            } else {
                // The vessel shown is not in the file: take the next higher MMSI, whatever key and
                // direction were asked.
                rc = isam.GetGreater(kAisInfoMmsiKey, value.data(), value.size(), record.data(), record.size());
            }
        }
    }
    TAisDbShown shown;
    shown.found = rc == kIsamOk;
    // A failed read leaves the buffer as it was.
    if (shown.found) RecordBuffer = record;
    shown.record = DecodeAisInfoRecord(RecordBuffer).value_or(TAisInfoRecord{});
    const TAisStatic& s = shown.record.Static;
    shown.name = FieldText(s.Name);
    shown.mmsi = std::to_string(s.Mmsi);
    char imo[16];
    // Zeros fill up to nine digits: 9074729 becomes "009074729".
    std::snprintf(imo, sizeof imo, "%09u", static_cast<unsigned>(s.Imo));
    shown.imo = imo;
    shown.callSign = FieldText(s.CallSign);
    return shown;
}
