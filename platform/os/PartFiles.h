// Files saved whole or not at all: the bytes go to a part file beside the target, which is renamed
// over the target once complete. A run killed in between leaves the part behind; the next start
// removes the parts in the folders the program saves into.
//
// A part is a hidden file named "." + the target's name + "-" + six letters or digits + ".part",
// so that the clearing takes nothing but parts of ours.
#pragma once

#include <filesystem>
#include <string>

// What the names of the parts match (fnmatch).
inline constexpr const char* kPartFilePattern =
    ".?*-[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9].part";

// Makes a new, empty part beside `target` (with the permissions a new file gets); empty when none
// can be made there.
std::filesystem::path CreatePartFile(const std::filesystem::path& target);

// Renames the part over the target when `written`; otherwise, or when the rename fails, the part is
// removed. True when the target now holds what was written.
bool PlacePartFile(const std::filesystem::path& part, const std::filesystem::path& target, bool written);

// Removes the files (and links) directly in `folder` whose names match `pattern`; folders and
// everything else stay. A folder that cannot be read is left as it is.
void RemoveLeftParts(const std::filesystem::path& folder, const std::string& pattern = kPartFilePattern);
