// Looking vessels up in the AIS vessel file for the vessel database browser: by name, MMSI, IMO
// number or call sign, stepping through the vessels in the order of the chosen key.
#pragma once

#include <cstdint>
#include <string>

#include "navinput/TargetTable.h"

// What the browser's fields hold at a lookup.
struct TAisDbQuery {
    int keyNumber = 11;      // 11 name, 12 MMSI, 13 IMO, 14 call sign
    bool newSearch = false;  // the user typed since the last lookup: search from the fields
    std::string name;        // Windows-1252
    std::string mmsi;        // decimal text
    std::string imo;
    std::string callSign;
    int direction = 1;       // 1 up (the next greater key), 2 down (the next smaller)
};

// The record the lookup leaves in the browser's record buffer: the one it read, or the one read
// before when nothing was found (an empty one at first).
struct TAisDbShown {
    bool found = false;
    TAisInfoRecord record;
    std::string name, mmsi, imo, callSign;  // the field texts: IMO with nine digits
};

TAisDbShown AisDbLookup(const TAisDbQuery& query);

// The decimal value at the start of a field, as atol reads it (0 for none); brought into 32 bits.
int32_t AisDbNumber(const std::string& text);
