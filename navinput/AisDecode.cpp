/*
 * Joins AIS sentences into one payload, decodes its bit fields and passes the result to the target
 * table. ReadAisFragmentFields splits a sentence, JoinAisFragment collects the parts and leaves a
 * complete message in AisPayload, and DecodeAisMessage reads that and picks a decoder by message
 * type. Reports of other stations go through AisDecodeBuffer and NavRecord to UpdateTargetTable,
 * while the own transponder's go straight into its own slot. These buffers are shared globals, so
 * a completed payload must be decoded before the next one is joined.
 */
#include "navinput/AisDecode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "navinput/ByteOrder.h"
#include "core/ProgramClock.h"
#include "navinput/NavInputHooks.h"
#include "navinput/NavRecord.h"
#include "navinput/ComPorts.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetGeometry.h"
#include "navinput/TargetUpdate.h"
#include "platform/isam/ctree.h"
#include "platform/os/Clock.h"

char AisPayload[kAisPayloadSize] = {};
TAisDecodeBuffer AisDecodeBuffer;
std::string AisSafetyText;

namespace {

// One byte of AisPayload is kept for the terminating NUL.
constexpr int kMaxPayloadChars = static_cast<int>(kAisPayloadSize) - 1;
// Positions count 1/10000 minutes, 600000 to the degree, so 180 degrees is 108000000.
constexpr int32_t kLonLimit = 180 * 600000;
constexpr int32_t kLatLimit = 90 * 600000;
// A range setting of this value or more switches the range test off.
constexpr int16_t kAllRanges = 9999;
constexpr int kInfoDataFile = 6;
constexpr size_t kInfoTextLimit = 4800;

// The armoured characters' 6-bit values; -1 for a character that is not one.
constexpr std::array<int8_t, 256> kSixBitValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    // '0' to 'W' give 0 to 39 and '`' to 'w' give 40 to 63; the characters between the two runs
    // stay -1.
    for (int c = '0'; c <= 'W'; ++c) values[static_cast<size_t>(c)] = static_cast<int8_t>(c - 48);
    for (int c = '`'; c <= 'w'; ++c) values[static_cast<size_t>(c)] = static_cast<int8_t>(c - 56);
    return values;
}();

// The payload as a big-endian bit string, read by message bit offsets. Bits beyond the payload
// read as 0.
class AisBits {
public:
    // False when the payload holds a character that is not armoured 6-bit data.
    bool Load(const char* payload, size_t length) {
        length_ = static_cast<int>(std::min<size_t>(length, kMaxPayloadChars));
        // Four characters fill three bytes; the bytes after the last one read as 0.
        const auto six = [&](int i) { return kSixBitValues[static_cast<unsigned char>(payload[i])]; };
        int bytes = 0;
        for (int i = 0; i < length_; i += 4) {
            // Characters past the end count as 0 bits.
            const int v0 = six(i);
            const int v1 = i + 1 < length_ ? six(i + 1) : 0;
            const int v2 = i + 2 < length_ ? six(i + 2) : 0;
            const int v3 = i + 3 < length_ ? six(i + 3) : 0;
            // An invalid character is -1, with all bits set, so one of them makes the whole OR
            // negative.
            if ((v0 | v1 | v2 | v3) < 0) {
                return false;
            }
            const uint32_t group = static_cast<uint32_t>(v0 << 18 | v1 << 12 | v2 << 6 | v3);
            // The first character lands in the top six bits: "1000" gives the bytes 04 00 00, and
            // UInt(0, 6) reads 1 back.
            bytes_[bytes++] = static_cast<uint8_t>(group >> 16);
            bytes_[bytes++] = static_cast<uint8_t>(group >> 8);
            bytes_[bytes++] = static_cast<uint8_t>(group);
        }
        // UInt copies eight bytes at a time, so a field that starts in the last data byte reads on
        // into this padding.
        std::memset(bytes_.data() + bytes, 0, kPadding);
        return true;
    }

    int Length() const { return length_; }
    int BitLength() const { return length_ * 6; }

