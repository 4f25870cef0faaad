// The standard library reads every folder it walks through readdir, which this definition stands
// in front of; every other folder, and every folder while no FailingDiskReads lives, is read as
// usual.
#include "DiskErrorFolders.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

namespace {
std::atomic<int> failing{0};
}

FailingDiskReads::FailingDiskReads() { ++failing; }
FailingDiskReads::~FailingDiskReads() { --failing; }

extern "C" struct dirent* readdir(DIR* folder)
{
    using Readdir = struct dirent* (*)(DIR*);
    static const auto next = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
    if (failing.load() > 0) {
        char link[64], target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", ::dirfd(folder));
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            const char* name = std::strrchr(target, '/');
            if (name && std::strncmp(name + 1, "disk-error", 10) == 0) {
                errno = EIO;
                return nullptr;
            }
        }
    }
    return next(folder);
}
