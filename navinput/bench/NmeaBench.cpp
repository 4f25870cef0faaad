// Parsing speed of the NMEA input: a long mixed stream of a GPS, a gyro and an echo sounder,
// handed to the parser in 120-byte chunks as the port reads deliver it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/os/Clock.h"

namespace {

// Frames a body with '$', '*', the XOR of its characters in two hex digits, and CR LF. The bodies
// built below come from a 112-byte buffer, so the result is at most 117 characters and fits in
// text.
std::string Sentence(const char* body)
{
    unsigned char sum = 0;
    for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
    char text[128];
    std::snprintf(text, sizeof text, "$%s*%02X\r\n", body, sum);
    return text;
}

// Each second gives seven sentences, so the 3600 seconds used below make 25,200. Position, course
// and speed agree between the GPS sentences of one second.
std::string MixedStream(int seconds)
{
    std::string stream;
    char body[112];
    for (int s = 0; s < seconds; ++s) {
        // The 3600 seconds run from 10:00:00 to 10:59:59, so the fixed date in RMC and ZDA holds.
        const int hh = 10 + s / 3600 % 12, mm = s / 60 % 60, ss = s % 60;
        // Minutes must stay below 60. The longitude ends at 38.558 after an hour and would reach
        // 60 after about 13,800 seconds.
        const double latMinutes = 7.038 + s * 0.0013, lonMinutes = 31.0 + s * 0.0021;
        std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.00,48%06.3f,N,011%06.3f,E,1,08,0.9,545.4,M,46.9,M,,", hh, mm,
                      ss, latMinutes, lonMinutes);
        stream += Sentence(body);
        std::snprintf(body, sizeof body, "GPVTG,%05.1f,T,%05.1f,M,%05.1f,N,%05.1f,K", 54.7 + s % 7, 52.1 + s % 7,
                      5.5 + s % 3, 10.2 + s % 3);
        stream += Sentence(body);
        std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.00,A,48%06.3f,N,011%06.3f,E,%05.1f,%05.1f,230394,003.1,W", hh,
                      mm, ss, latMinutes, lonMinutes, 5.5 + s % 3, 54.7 + s % 7);
        stream += Sentence(body);
        std::snprintf(body, sizeof body, "GPGLL,48%06.3f,N,011%06.3f,E,%02d%02d%02d.00,A", latMinutes, lonMinutes, hh, mm, ss);
        stream += Sentence(body);
        std::snprintf(body, sizeof body, "GPZDA,%02d%02d%02d.00,23,03,1994,00,00", hh, mm, ss);
        stream += Sentence(body);
        std::snprintf(body, sizeof body, "HEHDT,%05.1f,T", 50.0 + s % 11);
        stream += Sentence(body);
        std::snprintf(body, sizeof body, "SDDPT,%04.1f,0.5", 12.0 + s % 5);
        stream += Sentence(body);
    }
    return stream;
}

void BM_ParseNmeaInput(benchmark::State& state)
{
    FakeClock clock;  // the stream's times must never reach the real clock
    SetClock(&clock);
    ClockSettingEnabled = 0;
    const std::string stream = MixedStream(3600);
    const int port = 0;
    int64_t fixes = 0;
    for (auto _ : state) {
        // The parser is not reset between iterations. The stream ends with a complete sentence, so
        // the next pass starts on a sentence boundary, with the time back at 10:00:00.
        for (size_t at = 0; at < stream.size(); at += kNmeaChunkSize) {
            const size_t n = std::min<size_t>(kNmeaChunkSize, stream.size() - at);
            std::memcpy(NmeaPortState[port].RawChunk, stream.data() + at, n);
            NmeaChunkLength = static_cast<uint32_t>(n);
            fixes += ParseNmeaInput(port).Of(nrNewPosition);
        }
    }
    benchmark::DoNotOptimize(fixes);
    benchmark::DoNotOptimize(NavRecord.Latitude);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
    state.counters["fixes"] = benchmark::Counter(static_cast<double>(fixes), benchmark::Counter::kAvgIterations);
    // The clock object is local and must be unhooked before it goes out of scope.
    SetClock(nullptr);
}
BENCHMARK(BM_ParseNmeaInput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
