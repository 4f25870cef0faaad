/*
 * Sorts monitored lines into display rows by their first six characters and writes the capture
 * file. MonitorRowFor only looks a row up, while TakeMonitorLine also records the type there,
 * which is what makes later lines of that type find the same row. The rows fill from the top
 * without gaps until ClearMonitorHeaders empties them.
 */
#include "navinput/PortMonitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

char MonitorHeaders[kMonitorRowCount][kMonitorHeaderSize] = {};
MonitorCaptureFile MonitorFile;
uint16_t InstallationNumber = 0;

namespace {

constexpr int kTypeLength = kMonitorHeaderSize - 1;

// The first six characters of a line, padded with NULs.
void TypeOf(std::string_view line, char (&type)[kMonitorHeaderSize])
{
    std::memset(type, 0, sizeof type);
    const size_t n = std::min<size_t>(line.size(), kTypeLength);
    // A NUL inside the line ends the type early. The padding lets the six bytes be compared whole,
    // so "$GP" does not match "$GPGGA".
    for (size_t i = 0; i < n && line[i] != '\0'; ++i) type[i] = line[i];
}

}  // namespace

void ClearMonitorHeaders() { std::memset(MonitorHeaders, 0, sizeof MonitorHeaders); }

int MonitorRowFor(std::string_view line)
{
    char type[kMonitorHeaderSize];
    TypeOf(line, type);
    int row = 0;
    // The search stops short of the last row, so when rows 0 to 13 all hold other types, row 14 is
    // the result without a comparison.
    while (row < kMonitorRowCount - 1 && MonitorHeaders[row][0] != '\0') {
        if (std::memcmp(MonitorHeaders[row], type, kTypeLength) == 0) break;
        ++row;
    }
    return row;
}

int TakeMonitorLine(std::string_view line)
{
    const int row = MonitorRowFor(line);
    char type[kMonitorHeaderSize];
    TypeOf(line, type);
    // In the shared last row this replaces the header, which then names the latest surplus type.
    std::memcpy(MonitorHeaders[row], type, sizeof type);
    return row;
}

bool MonitorCaptureFile::Create(const std::filesystem::path& path)
{
    // The previous capture ends here even if the new file cannot be created.
    Close();
    // Binary mode: the line ends are written as CR LF by WriteLine, never translated.
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

void MonitorCaptureFile::Close()
{
    if (file_) std::fclose(file_);
    // Cleared so that a second Close, such as the destructor's, does nothing and WriteLine ignores
    // later text.
    file_ = nullptr;
}

void MonitorCaptureFile::WriteLine(std::string_view text)
{
    if (!file_) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fwrite("\r\n", 1, 2, file_);
    std::fflush(file_);
}

std::string MonitorFileHeader(uint16_t installation, int monitorPort, const std::tm& local)
{
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    // An index outside the name table gives an empty name instead of a read beyond it.
    const char* day = local.tm_wday >= 0 && local.tm_wday < 7 ? kDays[local.tm_wday] : "";
    const char* month = local.tm_mon >= 0 && local.tm_mon < 12 ? kMonths[local.tm_mon] : "";
    char text[160];
    std::snprintf(text, sizeof text, "Marivo #%u,  COM %d,  %s, %d %s %d  %02d:%02d:%02d", unsigned{installation},
                  monitorPort + 1, day, local.tm_mday, month, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return text;
}

void WriteMonitorFileHeader(MonitorCaptureFile& file, uint16_t installation, int monitorPort, const std::tm& local)
{
    // The empty line sets the header apart from lines captured before it.
    file.WriteLine("");
    file.WriteLine(MonitorFileHeader(installation, monitorPort, local));
}
