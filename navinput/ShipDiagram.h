// The sensor setup's arithmetic: where the four sensor marks stand on the 58 x 145 pixel diagram of
// the hull, and the radar calibration values read from the dialog's edits.
#pragma once

#include <optional>
#include <string_view>

struct TSetupParams;

inline constexpr int kShipDiagramWidth = 58;
inline constexpr int kShipDiagramHeight = 145;

struct TMarkCentre {
    int x = 0;
    int y = 0;
    friend bool operator==(const TMarkCentre&, const TMarkCentre&) = default;
};

// Centres of the conning, GPS, depth-transducer and radar marks, bow at the top and starboard on the
// right, in integer arithmetic truncating toward zero. None while the length or the beam is not
// positive: no mark can be placed on a hull without size.
struct TShipMarks {
    TMarkCentre conning, gps, depth, radar;
};
std::optional<TShipMarks> ShipMarkCentres(const TSetupParams& p);

// One scale's values of the radar calibration file as the "Save" button takes them from its edits.
// A strobe delay and a distance correction exclude each other: with a strobe delay the distance is 0.
// Edits that had to be corrected say so, so the dialog shows "0" there.
struct TRpEditValues {
    int strobe = 0;
    int distance = 0;
    int azimuth = 0;
    bool strobeShowsZero = false;
    bool distanceShowsZero = false;
};
TRpEditValues ReadRpEdits(std::string_view strobe, std::string_view distance, std::string_view azimuth);
