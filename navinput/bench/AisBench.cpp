// Decoding speed of the AIS input: a long stream of AIVDM sentences from a thousand vessels (class A
// position reports and two-sentence voyage reports, class B position reports and both static
// parts, safety messages), parsed in 120-byte chunks into the target table; once with every
// position taken (AIS range 9999) and once with a 20-mile range filter in front of the table.
//
// `ais_bench --write-stream=FILE` writes the same stream to FILE (CR LF lines) and exits, so that
// other decoders can be timed on identical input.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "navinput/AisDecode.h"
#include "navinput/ComPorts.h"
#include "core/ProgramClock.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "platform/os/Clock.h"

namespace {

// Collects one AIS message as a row of bits. U and T append a field and return the object, so a
// message is written as one chain in transmission order. Nothing checks the total, so a wrong
// width shifts the fields after it.
class Bits {
public:
    Bits& U(uint64_t value, int width)
    {
        // Highest bit first: U(5, 6) appends 000101. Bits above the width are dropped.
        for (int i = width - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
        return *this;
    }
    Bits& T(const std::string& text, int chars)
    {
        // The low six bits of an upper-case letter, digit or space are its AIS code: 'A' (0x41)
        // gives 1. Short text is padded with 0, the AIS '@', and longer text is cut at chars.
        for (int i = 0; i < chars; ++i) U(i < static_cast<int>(text.size()) ? (text[i] & 0x3F) : 0, 6);
        return *this;
    }
    // The padding bits that complete the last six-bit character: 168 bits need 0, while the 424
    // bits of a voyage report leave 4 over and need 2.
    int Fill() const { return (6 - static_cast<int>(bits_.size()) % 6) % 6; }
    std::string Armour() const
    {
        std::string out;
        for (size_t i = 0; i < bits_.size(); i += 6) {
            int v = 0;
            for (size_t j = i; j < i + 6; ++j) v = (v << 1) | (j < bits_.size() ? bits_[j] : 0);
            // The armouring alphabet has a gap after 'W': 39 becomes 87 ('W'), 40 jumps to 96, and
            // 63 becomes 119 ('w').
            out.push_back(static_cast<char>(v < 40 ? v + 48 : v + 56));
        }
        return out;
    }

private:
    std::vector<bool> bits_;
};

void Add(std::string& stream, int count, int number, const std::string& sequence, char channel,
         const std::string& payload, int fill)
{
    char body[128];
    std::snprintf(body, sizeof body, "AIVDM,%d,%d,%s,%c,%s,%d", count, number, sequence.c_str(), channel,
                  payload.c_str(), fill);
    // The NMEA checksum is the XOR of the characters between '!' and '*', so it is taken over body
    // before these are added.
    unsigned char sum = 0;
    for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
    char line[160];
    std::snprintf(line, sizeof line, "!%s*%02X\r\n", body, sum);
    stream += line;
}

// Payloads of up to 60 characters go out as one sentence without a sequence number. Of the
// messages built here only the voyage report is longer: 424 bits make 71 characters, sent as 60
// and 11. The first part holds whole characters and has fill 0; the padding belongs to the last
// part.
void AddMessage(std::string& stream, const Bits& bits, char channel, int& sequence)
{
    const std::string payload = bits.Armour();
    if (payload.size() <= 60) {
        Add(stream, 1, 1, "", channel, payload, bits.Fill());
        return;
    }
    const std::string id = std::to_string(sequence);
    sequence = (sequence + 1) % 10;
    Add(stream, 2, 1, id, channel, payload.substr(0, 60), 0);
    Add(stream, 2, 2, id, channel, payload.substr(60), bits.Fill());
}

constexpr int kVessels = 1000;
// A round gives 1000 position sentences, 200 with static data and 2 safety messages, so 200 rounds
// make 240,400.
constexpr int kRounds = 200;  // 240k sentences, 12 MB
constexpr uint32_t kOwnMmsi = 211000000;

std::string AisStream(int rounds)
{
    std::string stream;
    int sequence = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int v = 0; v < kVessels; ++v) {
            const uint32_t mmsi = 244000000 + static_cast<uint32_t>(v) * 7;
            const bool classB = v % 4 == 3;
            const char channel = (round + v) % 2 ? 'B' : 'A';
            // Positions are in 1/10000 minute, 600000 to the degree. The vessels stand in a grid
            // of 40 columns and 25 rows, where vessel 41 starts at 2.05 E, 51.04 N, and each round
            // moves them a little to the north-east.
            const int64_t lon = static_cast<int64_t>((2.0 + (v % 40) * 0.05 + round * 0.0003) * 600000);
            const int64_t lat = static_cast<int64_t>((51.0 + (v / 40) * 0.04 + round * 0.0002) * 600000);
            Bits b;
            if (!classB) {
                // The rate of turn runs from -10 to 9 and goes in as two's complement: -10 becomes
                // 246.
                b.U(1 + (round + v) % 3, 6).U(0, 2).U(mmsi, 30).U(v % 9, 4).U(static_cast<uint8_t>(v % 20 - 10), 8);
                b.U(50 + v % 150, 10).U(1, 1).U(static_cast<uint64_t>(lon) & 0xFFFFFFF, 28);
                b.U(static_cast<uint64_t>(lat) & 0x7FFFFFF, 27).U((v * 37) % 3600, 12).U((v * 7) % 360, 9);
                b.U(round % 60, 6).U(0, 2).U(0, 3).U(0, 1).U(0, 19);
            } else {
                b.U(18, 6).U(0, 2).U(mmsi, 30).U(0, 8).U(30 + v % 90, 10).U(0, 1);
                b.U(static_cast<uint64_t>(lon) & 0xFFFFFFF, 28).U(static_cast<uint64_t>(lat) & 0x7FFFFFF, 27);
                b.U((v * 53) % 3600, 12).U((v * 11) % 360, 9).U(round % 60, 6).U(0, 2).U(0, 6).U(0, 1).U(0, 20);
            }
            AddMessage(stream, b, channel, sequence);

            // A vessel sends its static data every tenth round; adding v spreads this, so that 100
            // of the 1000 do so in each round.
            if ((round + v) % 10 != 0) continue;
            const std::string name = "VESSEL " + std::to_string(v);
            if (!classB) {
                Bits s;
                s.U(5, 6).U(0, 2).U(mmsi, 30).U(0, 2).U(9000000 + v, 30).T("PB" + std::to_string(v), 7).T(name, 20);
                s.U(70, 8).U(100, 9).U(20, 9).U(8, 6).U(9, 6).U(1, 4).U(5, 4).U(15, 5).U(14, 5).U(30, 6).U(82, 8);
                s.T("ROTTERDAM", 20).U(0, 1).U(0, 1);
                AddMessage(stream, s, channel, sequence);
            } else {
                Bits a;
                // Class B static data comes as two messages of type 24, told apart by the two bits
                // after the MMSI: 0 carries the name, 1 the call sign and dimensions.
                a.U(24, 6).U(0, 2).U(mmsi, 30).U(0, 2).T(name, 20);
                AddMessage(stream, a, channel, sequence);
                Bits p;
                p.U(24, 6).U(0, 2).U(mmsi, 30).U(1, 2).U(37, 8).T("SRT", 7).T("MB" + std::to_string(v), 7);
                p.U(8, 9).U(4, 9).U(2, 6).U(2, 6).U(0, 6);
                AddMessage(stream, p, channel, sequence);
            }
        }
        Bits safety;
        safety.U(14, 6).U(0, 2).U(244000007, 30).U(0, 2).T("SECURITE NAVIGATIONAL WARNING " + std::to_string(round), 40);
        AddMessage(stream, safety, 'A', sequence);
        Bits addressed;
        addressed.U(12, 6).U(0, 2).U(244000014, 30).U(0, 2).U(kOwnMmsi, 30).U(0, 2).T("KEEP CLEAR", 10);
        AddMessage(stream, addressed, 'B', sequence);
    }
    return stream;
}

