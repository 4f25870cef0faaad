// Speed of the distance and bearing between two positions, the computation every target, route
// leg and cursor read-out makes.
#include "platform/geodesy/cmgbase.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<GeoPoint> RandomPoints(std::size_t count, double spanDeg)
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> lat(-spanDeg / 2, spanDeg / 2);
    std::uniform_real_distribution<double> lon(-spanDeg, spanDeg);
    std::vector<GeoPoint> points(count);
    for (GeoPoint& p : points) {
        p = GeoPoint{deg2nrm(lon(rng)), deg2nrm(lat(rng) + (spanDeg < 90 ? 55.0 : 0.0))};
    }
    return points;
}

// range(0): 0 = pairs spread over the world, 1 = pairs within a few degrees (harbour approaches).
void BM_InvPosComputation(benchmark::State& state)
{
    const std::vector<GeoPoint> points = RandomPoints(1024, state.range(0) == 0 ? 180.0 : 4.0);
    std::size_t i = 0;
    for (auto _ : state) {
        double distance = 0;
        double bearing = 0;
        InvPosComputation(&points[i], &points[(i + 1) & 1023], &distance, &bearing, 0);
        benchmark::DoNotOptimize(distance);
        benchmark::DoNotOptimize(bearing);
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_InvPosComputation)->Arg(0)->Arg(1);

void BM_InvPosComputationDistanceOnly(benchmark::State& state)
{
    const std::vector<GeoPoint> points = RandomPoints(1024, 4.0);
    std::size_t i = 0;
    for (auto _ : state) {
        double distance = 0;
        InvPosComputation(&points[i], &points[(i + 1) & 1023], &distance, nullptr, 0);
        benchmark::DoNotOptimize(distance);
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_InvPosComputationDistanceOnly);

}  // namespace

BENCHMARK_MAIN();
