/*
 * Turns a chart position into the time differences a Loran-C receiver there would read. The
 * constructor expands a constant table of chains and stations into the Chains array, converting
 * degrees to map units, and makes one chain current. ComputeTds then measures the distance from
 * the position to the master and to each present secondary of the current chain, and converts the
 * difference of the two paths into microseconds on top of the secondary's emission delay.
 * Selecting another chain only moves the CurrentChain pointer, so the stored Tds keep the old
 * chain's values until ComputeTds runs again.
 */
#include "navinput/LoranConverter.h"

#include <cstddef>

LoranConverter* TheLoranConverter = nullptr;

namespace {

// Metres per nautical mile for the Loran-C distances, a single-precision value rather than 1852:
// the emission delays of the chain table fit it slightly better (by some 0.3 us per 1000 km).
constexpr double kMetresPerNm = static_cast<double>(1851.8518f);

// Inverse-distance coefficient of the secondary-phase correction, microsecond-metres.
constexpr double kPhaseInverseTerm = 38673.4;

// Below this distance a position counts as lying on the station. The inverse-distance term only
// models propagation well away from a transmitter and grows without bound at it, so it is left out
// there; what remains is the time difference a receiver standing at the station reads.
constexpr double kOnStationMetres = 1.0;

// One transmitter as the table spells it: position in decimal degrees, north and east positive,
// delays in microseconds. A master's delays are written as 0 and the constructor doesn't read
// them.
struct StationRow {
    const char* name;
    double latitude;
    double longitude;
    double emissionDelay;  // secondaries only
    int32_t codingDelay;   // secondaries only
};

struct SecondaryRow {
    // Also the index into LoranChain::Secondaries and into LoranTds, so a chain that starts at X
    // leaves slots 0 and 1 absent.
    int slot;  // 0..4 = V..Z
    StationRow station;
};

struct ChainRow {
    int32_t gri;
    const char* name;
    StationRow master;
    SecondaryRow secondaries[kLoranSecondaryCount];
    // Must equal the number of rows filled in above. Unfilled rows are zeroed and so carry slot 0,
    // which is V, and a null name; reading one would overwrite V and build a string from null.
    int secondaryCount;
};

// Slot numbers under the letters the table uses; their order fixes the order of the computed time
// differences.
constexpr int V = 0, W = 1, X = 2, Y = 3, Z = 4;

// The row order is the chain index that SelectChain takes and ChainIndex returns, so moving rows
// changes what a given index means, including the default one. A station can occur in several
// chains with a different role and different delays: Sandur is secondary Y of 7970 and master of
// 9980. Each occurrence carries its own coordinates, so a corrected position has to be entered in
// all of them.
const ChainRow kChainTable[LoranConverter::kChainCount] = {
    {5930, "CANADIAN EAST COAST CHAIN",
     {"Caribou, ME", 46.80758472, -67.92698861, 0, 0},
     {{X, {"Nantucket, MA", 41.25334611, -69.97737111, 13131.88, 11000}},
      {Y, {"Cape Race, Canada", 46.775635, -53.174335, 28755.02, 25000}},
      {Z, {"Fox Harbour, Canada", 52.37645889, -55.70773944, 41594.59, 38000}}},
     3},
    {5990, "CANADIAN WEST COAST CHAIN",
     {"Williams Lake, Canada", 51.96635444, -122.367135, 0, 0},
     {{X, {"Shoal Cove, AK", 55.43915, -131.2553039, 13343.60, 11000}},
      {Y, {"George, WA", 47.06336, -119.74416, 28927.36, 27000}},
      {Z, {"Port Hardy, Canada", 50.60828611, -127.3579136, 42266.63, 41000}}},
     3},
    {7930, "LABRADOR SEA CHAIN",
     {"Fox Harbour, Canada", 52.37645889, -55.70773944, 0, 0},
     {{W, {"Cape Race, Canada", 46.775635, -53.174335, 13167.31, 11000}},
      {X, {"Angissoq, Greenland", 59.98815222, -45.17414333, 29565.39, 26000}}},
     2},
    {7960, "GULF OF ALASKA CHAIN",
     {"Tok, AK", 63.32857889, -142.8087072, 0, 0},
     {{X, {"Kodiak, AK", 57.4389725, -152.3696411, 13804.45, 11000}},
      {Y, {"Shoal Cove, AK", 55.43915, -131.2553039, 29651.14, 26000}},
      {Z, {"Port Clarence, AK", 65.24454778, -166.8866656, 47932.52, 45000}}},
     3},
    {7970, "NORWEGIAN SEA CHAIN",
     {"Ejde, Denmark", 62.29992028, -7.073884444, 0, 0},
     {{W, {"Sylt, Germany", 54.80832278, 8.293573889, 30065.64, 26000}},
      {X, {"B\xF8" ", Norway", 68.6350575, 14.46320944, 15048.10, 11000}},
      {Y, {"Sandur, Iceland", 64.90740194, -23.92255444, 48944.53, 46000}},
      {Z, {"Jan Mayen, Norway", 70.91462833, -8.732815556, 63216.30, 60000}}},
     4},
    {7980, "SOUTHEAST U.S. CHAIN",
     {"Malone, FL", 30.99413056, -85.1690975, 0, 0},
     {{W, {"Grangeville, LA", 30.72587472, -90.82862389, 12809.54, 11000}},
      {X, {"Raymondville, TX", 26.53198361, -97.83320528, 27443.38, 23000}},
      {Y, {"Jupiter, FL", 27.03292444, -80.1146875, 45201.88, 43000}},
      {Z, {"Carolina Beach, NC", 34.06283556, -77.91280556, 61542.72, 59000}}},
     4},
    {7990, "MEDITERRANEAN CHAIN",
     {"Sellia Marina, Italy", 38.87241861, 16.71853139, 0, 0},
     {{X, {"Lampedusa, Italy", 35.52247556, 12.52522194, 12755.98, 11000}},
      {Y, {"Kargabarun, Turkey", 40.97251833, 27.86724278, 32273.29, 29000}},
      {Z, {"Estartit, Spain", 42.06017472, 3.204462778, 50999.70, 47000}}},
     3},
    {8290, "NORTH CENTRAL U.S. CHAIN",
     {"Havre, MT", 48.7440525, -109.9815592, 0, 0},
     {{W, {"Baudette, MN", 48.61387417, -94.55497639, 14786.56, 11000}},
      {X, {"Gillette, WY", 44.00314028, -105.6233042, 29084.44, 27000}},
      {Y, {"Williams Lake, Canada", 51.96635444, -122.367135, 45171.62, 42000}}},
     3},
    {8970, "GREAT LAKES CHAIN",
     {"Dana, IN", 39.85212722, -87.48655167, 0, 0},
     {{W, {"Malone, FL", 30.99413056, -85.1690975, 14355.11, 11000}},
      {X, {"Seneca, NY", 42.71408778, -76.82591889, 31162.06, 28000}},
      {Y, {"Baudette, MN", 48.61387417, -94.55497639, 47753.74, 44000}},
      {Z, {"Boise City, OK", 36.50577306, -102.8998575, 63669.46, 59000}}},
     4},
    {9610, "SOUTH CENTRAL U.S. CHAIN",
     {"Boise City, OK", 36.50577306, -102.8998575, 0, 0},
     {{V, {"Gillette, WY", 44.00314028, -105.6233042, 13884.48, 11000}},
      {W, {"Searchlight, NV", 35.32175139, -114.8046892, 28611.81, 25000}},
      {X, {"Las Cruces, NM", 32.07170278, -106.8678856, 42044.93, 40000}},
      {Y, {"Raymondville, TX", 26.53198361, -97.83320528, 56024.80, 52000}},
      {Z, {"Grangeville, LA", 30.72587472, -90.82862389, 69304.00, 65000}}},
     5},
    {9940, "U.S. WEST COAST CHAIN",
     {"Fallon, NV", 39.55187222, -118.8321711, 0, 0},
     {{W, {"George, WA", 47.06336, -119.74416, 13796.90, 11000}},
      {X, {"Middletown, CA", 38.78253056, -122.4955486, 28094.50, 27000}},
      {Y, {"Searchlight, NV", 35.32175139, -114.8046892, 41967.30, 40000}}},
     3},
    {9960, "NORTHEAST U.S. CHAIN",
     {"Seneca, NY", 42.71408778, -76.82591889, 0, 0},
     {{W, {"Caribou, ME", 46.80758472, -67.92698861, 13797.20, 11000}},
      {X, {"Nantucket, MA", 41.25334611, -69.97737111, 26969.93, 25000}},
      {Y, {"Carolina Beach, NC", 34.06283556, -77.91280556, 42221.64, 39000}},
      {Z, {"Dana, IN", 39.85212722, -87.48655167, 57162.06, 54000}}},
     4},
    {9970, "NORTHWEST PACIFIC CHAIN",
     {"Iwo Jima, Japan", 24.80103722, 141.3252381, 0, 0},
     {{W, {"Marcus Island, Japan", 24.28556278, 153.9816072, 15283.94, 11000}},
      {X, {"Hokkaido, Japan", 42.74367139, 143.7193886, 36685.12, 30000}},
      {Y, {"Gesashi, Japan", 26.606975, 128.1491664, 59463.18, 55000}},
      {Z, {"Barrigada, Guam", 13.46391444, 144.8258297, 85365.84, 81000}}},
     4},
    {9980, "ICELANDIC CHAIN",
     {"Sandur, Iceland", 64.90740194, -23.92255444, 0, 0},
     {{W, {"Angissoq, Greenland", 59.98815222, -45.17414333, 15068.03, 11000}},
      {X, {"Ejde, Denmark", 62.29992028, -7.073884444, 32944.54, 30000}}},
     2},
    {9990, "NORTH PACIFIC CHAIN",
     {"Saint Paul, AK", 57.15343056, -170.2517347, 0, 0},
     {{X, {"Attu Island, AK", 52.82892611, 173.1804244, 14848.23, 11000}},
      {Y, {"Port Clarence, AK", 65.24454778, -166.8866656, 32068.95, 29000}},
      {Z, {"Kodiak, AK", 57.4389725, -152.3696411, 46590.45, 43000}}},
     3},
};

double DistanceMetres(const GeoPoint& a, const GeoPoint& b)
{
    // The distance comes back through this variable in nautical miles: 100 becomes 185,185.18 m.
    // It starts at 0 so that the result is defined even if nothing is written to it.
    double nm = 0.0;
    InvPosComputation(&a, &b, &nm, nullptr, 0);
    return nm * kMetresPerNm;
}

}  // namespace

