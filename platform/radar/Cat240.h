// ASTERIX category 240 (radar video) as the radar overlay receives it over UDP: one datagram holds
// one or more data blocks (category 240, a 16-bit length), each block one or more records (an
// FSPEC and the items it names, in the category's profile order). A video record carries one
// radial ("spoke"): its azimuth span, the first cell's range in cells, the cell duration and the
// cell amplitudes at 1 to 32 bits a cell.
//
// Every length and count comes from the wire and is checked against the bytes really there before
// it is used; a record that fails a check is dropped whole and counted by its reason. Big-endian on
// the wire, as the format has it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

inline constexpr uint8_t kCat240 = 240;
inline constexpr double kLightSpeed = 299792458.0;  // m/s
// Cells a spoke may carry: the largest video block (254 x 256 octets) at one bit a cell.
inline constexpr uint32_t kMaxSpokeCells = 254u * 256u * 8u;

// Why a datagram, block or record was dropped.
enum class TCat240Drop : int {
    Truncated,        // the bytes end before an item, the block or the record
    BadCategory,      // a block of another category
    BadBlockLength,   // the block length is below 3 or past the datagram
    BadFspec,         // FSPEC too long, or an item the profile does not define
    MissingItem,      // a video message without a header, resolution, counters or block
    BadResolution,    // resolution code outside 1..6
    Compressed,       // compressed video: the algorithm is not part of the format
    BadCounters,      // octets or cells that do not fit the video block, or zero cell duration
    OutOfOrder,       // a message index at or before the last one
    Count_
};
inline constexpr size_t kCat240DropKinds = static_cast<size_t>(TCat240Drop::Count_);

// One received spoke. `cells` are the amplitudes scaled to 0..255, nearest the antenna first;
// they stay valid only during the callback.
struct TCat240Spoke {
    uint8_t sac = 0;
    uint8_t sic = 0;
    uint32_t messageIndex = 0;
    uint16_t startAzimuth = 0;   // 1/65536 of a turn
    uint16_t endAzimuth = 0;
    uint32_t startRangeCells = 0;
    double cellMetres = 0;       // the range one cell covers
    uint8_t resolution = 4;      // the wire's code: 1 = 1 bit .. 6 = 32 bits
    std::span<const uint8_t> cells;
};

struct TCat240Stats {
    uint64_t spokes = 0;      // video records delivered
    uint64_t summaries = 0;   // video summary records (read, nothing to draw)
    std::array<uint64_t, kCat240DropKinds> dropped{};
    uint64_t DroppedTotal() const;
    uint64_t Dropped(TCat240Drop why) const { return dropped[static_cast<size_t>(why)]; }
};

// Reads datagrams one after another; keeps the last message index for the order check and a
// buffer for the scaled cells.
class TCat240Reader {
public:
    using SpokeHandler = std::function<void(const TCat240Spoke&)>;
    // Reads one datagram and calls `onSpoke` for each good video record in it. Returns the number
    // of spokes delivered; drops are counted in Stats().
    int Read(std::span<const uint8_t> datagram, const SpokeHandler& onSpoke);
    const TCat240Stats& Stats() const { return stats_; }
    void ResetOrder() { haveIndex_ = false; behind_ = 0; }

private:
    // Reads one record at `p`; returns the bytes it took, or 0 when the rest of the block is lost.
    size_t ReadRecord(std::span<const uint8_t> rest, const SpokeHandler& onSpoke, int* delivered);
    bool InOrder(uint32_t index);
    void Drop(TCat240Drop why) { ++stats_.dropped[static_cast<size_t>(why)]; }

    TCat240Stats stats_;
    std::vector<uint8_t> cells_;
    bool haveIndex_ = false;
    uint32_t lastIndex_ = 0;
    int behind_ = 0;  // records in a row that came before the last index
};

// What the writer puts into one video record (the test sender, the tools and the benchmark).
struct TCat240SpokeOut {
    uint8_t sac = 0;
    uint8_t sic = 1;
    uint32_t messageIndex = 0;
    uint16_t startAzimuth = 0;
    uint16_t endAzimuth = 0;
    uint32_t startRangeCells = 0;
    uint32_t cellDurationNs = 0;     // used when cellDurationFs is 0
    uint32_t cellDurationFs = 0;     // femtoseconds: the finer header
    uint8_t resolution = 4;          // 1..6 as on the wire
    std::vector<uint32_t> cells;     // raw amplitudes at the resolution's width
};

// One datagram holding one block with one video record.
std::vector<uint8_t> EncodeCat240Spoke(const TCat240SpokeOut& spoke);
// The cell duration in nanoseconds that gives `metres` a cell.
double CellDurationNsForMetres(double metres);
