#include "navinput/NmeaParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "core/SetupImage.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaScan.h"
#include "platform/os/Clock.h"

TNmeaPortState NmeaPortState[kNmeaPortCount];
uint32_t NmeaChunkLength = 0;

float NmeaFieldValue[6] = {};
char NmeaFieldText[33] = {};
char NmeaLonLetter[2] = {'X', '\0'};
char NmeaLatLetter[2] = {};
char NmeaStatusLetter[2] = {};
uint8_t TargetsEnabled = 0;
int32_t NmeaQuality = 0;
int32_t NmeaSatellites = 0;
char LastTalkerLetter = 0;

TGpsFix GpsFix;
uint8_t GgaSeen = 0, GllSeen = 0, VtgSeen = 0;
TLastFixPosition LastFixPosition;
uint8_t PositionRepeated = 0;
float OwnHeading = 0.0f;
int32_t SourceSwitchRequest = -1;

uint8_t ClockSettingEnabled = 1;
uint8_t ClockDateSet = 0;
uint8_t ClockSetRefused = 0;

uint8_t HdtSeen = 0;
uint8_t DbtSeen = 0;
uint8_t RsdSeen = 0;
uint8_t WindValid = 0;
uint8_t ReplayRunning = 0;
float LastDepthShown = 0.0f;

int32_t MonitorPort = -1;
char MonitorCapture[kMonitorLineSize] = {};
int32_t MonitorCaptureIndex = 0;
uint8_t MonitorCaptureActive = 0;
char MonitorLine[kMonitorLineSize] = {};
uint8_t MonitorLineReady = 0;
void (*MonitorLineHook)() = nullptr;

