// The radar video reader against datagrams written to the published category 240 layout: every
// resolution and both cell-duration headers read back, and damaged datagrams dropped, counted by
// reason and never read past their end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/radar/Cat240.h"

namespace {

// Builds category 240 datagrams in memory with EncodeCat240Spoke, damages or reorders some of
// them, and checks what TCat240Reader hands to its callback and what it counts. Spoke fills in a
// sender's record, the encoder turns it into octets, and ReadInto passes those to a reader and
// gathers the delivered spokes and their cells side by side in Received. A reader keeps its
// counters and the last message index between calls, so tests that need a clean start make a new
// one.
struct Received {
    std::vector<TCat240Spoke> spokes;
    std::vector<std::vector<uint8_t>> cells;
};

// Returns what Read returns, which the tests take as the number of spokes delivered: 2 for a
// datagram of two blocks, 0 for a dropped one.
int ReadInto(TCat240Reader& reader, const std::vector<uint8_t>& datagram, Received& got)
{
    return reader.Read(datagram, [&](const TCat240Spoke& s) {
        got.spokes.push_back(s);
        // The cells go into a vector of the test's own, so later checks do not rest on s.cells
        // after the callback has returned.
        got.cells.emplace_back(s.cells.begin(), s.cells.end());
    });
}

TCat240SpokeOut Spoke(uint8_t resolution, std::vector<uint32_t> cells, uint32_t index = 7)
{
    TCat240SpokeOut s;
    s.sac = 12;
    s.sic = 34;
    s.messageIndex = index;
    // Azimuths count 65536 to the turn, so 0x4000 is 90 degrees and the spoke is 16 steps, about
    // 0.09 degrees, wide.
    s.startAzimuth = 0x4000;
    s.endAzimuth = 0x4010;
    s.startRangeCells = 3;
    s.cellDurationNs = 100;
    s.resolution = resolution;
    s.cells = std::move(cells);
    return s;
}

}  // namespace

TEST(Cat240Reader, ReadsEveryResolutionScaledToEightBits)
{
    struct Case {
        uint8_t resolution;
        std::vector<uint32_t> cells;
        std::vector<uint8_t> expected;
    };
    // Narrow cells are stretched so that their largest value becomes 255: times 255 for one bit,
    // 85 for two, 17 for four (8 gives 136). Cells of 16 and 32 bits keep only their top octet, so
    // 0x00FF reads as 0. The nine one-bit cells run over into a second octet.
    const Case cases[] = {
        {1, {1, 0, 1, 1, 0, 0, 0, 1, 1}, {255, 0, 255, 255, 0, 0, 0, 255, 255}},
        {2, {0, 1, 2, 3, 3}, {0, 85, 170, 255, 255}},
        {3, {0, 15, 8, 1, 7}, {0, 255, 136, 17, 119}},
        {4, {0, 200, 255, 17}, {0, 200, 255, 17}},
        {5, {0x1234, 0xFFFF, 0x00FF}, {0x12, 0xFF, 0x00}},
        {6, {0x89ABCDEF, 0x01000000}, {0x89, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.resolution));
        TCat240Reader reader;
        Received got;
        ASSERT_EQ(ReadInto(reader, EncodeCat240Spoke(Spoke(c.resolution, c.cells)), got), 1);
        EXPECT_EQ(got.cells[0], c.expected);
        const TCat240Spoke& s = got.spokes[0];
        EXPECT_EQ(s.sac, 12);
        EXPECT_EQ(s.sic, 34);
        EXPECT_EQ(s.messageIndex, 7u);
        EXPECT_EQ(s.startAzimuth, 0x4000);
        EXPECT_EQ(s.endAzimuth, 0x4010);
        EXPECT_EQ(s.startRangeCells, 3u);
        // The echo travels out and back, hence the half: 100 ns a cell is about 14.99 m.
        EXPECT_NEAR(s.cellMetres, 100e-9 * 299792458.0 / 2, 1e-9);
        EXPECT_EQ(reader.Stats().DroppedTotal(), 0u);
    }
}

