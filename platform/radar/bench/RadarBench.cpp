// The radar overlay's costs: one turn of 4096 spokes of 1024 cells read and written into the sweep
// picture (at one turn a second this is the receiving thread's share of a core), and drawing the
// picture over a 1920 x 1080 chart with the range reaching past every edge.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/radar/Cat240.h"
#include "platform/radar/RadarPicture.h"
#include "platform/radar/SyntheticSweep.h"

namespace {

TSyntheticSweep Turn()
{
    TSyntheticSweep sweep;
    sweep.spokes = 4096;
    sweep.cells = 1024;
    sweep.rangeMetres = 12 * 1852.0;
    sweep.ringMetres = 6 * 1852.0;
    sweep.ringWidthMetres = 2000;
    sweep.resolution = 4;
    return sweep;
}

std::vector<std::vector<uint8_t>> Datagrams(const TSyntheticSweep& sweep)
{
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < sweep.spokes; ++i) out.push_back(sweep.Spoke(i, static_cast<uint32_t>(i)));
    return out;
}

void BM_ReceiveTurn4096x1024(benchmark::State& state)
{
    const auto datagrams = Datagrams(Turn());
    TRadarPicture picture;
    picture.SetClutter({30, 20, 80});
    TCat240Reader reader;
    for (auto _ : state) {
        reader.ResetOrder();
        for (const auto& d : datagrams) reader.Read(d, [&](const TCat240Spoke& s) { picture.AddSpoke(s); });
    }
    state.counters["spokes/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 4096, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveTurn4096x1024)->Unit(benchmark::kMillisecond);

void BM_Draw1920x1080(benchmark::State& state)
{
    const auto datagrams = Datagrams(Turn());
    TRadarPicture picture;
    TCat240Reader reader;
    for (const auto& d : datagrams) reader.Read(d, [&](const TCat240Spoke& s) { picture.AddSpoke(s); });
    std::vector<uint32_t> pixels(1920 * 1080, 0xFFFFFFFF);
    const TRadarDC dc{pixels.data(), 1920, 1080, 1920, 960, 540};
    // 12 nautical miles over 1 100 pixels: the circle covers the whole picture.
    const TRadarPlacement placement{0, 0, 1100.0 / (12 * 1852.0), 33.0, 12 * 1852.0, 1.0};
    for (auto _ : state) {
        picture.Draw(dc, placement, kRadarGreen);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_Draw1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
