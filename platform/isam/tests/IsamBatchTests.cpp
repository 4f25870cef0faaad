// Batch reads of an object's points, as the chart reads them 500 at a time.
#include "IsamTestSupport.h"

using namespace isamtest;

namespace {

// Each entry is the 4-byte record position followed by the 38-byte point record, so field offsets
// inside an entry are the record's offsets plus 4.
constexpr size_t kEntrySize = 4 + 38;
// 21000 / 42 is exactly 500, with no spare bytes, so a call that returns fewer than 500 entries
// has reached the end of the range.
constexpr size_t kBatchBufferSize = 21000;  // 500 points

struct BatchHeader {
    int32_t total, available, returned;
};

class BatchFixture : public IsamFixture {
protected:
    void SetUp() override {
        IsamFixture::SetUp();
        Create(PointDef(folder.path()));
    }
    // Points 1..count of `id`, between neighbours that must not show up.
    void AddObject(int32_t id, int count) {
        // Sequences start at 1 and are added in rising order, so key order and position order
        // agree. A failed add ends only this helper, not the test that called it.
        for (int s = 1; s <= count; ++s) ASSERT_EQ(isam.AddRecord(4, PointRecord(id, static_cast<int16_t>(s), s).data(), 38), kIsamOk);
    }
    // A request for the points of `id`: its key (id, 0) in stored form, 4 significant bytes.
    Bytes Request(int32_t id, int16_t significant = 4) {
        // The request takes 14 + 6 = 20 bytes: the header, then the whole key. With 4 significant
        // bytes only the id part of the key is compared, so the sequence 0 placed behind it has no
        // effect on the range.
        Bytes request(kIsamBatchHeaderSize + 6, 0);
        Bytes key = Stored(5, IdSeqKey(id, 0));
        PutLe(request, 12, significant, 2);
        std::copy(key.begin(), key.end(), request.begin() + kIsamBatchHeaderSize);
        return request;
    }
    static BatchHeader HeaderOf(const Bytes& request) {
        // The three counts are read byte by byte as little-endian values at offsets 0, 4 and 8,
        // which avoids laying a struct over the byte buffer.
        return {static_cast<int32_t>(GetLeSigned(request.data(), 4)), static_cast<int32_t>(GetLeSigned(request.data() + 4, 4)),
                static_cast<int32_t>(GetLeSigned(request.data() + 8, 4))};
    }
    // Reads the whole batch: the returned counts per call and the sequences seen, in order. Every
    // call tells the range's total and what was not handed out before it.
    void ReadAll(int32_t id, std::vector<int>* counts, std::vector<int>* sequences, int total) {
        Bytes request = Request(id);
        Bytes buffer(kBatchBufferSize);
        int mode = kIsamBatchStart;
        int rc;
        int handedOut = 0;
        // The same request goes into every call, as the library writes its counts back into it.
        // The loop ends at the first non-zero code, which has to be 101. An object without points
        // gets that code from the start itself.
        while ((rc = isam.BatchRead(5, request.data(), request.size(), buffer.data(), buffer.size(), mode)) == kIsamOk) {
            const BatchHeader h = HeaderOf(request);
            EXPECT_EQ(h.total, total) << "call " << counts->size();
            // Available is counted before the call's own entries are taken off. For 1200 points
            // the three calls report 1200, 700 and 200.
            EXPECT_EQ(h.available, total - handedOut) << "call " << counts->size();
            handedOut += h.returned;
            counts->push_back(h.returned);
            for (int i = 0; i < h.returned; ++i) {
                const uint8_t* entry = buffer.data() + static_cast<size_t>(i) * kEntrySize;
                // Past the 4-byte position, the id lies at record offset 2 and the sequence at
                // offset 6. Checking the id catches entries of a neighbouring object.
                EXPECT_EQ(GetLeSigned(entry + 4 + 2, 4), id);
                sequences->push_back(static_cast<int>(GetLeSigned(entry + 4 + 6, 2)));
            }
            mode = kIsamBatchNext;
        }
        EXPECT_EQ(rc, kIsamNoRecord);
        // The call that finds nothing more still writes the header, so a caller never sees the
        // counts of the call before it.
        EXPECT_EQ(HeaderOf(request).returned, 0);
        EXPECT_EQ(HeaderOf(request).available, 0);
        // Cancelling is accepted after the batch has run out, and it needs neither a key number
        // nor buffers.
        EXPECT_EQ(isam.BatchRead(0, nullptr, 0, nullptr, 0, kIsamBatchCancel), kIsamOk);
    }
};

struct BatchCase {
    int points;
    std::vector<int> counts;
    friend void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.points << "_points"; }
};

