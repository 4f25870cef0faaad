// Files written into a folder that others may write to as well (the work folder of backups): never
// through a link planted under the name, never into a file that appeared meanwhile, and readable by
// their owner alone, since they may hold what a password protects elsewhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

// Opens `path` as a new, empty file for writing, mode 0600: whatever has the name (a file, or a
// link, which is never followed) is removed first, and the file is then created exclusively and
// without following links, so a link planted meanwhile makes it fail rather than write elsewhere. A
// descriptor, or -1 (errno says why).
int CreateFreshFile(const std::filesystem::path& path);

// The same as a stream for binary writing; null on failure.
std::FILE* CreateFreshStream(const std::filesystem::path& path);

// The same for the plain file name `name` in the open folder `folder`.
int CreateFreshFileAt(int folder, std::string_view name);

// True for a name that stays inside its folder: not empty, no '/', not "." or "..".
bool IsPlainFileName(std::string_view name);

// A folder opened once, without following a link put in its place. Everything done in it afterwards
// goes through that handle, so neither a link there beforehand nor a folder swapped in under its
// name meanwhile is ever used. Names are plain file names inside it.
class TWorkFolder {
public:
    TWorkFolder() = default;
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    // Opens `path`, making it first when nothing has the name. False when it is a link (errno
    // ELOOP), no folder (ENOTDIR) or cannot be opened.
    bool Open(const std::filesystem::path& path);
    const std::filesystem::path& Path() const { return path_; }
    int Descriptor() const { return fd_; }

    int CreateFresh(std::string_view name) const;
    std::FILE* CreateFreshStream(std::string_view name) const;
    // A regular file of the folder for reading, never through a link; -1 (or null) otherwise.
    int OpenForReading(std::string_view name) const;
    std::FILE* OpenStream(std::string_view name) const;
    void Remove(std::string_view name) const;
    // Removes every link in the folder, wherever it points, and every other file whose name starts
    // with `prefix` (letter case ignored), except one named `keep`.
    void Clear(std::string_view prefix, std::string_view keep = {}) const;

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

enum class TCopyResult { Ok, CannotRead, TooLarge, CannotWrite };

// Copies the regular file `from` into the fresh file `name` of `folder` when it holds at most
// `maxBytes` (checked before anything is copied, and again while copying). On any failure nothing
// of `name` is left.
TCopyResult CopyToFreshFile(const std::filesystem::path& from, const TWorkFolder& folder, std::string_view name,
                            uint64_t maxBytes);
