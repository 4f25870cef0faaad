/*
 * Turns user input into finished sentences for the AIS transponder. Message text, already reduced
 * by AisSendableText, is packed into armoured six-bit characters, divided into pieces, and wrapped
 * by Part and Sentence, which adds the checksum last. BuildAisMessageSentences tries a fixed
 * division first and measures the finished sentences before it falls back to a computed one. The
 * only state that changes between calls is AisSequenceId, which is not locked; the caller takes an
 * identifier once per message and puts it in the request.
 */
#include "navinput/AisSend.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "navinput/NmeaOutput.h"

int32_t AisSequenceId = 0;

int32_t TakeAisSequenceId()
{
    // A value outside 0..3 counts as 0, so 7 returns 0 and leaves 1, while 3 returns 3 and leaves
    // 0.
    const int32_t id = AisSequenceId >= 0 && AisSequenceId <= 3 ? AisSequenceId : 0;
    AisSequenceId = id == 3 ? 0 : id + 1;
    return id;
}

const int kAisTypeCodes[kAisTypeCodeCount] = {20, 30, 31, 32, 33, 34, 35, 36, 37, 40, 50,
                                              51, 52, 53, 54, 55, 58, 59, 60, 70, 80, 90};

namespace {

constexpr int kMaxSentences = 9;  // the sentence count is one digit

// Values 0..39 become '0'..'W' and 40..63 become '`'..'w'; the characters between the two runs are
// not used. The argument must be within 0..63.
char Armour(int v) { return static_cast<char>(v < 40 ? v + 48 : v + 56); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// These are exactly 64 characters. Lower-case letters lie above the range, so callers apply Upper
// first.
bool InSixBitSet(char c) { return c >= ' ' && c <= '_'; }

std::string Sentence(const char* format, auto... args)
{
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    std::string s = text;
    // The checksum covers the finished text, so it has to come after the formatting.
    AppendNmeaChecksum(s);
    return s;
}

// Only the first sentence carries the channel, the message id and, for ABM, the destination. Later
// ones leave those fields empty but keep their commas, so the data stays in the same field; they
// therefore have more room for data.
std::string Part(const TAisMessageRequest& r, int total, int number, std::string_view data, int fill)
{
    const std::string d(data);
    const int id = AisMessageId(r);
    if (r.broadcast) {
        if (number == 1)
            return Sentence("!AIBBM,%d,1,%d,%d,%d,%s,%d", total, r.sequenceId, r.channel, id, d.c_str(), fill);
        return Sentence("!AIBBM,%d,%d,%d,,,%s,%d", total, number, r.sequenceId, d.c_str(), fill);
    }
    if (number == 1)
        return Sentence("!AIABM,%d,1,%d,%u,%d,%d,%s,%d", total, r.sequenceId, r.destination, r.channel, id, d.c_str(),
                        fill);
    return Sentence("!AIABM,%d,%d,%d,,,,%s,%d", total, number, r.sequenceId, d.c_str(), fill);
}

std::vector<std::string> Assemble(const TAisMessageRequest& r, const std::string& data, const std::vector<size_t>& sizes)
{
    const int total = static_cast<int>(sizes.size());
    const int lastFill = r.binary ? 2 : 0;  // a binary message ends in two padding bits
    std::vector<std::string> out;
    size_t at = 0;
    for (int i = 0; i < total; ++i) {
        // Only the last sentence reports padding bits; the earlier ones are filled with whole
        // six-bit characters.
        out.push_back(Part(r, total, i + 1, std::string_view(data).substr(at, sizes[i]), i + 1 == total ? lastFill : 0));
        at += sizes[i];
    }
    return out;
}

bool AllFit(const std::vector<std::string>& sentences)
{
    return std::all_of(sentences.begin(), sentences.end(),
                       [](const std::string& s) { return s.size() <= kNmeaSentenceLimit; });
}

}  // namespace

bool AisKeyAccepted(TAisKey kind, char c, size_t length)
{
    switch (kind) {
        case TAisKey::Backspace:
        case TAisKey::Delete:
        case TAisKey::Copy:
            return true;  // the user can always shorten or copy the text
        case TAisKey::Paste:
            // Only the room is tested here, not the pasted content.
            return length < kAisSendTextLimit;
        case TAisKey::Character:
            return length < kAisSendTextLimit && InSixBitSet(c);
        case TAisKey::Other:
            break;
    }
    return false;
}

std::string AisSendableText(std::string_view text)
{
    std::string out;
    char previous = 0;
    for (char c : text) {
        if (out.size() >= kAisSendTextLimit) break;
        const bool lineEndPair = previous == '\r' && c == '\n';
        // Remembers the raw character before it is changed, otherwise the CR of a pair would
        // already be a blank. "A\r\nb" gives "A B".
        previous = c;
        if (lineEndPair) continue;  // CR LF is one line end, one blank
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        c = Upper(c);
        if (InSixBitSet(c)) out += c;
    }
    return out;
}

std::string AisSendableDestination(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (out.size() >= kAisDestinationLimit) break;
        c = Upper(c);
        if (!InSixBitSet(c)) continue;
        if (c == '!' || c == '$' || c == '*' || c == ',' || c == '\\' || c == '^') continue;
        out += c;
    }
    return out;
}

