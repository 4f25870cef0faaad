// The port monitor of the port setup dialog: one row per sentence type seen on the monitored port
// (the row keeps the first six characters of the type), and the capture file that records every
// monitored line. The parser fills MonitorLine; the dialog shows it through these.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr int kMonitorRowCount = 15;
inline constexpr int kMonitorHeaderSize = 7;  // six characters and the terminator

// Row i holds the first six characters of the sentence type shown in monitor line i; a row whose
// first byte is 0 is empty.
extern char MonitorHeaders[kMonitorRowCount][kMonitorHeaderSize];

void ClearMonitorHeaders();
// The row a line goes to: the row of its type, else the first empty row; the last row takes every
// type beyond the fourteenth.
int MonitorRowFor(std::string_view line);
// Puts the line's type into its row and returns the row.
int TakeMonitorLine(std::string_view line);

// The capture file. Lines end in CR LF whatever the platform; the file is closed on every way out
// (explicit close, reopening, destruction).
class MonitorCaptureFile {
public:
    MonitorCaptureFile() = default;
    ~MonitorCaptureFile() { Close(); }
    MonitorCaptureFile(const MonitorCaptureFile&) = delete;
    MonitorCaptureFile& operator=(const MonitorCaptureFile&) = delete;

    // Creates the file (an existing one is overwritten); false when it cannot be created.
    bool Create(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    // Writes the text followed by CR LF and flushes, so a crash loses nothing already shown.
    void WriteLine(std::string_view text);

private:
    std::FILE* file_ = nullptr;
};
extern MonitorCaptureFile MonitorFile;

// The header line the capture gets when it starts and when the monitored port changes, without its
// line ends: "Marivo #<installation>,  COM <port + 1>,  <long date>  hh:mm:ss". The date is written
// in English whatever the desktop's language, so captures from any installation read alike.
std::string MonitorFileHeader(uint16_t installation, int monitorPort, const std::tm& local);
// Writes an empty line, then the header line.
void WriteMonitorFileHeader(MonitorCaptureFile& file, uint16_t installation, int monitorPort, const std::tm& local);

// The number of this installation, for the capture header; 0 while none is known.
extern uint16_t InstallationNumber;
