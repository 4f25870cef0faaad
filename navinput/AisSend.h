// Sentences for the own AIS transponder: text and binary messages to one station (ABM) or to all
// (BBM), the own ship's voyage data (VSD) and the acknowledgement of an AIS alarm (ACK). Every
// sentence is complete (checksum, CR LF) and at most 82 characters long; the output thread's queue
// sends them to the transponder's port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kAisSendTextLimit = 150;
inline constexpr size_t kNmeaSentenceLimit = 82;  // characters, from the start character to CR LF
inline constexpr size_t kAisDestinationLimit = 20;

// The sequential message identifier of ABM and BBM sentences: 0..3, 0 at program start.
extern int32_t AisSequenceId;
// The identifier for the next message; AisSequenceId then moves on (3 is followed by 0).
int32_t TakeAisSequenceId();

// One AIS type code per item of the type list but its last ("---").
inline constexpr int kAisTypeCodeCount = 22;
extern const int kAisTypeCodes[kAisTypeCodeCount];

// Whether a typed key may enter the message: blanks and the characters of the 6-bit set ('!' .. '_'
// once turned to upper case), and the editing keys. `length` is the text's length; at the limit only
// the keys that shorten the text pass.
enum class TAisKey { Character, Backspace, Delete, Copy, Paste, Other };
bool AisKeyAccepted(TAisKey kind, char upperCased, size_t length);

// A typed or pasted text reduced to what a 6-bit message carries: lower case turned to upper case,
// line ends and tabs to blanks, every other character outside ' ' .. '_' (among them '`', '{' .. '~',
// controls and every byte from 0x80) dropped; at most 150 characters.
std::string AisSendableText(std::string_view text);

// The destination of the voyage data: upper case, only the 6-bit set without the characters that
// delimit sentences or fields ('!', '$', '*', ',', '\', '^'), at most 20 characters.
std::string AisSendableDestination(std::string_view text);

// The data characters of a text message: one armoured character per text character.
std::string ArmouredTextData(std::string_view text);
// The data characters of a binary message for the DAC of the own MMSI (its first three digits).
std::string ArmouredBinaryData(std::string_view text, int dac);
int DacOfMmsi(uint32_t mmsi);

struct TAisMessageRequest {
    bool broadcast = true;      // BBM to all stations, else ABM to `destination`
    bool binary = false;        // binary message (8/6), else text message
    bool safety = false;        // safety message ids (14/12)
    int channel = 0;            // 0 none, 1 A, 2 B, 3 both
    uint32_t destination = 0;   // MMSI of the addressed station
    uint32_t ownMmsi = 0;       // as the own transponder reports it: gives the DAC
    int sequenceId = 0;         // 0..3
    std::string text;           // already sendable (AisSendableText)
};
// The sentences of one message, each complete; empty when the message cannot be sent within the
// nine sentences a group may have. The planned split (48 characters, or 48 + the rest, or 42, 54 and
// the rest) is used wherever its sentences fit in 82 characters; otherwise each sentence takes as
// many data characters as fit.
std::vector<std::string> BuildAisMessageSentences(const TAisMessageRequest& request);

// The message id a request sends.
int AisMessageId(const TAisMessageRequest& request);

// The voyage data as the own-ship panel gives them.
struct TAisVoyageData {
    int typeCode = 0;
    double draught = 0.0;  // metres
    int persons = 0;
    std::string destination;
    int day = 0, month = 0, hour = 0, minute = 0;
    int navStatus = 0;
};
// "dd/mm  hh:mm" read by position (1-2, 4-5, 8-9, 11-12), each 0 when empty; a day above 31 is 31, a
// month above 12 is 12, an hour above 23 is 23:59 and a minute above 59 is 59.
void ReadAisEtaText(std::string_view text, TAisVoyageData& data);
std::string BuildVsdSentence(const TAisVoyageData& data);

std::string BuildAckSentence(int alarmId);
