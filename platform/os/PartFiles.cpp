/*
 * Saving takes three steps: CreatePartFile claims an unused name beside the target, the caller
 * fills that file, and PlacePartFile renames it over the target or deletes it. Part and target
 * share a folder, so the rename stays within one file system. RemoveLeftParts clears what
 * interrupted runs left behind.
 */
#include "platform/os/PartFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <fnmatch.h>
#include <random>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Room for the part's additions within the 255 bytes a file name may have.
constexpr size_t kNameRoom = 200;

}  // namespace

fs::path CreatePartFile(const fs::path& target)
{
    static constexpr char kSigns[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Cut to 200 bytes; the 13 added below make at most 213.
    const std::string name = target.filename().string().substr(0, kNameRoom);
    if (name.empty()) return {};
    std::random_device seed;
    std::mt19937 random(seed());
    // sizeof counts the closing zero, so 63 - 2 = 61 is the last sign's index.
    std::uniform_int_distribution<size_t> pick(0, sizeof kSigns - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tail(6, ' ');
        for (char& c : tail) c = kSigns[pick(random)];
        const fs::path part = target.parent_path() / ("." + name + "-" + tail + ".part");
        // 0666: the umask gives the part, and so the target, the permissions of any new file.
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return part;
        }
        // Only a name already taken is worth another try; other errors would repeat.
        if (errno != EEXIST) return {};
    }
    return {};
}

bool PlacePartFile(const fs::path& part, const fs::path& target, bool written)
{
    std::error_code ec;
    if (written) {
        fs::rename(part, target, ec);
        if (!ec) return true;
    }
    fs::remove(part, ec);
    return false;
}

void RemoveLeftParts(const fs::path& folder, const std::string& pattern)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entry;
        // symlink_status judges the link itself, so a link to a folder counts as a link, and only
        // the link is removed.
        const fs::file_type type = it->symlink_status(entry).type();
        if (entry || (type != fs::file_type::regular && type != fs::file_type::symlink)) continue;
        const std::string name = it->path().filename().string();
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0) fs::remove(it->path(), entry);
    }
}