    uint32_t UInt(int start, int width) const {
        if (start < 0 || width <= 0 || start >= BitLength()) {
            return 0;
        }
        // Eight bytes from the field's first byte hold all of it (at most 32 bits from any bit).
        uint64_t word = 0;
        std::memcpy(&word, bytes_.data() + static_cast<size_t>(start) / 8, sizeof word);
        if constexpr (std::endian::native == std::endian::little) {
            // The payload's first byte must be the most significant one for the shifts below.
            word = __builtin_bswap64(word);
        }
        // The left shift drops the bits before the field, the right shift those after it. For bit
        // 61 and width 28, the copy starts at byte 7 and is shifted left by 5, then right by 36.
        word <<= static_cast<unsigned>(start) % 8;
        return static_cast<uint32_t>(word >> (64 - std::min(width, 32)));
    }

    // Two's complement over the field's own width.
    int32_t Int(int start, int width) const {
        // Flipping the sign bit and subtracting it extends the sign. With width 8, raw 255 becomes
        // 127 - 128 = -1 and raw 128 becomes 0 - 128 = -128. The width must be at least 1.
        const uint32_t raw = UInt(start, width);
        const uint32_t sign = 1u << (width - 1);
        return static_cast<int32_t>(raw ^ sign) - static_cast<int32_t>(sign);
    }

    // `count` text characters into dst[0..count], trailing blanks and '@' removed.
    void Text(int start, int count, char* dst) const {
        for (int i = 0; i < count; ++i) {
            const uint32_t v = UInt(start + 6 * i, 6);
            // Values below 32 stand for '@', 'A' to 'Z' and the signs after them, so 1 becomes
            // 'A'; from 32 on the value is the ASCII code itself, so 48 is '0'.
            dst[i] = static_cast<char>(v < 32 ? v + 64 : v);
        }
        int end = count;
        // Bits past the payload read as 0, which is '@', so the missing end of a shortened text is
        // removed here as well.
        while (end > 0 && (dst[end - 1] == ' ' || dst[end - 1] == '@')) {
            --end;
        }
        dst[end] = '\0';
    }

private:
    static constexpr size_t kPadding = 8;
    // Not cleared: Load writes every byte a read can reach.
    std::array<uint8_t, (kMaxPayloadChars + 3) / 4 * 3 + kPadding> bytes_;
    int length_ = 0;
};

// Copies at most N - 1 characters and zeroes the rest, so the field is terminated and keeps
// nothing of a longer text it held before.
template <size_t N>
void CopyText(char (&dst)[N], const char* src) {
    const size_t length = strnlen(src, N - 1);
    std::memcpy(dst, src, length);
    std::memset(dst + length, 0, N - length);
}

uint32_t OwnMmsi() { return static_cast<uint32_t>(SetupImage.Params.Mmsi); }

// Another station's report is dropped for either failure. The own ship's is still used for its
// other fields, and the range test does not apply to it.
enum class PositionOutcome { Accepted, NotAvailable, OutOfRange };

// A position in signed 1/10000 minutes. 181 and 91 degrees say "not available"; like anything else
// off the earth they give no position.
PositionOutcome ConvertPosition(int mode, int32_t lon, int32_t lat, TAisDynamic& d) {
    // 181 degrees is 108600000 and 91 degrees is 54600000, both just outside these limits.
    if (lon < -kLonLimit || lon > kLonLimit || lat < -kLatLimit || lat > kLatLimit) {
        return PositionOutcome::NotAvailable;
    }
    const long double lonDeg = lon / 600000.0L;
    const long double latDeg = lat / 600000.0L;
    const GeoPoint map{deg2nrm(static_cast<double>(lonDeg)), deg2nrm(static_cast<double>(latDeg))};
    if (mode == kAisModeVdm) {
        const int16_t range = SetupImage.Params.AisRange;
        if (range < kAllRanges && TargetBeyondRange(OwnShipPos, map, range)) {
            return PositionOutcome::OutOfRange;
        }
    }
    // `d` is changed only after both tests, so a caller's copy keeps its earlier position when
    // this one is refused.
    d.Lon = lon;
    d.Lat = lat;
    d.MapLon = map.x;
    d.MapLat = map.y;
    if (mode == kAisModeVdo && PositionSourcePort == -1) {
        NavRecord.Longitude = static_cast<double>(lonDeg);
        NavRecord.Latitude = static_cast<double>(latDeg);
    }
    return PositionOutcome::Accepted;
}

