#include "core/Startup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "chart/ClickState.h"
#include "core/AlarmState.h"
#include "core/Links.h"
#include "core/StartupState.h"
#include "platform/os/Clock.h"
#include "platform/os/IniFile.h"
#include "platform/os/MessageBox.h"
#include "platform/os/PartFiles.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/TargetTable.h"
#include "platform/os/Process.h"
#include "userdata/Backup.h"

namespace fs = std::filesystem;

bool HasNoSplashSwitch(const std::vector<std::string>& args)
{
    for (std::string arg : args) {
        std::transform(arg.begin(), arg.end(), arg.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (arg.find("/NOSPLASH") != std::string::npos) return true;
    }
    return false;
}

void ReadStartupIni(const fs::path& programFolder)
{
    const IniFile ini(programFolder / "Startup.ini");
    const auto folder = [&](const char* key, const char* defaultName) {
        const std::string fallback = (programFolder / defaultName).string();
        return fs::path(ini.ReadString("Paths", key, fallback));
    };
    DataFolder = folder("Data", "Data");
    DataAFolder = folder("DataA", "Data_A");
    DataBFolder = folder("DataB", "Data_B");
    DataCFolder = folder("DataC", "Data_C");
    DataDFolder = folder("DataD", "Data_D");
    DataEFolder = folder("DataE", "Data_E");
    DataFFolder = folder("DataF", "Data_F");
    ReplayFolder = folder("Replay", "Replay");
    LogFolder = folder("Log", "Log");
    ScreensFolder = folder("Screens", "Screens");

    const char* shareKeys[6] = {"ShareDataA", "ShareDataB", "ShareDataC", "ShareDataD", "ShareDataE", "ShareDataF"};
    for (int i = 0; i < 6; ++i) ShareData[i] = ini.ReadBool("Control", shareKeys[i], false) ? 1 : 0;
    ShareReplay = ini.ReadBool("Control", "ShareReplay", false) ? 1 : 0;
    ReplaySlave = ini.ReadBool("Control", "ReplaySlave", false) ? 1 : 0;
}

void CreateStartupFolders()
{
    const fs::path folders[] = {DataFolder,   DataAFolder, DataBFolder,   DataCFolder,
                                DataDFolder,  DataEFolder, DataFFolder,   ReplayFolder,
                                LogFolder,    ScreensFolder, ProgramFolder / "Temp", ProgramFolder / "Info"};
    for (const fs::path& folder : folders) {
        std::error_code ec;  // an existing folder is the normal case; other failures show later
        fs::create_directories(folder, ec);
    }
}

ScreenRect ViewerRectOnSecondMonitor(const ScreenRect& v, int W, int H)
{
    // Truncated toward zero, as the integer conversion does.
    const auto shrink = [](int width) { return static_cast<int>(width / 1.336); };
    const auto grow = [](int height) { return static_cast<int>(height * 1.336); };
    ScreenRect r;
    if (v.left < 0) {  // second monitor on the left
        r.left = v.left + 1;
        r.top = 0;
        r.width = -v.left - 7;
        r.height = 2 * W <= v.width ? v.height - 7 : shrink(r.width);
    } else if (v.top < 0) {  // above
        r.left = 1;
        r.top = v.top + 1;
        r.height = -v.top - 7;
        r.width = 2 * H <= v.height ? v.width - 7 : grow(r.height);
    } else if (v.width > 1.5 * W) {  // on the right
        r.left = W;
        r.top = 0;
        r.width = v.width - W - 7;
        r.height = 2 * W <= v.width ? v.height - 7 : shrink(r.width);
    } else {  // below
        r.left = 0;
        r.top = H;
        r.height = v.height - H - 7;
        r.width = 2 * H <= v.height ? v.width - 7 : grow(r.height);
    }
    return r;
}

namespace {

// A segment that someone else held under its usual name goes on under a fresh one; the programs we
// start are handed it, and this line tells anyone else where to look.
void TellFreshName(const char* what, const std::string& asked, const std::string& used)
{
    if (used == asked) return;
    std::fprintf(stderr, "marivo: %s is held by another process; %s goes on under %s\n", asked.c_str(), what,
                 used.c_str());
    std::fflush(stderr);
}

void BindReliefLink(const StartupEnvironment& env)
{
    TheShLink = ShLink::Open();
    if (TheShLink) TellFreshName("the relief link", ShLink::RequestedName(), TheShLink->Name());
    if (!TheShLink) {
        ReliefLinkEnabled = 0;
        ShowMessageBox("SHLINK.DLL missing", "No 2D/3D", MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
        return;
    }
    Shared3D.OwnShipX = Shared3D.OwnShipY = -1;
    Shared3D.VectorEndX = Shared3D.VectorEndY = -1;
    if (TwoMonitors) {
        const ScreenRect r = ViewerRectOnSecondMonitor(env.virtualScreen, env.screenWidth, env.screenHeight);
        Shared3D.ViewerLeft = r.left;
        Shared3D.ViewerTop = r.top;
        Shared3D.ViewerWidth = r.width;
        Shared3D.ViewerHeight = r.height;
    }
    Shared3D.PictureWidth = 800;
    Shared3D.PictureHeight = 600;
    Shared3D.AreaWidth = 800000;
    Shared3D.AreaHeight = 600000;
    Shared3D.GeneratorResident = 1;
    // The generator reads the record as soon as it runs, so it must be in place first.
    PutShared3DRecord();
}

void BindNavigationRecord()
{
    TheNavPub = NavPub::Open();
    NavPublishBound = TheNavPub ? 1 : 0;
    if (TheNavPub) {
        TellFreshName("the navigation record", NavPub::RequestedName(), TheNavPub->Name());
    } else {
        // No box, as for a missing library; but the programs that read the record are left without it.
        std::fprintf(stderr, "marivo: the navigation record cannot be published under %s\n",
                     NavPub::RequestedName().c_str());
        std::fflush(stderr);
    }
}

void BindPlaceNameLink()
{
    if (!PlaceNameLinkEnabled) return;
    ThePlcLink = PlcLink::OpenExisting();
    PlaceNameLinkEnabled = ThePlcLink ? 1 : 0;
    if (ThePlcLink) ThePlcLink->_TPutWPos(0, 18);
}

}  // namespace

void InitStartUp(const StartupEnvironment& env)
{
    std::error_code ec;
    ProgramFolder = fs::current_path(ec);
    ReadStartupIni(ProgramFolder);
    CreateStartupFolders();
    // A run killed in a backup or restore left the plain text of its archive there.
    ClearBackupWorkFiles();
    // A run killed while it saved a screenshot or a text left the part beside it: in the screens
    // folder, the log folder (logs, route reports, listings) or the data folder (data info).
    for (const fs::path& folder : {ScreensFolder, LogFolder, DataFolder}) RemoveLeftParts(folder);

    LocalTime = CurrentClock().LocalTimeOf(CurrentClock().Now());
    if (env.monitorCount == 2) TwoMonitors = 1;
    ScreenWidth = env.screenWidth;
    ScreenHeight = env.screenHeight;

    // The navigation record's segment first: the generator is handed the names of our segments,
    // which are fresh ones when someone else holds the usual names.
    BindNavigationRecord();
    if (ReliefLinkEnabled) {
        BindReliefLink(env);
        // Started even without the link: it then ends by itself.
        GeneratorProcess = StartReliefProgram("M3DGen");  // told the names of our segments
    }

    DepthTileSize = 128000;
    // Windows colour values: red in the low byte.
    const auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); };
    const uint32_t colours[7] = {rgb(255, 0, 0),   rgb(0, 0, 255), rgb(0, 192, 0),  rgb(255, 240, 0),
                                 rgb(255, 0, 255), rgb(0, 0, 0),   rgb(255, 176, 0)};
    std::copy(std::begin(colours), std::end(colours), ObjectColourTable);

    // The alarm relay on the alarm port follows the set of raised alarms.
    SetAlarmRelayHandler([](bool closed) { SetAlarmContact(closed); });
    ResetNavRecord();
    for (TBearingLine& line : KeptBearingLines) line.Origin.y = line.End.y = 0;  // y 0: not set
    ResetTargetSlots();

    BindPlaceNameLink();
}
