#include "core/SetupImage.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "core/SettingRanges.h"
#include "core/SetupDefaults.h"
#include "core/StartupState.h"
#include "core/ToolSettings.h"
#include "navinput/DeccaConverter.h"
#include "navinput/LoranConverter.h"

TSetupImage SetupImage{};
TTimeWindow TrackTimeWindow;
TTimeWindow ObjectTimeWindow;
uint8_t PortOpenFailed = 0;
uint8_t PortUsable[12] = {};

namespace {

namespace fs = std::filesystem;

constexpr const char* kImageName = "dta.res";

template <typename T>
auto AsUnsigned(T value)
{
    if constexpr (std::is_same_v<T, double>) {
        return std::bit_cast<uint64_t>(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return std::bit_cast<uint32_t>(value);
    } else {
        return static_cast<std::make_unsigned_t<T>>(value);
    }
}

template <typename T>
T FromUnsigned(uint64_t bits)
{
    if constexpr (std::is_same_v<T, double>) {
        return std::bit_cast<double>(bits);
    } else if constexpr (std::is_same_v<T, float>) {
        return std::bit_cast<float>(static_cast<uint32_t>(bits));
    } else {
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
    }
}

class Writer {
public:
    explicit Writer(uint8_t* out) : out_(out) {}
    template <typename T>
    void Put(T value)
    {
        const auto bits = AsUnsigned(value);
        for (std::size_t b = 0; b < sizeof(T); ++b) out_[pos_++] = static_cast<uint8_t>(uint64_t{bits} >> (8 * b));
    }
    template <typename T, std::size_t N>
    void PutBytes(const T (&values)[N])
    {
        static_assert(sizeof(T) == 1);
        for (const T v : values) Put(v);
    }
    std::size_t Position() const { return pos_; }

private:
    uint8_t* out_;
    std::size_t pos_ = 0;
};

class Reader {
public:
    explicit Reader(const uint8_t* in) : in_(in) {}
    // By value: the image is packed, so no reference may bind to one of its wider fields.
    // Floating-point fields that are not finite (NaN, infinities) read as 0: no later rule
    // could repair them, and every computation with them would go wrong.
    template <typename T>
    T Get()
    {
        uint64_t bits = 0;
        for (std::size_t b = 0; b < sizeof(T); ++b) bits |= uint64_t{in_[pos_++]} << (8 * b);
        const T value = FromUnsigned<T>(bits);
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(value)) return T{0};
        }
        return value;
    }
    template <typename T, std::size_t N>
    void GetBytes(T (&values)[N])
    {
        static_assert(sizeof(T) == 1);
        for (T& v : values) v = Get<T>();
    }
    std::size_t Position() const { return pos_; }

private:
    const uint8_t* in_;
    std::size_t pos_ = 0;
};

void PutTrackPoint(Writer& w, const TCurrentTrackPoint& p)
{
    w.Put(p.Longitude);
    w.Put(p.Latitude);
    w.Put(p.Position.x);
    w.Put(p.Position.y);
    w.Put(p.Cog10);
    w.Put(p.Sog10);
    w.Put(p.Depth10);
    w.Put(p.WaterTemp100);
    w.Put(p.Time);
}

void GetTrackPoint(Reader& r, TCurrentTrackPoint& p)
{
    p.Longitude = r.Get<double>();
    p.Latitude = r.Get<double>();
    p.Position.x = r.Get<int32_t>();
    p.Position.y = r.Get<int32_t>();
    p.Cog10 = r.Get<uint16_t>();
    p.Sog10 = r.Get<uint16_t>();
    p.Depth10 = r.Get<uint16_t>();
    p.WaterTemp100 = r.Get<int16_t>();
    p.Time = r.Get<uint32_t>();
}

// A finite value inside [low, high]; NaN and infinities count as out of range.
bool InRange(double value, double low, double high) { return value >= low && value <= high; }

