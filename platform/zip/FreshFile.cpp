/*
 * Creates, reads, clears and copies files in a folder through descriptors, so that the checks and
 * the work apply to the same object even if a path changes in between. Every creation removes the
 * name first and then opens it with kFreshFileFlags. TWorkFolder holds one folder descriptor, and
 * its calls pass it to the *at functions, so Open must have succeeded before the others are used.
 * The stream variants wrap the descriptor variants, and CopyToFreshFile builds on CreateFresh and
 * Remove.
 */
#include "platform/zip/FreshFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Owner only: a work file may hold the plain text of a protected archive.
constexpr mode_t kFreshFileMode = 0600;
// O_EXCL makes the open fail when the name exists again after the unlink. O_CLOEXEC keeps the
// descriptor out of programs this process starts.
constexpr int kFreshFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// write may take only part of the data, so the rest is offered again until none is left. A result
// of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t written = ::write(fd, data, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

// Takes over `fd`: the stream closes it later, or it is closed here when no stream can be made. A
// negative `fd` gives null, so a failed open can be passed straight in.
std::FILE* StreamOf(int fd, const char* mode)
{
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) ::close(fd);
    return stream;
}

}  // namespace

int CreateFreshFile(const fs::path& path)
{
    // unlink takes a link itself, not what it points to; a folder of the name stays and fails below.
    ::unlink(path.c_str());
    return ::open(path.c_str(), kFreshFileFlags, kFreshFileMode);
}

std::FILE* CreateFreshStream(const fs::path& path) { return StreamOf(CreateFreshFile(path), "wb"); }

bool IsPlainFileName(std::string_view name)
{
    // A string_view may hold a NUL, but the system calls stop at it: "a\0b" would pass as one name
    // and act on "a".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

int CreateFreshFileAt(int folder, std::string_view name)
{
    if (!IsPlainFileName(name)) {
        errno = EINVAL;
        return -1;
    }
    // A string_view need not end in NUL, so the name is copied for the C calls.
    const std::string n(name);
    ::unlinkat(folder, n.c_str(), 0);
    return ::openat(folder, n.c_str(), kFreshFileFlags, kFreshFileMode);
}

TWorkFolder::~TWorkFolder()
{
    if (fd_ >= 0) ::close(fd_);
}

bool TWorkFolder::Open(const fs::path& path)
{
    // A second Open drops the earlier folder. fd_ then takes the new result, -1 included, so the
    // old descriptor is not closed twice.
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    // mkdir never follows a link of the name: a link there, even one to nowhere, stays and is
    // refused below.
    ::mkdir(path.c_str(), 0700);
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd_ >= 0;
}

int TWorkFolder::CreateFresh(std::string_view name) const { return CreateFreshFileAt(fd_, name); }

std::FILE* TWorkFolder::CreateFreshStream(std::string_view name) const { return StreamOf(CreateFresh(name), "wb"); }

int TWorkFolder::OpenForReading(std::string_view name) const
{
    if (!IsPlainFileName(name)) return -1;
    // O_NONBLOCK keeps a FIFO of that name from blocking the open. The type is then checked on the
    // descriptor, so the file checked is the one returned.
    const int fd = ::openat(fd_, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::FILE* TWorkFolder::OpenStream(std::string_view name) const { return StreamOf(OpenForReading(name), "rb"); }

void TWorkFolder::Remove(std::string_view name) const
{
    if (IsPlainFileName(name)) ::unlinkat(fd_, std::string(name).c_str(), 0);
}

void TWorkFolder::Clear(std::string_view prefix, std::string_view keep) const
{
    // The listing gets a descriptor of its own because closedir closes it, while fd_ must stay
    // open for the removals and later calls.
    const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    // Names first, removal after: a folder changed while it is read may skip entries.
    std::vector<std::string> doomed;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsPlainFileName(name)) continue;
        struct stat st {};
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Only the prefix ignores case; `keep` must match exactly. With prefix "work" and keep
        // "work.zip", "WORK1.tmp" goes and "work.zip" stays. An empty prefix matches every name.
        const bool ours = name.size() >= prefix.size() &&
                          ::strncasecmp(name.c_str(), std::string(prefix).c_str(), prefix.size()) == 0 && name != keep;
        if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && ours)) doomed.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : doomed) ::unlinkat(fd_, name.c_str(), 0);
}

TCopyResult CopyToFreshFile(const fs::path& from, const TWorkFolder& folder, std::string_view name, uint64_t maxBytes)
{
    // O_NONBLOCK: a FIFO chosen by mistake must not hang the window until someone writes to it.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return TCopyResult::CannotRead;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return TCopyResult::CannotRead;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(in);
        return TCopyResult::TooLarge;
    }
    // `in` is already open when the old file of the name is unlinked, so copying a file onto its
    // own name still reads the old content.
    const int out = folder.CreateFresh(name);
    if (out < 0) {
        ::close(in);
        return TCopyResult::CannotWrite;
    }
    TCopyResult result = TCopyResult::Ok;
    std::vector<char> buffer(1 << 20);
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = TCopyResult::CannotRead;
            break;
        }
        if (n == 0) break;
        // Counted before writing, so the copy never holds more than maxBytes.
        total += static_cast<uint64_t>(n);
        if (total > maxBytes) {  // grown since it was measured
            result = TCopyResult::TooLarge;
            break;
        }
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            result = TCopyResult::CannotWrite;
            break;
        }
    }
    ::close(in);
    // close can report a write error that came late, so it decides the result too, but an earlier
    // failure keeps its own reason.
    if (::close(out) != 0 && result == TCopyResult::Ok) result = TCopyResult::CannotWrite;
    if (result != TCopyResult::Ok) folder.Remove(name);
    return result;
}
