#include "platform/zip/FreshFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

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

}  // namespace

int CreateFreshFile(const fs::path& path)
{
    // unlink takes a link itself, not what it points to; a folder of the name stays and fails below.
    ::unlink(path.c_str());
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

std::FILE* CreateFreshStream(const fs::path& path)
{
    const int fd = CreateFreshFile(path);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) ::close(fd);
    return stream;
}

TCopyResult CopyToFreshFile(const fs::path& from, const fs::path& to, uint64_t maxBytes)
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
    const int out = CreateFreshFile(to);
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
    if (::close(out) != 0 && result == TCopyResult::Ok) result = TCopyResult::CannotWrite;
    if (result != TCopyResult::Ok) ::unlink(to.c_str());
    return result;
}

void RemoveLinksIn(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (it->is_symlink(ignored)) fs::remove(it->path(), ignored);
    }
}