namespace {

// The empty fields of the sentence whose handler runs; none outside a handler.
std::bitset<kNmeaSentenceSize> HandledEmptyFields;

// A separator or the end of the fields closes the field being framed; after a separator it was empty.
void CloseField(TNmeaPortState& st, char last, bool separator)
{
    const auto number = static_cast<size_t>(st.FieldNumber);
    if (last == ',' && number < st.EmptyFields.size()) st.EmptyFields.set(number);
    if (separator && st.FieldNumber < kNmeaSentenceSize) ++st.FieldNumber;
}

// Columns at which the fixed-column device formats get a separating blank.
constexpr int kDeviceTColumns[] = {4, 6, 11, 13, 18, 20, 26, 28, 34, 39, 43};
constexpr int kDeviceOColumns[] = {7, 12, 19, 25, 27, 34, 36, 43};

template <size_t N>
bool IsColumn(const int (&columns)[N], int index)
{
    return std::find(std::begin(columns), std::end(columns), index) != std::end(columns);
}

// Talkers of satellite receivers: any of them can be the position source. Receivers that combine
// systems talk as "GN", which the GPS-only rule would never pick.
bool IsGnssTalker(char a, char b)
{
    static constexpr const char* kTalkers[] = {"GP", "GN", "GL", "GA", "GB", "BD", "GI", "GQ"};
    for (const char* t : kTalkers) {
        if (t[0] == a && t[1] == b) return true;
    }
    return false;
}

// The heads of the sentence table by their last three letters (open addressing; the first entry
// of a head wins, as a search of the table in order would find it).
class SentenceHeads {
public:
    SentenceHeads()
    {
        const size_t count = NmeaSentenceTable.size() / kNmeaSentenceHeadSize;
        for (size_t k = 0; k < count; ++k) {
            const char* entry = NmeaSentenceTable.data() + k * kNmeaSentenceHeadSize;
            size_t i = Home(entry);
            while (types_[i] != nstNone && !Same(Entry(types_[i]), entry)) i = (i + 1) % kSize;
            if (types_[i] == nstNone) types_[i] = static_cast<int16_t>(k + 1);
        }
    }
    int Find(const char* head) const
    {
        for (size_t i = Home(head); types_[i] != nstNone; i = (i + 1) % kSize) {
            if (Same(Entry(types_[i]), head)) return types_[i];
        }
        return nstNone;
    }

private:
    static constexpr size_t kSize = 256;
    static const char* Entry(int type) { return NmeaSentenceTable.data() + (type - 1) * kNmeaSentenceHeadSize; }
    static bool Same(const char* a, const char* b) { return std::memcmp(a, b, kNmeaSentenceHeadSize) == 0; }
    static size_t Home(const char* head)
    {
        const auto c = [&](int i) { return static_cast<size_t>(static_cast<unsigned char>(head[i])); };
        return (c(3) * 961 + c(4) * 31 + c(5) + c(0)) % kSize;
    }
    std::array<int16_t, kSize> types_{};
};

int FindSentenceHead(const char* head)
{
    static const SentenceHeads heads;
    return heads.Find(head);
}

// What the fields of a sentence hold: characters stored as they are, the separator, the checksum
// mark, and the rest (start characters, blanks, line ends) that need the full step.
enum FieldCharClass : uint8_t { kPlainChar, kSeparatorChar, kChecksumChar, kOtherChar };
constexpr std::array<uint8_t, 256> kFieldCharClass = [] {
    std::array<uint8_t, 256> classes{};
    classes.fill(kPlainChar);
    for (unsigned char c : {'$', '!', ' ', '\r', '\n'}) classes[c] = kOtherChar;
    classes[static_cast<unsigned char>(',')] = kSeparatorChar;
    classes[static_cast<unsigned char>('*')] = kChecksumChar;
    return classes;
}();

// Past a sentence's head (and outside the device formats) the chunk from `from` on is framed here
// as the full step would frame it character by character: plain characters stored and summed,
// a separator turned into a blank (after a '0' for an empty field), the checksum mark noted. Stops
// at any other character, or where the sentence reaches `stop` characters; returns where.
uint32_t FrameFieldRun(TNmeaPortState& st, uint32_t from, uint32_t length, int32_t stop)
{
    const char* const in = st.RawChunk;
    char* const out = st.Sentence;
    int32_t index = st.WriteIndex;
    int32_t checksum = st.Checksum;
    uint8_t sum = st.RunningXor;
    char last = st.LastChar;
    uint32_t i = from;
    while (i < length) {
        // A run of plain characters, as far as the sentence has room for them.
        const uint32_t room = static_cast<uint32_t>(std::max(stop - index, 0));
        const uint32_t limit = std::min(length, i + room);
        char* const to = out + index;
        uint8_t runSum = 0;
        uint32_t end = i;
        for (; end < limit; ++end) {
            const char c = in[end];
            if (kFieldCharClass[static_cast<unsigned char>(c)] != kPlainChar) break;
            to[end - i] = c;
            runSum ^= static_cast<uint8_t>(c);
        }
        if (end > i) {
            if (checksum == 0) sum ^= runSum;  // the characters after the '*' are not summed
            index += static_cast<int32_t>(end - i);
            last = in[end - 1];
            i = end;
            if (i >= length) break;
        }
        const char c = in[i];
        const uint8_t kind = kFieldCharClass[static_cast<unsigned char>(c)];
        if (kind == kPlainChar) {
            break;  // at the stop: the full step takes the character
        } else if (kind == kSeparatorChar) {
            const bool emptyField = last == ',';
            if (index + (emptyField ? 1 : 0) >= stop) break;
            if (checksum == 0) sum ^= static_cast<uint8_t>(c);
            if (emptyField) out[index++] = '0';
            out[index++] = ' ';
            CloseField(st, last, true);
            last = ',';
        } else if (kind == kChecksumChar) {
            if (index >= stop) break;
            if (checksum == 0) {
                checksum = index;
                CloseField(st, last, false);
            }
            out[index++] = c;
            last = c;
        } else {
            break;
        }
        ++i;
    }
    if (i == from) return from;
    out[index] = '\0';
    st.WriteIndex = index;
    st.Checksum = checksum;
    st.RunningXor = sum;
    st.LastChar = last;
    return i;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Stores one character; a sentence that would reach 120 stored characters is dropped instead.
bool Store(TNmeaPortState& st, char c)
{
    if (st.WriteIndex < 0 || st.WriteIndex >= kNmeaSentenceSize - 1) {
        st.InSentence = 0;
        st.WriteIndex = 0;
        ++st.CutSentences;
        return false;
    }
    st.Sentence[st.WriteIndex++] = c;
    st.Sentence[st.WriteIndex] = '\0';
    return true;
}

void MonitorStep(char c, bool lineEnd)
{
    if (LineErrors == 0) {
        if (lineEnd) {
            MonitorCapture[std::clamp(MonitorCaptureIndex, 0, kMonitorLineSize - 1)] = '\0';
            std::memcpy(MonitorLine, MonitorCapture, sizeof(MonitorLine));
            MonitorCaptureActive = 0;
            MonitorLineReady = 1;
            if (MonitorLineHook) MonitorLineHook();
            return;
        }
        MonitorCaptureIndex = std::clamp(MonitorCaptureIndex, 0, kMonitorLineSize - 2);
        MonitorCapture[MonitorCaptureIndex] = c;
        if (MonitorCaptureIndex < kMonitorLineSize - 2) ++MonitorCaptureIndex;
        return;
    }
    // Each set bit replaces the text: the last one in this order names the error.
    static constexpr struct {
        uint32_t bit;
        const char* text;
    } kErrors[] = {{0x10, " Break"},   {0x08, " Frame"},     {0x400, " I/O"},   {0x8000, " Mode"},
                   {0x02, " Overrun"}, {0x01, " Rxoverrun"}, {0x04, " Parity"}, {0x100, " Txfull"}};
    const char* name = "";
    for (const auto& e : kErrors) {
        if (LineErrors & e.bit) name = e.text;
    }
    // The text goes over the line from its eighth character on; a shorter line is padded first so
    // the text shows, and the text is terminated so no tail of the old line hangs on to it.
    const size_t kept = strnlen(MonitorLine, 7);
    std::memset(MonitorLine + kept, ' ', 7 - kept);
    std::snprintf(MonitorLine + 7, kMonitorLineSize - 7, "%s Error!", name);
    LineErrors = 0;
    MonitorCaptureActive = 0;
    MonitorLineReady = 1;
}

void EndSentence(int port, TNmeaPortState& st, TNmeaChunkResult& result)
{
    std::fill(std::begin(NmeaFieldValue), std::end(NmeaFieldValue), 0.0f);
    st.InSentence = 0;
    if (st.Checksum != 0) {
        const int at = st.Checksum;
        const int high = at + 2 < st.WriteIndex ? HexValue(st.Sentence[at + 1]) : -1;
        const int low = at + 2 < st.WriteIndex ? HexValue(st.Sentence[at + 2]) : -1;
        const bool match = high >= 0 && low >= 0 && (high << 4 | low) == st.RunningXor;
        if (!match && !st.Proprietary) st.SentenceType = nstNone;
    }
    if (ReplayRunning) st.SentenceType = nstNone;
    NmeaFieldText[0] = '\0';
    NmeaLonLetter[0] = 'X';
    NmeaLonLetter[1] = '\0';
    if (TNmeaHandler handler = FindNmeaHandler(st.SentenceType)) {
        HandledEmptyFields = st.EmptyFields;
        result.Add(handler(port, st.Sentence));
        HandledEmptyFields.reset();
    }
}

void ParseCharacter(int port, TNmeaPortState& st, char c, TNmeaChunkResult& result)
{
    // Both line ends close a sentence: some network sources send LF alone.
    const bool lineEnd = c == '\r' || c == '\n';
    if (c == '$' || c == '!') {
        // A start character inside a sentence means the sentence was cut off: start afresh.
        st.InSentence = 1;
        st.WriteIndex = 0;
        st.SentenceType = nstNone;
        st.RunningXor = 0;
        st.Checksum = 0;
        st.Proprietary = 0;
        st.DeviceT = st.DeviceO = st.DeviceL = 0;
        st.FieldNumber = 0;
        st.EmptyFields.reset();
        if (port == MonitorPort) {
            MonitorCaptureActive = 1;
            MonitorCaptureIndex = 0;
        }
    } else if (st.InSentence && st.Checksum == 0 && c != '*') {
        st.RunningXor ^= static_cast<uint8_t>(c);
    }

    if (MonitorCaptureActive && port == MonitorPort) MonitorStep(c, lineEnd);
    if (!st.InSentence) return;

    const int index = st.WriteIndex;
    if (index == 5) {
        st.Proprietary = 0;
        if (std::memcmp(st.Sentence, "$PFEC", 5) == 0) {
            st.Proprietary = 1;
            st.SentenceType = nstSonar;
        } else if (std::memcmp(st.Sentence, "$PRHO", 5) == 0) {
            st.Proprietary = 1;
            st.SentenceType = nstDirectionFinder;
        }
    }
    if (index == 4) {
        st.DeviceT = st.DeviceO = st.DeviceL = 0;
        const auto isDigit = [](char d) { return d >= '0' && d <= '9'; };
        if (st.Sentence[0] == '$' && isDigit(st.Sentence[2]) && isDigit(st.Sentence[3])) {
            switch (st.Sentence[1]) {
            case 'T': st.DeviceT = 1; st.SentenceType = nstDeviceT; break;
            case 'O': st.DeviceO = 1; st.SentenceType = nstDeviceO; break;
            case 'L': st.DeviceL = 1; st.SentenceType = nstDeviceL; break;
            default: break;
            }
            if (st.DeviceT || st.DeviceO || st.DeviceL) st.Sentence[1] = ' ';
        }
    }

    if (st.DeviceT || st.DeviceO || st.DeviceL) {
        const bool spaced = (st.DeviceT && IsColumn(kDeviceTColumns, index)) ||
                            (st.DeviceO && IsColumn(kDeviceOColumns, index)) || (st.DeviceL && index == 7);
        if (spaced && !Store(st, ' ')) return;
    } else if (!st.Proprietary && index == 6) {
        LastTalkerLetter = st.Sentence[2];
        if (PositionSourcePort == -1 && IsGnssTalker(st.Sentence[1], st.Sentence[2])) PositionSourcePort = port;
        st.Sentence[1] = '?';
        st.Sentence[2] = '?';
        st.SentenceType = FindSentenceHead(st.Sentence);
        if (st.SentenceType == nstNone) {
            st.InSentence = 0;  // not ours: ignored up to the next start character
            return;
        }
    }

    if (c == ' ') {
        if (st.SentenceType != nstVWR) c = '_';
        st.LastChar = c;
    } else if (c == ',') {
        c = ' ';
        if (st.LastChar == ',' && !Store(st, '0')) return;
        CloseField(st, st.LastChar, true);
        st.LastChar = ',';
    } else if (lineEnd) {
        if (st.Checksum == 0) CloseField(st, st.LastChar, false);
        st.LastChar = c;
        EndSentence(port, st, result);
        return;
    } else {
        if (c == '*' && st.Checksum == 0) CloseField(st, st.LastChar, false);
        st.LastChar = c;
    }
    if (c == '*' && st.Checksum == 0) st.Checksum = st.WriteIndex;
    Store(st, c);
}

// Seconds since midnight of the fix time, or -1 when the time is not a time of day.
int FixSecondOfDay()
{
    const TGpsFix& f = GpsFix;
    if (f.Hour < 0 || f.Hour > 23 || f.Minute < 0 || f.Minute > 59 || f.Second < 0 || f.Second > 60) return -1;
    return f.Hour * 3600 + f.Minute * 60 + std::min(f.Second, 59);
}

bool PlausibleDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 2001 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Sets the PC clock from the fix that was just accepted when a check is due: at the full hours
// from 02:00 to 22:00, and until the clock holds the GPS date. Only a complete plausible date that
// belongs to this fix is used (one from the same sentence or from at most 10 s before it), so a
// date read before midnight never dates a fix after it.
void SetPcClockFromFix()
{
    if (!ClockSettingEnabled || ClockSetRefused) return;
    if (NavRecord.Satellites != 255 && ClockDateSet) return;
    const int fixSecond = FixSecondOfDay();
    if (fixSecond < 0 || GpsFix.DateSecondOfDay < 0) return;
    const int year = GpsFix.Year < 70 ? GpsFix.Year + 2000 : GpsFix.Year;
    if (!PlausibleDate(year, GpsFix.Month, GpsFix.Day)) return;
    int age = fixSecond - GpsFix.DateSecondOfDay;
    int dayOffset = 0;
    if (age < -43200) {  // the fix is already past midnight
        age += 86400;
        dayOffset = 1;
    }
    if (age < 0 || age > 10) return;

    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = GpsFix.Month - 1;
    t.tm_mday = GpsFix.Day + dayOffset;
    t.tm_hour = fixSecond / 3600;
    t.tm_min = fixSecond / 60 % 60;
    t.tm_sec = fixSecond % 60;
    const std::time_t target = ::timegm(&t);
    if (target == static_cast<std::time_t>(-1)) return;

    Clock& clock = CurrentClock();
    if (std::llabs(static_cast<long long>(target - clock.Now())) > 5 && !clock.SetSystemTime(target)) {
        ClockSetRefused = 1;  // no privilege: leave the clock alone from now on
        return;
    }
    ClockDateSet = 1;
}

bool HemisphereValid()
{
    return (NmeaLonLetter[0] == 'E' || NmeaLonLetter[0] == 'W') && (NmeaLatLetter[0] == 'N' || NmeaLatLetter[0] == 'S');
}

bool FromPositionSource(int port) { return PositionSourcePort == port || PositionSourcePort == -1; }

// The time and position fields of one sentence, scanned into copies of the fix values so that a
// sentence that is not used leaves the fix values alone.
struct FixFields {
    int32_t hour = GpsFix.Hour;
    int32_t minute = GpsFix.Minute;
    int32_t latDegrees = GpsFix.LatDegrees;
    float latMinutes = GpsFix.LatMinutes;
    int32_t lonDegrees = GpsFix.LonDegrees;
    float lonMinutes = GpsFix.LonMinutes;

    void CommitPosition(float seconds) const
    {
        GpsFix.Hour = hour;
        GpsFix.Minute = minute;
        GpsFix.Second = static_cast<int32_t>(std::clamp(seconds, 0.0f, 60.0f));
        GpsFix.LatDegrees = latDegrees;
        GpsFix.LatMinutes = latMinutes;
        GpsFix.LonDegrees = lonDegrees;
        GpsFix.LonMinutes = lonMinutes;
        GpsFix.LatHemisphere = NmeaLatLetter[0];
        GpsFix.LonHemisphere = NmeaLonLetter[0];
    }
};

void ClampCog() { NavRecord.Cog = OwnCourseOverGround(NavRecord.Cog); }

}  // namespace

// A speed below 0 or beyond any ship's is no speed, as a course outside the circle is no course.
float OwnSpeedOverGround(float knots) { return knots < 0.0f || knots > kMostShipSpeedKnots ? 0.0f : knots; }
float OwnCourseOverGround(float degrees) { return degrees < 0.0f || degrees > 360.0f ? 0.0f : degrees; }

TNmeaChunkResult ParseNmeaInput(int port)
{
    TNmeaChunkResult result;
    if (port < 0 || port >= kNmeaPortCount) return result;
    TNmeaPortState& st = NmeaPortState[port];
    const uint32_t length = std::min<uint32_t>(NmeaChunkLength, kNmeaChunkSize);
    const bool monitored = port == MonitorPort;
    for (uint32_t i = 0; i < length;) {
        // Past the head most characters of a sentence are only checked and stored: a run of them
        // goes in one loop, without the full step's tests for the head, the device formats and
        // the port monitor. The full step cuts a sentence at its size limit.
        if (st.InSentence && st.WriteIndex > 6 && (st.DeviceT | st.DeviceO | st.DeviceL) == 0 &&
            !(monitored && MonitorCaptureActive)) {
            const uint32_t end = FrameFieldRun(st, i, length, kNmeaSentenceSize - 1);
            if (end > i) {
                i = end;
                continue;
            }
        }
        ParseCharacter(port, st, st.RawChunk[i], result);
        ++i;
    }
    NmeaChunkLength = 0;
    // Only serial ports carry the periodic output; a TCP source enables nothing.
    if (result.Of(nrNewPosition) > 0 && port == PositionSourcePort && port < kComPortCount) {
        PortOutputEnabled[port] = 1;
    }
    return result;
}

TNmeaHandler FindNmeaHandler(int32_t type)
{
    constexpr int32_t kTypes = 128;
    // Looked up once per sentence: by type, the first entry of the table for each.
    static const std::array<TNmeaHandler, kTypes> byType = [] {
        std::array<TNmeaHandler, kTypes> handlers{};
        std::array<bool, kTypes> seen{};
        for (size_t i = 0; i < NmeaHandlerTableSize; ++i) {
            const int32_t t = NmeaHandlerTable[i].Type;
            if (t > nstNone && t < kTypes && !seen[static_cast<size_t>(t)]) {
                seen[static_cast<size_t>(t)] = true;
                handlers[static_cast<size_t>(t)] = NmeaHandlerTable[i].Handler;
            }
        }
        return handlers;
    }();
    if (type <= nstNone || type >= kTypes) return nullptr;
    return byType[static_cast<size_t>(type)];
}

int HandleGGA(int port, const char* sentence)
{
    constexpr const char* kFormat = "%*6s%2d%2d%f%2ld%f%1s%3ld%f%1s%d%d";
    if (port != PositionSourcePort) {
        // Another GPS only tells its quality: a better one asks to become the source.
        FixFields f;
        float seconds = 0.0f;
        char ns[2] = {}, ew[2] = {};
        int32_t quality = -1, satellites = 0;
        ScanNmeaFields(sentence, kFormat, {&f.hour, &f.minute, &seconds, &f.latDegrees, &f.latMinutes, ns,
                                           &f.lonDegrees, &f.lonMinutes, ew, &quality, &satellites});
        if (quality > NavRecord.GpsQuality && quality < 3) {
            SourceSwitchRequest = port;
            NavRecord.GpsQuality = static_cast<uint8_t>(quality);
        }
        return kNmeaNoResult;
    }
    FixFields f;
    int32_t quality = -1;  // a receiver that leaves the field empty is not taken as saying "no fix"
    ScanNmeaFields(sentence, kFormat, {&f.hour, &f.minute, &NmeaFieldValue[0], &f.latDegrees, &f.latMinutes,
                                       NmeaLatLetter, &f.lonDegrees, &f.lonMinutes, NmeaLonLetter, &quality,
                                       &NmeaSatellites});
    if (quality >= 0) NmeaQuality = quality;
    if (!HemisphereValid()) return kNmeaNoResult;
    // Quality 0: the receiver has no fix and may be repeating its last position, which must not
    // hold the ship on the chart and keep the GPS watch quiet.
    const bool noFix = quality == 0;
    if (!noFix) f.CommitPosition(NmeaFieldValue[0]);
    if (quality >= 0 && quality < 3) {
        NavRecord.GpsQuality = static_cast<uint8_t>(quality);
        NavRecord.Satellites = static_cast<uint8_t>(std::clamp(NmeaSatellites, 0, 254));
    }
    int result = kNmeaNoResult;
    if (VtgSeen && !noFix) result = AcceptPositionFix(port);
    GgaSeen = 1;
    return result;
}

int HandleGLL(int port, const char* sentence)
{
    if (!FromPositionSource(port) || GgaSeen) return kNmeaNoResult;
    FixFields f;
    float seconds = static_cast<float>(GpsFix.Second);
    NmeaStatusLetter[0] = '\0';  // older receivers send no status
    ScanNmeaFields(sentence, "%*6s%2ld%f%1s%3ld%f%1s%2d%2d%f%1s",
                   {&f.latDegrees, &f.latMinutes, NmeaLatLetter, &f.lonDegrees, &f.lonMinutes, NmeaLonLetter,
                    &f.hour, &f.minute, &seconds, NmeaStatusLetter});
    if (!HemisphereValid()) return kNmeaNoResult;
    const bool noFix = NmeaStatusLetter[0] == 'V';  // the receiver calls its position invalid
    if (!noFix) f.CommitPosition(seconds);
    int result = kNmeaNoResult;
    if (VtgSeen && !noFix) result = AcceptPositionFix(port);
    if (NmeaStatusLetter[0] == 'A') NavRecord.GpsQuality = 1;
    if (NmeaStatusLetter[0] == 'V') NavRecord.GpsQuality = 0;
    NavRecord.Satellites = 0;
    GllSeen = 1;
    return result;
}

int HandleVTG(int port, const char* sentence)
{
    if (!FromPositionSource(port) || !(GgaSeen || GllSeen)) return kNmeaNoResult;
    float sog = NavRecord.Sog;
    ScanNmeaFields(sentence, "%*6s%f%*1s%f%*1s%f", {&NmeaFieldValue[0], &NmeaFieldValue[1], &sog});
    // An empty field is no reading: the speed or course stays as it was rather than reading 0 (a
    // receiver without a fix sends them empty, and the dead reckoning starts from them).
    if (!NmeaFieldEmpty(5)) NavRecord.Sog = OwnSpeedOverGround(sog);
    const float trueCourse = NmeaFieldValue[0];
    const float fromMagnetic = MagneticToTrue(NmeaFieldValue[1], false);
    if (trueCourse > 0.0f) {
        NavRecord.Cog = trueCourse;
    } else if (NmeaFieldValue[1] > 0.0f && fromMagnetic > 0.0f) {
        NavRecord.Cog = fromMagnetic;
    } else if (!(NmeaFieldEmpty(1) && NmeaFieldEmpty(3))) {
        NavRecord.Cog = 0.0f;
    }
    ClampCog();
    VtgSeen = 1;
    return kNmeaNoResult;
}

int HandleRMC(int port, const char* sentence)
{
    if (!FromPositionSource(port) || VtgSeen) return kNmeaNoResult;
    FixFields f;
    float sog = NavRecord.Sog, cog = NavRecord.Cog;
    int32_t day = GpsFix.Day, month = GpsFix.Month, year = GpsFix.Year;
    NmeaStatusLetter[0] = '\0';
    const int scanned = ScanNmeaFields(sentence, "%*6s%2d%2d%f%1s%2ld%f%1s%3ld%f%1s%f%f%2d%2d%2d",
                                       {&f.hour, &f.minute, &NmeaFieldValue[0], NmeaStatusLetter, &f.latDegrees,
                                        &f.latMinutes, NmeaLatLetter, &f.lonDegrees, &f.lonMinutes, NmeaLonLetter,
                                        &sog, &cog, &day, &month, &year});
    // Empty speed or course fields are no readings, as in VTG.
    if (!NmeaFieldEmpty(7)) NavRecord.Sog = OwnSpeedOverGround(sog);
    if (!NmeaFieldEmpty(8)) NavRecord.Cog = cog;
    int result = kNmeaNoResult;
    // Status V: the receiver calls its position invalid; speed and course are still taken.
    if (HemisphereValid() && NmeaStatusLetter[0] != 'V') {
        f.CommitPosition(NmeaFieldValue[0]);
        if (scanned == 15) {
            GpsFix.Day = day;
            GpsFix.Month = month;
            GpsFix.Year = year;
            GpsFix.DateSecondOfDay = FixSecondOfDay();
        }
        result = AcceptPositionFix(port);
    }
    if (!GgaSeen) NavRecord.Satellites = 0;
    ClampCog();
    if (!GgaSeen) {
        if (NmeaStatusLetter[0] == 'A') NavRecord.GpsQuality = 1;
        if (NmeaStatusLetter[0] == 'V') NavRecord.GpsQuality = 0;
    }
    return result;
}

int HandleZDA(int port, const char* sentence)
{
    int32_t hour = GpsFix.Hour, minute = GpsFix.Minute;
    int32_t day = GpsFix.Day, month = GpsFix.Month, year = GpsFix.Year;
    NmeaStatusLetter[0] = '\0';
    const int scanned = ScanNmeaFields(sentence, "%*6s%2d%2d%f%d%d%d",
                                       {&hour, &minute, &NmeaFieldValue[0], &day, &month, &year});
    if (scanned < 3) return kNmeaNoResult;
    GpsFix.Hour = hour;
    GpsFix.Minute = minute;
    GpsFix.Second = static_cast<int32_t>(std::clamp(NmeaFieldValue[0], 0.0f, 60.0f));
    if (scanned == 6) {
        GpsFix.Day = day;
        GpsFix.Month = month;
        GpsFix.Year = year;
        GpsFix.DateSecondOfDay = FixSecondOfDay();
    }
    return kNmeaNoResult;
}

int AcceptPositionFix(int port)
{
    if (SourceSwitchRequest >= 0) return 0;
    if (PositionSourcePort != -1 && PositionSourcePort != port) return 0;
    if (GpsFix.Hour >= 2 && GpsFix.Hour <= 22 && GpsFix.Minute == 0 && GpsFix.Second == 0) {
        NavRecord.Satellites = 255;  // a full hour: the clock check is due
    }
    // Degrees and minutes as read; minutes outside 0..60 or negative degrees are not a position.
    if (GpsFix.LonDegrees < 0 || GpsFix.LatDegrees < 0 || !(GpsFix.LonMinutes >= 0.0f && GpsFix.LonMinutes < 60.0f) ||
        !(GpsFix.LatMinutes >= 0.0f && GpsFix.LatMinutes < 60.0f)) {
        return 0;
    }
    double longitude = GpsFix.LonDegrees + GpsFix.LonMinutes / 60.0;
    double latitude = GpsFix.LatDegrees + GpsFix.LatMinutes / 60.0;
    if (longitude > 180.0 || latitude > 85.0 || (longitude == 0.0 && latitude == 0.0)) return 0;

    SetPcClockFromFix();

    if (GpsFix.LonHemisphere == 'W') longitude = -longitude;
    if (GpsFix.LatHemisphere == 'S') latitude = -latitude;
    int result = 0;
    if (LastFixPosition.Latitude != 0.0) {
        NavRecord.Longitude = longitude;
        NavRecord.Latitude = latitude;
        OwnHeading = NavRecord.HeadingValid != 0 ? NavRecord.Heading : NavRecord.Cog;
        result = 1;
    }
    PositionRepeated = longitude == LastFixPosition.Longitude && latitude == LastFixPosition.Latitude ? 1 : 0;
    LastFixPosition.Longitude = longitude;
    LastFixPosition.Latitude = latitude;
    return result;
}

int TakeSourceSwitchRequest()
{
    const int port = SourceSwitchRequest;
    SourceSwitchRequest = -1;
    return port;
}

float MagneticToTrue(float bearing, bool isTrue)
{
    float result = bearing;
    if (!isTrue) result -= static_cast<float>(SetupImage.Params.MagneticVariation) * 0.1f;
    if (result > 360.0f) result -= 360.0f;
    if (result < 0.0f) result += 360.0f;
    return result;
}

float TrueToMagnetic(float bearing)
{
    float result = bearing + static_cast<float>(SetupImage.Params.MagneticVariation) * 0.1f;
    if (result > 360.0f) result -= 360.0f;
    if (result < 0.0f) result += 360.0f;
    return result;
}

void DecayNavValidity()
{
    const auto decay = [](uint8_t& count) {
        if (static_cast<int8_t>(count) > 0) --count;
        return count == 0;
    };
    if (decay(NavRecord.HeadingValid)) HdtSeen = 0;
    decay(NavRecord.StwValid);
    if (decay(NavRecord.DepthValid)) LastDepthShown = 0.0f;
    if (decay(NavRecord.RadarValid)) RsdSeen = 0;
    decay(NavRecord.DfValid);
    decay(WindValid);
}

bool NmeaFieldEmpty(int number)
{
    return number >= 0 && static_cast<size_t>(number) < HandledEmptyFields.size() && HandledEmptyFields.test(static_cast<size_t>(number));
}

void ResetNmeaParser()
{
    for (TNmeaPortState& st : NmeaPortState) st = TNmeaPortState{};
    NmeaChunkLength = 0;
    std::fill(std::begin(NmeaFieldValue), std::end(NmeaFieldValue), 0.0f);
    NmeaFieldText[0] = '\0';
    NmeaLonLetter[0] = 'X';
    NmeaLatLetter[0] = NmeaStatusLetter[0] = '\0';
    NmeaQuality = NmeaSatellites = 0;
    LastTalkerLetter = 0;
    GpsFix = TGpsFix{};
    GgaSeen = GllSeen = VtgSeen = 0;
    LastFixPosition = TLastFixPosition{};
    PositionRepeated = 0;
    OwnHeading = 0.0f;
    SourceSwitchRequest = -1;
    ClockDateSet = 0;
    ClockSetRefused = 0;
    HdtSeen = DbtSeen = RsdSeen = 0;
    WindValid = 0;
    MonitorPort = -1;
    MonitorCaptureActive = 0;
    MonitorCaptureIndex = 0;
    MonitorLineReady = 0;
}
