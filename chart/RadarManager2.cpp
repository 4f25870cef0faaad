/*
 * Drives a radar component that draws with the projection of a map view, and keeps the values last
 * set or read along with the text of the last error. Init creates the component, connects the
 * event sink, hands over the view, fetches the ranges and then reads the current settings and
 * rp.ini; UnInit takes it all down. m_nState steers access: 1 when set up, 2 after a lesser
 * failure that still lets calls through, -1 after a critical error. The calibration methods work
 * on rp.ini instead of the component.
 */
#include "chart/RadarManager2.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "chart/MapView.h"
#include "platform/os/IniFile.h"
#include "platform/radar/RpIni.h"

RadarManager2* TheRadarManager = nullptr;
TRadarEventPoster RadarEventPoster;

namespace {

std::string Text(const char* method, const char* what) { return std::string("<RadarManager::") + method + "()> " + what; }

// The section of a 0-based scale level.
std::string ScaleSection(int32_t level) { return "Scale" + std::to_string(static_cast<int64_t>(level) + 1); }

// Given to ReadString as the default to tell a missing key from an empty one; an empty default
// would make the two look alike.
constexpr const char* kMissingKey = "\x01";

}  // namespace

// Tests the conditions itself before calling Stop, so a call with no overlay running leaves no
// error text behind.
void StopRadarOverlay()
{
    if (TheRadarManager != nullptr && TheRadarManager->m_pICMRadar != nullptr && TheRadarManager->m_bRunning)
        TheRadarManager->Stop();
}

HRESULT RadarManager2::RadarSink::Invoke(int32_t dispatchId)
{
    if (dispatchId != kRadarNewFrameEvent) return DISP_E_MEMBERNOTFOUND;
    // UnInit clears m_pOwner before it disconnects, so an event arriving then is acknowledged
    // without reaching the manager.
    if (m_pOwner != nullptr) m_pOwner->CMRadar_OnNewFrame();
    return S_OK;
}

RadarManager2::RadarManager2() = default;

RadarManager2::~RadarManager2()
{
    // A failed Init leaves -1 and may already have created the component and the sink, so any
    // state but 0 is taken down.
    if (m_nState != 0) UnInit();
}

void RadarManager2::Fail(int32_t state, std::string text)
{
    m_nState = state;
    m_strLastError = std::move(text);
}

// Gate for the methods that need the component. A refusal sets only the error text and keeps the
// state. State 2 passes, so one failed call does not block the next.
bool RadarManager2::Ready(const char* method)
{
    // A component released by UnInit (the state is kept) is as good as none.
    if (m_nState >= 1 && m_pICMRadar != nullptr) return true;
    m_strLastError = Text(method, "RadarManager not initialized.");
    return false;
}

int32_t RadarManager2::Init(MapView* view)
{
    if (m_nState >= 1) {
        m_strLastError = Text("Init", "Manager already initialized.");
        return 1;
    }
    if (m_nState == -1) {
        m_strLastError = "<RadarManager::Init> Call UnInit before Init after critical error.";
        return 1;
    }
    if (view == nullptr) {
        m_strLastError = Text("Init", "Specified MapView was NULL.");
        return 1;
    }
    // An uninitialised view is a critical error, whereas a null one leaves the state alone, so
    // Init can be called again with a proper view.
    if (!view->Initialised) {
        Fail(-1, Text("Init", "MapView not initialized."));
        return 1;
    }
    std::unique_ptr<ICMRadar> radar = CreateCMRadar();
    if (!radar) {
        Fail(-1, Text("Init", "failed to initialize ICMRadar interface."));
        return 1;
    }
    // From here the manager owns the component through a raw pointer. The failure returns below
    // leave it in place, and UnInit deletes it.
    m_pICMRadar = radar.release();
    m_pSink = new RadarSink;
    m_pSink->m_pOwner = this;
    m_pSink->m_pRadar = m_pICMRadar;
    if (FAILED(m_pICMRadar->Advise(m_pSink, RadarEventPoster))) {
        Fail(-1, Text("Init", "failed to connect Radar event sink."));
        return 1;
    }
    if (SetMapView(view) != 0) {
        // Sets the state alone, because SetMapView has already left the reason in the error text.
        m_nState = -1;
        return 1;
    }
    if (GetRanges() != 0) {
        Fail(-1, Text("Init", "failed to retrieve radar ranges."));
        return 1;
    }
    // Must be set before ReadScales, which goes through Ready and compares rp.ini with the ranges
    // GetRanges has just fetched. A failure in the three readers changes the state to 2, and Init
    // still returns 0.
    m_nState = 1;
    ReadState();
    ReadAdjustments();
    ReadScales();
    return 0;
}

