/*
 * Computes one spoke of a test sweep from the settings alone: the angles from the spoke number,
 * then the cells that lie in both ring and sector, then the encoded datagram.
 */
#include "platform/radar/SyntheticSweep.h"

#include <cmath>

std::vector<uint8_t> TSyntheticSweep::Spoke(int i, uint32_t messageIndex) const
{
    TCat240SpokeOut out;
    out.messageIndex = messageIndex;
    const int n = spokes > 0 ? spokes : 1;
    out.startAzimuth = static_cast<uint16_t>((static_cast<int64_t>(i % n) * 65536) / n);
    // The last spoke's end wraps to 0: of 2048 spokes, number 2047 runs from 65504 to 0.
    out.endAzimuth = static_cast<uint16_t>((static_cast<int64_t>(i % n + 1) * 65536) / n);
    const double cellMetres = rangeMetres / cells;
    out.cellDurationFs = static_cast<uint32_t>(std::lround(CellDurationNsForMetres(cellMetres) * 1e6));
    out.resolution = resolution;
    const double bearing = (i % n + 0.5) * 360.0 / n;
    bool inSector = true;
    if (sectorFrom != sectorTo) {
        // Holds across the bow too: from 350 to 10 the span is 20, and bearing 5 lies 15 into it.
        const double span = std::fmod(sectorTo - sectorFrom + 720.0, 360.0);
        inSector = std::fmod(bearing - sectorFrom + 720.0, 360.0) <= span;
    }
    const int bits = resolution == 1 ? 1 : resolution == 2 ? 2 : resolution == 3 ? 4 : resolution == 4 ? 8 : resolution == 5 ? 16 : 32;
    const uint32_t full = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    out.cells.assign(static_cast<size_t>(cells), 0);
    for (int c = 0; c < cells; ++c) {
        const double r = (c + 0.5) * cellMetres;
        // The 8-bit echo is scaled to the wire's width: 220 in 4 bits gives 220 * 15 / 255 = 12.
        if (inSector && std::fabs(r - ringMetres) <= ringWidthMetres / 2)
            out.cells[static_cast<size_t>(c)] = static_cast<uint32_t>(static_cast<uint64_t>(echo) * full / 255);
    }
    return EncodeCat240Spoke(out);
}
