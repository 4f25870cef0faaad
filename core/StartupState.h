// Start-up flags, folders and run-time feature switches of the chart program.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

extern uint8_t StartupPending;  // 0 while Timer2 must do nothing
extern uint8_t ChartReady;      // settings loaded and engine objects created
extern uint8_t FatalError;      // a fatal message was shown; the program is ending
extern int32_t SetupLoadStage;  // 99 while dta.res is read and pushed into the controls

extern std::filesystem::path ProgramFolder;
extern std::filesystem::path DataFolder, DataAFolder, DataBFolder, DataCFolder, DataDFolder, DataEFolder,
    DataFFolder, ReplayFolder, LogFolder, ScreensFolder;
extern uint8_t ShareData[6];
extern uint8_t ShareReplay;
extern uint8_t ReplaySlave;

extern std::tm LocalTime;
extern int32_t ScreenWidth;
extern int32_t ScreenHeight;
extern uint8_t TwoMonitors;

extern uint8_t ReliefLinkEnabled;
extern uint8_t PlaceNameLinkEnabled;
extern uint8_t NavPublishBound;
extern uint8_t RadarOverlayEnabled;

extern int32_t DepthTileSize;
extern uint32_t ObjectColourTable[7];  // Windows colour values, red in the low byte
