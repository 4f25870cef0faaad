// A disk that fails to read some folders, for the tests of this program: reading the entries of a
// folder whose name starts with "disk-error" fails with an I/O error, as a damaged disk or a lost
// network share gives it. The standard library reads every folder it walks through readdir, which
// this definition stands in front of; every other folder is read as usual.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

extern "C" struct dirent* readdir(DIR* folder)
{
    using Readdir = struct dirent* (*)(DIR*);
    static const auto next = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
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
    return next(folder);
}