void RadarManager2::UnInit()
{
    m_Ranges.clear();
    m_RangeNames.clear();
    m_ScaleOfRange.clear();
    // The processor is stopped whatever the state: a critical error must not leave it receiving.
    if (m_bRunning && m_pICMRadar != nullptr) {
        m_pICMRadar->Stop();
        m_bRunning = 0;
    }
    if (m_pSink != nullptr) {
        // The owner is cleared first so that no event reaches a manager being taken down; the
        // component goes last, because Unadvise still needs it.
        m_pSink->m_pOwner = nullptr;
        if (m_pICMRadar != nullptr && FAILED(m_pICMRadar->Unadvise()))
            Fail(2, Text("UnInit", "failed to disconnect Radar event sink."));
        delete m_pSink;
        m_pSink = nullptr;
    }
    if (m_pICMRadar != nullptr) {
        delete m_pICMRadar;
        m_pICMRadar = nullptr;
    }
}

void RadarManager2::Start(const void* window)
{
    if (!Ready("Start")) return;
    if (window == nullptr) return Fail(2, Text("Start", "Provided hWnd was NULL."));
    if (m_bRunning) return Fail(2, Text("Start", "Radar overlay already running."));
    const HRESULT hr = m_pICMRadar->Start(window);
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "%X", static_cast<uint32_t>(hr));
        std::string text = Text("Start", "ICMRadar->Start failed.") + " (" + code + ")";
        // The component's own reason, so the user learns what to look at.
        const std::string reason = m_pICMRadar->LastErrorText();
        if (!reason.empty()) text += " " + reason;
        return Fail(2, std::move(text));
    }
    TRadarValue running;
    if (FAILED(m_pICMRadar->get_Property(RP_RUNNING, &running))) return Fail(2, Text("Start", "ICMRadar->get_Property failed."));
    // A successful Start call is not enough: the component must also report itself running before
    // m_bRunning is set, the flag that Stop and UnInit act on.
    if (RadarValueAsInt(running) == 0) return Fail(2, Text("Start", "Could not start radar processor."));
    m_bRunning = 1;
}

void RadarManager2::Stop()
{
    if (!Ready("Stop")) return;
    if (!m_bRunning) return Fail(2, Text("Stop", "Radar overlay is not running."));
    // m_bRunning stays set on failure, so a later Stop or UnInit tries again.
    if (FAILED(m_pICMRadar->Stop())) return Fail(2, Text("Stop", "ICMRadar->Stop failed."));
    m_bRunning = 0;
}

int32_t RadarManager2::CMRadar_OnNewFrame()
{
    TRadarValue status;
    if (m_pICMRadar == nullptr || FAILED(m_pICMRadar->get_Property(RP_FRAMESTATUS, &status))) {
        Fail(2, Text("CMRadar_OnNewFrame", "ICMRadar->get_Property failed."));
        // The callback is still called after a failure, with the status an empty value converts
        // to.
        status = TRadarValue{};
    }
    m_nFrameStatus = RadarValueAsInt(status);
    return m_pCallback != nullptr ? m_pCallback(0, m_nFrameStatus, "") : 0;
}

void RadarManager2::SetClutter(int32_t sea, int32_t rain, int32_t gain)
{
    if (!Ready("SetClutter")) return;
    if (sea < 0 || sea > 99) return Fail(2, Text("SetClutter", "Sea param out of bounds."));
    if (rain < 0 || rain > 99) return Fail(2, Text("SetClutter", "Rain param out of bounds."));
    if (gain < 0 || gain > 99) return Fail(2, Text("SetClutter", "Gain param out of bounds."));
    // One byte each, sea lowest: sea 10, rain 20 and gain 30 give 10 + 5120 + 1966080 = 1971210,
    // or 0x1E140A. ReadState takes it apart again.
    if (FAILED(m_pICMRadar->put_Property(RP_CLUTTER, TRadarValue{sea + rain * 256 + gain * 65536})))
        return Fail(2, Text("SetClutter", "ICMRadar->put_Property failed."));
    // Stored only once the component has accepted them, so a refused call keeps the previous three
    // values.
    m_nSea = sea;
    m_nRain = rain;
    m_nGain = gain;
}

