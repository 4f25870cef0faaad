// Decca Navigator co-ordinates (zone and lane of the red, green and purple patterns) of a
// position, for the chart's cursor read-out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geodesy/cmgbase.h"

struct DeccaChain {
    int32_t ChainId = -1;
    std::string Name;  // Windows-1252, shown in the chain list
    GeoPoint MasterPos;
    GeoPoint RedPos;
    GeoPoint GreenPos;
    GeoPoint PurplePos;
    double RedBaseline = 0.0;  // master to slave, metres
    double GreenBaseline = 0.0;
    double PurpleBaseline = 0.0;
    double RedLaneWidth = 0.0;  // metres of path difference per lane
    double GreenLaneWidth = 0.0;
    double PurpleLaneWidth = 0.0;
    double RedCorrection = 0.0;  // lanes, added to the pattern values
    double GreenCorrection = 0.0;
    double PurpleCorrection = 0.0;

    // Fills the chain from position texts ("058 31 18.690 N", "011 17 40.050 E") and the slaves'
    // radiated frequencies in hertz. A text that does not parse leaves that coordinate 0, and a
    // latitude is only read once its longitude has parsed.
    void Fill(int32_t id, const std::string& name, const char* masterLat, const char* masterLon,
              const char* redLat, const char* redLon, const char* greenLat, const char* greenLon,
              const char* purpleLat, const char* purpleLon, double redHz, double greenHz, double purpleHz);
};

struct DeccaPos {
    int32_t RedGroup = 0;  // group of ten zones, counted from 1
    int32_t GreenGroup = 0;
    int32_t PurpleGroup = 0;
    char RedZone = 0;  // 'A'..'J' within the group
    char GreenZone = 0;
    char PurpleZone = 0;
    double RedLane = 0.0;     // 0 up to 24
    double GreenLane = 0.0;   // 30 up to 48
    double PurpleLane = 0.0;  // 50 up to 80
};

class DeccaConverter {
public:
    static constexpr int kMaxChains = 6;

    DeccaConverter();
    // CurrentChain points into Chains, so a copy would point into the original.
    DeccaConverter(const DeccaConverter&) = delete;
    DeccaConverter& operator=(const DeccaConverter&) = delete;

    // Makes the first chain with this id current; with no such chain there is none, and false.
    bool SelectChain(int32_t id);
    // Selects the chain at list index `index`; an index outside the list leaves no chain current.
    bool SelectChainIndex(int index);
    // ChainId of the chain at list index `index`, or -1 outside the list.
    int32_t ChainIdAt(int index) const;
    // Lane corrections of the first chain with this id; nothing without such a chain. Values that
    // are not finite numbers are refused.
    void SetCorrections(int32_t id, double red, double green, double purple);
    // The chain names in index order, for the chain list.
    std::vector<std::string> ChainNames() const;

    DeccaPos ComputePos(int32_t lon, int32_t lat);

    // Splits pattern values (lanes from the master's baseline extension) into group, zone and lane.
    static DeccaPos SplitLanes(double red, double green, double purple);

    GeoPoint Position;
    DeccaPos LastPos;
    int ChainCount = 0;
    DeccaChain* CurrentChain = nullptr;
    std::array<DeccaChain, kMaxChains> Chains{};

private:
    int UsableChainCount() const;
};

// Read-out texts "  %1d%c %05.2f  " of one pattern.
std::string FormatDeccaRed(const DeccaPos& pos);
std::string FormatDeccaGreen(const DeccaPos& pos);
std::string FormatDeccaPurple(const DeccaPos& pos);

// Created at start-up, deleted with the main window.
extern DeccaConverter* TheDeccaConverter;
