// The land file: writing and the bounded reader.
#include "platform/chartengine/WorldLand.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

// Turns a WorldLand into the bytes of a land file and back. Writing serializes the whole structure
// in memory, then puts it on disk through a temporary file. Reading loads the file within a size
// limit and passes the bytes to ParseWorldLand, which pulls them through one Reader and checks
// each count before allocating for it. Points are stored as differences from the previous point,
// so serializer and parser must restart from 0, 0 at each area and handle the fields in the same
// order.
constexpr char kMagic[8] = {'M', 'V', 'W', 'L', 'A', 'N', 'D', '1'};
// Far above GSHHG's crude, low and intermediate resolutions together (3.5 MB, 585 000 points), and
// low enough that no file can make the engine hold more than a few hundred megabytes.
constexpr uint32_t kMaxResolutions = 8;
constexpr uint64_t kMaxPointsInArea = 1u << 22;
// At 9 bytes a point in memory (two int32 and a shore byte), 8 388 608 points take about 75 MB.
constexpr uint64_t kMaxPointsInFile = 1u << 23;
constexpr std::streamoff kMaxFileBytes = std::streamoff{1} << 25;
// Both limits fit an int32, which makes the parser's narrowing casts lossless.
constexpr int64_t kMaxLon = 540000000, kMaxLat = 90000000;

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i));
}

