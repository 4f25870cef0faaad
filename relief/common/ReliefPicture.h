// The relief picture the generator hands to the chart program: the bytes of a 24-bit
// device-independent bitmap (a 40-byte header, then rows bottom-up in blue, green, red, each
// padded to 4 bytes) in a file of the work folder. It is written to a temporary file and renamed,
// so the chart program never reads half a picture, and read back only when every header field
// and the size agree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

inline constexpr const char* kReliefPictureFile = "Picture3D.dib";
constexpr int kDibHeaderBytes = 40;

// Bytes per row: 3 x width rounded up to a multiple of 4.
int DibStride(int width);

// The picture's bytes from rows bottom-up, 3 bytes per pixel red, green, blue, without padding.
std::vector<uint8_t> EncodeReliefDib(int width, int height, const uint8_t* rgbRowsBottomUp);

// Writes the bytes to a temporary file beside path and renames it over path.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The temporary file a writer of one of the relief files fills before it renames it over `path`:
// the name with ".tmp" and the writer's process id.
std::filesystem::path TemporaryFileFor(const std::filesystem::path& path);
// Removes the temporary files of the relief files in `folder` (the samples, the surface, the
// contours and the picture) whose writer no longer runs: what a killed writer left. How many went.
int RemoveLeftTemporaryFiles(const std::filesystem::path& folder);

struct TReliefPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgrRowsBottomUp;  // DibStride(width) bytes a row
    // Red, green, blue of pixel (x, y), y counted from the top row.
    void Pixel(int x, int y, uint8_t rgb[3]) const;
};

// The picture when the bytes are a whole 24-bit uncompressed bitmap of 1..4096 pixels a side.
std::optional<TReliefPicture> DecodeReliefDib(const std::vector<uint8_t>& bytes);
std::optional<TReliefPicture> ReadReliefPicture(const std::filesystem::path& path);
