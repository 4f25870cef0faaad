// The user database: the keyed-file library with the five file sets it holds open. One data folder
// (A..F) at a time gives the object files Id, point and info; beside them lie the depth-tile file
// seadpt (below the program folder, Data_A or Data_F) and the AIS vessel file aisinfo (replay folder).
//
// Opening a file set: open it; a missing one is created; one whose keys are laid out otherwise is
// rebuilt from its records; one that is damaged, foreign or of another record layout is renamed
// aside ("<file>.db.bad", "<file>.db.2.bad", ...; never deleted nor overwritten) and created anew,
// and the user is told (warning "<set> Renew"). Fatal are only a library that does not start
// ("cTree"), a failed create ("<set> Create") and a file that can be neither used nor set aside
// ("<set> ReOpen"). For the AIS vessel file each of these is a warning and the program goes on
// without it (held by another program, a full or read-only replay folder); an object or depth file
// is fatal, as the program cannot keep the user's objects without it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "platform/isam/ctree.h"

// Data file and key numbers (the AIS vessel file's are in navinput/TargetUpdate.h).
inline constexpr int kIdDataFile = 0;
inline constexpr int kIdTypeKey = 1;      // type, id
inline constexpr int kIdPositionKey = 2;  // type, latitude, longitude: unique
inline constexpr int kIdKey = 3;          // id: unique over all types
inline constexpr int kPointDataFile = 4;
inline constexpr int kPointKey = 5;       // object id, sequence
inline constexpr int kInfoDataFile = 6;
inline constexpr int kInfoKey = 7;        // object id, sequence
inline constexpr int kDepthDataFile = 8;
inline constexpr int kDepthKey = 9;       // latitude tile, longitude tile

enum TUserFileSet : int { ufId = 0, ufPoint = 1, ufInfo = 2, ufSeadpt = 3, ufAisinfo = 4 };
inline constexpr int kUserFileSetCount = 5;

// Both variants of every file set, [set][0 exclusive, 1 shared]; the file names are empty here and
// come from UserFilePaths when a variant is installed.
extern const std::array<std::array<IsamFileSetDef, 2>, kUserFileSetCount> UserFileDefinitions;
// The definitions the library is given: the chosen variants, named by UserFilePaths.
extern std::array<IsamFileSetDef, kUserFileSetCount> ActiveFileDefinitions;
// The file of each set without extension (the store is that plus ".db").
extern std::array<std::filesystem::path, kUserFileSetCount> UserFilePaths;
// Result of the last start, open, rebuild or create here, and of the last delete of an object.
extern int16_t CtreeLastError;
// The data folder (1..6 = A..F) whose object files are open; 0 before the first open.
extern int32_t OpenDataFolder;

// DataAFolder .. DataFFolder for 1..6 (an empty one: the program folder's Data_A .. Data_F); empty
// for any other number.
std::filesystem::path DataFolderOf(int folder);

// Points the five paths at a data folder (1..6): its object files, the depth-tile file of Data_F
// for folder F and of Data_A for every other, and the replay folder's vessel file.
void SetUserFilePaths(int folder);

// With `install` the chosen variants go into the active definitions (objects: Id, point, info;
// depth: seadpt; AIS: aisinfo), else the active ones stay as they are. Then starts the library and
// opens the five sets in the order Id, point, info, seadpt, aisinfo. The Id file, when it opened at
// the first attempt, must report the data mode of its definition (else fatal "cTree" 301). Returns
// false after a fatal message. The depth-tile store is installed once seadpt is open.
bool OpenDatabaseFiles(bool install, bool objectsShared, bool aisShared, bool depthShared);

// Closes everything and opens data folder `folder` (1..6) with the sharing of the settings.
bool OpenUserDatabase(int folder);

// The Files panel's delete-all: closes everything, deletes the object files of folder F (a missing
// file is no error; files set aside earlier are kept) and opens the active definitions again, so a
// deleted set comes back empty.
bool DeleteAllObjectFiles();

// The AIS vessel file alone, for a start before any data folder is open; true when it is open
// (also when it already was).
bool OpenAisVesselFile();

// Closes every file of the library (folder switch, delete-all, shutdown); a depth tile in memory
// with soundings not stored yet is stored first.
void CloseUserDatabase();

// One user action's writes to the open files as one durable commit. The first action begins a
// transaction of the library, actions inside it join it, and only the outermost one commits: a
// program killed meanwhile leaves the files as they were before the action. The outermost action
// left without Commit rolls its writes back; an inner one leaves that to the outer one. Nothing that
// waits for the user (a message box, a dialog) or repaints the chart may run inside an action.
class TStoreAction {
public:
    TStoreAction();
    ~TStoreAction();
    TStoreAction(const TStoreAction&) = delete;
    TStoreAction& operator=(const TStoreAction&) = delete;
    // True when the writes are stored (an inner action: when the outer one may store them).
    bool Commit();
};
