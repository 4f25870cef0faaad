/*
 * Defines the start-up globals with their values before InitStartUp runs. The relief and
 * place-name switches begin at 1 and are cleared when their link cannot be opened, while
 * NavPublishBound begins at 0 until its record is bound.
 */
#include "core/StartupState.h"

uint8_t StartupPending = 0;
uint8_t ChartReady = 0;
uint8_t FatalError = 0;
int32_t SetupLoadStage = 0;

std::filesystem::path ProgramFolder;
std::filesystem::path DataFolder, DataAFolder, DataBFolder, DataCFolder, DataDFolder, DataEFolder, DataFFolder,
    ReplayFolder, LogFolder, ScreensFolder;
uint8_t ShareData[6] = {};
uint8_t ShareReplay = 0;
uint8_t ReplaySlave = 0;

std::tm LocalTime{};
int32_t ScreenWidth = 0;
int32_t ScreenHeight = 0;
uint8_t TwoMonitors = 0;

uint8_t ReliefLinkEnabled = 1;
uint8_t PlaceNameLinkEnabled = 1;
uint8_t NavPublishBound = 0;
uint8_t RadarOverlayEnabled = 1;

int32_t DepthTileSize = 128000;
uint32_t ObjectColourTable[7] = {};
