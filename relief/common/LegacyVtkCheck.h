// A look through a legacy VTK file of polygon data before VTK's reader gets it. The reader believes
// every count a file announces and allocates for it first: "POLYGONS 1000000000 ..." in a file of
// a few bytes takes gigabytes and a minute. The relief files come from other programs and from
// disk (the chart program's depth samples, the generator's surface and contours, the colour table
// beside the programs), so each is read by VTK only once every count in it (points, cells, the
// values of every attribute and field array, lookup tables, array metadata) fits in the bytes that
// follow it, and every section is one of polygon data in the layout the reader goes by.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct TLegacyVtkFile {
    int64_t points = 0;  // announced by the POINTS section; 0 without one
    bool binary = false;
};

// What the file announces when VTK's legacy reader may be given it; nothing otherwise.
std::optional<TLegacyVtkFile> CheckLegacyPolyData(const std::filesystem::path& path);

// A relief file opened and looked through. The reader is given ReaderPath(), which names this very
// file even when another one is renamed over its name after the look (the generator replaces its
// files that way).
class TCheckedVtkFile {
public:
    // Nothing when the file cannot be opened or VTK's reader may not be given it.
    static std::unique_ptr<TCheckedVtkFile> Open(const std::filesystem::path& path);
    ~TCheckedVtkFile();
    TCheckedVtkFile(const TCheckedVtkFile&) = delete;
    TCheckedVtkFile& operator=(const TCheckedVtkFile&) = delete;

    const TLegacyVtkFile& Facts() const { return facts_; }
    const std::string& ReaderPath() const { return readerPath_; }

private:
    TCheckedVtkFile(int fd, TLegacyVtkFile facts);
    int fd_;
    TLegacyVtkFile facts_;
    std::string readerPath_;
};