TEST(Cat240Reader, FemtosecondHeaderAndLargeBlocksAndSeveralBlocksInOneDatagram)
{
    TCat240SpokeOut a = Spoke(4, std::vector<uint32_t>(3000, 9), 1);  // needs the high-volume block
    a.cellDurationNs = 0;
    // 6671282 fs is 6.671282 ns; times the speed of light and halved, that is 1.0000 m.
    a.cellDurationFs = 6671282;  // one metre a cell
    TCat240SpokeOut b = Spoke(4, std::vector<uint32_t>(100, 50), 2);  // medium-volume block
    std::vector<uint8_t> datagram = EncodeCat240Spoke(a);
    const std::vector<uint8_t> second = EncodeCat240Spoke(b);
    // The second block starts right where the first one's length ends. Its index, 2, follows the
    // first's 1; an equal or lower one would be dropped as out of order.
    datagram.insert(datagram.end(), second.begin(), second.end());
    TCat240Reader reader;
    Received got;
    ASSERT_EQ(ReadInto(reader, datagram, got), 2);
    EXPECT_NEAR(got.spokes[0].cellMetres, 1.0, 1e-6);
    EXPECT_EQ(got.cells[0].size(), 3000u);
    EXPECT_EQ(got.cells[1], std::vector<uint8_t>(100, 50));
}

TEST(Cat240Reader, DamagedDatagramsAreDroppedAndCountedByReason)
{
    const std::vector<uint8_t> good = EncodeCat240Spoke(Spoke(4, {1, 2, 3, 4, 5, 6, 7, 8}));
    // Offsets in the good datagram: block header 0..2, FSPEC 3..4, 010 5..6, 000 7, 020 8..11,
    // 040 12..23 (cell duration 20..23), 048 24..25, 049 26..30, 050 31.. (REP then data).
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        TCat240Drop reason;
    };
    // Writes the block length, high octet first. A case that adds or removes octets must call it
    // afterwards, or the length no longer matches and the datagram is dropped for that instead of
    // the fault under test.
    auto setLength = [](std::vector<uint8_t>& d, size_t n) {
        d[1] = static_cast<uint8_t>(n >> 8);
        d[2] = static_cast<uint8_t>(n);
    };
    // The edits rely on the offsets above, so a change to Spoke or to the encoder's layout moves
    // them. The good record has eight one-octet cells, which is why 9 is one too many for both
    // counters. The case without counters clears the item's FSPEC bit and erases its five octets
    // together, so that the items after it still line up.
    const Case cases[] = {
        {"block length past the datagram", [&](auto& d) { setLength(d, d.size() + 1); }, TCat240Drop::BadBlockLength},
        {"block length below its header", [&](auto& d) { setLength(d, 2); }, TCat240Drop::BadBlockLength},
        {"block length cuts the record", [&](auto& d) { d.resize(d.size() - 3); setLength(d, d.size()); }, TCat240Drop::Truncated},
        {"another category", [](auto& d) { d[0] = 48; }, TCat240Drop::BadCategory},
        {"an undefined item", [&](auto& d) { d[4] |= 0x01; d.insert(d.begin() + 5, 0x02); setLength(d, d.size()); },
         TCat240Drop::BadFspec},
        {"compressed video", [](auto& d) { d[24] = 0x80; }, TCat240Drop::Compressed},
        {"resolution 0", [](auto& d) { d[25] = 0; }, TCat240Drop::BadResolution},
        {"resolution 7", [](auto& d) { d[25] = 7; }, TCat240Drop::BadResolution},
        {"more octets than the block", [](auto& d) { d[26] = 0; d[27] = 9; }, TCat240Drop::BadCounters},
        {"more cells than the octets", [](auto& d) { d[30] = 9; }, TCat240Drop::BadCounters},
        {"no cells", [](auto& d) { d[30] = 0; }, TCat240Drop::BadCounters},
        {"zero cell duration", [](auto& d) { d[20] = d[21] = d[22] = d[23] = 0; }, TCat240Drop::BadCounters},
        {"a block count that lies", [](auto& d) { d[31] = 200; }, TCat240Drop::Truncated},
        {"no counters", [&](auto& d) { d[4] &= ~0x80; d.erase(d.begin() + 26, d.begin() + 31); setLength(d, d.size()); },
         TCat240Drop::MissingItem},
        {"unknown message type", [](auto& d) { d[7] = 9; }, TCat240Drop::MissingItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        TCat240Reader reader;
        Received got;
        EXPECT_EQ(ReadInto(reader, bad, got), 0);
        EXPECT_EQ(reader.Stats().Dropped(c.reason), 1u);
        // With the check above, this shows that one fault is counted once and under no second
        // reason.
        EXPECT_EQ(reader.Stats().DroppedTotal(), 1u);
        // The reader goes on with the next good datagram.
        EXPECT_EQ(ReadInto(reader, EncodeCat240Spoke(Spoke(4, {1}, 100)), got), 1);
    }
}

