#include "platform/radar/Cat240.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Be24(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 16 | Be16(p + 1); }
uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | Be24(p + 1); }

constexpr int kBitsOfResolution[7] = {0, 1, 2, 4, 8, 16, 32};

// The profile's items by field reference number (1-based): fixed length, or a repetitive item
// (one count octet, then count x unit octets), or an explicit item (its first octet is its length).
enum class ItemKind { Fixed, Repetitive, Explicit };
struct ItemShape {
    ItemKind kind;
    size_t size;
};
constexpr ItemShape kItems[15] = {
    {ItemKind::Fixed, 0},        // unused
    {ItemKind::Fixed, 2},        // 1  I240/010 data source
    {ItemKind::Fixed, 1},        // 2  I240/000 message type
    {ItemKind::Fixed, 4},        // 3  I240/020 message index
    {ItemKind::Repetitive, 1},   // 4  I240/030 video summary text
    {ItemKind::Fixed, 12},       // 5  I240/040 header, nanoseconds
    {ItemKind::Fixed, 12},       // 6  I240/041 header, femtoseconds
    {ItemKind::Fixed, 2},        // 7  I240/048 resolution and compression
    {ItemKind::Fixed, 5},        // 8  I240/049 octet and cell counters
    {ItemKind::Repetitive, 4},   // 9  I240/050 video block, low volume
    {ItemKind::Repetitive, 64},  // 10 I240/051 video block, medium volume
    {ItemKind::Repetitive, 256}, // 11 I240/052 video block, high volume
    {ItemKind::Fixed, 3},        // 12 I240/140 time of day
    {ItemKind::Explicit, 0},     // 13 reserved expansion field
    {ItemKind::Explicit, 0},     // 14 special purpose field
};
constexpr int kMaxFrn = 14;
constexpr size_t kMaxFspecBytes = 4;

}  // namespace

uint64_t TCat240Stats::DroppedTotal() const
{
    uint64_t n = 0;
    for (uint64_t d : dropped) n += d;
    return n;
}

int TCat240Reader::Read(std::span<const uint8_t> datagram, const SpokeHandler& onSpoke)
{
    int delivered = 0;
    size_t at = 0;
    while (at < datagram.size()) {
        const size_t left = datagram.size() - at;
        if (left < 3) {
            Drop(TCat240Drop::Truncated);
            break;
        }
        const uint8_t category = datagram[at];
        const size_t length = Be16(&datagram[at + 1]);
        if (length < 3 || length > left) {
            // The block boundaries are lost: nothing after this can be trusted.
            Drop(TCat240Drop::BadBlockLength);
            break;
        }
        if (category != kCat240) {
            Drop(TCat240Drop::BadCategory);
            at += length;
            continue;
        }
        std::span<const uint8_t> records = datagram.subspan(at + 3, length - 3);
        while (!records.empty()) {
            const size_t used = ReadRecord(records, onSpoke, &delivered);
            if (used == 0) break;
            records = records.subspan(used);
        }
        at += length;
    }
    return delivered;
}

bool TCat240Reader::InOrder(uint32_t index)
{
    // Serial-number order, so the index may wrap; a sender that restarted from a low index is
    // followed again after a short run of stale records.
    if (haveIndex_ && static_cast<int32_t>(index - lastIndex_) <= 0 && ++behind_ <= 64) return false;
    haveIndex_ = true;
    lastIndex_ = index;
    behind_ = 0;
    return true;
}