// Twelve bits can hold up to 4095. Values above the "not available" mark become that mark, so
// later code has one value to test for.
uint16_t CheckedCog(uint32_t cog) { return static_cast<uint16_t>(cog > kAisCogNotAvailable ? kAisCogNotAvailable : cog); }
uint16_t CheckedHeading(uint32_t heading) {
    return static_cast<uint16_t>(heading >= 360 ? kAisHeadingNotAvailable : heading);
}

void SetTargetName(const char* name) {
    std::memset(NavRecord.TargetName, 0, sizeof NavRecord.TargetName);
    std::memcpy(NavRecord.TargetName, name, strnlen(name, sizeof NavRecord.TargetName - 1));
}

// The decoders store their record in AisDecodeBuffer, and the static ones also set TargetName,
// before they call this. The result of UpdateTargetTable becomes the result of the decoder.
int HandOver(int port, uint32_t mmsi, int kind) {
    NavRecord.TargetNumber = static_cast<int32_t>(mmsi);
    NavRecord.TargetStatus = tsTracked;
    return UpdateTargetTable(port, kind);
}

// Minimum lengths in bits: a message cut short would put a vessel at 0 N 0 E or lose its name.
constexpr int kPositionReportBits = 168;
constexpr int kStaticVoyageBits = 420;  // 424 by the standard; many stations leave the last 4 off
// The name starts at bit 40 and takes 20 characters of 6 bits, which ends at bit 160.
constexpr int kStaticPartABits = 160;
constexpr int kStaticPartBBits = 162;
// The two safety minimums are also the bit offsets where the message text starts.
constexpr int kAddressedSafetyBits = 72;
constexpr int kBroadcastSafetyBits = 40;

int DecodePositionReport(const AisBits& bits, int mode, char channel, int port) {
    if (bits.BitLength() < kPositionReportBits) {
        return 0;
    }
    const uint32_t mmsi = bits.UInt(8, 30);
    // The own ship is taken from VDO sentences alone: its MMSI in a VDM is ignored, and so is a
    // foreign MMSI in a VDO.
    if (mmsi == 0 || (mode == kAisModeVdm && mmsi == OwnMmsi()) || (mode == kAisModeVdo && mmsi != OwnMmsi())) {
        return 0;
    }
    // A report without a position keeps the last one: the buffer's for another station, the own
    // transponder's for the own ship.
    TAisDynamic d = mode == kAisModeVdm ? AisDecodeBuffer.Dynamic : TargetTable[kOwnTransponderSlot].AisDynamic;
    const PositionOutcome position = ConvertPosition(mode, bits.Int(61, 28), bits.Int(89, 27), d);
    // The own ship's report goes on without a position, since its heading may still be needed.
    if (mode == kAisModeVdm && position != PositionOutcome::Accepted) {
        return 0;
    }
    d.Mmsi = mmsi;
    d.NavStatus = static_cast<uint8_t>(bits.UInt(38, 4));
    d.Rot = static_cast<int8_t>(bits.Int(42, 8));
    d.Sog = static_cast<uint16_t>(bits.UInt(50, 10));
    d.PosAccuracy = static_cast<uint8_t>(bits.UInt(60, 1));
    d.Cog = CheckedCog(bits.UInt(116, 12));
    d.Heading = CheckedHeading(bits.UInt(128, 9));
    d.TimeStamp = static_cast<uint8_t>(bits.UInt(137, 6));
    d.Channel = channel;
    // Stored only now, so a refused report leaves the buffer with the last accepted one.
    AisDecodeBuffer.Dynamic = d;

    if (mode == kAisModeVdm) {
        return HandOver(port, mmsi, tkAis);
    }
    TargetTable[kOwnTransponderSlot].AisDynamic = d;
    // The transponder's heading is used only while HdtSeen is not set, and the "not available"
    // value, being 360 or more, is left out.
    if (!HdtSeen && d.Heading < 360) {
        NavRecord.Heading = d.Heading;
        NavRecord.HeadingValid = 20;
        OwnHeading = d.Heading;
        if (TheNavInputHooks.setDeadReckoningCourse) {
            TheNavInputHooks.setDeadReckoningCourse(d.Heading);
        }
    }
    // The transponder's position stands in for a GPS only while no GPS talker is known, and a
    // report without a position does not move the ship.
    if (PositionSourcePort == -1 && position == PositionOutcome::Accepted) {
        // Course and speed come in tenths: 1234 becomes 123.4 degrees. The "not available" values
        // become 0.
        NavRecord.Cog = d.Cog < kAisCogNotAvailable ? d.Cog * 0.1f : 0.0f;
        NavRecord.Sog = d.Sog < kAisSogNotAvailable ? d.Sog * 0.1f : 0.0f;
        return 1;
    }
    return 0;
}

