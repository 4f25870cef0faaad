// One BLAS thread for every program that links the chart engine (and so GDAL, which brings in
// the system's BLAS). OpenBLAS starts its worker threads while the libraries load, before main,
// and they spin on sched_yield for a good part of a second at every start although nothing here
// does linear algebra. A static initialiser in the executable (after the libraries', before main)
// sets OpenBLAS to one thread and ends the workers it started, and sets OPENBLAS_NUM_THREADS=1
// for the programs this one starts; a user's own OPENBLAS_NUM_THREADS is left alone. The chart
// engine's link options pull it into every program (see CMakeLists.txt): no main calls anything.
#pragma once

extern "C" {
// What the static initialiser does; true when OpenBLAS now runs with one thread or is not loaded.
bool MarivoOneBlasThread();
}

// The number of threads the loaded OpenBLAS works with; 0 when the process has no OpenBLAS.
int LoadedOpenBlasThreads();