size_t TCat240Reader::ReadRecord(std::span<const uint8_t> rest, const SpokeHandler& onSpoke, int* delivered)
{
    // FSPEC: seven item bits an octet, the low bit says another octet follows.
    bool present[kMaxFrn + 1] = {};
    size_t at = 0;
    for (;;) {
        if (at >= rest.size()) {
            Drop(TCat240Drop::Truncated);
            return 0;
        }
        if (at >= kMaxFspecBytes) {
            Drop(TCat240Drop::BadFspec);
            return 0;
        }
        const uint8_t octet = rest[at];
        for (int bit = 0; bit < 7; ++bit) {
            if ((octet >> (7 - bit) & 1) == 0) continue;
            const int frn = static_cast<int>(at) * 7 + bit + 1;
            if (frn > kMaxFrn) {
                // An item we cannot measure: the record's end, and so the next record, is lost.
                Drop(TCat240Drop::BadFspec);
                return 0;
            }
            present[frn] = true;
        }
        ++at;
        if ((octet & 1) == 0) break;
    }

    // Where each item starts; every length is checked against the bytes left.
    size_t start[kMaxFrn + 1] = {};
    size_t repeat[kMaxFrn + 1] = {};
    for (int frn = 1; frn <= kMaxFrn; ++frn) {
        if (!present[frn]) continue;
        const ItemShape shape = kItems[frn];
        const size_t left = rest.size() - at;
        size_t size = 0;
        switch (shape.kind) {
        case ItemKind::Fixed: size = shape.size; break;
        case ItemKind::Repetitive:
            if (left < 1) break;
            repeat[frn] = rest[at];
            size = 1 + repeat[frn] * shape.size;
            break;
        case ItemKind::Explicit:
            if (left < 1) break;
            size = rest[at];
            if (size == 0) size = left + 1;  // a zero length cannot be skipped
            break;
        }
        if (size == 0 || size > left) {
            Drop(TCat240Drop::Truncated);
            return 0;
        }
        start[frn] = at;
        at += size;
    }
    const size_t used = at;
    const uint8_t* p = rest.data();

    if (!present[2]) {
        Drop(TCat240Drop::MissingItem);
        return used;
    }
    const uint8_t type = p[start[2]];
    if (type == 1) {
        ++stats_.summaries;
        return used;
    }
    const int block = present[11] ? 11 : present[10] ? 10 : present[9] ? 9 : 0;
    if (type != 2 || !present[3] || !(present[5] || present[6]) || !present[7] || !present[8] || block == 0) {
        Drop(TCat240Drop::MissingItem);
        return used;
    }
    const uint8_t* res = p + start[7];
    if ((res[0] & 0x80) != 0) {
        Drop(TCat240Drop::Compressed);
        return used;
    }
    if (res[1] < 1 || res[1] > 6) {
        Drop(TCat240Drop::BadResolution);
        return used;
    }
    const int bits = kBitsOfResolution[res[1]];
    const uint8_t* counters = p + start[8];
    const size_t octets = Be16(counters);
    const size_t cellCount = Be24(counters + 2);
    const size_t blockOctets = repeat[block] * kItems[block].size;
    const uint8_t* header = p + start[present[6] ? 6 : 5];
    const uint32_t duration = Be32(header + 8);
    if (octets > blockOctets || cellCount == 0 || cellCount > kMaxSpokeCells ||
        cellCount * static_cast<size_t>(bits) > octets * 8 || duration == 0) {
        Drop(TCat240Drop::BadCounters);
        return used;
    }
    const uint32_t index = Be32(p + start[3]);
    if (!InOrder(index)) {
        Drop(TCat240Drop::OutOfOrder);
        return used;
    }

    // Amplitudes to 0..255; narrow cells are packed from the octet's high bits down.
    const uint8_t* data = p + start[block] + 1;
    cells_.resize(cellCount);
    switch (bits) {
    case 8: std::copy(data, data + cellCount, cells_.begin()); break;
    case 16:
        for (size_t i = 0; i < cellCount; ++i) cells_[i] = data[2 * i];
        break;
    case 32:
        for (size_t i = 0; i < cellCount; ++i) cells_[i] = data[4 * i];
        break;
    default: {
        const unsigned mask = (1u << bits) - 1;
        const unsigned scale = 255 / mask;
        for (size_t i = 0; i < cellCount; ++i) {
            const size_t bit = i * bits;
            const unsigned v = data[bit / 8] >> (8 - bits - bit % 8) & mask;
            cells_[i] = static_cast<uint8_t>(v * scale);
        }
    }
    }

    TCat240Spoke spoke;
    if (present[1]) {
        spoke.sac = p[start[1]];
        spoke.sic = p[start[1] + 1];
    }
    spoke.messageIndex = index;
    spoke.startAzimuth = static_cast<uint16_t>(Be16(header));
    spoke.endAzimuth = static_cast<uint16_t>(Be16(header + 2));
    spoke.startRangeCells = Be32(header + 4);
    const double seconds = present[6] ? duration * 1e-15 : duration * 1e-9;
    spoke.cellMetres = seconds * kLightSpeed / 2.0;
    spoke.resolution = res[1];
    spoke.cells = std::span<const uint8_t>(cells_.data(), cells_.size());
    ++stats_.spokes;
    ++*delivered;
    if (onSpoke) onSpoke(spoke);
    return used;
}