class BatchSizeTest : public BatchFixture, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchSizeTest, EveryPointOnceInOrder) {
    // The object between two others, and the last one of the file.
    AddObject(41, 3);
    AddObject(42, GetParam().points);
    AddObject(43, 3);
    AddObject(44, GetParam().points);
    // The range of 42 ends where the keys of 43 begin, while that of 44 ends with the file. Both
    // ends must stop the batch in the same way.
    for (int32_t id : {42, 44}) {
        SCOPED_TRACE(id);
        std::vector<int> counts, sequences;
        ReadAll(id, &counts, &sequences, GetParam().points);
        EXPECT_EQ(counts, GetParam().counts);
        std::vector<int> expected(static_cast<size_t>(GetParam().points));
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i) + 1;
        EXPECT_EQ(sequences, expected);
    }
}

// The counts lie around the buffer's 500 entries. An exact fill, as with 500 or 1000 points, gives
// no extra successful call with zero entries: the next call returns 101 at once. One point more,
// 501, needs a second call for a single entry.
INSTANTIATE_TEST_SUITE_P(Counts, BatchSizeTest,
                         ::testing::Values(BatchCase{0, {}}, BatchCase{1, {1}}, BatchCase{499, {499}},
                                           BatchCase{500, {500}}, BatchCase{501, {500, 1}},
                                           BatchCase{1000, {500, 500}}, BatchCase{1200, {500, 500, 200}}));

TEST_F(BatchFixture, EntriesCarryPositionAndRecordAndTheHeaderCounts) {
    AddObject(7, 3);
    Bytes request = Request(7);
    // That is 94 bytes: two entries take 84, and the 10 left over must stay unused because only
    // whole entries are handed out.
    Bytes buffer(2 * kEntrySize + 10);  // room for two entries
    ASSERT_EQ(isam.BatchRead(5, request.data(), request.size(), buffer.data(), buffer.size(), kIsamBatchStart), kIsamOk);
    BatchHeader h = HeaderOf(request);
    EXPECT_EQ(h.total, 3);
    EXPECT_EQ(h.available, 3);
    EXPECT_EQ(h.returned, 2);
    const Bytes second = PointRecord(7, 2, 2);
    // The second entry starts at byte 42 and its record at byte 46.
    EXPECT_TRUE(std::equal(second.begin(), second.end(), buffer.begin() + kEntrySize + 4));
    const auto position = static_cast<uint32_t>(GetLeSigned(buffer.data() + kEntrySize, 4));
    Bytes key = Stored(5, IdSeqKey(7, 2));
    // The position in an entry is the same number that KeyExists gives for that record's full key.
    EXPECT_EQ(position, static_cast<uint32_t>(isam.KeyExists(5, key.data(), key.size())));

    ASSERT_EQ(isam.BatchRead(5, request.data(), request.size(), buffer.data(), buffer.size(), kIsamBatchNext), kIsamOk);
    h = HeaderOf(request);
    // Two of the three entries went out with the start, so one was left before this call.
    EXPECT_EQ(h.available, 1);
    EXPECT_EQ(h.returned, 1);
}

TEST_F(BatchFixture, ABatchLeavesTheCurrentRecordAlone) {
    AddObject(7, 3);
    uint8_t record[38];
    Bytes key = Stored(5, IdSeqKey(7, 2));
    ASSERT_EQ(isam.GetEqual(5, key.data(), key.size(), record, sizeof record), kIsamOk);
    Bytes request = Request(7);
    Bytes buffer(kBatchBufferSize);
    ASSERT_EQ(isam.BatchRead(5, request.data(), request.size(), buffer.data(), buffer.size(), kIsamBatchStart), kIsamOk);
    // The batch has run over all three points, yet the step goes from sequence 2, the record read
    // by key, to 3. A batch that moved the current record to its last entry would make this step
    // fail.
    ASSERT_EQ(isam.GetNext(5, record, sizeof record), kIsamOk);
    EXPECT_EQ(GetLeSigned(record + 6, 2), 3);
}

