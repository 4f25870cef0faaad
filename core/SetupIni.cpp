/*
 * Moves the ship, port and TCP settings between SetupImage.Params and an ini file. Both directions
 * walk kShipKeys and use the same section and key names, so a key changed on one side must change
 * on the other. On reading, the value already in Params is the fallback for each key, so the image
 * must hold its settings before the file is laid over it. The overloads without arguments take
 * their path from ProgramFolder, which InitStartUp sets.
 */
#include "core/SetupIni.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/os/IniFile.h"

namespace {

constexpr const char* kOwnShip = "OwnShip";

// The integer keys of "OwnShip" in file order; AutoGyro (a boolean) follows them.
struct ShipKey {
    const char* key;
    // Exactly one of the two member pointers is set in a row. Reader and writer test field16 first
    // and use field32 when it is null.
    int16_t TSetupParams::*field16;
    int32_t TSetupParams::*field32;
};

const ShipKey kShipKeys[] = {
    {"Length", &TSetupParams::ShipLength, nullptr},
    {"Beam", &TSetupParams::ShipBeam, nullptr},
    {"Draught", &TSetupParams::ShipDraught, nullptr},
    {"Height", &TSetupParams::ShipHeight, nullptr},
    {"Mmsi", nullptr, &TSetupParams::Mmsi},
    {"ConningBow", &TSetupParams::ConningBow, nullptr},
    {"ConningHeight", &TSetupParams::ConningHeight, nullptr},
    {"GpsBow", &TSetupParams::GpsBow, nullptr},
    {"GpsStbd", &TSetupParams::GpsStbd, nullptr},
    {"DepthBow", &TSetupParams::DepthBow, nullptr},
    {"DepthSurf", &TSetupParams::DepthSurf, nullptr},
    {"RadarBow", &TSetupParams::RadarBow, nullptr},
    {"RadarStbd", &TSetupParams::RadarStbd, nullptr},
};

// Ports count from 0 in the arrays and from 1 in the file: index 0 is key "1", index 11 is key
// "12".
std::string PortKey(int port) { return std::to_string(port + 1); }

}  // namespace

void ReadSetupIni() { ReadSetupIni(ProgramFolder / "MarivoV3.ini"); }
void WriteSetupIni() { WriteSetupIni(ProgramFolder / "MarivoV3.ini"); }

void ReadSetupIni(const std::filesystem::path& file)
{
    const IniFile ini(file);
    TSetupParams& p = SetupImage.Params;

    for (const ShipKey& k : kShipKeys) {
        if (k.field16) {
            // A 16-bit field keeps the low 16 bits of what the file says.
            p.*k.field16 = static_cast<int16_t>(ini.ReadInteger(kOwnShip, k.key, p.*k.field16));
        } else {
            p.*k.field32 = ini.ReadInteger(kOwnShip, k.key, p.*k.field32);
        }
    }
    p.AutoGyro = ini.ReadBool(kOwnShip, "AutoGyro", p.AutoGyro != 0) ? 1 : 0;

    for (int i = 0; i < 12; ++i)
        p.PortActive[i] = ini.ReadBool("PortActive", PortKey(i), p.PortActive[i] != 0) ? 1 : 0;
    p.TcpActive = ini.ReadBool("PortActive", "IP", p.TcpActive != 0) ? 1 : 0;
    // The cast keeps the low 8 bits, so 256 in the file is stored as 0.
    for (int i = 0; i < 12; ++i)
        p.PortBaud[i] = static_cast<uint8_t>(ini.ReadInteger("PortBaud", PortKey(i), p.PortBaud[i]));
    p.TcpBaud = static_cast<uint8_t>(ini.ReadInteger("PortBaud", "IP", p.TcpBaud));
    p.TransmitMask = static_cast<uint32_t>(ini.ReadInteger("PortXmit", "Xmit", static_cast<int>(p.TransmitMask)));
    p.TcpPort = ini.ReadInteger("TCP/IP", "Port", p.TcpPort);

    // The length is bounded by the array, in case it holds no terminator. This copy is taken
    // before the array is cleared below.
    const std::string current(p.TcpHost, strnlen(p.TcpHost, sizeof(p.TcpHost)));
    const std::string host = ini.ReadString("TCP/IP", "Adr", current);
    // One byte stays free for the terminator; a longer address is cut.
    const std::size_t length = std::min(host.size(), sizeof(p.TcpHost) - 1);
    // Clearing the whole array removes the tail of a longer old address and supplies the closing
    // null.
    std::memset(p.TcpHost, 0, sizeof(p.TcpHost));
    std::memcpy(p.TcpHost, host.data(), length);
}

void WriteSetupIni(const std::filesystem::path& file)
{
    IniFile ini(file);
    const TSetupParams& p = SetupImage.Params;

    for (const ShipKey& k : kShipKeys)
        ini.WriteInteger(kOwnShip, k.key, k.field16 ? int{p.*k.field16} : p.*k.field32);
    ini.WriteBool(kOwnShip, "AutoGyro", p.AutoGyro != 0);
    for (int i = 0; i < 12; ++i) ini.WriteBool("PortActive", PortKey(i), p.PortActive[i] != 0);
    ini.WriteBool("PortActive", "IP", p.TcpActive != 0);
    for (int i = 0; i < 12; ++i) ini.WriteInteger("PortBaud", PortKey(i), p.PortBaud[i]);
    ini.WriteInteger("PortBaud", "IP", p.TcpBaud);
    // With bit 31 set the mask is passed as a negative number; the cast on reading restores the
    // same bits.
    ini.WriteInteger("PortXmit", "Xmit", static_cast<int>(p.TransmitMask));
    ini.WriteInteger("TCP/IP", "Port", p.TcpPort);
    ini.WriteString("TCP/IP", "Adr", std::string(p.TcpHost, strnlen(p.TcpHost, sizeof(p.TcpHost))));
}