double CellDurationNsForMetres(double metres) { return metres * 2.0 / kLightSpeed * 1e9; }

std::vector<uint8_t> EncodeCat240Spoke(const TCat240SpokeOut& s)
{
    const int res = std::clamp<int>(s.resolution, 1, 6);
    const int bits = kBitsOfResolution[res];
    const size_t cellCount = std::min<size_t>(s.cells.size(), 254u * 256u * 8u / bits);
    const size_t octets = (cellCount * bits + 7) / 8;
    // The smallest block item that holds the octets.
    int frn = 9;
    if (octets > 255 * 4) frn = 10;
    if (octets > 255 * 64) frn = 11;
    const size_t unit = kItems[frn].size;
    const size_t reps = std::min<size_t>((octets + unit - 1) / unit, 254);

    std::vector<uint8_t> out;
    auto put8 = [&](uint32_t v) { out.push_back(static_cast<uint8_t>(v)); };
    auto put16 = [&](uint32_t v) { put8(v >> 8); put8(v); };
    auto put24 = [&](uint32_t v) { put8(v >> 16); put16(v); };
    auto put32 = [&](uint32_t v) { put16(v >> 16); put16(v); };

    put8(kCat240);
    put16(0);  // length, filled below
    const bool femto = s.cellDurationFs != 0;
    put8(0x80 | 0x40 | 0x20 | (femto ? 0x04 : 0x08) | 0x02 | 0x01);
    put8(0x80 | (frn == 9 ? 0x40 : frn == 10 ? 0x20 : 0x10));
    put8(s.sac);
    put8(s.sic);
    put8(2);
    put32(s.messageIndex);
    put16(s.startAzimuth);
    put16(s.endAzimuth);
    put32(s.startRangeCells);
    put32(femto ? s.cellDurationFs : s.cellDurationNs);
    put8(0);
    put8(static_cast<uint32_t>(res));
    put16(static_cast<uint32_t>(octets));
    put24(static_cast<uint32_t>(cellCount));
    put8(static_cast<uint32_t>(reps));
    const size_t dataAt = out.size();
    out.resize(dataAt + reps * unit, 0);
    for (size_t i = 0; i < cellCount; ++i) {
        const uint32_t v = s.cells[i];
        if (bits >= 8) {
            const size_t bytes = bits / 8;
            for (size_t b = 0; b < bytes; ++b) out[dataAt + i * bytes + b] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - b)));
        } else {
            const size_t bit = i * bits;
            const unsigned mask = (1u << bits) - 1;
            out[dataAt + bit / 8] |= static_cast<uint8_t>((v & mask) << (8 - bits - bit % 8));
        }
    }
    out[1] = static_cast<uint8_t>(out.size() >> 8);
    out[2] = static_cast<uint8_t>(out.size());
    return out;
}
