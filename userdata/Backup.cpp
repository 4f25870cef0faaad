/*
 * Carries the user's objects and soundings out of the ISAM store into a zip archive and back,
 * reads text lists in, and can delete what it has archived. RunBackupTransfer clears the work
 * folder and then hands over to TExport or Import, which share the member file marvv.dat, the
 * counts and the global record buffers. An export writes the member, packs and verifies it, and
 * deletes only after that. An archive import unpacks the member and stores its records inside one
 * store action, committed only when the member was read whole. Objects enter through
 * ImportObjectRecord, which refuses a second object of one type at one anchor, and soundings
 * through ImportDepthSounding.
 */
#include "userdata/Backup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "chart/ChartMouseModes.h"
#include "core/DateTexts.h"
#include "core/Language.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/SaveSetup.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "navinput/ComPorts.h"
#include "navinput/DepthGrid.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "platform/isam/ctree.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"
#include "platform/zip/FreshFile.h"
#include "userdata/BackupRecords.h"
#include "userdata/DataTab.h"
#include "userdata/DepthTile.h"
#include "userdata/DepthTileFile.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"

namespace fs = std::filesystem;

// The hooks may be left unset: each one used here is tested before it is called.
TBackupHooks TheBackupHooks;
// Set by ImportObjectRecord before the record is added. Import puts the earlier value back when an
// archive's member was not read whole.
int32_t LastImportedObjectId = 0;
// Zeroed when a run starts and filled again when it ends, after a failed export or import too.
TBackupCounts LastBackupCounts;

