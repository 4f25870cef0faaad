// Arbitrary bytes through the input path of one port, in the chunk size the ports read, under the
// sanitizers. Byte 0 picks the settings that open the handlers' deeper paths, byte 1 the port
// (12 is the TCP input, fed through its receive buffer); the rest is the port's traffic.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "navinput/AisDecode.h"
#include "navinput/ComPorts.h"
#include "navinput/DepthGrid.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/SentenceHandlers.h"
#include "navinput/TargetTable.h"
#include "platform/os/Clock.h"
#include "userdata/WaypointTable.h"

namespace {

FakeClock TheClock;

// Puts back state left by the previous input, since a finding that depends on earlier inputs could
// not be repeated from its own bytes.
void ResetInput(uint8_t flags, int port) {
    // The clock outlives a single input and may be set by one, so its time is put back for each.
    TheClock.now = 1700000000;
    TheClock.allowSetTime = true;
    SetClock(&TheClock);
    ResetNmeaParser();
    ResetSentenceHandlers();
    ResetAisFragments();
    ResetDepthGrid();
    NavRecord = TNavRecord{};
    ResetNavRecord();
    for (TTargetRecord& slot : TargetTable) {
        // A slot with the default kind and TargetId -1 counts as untouched and is skipped, which
        // spares rewriting the whole table for every input.
        if (slot.Kind != TTargetKind{} || slot.TargetId != -1) slot = TTargetRecord{};
    }
    ResetTargetSlots();
    SelectedTarget = -1;
    // Blanked first, as the lines below fill in single fields.
    SetupImage.Params = TSetupParams{};
    SetupImage.Params.AlarmPort = 255;
    SetupImage.Params.Mmsi = 211000000;
    SetupImage.Params.AisRange = 9999;
    SetupImage.Params.AisWarnings = flags & 0x01;
    SetupImage.Params.AutoRte = (flags >> 1) & 0x01;
    SetupImage.Params.TrueRadar = (flags >> 2) & 0x01;
    SetupImage.Params.MagneticVariation = (flags & 0x08) ? -123 : 45;
    RouteMode = kRouteModeNone;
    TargetsEnabled = (flags >> 4) & 0x01;
    PositionAlive = (flags >> 5) & 0x01;
    DepthRecordingOn = (flags >> 6) & 0x01;
    FollowRadarOrientation = (flags >> 7) & 0x01;
    // Shares bits 2 and 3 with the settings above: the port is the position source only together
    // with TrueRadar 1 and variation -123.
    PositionSourcePort = (flags & 0x0C) == 0x0C ? port : -1;
    AisPort = -1;
    ArpaSourceState = 1;  // the port's radar is accepted
    ArpaSourcePort1 = port;
    ArpaSourcePort2 = -1;
    LineErrors = 0;
    TcpReceiveText.clear();
    // Must go back together with the text, or it could point past the end of the emptied buffer.
    TcpReadPos = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const int port = data[1] % kNmeaPortCount;
    ResetInput(flags, port);
    // Set here for every input, as ResetInput leaves it alone. The top bit also counts in the
    // modulo above, so it influences the port too.
    MonitorPort = (data[1] & 0x80) ? port : -1;
    data += 2;
    size -= 2;
    if (port == kTcpInputPort) {
        for (size_t at = 0; at < size; at += kNmeaChunkSize) {
            const size_t n = std::min<size_t>(kNmeaChunkSize, size - at);
            // The TCP port gets its bytes through the receive buffer, pumped after each chunk; the
            // other ports have theirs put straight into RawChunk.
            TcpDataReceived(reinterpret_cast<const char*>(data + at), n);
            PumpPortInput();
        }
    } else {
        for (size_t at = 0; at < size; at += kNmeaChunkSize) {
            const size_t n = std::min<size_t>(kNmeaChunkSize, size - at);
            std::memcpy(NmeaPortState[port].RawChunk, data + at, n);
            NmeaChunkLength = static_cast<uint32_t>(n);
            DispatchNmeaResult(ParseNmeaInput(port));
        }
    }
    SetClock(nullptr);
    return 0;
}
