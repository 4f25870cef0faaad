/*
 * Packs pixels into bitmap bytes, puts files in place through a temporary file, and unpacks a
 * picture again after checking it. Encoding, decoding and pixel access all take the row length
 * from DibStride, so they agree on where a row starts. Temporary names carry the writer's process
 * id, and RemoveLeftTemporaryFiles reads that id back to tell abandoned files from those still
 * being written. The suffix and the list of names are therefore shared knowledge between writing
 * and clearing up.
 */
#include "relief/common/ReliefPicture.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "relief/common/ReliefParameters.h"

namespace {

// Lowest byte first whatever the byte order of the machine; the buffer must already reach to at +
// 3.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{b[at + static_cast<size_t>(i)]} << (8 * i);
    return v;
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

constexpr const char* kTemporarySuffix = ".tmp";
// The files of the relief programs' folder that are written through a temporary file.
constexpr const char* kReliefFiles[] = {"Clip3D.vtk", "Current3D.vtk", "Contours3D.vtk", kReliefPictureFile};

// The process id in the name of a relief file's temporary file; nothing for any other name.
std::optional<pid_t> WriterOfTemporaryFile(const std::string& name)
{
    for (const std::string_view base : kReliefFiles) {
        // The bare stem without digits is not a match, so "Clip3D.vtk.tmp" is left alone.
        const std::string stem = std::string(base) + kTemporarySuffix;
        if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
        const std::string digits = name.substr(stem.size());
        // Nine digits at most fit in a 32-bit id, so neither stol nor the cast below can overflow.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        const long pid = std::stol(digits);
        // Id 0 would make kill ask about the caller's own process group instead of one process.
        if (pid <= 0) return std::nullopt;
        return static_cast<pid_t>(pid);
    }
    return std::nullopt;
}

// Whether a process of that id exists (another user's counts: it may be a writer still).
bool WriterRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

// The integer division has to come before the multiplication: width 2 needs 6 bytes, and (6 + 3) /
// 4 * 4 gives 8.
int DibStride(int width) { return (3 * width + 3) / 4 * 4; }

// The caller must supply width x height x 3 bytes and positive sides; nothing is checked here.
std::vector<uint8_t> EncodeReliefDib(int width, int height, const uint8_t* rgb)
{
    const int stride = DibStride(width);
    // Filling with zeros settles the row padding and the header fields that are not set below.
    std::vector<uint8_t> b(static_cast<size_t>(kDibHeaderBytes) + static_cast<size_t>(stride) * height, 0);
    Put32(b, 0, kDibHeaderBytes);
    Put32(b, 4, static_cast<uint32_t>(width));
    // A positive height is what marks the rows as bottom-up in this format.
    Put32(b, 8, static_cast<uint32_t>(height));
    Put16(b, 12, 1);
    Put16(b, 14, 24);
    Put32(b, 16, 0);
    Put32(b, 20, static_cast<uint32_t>(stride * height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
        uint8_t* dst = b.data() + kDibHeaderBytes + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return b;
}

std::filesystem::path TemporaryFileFor(const std::filesystem::path& path)
{
    std::filesystem::path temp = path;
    temp += kTemporarySuffix + std::to_string(::getpid());
    return temp;
}

int RemoveLeftTemporaryFiles(const std::filesystem::path& folder)
{
    int removed = 0;
    std::error_code ec;
    // With the error code forms, a folder that is absent or unreadable ends the loop instead of
    // throwing.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto writer = WriterOfTemporaryFile(name);
        // This also spares files of the calling process itself. If an id has been reused, the file
        // stays until that process has ended too.
        if (!writer || WriterRuns(*writer)) continue;
        std::error_code kind;
        // The link itself is looked at, not its target. Directories are passed over because remove
        // would delete an empty one.
        if (it->symlink_status(kind).type() == std::filesystem::file_type::directory) continue;
        std::error_code gone;
        if (std::filesystem::remove(it->path(), gone)) ++removed;
    }
    return removed;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path temp = TemporaryFileFor(path);
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing here brings a full disk to light while the old file is still in place.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    // Both names lie in the same folder, so the rename replaces the target in one step and a
    // reader finds either the old file or the new one.
    std::filesystem::rename(temp, path, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

void TReliefPicture::Pixel(int x, int y, uint8_t rgb[3]) const
{
    // Rows are stored from the bottom, so y is turned round: in a 2 x 2 picture pixel (1, 0)
    // starts at 1 * 8 + 3 = 11. Both x and y must lie inside the picture.
    const size_t at = static_cast<size_t>(height - 1 - y) * DibStride(width) + static_cast<size_t>(x) * 3;
    rgb[0] = bgrRowsBottomUp[at + 2];
    rgb[1] = bgrRowsBottomUp[at + 1];
    rgb[2] = bgrRowsBottomUp[at];
}

std::optional<TReliefPicture> DecodeReliefDib(const std::vector<uint8_t>& b)
{
    if (b.size() < static_cast<size_t>(kDibHeaderBytes)) return std::nullopt;
    // Read as signed, so a top-down bitmap, which has a negative height, fails the range test
    // below.
    const auto width = static_cast<int32_t>(Get32(b, 4));
    const auto height = static_cast<int32_t>(Get32(b, 8));
    if (Get32(b, 0) != kDibHeaderBytes || Get16(b, 12) != 1 || Get16(b, 14) != 24 || Get32(b, 16) != 0)
        return std::nullopt;
    // Must come before the size is worked out, as it keeps the stride calculation from
    // overflowing.
    if (width < 1 || width > kMaxPictureSide || height < 1 || height > kMaxPictureSide) return std::nullopt;
    const size_t image = static_cast<size_t>(DibStride(width)) * static_cast<size_t>(height);
    const uint32_t stated = Get32(b, 20);
    // An image size of 0 is allowed by the format for uncompressed bitmaps. The byte count must
    // match exactly, so trailing bytes are refused too.
    if ((stated != 0 && stated != image) || b.size() != kDibHeaderBytes + image) return std::nullopt;
    TReliefPicture p;
    p.width = width;
    p.height = height;
    p.bgrRowsBottomUp.assign(b.begin() + kDibHeaderBytes, b.end());
    return p;
}

std::optional<TReliefPicture> ReadReliefPicture(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff largest =
        kDibHeaderBytes + static_cast<std::streamoff>(DibStride(kMaxPictureSide)) * kMaxPictureSide;
    // Checked before the buffer is allocated, which limits it to 40 + 12288 * 4096 bytes. A failed
    // tellg gives -1 and is refused here as well.
    if (size < kDibHeaderBytes || size > largest) return std::nullopt;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return DecodeReliefDib(bytes);
}