// Class B reports carry no navigational status or rate of turn, so their fields lie at other
// offsets than in types 1 to 3: the longitude starts at bit 57, not 61.
int DecodeClassBPosition(const AisBits& bits, char channel, int port) {
    if (bits.BitLength() < kPositionReportBits) {
        return 0;
    }
    const uint32_t mmsi = bits.UInt(8, 30);
    if (mmsi == 0 || mmsi == OwnMmsi()) {
        return 0;
    }
    TAisDynamic d = AisDecodeBuffer.Dynamic;
    if (ConvertPosition(kAisModeVdm, bits.Int(57, 28), bits.Int(85, 27), d) != PositionOutcome::Accepted) {
        return 0;
    }
    d.Mmsi = mmsi;
    d.Sog = static_cast<uint16_t>(bits.UInt(46, 10));
    d.PosAccuracy = static_cast<uint8_t>(bits.UInt(56, 1));
    d.Cog = CheckedCog(bits.UInt(112, 12));
    d.Heading = CheckedHeading(bits.UInt(124, 9));
    d.TimeStamp = static_cast<uint8_t>(bits.UInt(133, 6));
    // `d` began as a copy of the last decoded report, so the two fields this type lacks must be
    // set here or another ship's values would stay in them.
    d.Rot = -128;
    d.NavStatus = 9;
    d.Channel = channel;
    AisDecodeBuffer.Dynamic = d;
    return HandOver(port, mmsi, tkAis);
}

int DecodeStaticVoyage(const AisBits& bits, int mode, int port) {
    if (bits.BitLength() < kStaticVoyageBits) {
        return 0;
    }
    const uint32_t mmsi = bits.UInt(8, 30);
    if (mmsi == 0 || (mode == kAisModeVdm && mmsi == OwnMmsi()) || (mode == kAisModeVdo && mmsi != OwnMmsi())) {
        return 0;
    }
    TAisStatic s = AisDecodeBuffer.Static;  // keeps TimeRecorded
    // Room for the longest text, 20 characters, and its NUL.
    char text[21];
    s.Mmsi = mmsi;
    s.Imo = bits.UInt(40, 30);
    bits.Text(70, 7, text);
    CopyText(s.CallSign, text);
    bits.Text(112, 20, text);
    CopyText(s.Name, text);
    s.ShipType = static_cast<uint8_t>(bits.UInt(232, 8));
    s.ToBow = static_cast<uint16_t>(bits.UInt(240, 9));
    s.ToStern = static_cast<uint16_t>(bits.UInt(249, 9));
    s.ToPort = static_cast<uint8_t>(bits.UInt(258, 6));
    s.ToStarboard = static_cast<uint8_t>(bits.UInt(264, 6));
    s.Epfd = static_cast<uint8_t>(bits.UInt(270, 4));
    s.EtaMonth = static_cast<uint8_t>(bits.UInt(274, 4));
    s.EtaDay = static_cast<uint8_t>(bits.UInt(278, 5));
    s.EtaHour = static_cast<uint8_t>(bits.UInt(283, 5));
    s.EtaMinute = static_cast<uint8_t>(bits.UInt(288, 6));
    s.Draught = static_cast<uint8_t>(bits.UInt(294, 8));
    bits.Text(302, 20, text);
    CopyText(s.Destination, text);
    // In a message of just 420 bits this bit lies past the end and reads as 0.
    s.Dte = static_cast<uint8_t>(bits.UInt(422, 1));
    AisDecodeBuffer.Static = s;

    if (mode == kAisModeVdm) {
        SetTargetName(s.Name);
        return HandOver(port, mmsi, tkAisStatic);
    }
    // The own ship's data is written into its slot directly, without UpdateTargetTable; the 0
    // returned reports no target update.
    TTargetRecord& own = TargetTable[kOwnTransponderSlot];
    own.AisStatic = s;
    CopyText(own.Name, s.Name);
    if (SelectedTarget == kOwnTransponderSlot && TheNavInputHooks.selectedTargetChanged) {
        TheNavInputHooks.selectedTargetChanged();
    }
    return 0;
}

