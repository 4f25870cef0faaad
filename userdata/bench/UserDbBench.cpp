// On demand (-DMARIVO_BENCHMARKS=ON): walking the stored objects of a view and drawing them into an
// off-screen image, recording one point of the own track, and the user actions that write many
// records at once: saving the current-track ring, saving target trails, deleting a long track and
// restoring a backup.
//   TMPDIR=<folder on a real disk> userdb_bench [--benchmark_filter=...]
// The walk: 2,000 tracks of 100 points each (200,000 points), all inside the view.
// The own-track point: once in a memory-backed folder (the store's own work) and once in the
// temporary folder (with the durable commit to the disk). The user actions run in the temporary
// folder, which must lie on a disk (not /dev/shm) for the figures to mean anything.
// Each of the walk, the track save and the restore has a plain-SQLite peer (…_PlainSqlite) that
// reads or writes the same rows with SQLite alone, in the same folder: the store's figures are
// read as a multiple of their peer's from the same run.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

// Object i of the walk and its point k: 2,000 tracks on a grid of 20-pixel cells, each point a
// pixel apart.
TObjectIdRecord WalkObject(int i)
{
    TObjectIdRecord r;
    r.Type = otTrack;
    r.Id = 1001 + i;
    const int px = (i % 50) * 20, py = (i / 50) * 20;
    r.Lat = MapToRecordUnits(kNorth - py * kUnitsPerPixel);
    r.Lon = MapToRecordUnits(kWest + px * kUnitsPerPixel);
    r.Colour = static_cast<uint16_t>(1 + i % 6);
    r.PointCount = kPointsPerObject;
    r.Value = 10;
    return r;
}

TObjectPointRecord WalkPoint(int i, int k)
{
    const int px = (i % 50) * 20, py = (i / 50) * 20;
    TObjectPointRecord p;
    p.ObjectId = 1001 + i;
    p.Sequence = static_cast<uint16_t>(k);
    p.Lat = MapToRecordUnits(kNorth - (py + k % 10) * kUnitsPerPixel);
    p.Lon = MapToRecordUnits(kWest + (px + k / 10) * kUnitsPerPixel);
    return p;
}

void StoreObjects()
{
    TStoreAction action;  // one commit, not 200,000
    for (int i = 0; i < kObjects; ++i) {
        TObjectIdRecord r = WalkObject(i);
        AddObjectRecord(r);
        for (int k = 0; k < kPointsPerObject; ++k) {
            PointRecordBuffer = WalkPoint(i, k);
            WritePointRecord();
        }
    }
    action.Commit();
}

// --- the plain-SQLite peer ------------------------------------------------------------------------

