#include "navinput/ComPorts.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/Links.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "navinput/NavRecord.h"
#include "platform/os/IniFile.h"

SerialPort PortHandle[kComPortCount];
uint8_t PortOpen[kComPortCount] = {};
uint8_t PortOutputEnabled[kComPortCount] = {};
int32_t PositionSourcePort = -1;
int32_t AisPort = -1;
uint32_t LineErrors = 0;
int32_t EventMarkCountdown = 0;
int32_t NavPublishCounter = 0;

std::string TcpReceiveText;
int32_t TcpReadPos = 0;
uint8_t TcpConnected = 0;
int32_t TcpSilence = 0;

uint8_t NewPositionFlag = 0;
uint8_t TargetUpdateFlag = 0;
uint8_t DepthTileChangedFlag = 0;
uint8_t PositionAlive = 0;
void (*NewPositionHook)() = nullptr;

namespace {

// Write (output thread) and open/close (window thread) of one port never overlap.
std::mutex PortLock[kComPortCount];
std::filesystem::path DeviceOverride[kComPortCount];

constexpr int kNavPublishWrap = 32000;

bool IsComPort(int port) { return port >= 0 && port < kComPortCount; }

void Publish()
{
    if (!NavPublishBound || !TheNavPub) return;
    ++NavPublishCounter;
    const auto bytes = EncodePublishedNavRecord(NavRecord);
    TheNavPub->_BLPutRx(NavPublishCounter, bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

int BaudRateOfCode(int code)
{
    static constexpr int kRates[] = {4800, 9600, 38400, 9600, 19200};
    return code >= 0 && code < 5 ? kRates[code] : 0;
}

std::filesystem::path ComDevicePath(int port)
{
    if (!IsComPort(port)) return {};
    if (!DeviceOverride[port].empty()) return DeviceOverride[port];
    const std::string number = std::to_string(port + 1);
    const IniFile ini(ProgramFolder / "Startup.ini");
    return ini.ReadString("Ports", "COM" + number, "/dev/ttyS" + std::to_string(port));
}

void SetComDevicePath(int port, const std::filesystem::path& device)
{
    if (IsComPort(port)) DeviceOverride[port] = device;
}

void ReadNavInputSettings(const std::filesystem::path& programFolder)
{
    const IniFile ini(programFolder / "Startup.ini");
    ClockSettingEnabled = ini.ReadBool("Control", "SetClock", true) ? 1 : 0;
}

bool OpenComPort(int port)
{
    if (!IsComPort(port)) return false;
    uint8_t& code = SetupImage.Params.PortBaud[port];
    if (code > 4) code = 0;
    const std::filesystem::path device = ComDevicePath(port);
    std::lock_guard lock(PortLock[port]);
    if (!PortHandle[port].Open(device, BaudRateOfCode(code))) return false;
    PortOpen[port] = 1;
    return true;
}

void CloseComPorts()
{
    AisPort = -1;
    for (int port = 0; port < kComPortCount; ++port) {
        PortOpen[port] = 0;
        PortOutputEnabled[port] = 0;
        std::lock_guard lock(PortLock[port]);
        PortHandle[port].Close();
    }
    // No settling wait: a closed descriptor is free again at once.
}

bool AisTransponderReachable()
{
    if (AisPort >= 0 && AisPort < kComPortCount) return PortOpen[AisPort] != 0;
    return AisPort == kTcpInputPort && TcpConnected != 0;
}

void OpenConfiguredPorts()
{
    ReadNavInputSettings(ProgramFolder);
    for (int port = 0; port < kComPortCount; ++port) {
        PortOpen[port] = 0;
        PortOutputEnabled[port] = 0;
        {
            std::lock_guard lock(PortLock[port]);
            PortHandle[port].Close();
        }
        if (SetupImage.Params.PortActive[port]) {
            const bool opened = OpenComPort(port);
            PortUsable[port] = opened ? 1 : 0;
            if (!opened) PortOpenFailed = 1;
        } else {
            PortUsable[port] = 1;
        }
    }
}

void ResetPositionSource()
{
    LastFixPosition = TLastFixPosition{};
    PositionAlive = 0;
    PositionSourcePort = -1;
}

size_t ReadComPort(int port)
{
    if (!IsComPort(port) || !PortHandle[port].IsOpen()) return 0;
    TNmeaPortState& st = NmeaPortState[port];
    // Reads never wait: a port that delivers nothing, or fails (unplugged), costs one call.
    const size_t n = PortHandle[port].Read(st.RawChunk, kNmeaChunkSize);
    LineErrors = PortHandle[port].TakeLineErrors();
    if (port == SetupImage.Params.AlarmPort) {
        // The alarm port's input is a push button for event marks, never sentences.
        constexpr uint32_t kReceiveErrors = 0x1F;
        if ((LineErrors & kReceiveErrors) != 0 || n > 0) {
            if (EventMarkCountdown == 0 && NavRecord.Sog >= 1.0f) EventMarkCountdown = 5;
            PortHandle[port].PurgeInput();
        }
        return 0;
    }
    if (n == 0) return 0;
    NmeaChunkLength = static_cast<uint32_t>(n);
    DispatchNmeaResult(ParseNmeaInput(port));
    return n;
}

bool ReadTcpInput()
{
    const size_t length = TcpReceiveText.size();
    if (length == 0 || TcpReadPos < 0 || length < static_cast<size_t>(TcpReadPos)) return false;
    const size_t n = std::min<size_t>(length - static_cast<size_t>(TcpReadPos), kNmeaChunkSize);
    std::memcpy(NmeaPortState[kTcpInputPort].RawChunk, TcpReceiveText.data() + TcpReadPos, n);
    TcpReadPos += static_cast<int32_t>(n);
    NmeaChunkLength = static_cast<uint32_t>(n);
    DispatchNmeaResult(ParseNmeaInput(kTcpInputPort));
    return static_cast<size_t>(TcpReadPos) < length;
}

void PumpPortInput()
{
    // A full chunk means more may be queued: at 19200 baud and up a port delivers more than one
    // chunk per tick, and what the driver queue cannot hold is lost. Bounded by the queue's size.
    constexpr int kReadsPerPass = kDriverQueueSize / kNmeaChunkSize + 1;
    for (int port = 0; port < kComPortCount; ++port) {
        for (int read = 0; PortOpen[port] && read < kReadsPerPass; ++read) {
            if (ReadComPort(port) < static_cast<size_t>(kNmeaChunkSize)) break;
        }
    }
    // A burst larger than one slice is parsed in slices: the tick's next pass, or the next tick,
    // goes on where this one stopped.
    while (static_cast<size_t>(std::max(TcpReadPos, 0)) < kTcpReadAhead && ReadTcpInput()) {
    }
    // Only what was parsed goes: text a nested event loop appended meanwhile stays for later.
    TcpReceiveText.erase(0, std::clamp<size_t>(static_cast<size_t>(std::max(TcpReadPos, 0)), 0, TcpReceiveText.size()));
    TcpReadPos = 0;
}

void DispatchNmeaResult(const TNmeaChunkResult& result)
{
    const int fixes = result.Of(nrNewPosition);
    if (fixes > 0) {
        NewPositionFlag = 1;
        PositionAlive = 1;
        if (NewPositionHook) NewPositionHook();
        NavRecord.FixCounter = static_cast<uint8_t>(NavRecord.FixCounter + fixes);
    }
    const int targets = result.Of(nrTargetUpdated) + result.Of(nrTargetLost);
    if (targets > 0) {
        TargetUpdateFlag = 1;
        NavRecord.TargetCounter = static_cast<uint8_t>(NavRecord.TargetCounter + targets);
    }
    if (result.Of(nrDepthTileChanged) > 0) DepthTileChangedFlag = 1;
    // The record holds the chunk's latest fix: one publication carries it.
    if (fixes > 0) Publish();
    if (NavPublishCounter >= kNavPublishWrap) NavPublishCounter = 0;
}

void SetAlarmContact(bool on)
{
    const int port = SetupImage.Params.AlarmPort;
    if (!IsComPort(port)) return;  // 255 is none; other values name no serial port
    std::lock_guard lock(PortLock[port]);
    if (PortHandle[port].IsOpen()) PortHandle[port].SetBreak(on);
}

size_t WriteComPort(int port, const void* data, size_t size)
{
    if (!IsComPort(port) || data == nullptr) return 0;
    std::lock_guard lock(PortLock[port]);
    return PortHandle[port].IsOpen() ? PortHandle[port].Write(data, size) : 0;
}

size_t TcpReceiveRoom()
{
    const size_t parsed = std::min<size_t>(static_cast<size_t>(std::max(TcpReadPos, 0)), TcpReceiveText.size());
    const size_t unparsed = TcpReceiveText.size() - parsed;
    return unparsed < kTcpReadAhead ? kTcpReadAhead - unparsed : 0;
}

void TcpDataReceived(const char* data, size_t size)
{
    TcpSilence = 0;
    if (data == nullptr || size == 0) return;
    // Parsed text is of no further use; keep the buffer to what is still to be read.
    const size_t parsed = std::min<size_t>(static_cast<size_t>(std::max(TcpReadPos, 0)), TcpReceiveText.size());
    TcpReceiveText.erase(0, parsed);
    TcpReadPos = 0;
    TcpReceiveText.append(data, size);
}

void TcpConnectionChanged(bool connected)
{
    TcpConnected = connected ? 1 : 0;
    if (!connected) TcpSilence = 0;
}
