// The settings image: every lasting setting and the current track, kept as dta.res.
// The file is the raw little-endian image (18586 bytes, no header). The records below are laid out
// naturally in memory (packed, several fields would sit off their alignment); the codec writes and
// reads the file layout field by field, gaps included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "platform/geodesy/cmgbase.h"

// One point of the current track.
struct TCurrentTrackPoint {
    double Longitude;     // degrees, east positive
    double Latitude;      // degrees, north positive; 0.0 marks an empty entry
    GeoPoint Position;    // map units; latitude 0 means the entry has no position
    uint16_t Cog10;       // course over ground x 10
    uint16_t Sog10;       // speed over ground x 10
    uint16_t Depth10;     // depth x 10, metres
    int16_t WaterTemp100; // water temperature x 100, degrees Celsius
    uint32_t Time;        // seconds since 1970
};
constexpr std::size_t kTrackPointBytes = 36;  // in the file

// F(type, name) a scalar field, A(type, name, count) an array; in file order, gaps included.
#define MARIVO_SETUP_PARAMS_FIELDS(F, A) \
    F(int32_t, CurrentTrackNext) \
    F(float, CurrentTrackDistance) \
    A(uint8_t, PortActive, 12) \
    F(uint8_t, TcpActive) \
    A(uint8_t, Reserved18021, 7) \
    A(uint8_t, PortBaud, 12) \
    F(uint8_t, TcpBaud) \
    A(uint8_t, Reserved18041, 7) \
    F(uint32_t, TransmitMask) \
    A(uint8_t, Reserved18052, 136) \
    F(uint8_t, AutoRte) \
    F(uint8_t, AlarmPort) \
    F(int16_t, ShipLength) \
    F(int16_t, ShipBeam) \
    F(int16_t, ShipDraught) \
    F(int16_t, ShipHeight) \
    F(int16_t, ConningBow) \
    A(uint8_t, Reserved18200, 2) \
    F(int16_t, GpsBow) \
    F(int16_t, GpsStbd) \
    A(uint8_t, Reserved18206, 4) \
    F(int16_t, DepthBow) \
    F(int16_t, DepthSurf) \
    F(int16_t, RadarBow) \
    F(int16_t, RadarStbd) \
    A(uint8_t, Reserved18218, 4) \
    F(uint8_t, AutoGyro) \
    A(uint8_t, Reserved18223, 1) \
    F(int16_t, MonitorSize) \
    F(int32_t, LanguageIndex) \
    F(int32_t, PersonsOnBoard) \
    F(int16_t, AisRange) \
    F(int16_t, CpaDistance) \
    F(uint8_t, AisNames) \
    F(uint8_t, RouteLegs) \
    F(uint8_t, ShowHints) \
    F(uint8_t, AlarmGps) \
    F(uint8_t, AlarmWaypoint) \
    F(uint8_t, AlarmXte) \
    F(uint8_t, AlarmSafety) \
    F(uint8_t, AlarmWarning) \
    F(uint8_t, LoranReadout) \
    A(uint8_t, Reserved18247, 1) \
    F(int32_t, LoranChainIndex) \
    A(uint8_t, ChartLayers, 16) \
    A(uint8_t, Reserved18268, 14) \
    F(float, DepthFactor) \
    F(int16_t, ShallowContourIndex) \
    F(int32_t, ShallowContour) \
    F(int16_t, SafetyDepth) \
    F(int16_t, LookAheadTime) \
    F(int16_t, DeepContourIndex) \
    F(int32_t, DeepContour) \
    F(int16_t, LookAheadSector) \
    F(int16_t, ChartResolution) \
    F(int32_t, BoatOffset) \
    F(int32_t, BoatSensitivity) \
    F(int16_t, VectorLength) \
    F(uint8_t, VectorInMinutes) \
    F(uint8_t, TrackToRoute) \
    F(int16_t, TrackDeviation) \
    F(uint8_t, ShowLane) \
    A(uint8_t, Gap18321, 1) \
    F(int16_t, WaypointLane) \
    F(int16_t, WheelOver) \
    F(int16_t, MagneticVariation) \
    F(int16_t, ReliefDataIndex) \
    F(int16_t, ReliefPalette) \
    F(int32_t, ReliefDepthFrom) \
    F(int16_t, ReliefFromIndex) \
    F(int32_t, ReliefDepthTo) \
    F(int16_t, ReliefToIndex) \
    F(uint8_t, ReliefContours) \
    A(uint8_t, Gap18345, 1) \
    F(int16_t, ContourInterval) \
    F(int16_t, ContourIntervalIndex) \
    F(int32_t, ContourColour) \
    F(uint8_t, ReliefShading) \
    F(uint8_t, MarkCells) \
    F(int16_t, ReliefExaggeration) \
    F(int16_t, TideCorrection) \
    F(uint8_t, DottedLineDepth) \
    A(uint8_t, Gap18361, 1) \
    F(uint32_t, DatabaseSelect) \
    F(uint32_t, DatabaseShow) \
    F(int32_t, DataSource) \
    F(uint32_t, DataScope) \
    F(uint8_t, LogActive) \
    A(uint8_t, Gap18379, 1) \
    F(int32_t, LogInterval) \
    F(uint32_t, ObjectColourMask) \
    F(double, ObjectTimeFrom) \
    F(double, ObjectTimeTo) \
    F(double, ObjectTimeAfter) \
    F(uint8_t, ShowSymbols) \
    F(uint8_t, ShowLines) \
    F(uint8_t, SymbolButton) \
    A(uint8_t, SymbolImages, 17) \
    F(uint8_t, SymbolKind) \
    F(uint8_t, SymbolColour) \
    F(uint8_t, LineShape) \
    F(uint8_t, LineColour) \
    F(uint32_t, TrackColourMask) \
    F(double, TrackTimeFrom) \
    F(double, TrackTimeTo) \
    F(double, TrackTimeAfter) \
    F(uint8_t, TrackShowFlag) \
    F(uint8_t, TrackShowDate) \
    F(uint8_t, TrackShowName) \
    F(uint8_t, TrackSelLine) \
    F(uint8_t, TrackLine) \
    F(uint8_t, KeepLostArpa) \
    F(uint8_t, TrackColour) \
    F(uint8_t, S52Off) \
    F(int32_t, DepthSaveMode) \
    F(int16_t, ViewerLeft) \
    F(int16_t, ViewerTop) \
    F(int16_t, ViewerWidth) \
    F(int16_t, ViewerHeight) \
    F(int16_t, RouteFrom) \
    F(int16_t, RouteTo) \
    F(int16_t, RouteSpeed) \
    F(int16_t, RouteIndex) \
    F(int16_t, RouteTurn) \
    F(uint8_t, RouteTemp) \
    F(uint8_t, RouteFlag) \
    F(int16_t, RouteEta) \
    F(uint8_t, EtaMode) \
    A(uint8_t, Gap18499, 1) \
    F(int32_t, RadarAlpha) \
    F(int32_t, RadarSea) \
    F(int32_t, RadarRain) \
    F(int32_t, RadarGain) \
    F(int16_t, MiniChartSpeed) \
    F(uint8_t, DeccaReadout) \
    A(uint8_t, Reserved18519, 1) \
    F(int32_t, DeccaChainIndex) \
    F(int16_t, DeccaRedCorr) \
    F(int16_t, DeccaGreenCorr) \
    F(int16_t, DeccaPurpleCorr) \
    F(uint8_t, TrueRadar) \
    A(uint8_t, Reserved18531, 1) \
    F(double, CopyFromDate) \
    F(int16_t, AisRangeIndex) \
    F(int16_t, AisTrackMinutes) \
    F(int16_t, AisTrackIndex) \
    F(uint8_t, AisTracks) \
    F(uint8_t, CpaShow) \
    F(int16_t, CpaTime) \
    F(int16_t, CpaTimeIndex) \
    F(int16_t, AisTrackExtra) \
    F(uint8_t, ScreenKeyboard) \
    A(char, TcpHost, 16) \
    A(uint8_t, Reserved18571, 1) \
    F(int32_t, TcpPort) \
    F(int32_t, Mmsi) \
    F(int16_t, ConningHeight) \
    F(uint8_t, AisWarnings) \
    F(uint8_t, AisMessages) \
    F(uint8_t, AltNightColours) \
    F(uint8_t, SymbolShowDate)

