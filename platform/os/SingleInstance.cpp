#include "platform/os/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why the folder cannot keep our lock file; empty when it can.
std::string FolderProblem(const std::string& folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return "the lock folder " + folder + " cannot be used (" + std::strerror(errno) + ")";
    if (S_ISLNK(st.st_mode)) return "the lock folder " + folder + " is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "the lock folder " + folder + " is not a folder";
    if (st.st_uid != ::geteuid()) return "the lock folder " + folder + " belongs to another user";
    if ((st.st_mode & 022) != 0) return "other users may write to the lock folder " + folder;
    return {};
}

// Why the open lock file cannot be trusted; empty when it can.
std::string FileProblem(int fd, const std::string& path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) return "the lock file " + path + " cannot be used (" + std::strerror(errno) + ")";
    if (!S_ISREG(st.st_mode)) return "the lock file " + path + " is not a plain file";
    if (st.st_uid != ::geteuid()) return "the lock file " + path + " belongs to another user";
    // Whoever can open it can hold the lock and keep us from starting.
    if ((st.st_mode & 077) != 0) return "other users may open the lock file " + path;
    return {};
}

struct LockPlace {
    std::string folder;
    std::string problem;
};

// The folder for the lock file, created when missing.
LockPlace LockFolder()
{
    if (const char* dir = std::getenv("MARIVO_LOCK_DIR"); dir && *dir) {
        ::mkdir(dir, 0700);
        return {dir, FolderProblem(dir)};
    }
    // A runtime folder that is not ours (say, inherited through sudo) is passed over, not refused.
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir == '/' && FolderProblem(dir).empty())
        return {dir, {}};
    const std::string fallback = "/tmp/marivo-" + std::to_string(::geteuid());
    ::mkdir(fallback.c_str(), 0700);
    return {fallback, FolderProblem(fallback)};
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
    const LockPlace place = LockFolder();
    if (!place.problem.empty()) {
        problem_ = place.problem;
        return;
    }
    path_ = (std::filesystem::path(place.folder) / LockFileName(key)).string();
    const std::string& path = path_;
    // No link is followed; O_NONBLOCK keeps a planted FIFO from stopping us in open().
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        problem_ = errno == ELOOP ? "the lock file " + path + " is a symbolic link"
                                  : "the lock file " + path + " cannot be opened (" + std::strerror(errno) + ")";
        return;
    }
    if (std::string problem = FileProblem(fd, path); !problem.empty()) {
        problem_ = std::move(problem);
        ::close(fd);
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
    if (errno == EWOULDBLOCK) heldByOther_ = true;
    else problem_ = "the lock file " + path + " cannot be locked (" + std::strerror(errno) + ")";
    ::close(fd);
}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing drops the lock. The file stays: removing it would let a third copy lock a new file
    // while a second one still holds the old one.
    if (fd_ >= 0) ::close(fd_);
}