// A class B station sends its static data in two parts, the name in part 0 and the type, call sign
// and dimensions in the other. Each part is handed over by itself, without waiting for its
// partner.
int DecodeClassBStatic(const AisBits& bits, int port) {
    const uint32_t mmsi = bits.UInt(8, 30);
    if (mmsi == 0 || mmsi == OwnMmsi()) {
        return 0;
    }
    const uint32_t part = bits.UInt(38, 2);
    // A payload too short to hold the part number reads it as 0 and then fails the 160-bit test.
    if (bits.BitLength() < (part == 0 ? kStaticPartABits : kStaticPartBBits)) {
        return 0;
    }
    TAisStatic s;
    s.Mmsi = mmsi;
    s.Draught = 255;  // class B stations transmit no draught
    char text[21];
    if (part == 0) {
        bits.Text(40, 20, text);
        CopyText(s.Name, text);
        SetTargetName(s.Name);
        // The Imo field tells the two parts apart here: 1 for the part with the name, 2 for the
        // other.
        s.Imo = 1;
    } else {
        s.ShipType = static_cast<uint8_t>(bits.UInt(40, 8));
        bits.Text(48, 7, text);
        // The seven characters at bit 48 and the 12 added ones make at most 19.
        std::string destination = std::string(text) + " AiS class B";
        CopyText(s.Destination, destination.c_str());
        bits.Text(90, 7, text);
        CopyText(s.CallSign, text);
        s.ToBow = static_cast<uint16_t>(bits.UInt(132, 9));
        s.ToStern = static_cast<uint16_t>(bits.UInt(141, 9));
        s.ToPort = static_cast<uint8_t>(bits.UInt(150, 6));
        s.ToStarboard = static_cast<uint8_t>(bits.UInt(156, 6));
        SetTargetName("");
        s.Imo = 2;
    }
    AisDecodeBuffer.Static = s;
    return HandOver(port, mmsi, tkAisStatic);
}

int DecodeSafetyMessage(const AisBits& bits, int type) {
    const int minimum = type == 12 ? kAddressedSafetyBits : kBroadcastSafetyBits;
    if (bits.BitLength() < minimum) {
        return 0;
    }
    const uint32_t source = bits.UInt(8, 30);
    if (source == 0 || source == OwnMmsi()) {
        return 0;
    }
    uint32_t destination = 0;
    int start = kBroadcastSafetyBits;
    if (type == 12) {
        destination = bits.UInt(40, 30);
        start = kAddressedSafetyBits;
    }
    // Whole characters only: the fill bits at the end are no character.
    const int count = std::max(0, (bits.BitLength() - start) / 6);
    // Each character takes six bits of the payload, so the count stays below the payload's own
    // length and the text fits with its NUL. A broadcast of 168 bits holds (168 - 40) / 6 = 21
    // characters, with 2 bits left over.
    char text[kAisPayloadSize];
    bits.Text(start, count, text);
    // Must be set before the call below, which takes the text from this global.
    AisSafetyText = text;
    AddAisSafetyMessage(source, destination, type);
    return 0;
}

// Multi-sentence messages being joined, per port and sequence id.
constexpr int kFragmentPorts = 13;
// A sequence id is a single digit, 0 to 9.
constexpr int kSequenceIds = 10;