// Recorded points carry a time of this century (or none, 0): a damaged image holds any value.
constexpr uint32_t kEarliestTrackTime = 946684800;   // 2000-01-01
constexpr uint32_t kLatestTrackTime = 4102444800u;   // 2100-01-01
// The recorder writes the degrees from the map units: read back they agree to a few units.
constexpr int64_t kPositionSlack = 16;
// The odometer in tenths of a nautical mile: four times round the world is more than a current
// track runs.
constexpr double kLongestTrackTenths = 1e6;

// A point as the recorder writes it: degrees on the earth, map units that match them, a plausible time.
bool RecordedPointIsSound(const TCurrentTrackPoint& p)
{
    if (!InRange(p.Latitude, -90.0, 90.0) || !InRange(p.Longitude, -180.0, 180.0)) return false;
    if (std::llabs(int64_t{p.Position.x} - deg2nrm(p.Longitude)) > kPositionSlack) return false;
    if (std::llabs(int64_t{p.Position.y} - deg2nrm(p.Latitude)) > kPositionSlack) return false;
    return p.Time == 0 || (p.Time >= kEarliestTrackTime && p.Time < kLatestTrackTime);
}

// Drops every ring entry a damaged image made up. An empty entry (latitude 0) may still hold the
// chart centre a save kept for the next start, when it lies on the map. The odometer counts the
// recorded points' legs: without a point it is 0.
void CheckTrackRing()
{
    TSetupParams& s = SetupImage.Params;
    if (!InRange(s.CurrentTrackNext, 0, kCurrentTrackRingSize - 1)) s.CurrentTrackNext = 0;
    bool recorded = false;
    for (TCurrentTrackPoint& p : SetupImage.CurrentTrackRing) {
        if (p.Latitude == 0.0) {
            const GeoPoint centre = p.Position;
            const bool onMap = centre.y >= -kMaxLatUnits && centre.y <= kMaxLatUnits;
            p = TCurrentTrackPoint{};
            if (onMap) p.Position = centre;
        } else if (!RecordedPointIsSound(p)) {
            p = TCurrentTrackPoint{};
        } else {
            recorded = true;
        }
    }
    if (!recorded || !InRange(s.CurrentTrackDistance, 0.0, kLongestTrackTenths)) s.CurrentTrackDistance = 0.0f;
}

// A value outside what its control can show takes the designed one.
template <typename T>
void Hold(T& value, TSettingRange range, T designed)
{
    if (!range.Holds(value)) value = designed;
}

// A check box or radio button shows set or not set; it shows any byte but 0 as set.
void HoldFlag(uint8_t& value) { value = value != 0 ? 1 : 0; }

// The port dialog stores 0 or 1 and the baud codes 0..4; anything else is damage, and a port taken
// for in use would be opened and reported lost. Checked as read, before the ini file's reader
// takes any non-zero byte for "in use". A TCP port outside 0..65535 is no port the client can
// reach (0: none).
void CheckPortChoices(TSetupParams& p)
{
    for (uint8_t& active : p.PortActive) active = active == 1 ? 1 : 0;
    p.TcpActive = p.TcpActive == 1 ? 1 : 0;
    for (uint8_t& baud : p.PortBaud)
        if (baud > 4) baud = 0;
    if (p.TcpBaud > 4) p.TcpBaud = 0;
    Hold(p.TcpPort, SettingRange::TcpPort, 0);
    p.TransmitMask &= 0xF;  // APB, RMB, RMC, WPL+RTE
    HoldFlag(p.AutoRte);
}

