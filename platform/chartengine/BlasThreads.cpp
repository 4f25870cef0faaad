// One BLAS thread, set before main.
#include "platform/chartengine/BlasThreads.h"

#include <dlfcn.h>
#include <stdlib.h>

namespace {

template <class Function>
Function OpenBlas(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// The executable's own initialisers run after those of the libraries it loads.
const bool kOneBlasThread = MarivoOneBlasThread();

}  // namespace

extern "C" bool MarivoOneBlasThread()
{
    if (getenv("OPENBLAS_NUM_THREADS"))
        return true;
    setenv("OPENBLAS_NUM_THREADS", "1", 0);
    const auto setThreads = OpenBlas<void (*)(int)>("openblas_set_num_threads");
    if (!setThreads)
        return true;
    setThreads(1);
    // The workers it started at load wait for work spinning; one thread needs none of them.
    if (const auto shutDown = OpenBlas<int (*)()>("blas_thread_shutdown_"))
        shutDown();
    return LoadedOpenBlasThreads() == 1;
}

int LoadedOpenBlasThreads()
{
    const auto threads = OpenBlas<int (*)()>("openblas_get_num_threads");
    return threads ? threads() : 0;
}
