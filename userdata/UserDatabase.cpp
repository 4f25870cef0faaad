#include "userdata/UserDatabase.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>

#include "core/Language.h"
#include "core/StartupState.h"
#include "navinput/DepthGrid.h"
#include "navinput/TargetUpdate.h"
#include "userdata/DepthTile.h"
#include "userdata/DepthTileFile.h"
#include "userdata/UserRecords.h"

namespace fs = std::filesystem;

int16_t CtreeLastError = 0;
int32_t OpenDataFolder = 0;
std::array<IsamFileSetDef, kUserFileSetCount> ActiveFileDefinitions;
std::array<fs::path, kUserFileSetCount> UserFilePaths;

namespace {

constexpr int kExclusiveMode = kIsamModePermanent | kIsamModeWriteThrough;            // 0x42
constexpr int kExclusiveVariableMode = kExclusiveMode | kIsamModeVariableLength;      // 0x46
constexpr int kSharedMode = kIsamModeShared | kIsamModePermanent;                     // 3
constexpr int kSharedVariableMode = kSharedMode | kIsamModeVariableLength;            // 7

// Sequence numbers are u16: ordered unsigned, so that points past 32767 follow point 32767 (the
// record layout is the same; only the order of the stored keys differs).
constexpr IsamSegmentType kSequenceOrder = IsamSegmentType::UnsignedInteger;

IsamFileSetDef Definition(int dataFile, int recordLength, int dataMode, int indexMode, std::vector<IsamIndexDef> indexes)
{
    IsamFileSetDef def;
    def.dataFileNumber = dataFile;
    def.recordLength = recordLength;
    def.dataExtent = 4096;
    def.dataMode = dataMode;
    def.indexExtent = 4096;
    def.indexMode = indexMode;
    def.indexes = std::move(indexes);
    return def;
}

std::array<IsamFileSetDef, 2> Variants(int dataFile, int recordLength, bool variable, std::vector<IsamIndexDef> indexes)
{
    return {Definition(dataFile, recordLength, variable ? kExclusiveVariableMode : kExclusiveMode, kExclusiveMode, indexes),
            Definition(dataFile, recordLength, variable ? kSharedVariableMode : kSharedMode, kSharedMode, indexes)};
}

std::array<std::array<IsamFileSetDef, 2>, kUserFileSetCount> BuildDefinitions()
{
    constexpr auto S = IsamSegmentType::SignedInteger;
    std::array<IsamFileSetDef, 2> ais = {AisInfoFileDef({}, false), AisInfoFileDef({}, true)};
    for (IsamFileSetDef& def : ais) def.fileName.clear();
    return {{
        Variants(kIdDataFile, static_cast<int>(kObjectIdRecordSize), false,
                 {{kIdTypeKey, 6, false, {{2, 2, S}, {4, 4, S}}},
                  {kIdPositionKey, 10, false, {{2, 2, S}, {8, 4, S}, {12, 4, S}}},
                  {kIdKey, 4, false, {{4, 4, S}}}}),
        Variants(kPointDataFile, static_cast<int>(kObjectPointRecordSize), false,
                 {{kPointKey, 6, false, {{2, 4, S}, {6, 2, kSequenceOrder}}}}),
        Variants(kInfoDataFile, static_cast<int>(kObjectInfoFixedSize), true,
                 {{kInfoKey, 6, false, {{2, 4, S}, {6, 2, kSequenceOrder}}}}),
        Variants(kDepthDataFile, 6, true, {{kDepthKey, 4, false, {{2, 2, S}, {4, 2, S}}}}),
        ais,
    }};
}

// Message sections of each set: create, reopen, and the warning after a set-aside renewal.
struct TFileSetSections {
    const char* create;
    const char* reopen;
    const char* renew;
};
constexpr TFileSetSections kSections[kUserFileSetCount] = {
    {"id Create", "id ReOpen", "id Renew"},
    {"point Create", "point ReOpen", "point Renew"},
    {"info Create", "info ReOpen", "info Renew"},
    {"seabed Create", "seabed ReOpen", "seabed Renew"},
    {"ais5 Create", "ais5 ReOpen", "ais5 Renew"},
};

constexpr const char* kObjectFileNames[3] = {"id", "point", "info"};

int Note(int code)
{
    CtreeLastError = static_cast<int16_t>(code);
    return code;
}

// The library's verdicts that a file is no usable file of its set whatever is tried again: damaged,
// foreign, or of another record layout. Any other failure leaves the file where it is.
bool Unusable(int code) { return code == kIsamFileDamaged || code == kIsamDefinitionMismatch; }

fs::path WithEnding(const fs::path& path, const std::string& ending)
{
    fs::path result = path;
    result += ending;
    return result;
}

bool Exists(const fs::path& path)
{
    std::error_code ec;  // a name that cannot be looked at counts as taken
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Renames without ever replacing what is at `to`. 0 or the errno.
int RenameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
    // A file system without no-replace renames (network and FAT folders): look first.
    if (Exists(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Renames the store to the first free name of "<store>.bad", "<store>.2.bad", ... Nothing is
// deleted or overwritten; on failure the store stays where it is.
bool SetAside(const fs::path& store)
{
    for (int n = 1; n <= 999; ++n) {
        const fs::path aside = WithEnding(store, n == 1 ? std::string(".bad") : "." + std::to_string(n) + ".bad");
        if (Exists(aside)) continue;
        const int error = RenameNoReplace(store, aside);
        if (error == 0) return true;
        if (error != EEXIST) return false;  // EEXIST: the name was taken meanwhile; try the next
    }
    return false;
}

enum class TOpenOutcome { Failed, Opened, OpenedAtFirstAttempt };

// A set that cannot be used: the vessel file is a warning and the program goes on without it (AIS
// targets still show, only the stored names are missing), whether another program holds it or its
// folder is full or read-only; any other set is fatal.
TOpenOutcome Refused(const char* section, int code, bool goOnWithout)
{
    ShowLngMessage(section, code, goOnWithout ? kLngWarning : kLngFatal);
    return TOpenOutcome::Failed;
}

TOpenOutcome Create(const IsamFileSetDef& def, const TFileSetSections& texts, bool goOnWithout)
{
    const int code = Note(CtreeStd().CreateFileSet(def));
    if (code == kIsamOk) return TOpenOutcome::Opened;
    return Refused(texts.create, code, goOnWithout);
}

TOpenOutcome OpenOrRenew(const IsamFileSetDef& def, const TFileSetSections& texts, bool goOnWithout)
{
    IsamLibrary& isam = CtreeStd();
    int code = Note(isam.OpenFileSet(def));
    if (code == kIsamOk) return TOpenOutcome::OpenedAtFirstAttempt;
    if (code == kIsamFileNotFound) return Create(def, texts, goOnWithout);
    if (code == kIsamFileLocked) return Refused(texts.reopen, code, goOnWithout);

    // Keys laid out otherwise, or a damaged index: the rebuild makes them anew from the records.
    const int rebuilt = Note(isam.RebuildFileSet(def));
    if (rebuilt == kIsamOk) {
        code = Note(isam.OpenFileSet(def));
        if (code == kIsamOk) return TOpenOutcome::Opened;
    } else if (rebuilt == kIsamFileNotFound) {
        return Create(def, texts, goOnWithout);  // gone meanwhile
    } else if (rebuilt == kIsamFileLocked) {
        code = rebuilt;
    }
    if (code == kIsamFileLocked) return Refused(texts.reopen, code, goOnWithout);

    if (!Unusable(code) || !SetAside(IsamStorePath(def.fileName))) return Refused(texts.reopen, code, goOnWithout);
    if (Create(def, texts, goOnWithout) == TOpenOutcome::Failed) return TOpenOutcome::Failed;
    ShowLngMessage(texts.renew, code, kLngWarning);
    return TOpenOutcome::Opened;
}

bool StartLibrary()
{
    const int code = Note(CtreeStd().InitISAM(18, 15, 8));
    if (code == kIsamOk) return true;
    ShowLngMessage("cTree", code, kLngFatal);
    return false;
}

bool LibraryStarted()
{
    // Any call on a file number says whether the library runs: 47 when it does not.
    CtreeStd().GetFileMode(kIdDataFile, kIsamInfoFileMode);
    return CtreeStd().LastError() != kIsamNotInitialised;
}

bool AisFileOpen() { return CtreeStd().GetFileMode(kAisInfoDataFile, kIsamInfoRecordLength) >= 0; }

// Removes a closed store and its journal, in whatever letter case the store's name has.
void RemoveStore(const fs::path& fileName)
{
    std::error_code ec;
    for (int i = 0; i < 8; ++i) {
        const fs::path store = IsamStorePath(fileName);
        if (!Exists(store)) break;
        fs::remove(WithEnding(store, "-journal"), ec);
        if (!fs::remove(store, ec)) break;
    }
}

}  // namespace

const std::array<std::array<IsamFileSetDef, 2>, kUserFileSetCount> UserFileDefinitions = BuildDefinitions();

fs::path DataFolderOf(int folder)
{
    // A folder the settings leave empty is the default one below the program folder.
    auto configured = [](const fs::path& path, const char* fallback) { return path.empty() ? ProgramFolder / fallback : path; };
    switch (folder) {
    case 1: return configured(DataAFolder, "Data_A");
    case 2: return configured(DataBFolder, "Data_B");
    case 3: return configured(DataCFolder, "Data_C");
    case 4: return configured(DataDFolder, "Data_D");
    case 5: return configured(DataEFolder, "Data_E");
    case 6: return configured(DataFFolder, "Data_F");
    default: return {};
    }
}

void SetUserFilePaths(int folder)
{
    const fs::path data = DataFolderOf(folder);
    for (int i = 0; i < 3; ++i) UserFilePaths[static_cast<size_t>(i)] = data / kObjectFileNames[i];
    UserFilePaths[ufSeadpt] = ProgramFolder / (folder == 6 ? "Data_F" : "Data_A") / "seadpt";
    UserFilePaths[ufAisinfo] = (ReplayFolder.empty() ? ProgramFolder / "Replay" : ReplayFolder) / "aisinfo";
}

bool OpenDatabaseFiles(bool install, bool objectsShared, bool aisShared, bool depthShared)
{
    if (install) {
        const bool shared[kUserFileSetCount] = {objectsShared, objectsShared, objectsShared, depthShared, aisShared};
        for (int i = 0; i < kUserFileSetCount; ++i) {
            const auto s = static_cast<size_t>(i);
            ActiveFileDefinitions[s] = UserFileDefinitions[s][shared[i] ? 1 : 0];
            ActiveFileDefinitions[s].fileName = UserFilePaths[s];
        }
    }
    SetDepthTileStore(nullptr);
    if (!StartLibrary()) return false;
    for (int i = 0; i < kUserFileSetCount; ++i) {
        const IsamFileSetDef& def = ActiveFileDefinitions[static_cast<size_t>(i)];
        const TOpenOutcome outcome = OpenOrRenew(def, kSections[i], i == ufAisinfo);
        if (outcome == TOpenOutcome::Failed) {
            if (i == ufAisinfo && FatalError == 0) continue;  // the program goes on without it
            return false;
        }
        if (i == ufId && outcome == TOpenOutcome::OpenedAtFirstAttempt &&
            CtreeStd().GetFileMode(kIdDataFile, kIsamInfoFileMode) != def.dataMode) {
            ShowLngMessage("cTree", 301, kLngFatal);
            return false;
        }
        if (i == ufSeadpt) {
            SetDepthTileStore(&SeadptTileStore());
            // A clean tile in memory came from the file that was open before (Data_A or Data_F):
            // it is read again from this one, so the grid goes on with this file's soundings.
            if (DepthTileLoaded && !DepthTileDirty) StoreDepthTile(true, false, DepthTile.Row, DepthTile.Column);
        }
    }
    return true;
}

bool OpenUserDatabase(int folder)
{
    if (folder < 1 || folder > 6) return false;
    CloseUserDatabase();
    SetUserFilePaths(folder);
    OpenDataFolder = folder;
    // The depth file's folder below the program folder is there even when the data folders are
    // configured elsewhere; a folder that cannot be made shows as the file's create failure.
    std::error_code ec;
    for (const TUserFileSet set : {ufId, ufSeadpt, ufAisinfo}) fs::create_directories(UserFilePaths[set].parent_path(), ec);
    return OpenDatabaseFiles(true, ShareData[folder - 1] != 0, ShareReplay != 0, false);
}

bool DeleteAllObjectFiles()
{
    CloseUserDatabase();
    for (const char* name : kObjectFileNames) RemoveStore(DataFFolder / name);
    return OpenDatabaseFiles(false, false, false, false);
}

bool OpenAisVesselFile()
{
    if (LibraryStarted() && AisFileOpen()) return true;
    if (!LibraryStarted() && !StartLibrary()) return false;
    UserFilePaths[ufAisinfo] = ReplayFolder / "aisinfo";
    IsamFileSetDef def = UserFileDefinitions[ufAisinfo][ShareReplay != 0 ? 1 : 0];
    def.fileName = UserFilePaths[ufAisinfo];
    ActiveFileDefinitions[ufAisinfo] = def;
    return OpenOrRenew(def, kSections[ufAisinfo], true) != TOpenOutcome::Failed;
}

namespace {
// The outermost action whose transaction is open; null once it ended (also by a folder switch).
const TStoreAction* OpenStoreAction = nullptr;
}  // namespace

void CloseUserDatabase()
{
    // An action that reaches a folder switch keeps what it wrote so far.
    if (CtreeStd().InTransaction()) CtreeStd().EndTransaction(true);
    OpenStoreAction = nullptr;
    // Soundings not stored yet go to the depth file before it closes (folder switch, shutdown).
    if (DepthTileDirty && CtreeStd().GetFileMode(kDepthDataFile, kIsamInfoRecordLength) >= 0) {
        StoreDepthTile(false, true, DepthTile.Row, DepthTile.Column);
        DepthTileDirty = 0;
    }
    SetDepthTileStore(nullptr);
    CtreeStd().CloseISAM();
}

TStoreAction::TStoreAction()
{
    IsamLibrary& isam = CtreeStd();
    if (!isam.InTransaction() && isam.BeginTransaction() == kIsamOk) OpenStoreAction = this;
}

TStoreAction::~TStoreAction()
{
    if (OpenStoreAction != this) return;
    OpenStoreAction = nullptr;
    CtreeStd().EndTransaction(false);
}

bool TStoreAction::Commit()
{
    if (OpenStoreAction != this) return true;  // inner, ended already, or committed by a folder switch
    OpenStoreAction = nullptr;
    return CtreeStd().EndTransaction(true) == kIsamOk;
}
