// marv3_gribcheck: reads a forecast file with the chart program's own reader, in a process of its
// own, so that a file that crashes, hangs or swells the reader cannot reach the chart program.
//   marv3_gribcheck <file> [<largest file in bytes>]
// The chart program names "/dev/stdin": its standard input is the copy of the file that the
// program decodes once the check has passed.
// One line on standard output: "ok <first time> <last time>" (days since 30 December 1899) and
// exit status 0, or "refused <why>" and exit status 1. Any other end (a signal, a kill by the
// program after its time) is the program's to name.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/weather/GribData.h"

namespace {

// Room for the largest forecast the reader accepts (see TGribLimits) and its grids' points.
constexpr rlim_t kMemoryBytes = 3ull << 30;
constexpr rlim_t kCpuSeconds = 90;

void Limit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

int Refuse(std::string why)
{
    for (char& c : why)
        if (c == '\n' || c == '\r') c = ' ';
    std::printf("refused %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <forecast file> [<largest file in bytes>]\n", argv[0]);
        return 2;
    }
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves far more address space than it uses.
    Limit(RLIMIT_AS, kMemoryBytes);
#endif
    Limit(RLIMIT_CPU, kCpuSeconds);
    Limit(RLIMIT_CORE, 0);
    TGribLimits limits;
    if (argc == 3) {
        char* end = nullptr;
        const unsigned long long bytes = std::strtoull(argv[2], &end, 10);
        if (!end || *end || bytes == 0) return Refuse("cannot be checked: the largest size is not a number.");
        limits.maxFileBytes = bytes;
    }
    try {
        TGribForecast forecast;
        if (!forecast.Load(argv[1], limits)) return Refuse(forecast.Reason());
        std::printf("ok %.9f %.9f\n", forecast.StartDate(), forecast.FinishDate());
        return 0;
    } catch (const std::bad_alloc&) {
        return Refuse("would take more memory than a forecast may have.");
    }
}