void RadarManager2::SetRange(double metres)
{
    if (!Ready("SetRange")) return;
    if (FAILED(m_pICMRadar->put_Property(RP_RANGE, TRadarValue{metres}))) return Fail(2, Text("SetRange", "ICMRadar->put_Property failed."));
    m_dRange = metres;
}

void RadarManager2::SetPos(double latitude, double longitude, double heading)
{
    if (!Ready("SetPos")) return;
    if (FAILED(m_pICMRadar->PutOwnPosition(latitude, longitude, heading)))
        return Fail(2, Text("SetPos", "ICMRadar->PutOwnPosition failed."));
    m_dLat = latitude;
    m_dLon = longitude;
    m_dHeading = heading;
}

int32_t RadarManager2::GetRanges()
{
    // Emptied first, so that a failure leaves both lists empty rather than out of date.
    m_Ranges.clear();
    m_RangeNames.clear();
    if (m_pICMRadar == nullptr) return 1;
    TRadarValue ranges, names;
    if (FAILED(m_pICMRadar->get_Property(RP_RANGES, &ranges)) || FAILED(m_pICMRadar->get_Property(RP_RANGENAMES, &names))) {
        Fail(2, Text("GetRanges", "ICMRadar->get_Property failed."));
        return 1;
    }
    const auto* metres = std::get_if<std::vector<double>>(&ranges);
    const auto* texts = std::get_if<std::vector<std::string>>(&names);
    // A value of another type fails without a text of its own; Init supplies one.
    if (metres == nullptr || texts == nullptr) return 1;
    // Stops at the shorter list so that m_Ranges[i] and m_RangeNames[i] belong together: 8 ranges
    // and 7 names give 7 pairs.
    for (size_t i = 0; i < metres->size() && i < texts->size(); ++i) {
        m_RangeNames.push_back((*texts)[i]);
        m_Ranges.push_back((*metres)[i]);
    }
    return 0;
}

int32_t RadarManager2::Draw(const TRadarDC& dc)
{
    if (!Ready("Draw")) return 1;
    if (FAILED(m_pICMRadar->Draw(dc))) {
        Fail(2, Text("Draw", "ICMRadar->Draw failed."));
        return 1;
    }
    return 0;
}

int32_t RadarManager2::SetMapView(MapView* view)
{
    if (view == nullptr) {
        m_strLastError = Text("SetMapView", "Specified MapView was NULL.");
        return 1;
    }
    if (!view->Initialised) {
        Fail(-1, Text("SetMapView", "MapView not initialized."));
        return 1;
    }
    // Stored before the component is told, so it already points to the new view when a step below
    // fails and sets the state to -1.
    m_pMapView = view;
    const GeoProjection* projection = view->Projection.get();
    const GeoDeviceTransform* viewport = view->DeviceTransform.get();
    if (m_pICMRadar == nullptr || FAILED(m_pICMRadar->put_Property(RP_GEOPROJECTION, TRadarValue{projection}))) {
        Fail(-1, Text("SetMapView", "failed to initialize ICMRadar with GeoProjection."));
        return 1;
    }
    if (FAILED(m_pICMRadar->put_Property(RP_MAPVIEWPORT, TRadarValue{viewport}))) {
        Fail(-1, Text("SetMapView", "failed to initialize ICMRadar with MapViewport."));
        return 1;
    }
    return 0;
}

