// Tide files through libtcd.
#include "platform/chartengine/tools/TideFileWriter.h"

#include "platform/chartengine/tools/DemoCells.h"

#include <tcd.h>

#include <cstring>
#include <memory>

// Writes a harmonic tide database: the first station's constituents become the file's table, and
// each station's amplitudes and epochs are then placed in that table's order by name. libtcd keeps
// the open database to itself rather than handing out a handle, so creating, looking up units and
// names, adding records and closing must happen in this order. DemoTideStation supplies a
// synthetic station to write.
bool WriteTideFile(const std::filesystem::path& file, const std::vector<TideStationData>& stations, std::string* error)
{
    if (stations.empty()) {
        if (error)
            *error = "no stations";
        return false;
    }
    // The constituent table comes from the first station; the others use the same names.
    const auto& table = stations.front().constituents;
    constexpr int kStartYear = 2000, kYears = 60;
    std::vector<std::string> names;
    std::vector<char*> namePtrs;
    std::vector<double> speeds;
    // One row per constituent with a value for each year from 2000 to 2059. Equilibrium arguments
    // of 0 and node factors of 1 leave amplitudes and phases unadjusted.
    std::vector<std::vector<float>> eq(table.size(), std::vector<float>(kYears, 0.0f));
    std::vector<std::vector<float>> nf(table.size(), std::vector<float>(kYears, 1.0f));
    std::vector<float*> eqPtrs, nfPtrs;
    for (size_t i = 0; i < table.size(); ++i) {
        names.push_back(table[i].name);
        speeds.push_back(table[i].speed);
    }
    // Pointers are taken in a second loop because a growing vector may move its strings, which
    // would leave earlier pointers dangling.
    for (size_t i = 0; i < table.size(); ++i) {
        namePtrs.push_back(names[i].data());
        eqPtrs.push_back(eq[i].data());
        nfPtrs.push_back(nf[i].data());
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::remove(file, ec);
    std::string path = file.string();
    if (!create_tide_db(path.data(), static_cast<NV_U_INT32>(table.size()), namePtrs.data(), speeds.data(), kStartYear,
                        kYears, eqPtrs.data(), nfPtrs.data())) {
        if (error)
            *error = "cannot create " + path;
        return false;
    }
    DB_HEADER_PUBLIC header = get_tide_db_header();
    char meters[] = "meters";
    const NV_INT32 units = find_level_units(meters);
    bool ok = true;
    for (const TideStationData& s : stations) {
        auto rec = std::make_unique<TIDE_RECORD>();
        // Zeroing gives constituents a station lacks an amplitude of 0, and ends the texts copied
        // below, which are cut one short of the field's length.
        std::memset(rec.get(), 0, sizeof(TIDE_RECORD));
        rec->header.record_type = REFERENCE_STATION;
        rec->header.latitude = s.latitude;
        rec->header.longitude = s.longitude;
        rec->header.reference_station = -1;
        std::strncpy(rec->header.name, s.name.c_str(), ONELINER_LENGTH - 1);
        std::string zone = s.timeZone.empty() ? ":UTC" : s.timeZone;
        // The record stores an index into the file's table of zones, not the text; the datum below
        // works the same way.
        rec->header.tzfile = static_cast<NV_INT16>(find_or_add_tzfile(zone.data(), &header));
        std::strncpy(rec->source, "synthetic", ONELINER_LENGTH - 1);
        rec->level_units = static_cast<NV_U_BYTE>(units < 0 ? 0 : units);
        rec->direction_units = 0;
        rec->datum_offset = static_cast<NV_FLOAT32>(s.datum);
        char datum[] = "Mean Lower Low Water";
        rec->datum = static_cast<NV_INT16>(find_or_add_datum(datum, &header));
        rec->zone_offset = s.zoneOffset;
        rec->confidence = 0;
        // Slot i follows the table, not the station's own order: if the table is M2, S2, K1, a
        // station listing K1 first still fills slot 2.
        for (const TideConstituentData& c : s.constituents)
            for (size_t i = 0; i < table.size(); ++i)
                if (table[i].name == c.name) {
                    rec->amplitude[i] = static_cast<NV_FLOAT32>(c.amplitude);
                    rec->epoch[i] = static_cast<NV_FLOAT32>(c.epoch);
                }
        // After a failure no more records are added, but the loop runs out so that the database is
        // still closed.
        ok = ok && add_tide_record(rec.get(), &header);
    }
    close_tide_db();
    if (!ok && error)
        *error = "cannot add a station to " + path;
    return ok;
}

TideStationData DemoTideStation()
{
    const LonLat at = DemoPlaces().tideStation;
    TideStationData s;
    s.name = "Demo Harbour Tide (synthetic, not for navigation)";
    s.latitude = at.lat;
    s.longitude = at.lon;
    s.datum = 0.3;
    s.zoneOffset = 100;
    // Speeds are in degrees per hour, so M2 takes 360 / 28.984, about 12.42 hours. The amplitudes
    // add up to 0.33, which keeps the level within 0.33 of the 0.3 datum.
    s.constituents = {{"M2", 28.9841042, 0.15, 40},
                      {"S2", 30.0, 0.05, 70},
                      {"N2", 28.4397295, 0.03, 20},
                      {"K1", 15.0410686, 0.06, 200},
                      {"O1", 13.9430356, 0.04, 180}};
    return s;
}