// The own ship as the sensor dialog can show it: every measure inside its spin edit, the conning
// position and the GPS antenna on the hull.
void HoldShipMeasures(TSetupParams& p, const TSetupParams& designed)
{
    namespace R = SettingRange;
    Hold(p.ShipLength, R::ShipLength, designed.ShipLength);
    Hold(p.ShipBeam, R::ShipBeam, designed.ShipBeam);
    Hold(p.ShipDraught, R::ShipDraught, designed.ShipDraught);
    Hold(p.ShipHeight, R::ShipHeight, designed.ShipHeight);
    Hold(p.ConningBow, R::FromBow, designed.ConningBow);
    Hold(p.ConningHeight, R::ConningHeight, designed.ConningHeight);
    Hold(p.GpsBow, R::FromBow, designed.GpsBow);
    Hold(p.GpsStbd, R::FromStarboard, designed.GpsStbd);
    Hold(p.DepthBow, R::FromBow, designed.DepthBow);
    Hold(p.DepthSurf, R::TransducerDepth, designed.DepthSurf);
    Hold(p.RadarBow, R::FromBow, designed.RadarBow);
    Hold(p.RadarStbd, R::FromStarboard, designed.RadarStbd);
    if (p.ConningBow > p.ShipLength) p.ConningBow = p.ShipLength;
    if (p.GpsBow > p.ShipLength) p.GpsBow = p.ShipLength;
    if (p.GpsStbd > p.ShipBeam) p.GpsStbd = p.ShipBeam;
    Hold(p.Mmsi, R::Mmsi, designed.Mmsi);
    HoldFlag(p.AutoGyro);
    HoldFlag(p.TrueRadar);
}

