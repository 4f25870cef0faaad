// What the object list ("Select by name/id") and the main window's Data tab decide without the
// windows: the pick from the list, the enabled and checked state of the tab's controls, the Files
// panel's list of imported files, and the hand-over of an Execute to the backup module.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "userdata/ObjectWalker.h"

// --- the object list ---------------------------------------------------------------------------

// The pick of `line` from the list of ListObjectType (101 tracks, 102 routes, 103 lines); a null
// line cancels. `forward` is OK, reversed is Retour (routes only). A picked route is read into the
// route in memory on its next draw (RouteLoadRequest) and started (RouteStartRequest); without a
// pick the route in memory before the list (SavedRouteId) comes back. Ends the list: the type goes
// to 0, the lines are emptied, a repaint is requested.
void SelectListedObject(const TObjectListLine* line, bool forward);

// --- the Data tab --------------------------------------------------------------------------------

// Items of the Data tab's check list cklDataCopy, and of its function group rgDataData.
enum TDataCopyItem : int { dcRoutes = 0, dcTracks = 1, dcSymbols = 2, dcLines = 3, dcDepths = 4 };
inline constexpr int kDataCopyItemCount = 5;
enum TDataFunction : int32_t { dfCopyOut = 0, dfCopyIn = 1, dfDelete = 2 };

struct TDataControlsInput {
    int32_t function = dfCopyIn;
    bool checked[kDataCopyItemCount] = {};
    bool allChecked = true;      // rbDataAll
    bool shownChecked = false;   // rbDataShown
    bool areaChecked = false;    // ckDataArea
    bool routeInMemory = false;  // a route is in memory that was not built by appending
    bool trackBtnDown = false;
    bool symbolBtnDown = false;
    bool show2DDown = false;
    bool folderF = false;        // data folder F is the working folder
};

struct TDataControlsState {
    bool passwordEnabled = false;
    bool itemEnabled[kDataCopyItemCount] = {};
    bool checked[kDataCopyItemCount] = {};  // disabled items are unchecked
    bool shownEnabled = false;
    bool filesEnabled = false;
    bool copyFromVisible = false;
    bool allChecked = true;
    bool shownChecked = false;
    bool areaChecked = false;
};

TDataControlsState ComputeDataControls(const TDataControlsInput& in);

// DataSelectionFlags from the selection controls: 1 all, 2 shown, 4 limited area.
uint32_t DataSelectionFlagsOf(bool all, bool shown, bool area);

// What an Execute (or the Files panel's "Delete selected data") asks of the backup module.
struct TBackupRequest {
    bool deleteData = false;
    bool copyOut = false;
    bool password = false;
    bool displaySelection = false;
    bool limitedArea = false;
    bool tracks = false, routes = false, symbols = false, lines = false, depths = false;
    std::filesystem::path file;  // the archive or list; empty for a delete
    std::string archivePassword;  // at most 30 characters
    bool deleteSelected = false;  // the Files panel's "Delete selected data": the file's objects are deleted
};
// The backup module; until it is there an Execute stops at what the tab does itself. True when
// the run succeeded.
extern std::function<bool(const TBackupRequest&)> BackupTransferRunner;

// The typed password as the archive takes it: at most 30 characters (the rest is dropped).
std::string ArchivePasswordOf(const std::string& typed);

// --- the Files panel -------------------------------------------------------------------------------

// The list of files imported into folder F, one line per file, in the program's work folder.
std::filesystem::path FilesListPath();
// A chosen file as the list keeps it: inside DataFolder it is "->" and its path below DataFolder,
// elsewhere the full path.
std::string FilesListEntry(const std::filesystem::path& file);
// The file of an entry; a "->" entry lies below DataFolder and nowhere else: one that would lead
// out of it (an absolute path, "..") gives nullopt.
std::optional<std::filesystem::path> ResolveFilesListEntry(const std::string& entry);
// Reads and writes the list (Windows-1252 lines, CR LF) in the work folder as the backup opens it:
// never through a link, whether the folder or the list, and readable by its owner alone. Writing
// replaces the file whole, through a temporary file. False when it cannot be written; nothing is
// read from a work folder that is a link or no folder.
std::vector<std::string> ReadFilesList();
bool WriteFilesList(const std::vector<std::string>& entries);
