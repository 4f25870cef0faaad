#include "platform/os/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder we may keep a lock file in: ours, a real folder, not writable by others.
bool FolderIsOurs(const std::string& folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// The folder for the lock file, created when missing; empty when no usable folder exists.
std::string LockFolder()
{
    if (const char* dir = std::getenv("MARIVO_LOCK_DIR"); dir && *dir) {
        ::mkdir(dir, 0700);
        return dir;
    }
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir && FolderIsOurs(dir)) return dir;
    const std::string fallback = "/tmp/marivo-" + std::to_string(::geteuid());
    ::mkdir(fallback.c_str(), 0700);
    if (!FolderIsOurs(fallback)) {
        std::fprintf(stderr, "marivo: refusing lock folder %s (not ours)\n", fallback.c_str());
        return {};
    }
    return fallback;
}

}  // namespace

std::string SingleInstanceLock::LockFileName(std::string_view key)
{
    std::string name;
    for (char c : key.substr(0, 200)) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        name += safe ? c : '_';
    }
    if (name.empty() || name.front() == '.') name.insert(name.begin(), '_');  // no hidden file, no ".."
    return name + ".lock";
}

SingleInstanceLock::SingleInstanceLock(std::string_view key)
{
    const std::string folder = LockFolder();
    if (folder.empty()) return;
    const std::string path = (std::filesystem::path(folder) / LockFileName(key)).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "marivo: cannot open lock file %s\n", path.c_str());
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        fd_ = fd;
        return;
    }
    heldByOther_ = errno == EWOULDBLOCK;
    ::close(fd);
}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing drops the lock. The file stays: removing it would let a third copy lock a new file
    // while a second one still holds the old one.
    if (fd_ >= 0) ::close(fd_);
}