struct TSetupParams {
#define MARIVO_DECLARE_SCALAR(type, name) type name;
#define MARIVO_DECLARE_ARRAY(type, name, count) type name[count];
    MARIVO_SETUP_PARAMS_FIELDS(MARIVO_DECLARE_SCALAR, MARIVO_DECLARE_ARRAY)
#undef MARIVO_DECLARE_SCALAR
#undef MARIVO_DECLARE_ARRAY
};
constexpr std::size_t kSetupParamsBytes = 586;  // in the file, from offset 18000

constexpr int kCurrentTrackRingSize = 500;

struct TSetupImage {
    TCurrentTrackPoint CurrentTrackRing[kCurrentTrackRingSize];
    TSetupParams Params;
};
constexpr std::size_t kSetupImageSize = kCurrentTrackRingSize * kTrackPointBytes + kSetupParamsBytes;
static_assert(kSetupImageSize == 18586);

extern TSetupImage SetupImage;

// The three limits ("from", "to", "after") of a display filter as C times.
struct TTimeWindow {
    int32_t From = 0;
    int32_t To = 0;
    int32_t After = 0;
};
extern TTimeWindow TrackTimeWindow;
extern TTimeWindow ObjectTimeWindow;

extern uint8_t PortOpenFailed;
extern uint8_t PortUsable[12];