std::string ArmouredTextData(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        const int c = static_cast<unsigned char>(ch);
        // 'A' (65) becomes 1 and is sent as '1'; a blank (32) stays 32 and is sent as 'P'. The
        // mask keeps Armour's argument in range for any byte.
        out += Armour((c >= 64 ? c - 64 : c) & 63);
    }
    return out;
}

int DacOfMmsi(uint32_t mmsi)
{
    // Leading zeros are not part of the number, so they do not count among the three digits. A
    // shorter number is used whole, and 0 gives 0.
    const std::string digits = std::to_string(mmsi);
    return std::stoi(digits.substr(0, 3));
}

std::string ArmouredBinaryData(std::string_view text, int dac)
{
    std::vector<bool> bits;
    // Appends the highest bit first, the order in which the loop below regroups them.
    auto put = [&bits](unsigned value, int width) {
        for (int b = width - 1; b >= 0; --b) bits.push_back(((value >> b) & 1u) != 0);
    };
    put(0b011010, 6);
    put((static_cast<unsigned>(dac) >> 4) & 63u, 6);
    put(static_cast<unsigned>(dac) & 63u, 6);
    put(0, 6);
    put(0b1010, 4);
    for (char c : text) put(static_cast<unsigned char>(c) & 63u, 6);
    // The 28 bits ahead of the text and six per character leave a remainder of four, so two more
    // bits complete the last group. A text of n characters thus yields n + 5 data characters, 155
    // for the longest text.
    put(0, 2);
    std::string out;
    for (size_t i = 0; i + 6 <= bits.size(); i += 6) {
        int v = 0;
        for (size_t b = 0; b < 6; ++b) v = v << 1 | (bits[i + b] ? 1 : 0);
        out += Armour(v);
    }
    return out;
}

int AisMessageId(const TAisMessageRequest& r)
{
    if (r.broadcast) return r.safety ? 14 : 8;
    return r.safety ? 12 : 6;
}

std::vector<std::string> BuildAisMessageSentences(const TAisMessageRequest& r)
{
    const std::string data =
        r.binary ? ArmouredBinaryData(r.text, DacOfMmsi(r.ownMmsi)) : ArmouredTextData(r.text);
    const size_t n = data.size();
    std::vector<size_t> planned;
    // 100 data characters are split 48 and 52, and 150 are split 42, 54 and 54. Empty data still
    // makes one sentence.
    if (n <= 48) planned = {n};
    else if (n <= 108) planned = {48, n - 48};
    else planned = {42, 54, n - 96};
    std::vector<std::string> sentences = Assemble(r, data, planned);
    if (AllFit(sentences)) return sentences;

    // Too long for a sentence (an addressed message's header is longer): as many data characters
    // per sentence as fit, found for each possible count of sentences.
    for (int total = 1; total <= kMaxSentences; ++total) {
        std::vector<size_t> sizes;
        size_t left = n;
        for (int i = 0; i < total && left > 0; ++i) {
            // Building the sentence without data measures its exact overhead, including the
            // checksum and line end.
            const std::string empty = Part(r, total, i + 1, "", i + 1 == total ? (r.binary ? 2 : 0) : 0);
            const size_t room = kNmeaSentenceLimit > empty.size() ? kNmeaSentenceLimit - empty.size() : 0;
            const size_t take = std::min(left, room);
            sizes.push_back(take);
            left -= take;
        }
        // The sizes must match the count already written into each sentence, so a count that
        // leaves sentences over is refused.
        if (left == 0 && static_cast<int>(sizes.size()) == total) {
            sentences = Assemble(r, data, sizes);
            if (AllFit(sentences)) return sentences;
        }
    }
    return {};
}

void ReadAisEtaText(std::string_view text, TAisVoyageData& d)
{
    auto number = [&text](size_t from) {  // 1-based, two characters
        int v = 0;
        // Characters that are not digits are skipped and positions past the end add nothing, so "
        // 5" and "5 " both read as 5.
        for (size_t i = from - 1; i < from + 1 && i < text.size(); ++i)
            if (std::isdigit(static_cast<unsigned char>(text[i]))) v = v * 10 + (text[i] - '0');
        return v;
    };
    d.day = std::min(number(1), 31);
    d.month = std::min(number(4), 12);
    d.hour = number(8);
    d.minute = std::min(number(11), 59);
    // Comes after the minute is read because it replaces it: "07/13  24:30" becomes day 7, month
    // 12, 23:59.
    if (d.hour > 23) {
        d.hour = 23;
        d.minute = 59;
    }
}

std::string BuildVsdSentence(const TAisVoyageData& d)
{
    // Everything is filtered or clamped here again, so the caller may pass unchecked values
    // without breaking the sentence's fields. Hour 7 and minute 5 are sent as 070500.
    const std::string destination = AisSendableDestination(d.destination);
    const double draught = std::clamp(d.draught, 0.0, 25.5);
    const int persons = std::clamp(d.persons, 0, 8191);
    const int type = std::clamp(d.typeCode, 0, 99);
    const int status = std::clamp(d.navStatus, 0, 15);
    return Sentence("$AIVSD,%d,%.1f,%d,%s,%02d%02d00,%d,%d,%d,", type, draught, persons, destination.c_str(),
                    std::clamp(d.hour, 0, 23), std::clamp(d.minute, 0, 59), std::clamp(d.day, 0, 31),
                    std::clamp(d.month, 0, 12), status);
}

std::string BuildAckSentence(int alarmId) { return Sentence("$AIACK,%d", std::clamp(alarmId, 0, 999)); }
