// The texts the target dialog shows for one slot of the target table: identity, kinematics and the
// AIS details. Texts are Windows-1252 byte strings (the degree sign is 0xB0). AIS names, call signs
// and destinations come from other ships: the dialog shows them as plain text.
#pragma once

#include <cstdint>
#include <string>

#include "navinput/TargetTable.h"

// The item lists of the own-ship editor's combo boxes, which also serve as display tables.
inline constexpr int kShipTypeItemCount = 23;  // the last, "---", stands for any other type
inline constexpr int kNavStatusItemCount = 10;
inline constexpr int kCargoItemCount = 7;
extern const char* const kShipTypeItems[kShipTypeItemCount];
extern const char* const kNavStatusItems[kNavStatusItemCount];
extern const char* const kCargoItems[kCargoItemCount];

// The type item of an AIS ship type (22 "---" for types without an item).
int ShipTypeIndex(int shipType);
// The cargo item of an AIS ship type: the last digit for the types that carry a hazard category
// (20..29, 40..49, 60 and above) when that digit has an item (0..5), else 6 ("---").
int CargoIndexOf(int shipType);
// The status item: values outside 0..9 give item 9 ("---").
int NavStatusIndex(int navStatus);

// The identity line: the label before the name field and the id after it.
struct TIdentityTexts {
    std::string idLabel;  // txId
    std::string id;       // txArpaId
};
TIdentityTexts IdentityTexts(const TTargetRecord& t);

// The kinematics labels; for a simulated target CPA and TCPA are left empty (their labels keep what
// they showed).
struct TKinematicsTexts {
    std::string bearing, range, course, speed, cpa, tcpa, lat, lon;
};
TKinematicsTexts KinematicsTexts(const TTargetRecord& t);

// The AIS panel.
struct TAisTexts {
    std::string heading, rot, call, imo, mmsi, utc, channel, type, cargo, status, destination, eta, size;
    int typeIndex = 22;
    int cargoIndex = 6;
    int statusIndex = 9;
};
TAisTexts AisTexts(const TTargetRecord& t);

std::string RotText(int8_t rot);
std::string EtaText(const TAisStatic& s);
// A draught of 255 is "not transmitted": shown as such, the stored value untouched.
std::string SizeText(const TAisStatic& s);