// The settings of the main window's Tools pages and side panel as their controls can show them,
// and the fields derived from them.
void HoldToolSettings(TSetupParams& p, const TSetupParams& designed)
{
    namespace R = SettingRange;
    // Setup page.
    Hold(p.MonitorSize, R::MonitorSize, designed.MonitorSize);
    for (uint8_t* flag : {&p.ShowHints, &p.AlarmGps, &p.AlarmWaypoint, &p.AlarmXte, &p.AlarmSafety, &p.AlarmWarning,
                          &p.RouteLegs, &p.ScreenKeyboard, &p.AltNightColours, &p.LoranReadout, &p.DeccaReadout})
        HoldFlag(*flag);
    // One read-out at a time; the Decca one wins, as its box is given its state after the other.
    if (p.DeccaReadout) p.LoranReadout = 0;
    Hold(p.LoranChainIndex, TSettingRange{0, LoranConverter::kChainCount - 1}, 0);
    Hold(p.DeccaChainIndex, TSettingRange{0, DeccaConverter::kMaxChains - 1}, 0);
    Hold(p.DeccaRedCorr, R::DeccaCorrection, designed.DeccaRedCorr);
    Hold(p.DeccaGreenCorr, R::DeccaCorrection, designed.DeccaGreenCorr);
    Hold(p.DeccaPurpleCorr, R::DeccaCorrection, designed.DeccaPurpleCorr);

    // Chart page. Below step 1 the chart engine cannot draw at all.
    Hold(p.ChartResolution, R::ChartResolution, designed.ChartResolution);
    Hold(p.ShallowContourIndex, R::ShallowContourIndex, designed.ShallowContourIndex);
    Hold(p.SafetyDepth, R::SafetyDepth, designed.SafetyDepth);
    Hold(p.DeepContourIndex, R::DeepContourIndex, designed.DeepContourIndex);
    Hold(p.LookAheadTime, R::LookAheadTime, designed.LookAheadTime);
    Hold(p.LookAheadSector, R::LookAheadSector, designed.LookAheadSector);
    // The unit list shows metres, feet or fathoms: the factor is the one of the unit it shows.
    if (!InRange(p.DepthFactor, 0.1, 10.0)) p.DepthFactor = designed.DepthFactor;
    p.DepthFactor = DepthFactorOf(DepthUnitItemOf(p.DepthFactor)).value_or(designed.DepthFactor);
    for (uint8_t& layer : p.ChartLayers) HoldFlag(layer);

    // Boat page.
    Hold(p.BoatOffset, R::BoatOffset, designed.BoatOffset);
    Hold(p.BoatSensitivity, R::BoatSensitivity, designed.BoatSensitivity);
    Hold(p.VectorLength, R::VectorLength, designed.VectorLength);
    Hold(p.TrackDeviation, R::TrackDeviation, designed.TrackDeviation);
    Hold(p.MagneticVariation, R::MagneticVariation, designed.MagneticVariation);
    Hold(p.WheelOver, R::WheelOver, designed.WheelOver);
    Hold(p.WaypointLane, R::WaypointLane, designed.WaypointLane);
    for (uint8_t* flag : {&p.VectorInMinutes, &p.TrackToRoute, &p.ShowLane}) HoldFlag(*flag);
    if (p.AlarmXte) p.ShowLane = 1;  // the route-deviation alarm keeps the lane shown

    // 2D/3D page. "From" stays above "to", as the up-downs keep them.
    Hold(p.ReliefDataIndex, R::ReliefDataIndex, designed.ReliefDataIndex);
    Hold(p.ReliefPalette, R::ReliefPalette, designed.ReliefPalette);
    Hold(p.ReliefFromIndex, R::ReliefFromIndex, designed.ReliefFromIndex);
    Hold(p.ReliefToIndex, R::ReliefToIndex, designed.ReliefToIndex);
    if (const auto to = ReliefToPushedBy(p.ReliefFromIndex, p.ReliefToIndex)) p.ReliefToIndex = static_cast<int16_t>(*to);
    Hold(p.ContourColour, R::ContourColour, designed.ContourColour);
    Hold(p.ContourIntervalIndex, R::ContourIntervalIndex, designed.ContourIntervalIndex);
    Hold(p.TideCorrection, R::TideCorrection, designed.TideCorrection);
    Hold(p.ReliefExaggeration, R::ReliefExaggeration, designed.ReliefExaggeration);
    if (p.DottedLineDepth != 5 && p.DottedLineDepth != 10 && p.DottedLineDepth != 20)
        p.DottedLineDepth = designed.DottedLineDepth;
    for (uint8_t* flag : {&p.ReliefContours, &p.ReliefShading, &p.MarkCells}) HoldFlag(*flag);

    // Data page: one folder selected (the highest button set, as the buttons are given their
    // states in turn), others only shown.
    uint32_t select = p.DatabaseSelect & 0x3Fu;
    if (select == 0) select = 1;
    p.DatabaseSelect = std::bit_floor(select);
    p.DatabaseShow &= 0x3Fu & ~p.DatabaseSelect;

    // Log page, tool bar and side panel.
    HoldFlag(p.LogActive);
    Hold(p.LogInterval, R::LogInterval, designed.LogInterval);
    HoldFlag(p.S52Off);
    HoldFlag(p.EtaMode);
    Hold(p.MiniChartSpeed, R::MiniChartSpeed, designed.MiniChartSpeed);

    // Target page.
    Hold(p.AisRangeIndex, R::AisRangeIndex, designed.AisRangeIndex);
    Hold(p.AisTrackIndex, R::AisTrackIndex, designed.AisTrackIndex);
    Hold(p.CpaDistance, R::CpaDistance, designed.CpaDistance);
    Hold(p.CpaTimeIndex, R::CpaTimeIndex, designed.CpaTimeIndex);
    for (uint8_t* flag : {&p.AisNames, &p.AisTracks, &p.CpaShow, &p.AisWarnings, &p.AisMessages}) HoldFlag(*flag);
    if (p.AisRangeIndex == kAisRangeNoLimitItem) p.AisTracks = 0;  // no trails of every target

    DeriveChoiceFields(p);
}

bool SameFileContents(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    const auto size = fs::file_size(a, ec);
    if (ec || fs::file_size(b, ec) != size || ec) return false;
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    char x[4096];
    char y[4096];
    while (first && second) {
        first.read(x, sizeof x);
        second.read(y, sizeof y);
        if (first.gcount() != second.gcount() || !std::equal(x, x + first.gcount(), y)) return false;
    }
    return first.eof() && second.eof();
}

}  // namespace