// One message in progress. `next` is the number of the sentence that must follow, and `count` and
// `channel` must stay the same through all its sentences.
struct FragmentJoin {
    bool active = false;
    int count = 0;
    int next = 0;
    char channel = 0;
    int length = 0;
    char text[kAisPayloadSize] = {};
};

// [mode - 1][port][sequence id]
std::array<std::array<std::array<FragmentJoin, kSequenceIds>, kFragmentPorts>, 2> Joins;

// The length must not exceed kMaxPayloadChars, or the NUL would fall outside AisPayload;
// JoinAisFragment checks this before both of its calls.
void CompletePayload(const char* text, size_t length) {
    std::memcpy(AisPayload, text, length);
    AisPayload[length] = '\0';
}

}  // namespace

// Takes `count` bits downwards from bit `top`, with bit 0 the lowest. ExtractBits(0xB4, 5, 3)
// shifts right by 3 to get 22, and the mask 7 leaves 6. A field that would reach below bit 0 gives
// 0.
uint32_t ExtractBits(uint32_t value, uint32_t top, uint32_t count) {
    if (count == 0 || top > 31 || count > top + 1) {
        return 0;
    }
    const uint32_t shifted = value >> (top + 1 - count);
    // Shifting 1u by 32 is undefined, so a full-width field skips the mask.
    return count >= 32 ? shifted : shifted & ((1u << count) - 1);
}

int AisCharToSixBit(int character) {
    return character >= 0 && character < 256 ? kSixBitValues[static_cast<size_t>(character)] : -1;
}

uint32_t AisReadUInt(const char* payload, int index, int bit, int width) {
    if (index < 0 || bit < 0 || bit > 5 || width < 1 || width > 32) {
        return 0;
    }
    AisBits bits;
    bits.Load(payload, strnlen(payload, kMaxPayloadChars));
    // `bit` counts from the character's lowest bit, 0, to its highest, 5, while the bit string
    // counts from the top. Character 6 with bit 1 is therefore offset 36 + 5 - 1 = 40.
    return bits.UInt(index * 6 + 5 - bit, width);
}

void AisReadText(const char* payload, char* dst, int index, int bit, int count) {
    if (count < 0 || index < 0 || bit < 0 || bit > 5) {
        if (count >= 0) {
            // With a negative count nothing is written to dst; any other bad argument gives an
            // empty text.
            dst[0] = '\0';
        }
        return;
    }
    AisBits bits;
    bits.Load(payload, strnlen(payload, kMaxPayloadChars));
    bits.Text(index * 6 + 5 - bit, count, dst);
}

// Converts the raw 28-bit longitude and 27-bit latitude held in AisDecodeBuffer.Dynamic in place.
// Works on a copy, so the buffer is unchanged when the result is false.
bool AisConvertPosition(int mode) {
    TAisDynamic& d = AisDecodeBuffer.Dynamic;
    auto signExtend = [](int32_t raw, int width) {
        const uint32_t bits = static_cast<uint32_t>(raw) & ((1u << width) - 1);
        const uint32_t sign = 1u << (width - 1);
        return static_cast<int32_t>(bits ^ sign) - static_cast<int32_t>(sign);
    };
    TAisDynamic converted = d;
    if (ConvertPosition(mode, signExtend(d.Lon, 28), signExtend(d.Lat, 27), converted) != PositionOutcome::Accepted) {
        return false;
    }
    d = converted;
    return true;
}

int DecodeAisMessage(int mode, char channel, int port) {
    if (mode != kAisModeVdm && mode != kAisModeVdo) {
        return 0;
    }
    AisBits bits;
    if (!bits.Load(AisPayload, strnlen(AisPayload, kMaxPayloadChars)) || bits.Length() == 0) {
        return 0;  // a corrupted payload says nothing reliable
    }
    const uint32_t type = bits.UInt(0, 6);
    switch (type) {
        case 1:
        case 2:
        case 3:
            return DecodePositionReport(bits, mode, channel, port);
        case 5:
            return DecodeStaticVoyage(bits, mode, port);
        default:
            break;
    }
    // From the own transponder only types 1, 2, 3 and 5 are decoded; the types below are for other
    // stations.
    if (mode != kAisModeVdm) {
        return 0;
    }
    switch (type) {
        case 12:
        case 14:
            return DecodeSafetyMessage(bits, static_cast<int>(type));
        case 18:
            return DecodeClassBPosition(bits, channel, port);
        case 24:
            return DecodeClassBStatic(bits, port);
        default:
            return 0;
    }
}

