// The AIS text messages kept in the user database's note file: received safety messages and the
// messages the own transponder sent. Each is a note whose object id is the time of the message (a
// time above 1000000000) with sequence 0; its text is a header line, "\n" and the message text.
// Stored texts carry no terminator: they are read by their length.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct TAisMessage {
    int32_t Time = 0;  // the note's object id
    std::string Header;
    std::string Text;
};

inline constexpr std::time_t kAisMessageKeep = 2678400;  // 31 days
inline constexpr int32_t kAisMessageFirstId = 1000000000;

// The stored messages, newest first. Messages older than 31 days before `now` are deleted on the
// way. With `allStations` every message is listed, else only those whose header carries `mmsi` at
// its 18th character.
std::vector<TAisMessage> ListAisMessages(std::time_t now, bool allStations, uint32_t mmsi);

// The message stored at `time`, read by its length; false when there is none.
bool ReadAisMessage(int32_t time, TAisMessage& message);

// Stores a message under `now`; false when it could not be stored (a second one in the same second).
bool StoreAisMessage(std::time_t now, std::string_view header, std::string_view text);

// The number that starts at the header's 18th character; 0 when there is none.
uint32_t AisMessageHeaderMmsi(std::string_view header);

// The header's date and time: "dd.mm.yy  hh:mm", always 15 characters, so the MMSI after two blanks
// stands at the 18th character whatever the desktop's date form.
std::string AisMessageTimeText(const std::tm& local);