TEST_F(BatchFixture, NoSignificantBytesReadsTheWholeFile) {
    AddObject(-5, 2);
    AddObject(9, 2);
    // With no significant bytes every stored key matches, so the id 0 in the request does not
    // matter.
    Bytes request = Request(0, 0);
    Bytes buffer(kBatchBufferSize);
    ASSERT_EQ(isam.BatchRead(5, request.data(), request.size(), buffer.data(), buffer.size(), kIsamBatchStart), kIsamOk);
    EXPECT_EQ(HeaderOf(request).returned, 4);
    // The id -5 comes first because stored keys put negative numbers before positive ones.
    EXPECT_EQ(GetLeSigned(buffer.data() + 4 + 2, 4), -5);
}

struct BadBatchCase {
    const char* what;
    int keyNumber;
    int16_t significant;
    size_t requestSize;
    size_t bufferSize;
    int mode;
    int expected;
    friend void PrintTo(const BadBatchCase& c, std::ostream* os) { *os << Label(c.what); }
};

class BadBatchTest : public BatchFixture, public ::testing::WithParamInterface<BadBatchCase> {};

TEST_P(BadBatchTest, IsRefused) {
    // Matching records exist, so a refusal cannot come from an empty range.
    AddObject(7, 3);
    const BadBatchCase& c = GetParam();
    Bytes request = Request(7, c.significant);
    Bytes buffer(c.bufferSize);
    // The request block is 20 bytes in every case; only the size told to the library changes.
    EXPECT_EQ(isam.BatchRead(c.keyNumber, request.data(), c.requestSize, buffer.data(), buffer.size(), c.mode), c.expected)
        << c.what;
}

// The limits are missed by one. The key has 6 bytes, so 7 significant ones are too many, and that
// is reported before the request's size is. Four significant bytes need a request of 14 + 4 = 18,
// so 17 is short, and one entry needs 42 bytes, so 41 is.
INSTANTIATE_TEST_SUITE_P(
    Requests, BadBatchTest,
    ::testing::Values(BadBatchCase{"more significant bytes than the key", 5, 7, 20, 500, kIsamBatchStart, kIsamBadParameter},
                      BadBatchCase{"negative significant length", 5, -1, 20, 500, kIsamBatchStart, kIsamBadParameter},
                      BadBatchCase{"request shorter than its key bytes", 5, 4, 17, 500, kIsamBatchStart, kIsamBufferTooSmall},
                      BadBatchCase{"request shorter than its header", 5, 0, 13, 500, kIsamBatchStart, kIsamBufferTooSmall},
                      BadBatchCase{"buffer too small for one entry", 5, 4, 20, 41, kIsamBatchStart, kIsamBufferTooSmall},
                      BadBatchCase{"next without a start", 5, 4, 20, 500, kIsamBatchNext, kIsamNoBatch},
                      BadBatchCase{"unknown mode", 5, 4, 20, 500, 0x24, kIsamBadParameter},
                      BadBatchCase{"data file number", 4, 4, 20, 500, kIsamBatchStart, kIsamBadKeyNumber}));

TEST_F(BatchFixture, VariableLengthFilesHaveNoBatch) {
    Create(InfoDef(folder.path()));
    Bytes request(kIsamBatchHeaderSize + 6, 0);
    Bytes buffer(500);
    EXPECT_EQ(isam.BatchRead(7, request.data(), request.size(), buffer.data(), buffer.size(), kIsamBatchStart),
              kIsamWrongFileKind);
}

TEST_F(BatchFixture, CancelEndsTheBatch) {
    // With 600 points the start hands out 500 and leaves 100, so the refusal of the next call
    // comes from the cancel and not from a batch that had run out.
    AddObject(7, 600);
    Bytes request = Request(7);
    Bytes buffer(kBatchBufferSize);
    ASSERT_EQ(isam.BatchRead(5, request.data(), request.size(), buffer.data(), buffer.size(), kIsamBatchStart), kIsamOk);
    ASSERT_EQ(isam.BatchRead(0, nullptr, 0, nullptr, 0, kIsamBatchCancel), kIsamOk);
    EXPECT_EQ(isam.BatchRead(5, request.data(), request.size(), buffer.data(), buffer.size(), kIsamBatchNext), kIsamNoBatch);
}

}  // namespace