// The objects and their points as a program without the ISAM layer would keep them: each record
// with its key as integer columns under a primary key (rowid tables, as in the store), written with
// prepared statements in one transaction, synchronous=FULL, the default rollback journal and the
// exclusive lock the user database's files are opened with. As in the user database, objects and
// points lie in two files of one connection, so that a commit spans both as the store's does;
// `oneFile` keeps both tables in one file instead (a commit then waits for the disk fewer times),
// for comparison.
class TPlainStore {
public:
    explicit TPlainStore(const fs::path& folder, bool oneFile = false) : folder_(folder)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (sqlite3_open((folder / "objects.db").c_str(), &db_) != SQLITE_OK) std::abort();
        Exec("PRAGMA locking_mode=EXCLUSIVE");
        if (!oneFile) {
            sqlite3_stmt* attach = Prepare("ATTACH DATABASE ?1 AS p");
            const std::string file = (folder / "points.db").string();
            sqlite3_bind_text(attach, 1, file.c_str(), -1, SQLITE_TRANSIENT);
            Done(attach);
            sqlite3_finalize(attach);
        }
        const char* pointSchema = oneFile ? "main" : "p";
        for (const char* schema : {"main", pointSchema}) {
            Exec((std::string("PRAGMA ") + schema + ".synchronous=FULL").c_str());
            Exec((std::string("PRAGMA ") + schema + ".cache_size=-16384").c_str());
        }
        Exec("CREATE TABLE objects(type INTEGER, id INTEGER UNIQUE, lat INTEGER, lon INTEGER, data BLOB, "
             "PRIMARY KEY(type, id), UNIQUE(type, lat, lon))");
        const std::string points = std::string(pointSchema) + ".points";
        Exec(("CREATE TABLE " + points + "(id INTEGER, seq INTEGER, data BLOB, PRIMARY KEY(id, seq))").c_str());
        addObject_ = Prepare("INSERT INTO objects VALUES(?1, ?2, ?3, ?4, ?5)");
        addPoint_ = Prepare(("INSERT INTO " + points + " VALUES(?1, ?2, ?3)").c_str());
        objectsOfType_ = Prepare("SELECT id FROM objects WHERE type = ?1 ORDER BY type, id");
        pointsOf_ = Prepare(("SELECT data FROM " + points + " WHERE id = ?1 ORDER BY id, seq").c_str());
    }
    ~TPlainStore()
    {
        for (sqlite3_stmt* st : {addObject_, addPoint_, objectsOfType_, pointsOf_}) sqlite3_finalize(st);
        sqlite3_close(db_);
        fs::remove_all(folder_);
    }
    TPlainStore(const TPlainStore&) = delete;
    TPlainStore& operator=(const TPlainStore&) = delete;

    void Begin() { Exec("BEGIN"); }
    void Commit() { Exec("COMMIT"); }
    void AddObject(const TObjectIdRecord& r)
    {
        const TObjectIdBytes bytes = EncodeObjectIdRecord(r);
        sqlite3_bind_int(addObject_, 1, r.Type);
        sqlite3_bind_int(addObject_, 2, r.Id);
        sqlite3_bind_int(addObject_, 3, r.Lat);
        sqlite3_bind_int(addObject_, 4, r.Lon);
        sqlite3_bind_blob(addObject_, 5, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        Done(addObject_);
    }
    void AddPoint(const TObjectPointRecord& p)
    {
        const TObjectPointBytes bytes = EncodeObjectPointRecord(p);
        sqlite3_bind_int(addPoint_, 1, p.ObjectId);
        sqlite3_bind_int(addPoint_, 2, p.Sequence);
        sqlite3_bind_blob(addPoint_, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        Done(addPoint_);
    }
    // Every object of the type in key order, each with its points in key order, decoded: the rows
    // the walk reads. The number of objects.
    int ReadObjectsOfType(uint16_t type, int64_t* points)
    {
        int objects = 0;
        sqlite3_bind_int(objectsOfType_, 1, type);
        while (sqlite3_step(objectsOfType_) == SQLITE_ROW) {
            ++objects;
            sqlite3_bind_int(pointsOf_, 1, sqlite3_column_int(objectsOfType_, 0));
            while (sqlite3_step(pointsOf_) == SQLITE_ROW) {
                const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(pointsOf_, 0));
                const auto size = static_cast<size_t>(sqlite3_column_bytes(pointsOf_, 0));
                const TObjectPointRecord p = DecodeObjectPointRecord(std::span<const uint8_t>(data, size));
                benchmark::DoNotOptimize(p);
                ++*points;
            }
            sqlite3_reset(pointsOf_);
        }
        sqlite3_reset(objectsOfType_);
        return objects;
    }

private:
    void Exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    }
    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
        return st;
    }
    static void Done(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE) std::abort();
        sqlite3_reset(st);
    }
    fs::path folder_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* addObject_ = nullptr;
    sqlite3_stmt* addPoint_ = nullptr;
    sqlite3_stmt* objectsOfType_ = nullptr;
    sqlite3_stmt* pointsOf_ = nullptr;
};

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

// The walk's peer: the same rows in key order, object by object, with plain SQLite.
void BM_WalkAndDraw200000Points_PlainSqlite(benchmark::State& state)
{
    {
        TPlainStore store(fs::path("/dev/shm") / ("marivo-bench-plain-walk-" + std::to_string(::getpid())));
        store.Begin();
        for (int i = 0; i < kObjects; ++i) {
            store.AddObject(WalkObject(i));
            for (int k = 0; k < kPointsPerObject; ++k) store.AddPoint(WalkPoint(i, k));
        }
        store.Commit();
        int64_t points = 0;
        for (auto _ : state) {
            if (store.ReadObjectsOfType(otTrack, &points) != kObjects) state.SkipWithError("not every object was read");
        }
        state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_WalkAndDraw200000Points_PlainSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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

// The write peers: `objects` tracks of `points` points each written in one transaction, in the
// temporary folder, into two files (the third argument 2, the store's peer) or one; (1, 500) is the
// ring's save, (10, 120) the trails' and (100, 99) the restore's.
void BM_WriteTracks_PlainSqlite(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0)), points = static_cast<int>(state.range(1));
    {
        TPlainStore store(fs::temp_directory_path() / ("marivo-bench-plain-write-" + std::to_string(::getpid())),
                          state.range(2) == 1);
        int32_t nextId = 1001;
        for (auto _ : state) {
            store.Begin();
            for (int t = 0; t < objects; ++t) {
                TObjectIdRecord object;
                object.Type = otTrack;
                object.Id = nextId++;
                object.Lat = 34800000 + object.Id * 1000;
                object.Lon = 3000000;
                object.PointCount = static_cast<uint16_t>(points);
                store.AddObject(object);
                for (int k = 0; k < points; ++k) {
                    TObjectPointRecord p;
                    p.ObjectId = object.Id;
                    p.Sequence = static_cast<uint16_t>(k + 1);
                    p.Lat = object.Lat + k;
                    p.Lon = object.Lon + k;
                    store.AddPoint(p);
                }
            }
            store.Commit();
        }
    }
}
BENCHMARK(BM_WriteTracks_PlainSqlite)
    ->Args({1, 500, 2})
    ->Args({10, 120, 2})
    ->Args({100, 99, 2})
    ->Args({1, 500, 1})
    ->Args({100, 99, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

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
