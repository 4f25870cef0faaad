/*
 * Works out what a pick in the object list, the state of the Data tab's controls and the Files
 * panel's list entries mean, without touching a window. A pick ends in shared globals: ids, route
 * requests and a redraw request. The control rules are plain functions of their input and keep no
 * state. List entries are text lines in the work folder; those below DataFolder are stored
 * relative to it and checked again when they are resolved.
 */
#include "userdata/DataTab.h"

#include <cstdio>
#include <system_error>

#include "chart/ChartMouseModes.h"
#include "core/RedrawRequests.h"
#include "core/StartupState.h"
#include "platform/zip/FreshFile.h"
#include "userdata/Backup.h"
#include "userdata/WaypointTable.h"

namespace fs = std::filesystem;

// Calling an empty std::function throws, so test it before the call.
std::function<bool(const TBackupRequest&)> BackupTransferRunner;

namespace {

constexpr size_t kArchivePasswordLength = 30;
constexpr int32_t kDeleteRouteAction = 2;  // ObjectEditAction: the route bar's delete is pending
constexpr char kFilesListName[] = "paths.txt";
constexpr size_t kFilesListLineLimit = 4096;  // a path; the rest of a longer line is dropped
constexpr size_t kFilesListMaxEntries = 10000;

// One line of the list, without its line end; empty lines are no entries.
void Take(std::string line, std::vector<std::string>& entries)
{
    // The CR goes first, so that a blank line ending in CR LF counts as empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && entries.size() < kFilesListMaxEntries) entries.push_back(std::move(line));
}

// Compares the paths as text, so neither has to exist. With base /d, the path /d/a/../b gives "b"
// and passes, /d/../x gives "../x" and fails, and /d itself gives "." and fails.
bool Below(const fs::path& base, const fs::path& path)
{
    const fs::path rel = path.lexically_normal().lexically_relative(base.lexically_normal());
    if (rel.empty() || rel == ".") return false;
    const auto first = *rel.begin();
    return first != "..";
}

}  // namespace

void SelectListedObject(const TObjectListLine* line, bool forward)
{
    // A route picked to be deleted stays so: its start asks to delete it instead of following it.
    const bool deleting = ListObjectType == 100 + otRoute && ObjectEditAction == kDeleteRouteAction && line &&
                          line->id != 0;
    if (ListObjectType == 100 + otRoute) {
        if (!deleting) ObjectEditAction = 0;
        ObjectToolActive = 0;
        if (line) {
            // With waypoints already in memory the picked route is appended, and its name is kept
            // apart so that RouteName still names the first one.
            RouteAppendMode = WaypointCount > 0 ? 1 : 0;
            const std::string name = forward ? line->name : line->name + "(<--)";
            if (RouteAppendMode) {
                AppendedRouteName = name;
            } else {
                RouteName = name;
                AppendedRouteName.clear();
            }
        }
    }
    if (line && line->id != 0) {
        switch (ListObjectType) {
        case 100 + otTrack:
            AddHighlightedTrack(line->id);
            break;
        case 100 + otRoute:
            RouteId = line->id;
            RouteStartRequest = 1;
            RouteLoadRequest = deleting ? 0 : 1;  // a route to be followed is read before it starts
            RouteDirection = forward ? 1 : 0;
            break;
        case 100 + otLine:
            LineId = line->id;
            break;
        default:
            break;
        }
    } else if (ListObjectType % 100 != otTrack && ListObjectType % 100 != otLine) {
        // Nothing picked for the route bar: the route in memory before the pick comes back. A list
        // of tracks or lines leaves the route alone.
        RouteLoadRequest = 0;
        // A saved id of 0 means there was no route to return to, so the mode goes to none.
        RouteId = SavedRouteId;
        RouteMode = SavedRouteId != 0 ? kRouteModeFollowing : kRouteModeNone;
    }
    SelectObjectKind = 0;
    // Must come after the branches above, which all read the type. If `line` points into
    // ObjectListLines, it is invalid once the list is cleared.
    ListObjectType = 0;
    ObjectListLines.clear();
    RedrawRequest = 1;
}