// Seven bits a byte, lowest first, the high bit set on all but the last: 300 becomes AC 02.
void PutVarint(std::string& out, uint64_t v)
{
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

// Folds the sign into the lowest bit so that small negative differences stay short: 0, -1, 1, -2
// become 0, 1, 2, 3.
uint64_t ZigZag(int64_t v)
{
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

// The low bit selects an all-ones mask that flips the halved value: 3 gives 1 ^ -1 = -2.
int64_t UnZigZag(uint64_t v)
{
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Bounded reading: every call checks what is left, and a failure sticks.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : p_(reinterpret_cast<const uint8_t*>(bytes.data())), end_(p_ + bytes.size())
    {
    }
    // Once false it is never set back, so a caller may make several reads and test it once before
    // using their values.
    bool ok = true;
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    uint8_t U8()
    {
        if (!ok || p_ == end_)
            return ok = false, 0;
        return *p_++;
    }
    uint32_t U32()
    {
        if (!ok || Left() < 4)
            return ok = false, 0;
        // The top byte is widened before its shift, because a byte of 128 or more would otherwise
        // reach the sign bit of an int.
        const uint32_t v = p_[0] | p_[1] << 8 | p_[2] << 16 | static_cast<uint32_t>(p_[3]) << 24;
        p_ += 4;
        return v;
    }
    // At most ten bytes; a longer run or one that overflows 64 bits is damage.
    uint64_t Varint()
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 64 && p_ != end_; shift += 7) {
            const uint8_t b = *p_++;
            // The tenth byte has room for bit 63 only; anything above 1 would overflow or ask for
            // an eleventh byte.
            if (shift == 63 && b > 1)
                break;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        ok = false;
        return 0;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace

std::string SerializeWorldLand(const WorldLand& land)
{
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, static_cast<uint32_t>(land.resolutions.size()));
    for (const WorldLandResolution& r : land.resolutions) {
        PutU32(out, static_cast<uint32_t>(r.fromScale));
        PutU32(out, static_cast<uint32_t>(r.areas.size()));
        for (const WorldLandArea& a : r.areas) {
            out += static_cast<char>(a.level);
            const size_t points = a.lonLat.size() / 2;
            PutVarint(out, points);
            int64_t lon = 0, lat = 0;
            for (size_t i = 0; i < points; ++i) {
                // The last point never carries the shore bit, and a shore list shorter than the
                // points counts as not shore.
                const bool shore = i + 1 < points && i < a.shore.size() && a.shore[i];
                // A step of +5 along the shore is zigzagged to 10, shifted to 20 and stored as 21.
                PutVarint(out, ZigZag(a.lonLat[2 * i] - lon) << 1 | (shore ? 1 : 0));
                PutVarint(out, ZigZag(a.lonLat[2 * i + 1] - lat));
                lon = a.lonLat[2 * i];
                lat = a.lonLat[2 * i + 1];
            }
        }
    }
    return out;
}

bool WriteWorldLand(const std::filesystem::path& file, const WorldLand& land, std::string* error)
{
    const std::string bytes = SerializeWorldLand(land);
    // Written beside the target and renamed over it, so a failed write leaves an existing land
    // file as it was.
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            if (error)
                *error = "cannot write " + temp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        if (error)
            *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool ParseWorldLand(std::string_view bytes, WorldLand* land, std::string* error)
{
    WorldLand out;
    // Shared exit for damage: sets the reason and empties the caller's land; either pointer may be
    // null.
    auto refuse = [&](const std::string& why) {
        if (error)
            *error = why;
        if (land)
            *land = WorldLand();
        return false;
    };
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return refuse("not a land file");
    Reader in(bytes.substr(sizeof kMagic));
    const uint32_t resolutions = in.U32();
    if (!in.ok || resolutions == 0 || resolutions > kMaxResolutions)
        return refuse("damaged land file: resolution count");
    uint64_t pointsInFile = 0;
    for (uint32_t r = 0; r < resolutions; ++r) {
        WorldLandResolution res;
        const uint32_t fromScale = in.U32();
        const uint32_t areas = in.U32();
        // Every area takes two bytes at least.
        if (!in.ok || fromScale > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) || areas > in.Left() / 2)
            return refuse("damaged land file: resolution header");
        // Equal scales pass; only a rising one is refused.
        if (!out.resolutions.empty() && static_cast<int32_t>(fromScale) > out.resolutions.back().fromScale)
            return refuse("damaged land file: resolutions out of order");
        res.fromScale = static_cast<int32_t>(fromScale);
        // The count is still just the file's claim, so the advance reservation stops at 65 536
        // areas and the vector grows from there.
        res.areas.reserve(std::min<uint32_t>(areas, 1u << 16));
        for (uint32_t a = 0; a < areas; ++a) {
            WorldLandArea area;
            area.level = in.U8();
            const uint64_t points = in.Varint();
            if (!in.ok || area.level < kWorldLand || area.level > kWorldPondOnIsland)
                return refuse("damaged land file: area level");
            // Two bytes a point at least.
            if (points < 3 || points > kMaxPointsInArea || points > in.Left() / 2 ||
                (pointsInFile += points) > kMaxPointsInFile)
                return refuse("damaged land file: point count");
            area.lonLat.resize(points * 2);
            area.shore.resize(points);
            int64_t lon = 0, lat = 0;
            for (uint64_t i = 0; i < points; ++i) {
                // Two declarators are evaluated left to right, which keeps longitude before
                // latitude; as arguments of one call their order would not be fixed.
                const uint64_t dLon = in.Varint(), dLat = in.Varint();
                if (!in.ok)
                    return refuse("damaged land file: points cut short");
                // Differences beyond the range can only be damage; they would overflow below.
                if (dLon > 8 * kMaxLon + 1 || dLat > 4 * kMaxLat)
                    return refuse("damaged land file: point out of range");
                lon += UnZigZag(dLon >> 1);
                lat += UnZigZag(dLat);
                if (lon < -kMaxLon || lon > kMaxLon || lat < -kMaxLat || lat > kMaxLat)
                    return refuse("damaged land file: point out of range");
                area.lonLat[2 * i] = static_cast<int32_t>(lon);
                area.lonLat[2 * i + 1] = static_cast<int32_t>(lat);
                area.shore[i] = i + 1 < points ? static_cast<uint8_t>(dLon & 1) : 0;
            }
            res.areas.push_back(std::move(area));
        }
        out.resolutions.push_back(std::move(res));
    }
    if (in.Left() != 0)
        return refuse("damaged land file: bytes after the end");
    // Handed over only after the last check, so a caller never sees a partly read land.
    if (land)
        *land = std::move(out);
    return true;
}

bool ReadWorldLand(const std::filesystem::path& file, WorldLand* land, std::string* error)
{
    // Opened at its end so that tellg gives the size, which is checked before any memory is taken.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0 || size > kMaxFileBytes) {
        if (land)
            *land = WorldLand();
        if (error)
            *error = size < 0 ? "no land file " + file.string() : "land file too large: " + file.string();
        return false;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), size);
    // A short read leaves no bytes, which ParseWorldLand then refuses for lack of the magic.
    if (!in)
        bytes.clear();
    return ParseWorldLand(bytes, land, error);
}
