// Synthetic radar video for the test sender, the tests and the benchmark: a turn of spokes with a
// ring of echoes at one range (all round, or only over a sector of bearings from the bow) on an
// otherwise empty sea.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/radar/Cat240.h"

struct TSyntheticSweep {
    int spokes = 2048;              // spokes a turn
    int cells = 512;                // cells a spoke
    double rangeMetres = 5556;      // the radar's range (cells x cell size)
    double ringMetres = 2778;       // the ring's range
    double ringWidthMetres = 60;
    double sectorFrom = 0;          // bearings from the bow, degrees; from == to: all round
    double sectorTo = 0;
    uint8_t echo = 220;             // the ring's amplitude (8-bit video)
    uint8_t resolution = 4;         // wire resolution code

    // The datagram of spoke `i` of the turn, with the message index given.
    std::vector<uint8_t> Spoke(int i, uint32_t messageIndex) const;
};
