// On demand (-DMARIVO_BENCHMARKS=ON): walking the stored objects of a view and drawing them into an
// off-screen image, recording one point of the own track, and the user actions that write many
// records at once: saving the current-track ring, saving target trails, deleting a long track and
// restoring a backup.
//   TMPDIR=<folder on a real disk> userdb_bench [--benchmark_filter=...]
// The walk: 2,000 tracks of 100 points each (200,000 points), all inside the view.
// The own-track point: once in a memory-backed folder (the store's own work) and once in the
// temporary folder (with the durable commit to the disk). The user actions run in the temporary
// folder, which must lie on a disk (not /dev/shm) for the figures to mean anything.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <memory>
#include <string>

#include "navinput/TargetTable.h"
#include "platform/os/MessageBox.h"
#include "platform/zip/ZipArchive.h"
#include "userdata/Backup.h"
#include "userdata/BackupRecords.h"

#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/UserDatabase.h"
#include "userdata/ui/ObjectCanvasQt.h"

namespace fs = std::filesystem;

namespace {

constexpr int kObjects = 2000;
constexpr int kPointsPerObject = 100;
constexpr int32_t kWest = 100000000, kNorth = 700000000, kUnitsPerPixel = 2000;

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "userdb_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// A fresh program folder below `base` with the user database of folder A open.
fs::path OpenFreshDatabase(const fs::path& base, const char* name)
{
    const fs::path root = base / (std::string("marivo-bench-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* sub : {"Data_A", "Data_F", "Replay", "Objects"}) fs::create_directories(root / sub);
    ProgramFolder = root;
    DataAFolder = root / "Objects";
    ReplayFolder = root / "Replay";
    if (!OpenUserDatabase(1)) std::abort();
    return root;
}

bool ToScreen(GeoPoint p, ScreenPoint* s)
{
    *s = {static_cast<int32_t>((int64_t{p.x} - kWest) / kUnitsPerPixel), static_cast<int32_t>((int64_t{kNorth} - p.y) / kUnitsPerPixel)};
    return true;
}

void StoreObjects()
{
    for (int i = 0; i < kObjects; ++i) {
        TObjectIdRecord r;
        r.Type = otTrack;
        r.Id = 1001 + i;
        const int px = (i % 50) * 20, py = (i / 50) * 20;
        r.Lat = MapToRecordUnits(kNorth - py * kUnitsPerPixel);
        r.Lon = MapToRecordUnits(kWest + px * kUnitsPerPixel);
        r.Colour = static_cast<uint16_t>(1 + i % 6);
        r.PointCount = kPointsPerObject;
        r.Value = 10;
        AddObjectRecord(r);
        for (int k = 0; k < kPointsPerObject; ++k) {
            PointRecordBuffer = TObjectPointRecord{};
            PointRecordBuffer.ObjectId = r.Id;
            PointRecordBuffer.Sequence = static_cast<uint16_t>(k);
            PointRecordBuffer.Lat = MapToRecordUnits(kNorth - (py + k % 10) * kUnitsPerPixel);
            PointRecordBuffer.Lon = MapToRecordUnits(kWest + (px + k / 10) * kUnitsPerPixel);
            WritePointRecord();
        }
    }
}

// The walk with (range 1) or without (range 0) drawing: the second tells the store's share.
void BM_WalkAndDraw200000Points(benchmark::State& state)
{
    App();
    const bool draw = state.range(0) != 0;
    const fs::path root = OpenFreshDatabase("/dev/shm", "walk");
    for (int i = 0; i < 7; ++i) ObjectColourTable[i] = 0x202020u * static_cast<uint32_t>(i + 1);
    SetupImage.Params.TrackColourMask = 0xFF;
    TrackTimeWindow = {0, INT32_MAX, INT32_MAX};
    StoreObjects();
    QImage image(1000, 1000, QImage::Format_RGB32);
    int64_t points = 0;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        TQtObjectCanvas canvas(painter, ToScreen, QImage(), 5, 1.0f);
        TObjectWalkView view;
        view.viewRect = {0, 0, 1000, 1000};
        view.geoToScreen = ToScreen;
        view.zoomLevel = 16;
        view.canvas = draw ? &canvas : nullptr;
        const TWalkResult result = ForEachObject(101, view);
        if (result.drawn != kObjects) state.SkipWithError("not every object was drawn");
        points += int64_t{kObjects} * kPointsPerObject;
    }
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
    CloseUserDatabase();
    fs::remove_all(root);
}
BENCHMARK(BM_WalkAndDraw200000Points)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void RecordPoints(benchmark::State& state, const fs::path& base, const char* name)
{
    const fs::path root = OpenFreshDatabase(base, name);
    StartTrackRecording({deg2nrm(5.0), deg2nrm(58.0)}, 1000);
    int i = 0;
    for (auto _ : state) {
        RecordTrackPoint({{deg2nrm(5.0 + i * 1e-5), deg2nrm(58.0)}, static_cast<uint32_t>(1000 + i), 6.0, 90.0, 8.0, 20.0});
        ++i;
    }
    CloseUserDatabase();
    fs::remove_all(root);
}

void BM_RecordOwnTrackPoint_StoreOnly(benchmark::State& state) { RecordPoints(state, "/dev/shm", "memory"); }
BENCHMARK(BM_RecordOwnTrackPoint_StoreOnly)->Unit(benchmark::kMicrosecond);

void BM_RecordOwnTrackPoint_DurableCommit(benchmark::State& state)
{
    RecordPoints(state, fs::temp_directory_path(), "disk");
}
BENCHMARK(BM_RecordOwnTrackPoint_DurableCommit)->Unit(benchmark::kMicrosecond)->Iterations(300);

// A full current-track ring of 500 points, a few metres apart.
void FillCurrentTrackRing()
{
    for (int i = 0; i < kCurrentTrackRingSize; ++i) {
        TCurrentTrackPoint& p = SetupImage.CurrentTrackRing[i];
        p.Latitude = 58.0 + i * 1e-4;
        p.Longitude = 5.0;
        p.Position = {deg2nrm(p.Longitude), deg2nrm(p.Latitude)};
        p.Time = static_cast<uint32_t>(1000 + i);
        p.Sog10 = 60;
        p.Cog10 = 900;
    }
    SetupImage.Params.CurrentTrackNext = 0;
}

// Saving the 500 points of the current-track ring as a track: one user action.
void BM_SaveCurrentTrack500Points(benchmark::State& state)
{
    const fs::path root = OpenFreshDatabase(fs::temp_directory_path(), "ring");
    RecordingTrackId = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillCurrentTrackRing();
        state.ResumeTiming();
        if (!SaveCurrentTrack(2000)) state.SkipWithError("the track was not saved");
    }
    CloseUserDatabase();
    fs::remove_all(root);
}
BENCHMARK(BM_SaveCurrentTrack500Points)->Unit(benchmark::kMillisecond)->Iterations(10);

// Deleting a track of 500 points with its points.
void BM_DeleteTrack500Points(benchmark::State& state)
{
    const fs::path root = OpenFreshDatabase(fs::temp_directory_path(), "delete");
    RecordingTrackId = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillCurrentTrackRing();
        if (!SaveCurrentTrack(2000)) state.SkipWithError("the track was not saved");
        const TObjectIdRecord saved = PickedObjectRecord;
        state.ResumeTiming();
        DeleteObject(saved.Type, saved.Id);
    }
    CloseUserDatabase();
    fs::remove_all(root);
}
BENCHMARK(BM_DeleteTrack500Points)->Unit(benchmark::kMillisecond)->Iterations(10);