void LoranTransmitter::Set(const std::string& name, int32_t lon, int32_t lat, double emissionDelay,
                           int32_t codingDelay)
{
    Name = name;
    Pos = GeoPoint{lon, lat};
    CodingDelay = codingDelay;
    // Kept apart from the coding delay, and ComputeTds adds the two again. For slot X of chain
    // 7970 this is 15048.10 - 11000 = 4048.10.
    EmissionMinusCoding = emissionDelay - codingDelay;
    Present = true;
}

LoranConverter::LoranConverter()
{
    // Runs over Chains, whose size is also that of the table, so each row fills the chain of the
    // same index.
    for (std::size_t i = 0; i < Chains.size(); ++i) {
        const ChainRow& row = kChainTable[i];
        LoranChain& chain = Chains[i];
        chain.Gri = row.gri;
        chain.Name = row.name;
        chain.MasterName = row.master.name;
        chain.MasterPos = GeoPoint{deg2nrm(row.master.longitude), deg2nrm(row.master.latitude)};
        for (int s = 0; s < row.secondaryCount; ++s) {
            const SecondaryRow& sec = row.secondaries[s];
            // Places the station by slot, not by its position in the row list; slots without a row
            // keep Present false. The checked access throws for a slot outside 0..4 instead of
            // writing past the array.
            chain.Secondaries.at(static_cast<std::size_t>(sec.slot))
                .Set(sec.station.name, deg2nrm(sec.station.longitude), deg2nrm(sec.station.latitude),
                     sec.station.emissionDelay, sec.station.codingDelay);
        }
    }
    // Points into the member array, which is never resized, so the pointer stays valid for the
    // object's lifetime.
    CurrentChain = &Chains[kDefaultChainIndex];
}

