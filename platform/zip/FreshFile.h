// Files written into a folder that others may write to as well (the work folder of backups): never
// through a link planted under the name, never into a file that appeared meanwhile.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

// Opens `path` as a new, empty file for writing: whatever has the name (a file, or a link, which is
// never followed) is removed first, and the file is then created exclusively and without following
// links, so a link planted meanwhile makes it fail rather than write elsewhere. A descriptor, or -1
// (errno says why).
int CreateFreshFile(const std::filesystem::path& path);

// The same as a stream for binary writing; null on failure.
std::FILE* CreateFreshStream(const std::filesystem::path& path);

enum class TCopyResult { Ok, CannotRead, TooLarge, CannotWrite };

// Copies the regular file `from` into the fresh file `to` when it holds at most `maxBytes` (checked
// before anything is copied, and again while copying). On any failure nothing of `to` is left.
TCopyResult CopyToFreshFile(const std::filesystem::path& from, const std::filesystem::path& to, uint64_t maxBytes);

// Removes every symbolic link directly in `folder`, wherever it points.
void RemoveLinksIn(const std::filesystem::path& folder);