TDataControlsState ComputeDataControls(const TDataControlsInput& in)
{
    TDataControlsState out;
    const bool depths = in.checked[dcDepths];
    // Copy in and "all" do not depend on what is displayed; otherwise a kind is offered only while
    // its button is down or, for routes, a route is in memory.
    const bool wide = in.function == dfCopyIn || in.allChecked;
    out.passwordEnabled = in.function != dfDelete;
    out.itemEnabled[dcRoutes] = !depths && (wide || in.routeInMemory);
    out.itemEnabled[dcTracks] = !depths && (wide || in.trackBtnDown);
    out.itemEnabled[dcSymbols] = !depths && (wide || in.symbolBtnDown);
    out.itemEnabled[dcLines] = out.itemEnabled[dcSymbols];
    bool kindChecked = false;
    // Relies on dcDepths being the last item. Depths and the other kinds exclude each other, and
    // depths win: with depths and routes both ticked, routes are disabled and unticked here, so
    // kindChecked stays false and does not block depths.
    for (int i = 0; i < dcDepths; ++i) {
        out.checked[i] = in.checked[i] && out.itemEnabled[i];
        kindChecked = kindChecked || out.checked[i];
    }
    out.itemEnabled[dcDepths] = (wide || in.show2DDown) && !kindChecked;
    out.checked[dcDepths] = depths && out.itemEnabled[dcDepths];
    out.shownEnabled = in.function != dfCopyIn;
    out.filesEnabled = in.folderF;
    out.copyFromVisible = in.function != dfCopyIn && !depths;
    out.allChecked = in.allChecked;
    out.shownChecked = in.shownChecked;
    // Copy in has no display selection, so the choice is forced back to "all".
    if (!out.shownEnabled) {
        out.allChecked = true;
        out.shownChecked = false;
    }
    out.areaChecked = in.areaChecked || in.function == dfDelete;
    return out;
}

uint32_t DataSelectionFlagsOf(bool all, bool shown, bool area)
{
    return (area ? 4u : 0u) + (shown ? 2u : 0u) + (all ? 1u : 0u);
}

std::string ArchivePasswordOf(const std::string& typed)
{
    return typed.substr(0, kArchivePasswordLength);
}

fs::path FilesListPath() { return BackupWorkFolder() / kFilesListName; }

std::string FilesListEntry(const fs::path& file)
{
    // With DataFolder /d, the file /d/in/a.zip becomes "->in/a.zip", an entry that follows
    // DataFolder when it changes.
    if (!DataFolder.empty() && Below(DataFolder, file))
        return "->" + file.lexically_normal().lexically_relative(DataFolder.lexically_normal()).string();
    return file.string();
}

std::optional<fs::path> ResolveFilesListEntry(const std::string& entry)
{
    if (entry.rfind("->", 0) != 0) {
        if (entry.empty()) return std::nullopt;
        return fs::path(entry);
    }
    const fs::path rel(entry.substr(2));
    // Joining a rooted path with operator/ would discard DataFolder, so "->/x" is refused before
    // the join.
    if (rel.empty() || rel.has_root_path() || DataFolder.empty()) return std::nullopt;
    const fs::path full = (DataFolder / rel).lexically_normal();
    // Tested after normalising: "->a/../b" is accepted as b below DataFolder, "->../b" is not.
    if (!Below(DataFolder, full)) return std::nullopt;
    return full;
}

std::vector<std::string> ReadFilesList()
{
    std::vector<std::string> entries;
    TWorkFolder work;
    if (!work.Open(BackupWorkFolder())) return entries;
    std::FILE* in = work.OpenStream(kFilesListName);
    if (!in) return entries;
    std::string line;
    // `c` is an int so that the byte 0xFF is not mistaken for EOF.
    for (int c; (c = std::fgetc(in)) != EOF && entries.size() < kFilesListMaxEntries;) {
        if (c != '\n') {
            if (line.size() < kFilesListLineLimit) line.push_back(static_cast<char>(c));
            continue;
        }
        Take(line, entries);
        line.clear();
    }
    // Takes a last line that has no line end; after a final line feed `line` is empty and adds
    // nothing.
    Take(line, entries);
    std::fclose(in);
    return entries;
}

bool WriteFilesList(const std::vector<std::string>& entries)
{
    TWorkFolder work;
    if (!work.Open(BackupWorkFolder())) return false;
    const std::string temporary = std::string(kFilesListName) + ".new";
    // The existing list stays untouched until the rename below.
    std::FILE* out = work.CreateFreshStream(temporary);
    if (!out) return false;
    for (const std::string& e : entries) {
        std::fwrite(e.data(), 1, e.size(), out);
        std::fputs("\r\n", out);
    }
    // Has to be asked before fclose, after which the stream may not be used.
    const bool written = !std::ferror(out);
    // fclose stands first so that the stream is closed in every case; it also writes out buffered
    // bytes and can fail doing so. Both names are relative to the opened folder's descriptor, so
    // the rename stays inside that folder.
    if (std::fclose(out) != 0 || !written ||
        ::renameat(work.Descriptor(), temporary.c_str(), work.Descriptor(), kFilesListName) != 0) {
        work.Remove(temporary);
        return false;
    }
    return true;
}
