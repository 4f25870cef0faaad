// The NMEA 0183 input parser: frames the byte chunks of the ports into sentences, checks them,
// identifies their type and runs each complete sentence's handler. The own-position handlers
// (GGA, GLL, VTG, RMC, ZDA) live here with the acceptance of a fix and the setting of the PC clock.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

inline constexpr int kComPortCount = 12;   // COM1..COM12 are ports 0..11
inline constexpr int kTcpInputPort = 12;   // the TCP input has framing state but no handle
inline constexpr int kNmeaPortCount = 13;
// The most a speed reading may say, ahead or astern: AIS tops out here too. Faster is no ship's
// speed but a sensor's fault.
inline constexpr float kMostShipSpeedKnots = 102.2f;
inline constexpr int kNmeaChunkSize = 120;     // bytes taken from a port per read
inline constexpr int kNmeaSentenceSize = 120;  // a sentence reaching 120 stored characters is dropped

// The framing state one input port keeps between chunks.
struct TNmeaPortState {
    char RawChunk[kNmeaChunkSize] = {};       // bytes of the current read
    char Sentence[kNmeaSentenceSize] = {};    // sentence being assembled, always terminated
    uint8_t InSentence = 0;
    int32_t WriteIndex = 0;     // next position in Sentence
    int32_t Checksum = 0;       // 0 until a '*' is stored, then the index of the '*'
    uint8_t RunningXor = 0;     // XOR of the characters after the start character up to the '*'
    int32_t SentenceType = 0;   // a TNmeaSentenceType
    char LastChar = 0;          // previous character after rewriting, for the empty-field rule
    uint8_t Proprietary = 0;    // "$PFEC" or "$PRHO": checksums are not enforced
    uint8_t DeviceT = 0;        // fixed-column device formats "$T", "$O" and "$L"
    uint8_t DeviceO = 0;
    uint8_t DeviceL = 0;
    uint32_t CutSentences = 0;  // sentences dropped for reaching 120 characters (a line without end)
    int32_t FieldNumber = 0;    // separators so far: the number of the field being framed (the head is 0)
    std::bitset<kNmeaSentenceSize> EmptyFields;  // fields that arrived empty, by number
};

extern TNmeaPortState NmeaPortState[kNmeaPortCount];
extern uint8_t TargetsEnabled;    // the first own position has been processed
extern uint32_t NmeaChunkLength;  // bytes in the chunk being parsed; chunks are parsed one at a time

// Result codes of the sentence handlers.
enum TNmeaResult : int {
    nrNothing = 0,
    nrNewPosition = 1,
    nrTargetUpdated = 2,
    nrTargetLost = 3,
    nrDepthTileChanged = 4,
};
inline constexpr int kNmeaResultCount = 5;
inline constexpr int kNmeaNoResult = -1;  // a handler that reports nothing leaves the chunk's codes alone

// Every result of one chunk, so that a fix is not hidden by a later sentence of the same chunk.
struct TNmeaChunkResult {
    int Last = nrNothing;              // code of the last sentence whose handler set one
    int Count[kNmeaResultCount] = {};  // sentences per code
    int Of(int code) const { return code >= 0 && code < kNmeaResultCount ? Count[code] : 0; }
    void Add(int code)
    {
        if (code < 0 || code >= kNmeaResultCount) return;
        Last = code;
        ++Count[code];
    }
};

// Parses the port's current chunk (RawChunk, NmeaChunkLength bytes) and leaves the chunk length 0.
// Ports 0..12; any other port gives an empty result at once.
TNmeaChunkResult ParseNmeaInput(int port);

// A sentence handler: the port and the framed sentence (commas turned into blanks, empty fields
// into "0", blanks inside fields into '_', the talker written as "??"). Returns a result code, or
// kNmeaNoResult.
// While a handler runs: whether field `number` (1 = the first after the head) of its sentence arrived
// empty, so that the "0" it reads is no reading. False for any number the sentence does not have.
bool NmeaFieldEmpty(int number);
using TNmeaHandler = int (*)(int port, const char* sentence);
struct TNmeaHandlerEntry {
    int32_t Type;         // TNmeaSentenceType
    TNmeaHandler Handler; // nullptr: recognised and ignored
};
// Every sentence type the parser recognises with its handler (NmeaHandlerTable.cpp).
extern const TNmeaHandlerEntry NmeaHandlerTable[];
extern const size_t NmeaHandlerTableSize;
// The handler of a type, or nullptr.
TNmeaHandler FindNmeaHandler(int32_t type);

