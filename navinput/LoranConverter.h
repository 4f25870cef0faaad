// Loran-C time differences of a position, for the chart's cursor read-out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geodesy/cmgbase.h"

// One secondary station of a chain; all zero and absent until set.
struct LoranTransmitter {
    std::string Name;                 // Windows-1252
    GeoPoint Pos;                     // map units
    double EmissionMinusCoding = 0.0; // emission delay minus coding delay, microseconds
    int32_t CodingDelay = 0;          // microseconds
    bool Present = false;

    void Set(const std::string& name, int32_t lon, int32_t lat, double emissionDelay, int32_t codingDelay);
};

constexpr int kLoranSecondaryCount = 5;  // slots V, W, X, Y, Z

struct LoranChain {
    int32_t Gri = -1;        // group repetition interval, tens of microseconds
    std::string Name;        // Windows-1252, shown in the chain list
    std::string MasterName;
    GeoPoint MasterPos;
    std::array<LoranTransmitter, kLoranSecondaryCount> Secondaries{};
};

// Time differences in microseconds, in the order V, W, X, Y, Z; 0 for an absent secondary.
using LoranTds = std::array<double, kLoranSecondaryCount>;

class LoranConverter {
public:
    static constexpr int kChainCount = 15;
    static constexpr int kDefaultChainIndex = 4;  // NORWEGIAN SEA CHAIN

    LoranConverter();
    // CurrentChain points into Chains, so a copy would point into the original.
    LoranConverter(const LoranConverter&) = delete;
    LoranConverter& operator=(const LoranConverter&) = delete;

    // Makes chain `index` (0..14) current; any other index keeps the chain in use and gives false.
    bool SelectChain(int index);
    // Index of the current chain in Chains.
    int ChainIndex() const;
    // The chain names in index order, for the chain list.
    std::vector<std::string> ChainNames() const;

    LoranTds ComputeTds(int32_t lon, int32_t lat);

    GeoPoint Position;
    LoranTds Tds{};
    LoranChain* CurrentChain = nullptr;
    std::array<LoranChain, kChainCount> Chains{};
    double LightSpeed = 299.792458;          // metres per microsecond
    double RefractiveIndex = 1.000338;
    double SecondaryPhaseSlope = 2.15475e-06;  // microseconds per metre
};

// Created at start-up, deleted with the main window.
extern LoranConverter* TheLoranConverter;