void AddAisSafetyMessage(uint32_t sourceMmsi, uint32_t destinationMmsi, int messageType) {
    if (messageType == 12 && destinationMmsi != OwnMmsi()) {
        return;  // addressed to another station
    }
    // A fixed date and time form keeps the MMSI at the 18th character, where the message list reads it.
    const std::tm t = CurrentClock().LocalTimeOf(NowSeconds);
    char header[64];
    // Date, time and the blanks take 8 + 2 + 5 + 2 = 17 characters, which puts the MMSI at the
    // 18th. The remainders by 100 hold each number to two digits.
    std::snprintf(header, sizeof header, "%02d.%02d.%02d  %02d:%02d  %u  %s", t.tm_mday % 100, (t.tm_mon + 1) % 100,
                  t.tm_year % 100, t.tm_hour % 100, t.tm_min % 100, sourceMmsi,
                  messageType == 12 ? "Ad.Safe" : "Bd.Safe");

    // The message selects its sender. A sender that has no slot in the table selects the own
    // transponder's slot instead, switched to the own ship view.
    const int sender = FindAisTargetSlot(sourceMmsi);
    SelectedTarget = sender >= 0 ? sender : kOwnTransponderSlot;
    if (SelectedTarget == kOwnTransponderSlot) {
        TargetTable[kOwnTransponderSlot].Kind = tkOwnShipView;
    }

    // The message file's record: i16 0, i32 object id (the time), u16 sequence 0, then the text.
    std::string text = std::string(header) + "\n" + AisSafetyText;
    text.resize(std::min(text.size(), kInfoTextLimit));
    // The vector starts zeroed, so of the 8-byte head only the time at offset 2 has to be written.
    std::vector<uint8_t> record(8 + text.size());
    byteorder::Put(std::span<uint8_t>(record), 2, static_cast<int32_t>(NowSeconds));
    std::memcpy(record.data() + 8, text.data(), text.size());
    CtreeStd().AddVRecord(kInfoDataFile, record.data(), record.size());  // a second one within the second is refused

    if (TheNavInputHooks.safetyMessage) {
        // The hook gets the full text, not the one cut for the file.
        TheNavInputHooks.safetyMessage(header, AisSafetyText, SetupImage.Params.AisMessages != 0);
    }
}

namespace {

// Characters that end a field: the blanks of the scan formats and the NUL.
constexpr std::array<bool, 256> kFieldEnds = [] {
    std::array<bool, 256> ends{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r', '\0'}) ends[c] = true;
    return ends;
}();

bool EndsField(char c) { return kFieldEnds[static_cast<unsigned char>(c)]; }

void SkipBlanks(std::string_view text, size_t& at) {
    // NUL counts as a field end but is not skipped: it ends the text, and nothing after it is
    // read.
    while (at < text.size() && text[at] != '\0' && EndsField(text[at])) {
        ++at;
    }
}

// A run of non-blank characters (at most `width`) from `at`, past the blanks before it.
std::string_view NextWord(std::string_view text, size_t& at, size_t width = std::string_view::npos) {
    SkipBlanks(text, at);
    const size_t from = at;
    // The width is limited to what is left before it is added, so the default npos cannot overflow
    // the sum.
    const size_t end = from + std::min(width, text.size() - from);
    while (at < end && !EndsField(text[at])) {
        ++at;
    }
    return text.substr(from, at - from);
}

// A decimal number with an optional sign at `at`, past the blanks before it; false for none or
// one outside the int range.
bool NextInt(std::string_view text, size_t& at, int& value) {
    SkipBlanks(text, at);
    size_t end = at;
    const bool negative = end < text.size() && text[end] == '-';
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    const size_t digits = end;
    int64_t parsed = 0;
    for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end) {
        parsed = parsed * 10 + (text[end] - '0');
        // Stops long before int64_t could overflow. The extra 1 lets -2147483648 through; the same
        // digits without a minus are refused after the loop.
        if (parsed > int64_t{INT32_MAX} + 1) {
            return false;
        }
    }
    if (end == digits || (!negative && parsed > INT32_MAX)) {
        return false;
    }
    value = static_cast<int>(negative ? -parsed : parsed);
    at = end;
    return true;
}

}  // namespace

