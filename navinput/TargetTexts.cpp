#include "navinput/TargetTexts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/NavHelpers.h"

const char* const kShipTypeItems[kShipTypeItemCount] = {
    "20  Wing-In-Ground",  "30  Fishing",          "31  Towing",          "32  Large Towing",
    "33  Dredging operations", "34  Diving operations", "35  Military operations", "36  Sailing",
    "37  Pleasure craft",  "40  High speed craft", "50  Pilot",           "51  Search And Rescue",
    "52  Tug",             "53  Port tender",      "54  Anti pollution",  "55  Law enforcement",
    "58  Medical transport", "59  Resolution 18 ship", "60  Passenger ship", "70  Cargo ship",
    "80  Tanker",          "90  Other type of ship", "---"};
const char* const kNavStatusItems[kNavStatusItemCount] = {
    "Under way using engine", "At anchor", "Not under command", "Restricted manoeuvrability",
    "Constrained by her draught", "Moored", "Aground", "Engaged in fishing", "Under way sailing", "---"};
const char* const kCargoItems[kCargoItemCount] = {"---",
                                                  "Hazard or pollutant cat. A",
                                                  "Hazard or pollutant cat. B",
                                                  "Hazard or pollutant cat. C",
                                                  "Hazard or pollutant cat. D",
                                                  "None",
                                                  "---"};

namespace {

constexpr int kNoTypeItem = 22;
constexpr int kNoCargoItem = 6;
constexpr int kNoStatusItem = 9;
constexpr uint8_t kEpfdStoredVessel = 99;  // the data came from the vessel file, not from the air

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char text[96];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A text field of a record, read up to its terminator or its size, whichever comes first.
template <size_t N>
std::string Field(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

std::string OrDashes(std::string text) { return text.empty() ? "---" : text; }

int32_t TenThousandthsOfMinute(int32_t mapUnits)
{
    const double v = nrm2deg(mapUnits) * 600000.0;
    if (!(std::fabs(v) < 2147483647.0)) return 0;
    // To the nearest unit: map units hold a whole 1/10000 minute only approximately, and truncating
    // would show 55 degrees as 54 59.999'.
    return static_cast<int32_t>(std::lround(v));
}

}  // namespace

int ShipTypeIndex(int type)
{
    if (type < 20) return kNoTypeItem;
    if (type < 30) return 0;
    if (type <= 37) return type - 29;
    if (type < 40) return kNoTypeItem;
    if (type < 50) return 9;
    if (type <= 55) return type - 40;
    if (type < 58) return kNoTypeItem;
    if (type == 58) return 16;
    if (type == 59) return 17;
    if (type < 70) return 18;
    if (type < 80) return 19;
    if (type < 90) return 20;
    return 21;
}

int CargoIndexOf(int type)
{
    const bool hazardous = (type >= 20 && type <= 29) || (type >= 40 && type <= 49) || type >= 60;
    if (!hazardous) return kNoCargoItem;
    const int digit = type % 10;
    // Digits 7..9 have no item: "---", never the text of the target shown before.
    return digit <= 5 ? digit : kNoCargoItem;
}

int NavStatusIndex(int status) { return status >= 0 && status <= 9 ? status : kNoStatusItem; }

TIdentityTexts IdentityTexts(const TTargetRecord& t)
{
    TIdentityTexts r;
    if (t.Kind == tkSimulated) {
        r.idLabel = " Id:";
        r.id = Format("s%d", t.TargetId);
    } else if (t.Kind < tkSimulated) {
        r.idLabel = " Id:";
        r.id = Format("%d", t.TargetId);
    } else {
        const std::string call = Field(t.AisStatic.CallSign);
        r.idLabel = call.size() < 6 ? "  " + call : call;
    }
    return r;
}

TKinematicsTexts KinematicsTexts(const TTargetRecord& t)
{
    TKinematicsTexts r;
    r.bearing = Format("%05.1f \xB0", static_cast<double>(t.Bearing));
    r.range = Format("%.1f", static_cast<double>(t.Range));
    r.course = Format("%05.1f \xB0", static_cast<double>(t.Course));
    r.speed = Format("%.1f", static_cast<double>(t.Speed));
    if (t.Kind != tkSimulated) {
        r.cpa = Format("%.2f", static_cast<double>(t.Cpa));
        r.tcpa = Format("%.1f", static_cast<double>(t.Tcpa));
    }
    r.lat = FormatLatLon(TenThousandthsOfMinute(t.Pos.y), false);
    r.lon = FormatLatLon(TenThousandthsOfMinute(t.Pos.x), true);
    return r;
}

std::string RotText(int8_t rot)
{
    switch (rot) {
        case -128: return "---";
        case 0: return "-- 0 --";
        case 127: return "---->";
        case -127: return "<----";
        default: break;
    }
    const double root = rot / 4.7333;
    const double rate = std::copysign(root * root, root);
    return Format(std::fabs(rate) > 10.0 ? "%.0f \xB0/m." : "%.1f \xB0/m.", rate);
}

std::string EtaText(const TAisStatic& s)
{
    if (s.EtaMonth == 0 && s.EtaDay == 0 && s.EtaHour == 0 && s.EtaMinute == 0) return "---";
    std::string text = s.EtaDay == 0 ? "--" : Format("%02d", s.EtaDay);
    text += s.EtaMonth == 0 ? "/--" : Format("/%02d", s.EtaMonth);
    text += s.EtaHour > 23 ? " --" : Format(" %02d", s.EtaHour);
    text += s.EtaMinute > 59 ? ":--" : Format(":%02d", s.EtaMinute);
    return text;
}

std::string SizeText(const TAisStatic& s)
{
    const bool draughtKnown = s.Draught != 255;
    const int length = s.ToBow + s.ToStern;
    const int beam = s.ToPort + s.ToStarboard;
    if (length + beam + (draughtKnown ? s.Draught : 0) == 0) return "---";
    if (!draughtKnown) return Format("len:%d  brd:%d  drg:---", length, beam);
    return Format("len:%d  brd:%d  drg:%0.1f m.", length, beam, s.Draught * 0.1);
}

TAisTexts AisTexts(const TTargetRecord& t)
{
    const TAisDynamic& d = t.AisDynamic;
    const TAisStatic& s = t.AisStatic;
    TAisTexts r;
    r.heading = d.Heading > 359 ? "---" : Format("%d \xB0", d.Heading);
    r.rot = RotText(d.Rot);
    r.call = OrDashes(Field(s.CallSign));
    r.imo = s.Imo == 0 ? "---" : Format("%09u", s.Imo);
    r.mmsi = Format("%d", t.TargetId);
    r.utc = Format("%02d", d.TimeStamp);
    r.channel = d.Channel >= 0x20 ? std::string(1, d.Channel) : std::string();
    r.typeIndex = ShipTypeIndex(s.ShipType);
    r.type = kShipTypeItems[r.typeIndex];
    r.cargoIndex = CargoIndexOf(s.ShipType);
    r.cargo = kCargoItems[r.cargoIndex];
    r.statusIndex = NavStatusIndex(d.NavStatus);
    r.status = s.Epfd == kEpfdStoredVessel ? "Last recorded target info" : kNavStatusItems[r.statusIndex];
    r.destination = OrDashes(Field(s.Destination));
    r.eta = EtaText(s);
    r.size = SizeText(s);
    return r;
}