bool LoranConverter::SelectChain(int index)
{
    // Checked before the cast, since a negative index would turn into a huge unsigned one.
    if (index < 0 || index >= kChainCount)
        return false;
    CurrentChain = &Chains[static_cast<std::size_t>(index)];
    return true;
}

int LoranConverter::ChainIndex() const
{
    // The subtraction is only defined while CurrentChain points into Chains. The member is public,
    // so code that sets it directly must keep to that; null gives -1.
    return CurrentChain ? static_cast<int>(CurrentChain - Chains.data()) : -1;
}

std::vector<std::string> LoranConverter::ChainNames() const
{
    std::vector<std::string> names;
    names.reserve(Chains.size());
    for (const LoranChain& chain : Chains)
        names.push_back(chain.Name);
    return names;
}

LoranTds LoranConverter::ComputeTds(int32_t lon, int32_t lat)
{
    // Remembered together with the result in Tds, so both members describe the latest call.
    Position = GeoPoint{lon, lat};
    // Starts with all slots 0, which is what absent secondaries, or a converter without a current
    // chain, give back.
    LoranTds tds{};
    if (CurrentChain) {
        // The master path is common to all secondaries, so it is measured once.
        const double dM = DistanceMetres(Position, CurrentChain->MasterPos);
        for (std::size_t s = 0; s < tds.size(); ++s) {
            const LoranTransmitter& secondary = CurrentChain->Secondaries[s];
            if (!secondary.Present)
                continue;
            const double dS = DistanceMetres(Position, secondary.Pos);
            // Travel time per metre in air plus the linear phase term, about 0.00333892
            // microseconds with the default values, or 333.89 microseconds per 100 km of path
            // difference.
            double perMetre = RefractiveIndex / LightSpeed + SecondaryPhaseSlope;
            // Both distances must pass, because the product below would be zero at either station.
            // Multiplied by dS - dM, the quotient becomes the difference of two terms of the form
            // coefficient / distance, one for each path. With dM = 200 km and dS = 300 km it takes
            // 0.06 microseconds off the 333.89.
            if (dM >= kOnStationMetres && dS >= kOnStationMetres)
                perMetre -= kPhaseInverseTerm / (dM * dS);
            // With equal distances the second part vanishes and the emission delay alone remains,
            // 15048.10 for X of chain 7970. A position nearer to the secondary than to the master
            // reads less than that, a farther one more.
            tds[s] = (secondary.CodingDelay + secondary.EmissionMinusCoding) + (dS - dM) * perMetre;
        }
    }
    Tds = tds;
    return tds;
}
