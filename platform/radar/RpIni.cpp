/*
 * Works out which of the two settings copies to read or write, and reads the video source from the
 * chosen one. The paths are derived afresh on each call from the overrides, the environment and
 * the disk, so a user copy made by RpIniForWriting is picked up by the next RpIniForReading. An
 * empty path means that no user folder could be found or made.
 */
#include "platform/radar/RpIni.h"

#include <cstdlib>
#include <system_error>

#include "platform/os/IniFile.h"
#include "platform/os/Process.h"

namespace {
std::filesystem::path ProgramFolderOverride;
std::filesystem::path UserFolderOverride;
}  // namespace

void SetRpIniFolders(const std::filesystem::path& programFolder, const std::filesystem::path& userFolder)
{
    ProgramFolderOverride = programFolder;
    UserFolderOverride = userFolder;
}

std::filesystem::path RpIniProgramPath()
{
    const std::filesystem::path folder = ProgramFolderOverride.empty() ? ExecutableFolder() : ProgramFolderOverride;
    return folder / "RPFiles" / "Rp.ini";
}

std::filesystem::path RpIniUserPath()
{
    std::filesystem::path folder = UserFolderOverride;
    if (folder.empty()) {
        // Only absolute values count: a relative XDG_CONFIG_HOME is passed over for HOME, and with
        // neither the path stays empty. An override folder skips this block and gets no "marivo"
        // level.
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') folder = xdg;
        else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') folder = std::filesystem::path(home) / ".config";
        else return {};
        folder /= "marivo";
    }
    return folder / "RPFiles" / "Rp.ini";
}

std::filesystem::path RpIniForReading()
{
    std::error_code ec;
    const std::filesystem::path user = RpIniUserPath();
    if (!user.empty() && std::filesystem::is_regular_file(user, ec)) return user;
    return RpIniProgramPath();
}

std::filesystem::path RpIniForWriting()
{
    std::error_code ec;
    const std::filesystem::path user = RpIniUserPath();
    if (user.empty()) return {};
    if (std::filesystem::is_regular_file(user, ec)) return user;
    std::filesystem::create_directories(user.parent_path(), ec);
    if (ec) return {};
    const std::filesystem::path shipped = RpIniProgramPath();
    if (std::filesystem::is_regular_file(shipped, ec)) {
        // skip_existing keeps a user copy that has appeared since the check above.
        std::filesystem::copy_file(shipped, user, std::filesystem::copy_options::skip_existing, ec);
        if (ec) return {};
    }
    return user;
}

TRadarVideoSource ReadRadarVideoSource()
{
    const IniFile ini(RpIniForReading());
    TRadarVideoSource s;
    s.address = ini.ReadString("Video", "Address", s.address);
    const int port = ini.ReadInteger("Video", "Port", s.port);
    // An out-of-range port leaves the default in place; unchecked, 70000 would wrap to 4464 in 16
    // bits.
    if (port > 0 && port <= 65535) s.port = static_cast<uint16_t>(port);
    const int wait = ini.ReadInteger("Video", "WaitMs", s.waitMs);
    if (wait >= 0 && wait <= 60000) s.waitMs = wait;
    return s;
}