// Takes head, count, number, sequence id, channel and payload, separated by blanks, as in "!AIVDM
// 2 1 3 B payload"; a comma does not end a field here. `out` is written only on success, and its
// payload is a view into `fields`, valid as long as that text lives.
bool ReadAisFragmentFields(std::string_view fields, TAisFragmentFields& out) {
    size_t at = 0;
    if (NextWord(fields, at, 6).empty()) {
        return false;  // the head
    }
    TAisFragmentFields f;
    if (!NextInt(fields, at, f.count) || !NextInt(fields, at, f.number) || !NextInt(fields, at, f.sequenceId)) {
        return false;
    }
    const std::string_view channel = NextWord(fields, at, 1);
    if (channel.empty()) {
        return false;
    }
    f.channel = channel[0];
    f.payload = NextWord(fields, at);
    if (f.payload.empty()) {
        return false;
    }
    out = f;
    return true;
}

// Returns true when AisPayload holds a complete message; false means either that more sentences
// are awaited or that this one was refused. The range checks come first because mode, port and
// sequence id index Joins.
bool JoinAisFragment(int port, int mode, int count, int number, int sequenceId, char channel,
                     std::string_view payload) {
    if (port < 0 || port >= kFragmentPorts || (mode != kAisModeVdm && mode != kAisModeVdo) || count < 1 ||
        count > 9 || number < 1 || number > count) {
        return false;
    }
    if (payload.size() > static_cast<size_t>(kMaxPayloadChars)) {
        payload = {};  // cannot be a payload; it spoils the message it belongs to
    }
    if (count == 1) {
        if (payload.empty()) {
            return false;
        }
        CompletePayload(payload.data(), payload.size());
        return true;
    }
    if (sequenceId < 0 || sequenceId >= kSequenceIds) {
        return false;
    }
    FragmentJoin& join = Joins[mode - 1][port][sequenceId];
    if (number == 1) {
        // A first sentence drops whatever was collected under this id, so an unfinished message
        // cannot mix with a new one.
        join = FragmentJoin{};
        if (payload.empty()) {
            return false;
        }
        join.active = true;
        join.count = count;
        join.next = 2;
        join.channel = channel;
        std::memcpy(join.text, payload.data(), payload.size());
        join.length = static_cast<int>(payload.size());
        return false;
    }
    // Out of order, a gap, another channel or count, or too long: the message is lost.
    if (!join.active || join.count != count || join.next != number || join.channel != channel || payload.empty() ||
        join.length + payload.size() > static_cast<size_t>(kMaxPayloadChars)) {
        // Closing the join makes the remaining sentences of the lost message fail too, until a new
        // first one arrives.
        join.active = false;
        return false;
    }
    std::memcpy(join.text + join.length, payload.data(), payload.size());
    // A first sentence of 60 characters and a second of 11 give 71 characters, or 426 bits, enough
    // for a static and voyage message.
    join.length += static_cast<int>(payload.size());
    join.next += 1;
    if (number < count) {
        return false;
    }
    // Closed before the result is given, so a repeated last sentence does not complete the message
    // twice.
    join.active = false;
    CompletePayload(join.text, static_cast<size_t>(join.length));
    return true;
}

// Forgets the half-joined messages of both modes on all ports. A payload already completed in
// AisPayload is not touched.
void ResetAisFragments() {
    for (auto& mode : Joins) {
        for (auto& port : mode) {
            for (auto& join : port) {
                join = FragmentJoin{};
            }
        }
    }
}