void RadarManager2::ReadState()
{
    if (m_pICMRadar == nullptr) {
        m_strLastError = Text("ReadState", "m_pICMRadar is NULL.");
        return;
    }
    double lat = 0, lon = 0, heading = 0;
    if (FAILED(m_pICMRadar->GetOwnPosition(&lat, &lon, &heading))) Fail(2, Text("ReadState", "ICMRadar->GetOwnPosition failed."));
    m_dLat = lat;
    m_dLon = lon;
    m_dHeading = heading;
    // Turns a failed read into an empty value and carries on, so the remaining properties are
    // still read. If several fail, m_strLastError keeps the last one.
    auto read = [&](int32_t id, const char* failure) {
        TRadarValue v;
        if (FAILED(m_pICMRadar->get_Property(id, &v))) {
            Fail(2, Text("ReadState", failure));
            v = TRadarValue{};
        }
        return v;
    };
    m_dRange = RadarValueAsDouble(read(RP_RANGE, "ICMRadar->get_Property(RP_RANGE) failed."));
    m_nDrawMaxRange = RadarValueAsInt(read(RP_DRAWMAXRANGE, "ICMRadar->get_Property(RP_DRAWMAXRANGE) failed."));
    const int32_t clutter = RadarValueAsInt(read(RP_CLUTTER, "ICMRadar->get_Property(RP_CLUTTER) failed."));
    m_nPalette = RadarValueAsInt(read(RP_PALETTE, "ICMRadar->get_Property(RP_PALETTE) failed."));
    // Reverses the packing of SetClutter: 0x1E140A gives sea 10, rain 20 and gain 30.
    m_nSea = clutter & 0xFF;
    m_nRain = clutter >> 8 & 0xFF;
    m_nGain = clutter >> 16 & 0xFF;
}

void RadarManager2::SetPalette(int32_t palette)
{
    if (!Ready("SetPalette")) return;
    if (palette < 0 || palette > 1) return Fail(2, Text("SetPalette", "Illegal pallette value specified."));
    if (FAILED(m_pICMRadar->put_Property(RP_PALETTE, TRadarValue{palette}))) return Fail(2, Text("SetPalette", "ICMRadar->put_Property failed."));
    m_nPalette = palette;
}

void RadarManager2::SetAdjustments(int32_t orient, double range, double dx, double dy)
{
    if (!Ready("SetAdjustments")) return;
    // A NaN fails both comparisons and is refused.
    auto inTrim = [](double v) { return v >= -9.999 && v <= 9.999; };
    // The four adjustments are handled one by one, and a refused one does not hold back the rest.
    // Unlike in SetClutter, a field takes its value even when put_Property fails; only an
    // out-of-range value leaves it unchanged.
    if (orient >= -180 && orient <= 180) {
        if (FAILED(m_pICMRadar->put_Property(RP_ADJUSTORIENT, TRadarValue{orient})))
            Fail(2, Text("SetAdjustments", "ICMRadar->put_Property(RP_ADJUSTORIENT) failed."));
        m_nAdjustOrient = orient;
    } else {
        Fail(2, Text("SetAdjustments", "Illegal orientation adjustment specified."));
    }
    struct Trim {
        double value;
        int32_t id;
        double* field;
        const char* illegal;
        const char* failed;
    };
    const Trim trims[] = {
        {range, RP_ADJUSTRANGE, &m_dAdjustRange, "Illegal range adjustment specified.", "ICMRadar->put_Property(RP_ADJUSTRANGE) failed."},
        {dx, RP_ADJUSTPOS_X, &m_dAdjustX, "Illegal dX adjustment specified.", "ICMRadar->put_Property(RP_ADJUSTPOS_X) failed."},
        {dy, RP_ADJUSTPOS_Y, &m_dAdjustY, "Illegal dY adjustment specified.", "ICMRadar->put_Property(RP_ADJUSTPOS_Y) failed."},
    };
    for (const Trim& t : trims) {
        if (!inTrim(t.value)) {
            Fail(2, Text("SetAdjustments", t.illegal));
            continue;
        }
        if (FAILED(m_pICMRadar->put_Property(t.id, TRadarValue{t.value}))) Fail(2, Text("SetAdjustments", t.failed));
        *t.field = t.value;
    }
}

