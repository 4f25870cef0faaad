// The start-up steps that need no window: command line, folders, links and the global tables.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// What the window system reports at start-up.
struct StartupEnvironment {
    int screenWidth = 0;   // primary screen
    int screenHeight = 0;
    int monitorCount = 1;
    ScreenRect virtualScreen;  // all monitors together
};

// "/NOSPLASH" anywhere in the arguments, in any letter case.
bool HasNoSplashSwitch(const std::vector<std::string>& args);

// Reads the folders and sharing switches of Startup.ini in `programFolder` (never writes it).
void ReadStartupIni(const std::filesystem::path& programFolder);
// Creates the data folders and "Temp" and "Info" of the program folder, ignoring failures.
void CreateStartupFolders();

// The relief viewer's window on the second monitor, from the virtual screen and the primary size.
ScreenRect ViewerRectOnSecondMonitor(const ScreenRect& virtualScreen, int primaryWidth, int primaryHeight);

// Everything the first tick does before the settings are loaded. The program folder is the
// current folder.
void InitStartUp(const StartupEnvironment& environment);