namespace {

// Names both the work file and the member inside the archive, which is why the zip calls take it
// twice.
constexpr char kMember[] = "marvv.dat";
// An import unpacks this copy in the work folder, not the user's own file.
constexpr char kWorkArchive[] = "marvv.zip";
constexpr unsigned kStopBox = MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST;

// Looks for the two given spellings only, and anywhere in the path, not just at its end.
bool Contains(const fs::path& p, const char* lower, const char* upper)
{
    const std::string s = p.string();
    return s.find(lower) != std::string::npos || s.find(upper) != std::string::npos;
}

// Takes the place of the data area when a depth export is not limited to one.
GeoRect WholeWorld() { return {-kMaxLonUnits, -kMaxLatUnits, kMaxLonUnits, kMaxLatUnits}; }

bool IsArchive(const fs::path& p) { return Contains(p, ".zip", ".ZIP"); }
bool IsList(const fs::path& p) { return Contains(p, ".lst", ".LST"); }

// Every run starts from a work folder without our files in it, and without links, which nothing of
// ours makes there.
void ClearWorkFolder(const TWorkFolder& work) { work.Clear("marv"); }

// A run leaves none of its work files behind, however it ends: they hold the plain text of what a
// password may protect.
class TWorkFilesRemoval {
public:
    explicit TWorkFilesRemoval(const TWorkFolder& work) : work_(work) {}
    ~TWorkFilesRemoval() { ClearWorkFolder(work_); }
    TWorkFilesRemoval(const TWorkFilesRemoval&) = delete;
    TWorkFilesRemoval& operator=(const TWorkFilesRemoval&) = delete;

private:
    // A reference, so the folder must outlive this object. RunBackupTransfer declares the folder
    // first, and it is therefore destroyed last.
    const TWorkFolder& work_;
};

// A box waits for the user, who may have walked away from the screen: the work files go before
// any box of a run shows.
int RunBox(const TWorkFolder& work, const std::string& text, const char* caption, unsigned style)
{
    ClearWorkFolder(work);
    return ShowMessageBox(text, caption, style);
}

// A time passes in either of two ways: from From to To, both included, or from After on. With From
// 100, To 200 and After 500, the times 200 and 500 pass and 300 does not.
bool InTimeWindow(uint32_t time, const TTimeWindow& w)
{
    // Signed 64 bits hold every 32-bit unsigned time as a positive number, so large times do not
    // turn negative in the comparisons.
    const int64_t t = time;
    return (t >= w.From && t <= w.To) || t >= w.After;
}

// Colour n is bit n - 1: mask 5 (binary 101) passes colours 1 and 3. The range is tested first
// because shifting a 32-bit value by a negative count, or by 32 or more, is undefined.
bool ColourBit(uint32_t mask, uint16_t colour) { return colour >= 1 && colour <= 32 && (mask >> (colour - 1)) & 1u; }

// A position beyond a pole or the date line is no place on the chart.
bool OnTheEarth(int32_t lat, int32_t lon)
{
    // There are 600000 units to a degree, so the limits are 54000000 and 108000000. The limits
    // themselves still pass.
    constexpr int32_t kPole = 90 * 600000, kDateLine = 180 * 600000;
    return lat >= -kPole && lat <= kPole && lon >= -kDateLine && lon <= kDateLine;
}

// One position off the earth rejects the whole object, be it the anchor, the second position or a
// single point. An object without points is judged by its two positions alone.
bool PlacedOnTheEarth(const TObjectBlock& block)
{
    const TObjectIdRecord& o = block.object;
    if (!OnTheEarth(o.Lat, o.Lon) || !OnTheEarth(o.Lat2, o.Lon2)) return false;
    return std::all_of(block.points.begin(), block.points.end(),
                       [](const TObjectPointRecord& p) { return OnTheEarth(p.Lat, p.Lon); });
}

// The borders count as inside. This is for the latitudes and longitudes of object records;
// soundings, which come as x and y, go through InsideExtent.
bool InsideDataArea(int32_t lat, int32_t lon)
{
    return lat >= DataArea.South && lat <= DataArea.North && lon >= DataArea.West && lon <= DataArea.East;
}

// The one choice "lines" covers lines, zones and fields. A type not named here is never chosen,
// whatever the run asks for.
bool KindChosen(uint16_t type, const TBackupRun& run)
{
    switch (type) {
    case otTrack: return run.tracks;
    case otRoute: return run.routes;
    case otSymbol: return run.symbols;
    case otLine:
    case otZone:
    case otField: return run.lines;
    default: return false;
    }
}

// The default branch is meant for lines, zones and fields. Callers come here only after KindChosen
// has passed the type, so no unknown type is counted as a line.
void Count(uint16_t type, TBackupCounts& c)
{
    switch (type) {
    case otTrack: ++c.tracks; break;
    case otRoute: ++c.routes; break;
    case otSymbol: ++c.symbols; break;
    default: ++c.lines; break;
    }
}

// The stored points of an object in key order, renumbered from 1 (at most 65535).
std::vector<TObjectPointRecord> StoredPoints(int32_t id)
{
    std::vector<TObjectPointRecord> points;
    IsamLibrary& isam = CtreeStd();
    // Sequence 0 is the lowest there is, so the search lands on the object's first stored point,
    // whatever number that point has.
    auto key = ObjectSequenceKey(id, 0);
    TObjectPointBytes bytes{};
    if (isam.TransformKey(kPointKey, key.data(), key.size()) != kIsamOk) return points;
    // The limit keeps the 16-bit Sequence, and the PointCount taken from the size, from wrapping
    // round to 0.
    for (int rc = isam.GetGreaterOrEqual(kPointKey, key.data(), key.size(), bytes.data(), bytes.size());
         rc == kIsamOk && points.size() < 65535; rc = isam.GetNext(kPointKey, bytes.data(), bytes.size())) {
        TObjectPointRecord p = DecodeObjectPointRecord(bytes);
        // The key runs on into the next object's points, so a change of id is the end of this
        // object's.
        if (p.ObjectId != id) break;
        // Closes gaps in the numbering: stored points 1, 2 and 5 come out as 1, 2 and 3.
        p.Sequence = static_cast<uint16_t>(points.size() + 1);
        points.push_back(p);
    }
    return points;
}

// Adds a note, or replaces the object's note when it has one; no terminator is stored.
void StoreNote(int32_t id, const std::string& text)
{
    IsamLibrary& isam = CtreeStd();
    TObjectInfoRecord info;
    info.ObjectId = id;
    info.Sequence = 0;
    // Cut before encoding, so a longer text loses its end and is stored all the same.
    info.Text = text.substr(0, kObjectInfoTextLimit);
    std::vector<uint8_t> bytes = EncodeObjectInfoRecord(info);
    if (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    auto key = ObjectSequenceKey(id, 0);
    uint8_t fixed[kObjectInfoFixedSize];
    // The read serves only to find the note and make it the current record, the one RewriteVRecord
    // replaces. Its bytes are not used, so a buffer for the fixed part is enough.
    if (isam.TransformKey(kInfoKey, key.data(), key.size()) == kIsamOk &&
        isam.GetEqual(kInfoKey, key.data(), key.size(), fixed, sizeof fixed) == kIsamOk) {
        isam.RewriteVRecord(kInfoDataFile, bytes.data(), bytes.size());
    } else {
        isam.AddVRecord(kInfoDataFile, bytes.data(), bytes.size());
    }
}

void ReportFailure(const TWorkFolder& work, const std::string& text) { RunBox(work, text, "Marivo Backup", kStopBox); }

// --- export -----------------------------------------------------------------------------------------

class TExport {
public:
    TExport(const TBackupRun& run, const TWorkFolder& work, TBackupCounts& counts) : run_(run), work_(work), counts_(counts) {}

    // Returns true only when the archive stands verified in its place and the store action was
    // committed. A declined replacement returns false without a further box, as nothing has been
    // written yet.
    bool Run()
    {
        // Delete mode ignores the chosen file: its archive goes to DeletionArchivePath, and one
        // already there is replaced without a question.
        if (!run_.deleteMode && !IsArchive(run_.file)) return false;
        std::error_code ec;
        if (!run_.deleteMode && fs::exists(run_.file, ec) &&
            RunBox(work_, NoticeTexts[22], "Marivo Backup", MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST) != IDYES)
            return false;
        // Only now, with the archive chosen and its replacement agreed, does anything of the store
        // reach the work folder.
        if (!(run_.depths ? WriteDepths() : WriteObjects())) {
            ReportFailure(work_, "The backup could not be written: the work file " + Utf8ToCp1252((work_.Path() / kMember).string()) +
                                     " cannot be written.");
            return false;
        }
        const fs::path target = run_.deleteMode ? DeletionArchivePath() : run_.file;
        // An empty text means success. On any failure the function returns here, before the
        // deletion below, so objects never go without an archive that holds them.
        if (const std::string failure = PackAndCopy(target); !failure.empty()) {
            ReportFailure(work_, "The backup " + Utf8ToCp1252(target.string()) + " could not be written: " + failure +
                                     (run_.deleteMode ? ".\nNothing was deleted." : "."));
            return false;
        }
        // Has no result: a description that cannot be written neither fails the run nor stops the
        // deletion.
        WriteDescription(target);
        // Only now, with the archive in place and checked, do the objects go (in one commit).
        TStoreAction action;
        // Filled in delete mode only, so for a plain export the loop has nothing to do.
        for (const auto& [type, id] : written_) DeleteObject(type, id);
        return action.Commit();
    }

private:
    // Area and kind are tested in both modes. After that either the start date decides, or, with
    // the display selection, the colours and time windows of the chart.
    bool Chosen(const TObjectIdRecord& o) const
    {
        // Only the anchor counts: a track that begins outside the area and runs through it is not
        // taken.
        if (run_.limitedArea && !InsideDataArea(o.Lat, o.Lon)) return false;
        if (!KindChosen(o.Type, run_)) return false;
        if (!run_.displaySelection) return static_cast<int64_t>(o.Time) >= run_.fromTime;
        const TSetupParams& p = SetupImage.Params;
        switch (o.Type) {
        case otTrack:
            // A highlighted track is taken even when its colour or its time would leave it out.
            return (ColourBit(p.TrackColourMask, o.Colour) && InTimeWindow(o.Time, TrackTimeWindow)) || IsHighlightedTrack(o.Id);
        // With the display selection just one route can go out, the one whose id is in RouteId.
        case otRoute: return o.Id == RouteId;
        default: return ColourBit(p.ObjectColourMask, o.Colour) && InTimeWindow(o.Time, ObjectTimeWindow);
        }
    }

    // Walks the id records in the order of kIdTypeKey and writes each chosen object as one block:
    // the record, its points and its note. A failed write ends the walk, since the loop also tests
    // ok.
    bool WriteObjects()
    {
        std::FILE* file = work_.CreateFreshStream(kMember);
        if (!file) return false;
        bool ok = true;
        IsamLibrary& isam = CtreeStd();
        TObjectIdBytes bytes{};
        for (int rc = isam.GetFirst(kIdTypeKey, bytes.data(), bytes.size()); rc == kIsamOk && ok;
             rc = isam.GetNext(kIdTypeKey, bytes.data(), bytes.size())) {
            TObjectBlock block;
            block.object = DecodeObjectIdRecord(bytes);
            const uint16_t type = block.object.Type;
            // Checked before Chosen, so a broken record is removed and counted as an error
            // whatever kinds the run selects.
            const bool known = type == otTrack || type == otRoute || type == otLine || type == otSymbol ||
                               type == otZone || type == otField;
            if (!known) {
                // A broken record; the walk goes on from where it stood.
                DeleteObject(type, block.object.Id);
                ++counts_.errors;
                continue;
            }
            if (!Chosen(block.object)) continue;
            // Only types up to otLine have their points read; the others go out with record and
            // note alone.
            if (type <= otLine) {
                block.points = StoredPoints(block.object.Id);
                // With fewer than two points the object is not written, not counted and, since it
                // never reaches written_, not deleted in delete mode either.
                if (block.points.size() < 2) continue;
                // The count is the number of points that follow, whatever the record said.
                block.object.PointCount = static_cast<uint16_t>(block.points.size());
            }
            // An object without a note gets an empty one, which the import then does not store.
            block.note = ReadObjectNote(block.object.Id, 0).value_or(std::string());
            const std::vector<uint8_t> out = EncodeObjectBlock(block);
            // After a short write this object is still counted and listed below, but the false
            // result makes Run return before it deletes anything.
            ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
            Count(type, counts_);
            // Only remembered here, because at this point no archive exists yet.
            if (run_.deleteMode) written_.emplace_back(type, block.object.Id);
        }
        // Closing flushes the stream's buffer, so a full disk may show itself only here.
        if (std::fclose(file) != 0) ok = false;
        return ok;
    }

    // The soundings of the data area (or of the whole store), as the Data tab selects them: all
    // of them, or those between the relief's depth limits.
    bool WriteDepths()
    {
        std::FILE* file = work_.CreateFreshStream(kMember);
        if (!file) return false;
        TDepthWalkView view;
        // The values are combined as bits: 4 limits the walk to the data area, 2 asks for the
        // display selection, 1 for all soundings. A limited run with the display selection gives
        // 6, an unlimited one without it gives 1.
        view.dataSelection = (run_.limitedArea ? 4u : 0u) | (run_.displaySelection ? 2u : 1u);
        view.depthsChecked = true;
        view.reliefDepthFrom = SetupImage.Params.ReliefDepthFrom;
        view.reliefDepthTo = SetupImage.Params.ReliefDepthTo;
        // The walk writes the soundings to this stream itself. They are not counted in counts_;
        // the description and the final box take their number from ExportedDepthCount.
        view.exportStream = file;
        WalkDepthSoundings(run_.limitedArea ? DataAreaExtent : WholeWorld(), dwExport, view);
        // Has to be asked while the stream is open. The close comes first in the next condition,
        // so it is done even after a write error.
        const bool ok = !std::ferror(file);
        return std::fclose(file) == 0 && ok;
    }

    // The archive is packed beside the target, from the work file in the work folder, and replaces
    // the target only once it holds what was written; it is checked again in its place.
    std::string PackAndCopy(const fs::path& target)
    {
        // Declared ahead of the reference below, which may bind to it. Choosing between two
        // existing objects this way makes no further copy of the password.
        const SecretText none;
        const SecretText& password = Protected() ? run_.password : none;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        // "a.zip" is packed as "a.zip.part" in the same folder, so the rename stays within one
        // file system and replaces the target in one step.
        fs::path part = target;
        part += ".part";
        ZipResult r = ZipPackFile(part, work_, kMember, kMember, password);
        // Verified before the rename, so that a bad pack never costs the user the archive already
        // there.
        if (r == ZipResult::Ok) r = ZipVerifyMember(part, kMember, work_, kMember, password);
        if (r == ZipResult::Ok) {
            fs::rename(part, target, ec);
            if (ec) r = ZipResult::WriteFailed;
        }
        // A failure up to this point leaves the old target as it was; only the part file has to
        // go.
        if (r != ZipResult::Ok) {
            fs::remove(part, ec);
            return ZipResultText(r);
        }
        // By now the former archive has been replaced. A failure here is still reported as one,
        // and in delete mode it keeps the objects in the store.
        if (r = ZipVerifyMember(target, kMember, work_, kMember, password); r != ZipResult::Ok) return ZipResultText(r);
        return {};
    }

    // An archive of deleted objects never gets a password, and an empty password counts as none.
    // Packing, verifying and the description all ask this one function, so they cannot disagree.
    bool Protected() const { return run_.protect && !run_.deleteMode && !run_.password.empty(); }

    void WriteDescription(const fs::path& archive)
    {
        TBackupDescription d;
        d.path = BackupDescriptionPath(archive);
        // The program's clock goes before the system's; 0 means that it has no time yet.
        const std::time_t now = NowSeconds != 0 ? NowSeconds : std::time(nullptr);
        localtime_r(&now, &d.today);
        d.password = Protected();
        d.limitedArea = run_.limitedArea;
        d.north = DataArea.North;
        d.south = DataArea.South;
        d.east = DataArea.East;
        d.west = DataArea.West;
        d.displaySelection = run_.displaySelection;
        d.fromDate = run_.fromDate;
        d.tracks = run_.tracks;
        d.routes = run_.routes;
        d.symbols = run_.symbols;
        d.lines = run_.lines;
        d.depths = run_.depths;
        d.trackCount = counts_.tracks;
        d.routeCount = counts_.routes;
        d.symbolCount = counts_.symbols;
        d.lineCount = counts_.lines;
        d.depthCount = ExportedDepthCount;
        d.routeName = RouteName;
        d.trackWindow = TrackTimeWindow;
        d.objectWindow = ObjectTimeWindow;
        d.trackColours = SetupImage.Params.TrackColourMask;
        d.objectColours = SetupImage.Params.ObjectColourMask;
        const std::string text = BackupDescriptionText(d);
        // When the file cannot be opened, the description is passed over without a message; the
        // archive is complete without it.
        if (std::FILE* f = std::fopen(d.path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }

    const TBackupRun& run_;
    const TWorkFolder& work_;
    TBackupCounts& counts_;
    // Type and id of each object written, because DeleteObject needs both. Filled by WriteObjects
    // in delete mode.
    std::vector<std::pair<uint16_t, int32_t>> written_;
};

// --- import -----------------------------------------------------------------------------------------

// Keeps the live echo sounder out of the grid and the grid's own position as it was.
class TDepthImportScope {
public:
    // The position and factor are saved because ImportDepthSounding overwrites both for each
    // sounding. The sums and counts are zeroed so that what the levels had gathered before does
    // not mix with the first imported soundings.
    TDepthImportScope() : sensor_(DepthSensorPos), factor_(DepthLatFactor)
    {
        DepthImportActive = 1;
        for (TDepthLevelState& s : DepthLevelState) {
            s.DepthSum = 0.0f;
            s.Count = 0;
        }
    }
    // As a destructor this runs on every way out of the import, so the flag cannot stay set.
    ~TDepthImportScope()
    {
        DepthImportActive = 0;
        DepthSensorPos = sensor_;
        DepthLatFactor = factor_;
    }

private:
    GeoPoint sensor_;
    float factor_;
};

// The borders count as inside. The extent is in the same x and y units as the soundings.
bool InsideExtent(int32_t x, int32_t y)
{
    return x >= DataAreaExtent.west && x <= DataAreaExtent.east && y >= DataAreaExtent.south && y <= DataAreaExtent.north;
}

// How an archive's member was read.
enum class TMemberRead {
    Whole,        // to its end: what it holds is stored
    NotOpened,    // the work file cannot be opened
    Damaged,      // cut short, or not what a member holds: nothing of it may stay
    NoteTooLong,  // a note length above 4800: the same
};

// The depth member of an archive. One that does not end with a whole record is damaged, and is
// found so before anything enters the grid, which a store action cannot take back.
TMemberRead ImportDepthMember(const TBackupRun& run, const TWorkFolder& work, TBackupCounts& counts)
{
    std::FILE* file = work.OpenStream(kMember);
    if (!file) return TMemberRead::NotOpened;
    std::vector<uint8_t> head(20);
    // Shortened to the bytes really read, so a member of less than 20 bytes is not judged by zeros
    // that it does not hold.
    head.resize(std::fread(head.data(), 1, head.size(), file));
    // The size must lie between 1 and 14: it is a divisor in the next test and the number of bytes
    // read into the 14-byte buffer below.
    const int size = DepthMemberRecordSize(head);
    struct stat st {};
    // With records of 14 bytes, a member of 280 bytes holds 20 of them, while 285 bytes leave 5
    // over and the member is refused.
    if (::fstat(::fileno(file), &st) != 0 || st.st_size % size != 0) {
        std::fclose(file);
        return TMemberRead::Damaged;
    }
    // The head was read from this same stream, so the loop has to start again at the first byte.
    std::rewind(file);
    TDepthImportScope scope;
    uint8_t record[14];
    while (std::fread(record, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
        const TDepthMemberRecord r = DecodeDepthMemberRecord(record);
        // A sounding outside the area is left out on purpose and is not an error, so it is not
        // counted.
        if (run.limitedArea && !InsideExtent(r.x, r.y)) continue;
        // The member holds depths in tenths: 123 goes to the grid as 12.3.
        if (ImportDepthSounding(r.x, r.y, r.depth * 0.1f)) ++counts.depths;
        else ++counts.errors;
    }
    std::fclose(file);
    return TMemberRead::Whole;
}

// The object member of an archive. Its objects are stored as they are read; when the member turns
// out damaged further on, the caller takes them back with the store action around the import.
TMemberRead ImportObjectMember(const TBackupRun& run, const TWorkFolder& work, TBackupCounts& counts)
{
    std::FILE* file = work.OpenStream(kMember);
    if (!file) return TMemberRead::NotOpened;
    TObjectBlockReader reader(file);
    TObjectBlock block;
    TMemberRead end = TMemberRead::Whole;
    for (;;) {
        const TBlockRead r = reader.Next(block);
        // Any result but Ok ends the loop. One that is neither of the two cases below nor an
        // overlong note is the regular end, and leaves the member whole.
        if (r != TBlockRead::Ok) {
            // A type outside 1..7 means the bytes are no object blocks: random data, or a member
            // read out of step after a wrong count.
            if (r == TBlockRead::Truncated || r == TBlockRead::BadType) end = TMemberRead::Damaged;
            if (r == TBlockRead::NoteTooLong) end = TMemberRead::NoteTooLong;
            break;
        }
        const TObjectIdRecord& o = block.object;
        // Tested before KindChosen, which would drop type 4 without counting it.
        if (o.Type == 4) {
            ++counts.errors;
            continue;
        }
        // These are left out by choice or as broken and are not counted. The position test comes
        // after them, so errors are counted only for objects the run wanted.
        if ((run.limitedArea && !InsideDataArea(o.Lat, o.Lon)) || o.Colour == ocBroken || !KindChosen(o.Type, run)) continue;
        if (!PlacedOnTheEarth(block)) {
            ++counts.errors;
            continue;
        }
        // ImportObjectRecord takes its input from this buffer and puts the new id into it.
        ObjectRecordBuffer = o;
        // False when the object is already in the store, when it was deleted as a match, or when
        // it could not be added. In each case its points and note must not be written.
        if (!ImportObjectRecord(run.deleteSelectedDown)) continue;
        Count(o.Type, counts);
        // The archive's own id is not kept. An object archived as 12 and stored as 345 has its
        // points and note stored under 345.
        const int32_t id = ObjectRecordBuffer.Id;
        for (const TObjectPointRecord& p : block.points) {
            PointRecordBuffer = p;
            PointRecordBuffer.ObjectId = id;
            WritePointRecord();
        }
        if (!block.note.empty()) StoreNote(id, block.note);
    }
    std::fclose(file);
    return end;
}

// Reads a list's lines one at a time, with one line of look-back.
class TListReader {
public:
    explicit TListReader(std::FILE* file) : file_(file) {}
    bool Next(std::string& line)
    {
        // A line that was pushed back comes first. There is room for one only, so a second
        // PushBack before the next call would replace the first.
        if (pushed_) {
            pushed_ = false;
            line = back_;
            return true;
        }
        std::string raw;
        // An int, because a char could not tell the end of the file from a byte of value 255.
        int c;
        while ((c = std::fgetc(file_)) != EOF) {
            // A line longer than anything a list holds is cut; the rest of it is skipped.
            if (raw.size() < 4 * kTransferLineLimit) raw.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        // An empty line still brings its newline, so raw is empty only at the end of the file. A
        // last line without a newline is returned like the others.
        if (raw.empty() && c == EOF) return false;
        line = TransferLineText(raw);
        return true;
    }
    void PushBack(const std::string& line)
    {
        back_ = line;
        pushed_ = true;
    }

private:
    std::FILE* file_;
    std::string back_;
    bool pushed_ = false;
};

// Reads a list as heads with the lines that belong to them: a head stores an object and uses up
// its point lines, and note lines that follow go to the object in lastHeadId_. Objects and Depths
// each read the stream to its end, so an instance serves for one of them.
class TListImport {
public:
    TListImport(const TBackupRun& run, TBackupCounts& counts, std::FILE* file, std::time_t fileTime)
        : run_(run), counts_(counts), reader_(file), fileTime_(fileTime)
    {
    }

    void Objects()
    {
        std::string line;
        while (reader_.Next(line)) {
            size_t at = 0;
            const TTransferTag tag = FindTransferTag(line, &at);
            // Every line but a point line starts from an empty record, so nothing of the previous
            // object is carried over.
            if (tag != TTransferTag::Point) ObjectRecordBuffer = TObjectIdRecord{};
            switch (tag) {
            // Holds for the rest of the list: symbols and lines after the mark get more than one
            // try in Offer.
            case TTransferTag::Mark: markSeen_ = true; break;
            case TTransferTag::Symbol: SymbolHead(line, at); break;
            case TTransferTag::Route: RouteHead(line, at, false); break;
            case TTransferTag::Track: RouteHead(line, at, true); break;
            case TTransferTag::Note: Note(line, at); break;
            case TTransferTag::OwnShip: OwnShip(line, at); break;
            case TTransferTag::ChartView: ChartView(line, at); break;
            default: break;  // unknown lines, and point lines that follow no head
            }
        }
    }

    // The list's chart views, in their order: they repaint the chart, which must not happen while
    // the list's objects are being stored.
    const std::vector<TTransferChartView>& Views() const { return views_; }

    void Depths()
    {
        TDepthImportScope scope;
        std::string line;
        while (reader_.Next(line)) {
            size_t at = 0;
            // Lines with another tag are skipped and not counted; only a depth line that does not
            // parse or is refused is an error.
            if (FindTransferTag(line, &at) != TTransferTag::Depth) continue;
            // The depth is passed on as parsed, without the tenths of the archive's member.
            const auto d = ParseTransferDepth(line, at);
            if (d && ImportDepthSounding(d->position.x, d->position.y, d->depth)) ++counts_.depths;
            else ++counts_.errors;
        }
    }

private:
    // Tries to store the record, up to four times if retry is set and the list has shown its mark.
    // Each further try moves the anchor one unit north: with 30000000 taken, 30000001 to 30000003
    // follow. On success the caller's record holds the latitude used and the new id.
    bool Offer(TObjectIdRecord& record, bool retry)
    {
        for (int attempt = 0; attempt < (retry && markSeen_ ? 4 : 1); ++attempt) {
            if (attempt > 0) ++record.Lat;
            // Copied afresh for each try, because ImportObjectRecord works on the buffer and not
            // on this record.
            ObjectRecordBuffer = record;
            if (ImportObjectRecord(run_.deleteSelectedDown)) {
                record.Id = ObjectRecordBuffer.Id;
                return true;
            }
        }
        return false;
    }

    // The next line when it is a point line that reads; otherwise it is kept for the main loop.
    std::optional<TTransferPoint> NextPoint(bool* wasPoint)
    {
        // There are three outcomes. No point line: wasPoint is false and the line is kept. A point
        // line that does not parse: wasPoint is true but no point comes back. A good one: both are
        // given. Callers end their loops on wasPoint, not on a missing point.
        std::string line;
        *wasPoint = false;
        if (!reader_.Next(line)) return std::nullopt;
        size_t at = 0;
        if (FindTransferTag(line, &at) != TTransferTag::Point) {
            reader_.PushBack(line);
            return std::nullopt;
        }
        *wasPoint = true;
        // Emptied for each point, so callers set only the fields they know and nothing of the
        // point before remains.
        PointRecordBuffer = TObjectPointRecord{};
        return ParseTransferPoint(line, at);
    }

    void SymbolHead(const std::string& line, size_t at)
    {
        // Reset before anything can fail, so notes after an unreadable or refused head are not
        // added to the object before it.
        lastHeadId_ = 0;
        const auto head = ParseTransferSymbolHead(line, at);
        const auto symbol = head ? TransferSymbolOf(head->code) : std::nullopt;
        if (!symbol) return;
        const TTransferName name = ParseTransferName(head->nameField, true);
        TObjectIdRecord record;
        record.Type = symbol->type;
        record.PointCount = symbol->countField;
        record.Colour = TransferColour(head->colourCode);
        record.Lat = head->lat;
        record.Lon = head->lon;
        // The time found in the name field wins; otherwise the object is as old as the list file.
        record.Time = static_cast<uint32_t>(name.time.value_or(fileTime_));
        SetObjectName(record, name.name);
        if (name.sounding) record.Value = name.value;
        const int k = symbol->kindCode;
        // These kinds are followed by two point lines, of which only the second is kept, as the
        // object's second position. If either is missing or unreadable, the object is given up
        // before it is offered.
        if (k >= 21 && k <= 29) {
            bool wasPoint = false;
            const auto first = NextPoint(&wasPoint);
            if (!first) return;
            const auto second = NextPoint(&wasPoint);
            if (!second) return;
            record.Lat2 = second->lat;
            record.Lon2 = second->lon;
        }
        // Kinds 20 to 30 follow the choice "lines", all others "symbols".
        const bool isLine = k >= 20 && k <= 30;
        // The choice stands before Offer, so an object that is not wanted never touches the store.
        const bool added = (isLine ? run_.lines : run_.symbols) && Offer(record, true);
        if (added) {
            lastHeadId_ = record.Id;
            if (isLine) ++counts_.lines;
            else ++counts_.symbols;
        }
        // Only kinds 20 and 30 have an outline of any length after the head.
        if (k != 20 && k != 30) return;
        // The outline's points follow; without an object they are read and dropped.
        uint16_t sequence = 0;
        for (;;) {
            bool wasPoint = false;
            const auto p = NextPoint(&wasPoint);
            if (!wasPoint) break;
            // An unreadable point line uses up a number too: if the second of three is bad, the
            // stored points are 1 and 3. At 65535 the count stands still and does not wrap to 0.
            if (sequence < 65535) ++sequence;
            if (!added || !p) continue;
            PointRecordBuffer.ObjectId = record.Id;
            PointRecordBuffer.Sequence = sequence;
            PointRecordBuffer.Lat = p->lat;
            PointRecordBuffer.Lon = p->lon;
            PointRecordBuffer.Time = record.Time;
            // This mark on each point is what sets a stored outline of kind 30 apart from one of
            // kind 20.
            if (k == 30) PointRecordBuffer.Words[pwDefaultSpeed] = kAreaMark;
            WritePointRecord();
        }
    }

    // A latitude or longitude of exactly 0 counts as no position, and latitudes from
    // kTransferNorthLimit up are refused.
    static bool Storable(int32_t lat, int32_t lon) { return lat != 0 && lon != 0 && lat < kTransferNorthLimit; }

    // Stores one track or route, or several when break points divide the list of points. All of
    // them are copies of base, so they share name, time and value.
    void RouteHead(const std::string& line, size_t at, bool track)
    {
        lastHeadId_ = 0;
        const auto head = ParseTransferHead(line, at);
        if (!head) return;
        const TTransferName name = ParseTransferName(head->nameField, false);
        TObjectIdRecord base;
        base.Type = track ? otTrack : otRoute;
        // Held in tenths with the rest cut off: 12.37 becomes 123. Values beyond 16 bits stop at
        // the limit.
        base.Value = SaturateI16(std::trunc(head->value * 10.0));
        base.PointCount = head->count;
        base.Time = static_cast<uint32_t>(name.time.value_or(fileTime_));
        SetObjectName(base, name.name);
        const bool chosen = track ? run_.tracks : run_.routes;

        TObjectIdRecord record;
        bool started = false, added = false;
        uint16_t sequence = 0;
        for (;;) {
            bool wasPoint = false;
            const auto p = NextPoint(&wasPoint);
            if (!wasPoint) break;
            if (sequence < 65535) ++sequence;
            if (!p) continue;
            // A break ends the current piece. Five points, a break and three points make two
            // objects, with points 1 to 5 and 1 to 3.
            if (p->lat == kTransferBreakLatitude) {
                started = added = false;
                sequence = 0;
                continue;
            }
            // The first readable point of a piece gives the object its anchor, and for a track its
            // colour as well.
            if (!started) {
                started = true;
                record = base;
                record.Lat = p->lat;
                record.Lon = p->lon;
                record.Colour = track ? TransferColour(p->code) : static_cast<uint16_t>(ocBlue);
                // If the kind is not chosen, the anchor cannot be stored or the object exists
                // already, added stays false while started is true. The rest of the piece is then
                // read and dropped, up to the next break.
                added = chosen && Storable(p->lat, p->lon) && Offer(record, false);
                if (added) {
                    lastHeadId_ = record.Id;
                    if (track) ++counts_.tracks;
                    else ++counts_.routes;
                }
            }
            // A point that cannot be stored is left out, but its number has been used, as with an
            // unreadable line.
            if (!added || !Storable(p->lat, p->lon)) continue;
            PointRecordBuffer.ObjectId = record.Id;
            PointRecordBuffer.Sequence = sequence;
            PointRecordBuffer.Lat = p->lat;
            PointRecordBuffer.Lon = p->lon;
            PointRecordBuffer.Time = record.Time;
            if (track) {
                // Also in tenths, but rounded where the head's value is cut: 3.46 becomes 35.
                PointRecordBuffer.Words[pwDepth] = PointRecordBuffer.Words[pwDepth2] = SaturateU16(std::round(p->value * 10.0));
            } else {
                PointRecordBuffer.Words[pwSpeed] = PointRecordBuffer.Words[pwCourse] = SaturateU16(std::round(p->value));
            }
            WritePointRecord();
        }
    }

    void Note(const std::string& line, size_t at)
    {
        // No object was stored for the head above, so its notes are dropped.
        if (lastHeadId_ == 0) return;
        // Several note lines may follow one head. Each is added to the text stored so far, and the
        // longer note replaces the old one.
        std::string text = ReadObjectNote(lastHeadId_, 0).value_or(std::string()) + TransferNoteText(line, at);
        StoreNote(lastHeadId_, text);  // cut to 4800 characters of text
    }

    void OwnShip(const std::string& line, size_t at)
    {
        if (PositionAlive) return;  // a live position wins
        const auto o = ParseTransferOwnShip(line, at);
        if (!o) return;
        NavRecord.Longitude = o->lon;
        NavRecord.Latitude = o->lat;
        NavRecord.Cog = o->course;
        NavRecord.Sog = o->speed;
        // The line gives one direction, which serves as both course and heading.
        NavRecord.Heading = o->course;
        TargetsEnabled = 1;
    }

    void ChartView(const std::string& line, size_t at)
    {
        if (const auto v = ParseTransferChartView(line, at)) views_.push_back(*v);
    }

    const TBackupRun& run_;
    TBackupCounts& counts_;
    TListReader reader_;
    std::time_t fileTime_;
    bool markSeen_ = false;
    // The object that note lines go to, 0 when there is none. After a divided track or route it is
    // the last piece stored.
    int32_t lastHeadId_ = 0;
    std::vector<TTransferChartView> views_;
};

std::time_t ModificationTime(const fs::path& file)
{
    struct stat st {};
    // A file whose time cannot be read counts as changed just now.
    if (::stat(file.c_str(), &st) != 0) return std::time(nullptr);
    return st.st_mtime;
}

// NoData gets its box from RunBackupTransfer, while Failed means that the reason has been shown
// already.
enum class TImportEnd { Done, NoData, Failed };

// Why an archive gave no data: the keys of the texts in section "MARVV.DAT" of the language file,
// whose caption is that of the unpack failure box.
enum TUnzipFailure : int {
    kUnzipWrongPassword = 1,
    kUnzipNeedPassword = 2,
    kUnzipDamaged = 3,
    kUnzipNotAnArchive = 4,
    kUnzipNoMember = 5,
    kUnzipTooLarge = 6,
    kUnzipCannotWrite = 7,
    kUnzipCannotRead = 8,
};

int UnzipFailureKey(ZipResult r)
{
    // With no default label, a compiler can warn when ZipResult gains a value. The return below
    // the switch takes whatever is not listed.
    switch (r) {
    case ZipResult::WrongPassword: return kUnzipWrongPassword;
    case ZipResult::NeedPassword: return kUnzipNeedPassword;
    case ZipResult::NotAnArchive: return kUnzipNotAnArchive;
    case ZipResult::NoSuchMember: return kUnzipNoMember;
    case ZipResult::TooLarge: return kUnzipTooLarge;
    case ZipResult::WriteFailed: return kUnzipCannotWrite;
    case ZipResult::CannotOpen: return kUnzipCannotRead;
    case ZipResult::Ok:
    case ZipResult::Damaged:
    case ZipResult::Differs: return kUnzipDamaged;
    }
    return kUnzipDamaged;
}

void ReportUnzipFailure(const TWorkFolder& work, int key)
{
    // The same order as in RunBox, as this message is also a box that waits for the user.
    ClearWorkFolder(work);
    ShowLngMessage("MARVV.DAT", key, kStopBox);
}

TImportEnd Import(const TBackupRun& run, const TWorkFolder& work, TBackupCounts& counts)
{
    // Whatever is not a list is treated as an archive.
    const bool list = IsList(run.file);
    if (!list) {
        std::error_code ec;
        if (!fs::exists(run.file, ec)) return TImportEnd::NoData;
        // Measured before anything is copied.
        switch (CopyToFreshFile(run.file, work, kWorkArchive, kMaxArchiveBytes)) {
        case TCopyResult::Ok: break;
        case TCopyResult::TooLarge: ReportUnzipFailure(work, kUnzipTooLarge); return TImportEnd::Failed;
        case TCopyResult::CannotRead: ReportUnzipFailure(work, kUnzipCannotRead); return TImportEnd::Failed;
        case TCopyResult::CannotWrite: return TImportEnd::NoData;
        }
        const SecretText none;
        const ZipResult r = ZipExtractMember(work, kWorkArchive, kMember, kMember, run.protect ? run.password : none,
                                             kMaxArchiveMemberBytes);
        if (r != ZipResult::Ok) {
            ReportUnzipFailure(work, UnzipFailureKey(r));
            return TImportEnd::Failed;
        }
        // Declared outside the block so that the store action has ended before the switch below
        // shows a box; the store is not held open while the user is away.
        TMemberRead read;
        {
            // The whole member in one commit: a restore killed halfway leaves nothing of it, and
            // the next one restores it whole. A damaged member is not committed, so nothing of it
            // stays either.
            TStoreAction action;
            // The store action takes back records, not variables of the program, so this id and
            // the counts are put back by hand.
            const int32_t lastImported = LastImportedObjectId;
            read = run.depths ? ImportDepthMember(run, work, counts) : ImportObjectMember(run, work, counts);
            if (read == TMemberRead::Whole) {
                action.Commit();
            } else {
                LastImportedObjectId = lastImported;
                counts = {};
            }
        }
        switch (read) {
        case TMemberRead::Whole: return TImportEnd::Done;
        case TMemberRead::NotOpened: return TImportEnd::NoData;
        case TMemberRead::Damaged: ReportUnzipFailure(work, kUnzipDamaged); return TImportEnd::Failed;
        case TMemberRead::NoteTooLong: RunBox(work, "Error info-len !", "marvv.dat", kStopBox); return TImportEnd::Failed;
        }
        return TImportEnd::Failed;
    }
    std::FILE* file = std::fopen(run.file.c_str(), "rb");
    if (!file) return TImportEnd::NoData;
    TListImport import(run, counts, file, ModificationTime(run.file));
    {
        TStoreAction action;
        if (run.depths) import.Depths();
        else import.Objects();
        // A list is always committed: lines that do not read are skipped one by one and do not
        // spoil the rest.
        action.Commit();
    }
    std::fclose(file);
    if (TheBackupHooks.applyChartView)
        for (const TTransferChartView& view : import.Views()) TheBackupHooks.applyChartView(view);
    return TImportEnd::Done;
}

// Days since 30 December 1899 at 00:00:01 local time, and the date itself.
std::pair<std::time_t, std::tm> LocalDayStart(double days)
{
    // Written as a negation so that a value that is not a number fails the test as well and
    // becomes day 0.
    if (!(days >= 0.0 && days <= 2958465.0)) days = 0.0;
    // 25569 is the day number of 1 January 1970. For 25570.75 the fraction is dropped, and 25570
    // gives 86400 seconds, 2 January 1970.
    const std::time_t utc = (static_cast<int64_t>(std::floor(days)) - 25569) * 86400;
    std::tm date{};
    // Split as UTC, so that the time zone cannot move the date by a day; only the next call
    // applies local time.
    gmtime_r(&utc, &date);
    const auto start = LocalTimeToTimeT(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, 0, 0, 1);
    // A day that cannot be converted gives 0, and from 0 on every object's time passes.
    return {start.value_or(0), date};
}

}  // namespace

fs::path BackupWorkFolder() { return ProgramFolder / "Temp"; }
// One fixed place, so the archive of a deletion replaces that of the deletion before it.
fs::path DeletionArchivePath() { return ProgramFolder / "data" / "deleted.zip"; }

// Clears leftovers outside a run. If the folder cannot be opened, nothing is done and nothing is
// reported.
void ClearBackupWorkFiles()
{
    TWorkFolder work;
    if (work.Open(BackupWorkFolder())) ClearWorkFolder(work);
}

// Stores the object in ObjectRecordBuffer under a new id, which it leaves there for the caller's
// points and note. With deleteMatching it never adds: it deletes a stored object of the same type
// and anchor and still returns false, so callers write nothing more.
bool ImportObjectRecord(bool deleteMatching)
{
    IsamLibrary& isam = CtreeStd();
    auto key = ObjectTypePositionKey(ObjectRecordBuffer.Type, ObjectRecordBuffer.Lat, ObjectRecordBuffer.Lon);
    if (isam.TransformKey(kIdPositionKey, key.data(), key.size()) != kIsamOk) return false;
    TObjectIdBytes stored{};
    if (isam.GetEqual(kIdPositionKey, key.data(), key.size(), stored.data(), stored.size()) == kIsamOk) {
        if (deleteMatching) {
            const TObjectIdRecord match = DecodeObjectIdRecord(stored);
            DeleteObject(match.Type, match.Id);
        }
        return false;  // an object of this type at this anchor is never taken twice
    }
    if (deleteMatching) return false;
    const int32_t id = NewObjectId(irImported);
    // An id of 0 means that none was given.
    if (id == 0) return false;
    ObjectRecordBuffer.Id = id;
    LastImportedObjectId = id;
    const TObjectIdBytes bytes = EncodeObjectIdRecord(ObjectRecordBuffer);
    return isam.AddRecord(kIdDataFile, bytes.data(), bytes.size()) == kIsamOk;
}

bool ImportDepthSounding(int32_t x, int32_t y, float depth)
{
    LastStoredSounding.Depth = 0;
    const double lon = nrm2deg(x), lat = nrm2deg(y);
    // The depth test is negated so that a value that is not a number is refused too. Depths of 0
    // and 6500 are still accepted.
    if (std::fabs(lon) > 180.0 || std::fabs(lat) > 90.0 || !(depth >= 0.0f && depth <= 6500.0f)) return false;
    DepthSensorPos = {deg2nrm(lon), deg2nrm(lat)};
    // Depends on the latitude of this sounding, so the position has to be set first.
    DepthLatFactor = DepthCellLatFactor(DepthSensorPos.y, false);
    AddDepthSounding(0, 500, depth);
    // When the first call leaves this flag set, the tile is stored under level 0's row and column,
    // both flags are cleared, and the same sounding is given to level 0 once more. The other
    // levels get it once.
    if (DepthTileEntered) {
        const TDepthLevelState& level0 = DepthLevelState[0];
        StoreDepthTile(true, DepthTileDirty != 0, static_cast<int16_t>(level0.KeyRow), static_cast<int16_t>(level0.KeyColumn));
        DepthTileEntered = 0;
        DepthTileDirty = 0;
        AddDepthSounding(0, 500, depth);
    }
    AddDepthSounding(1, 1000, depth);
    AddDepthSounding(2, 2000, depth);
    AddDepthSounding(3, 4000, depth);
    return true;
}

// Runs one transfer from start to end and shows its result. False means that nothing was chosen,
// the user declined, or something failed.
bool RunBackupTransfer(const TBackupRun& run)
{
    TBackupCounts counts;
    LastBackupCounts = counts;
    // Delete mode is an export too: the objects are archived before they go.
    const bool exporting = run.deleteMode || run.exportMode;
    if (!run.tracks && !run.routes && !run.symbols && !run.lines && !run.depths) return false;
    // Opened once, never through a link of its name: what the run deletes and writes there stays
    // in the program's own folder.
    TWorkFolder work;
    if (!work.Open(BackupWorkFolder())) {
        ShowMessageBox("The work folder " + Utf8ToCp1252(BackupWorkFolder().string()) +
                           " is a link or no folder: nothing was read or written.\nMake it a plain folder and try again.",
                       "Marivo Backup", kStopBox);
        return false;
    }
    ClearWorkFolder(work);
    // Created after the folder, hence destroyed before it, while the folder is still open for
    // clearing. It covers every return below.
    const TWorkFilesRemoval removal(work);

    bool ok = true;
    bool noData = false;
    if (exporting) {
        ok = TExport(run, work, counts).Run();
        if (!ok) {
            LastBackupCounts = counts;
            return false;
        }
    } else {
        const TImportEnd end = Import(run, work, counts);
        ok = end == TImportEnd::Done;
        noData = end == TImportEnd::NoData;
    }
    LastBackupCounts = counts;

    // Also called after an import that failed; a failed export has returned above.
    if (!run.deleteMode && TheBackupHooks.movePointer) TheBackupHooks.movePointer();
    if (noData) {
        RunBox(work, "No data available !", "Marivo backup diskette", kStopBox);
        return false;
    }
    // A failure has said what it was; counts of nothing would only hide it.
    if (!ok || run.deleteSelectedDown) return ok;
    // Five counts of at most 11 characters and 38 characters of labels make 93, so the text fits.
    char text[128];
    if (!run.depths) {
        std::snprintf(text, sizeof text, "tracks:%d routes:%d symbols:%d lines:%d error:%d", counts.tracks, counts.routes,
                      counts.symbols, counts.lines, counts.errors);
    } else {
        // An export's soundings are counted by the walk, an import's in counts.
        std::snprintf(text, sizeof text, "depths:%d error:%d", exporting ? ExportedDepthCount : counts.depths, counts.errors);
    }
    // A deletion ends without a summary.
    if (!run.deleteMode) RunBox(work, text, "Transferred", MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST);
    return ok;
}

void InstallBackupTransferRunner()
{
    // Captures nothing, so the stored function stays valid after this one returns.
    BackupTransferRunner = [](const TBackupRequest& request) {
        TBackupRun run;
        run.deleteMode = request.deleteData;
        run.exportMode = request.copyOut;
        run.displaySelection = request.displaySelection;
        run.limitedArea = request.limitedArea;
        run.tracks = request.tracks;
        run.routes = request.routes;
        run.symbols = request.symbols;
        run.lines = request.lines;
        run.depths = request.depths;
        run.file = request.file;
        // The box protects what Copy OUT writes and opens what Copy IN reads.
        run.protect = request.password && !request.deleteData;
        run.password = SecretText(request.archivePassword);
        // A date from the hook goes before the one saved in the setup.
        const double date = TheSaveSetupHooks.copyFromDate ? TheSaveSetupHooks.copyFromDate() : SetupImage.Params.CopyFromDate;
        // Yields the start of that day for comparing and the date itself for the description. Only
        // the export looks at them; an import takes objects of any age.
        std::tie(run.fromTime, run.fromDate) = LocalDayStart(date);
        run.deleteSelectedDown = request.deleteSelected;
        return RunBackupTransfer(run);
    };
}