void BM_AisToTargetTable(benchmark::State& state)
{
    FakeClock clock;
    clock.now = 1700000000;
    SetClock(&clock);
    const std::string stream = AisStream(static_cast<int>(state.range(0)));
    size_t sentences = 0;
    for (char c : stream) sentences += c == '\n';
    const int port = 0;
    int64_t updates = 0;
    for (auto _ : state) {
        // Each iteration starts from an empty table and a reset parser; otherwise later passes
        // would meet the vessels of the first. The reset is kept out of the measured time.
        state.PauseTiming();
        ResetNmeaParser();
        ResetAisFragments();
        for (auto& slot : TargetTable) slot = TTargetRecord{};
        ResetTargetSlots();
        SetupImage.Params.Mmsi = static_cast<int32_t>(kOwnMmsi);
        SetupImage.Params.AisRange = static_cast<int16_t>(state.range(1));
        TargetsEnabled = 1;
        NowSeconds = clock.now;
        OwnShipPos = {deg2nrm(2.5), deg2nrm(51.5)};
        state.ResumeTiming();
        for (size_t at = 0; at < stream.size(); at += kNmeaChunkSize) {
            // Chunks cut the stream without regard to sentence ends, and the last one may be
            // shorter, so the length is set anew before each parse.
            const size_t n = std::min<size_t>(kNmeaChunkSize, stream.size() - at);
            std::memcpy(NmeaPortState[port].RawChunk, stream.data() + at, n);
            NmeaChunkLength = static_cast<uint32_t>(n);
            updates += ParseNmeaInput(port).Of(nrTargetUpdated);
        }
    }
    benchmark::DoNotOptimize(updates);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sentences));
    state.counters["sentences"] = static_cast<double>(sentences);
    state.counters["updates"] = benchmark::Counter(static_cast<double>(updates), benchmark::Counter::kAvgIterations);
    SetClock(nullptr);
}
BENCHMARK(BM_AisToTargetTable)->Args({kRounds, 9999})->Args({kRounds, 20})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    constexpr std::string_view kWrite = "--write-stream=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Looked for before the benchmark library checks the arguments, since it would report this
        // one as unrecognized.
        if (arg.substr(0, kWrite.size()) == kWrite) {
            // Binary mode keeps the CR LF line ends; text mode on Windows would turn them into CR
            // CR LF.
            std::ofstream out(std::string(arg.substr(kWrite.size())), std::ios::binary);
            out << AisStream(kRounds);
            return out ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