TEST(Cat240Reader, EveryCutOfAGoodDatagramIsDroppedWithoutReadingPastIt)
{
    const std::vector<uint8_t> good = EncodeCat240Spoke(Spoke(3, std::vector<uint32_t>(40, 5)));
    for (size_t cut = 1; cut < good.size(); ++cut) {
        // A heap copy of exactly `cut` bytes, so a read past its end is caught by the sanitizers.
        const std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        TCat240Reader reader;
        Received got;
        EXPECT_EQ(ReadInto(reader, part, got), 0) << cut;
        // Only the total is checked, since the reason may differ with where the cut falls.
        EXPECT_EQ(reader.Stats().DroppedTotal(), 1u) << cut;
        // The same cut with a block length that agrees with it: the record itself is short.
        if (cut < 4) continue;
        // From a cut of 4 on, at least one octet of the record follows the three-octet block
        // header.
        std::vector<uint8_t> agreeing = part;
        agreeing[1] = static_cast<uint8_t>(cut >> 8);
        agreeing[2] = static_cast<uint8_t>(cut);
        // A new reader, so the drop just counted does not add to this one.
        TCat240Reader second;
        EXPECT_EQ(ReadInto(second, agreeing, got), 0) << cut;
        EXPECT_EQ(second.Stats().Dropped(TCat240Drop::Truncated), 1u) << cut;
    }
}

TEST(Cat240Reader, RecordsOutOfOrderAreDroppedAndAWrappedOrRestartedSenderIsFollowed)
{
    // One reader serves the whole test, because the order is judged against the last index it
    // accepted.
    TCat240Reader reader;
    Received got;
    auto send = [&](uint32_t index) { return ReadInto(reader, EncodeCat240Spoke(Spoke(4, {1}, index)), got); };
    EXPECT_EQ(send(5), 1);
    EXPECT_EQ(send(6), 1);
    EXPECT_EQ(send(4), 0);
    EXPECT_EQ(send(6), 0);  // a repeat
    EXPECT_EQ(send(7), 1);
    EXPECT_EQ(reader.Stats().Dropped(TCat240Drop::OutOfOrder), 2u);
    // The index wraps.
    EXPECT_EQ(send(0xFFFFFFFF), 0);  // far behind 7 in serial order
    // Forgets the last index, so the next spoke is taken whatever its number. From 0xFFFFFFFF the
    // step to 0 is then +1 in 32-bit arithmetic, whereas from 7 to 0xFFFFFFFF it was -8.
    reader.ResetOrder();
    EXPECT_EQ(send(0xFFFFFFFF), 1);
    EXPECT_EQ(send(0), 1);
    // A sender that restarted from 0 long after: a short run is dropped, then it is followed.
    for (uint32_t i = 0; i < 64; ++i) send(0x80000000u + i);
    int delivered = 0;
    // The results of the first 64 sends are ignored and one delivery among these six is enough, so
    // the test does not fix the exact length of the run but requires the sender to be followed by
    // its 70th spoke.
    for (uint32_t i = 64; i < 70; ++i) delivered += send(0x80000000u + i);
    EXPECT_GT(delivered, 0);
}

TEST(Cat240Reader, VideoSummaryIsReadAndNotDrawn)
{
    // FSPEC 010, 000, 030; a summary text of three characters.
    const std::vector<uint8_t> summary = {240, 0, 13, 0xD0, 1, 2, 1, 3, 'a', 'b', 'c', 0, 0};
    std::vector<uint8_t> d = summary;
    // The record ends after 11 octets: 3 of block header, 1 of FSPEC, 2 for 010, 1 for 000, then
    // the text's count and its three characters. The two trailing zeros are cut off and the length
    // set to agree.
    d.resize(11);
    d[2] = 11;
    TCat240Reader reader;
    Received got;
    EXPECT_EQ(ReadInto(reader, d, got), 0);
    // A summary delivers no spoke, yet it has a counter of its own and is not a drop.
    EXPECT_EQ(reader.Stats().summaries, 1u);
    EXPECT_EQ(reader.Stats().DroppedTotal(), 0u);
}
