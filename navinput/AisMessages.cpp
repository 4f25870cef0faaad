/*
 * Stores AIS text messages as notes in the ISAM note file and reads them back by time. The library
 * keeps a current record that these functions share: a key search or a step back selects it, then
 * ReadCurrent reads it and Split parts header from text. ListAisMessages walks from new to old and
 * deletes expired notes as it goes, so listing also changes the file.
 */
#include "navinput/AisMessages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "navinput/ByteOrder.h"
#include "platform/isam/ctree.h"
#include "userdata/UserDatabase.h"
#include "userdata/UserRecords.h"

namespace {

// Zero-based: 15 characters of date and time plus two blanks put the number at index 17.
constexpr size_t kHeaderMmsiAt = 17;

// Positions the file on the newest message at or before `time` and reads its fixed part.
bool ReadAtOrBefore(int32_t time, uint8_t (&fixed)[kObjectInfoFixedSize])
{
    auto key = ObjectSequenceKey(time, 0);
    IsamLibrary& isam = CtreeStd();
    if (isam.TransformKey(kInfoKey, key.data(), key.size()) != kIsamOk) return false;
    return isam.GetLessOrEqual(kInfoKey, key.data(), key.size(), fixed, sizeof fixed) == kIsamOk;
}

// The current note, by its length.
bool ReadCurrent(TObjectInfoRecord& record)
{
    IsamLibrary& isam = CtreeStd();
    const long length = isam.GetVLength(kInfoDataFile);
    // This also turns away a negative or zero length before the cast to size_t.
    if (length < static_cast<long>(kObjectInfoFixedSize)) return false;
    std::vector<uint8_t> bytes(std::min<size_t>(static_cast<size_t>(length), kObjectInfoFixedSize + kObjectInfoTextLimit));
    if (isam.ReadVData(kInfoDataFile, bytes.data(), bytes.size()) != kIsamOk) return false;
    record = DecodeObjectInfoRecord(bytes);
    return true;
}

TAisMessage Split(const TObjectInfoRecord& record)
{
    TAisMessage m;
    m.Time = record.ObjectId;
    const size_t newline = record.Text.find('\n');
    m.Header = record.Text.substr(0, newline);
    // Without a newline the whole note is the header and Text stays empty.
    if (newline != std::string::npos) m.Text = record.Text.substr(newline + 1);
    return m;
}

}  // namespace

uint32_t AisMessageHeaderMmsi(std::string_view header)
{
    if (header.size() <= kHeaderMmsiAt) return 0;
    uint64_t value = 0;
    for (size_t i = kHeaderMmsiAt; i < header.size() && std::isdigit(static_cast<unsigned char>(header[i])); ++i) {
        value = value * 10 + static_cast<uint64_t>(header[i] - '0');
        // Checked after each digit, so the 64-bit value cannot wrap however long the run of digits
        // is.
        if (value > UINT32_MAX) return 0;
    }
    return static_cast<uint32_t>(value);
}

std::string AisMessageTimeText(const std::tm& t)
{
    char text[32];
    // The remainders keep each field at two digits, which the fixed MMSI position depends on; a
    // tm_year of 124 prints as 24.
    std::snprintf(text, sizeof text, "%02d.%02d.%02d  %02d:%02d", t.tm_mday % 100, (t.tm_mon + 1) % 100,
                  t.tm_year % 100, t.tm_hour % 100, t.tm_min % 100);
    return text;
}

std::vector<TAisMessage> ListAisMessages(std::time_t now, bool allStations, uint32_t mmsi)
{
    std::vector<TAisMessage> list;
    // Capped so that the cast to the 32-bit key cannot overflow.
    const int64_t start = std::min<int64_t>(static_cast<int64_t>(now) + 1, INT32_MAX);
    uint8_t fixed[kObjectInfoFixedSize];
    IsamLibrary& isam = CtreeStd();
    for (bool found = ReadAtOrBefore(static_cast<int32_t>(start), fixed); found;
         found = isam.GetPrevious(kInfoKey, fixed, sizeof fixed) == kIsamOk) {
        TObjectInfoRecord record;
        // Ids fall along the walk, so the first one at or below the limit ends the messages; an
        // unreadable note ends the list too.
        if (!ReadCurrent(record) || record.ObjectId <= kAisMessageFirstId) break;
        // With now at 1700000000 the cutoff is 1697321600; a message of exactly that time stays.
        if (static_cast<int64_t>(record.ObjectId) < static_cast<int64_t>(now) - kAisMessageKeep) {
            isam.DeleteVRecord(kInfoDataFile);
            continue;
        }
        if (record.Sequence != 0) continue;
        TAisMessage m = Split(record);
        const uint32_t from = AisMessageHeaderMmsi(m.Header);
        // A header without a number gives 0 and must not match a requested MMSI of 0.
        if (allStations || (from != 0 && from == mmsi)) list.push_back(std::move(m));
    }
    return list;
}

bool ReadAisMessage(int32_t time, TAisMessage& message)
{
    uint8_t fixed[kObjectInfoFixedSize];
    auto key = ObjectSequenceKey(time, 0);
    IsamLibrary& isam = CtreeStd();
    if (isam.TransformKey(kInfoKey, key.data(), key.size()) != kIsamOk ||
        isam.GetEqual(kInfoKey, key.data(), key.size(), fixed, sizeof fixed) != kIsamOk)
        return false;
    TObjectInfoRecord record;
    if (!ReadCurrent(record)) return false;
    message = Split(record);
    return true;
}

bool StoreAisMessage(std::time_t now, std::string_view header, std::string_view text)
{
    // A time at or below the first id would end the walk in ListAisMessages, and a later one than
    // INT32_MAX does not fit the id.
    if (now <= kAisMessageFirstId || now > INT32_MAX) return false;
    // The note's head (i16 0, i32 the time, u16 sequence 0) and the text, without a terminator, as the
    // received messages are stored.
    std::string body = std::string(header) + "\n" + std::string(text);
    if (body.size() > kObjectInfoTextLimit) body.resize(kObjectInfoTextLimit);
    // The vector starts zeroed, so only the time has to be written into the head.
    std::vector<uint8_t> bytes(kObjectInfoFixedSize + body.size());
    byteorder::Put(std::span<uint8_t>(bytes), 2, static_cast<int32_t>(now));
    std::copy(body.begin(), body.end(), bytes.begin() + kObjectInfoFixedSize);
    return CtreeStd().AddVRecord(kInfoDataFile, bytes.data(), bytes.size()) == kIsamOk;
}
