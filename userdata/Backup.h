// Backup, delete, restore and transfer of the user's objects and depth soundings: zip archives of
// one member "marvv.dat" (AES-256 when a password is given), the description written beside each
// archive, the deletion archive of every delete run, and transfer lists of "$PVND" lines.
//
// A backup or delete writes the member, packs it, reads the archive back and compares it with what
// was written before anything is reported as done; a delete removes objects only after its archive
// has been checked. Imports take an archive's member only by its name, into the work folder, and
// never more than kMaxArchiveMemberBytes of it; a member that is damaged (cut short, or not object
// blocks) is refused whole. The work folder is used only when it is a folder of its own, never a
// link, and a run leaves none of its work files there (they are the owner's alone while it runs):
// they are gone before any box of the run shows.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/zip/ZipArchive.h"
#include "userdata/TransferList.h"

inline constexpr uint64_t kMaxArchiveMemberBytes = 512ull * 1024 * 1024;
// The largest archive a restore takes: its member at most, deflate's worst case on data that does
// not shrink (5 bytes per 16 KiB block), AES and the headers. A larger file is refused before it is
// copied anywhere.
inline constexpr uint64_t kMaxArchiveBytes = kMaxArchiveMemberBytes + kMaxArchiveMemberBytes / 1024 + 1024 * 1024;

// One run, as the Data tab or the Files panel asks for it.
struct TBackupRun {
    bool deleteMode = false;        // back up into the deletion archive, then delete
    bool exportMode = false;        // Copy OUT; neither mode: Copy IN (restore or transfer)
    bool displaySelection = false;  // only what the display filters show
    bool limitedArea = false;       // only what lies in the data rectangle
    // A backup of depths exports the soundings itself: of the data area (limitedArea) or the whole
    // store, all of them or (displaySelection) those within the relief's depth limits.
    bool tracks = false, routes = false, symbols = false, lines = false, depths = false;
    std::filesystem::path file;     // the archive or list; a delete run writes the deletion archive
    bool protect = false;           // the archive has, or gets, a password
    SecretText password;
    std::time_t fromTime = 0;       // without the display selection: objects from this time on
    std::tm fromDate{};             // the Data tab's date, for the description
    bool deleteSelectedDown = false;  // the Files panel's "Delete selected data": matching objects are deleted
};

// What the run did, for the tests and the callers.
struct TBackupCounts {
    int tracks = 0, routes = 0, symbols = 0, lines = 0, depths = 0, errors = 0;
};

// What a run needs of the windows; unset hooks are skipped.
struct TBackupHooks {
    std::function<void()> movePointer;                               // after a run that is not a delete
    std::function<void(const TTransferChartView&)> applyChartView;   // a list's $PVNDC line
};
extern TBackupHooks TheBackupHooks;

extern int32_t LastImportedObjectId;
extern TBackupCounts LastBackupCounts;

// The work folder (ProgramFolder/Temp), the deletion archive (ProgramFolder/data/deleted.zip).
std::filesystem::path BackupWorkFolder();
std::filesystem::path DeletionArchivePath();
// Removes what a run that was killed left in the work folder (its files and any link); nothing when
// the folder is a link or no folder. The program does it at its start.
void ClearBackupWorkFiles();

// False when no kind was chosen, an export was asked for a file that is no ".zip", the user did not
// want an existing archive replaced, or the run failed (work folder unusable, archive not written or
// not as written, archive, member or list not readable). Messages tell the user what happened: a
// restore that fails says why (section "MARVV.DAT" of the language file; a damaged member says so
// with key 3) and shows no result box.
bool RunBackupTransfer(const TBackupRun& run);

// Adds the object in ObjectRecordBuffer under a new id unless an object of its type is stored at its
// anchor; with `deleteMatching` that stored object is deleted instead and nothing is added.
bool ImportObjectRecord(bool deleteMatching);

// Enters one sounding (map units, metres) into the depth grid; false for a position or depth out of
// range (0..6500 m).
bool ImportDepthSounding(int32_t x, int32_t y, float depth);

// Makes the Data tab's Execute and the Files panel's delete run through RunBackupTransfer.
void InstallBackupTransferRunner();
