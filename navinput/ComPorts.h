// The physical inputs: twelve serial ports (COM1..COM12 as ports 0..11) and the TCP input (port 12).
// No reader thread: the main tick polls each open port, hands each chunk to the parser and turns
// the results into the request flags; new own positions are published to other programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "navinput/NmeaParser.h"
#include "platform/os/SerialPort.h"

// Port tables.
extern SerialPort PortHandle[kComPortCount];     // closed when !IsOpen()
extern uint8_t PortOpen[kComPortCount];          // the main tick polls only open ports
extern uint8_t PortOutputEnabled[kComPortCount]; // the output thread sends the periodic sentences here
// PortUsable and PortOpenFailed are declared with the settings image (core/SetupImage.h).
extern int32_t PositionSourcePort;  // -1 none
extern int32_t AisPort;             // own AIS transponder, -1 none
extern uint32_t LineErrors;         // error bits of the last port status query
extern int32_t EventMarkCountdown;  // 5 when input on the alarm port asks for an event mark
extern int32_t NavPublishCounter;   // sequence number of the last publication, 1..32000

// The TCP input: text received and not yet parsed. Nothing that arrives is dropped: the client
// takes text from the socket only while there is room (TcpReceiveRoom), and what waits in the
// socket holds the peer back. A line without end is cut by the parser (TNmeaPortState::CutSentences).
extern std::string TcpReceiveText;
extern int32_t TcpReadPos;    // characters of TcpReceiveText already parsed
extern uint8_t TcpConnected;
extern int32_t TcpSilence;    // seconds without data while connected
// The unparsed text the input takes in from the socket at most, and the most one input pass
// parses: what is left goes with the next pass or tick.
inline constexpr size_t kTcpReadAhead = 256 * 1024;
// How much more text the client may take from the socket now.
size_t TcpReceiveRoom();
inline constexpr int kDriverQueueSize = 4096;  // receive queue of a serial driver

// Request flags for the main tick.
extern uint8_t NewPositionFlag;
extern uint8_t TargetUpdateFlag;
extern uint8_t DepthTileChangedFlag;
extern uint8_t PositionAlive;  // an own position arrived since the last GPS time-out
// Called when a port delivered a new own position; the main window hides its dead-reckoning panel.
extern void (*NewPositionHook)();

// Baud codes of the port settings: 0 4800, 1 9600, 2 38400, 3 9600 (alarm output), 4 19200.
// Returns 0 for codes above 4.
int BaudRateOfCode(int code);

// The device of COMn (port n-1): a path set with SetComDevicePath, else key "COMn" of section
// "Ports" in ProgramFolder/Startup.ini, else /dev/ttyS<n-1>.
std::filesystem::path ComDevicePath(int port);
void SetComDevicePath(int port, const std::filesystem::path& device);  // empty path: back to the ini
// Reads the Startup.ini switches of the input: [Control] SetClock.
void ReadNavInputSettings(const std::filesystem::path& programFolder);

// Opens COM port 0..11 with its baud code (a code above 4 is rewritten to 0). False when the port
// number is out of range or the device cannot be opened; PortOpen is then unchanged.
bool OpenComPort(int port);
// Closes all twelve ports (output enabling and the AIS port are forgotten).
void CloseComPorts();
// Whether a message for the own AIS transponder can go out: its port has been heard and is still
// open (or, on the TCP input, connected). The output thread drops messages for no port.
bool AisTransponderReachable();
// The start-up opening of the ports in use: PortUsable per port, PortOpenFailed on a failure.
void OpenConfiguredPorts();
// Forgets the position source (GPS time-out).
void ResetPositionSource();

// One read-parse-dispatch step of an open COM port: at most one chunk; returns the bytes parsed.
size_t ReadComPort(int port);
// One step of at most 120 characters over TcpReceiveText; true while unread text remains.
bool ReadTcpInput();
// One input pass of the main tick: every open COM port in order, each read until it has delivered
// what its driver queue held, then the TCP text until it is used up or kTcpReadAhead characters
// are parsed; the parsed text is then removed.
void PumpPortInput();

// The results of one chunk become the request flags and counters; a new own position is published.
void DispatchNmeaResult(const TNmeaChunkResult& result);

// The alarm relay on the BREAK line of the alarm port; nothing without an open alarm port.
void SetAlarmContact(bool on);
// Writes to an open COM port; safe from the output thread (never overlaps the closing of the
// port). Returns the number of bytes written, 0 for a closed port.
size_t WriteComPort(int port, const void* data, size_t size);

// The TCP client's events, as the model sees them. Received text is kept whole, however long.
void TcpDataReceived(const char* data, size_t size);
void TcpConnectionChanged(bool connected);