// Takes over the component's four adjustments as they are, without the range checks of
// SetAdjustments; a failed read counts as an empty value.
void RadarManager2::ReadAdjustments()
{
    if (m_pICMRadar == nullptr) {
        m_strLastError = Text("ReadAdjustments", "m_pICMRadar is NULL.");
        return;
    }
    auto read = [&](int32_t id, const char* failure) {
        TRadarValue v;
        if (FAILED(m_pICMRadar->get_Property(id, &v))) {
            Fail(2, Text("ReadAdjustments", failure));
            v = TRadarValue{};
        }
        return v;
    };
    m_nAdjustOrient = RadarValueAsInt(read(RP_ADJUSTORIENT, "ICMRadar->get_Property(RP_ADJUSTORIENT) failed."));
    m_dAdjustRange = RadarValueAsDouble(read(RP_ADJUSTRANGE, "ICMRadar->get_Property(RP_ADJUSTRANGE) failed."));
    m_dAdjustX = RadarValueAsDouble(read(RP_ADJUSTPOS_X, "ICMRadar->get_Property(RP_ADJUSTPOS_X) failed."));
    m_dAdjustY = RadarValueAsDouble(read(RP_ADJUSTPOS_Y, "ICMRadar->get_Property(RP_ADJUSTPOS_Y) failed."));
}

// Shared by the three calibration setters; returns 1 once the value is written and 0 otherwise.
// Only rp.ini is changed, the component is not told here. Levels are checked against
// m_nRPScaleMax, which ReadScales must have filled; level 0 is section "Scale1".
int32_t RadarManager2::WriteCalibration(const char* method, const char* key, int32_t level, int32_t value)
{
    if (!Ready(method)) return 0;
    // A negative level names no scale section; it is refused like one past the last.
    if (level < 0 || level >= m_nRPScaleMax) {
        Fail(2, Text(method, "Scale level does not exist in rp.ini."));
        return 0;
    }
    const std::string section = ScaleSection(level);
    // The key must already be present in the file opened for reading; otherwise nothing is
    // written.
    if (IniFile(RpIniForReading()).ReadString(section, key, kMissingKey) == kMissingKey) {
        Fail(2, Text(method, ("Could not find " + std::string(key) + " entry for indicated scale level.").c_str()));
        return 0;
    }
    const std::filesystem::path target = RpIniForWriting();
    if (target.empty() || !IniFile(target).WriteInteger(section, key, value)) {
        Fail(2, Text(method, "Could not write rp.ini."));
        return 0;
    }
    return 1;
}

// Returns 0 for a failure as well as for a stored 0, so the result alone does not tell them apart,
// and a success does not clear m_strLastError.
int32_t RadarManager2::ReadCalibration(const char* method, const char* key, int32_t level)
{
    if (!Ready(method)) return 0;
    if (level < 0 || level >= m_nRPScaleMax) {
        Fail(2, Text(method, "Scale level does not exist in rp.ini."));
        return 0;
    }
    const IniFile ini(RpIniForReading());
    const std::string section = ScaleSection(level);
    if (ini.ReadString(section, key, kMissingKey) == kMissingKey) {
        Fail(2, Text(method, ("Could not find " + std::string(key) + " entry for indicated scale level.").c_str()));
        return 0;
    }
    return ini.ReadInteger(section, key, 0);
}

int32_t RadarManager2::SetAzimuthCorrection(int32_t level, int32_t value)
{
    // Brings the value back by one turn of 65536 at most: -1 becomes 65535 and 65537 becomes 1.
    // Callers must therefore stay within one turn of the range.
    if (value < 0) value += 65536;
    if (value > 65536) value -= 65536;
    return WriteCalibration("SetAzimuthCorrection", "AzimuthCorrection", level, value);
}

int32_t RadarManager2::SetADCStrobDelay(int32_t level, int32_t value)
{
    // A negative delay is raised to 0 rather than refused; no upper limit is applied here.
    return WriteCalibration("SetADCStrobDelay", "ADCStrobDelay", level, value < 0 ? 0 : value);
}

int32_t RadarManager2::SetDistanceCorrection(int32_t level, int32_t value)
{
    return WriteCalibration("SetDistanceCorrection", "DistanceCorrection", level, value < 0 ? 0 : value);
}

int32_t RadarManager2::GetAzimuthCorrection(int32_t level) { return ReadCalibration("GetAzimuthCorrection", "AzimuthCorrection", level); }
int32_t RadarManager2::GetADCStrobDelay(int32_t level) { return ReadCalibration("GetADCStrobDelay", "ADCStrobDelay", level); }
int32_t RadarManager2::GetDistanceCorrection(int32_t level) { return ReadCalibration("GetDistanceCorrection", "DistanceCorrection", level); }