// The own-position handlers.
int HandleGGA(int port, const char* sentence);
int HandleGLL(int port, const char* sentence);
int HandleVTG(int port, const char* sentence);
int HandleRMC(int port, const char* sentence);
int HandleZDA(int port, const char* sentence);

// Field values shared by the handlers. The six float values, the text field and the longitude
// letter are reset before every handler; the other fields keep their last values.
extern float NmeaFieldValue[6];
extern char NmeaFieldText[33];
extern char NmeaLonLetter[2];
extern char NmeaLatLetter[2];
extern char NmeaStatusLetter[2];
extern int32_t NmeaQuality;
extern int32_t NmeaSatellites;
extern char LastTalkerLetter;  // second talker letter of the sentence being handled

// The GPS fix values (UTC) the output thread repeats; written only from the position source.
struct TGpsFix {
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;
    int32_t LatDegrees = 0;
    float LatMinutes = 0.0f;
    int32_t LonDegrees = 0;
    float LonMinutes = 0.0f;
    char LatHemisphere = 0;  // copies taken when a fix is used: 'N'/'S', 'E'/'W'
    char LonHemisphere = 0;
    int32_t Day = 0;    // date of the last RMC or ZDA; 0 = none
    int32_t Month = 0;
    int32_t Year = 0;   // two digits from RMC, four from ZDA
    int32_t DateSecondOfDay = -1;  // UTC time of day the date came with; -1 = none
};
extern TGpsFix GpsFix;

// Position-path state.
extern uint8_t GgaSeen, GllSeen, VtgSeen;  // a GGA, GLL or VTG of the position source was handled
struct TLastFixPosition {
    double Longitude = 0.0;
    double Latitude = 0.0;  // (0, 0) = none
};
extern TLastFixPosition LastFixPosition;
extern uint8_t PositionRepeated;  // the last accepted position equals the one before exactly
extern float OwnHeading;          // Heading while HeadingValid, else Cog; taken at every accepted fix
// A better GPS on another port asks to become the position source: its port, or -1. The
// housekeeping tick takes it with TakeSourceSwitchRequest; fixes are refused while it is pending.
extern int32_t SourceSwitchRequest;
int TakeSourceSwitchRequest();

// The PC clock. ClockSettingEnabled follows Startup.ini [Control] SetClock (default on).
extern uint8_t ClockSettingEnabled;
extern uint8_t ClockDateSet;     // the clock holds the GPS date (written, or found right)
extern uint8_t ClockSetRefused;  // the system refused to set the clock; not tried again

// Handler flags kept with the parser.
extern uint8_t HdtSeen;
extern uint8_t DbtSeen;
extern uint8_t RsdSeen;
// Validity count of the wind (not published): 20 on each wind reading, -1 per second, as the
// counts of the record are.
extern uint8_t WindValid;

// While a replay runs (the main window's replay button is down) no handler runs.
extern uint8_t ReplayRunning;

// The depth read-out's remembered value; the validity decay sets 0 so the read-out refreshes.
extern float LastDepthShown;

// Port monitor, shared with the port setup dialog.
inline constexpr int kMonitorLineSize = 120;
extern int32_t MonitorPort;  // -1 none
extern char MonitorCapture[kMonitorLineSize];
extern int32_t MonitorCaptureIndex;
extern uint8_t MonitorCaptureActive;
extern char MonitorLine[kMonitorLineSize];
extern uint8_t MonitorLineReady;
extern void (*MonitorLineHook)();  // the port setup dialog's update; called per complete line

// Validates the fix in GpsFix and stores it: 1 when a new own position was stored, else 0.
int AcceptPositionFix(int port);
// Magnetic to true: the variation setting (tenths of a degree, westerly positive) is subtracted
// unless the bearing is already true. Result in 0..360.
float MagneticToTrue(float bearing, bool isTrue);
// The own ship's speed over ground and course over ground as the record takes them, from a receiver
// or a replay: a speed below 0 or beyond any ship's, or a course outside 0..360, reads 0.
float OwnSpeedOverGround(float knots);
float OwnCourseOverGround(float degrees);
// True to magnetic (for sentences that send magnetic bearings): the westerly variation is added.
float TrueToMagnetic(float bearing);
// Once a second: counts the validity of heading, water speed, depth, radar and direction finder down.
void DecayNavValidity();

// Back to the state at program start (tests, and a restart of the input).
void ResetNmeaParser();
