#include "userdata/UserDatabase.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/Language.h"
#include "core/StartupState.h"
#include "navinput/TargetUpdate.h"
#include "platform/isam/ctree.h"

namespace fs = std::filesystem;

namespace {

bool libraryStarted = false;

// Message sections of the vessel file's steps; the number is the library's code.
constexpr const char* kCreateSection = "ais5 Create";
constexpr const char* kReOpenSection = "ais5 ReOpen";
constexpr const char* kRenewSection = "ais5 Renew";  // put aside and created anew (a warning)

// The library's verdicts that the file is no usable vessel file whatever is tried again: damaged,
// foreign, or of another record layout. Any other failure leaves the file where it is.
bool Unusable(int code) { return code == kIsamFileDamaged || code == kIsamDefinitionMismatch; }

fs::path WithEnding(const fs::path& path, const char* ending)
{
    fs::path result = path;
    result += ending;
    return result;
}

bool Exists(const fs::path& path)
{
    std::error_code ec;  // a name that cannot be looked at counts as taken
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Renames without ever replacing what is at `to`. 0 or the errno.
int RenameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
    // A file system without no-replace renames (network and FAT folders): look first.
    if (Exists(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Renames the store to the first free name of "<store>.bad", "<store>.2.bad", ... Nothing is
// deleted or overwritten; on failure the store stays where it is.
bool SetAside(const fs::path& store)
{
    for (int n = 1; n <= 999; ++n) {
        const fs::path aside = WithEnding(store, n == 1 ? ".bad" : ("." + std::to_string(n) + ".bad").c_str());
        if (Exists(aside)) continue;
        const int error = RenameNoReplace(store, aside);
        if (error == 0) return true;
        if (error != EEXIST) return false;  // EEXIST: the name was taken meanwhile; try the next
    }
    return false;
}

bool CreateVesselFile(const IsamFileSetDef& def)
{
    const int code = CtreeStd().CreateFileSet(def);
    if (code == kIsamOk) return true;
    ShowLngMessage(kCreateSection, code, kLngFatal);
    return false;
}

// Without the vessel file AIS targets still show, only the names stored in it are missing (and
// nothing is stored until the next start), so a file held by another program is no reason to stop.
bool GoOnWithout(int code)
{
    ShowLngMessage(kReOpenSection, code, kLngWarning);
    return false;
}

}  // namespace

bool OpenAisVesselFile()
{
    IsamLibrary& isam = CtreeStd();
    if (!libraryStarted) {
        const int code = isam.InitISAM(18, 15, 8);
        if (code != kIsamOk) {
            ShowLngMessage("cTree", code, kLngFatal);
            return false;
        }
        libraryStarted = true;
    }
    const IsamFileSetDef def = AisInfoFileDef(ReplayFolder, ShareReplay != 0);
    int code = isam.OpenFileSet(def);
    if (code == kIsamOk) return true;
    if (code == kIsamFileNotFound) return CreateVesselFile(def);
    if (code == kIsamFileLocked) return GoOnWithout(code);

    // Keys laid out otherwise, or a damaged index: the rebuild makes them anew from the records.
    const int rebuilt = isam.RebuildFileSet(def);
    if (rebuilt == kIsamOk) {
        code = isam.OpenFileSet(def);
        if (code == kIsamOk) return true;
    } else if (rebuilt == kIsamFileNotFound) {
        return CreateVesselFile(def);  // gone meanwhile
    } else if (rebuilt == kIsamFileLocked) {
        code = rebuilt;
    }
    if (code == kIsamFileLocked) return GoOnWithout(code);

    if (!Unusable(code) || !SetAside(IsamStorePath(def.fileName))) {
        ShowLngMessage(kReOpenSection, code, kLngFatal);
        return false;
    }
    if (!CreateVesselFile(def)) return false;
    ShowLngMessage(kRenewSection, code, kLngWarning);
    return true;
}

void CloseUserDatabase()
{
    if (!libraryStarted) return;
    CtreeStd().CloseISAM();
    libraryStarted = false;
}