void RadarManager2::SetScale(int32_t level)
{
    if (!Ready("SetScale")) return;
    if (level < 0 || level >= m_nRPScaleMax) return Fail(2, Text("SetScale", "Requested scale level does not exist in rp.ini."));
    // The last level has no next level to search for, so it takes the last range of the list.
    if (level == m_nRPScaleMax - 1 && !m_Ranges.empty()) return SetRange(m_Ranges.back());
    const size_t common = std::min(m_Ranges.size(), m_ScaleOfRange.size());
    // Finds the first range of the next level and takes the one before it. With scales {0, 0, 1,
    // 1, 2}, level 0 meets the first 1 at i = 2 and sets m_Ranges[1]; level 1 meets the 2 at i = 4
    // and sets m_Ranges[3]. This relies on scale numbers rising along the list. Starting at 1
    // keeps i - 1 valid.
    for (size_t i = 1; i < common; ++i) {
        if (m_ScaleOfRange[i] == level + 1) return SetRange(m_Ranges[i - 1]);
    }
    Fail(2, Text("SetScale", "Could not find requested scale."));
}

void RadarManager2::ReadScales()
{
    if (!Ready("ReadScales")) return;
    const IniFile ini(RpIniForReading());
    // Presence is tested apart from the value, so a missing entry and a 0 get different messages.
    if (ini.ReadString("Radar", "nMaxRange", kMissingKey) == kMissingKey)
        return Fail(2, Text("ReadScales", "Unreadable rp.ini. (does not contain nMaxRange entry)"));
    if (ini.ReadString("Server", "nRPScaleMax", kMissingKey) == kMissingKey)
        return Fail(2, Text("ReadScales", "Unreadable rp.ini. (does not contain nRPScaleMax entry)"));
    const int maxRange = ini.ReadInteger("Radar", "nMaxRange", 0);
    // Kept even when a later check fails, so the calibration methods still know which levels
    // exist.
    m_nRPScaleMax = ini.ReadInteger("Server", "nRPScaleMax", 0);
    if (m_nRPScaleMax == 0) return Fail(2, Text("ReadScales", "Unreadable rp.ini. (nRPScaleMax is 0)"));
    if (maxRange == 0) return Fail(2, Text("ReadScales", "Unreadable rp.ini. (nMaxRange is 0)"));
    // Entry i of m_ScaleOfRange belongs to m_Ranges[i], which holds only if file and component
    // agree on the count.
    if (maxRange < 0 || static_cast<size_t>(maxRange) != m_Ranges.size())
        return Fail(2, Text("ReadScales", "Ranges in rp.ini does not correlate with CMRadar ranges."));
    m_ScaleOfRange.clear();
    for (int i = 0; i < maxRange; ++i) {
        const std::string entry = ini.ReadString("Radar", "Range." + std::to_string(i), "");
        // The scale number after the last comma; an entry without one makes the file unreadable.
        const size_t comma = entry.rfind(',');
        // Without a comma both pointers meet at the end and the entry is refused below. An entry
        // "1500, 2 " leaves " 2 ", trimmed to "2".
        const char* first = entry.data() + (comma == std::string::npos ? entry.size() : comma + 1);
        const char* last = entry.data() + entry.size();
        while (first < last && (*first == ' ' || *first == '\t')) ++first;
        while (last > first && (last[-1] == ' ' || last[-1] == '\t')) --last;
        int32_t scale = 0;
        const auto [end, ec] = std::from_chars(first, last, scale);
        // from_chars skips no blanks and may stop early, hence the trimming above and the test
        // that it reached `last`: "2x" is refused.
        if (first == last || ec != std::errc{} || end != last) {
            // SetScale must not search a half-filled list, so it is emptied; the last level still
            // works, needing only m_Ranges.
            m_ScaleOfRange.clear();
            return Fail(2, Text("ReadScales", ("Unreadable rp.ini. (Range." + std::to_string(i) + " has no scale number)").c_str()));
        }
        m_ScaleOfRange.push_back(scale);
    }
}