using SetupImageBytes = std::array<uint8_t, kSetupImageSize>;
SetupImageBytes EncodeSetupImage(const TSetupImage& image);
// Where each named field of TSetupParams lies in the file (offsets from the start of dta.res).
struct SetupFieldPlace {
    const char* name;
    std::size_t offset;
    std::size_t size;
};
std::vector<SetupFieldPlace> SetupParamsFileLayout();

// Lays `bytes` over `image`: a short buffer changes only its length, bytes beyond the image are
// ignored. Floating-point fields that are not finite read as 0.
void DecodeSetupImage(std::span<const uint8_t> bytes, TSetupImage& image);

// How the read of dta.res went.
enum class TSetupRead {
    Read,        // exactly one image
    Damaged,     // of another size: used as far as it goes, the original kept as dta.res.bad
    NotAFile,    // a folder or the like in its place: the default path, and it is left there
    Unreadable,  // missing without a shipped copy, or it cannot be opened: the default path
};
struct SetupReadResult {
    TSetupRead outcome = TSetupRead::Unreadable;
    std::uintmax_t fileSize = 0;  // of a damaged file
    bool keptAside = false;       // a copy of the damaged file is kept as dta.res.bad
    // Whether SetupImage holds what was read (false: the default path is the caller's).
    explicit operator bool() const { return outcome == TSetupRead::Read || outcome == TSetupRead::Damaged; }
};

// Reads dta.res of `folder` into SetupImage (falling back to a copy of data/dta.res). A file that is
// not exactly one image long is used all the same (a short one with the rest zero), after a copy of
// it was kept as dta.res.bad. When nothing could be read SetupImage is untouched.
SetupReadResult ReadSetupImageFile(const std::filesystem::path& folder);
// What the user is told at start when the settings were reset (a damaged file, a folder in its
// place), naming where the old file is now; empty when nothing was reset.
std::string SetupResetText(const SetupReadResult& read, const std::filesystem::path& folder);
// The default path: the settings of a fresh installation (DesignedSetupImage).
void SetSetupDefaults();
// The load's clamps, for an image as read and again once the ini file gave its values: every
// setting a control shows held to what that control can show (SettingRanges.h; a value outside
// takes the designed one), the fields derived from a choice derived again, non-finite values and
// the fixed values the load sets. A damaged image (any bytes at all) leaves only values the
// program can use: ring entries out of range are dropped, the relief viewer's window is kept on
// the screen (once ScreenWidth and ScreenHeight are known), ports, baud codes, colours and symbol
// codes outside their lists fall back to their defaults. The ship outline and the controls are the
// caller's.
void ClampSetupParams();

// The relief viewer's window as the settings keep it: at least 300 x 200 pixels, below the tool
// bar and on a screen of the given size.
struct TViewerRect {
    int16_t left, top, width, height;
};
TViewerRect FitViewerRect(int32_t left, int32_t top, int32_t width, int32_t height, int32_t screenWidth,
                          int32_t screenHeight);

// How a write of dta.res ended: no error, or the error and the step it happened at ("place": not a
// file stands where dta.res belongs; "create", "write", "replace").
struct SetupWriteResult {
    std::error_code error;
    const char* step = "";
    explicit operator bool() const { return !error; }
};
// The write refused because not a file stands where dta.res belongs.
inline const SetupWriteResult kSetupPlaceRefused{std::make_error_code(std::errc::file_exists), "place"};
// Writes SetupImage as dta.res of `folder`: a temporary file, flushed to disk, then renamed over the
// old one, so a failed or interrupted save leaves the old file as it was. Something other than a
// file in the place of dta.res is left as it is (step "place").
SetupWriteResult WriteSetupImageFile(const std::filesystem::path& folder);
// Keeps a copy of a damaged dta.res as dta.res.bad (the newest damaged file wins); false when no
// copy could be made.
bool KeepDamagedSetupImageFile(const std::filesystem::path& folder);
// Moves an image that made the load fail aside as dta.res.bad, so the user's settings and track are kept.
void SetAsideSetupImageFile(const std::filesystem::path& folder);

// The ring entry written last: the one before `CurrentTrackNext`, round the end of the ring once it
// has wrapped (entry 499 holds a point while the index is 0); entry 0 for a ring that has not.
int NewestTrackIndex();
// Entry NewestTrackIndex(): the last recorded position, where the chart opens.
const TCurrentTrackPoint& LastTrackPoint();
