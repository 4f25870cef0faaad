// The relief generator on 100 000 and 1 000 000 depth samples: reading the samples, surface,
// contours and picture (one full run of the started generator), and the generator's start.
// Needs an X display; starts Xvfb when there is none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/links/ShLink.h"
#include "relief/M3DGen/ReliefGenerator.h"

namespace fs = std::filesystem;

namespace {

pid_t StartXvfbWhenNeeded()
{
    if (std::getenv("DISPLAY")) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        ::execlp("Xvfb", "Xvfb", ":97", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setenv("DISPLAY", ":97", 1);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return pid;
}

// A seabed of n samples at scattered places: a bowl with ridges, like soundings of a survey.
void WriteSamples(const fs::path& path, long n, double w, double h)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "# vtk DataFile Version 2.0\nMarivo Output\nASCII\nDATASET POLYDATA\nPOINTS %10ld double\n", n);
    std::mt19937 random(42);
    std::uniform_real_distribution<double> ux(0, w), uy(0, h);
    std::vector<std::pair<double, double>> places(static_cast<size_t>(n));
    for (auto& p : places) p = {std::round(uy(random)), std::round(ux(random))};
    // Surveys and charts give their samples along lines and in areas, not in random order.
    if (std::getenv("RELIEF_BENCH_SORTED")) std::sort(places.begin(), places.end());
    for (long i = 0; i < n; ++i) {
        const double x = places[static_cast<size_t>(i)].second, y = places[static_cast<size_t>(i)].first;
        const double u = (x - w / 2) / (w / 2), v = (y - h / 2) / (h / 2);
        const double depth = -50 + 48 * (u * u + v * v) / 2 + 3 * std::sin(x / 4000) * std::cos(y / 3000);
        std::fprintf(f, "%ld %ld %.1f\n", static_cast<long>(x), static_cast<long>(y), depth);
    }
    std::fclose(f);
}

void GeneratorFullRun(benchmark::State& state)
{
    const long n = state.range(0);
    const fs::path dir = fs::temp_directory_path() / ("marivo-relief-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("MARIVO_SHLINK_NAME", ("/marivo-relief-bench-" + std::to_string(::getpid())).c_str(), 1);
    auto shlink = ShLink::Open();
    ReliefLink link(*shlink);
    TShared3DRecord r;
    r.PictureWidth = 1280;
    r.PictureHeight = 960;
    r.AreaWidth = 400000;
    r.AreaHeight = 300000;
    r.VerticalScale = 750;
    r.ContourInterval = 500;
    r.PictureKind = 1;
    r.GeneratorResident = 1;
    link.Record = r;
    link.WriteSharedRecord(124);
    WriteSamples(dir / "Clip3D.vtk", n, r.AreaWidth, r.AreaHeight);
    ReliefGenerator generator(link, dir, RELIEF_COLOURS_DIR);
    if (!generator.LoadColorTable()) state.SkipWithError("no Colors3D.vtk");
    generator.ReadParameters(96);
    // As the resident program does once at its start.
    generator.PrepareRenderer();
    for (auto _ : state) {
        if (!generator.RunFull()) state.SkipWithError("the run failed");
    }
    state.counters["samples"] = static_cast<double>(generator.SampleCount());
    shlink.reset();
    ShLink::Unlink();
    fs::remove_all(dir);
}
BENCHMARK(GeneratorFullRun)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The generator's start before it serves requests: its colour schemes and the renderer's first
// picture (the graphics driver loads and builds its shaders).
void GeneratorStart(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / ("marivo-relief-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("MARIVO_SHLINK_NAME", ("/marivo-relief-bench-" + std::to_string(::getpid())).c_str(), 1);
    auto shlink = ShLink::Open();
    ReliefLink link(*shlink);
    for (auto _ : state) {
        ReliefGenerator generator(link, dir, RELIEF_COLOURS_DIR);
        if (!generator.LoadColorTable()) state.SkipWithError("no Colors3D.vtk");
        generator.PrepareRenderer();
    }
    shlink.reset();
    ShLink::Unlink();
    fs::remove_all(dir);
}
BENCHMARK(GeneratorStart)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const pid_t xvfb = StartXvfbWhenNeeded();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (xvfb > 0) {
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
    }
    return 0;
}