std::vector<SetupFieldPlace> SetupParamsFileLayout()
{
    std::vector<SetupFieldPlace> places;
    std::size_t offset = kCurrentTrackRingSize * kTrackPointBytes;
#define MARIVO_PLACE(type, name)                                  \
    places.push_back({#name, offset, sizeof(type)});              \
    offset += sizeof(type);
#define MARIVO_PLACE_ARRAY(type, name, count)                     \
    places.push_back({#name, offset, sizeof(type) * (count)});    \
    offset += sizeof(type) * (count);
    MARIVO_SETUP_PARAMS_FIELDS(MARIVO_PLACE, MARIVO_PLACE_ARRAY)
#undef MARIVO_PLACE
#undef MARIVO_PLACE_ARRAY
    return places;
}

SetupImageBytes EncodeSetupImage(const TSetupImage& image)
{
    SetupImageBytes bytes{};
    Writer w(bytes.data());
    for (const auto& point : image.CurrentTrackRing) PutTrackPoint(w, point);
    const TSetupParams& p = image.Params;
#define MARIVO_PUT(type, name) w.Put(p.name);
#define MARIVO_PUT_ARRAY(type, name, count) w.PutBytes(p.name);
    MARIVO_SETUP_PARAMS_FIELDS(MARIVO_PUT, MARIVO_PUT_ARRAY)
#undef MARIVO_PUT
#undef MARIVO_PUT_ARRAY
    assert(w.Position() == kSetupImageSize);
    return bytes;
}

void DecodeSetupImage(std::span<const uint8_t> bytes, TSetupImage& image)
{
    // Start from the image as it stands so a short buffer changes only what it covers.
    SetupImageBytes merged = EncodeSetupImage(image);
    std::copy_n(bytes.begin(), std::min(bytes.size(), merged.size()), merged.begin());
    Reader r(merged.data());
    for (auto& point : image.CurrentTrackRing) GetTrackPoint(r, point);
    TSetupParams& p = image.Params;
#define MARIVO_GET(type, name) p.name = r.Get<type>();
#define MARIVO_GET_ARRAY(type, name, count) r.GetBytes(p.name);
    MARIVO_SETUP_PARAMS_FIELDS(MARIVO_GET, MARIVO_GET_ARRAY)
#undef MARIVO_GET
#undef MARIVO_GET_ARRAY
}

SetupReadResult ReadSetupImageFile(const fs::path& folder)
{
    const fs::path image = folder / kImageName;
    std::error_code ec;
    // First start: take the shipped defaults, never over an existing file.
    if (!fs::exists(fs::symlink_status(image, ec))) fs::copy_file(folder / "data" / kImageName, image, fs::copy_options::none, ec);
    // A folder or device in its place is no image: the default path. It is not ours to move.
    if (fs::exists(fs::symlink_status(image, ec)) && !fs::is_regular_file(image, ec))
        return SetupReadResult{TSetupRead::NotAFile};
    std::ifstream in(image, std::ios::binary);
    if (!in) return {};
    // One byte more than the image tells a long file from an exact one.
    std::vector<uint8_t> bytes(kSetupImageSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    in.close();
    SetupReadResult result{TSetupRead::Read};
    // A file of another size is damaged: the load still uses it, but the user's original is kept
    // aside first, as the next save replaces it.
    if (bytes.size() != kSetupImageSize) {
        result.outcome = TSetupRead::Damaged;
        result.fileSize = fs::file_size(image, ec);
        if (ec) result.fileSize = bytes.size();
        result.keptAside = KeepDamagedSetupImageFile(folder);
    }
    SetupImage = TSetupImage{};  // a short file leaves the rest zero, for the clamps to repair
    DecodeSetupImage(bytes, SetupImage);
    return result;
}

std::string SetupResetText(const SetupReadResult& read, const fs::path& folder)
{
    const std::string image = (folder / kImageName).string();
    const std::string bad = (folder / "dta.res.bad").string();
    std::string text;
    switch (read.outcome) {
    case TSetupRead::Damaged:
        text = "The settings file\n" + image + "\nis damaged: it has " + std::to_string(read.fileSize) +
               " bytes instead of " + std::to_string(kSetupImageSize) +
               ". The settings it could not give were reset.";
        text += read.keptAside ? "\n\nThe old file is kept as\n" + bad : "\n\nNo copy of the old file could be kept.";
        break;
    case TSetupRead::NotAFile:
        text = "The settings could not be read:\n" + image +
               "\nis not a file. The settings were reset.\n\nIt is left where it is; the settings cannot be "
               "saved until it is moved away.";
        break;
    case TSetupRead::Read:
    case TSetupRead::Unreadable:
        break;
    }
    return text;
}

void SetSetupDefaults() { SetupImage = DesignedSetupImage(); }

void ClampSetupParams()
{
    TSetupParams& p = SetupImage.Params;
    const TSetupParams designed = DesignedSetupImage().Params;
    HoldShipMeasures(p, designed);
    HoldToolSettings(p, designed);
    // Symbol codes run 0..49; a lower bound would lose the user's choice at every start.
    if (p.SymbolKind > 49) p.SymbolKind = 0;
    if (!InRange(p.SymbolColour, 1, 6)) p.SymbolColour = 1;
    if (p.SymbolButton > 16) p.SymbolButton = 0;
    if (p.LineShape > 3) p.LineShape = 0;
    if (!InRange(p.LineColour, 1, 6)) p.LineColour = 1;
    if (!InRange(p.TrackColour, 1, 6)) p.TrackColour = 1;
    if (p.RouteSpeed < 1) p.RouteSpeed = 100;
    if (p.RouteIndex < 0) p.RouteIndex = 10;
    if (p.RouteTurn < 0) p.RouteTurn = 20;
    Hold(p.PersonsOnBoard, SettingRange::PersonsOnBoard, designed.PersonsOnBoard);
    CheckTrackRing();
    p.TcpHost[sizeof(p.TcpHost) - 1] = '\0';
    CheckPortChoices(p);
    // The alarm port is the one whose baud code marks it (code 3); a port that is not marked so
    // (a zeroed or short image) keeps reading sentences instead of serving as the event-mark button.
    if (p.AlarmPort < 12 && p.PortBaud[p.AlarmPort] != 3) p.AlarmPort = 255;
    if (p.AlarmPort >= 12) p.AlarmPort = 255;

    // The symbol and track dialogs: six colours, four line styles, their boxes set or not, and
    // symbol buttons showing pictures of the strip.
    p.ObjectColourMask &= 0x3F;
    p.TrackColourMask &= 0x3F;
    if (p.TrackLine > 3) p.TrackLine = 1;
    if (!InRange(p.TrackSelLine, 1, 3)) p.TrackSelLine = 1;
    for (uint8_t* flag : {&p.ShowSymbols, &p.ShowLines, &p.SymbolShowDate, &p.TrackShowFlag, &p.TrackShowDate,
                          &p.TrackShowName, &p.KeepLostArpa})
        HoldFlag(*flag);
    for (uint8_t i = 0; i < std::size(p.SymbolImages); ++i)
        if (!SymbolCodeOfImage(p.SymbolImages[i])) p.SymbolImages[i] = i;

    if (ScreenWidth > 0 && ScreenHeight > 0) {
        const TViewerRect r = FitViewerRect(p.ViewerLeft, p.ViewerTop, p.ViewerWidth, p.ViewerHeight, ScreenWidth, ScreenHeight);
        p.ViewerLeft = r.left;
        p.ViewerTop = r.top;
        p.ViewerWidth = r.width;
        p.ViewerHeight = r.height;
    }
    p.DepthSaveMode = 0;
}

TViewerRect FitViewerRect(int32_t left, int32_t top, int32_t width, int32_t height, int32_t screenWidth,
                          int32_t screenHeight)
{
    // Each limit in turn, as the user may have moved the viewer anywhere; the size after the place.
    const auto limit = [](int64_t value, int64_t low, int64_t high) {
        return static_cast<int16_t>(std::clamp<int64_t>(std::min(std::max(value, low), high), INT16_MIN, INT16_MAX));
    };
    TViewerRect r{};
    r.left = limit(left, 0, int64_t{screenWidth} - 300);
    r.top = limit(top, 30, int64_t{screenHeight} - 230);
    r.width = limit(width, 300, int64_t{screenWidth} - r.left - 10);
    r.height = limit(height, 200, int64_t{screenHeight} - r.top - 10);
    return r;
}

int NewestTrackIndex()
{
    const int32_t next = std::clamp<int32_t>(SetupImage.Params.CurrentTrackNext, 0, kCurrentTrackRingSize - 1);
    if (next > 0) return next - 1;
    // Index 0 after 499 -> 0: entry 0 is the oldest of a full ring.
    return SetupImage.CurrentTrackRing[kCurrentTrackRingSize - 1].Latitude != 0.0 ? kCurrentTrackRingSize - 1 : 0;
}

const TCurrentTrackPoint& LastTrackPoint() { return SetupImage.CurrentTrackRing[NewestTrackIndex()]; }

SetupWriteResult WriteSetupImageFile(const fs::path& folder)
{
    const fs::path target = folder / kImageName;
    const fs::path temp = folder / "dta.res.tmp";
    const SetupImageBytes bytes = EncodeSetupImage(SetupImage);
    // Something other than a file where dta.res belongs (a folder, a pipe, a device) is not ours:
    // the start said it is left where it is, so no save replaces it.
    std::error_code ec;
    const fs::file_status place = fs::status(target, ec);
    if (fs::exists(place) && !fs::is_regular_file(place))
        return kSetupPlaceRefused;
    const auto failed = [&](int error, const char* step) {
        ::unlink(temp.c_str());  // only ever a file of ours: a folder in the way is not removed
        return SetupWriteResult{std::error_code(error, std::generic_category()), step};
    };

    // The temporary name is ours: what an interrupted save or anyone else left there (a link, a
    // pipe that would hold the write up) goes, and the file is made new.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
        return SetupWriteResult{std::error_code(errno, std::generic_category()), "create"};
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return SetupWriteResult{std::error_code(errno, std::generic_category()), "create"};
    std::size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;  // a write of nothing: the device is full
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (error != 0) {
        ::close(fd);
        return failed(error, "write");
    }
    if (::fsync(fd) != 0) {
        error = errno;
        ::close(fd);
        return failed(error, "write");
    }
    if (::close(fd) != 0) return failed(errno, "write");
    if (std::rename(temp.c_str(), target.c_str()) != 0) return failed(errno, "replace");
    // Make the rename itself durable.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// Only the newest damaged file is kept as dta.res.bad: it holds the settings the user last had,
// while an older one has since been followed by good saves. The same damage met again (the same
// bytes) leaves the kept file as it is.
bool KeepDamagedSetupImageFile(const fs::path& folder)
{
    const fs::path image = folder / kImageName;
    const fs::path bad = folder / "dta.res.bad";
    if (SameFileContents(image, bad)) return true;
    const fs::path temp = folder / "dta.res.bad.tmp";
    std::error_code ec;
    if (fs::copy_file(image, temp, fs::copy_options::overwrite_existing, ec)) fs::rename(temp, bad, ec);
    if (!ec) return true;
    fs::remove(temp, ec);
    return false;
}

void SetAsideSetupImageFile(const fs::path& folder)
{
    // The newest replaces an older one, as in KeepDamagedSetupImageFile.
    std::error_code ec;
    fs::rename(folder / kImageName, folder / "dta.res.bad", ec);
}
