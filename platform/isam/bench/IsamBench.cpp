// Speed of the ISAM library on the object point file: a keyed read, a batch of 500 points (what
// the chart reads per batch when it draws an object), and a durable add.
#include "platform/isam/ctree.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 10;
constexpr int kPointsPerObject = 500;
constexpr int kRecordLength = 38;

// Stores the low `width` bytes, lowest first: 500 in two bytes becomes F4 01. The cast to unsigned
// makes the shift work on the bit pattern of a negative value too.
void PutLe(uint8_t* p, int64_t value, int width) {
    for (int b = 0; b < width; ++b) p[b] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * b));
}

IsamFileSetDef PointDef(const std::filesystem::path& folder) {
    IsamFileSetDef def;
    def.fileName = folder / "point";
    def.dataFileNumber = 4;
    def.recordLength = kRecordLength;
    def.dataExtent = def.indexExtent = 4096;
    def.dataMode = def.indexMode = 0x42;
    // Key 5 joins the four bytes at offset 2 (the object) and the two at offset 6 (the point), so
    // its values are six bytes long.
    def.indexes = {{5, 6, false, {{2, 4, IsamSegmentType::SignedInteger}, {6, 2, IsamSegmentType::SignedInteger}}}};
    return def;
}

// One point store for all benchmarks: objects 1..kObjects with points 1..500 each.
struct PointStore {
    PointStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "isam-bench-XXXXXX").string();
        // mkdtemp replaces the X's in `pattern` itself, which is why the folder name is taken from
        // it afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        if (isam.InitISAM(18, 15, 8) != kIsamOk || isam.CreateFileSet(PointDef(folder)) != kIsamOk)
            throw std::runtime_error("cannot create the point store");
        uint8_t record[kRecordLength] = {};
        for (int id = 1; id <= kObjects; ++id) {
            for (int s = 1; s <= kPointsPerObject; ++s) {
                PutLe(record + 2, id, 4);
                PutLe(record + 6, s, 2);
                // Makes each record's content distinct: point 7 of object 3 holds 300007.
                PutLe(record + 8, id * 100000 + s, 4);
                if (isam.AddRecord(4, record, sizeof record) != kIsamOk) throw std::runtime_error("add failed");
            }
        }
    }
    ~PointStore() {
        // The member `isam` is destroyed only after this body, so the store has to be closed here,
        // before its folder is removed.
        isam.CloseISAM();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    IsamLibrary isam;
};

// Built on the first call. The benchmarks call it ahead of their timed loops, so filling the store
// is not measured.
PointStore& Store() {
    static PointStore store;
    return store;
}

void BM_GetEqual(benchmark::State& state) {
    IsamLibrary& isam = Store().isam;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> object(1, kObjects), point(1, kPointsPerObject);
    uint8_t key[6], record[kRecordLength];
    for (auto _ : state) {
        // The key is written afresh in each pass because TransformKey changes it in place.
        PutLe(key, object(random), 4);
        PutLe(key + 4, point(random), 2);
        isam.TransformKey(5, key, sizeof key);
        if (isam.GetEqual(5, key, sizeof key, record, sizeof record) != kIsamOk) state.SkipWithError("not found");
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetEqual);

void BM_BatchRead500(benchmark::State& state) {
    IsamLibrary& isam = Store().isam;
    // Room for exactly 500 entries of 4 + 38 bytes.
    std::vector<uint8_t> buffer(21000);
    uint8_t request[kIsamBatchHeaderSize + 6];
    int id = 0;
    for (auto _ : state) {
        id = id % kObjects + 1;
        std::memset(request, 0, sizeof request);
        // Four significant bytes cover the object number alone, so the range holds all of its
        // points.
        PutLe(request + 12, 4, 2);
        PutLe(request + kIsamBatchHeaderSize, id, 4);
        // TransformKey wants the whole six-byte value, although only the first four bytes select
        // the range.
        isam.TransformKey(5, request + kIsamBatchHeaderSize, 6);
        if (isam.BatchRead(5, request, sizeof request, buffer.data(), buffer.size(), kIsamBatchStart) != kIsamOk ||
            request[8] + (request[9] << 8) != kPointsPerObject)
            state.SkipWithError("batch incomplete");
        // The first fill ends exactly at the buffer's end, so it takes this second call to find
        // that nothing follows.
        if (isam.BatchRead(5, request, sizeof request, buffer.data(), buffer.size(), kIsamBatchNext) != kIsamNoRecord)
            state.SkipWithError("batch did not end");
        isam.BatchRead(0, nullptr, 0, nullptr, 0, kIsamBatchCancel);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kPointsPerObject);
}
BENCHMARK(BM_BatchRead500);

// Each add is its own transaction with synchronous=FULL: this is the disk's flush time.
void BM_AddRecordDurable(benchmark::State& state) {
    IsamLibrary& isam = Store().isam;
    uint8_t record[kRecordLength] = {};
    static int added = 0;  // across repetitions: every add has a new key
    for (auto _ : state) {
        ++added;
        // The numbers start at object 11, clear of the points the other benchmarks read. Add 29999
        // is object 11, point 29999, and add 30000 is object 12, point 0, so the point number
        // stays within two signed bytes.
        PutLe(record + 2, kObjects + 1 + added / 30000, 4);
        PutLe(record + 6, added % 30000, 2);
        if (isam.AddRecord(4, record, sizeof record) != kIsamOk) state.SkipWithError("add failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRecordDurable)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
