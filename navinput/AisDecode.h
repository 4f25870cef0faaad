// AIS payload decoding: the 6-bit armoured payload of a VDM or VDO message turned into position
// reports, static and voyage data and safety messages, and the joining of multi-sentence messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "navinput/TargetTable.h"

inline constexpr size_t kAisPayloadSize = 200;  // at most 199 characters and the terminator
inline constexpr int kAisModeVdm = 1;           // reports of other stations
inline constexpr int kAisModeVdo = 2;           // reports of the own transponder

// The values a station sends for what it does not know.
inline constexpr uint16_t kAisCogNotAvailable = 3600;     // 0.1 degree
inline constexpr uint16_t kAisSogNotAvailable = 1023;     // 0.1 knot
inline constexpr uint16_t kAisHeadingNotAvailable = 511;  // degrees

// The payload of the last complete message, NUL-terminated.
extern char AisPayload[kAisPayloadSize];

// The fields of the last accepted message; the target table copies from it.
struct TAisDecodeBuffer {
    TAisDynamic Dynamic;
    TAisStatic Static;
};
extern TAisDecodeBuffer AisDecodeBuffer;

// The last received safety message text (what the message panel shows).
extern std::string AisSafetyText;

// The `count` bits of `value` whose highest is bit `top` (bit 0 least significant); bits that do
// not exist read as 0.
uint32_t ExtractBits(uint32_t value, uint32_t top, uint32_t count);

// 0..63 for an armoured character, -1 for a character that is not one.
int AisCharToSixBit(int character);

// The unsigned big-endian field of `width` bits (1..32) starting at bit `bit` (5 = most
// significant) of character `index`; bits beyond the payload read as 0.
uint32_t AisReadUInt(const char* payload, int index, int bit, int width);

// `count` 6-bit characters from that position into dst (which holds count + 1 bytes), ended by a
// NUL, with trailing blanks and '@' removed.
void AisReadText(const char* payload, char* dst, int index, int bit, int count);

// Converts the raw longitude and latitude fields held in AisDecodeBuffer's Lon and Lat (as read,
// unsigned) into signed 1/10000 minutes and map units. False, with the buffer's map position
// unchanged, for a position that is not available or (VDM) lies beyond the AIS range.
bool AisConvertPosition(int mode);

// Decodes AisPayload. `channel` is the sentence's channel letter, `port` the port it came from.
// Results: 0 nothing for the tick, 1 a new own position (VDO), 2 a target was updated, 3 a lost
// report.
int DecodeAisMessage(int mode, char channel, int port = 0);

// Stores and announces one received safety message whose text is in AisSafetyText.
void AddAisSafetyMessage(uint32_t sourceMmsi, uint32_t destinationMmsi, int messageType);

// The fragment fields of a framed VDM or VDO sentence (fields separated by blanks, an empty field
// read as "0"), read as "%*6s%d%d%d%1s  %s" would read them, with `payload` pointing into
// `fields`. False when one of them is missing or not a number.
struct TAisFragmentFields {
    int count = 0;
    int number = 0;
    int sequenceId = 0;
    char channel = 0;
    std::string_view payload;
};
bool ReadAisFragmentFields(std::string_view fields, TAisFragmentFields& out);

// Multi-sentence messages are joined per port, sentence (VDM or VDO) and sequence id. A fragment is
// taken only in order, from the same channel, with the same count; anything else drops the message
// being joined. Returns true when `payload` completed a message, which is then in AisPayload.
bool JoinAisFragment(int port, int mode, int count, int number, int sequenceId, char channel,
                     std::string_view payload);

// Start-up: no message is being joined.
void ResetAisFragments();