// "Save all" of the track dialog with 10 targets of a full trail (120 points each).
void BM_SaveAllTargetTrails10x120(benchmark::State& state)
{
    const fs::path root = OpenFreshDatabase(fs::temp_directory_path(), "trails");
    for (auto _ : state) {
        state.PauseTiming();
        for (int t = 0; t < kTargetSlotCount; ++t) TargetTable[static_cast<size_t>(t)].TargetId = -1;
        for (int t = 0; t < 10; ++t) {
            TTargetRecord& target = TargetTable[static_cast<size_t>(t)];
            target.TargetId = t + 1;
            target.Colour = 1;
            target.TrailCount = kTrailLength;
            for (int k = 0; k < kTrailLength; ++k)
                target.TrailPos[static_cast<size_t>(k)] = {deg2nrm(5.0 + t * 0.01), deg2nrm(58.0 + k * 1e-4)};
        }
        state.ResumeTiming();
        SaveAllTargetTracks(2000);
    }
    CloseUserDatabase();
    fs::remove_all(root);
}
BENCHMARK(BM_SaveAllTargetTrails10x120)->Unit(benchmark::kMillisecond)->Iterations(5);

// An archive of 100 tracks of 99 points each: 10,000 records.
fs::path WriteRestoreArchive(const fs::path& folder)
{
    const fs::path member = folder / "bench-member.dat", archive = folder / "bench-restore.zip";
    std::FILE* out = std::fopen(member.c_str(), "wb");
    if (!out) std::abort();
    for (int t = 0; t < 100; ++t) {
        TObjectBlock block;
        block.object.Type = otTrack;
        block.object.Id = 1001 + t;
        block.object.Colour = 3;
        block.object.Lat = 34800000 + t * 1000;
        block.object.Lon = 3000000;
        block.object.Time = 1000000000;
        for (int k = 0; k < 99; ++k) {
            TObjectPointRecord p;
            p.ObjectId = block.object.Id;
            p.Sequence = static_cast<uint16_t>(k + 1);
            p.Lat = block.object.Lat + k;
            p.Lon = block.object.Lon + k;
            block.points.push_back(p);
        }
        block.object.PointCount = static_cast<uint16_t>(block.points.size());
        const std::vector<uint8_t> bytes = EncodeObjectBlock(block);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
    }
    std::fclose(out);
    if (ZipPackFile(archive, member, "marvv.dat", SecretText()) != ZipResult::Ok) std::abort();
    return archive;
}

// Restoring that archive into an empty folder: Copy IN of the Data tab.
void BM_RestoreBackup10000Records(benchmark::State& state)
{
    const fs::path root = OpenFreshDatabase(fs::temp_directory_path(), "restore");
    fs::create_directories(root / "Temp");
    const fs::path archive = WriteRestoreArchive(root);
    MessageBoxRecorder boxes;
    TBackupRun run;
    run.file = archive;
    run.tracks = run.routes = run.symbols = run.lines = true;
    for (auto _ : state) {
        state.PauseTiming();
        CloseUserDatabase();
        for (const auto& entry : fs::directory_iterator(root / "Objects")) fs::remove(entry.path());
        if (!OpenUserDatabase(1)) std::abort();
        state.ResumeTiming();
        if (!RunBackupTransfer(run) || LastBackupCounts.tracks != 100) state.SkipWithError("the archive was not restored");
    }
    CloseUserDatabase();
    fs::remove_all(root);
}
BENCHMARK(BM_RestoreBackup10000Records)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
