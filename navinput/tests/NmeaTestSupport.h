// Helpers for the input tests: sentences with their checksums, feeding text to a port's parser,
// and a clean input state with a fake clock (the tests must never touch the real clock).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/SetupImage.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/tests/NavStartState.h"
#include "platform/os/Clock.h"

// "$" + body + "*hh" + CR LF, with the correct checksum.
inline std::string Nmea(std::string_view body, char start = '$')
{
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof(tail), "*%02X\r\n", sum);
    return std::string(1, start) + std::string(body) + tail;
}

// Hands `text` to the parser of `port` in chunks of at most `chunk` bytes; the results add up.
inline TNmeaChunkResult Feed(int port, std::string_view text, size_t chunk = kNmeaChunkSize)
{
    TNmeaChunkResult total;
    const int safePort = std::clamp(port, 0, kNmeaPortCount - 1);
    for (size_t at = 0; at < text.size(); at += chunk) {
        const size_t n = std::min(chunk, text.size() - at);
        std::memcpy(NmeaPortState[safePort].RawChunk, text.data() + at, n);
        NmeaChunkLength = static_cast<uint32_t>(n);
        const TNmeaChunkResult r = ParseNmeaInput(port);
        for (int code = 0; code < kNmeaResultCount; ++code) total.Count[code] += r.Count[code];
        if (r.Count[0] + r.Count[1] + r.Count[2] + r.Count[3] + r.Count[4] > 0) total.Last = r.Last;
    }
    return total;
}

inline int SetCodes(const TNmeaChunkResult& r)
{
    int n = 0;
    for (int code = 0; code < kNmeaResultCount; ++code) n += r.Count[code];
    return n;
}

// The input state at program start, the settings cleared, and a fake clock in place.
class NavInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.now = 1700000000;  // 2023-11-14 22:13:20 UTC
        SetClock(&clock);
        ResetNmeaParser();
        NavRecord = TNavRecord{};
        ResetNavRecord();
        SetupImage.Params = TSetupParams{};
        SetupImage.Params.AlarmPort = 255;
        PositionSourcePort = -1;
        AisPort = -1;
        LineErrors = 0;
        EventMarkCountdown = 0;
        NavPublishCounter = 0;
        TcpReceiveText.clear();
        TcpReadPos = 0;
        TcpConnected = 0;
        TcpSilence = 0;
        NewPositionFlag = TargetUpdateFlag = DepthTileChangedFlag = PositionAlive = 0;
        std::fill(std::begin(PortOutputEnabled), std::end(PortOutputEnabled), 0);
        ClockSettingEnabled = 1;
    }
    void TearDown() override
    {
        CloseComPorts();
        SetClock(nullptr);
        RestoreNavStartState();
    }

    FakeClock clock;
};

// The well-known GGA of the receiver manuals: 12:35:19, 48°07.038' N 11°31.000' E, 8 satellites.
inline const std::string kExampleGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
inline const std::string kExampleVtg = Nmea("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K");
