// Cell collection, the persisted coverage index and the parsed-cell cache.
#include "platform/chartengine/CellLibrary.h"

#include "platform/chartengine/CellReader.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/ChartTypes.h"
#include "platform/chartengine/Projection.h"
#include "platform/chartengine/WorldLand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// Lists the base cells of a folder with their headers and coverage, and parses a cell's contents
// when they are needed. Scan takes unchanged cells from the index file, reads the others with
// ReadS57Cell and saves the index if something changed. Get hands out parsed cells, and Remember
// drops the least recently used ones above the memory budget. entries_, parsed_ and unreadable_
// share one numbering, so Scan must run before Get can find a cell. The background world cells are
// built apart from this and shared between libraries under a lock.
constexpr char kIndexMagic[8] = {'M', 'V', 'C', 'O', 'V', 'I', 'X', '1'};
// 3: cells the reader refused are no longer indexed (they are read and named again at each opening).
constexpr uint32_t kIndexVersion = 3;
constexpr double kPi = 3.14159265358979323846;

std::string Lower(std::string s)
{
    // The character goes in as unsigned char because tolower is undefined for negative values,
    // which a plain char above 127 can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Update files beside a base cell: same stem, extension .001 ... .999.
std::vector<std::filesystem::path> UpdateFilesOf(const std::filesystem::path& base)
{
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // Stems are compared in lower case, so ab123456.001 belongs to AB123456.000 even where the
    // file system tells the two spellings apart.
    const std::string stem = Lower(base.stem().string());
    for (const auto& e : std::filesystem::directory_iterator(base.parent_path(), ec)) {
        if (!e.is_regular_file(ec))
            continue;
        const std::string ext = e.path().extension().string();
        if (Lower(e.path().stem().string()) != stem || ext.size() != 4)
            continue;
        if (!std::isdigit(static_cast<unsigned char>(ext[1])) || !std::isdigit(static_cast<unsigned char>(ext[2])) ||
            !std::isdigit(static_cast<unsigned char>(ext[3])) || ext == ".000")
            continue;
        out.push_back(e.path());
    }
    // With three digits in each extension, text order is also number order for files of the same
    // stem: .002 comes before .010.
    std::sort(out.begin(), out.end());
    return out;
}

// Expects a path that UpdateFilesOf has accepted: the + 1 steps over the dot, so ".007" gives 7.
int32_t UpdateNumberOf(const std::filesystem::path& p)
{
    return std::atoi(p.extension().string().c_str() + 1);
}

// Collects the base cells (*.000) below `folder` into `bases`. A folder or an entry that cannot be
// read is passed over and named in `skipped`: one damaged or forbidden entry must not hide the
// rest of the database.
void FindBaseCells(const std::filesystem::path& folder, int depth, std::vector<std::filesystem::path>& bases,
                   std::vector<CellScanProblem>& skipped)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        skipped.push_back({folder, ec.message()});
        return;
    }
    // increment with an error code does not throw; on an error it ends the walk and leaves the
    // reason in ec for the check after the loop. The entries met before that stay collected.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        std::error_code kind;
        // Folders are entered only as themselves, never through a link, as before.
        const bool folderEntry = entry.is_directory(kind) && !entry.is_symlink(kind);
        // The starting folder has depth 0, so folders down to depth 4 are read and deeper ones are
        // not. A folder whose own name ends in .000 is entered here rather than taken for a cell.
        if (folderEntry && depth < 4) {
            FindBaseCells(entry.path(), depth + 1, bases, skipped);
        } else if (Lower(entry.path().extension().string()) == ".000") {
            if (entry.is_regular_file(kind))
                bases.push_back(entry.path());
            else if (kind)
                skipped.push_back({entry.path(), kind.message()});
        }
    }
    if (ec)
        skipped.push_back({folder, ec.message()});  // the rest of this folder could not be read
}

// Little-endian writer and bounded reader of the index file.
struct Out {
    std::string bytes;
    void U32(uint32_t v)
    {
        // Bytes are shifted out lowest first, so the file is the same whatever the machine's byte
        // order: 0x01020304 is written as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(v >> (8 * i));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    // A string is its length in bytes followed by the bytes, without a terminator.
    void Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        bytes += s;
    }
};

// Once a read runs past the end, ok stays false and later reads return 0 or an empty string. A
// caller can therefore read a run of fields and test ok once at the end. The bytes are held by
// reference and must outlive the reader.
struct In {
    const std::string& bytes;
    size_t pos = 0;
    bool ok = true;
    bool Need(size_t n)
    {
        // pos moves only after this test has passed, so it never exceeds the size and the
        // subtraction cannot wrap.
        if (!ok || bytes.size() - pos < n)
            ok = false;
        return ok;
    }
    uint32_t U32()
    {
        if (!Need(4))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos + i])) << (8 * i);
        pos += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64()
    {
        // The low half is read in a statement of its own because the order matters: U64 in Out
        // writes it first.
        const uint64_t lo = U32();
        return lo | static_cast<uint64_t>(U32()) << 32;
    }
    std::string Str()
    {
        const uint32_t n = U32();
        // Lengths above 1 MiB count as damage even if that many bytes are left.
        if (n > (1u << 20) || !Need(n))
            return ok = false, std::string();
        std::string s = bytes.substr(pos, n);
        pos += n;
        return s;
    }
    // A count that must fit in what is left, `each` bytes per item at least.
    uint32_t Count(size_t each)
    {
        // This keeps a damaged count from causing a huge allocation: with 80 bytes left and 8
        // bytes per item, 10 passes and 11 fails. The product is formed in 64 bits so that it
        // cannot overflow.
        const uint32_t n = U32();
        if (ok && static_cast<uint64_t>(n) * each > bytes.size() - pos)
            ok = false;
        return ok ? n : 0;
    }
};

// ReadEntry must read the same fields in the same order. A change to either needs a new
// kIndexVersion, or old files would be read with shifted fields.
void WriteEntry(Out& o, const CellEntry& e, const std::filesystem::path& folder)
{
    // Paths are stored relative to the folder and with forward slashes, so the index still fits
    // after the whole database has been moved.
    o.Str(e.path.lexically_relative(folder).generic_string());
    o.U64(e.size);
    o.U64(static_cast<uint64_t>(e.modified));
    o.I32(e.updateFiles);
    o.Str(e.header.name);
    for (int32_t v : {e.header.intendedUsage, e.header.compilationScale, e.header.edition, e.header.update, e.header.level})
        o.I32(v);
    // Two flags share one number: bit 0 is synthetic and bit 1 is updatesIncomplete, so 3 means
    // both.
    o.U32((e.header.synthetic ? 1u : 0u) | (e.updatesIncomplete ? 2u : 0u));
    o.Str(e.header.issueDate);
    o.Str(e.header.comment);
    for (int32_t v : {e.extent.west, e.extent.south, e.extent.east, e.extent.north})
        o.I32(v);
    o.U32(static_cast<uint32_t>(e.coverage.size()));
    for (const auto& ring : e.coverage) {
        o.U32(static_cast<uint32_t>(ring.size()));
        for (const GeoPoint& p : ring) {
            o.I32(p.x);
            o.I32(p.y);
        }
    }
    o.U32(static_cast<uint32_t>(e.messages.size()));
    for (const std::string& m : e.messages)
        o.Str(m);
}

bool ReadEntry(In& in, CellEntry& e, const std::filesystem::path& folder)
{
    const std::string rel = in.Str();
    if (rel.empty() || rel.find("..") != std::string::npos)
        return false;
    e.path = folder / rel;
    e.size = in.U64();
    e.modified = static_cast<int64_t>(in.U64());
    e.updateFiles = in.I32();
    e.header.name = in.Str();
    e.header.intendedUsage = in.I32();
    e.header.compilationScale = in.I32();
    e.header.edition = in.I32();
    e.header.update = in.I32();
    // The level is held to 0..7 here as well, so a stray value in the file cannot get past that
    // range.
    e.header.level = std::clamp(in.I32(), 0, 7);
    const uint32_t flags = in.U32();
    e.header.synthetic = flags & 1u;
    e.updatesIncomplete = flags & 2u;
    e.header.updatesIncomplete = e.updatesIncomplete;
    e.header.issueDate = in.Str();
    e.header.comment = in.Str();
    e.extent.west = in.I32();
    e.extent.south = in.I32();
    e.extent.east = in.I32();
    e.extent.north = in.I32();
    // A ring takes at least the 4 bytes of its own point count, and a point takes 8. These are the
    // minimum sizes that Count checks against.
    const uint32_t rings = in.Count(4);
    for (uint32_t r = 0; r < rings && in.ok; ++r) {
        const uint32_t n = in.Count(8);
        std::vector<GeoPoint> ring(n);
        for (GeoPoint& p : ring) {
            p.x = in.I32();
            p.y = in.I32();
        }
        e.coverage.push_back(std::move(ring));
    }
    const uint32_t messages = in.Count(4);
    for (uint32_t m = 0; m < messages && in.ok; ++m)
        e.messages.push_back(in.Str());
    return in.ok;
}

std::map<std::string, CellEntry> LoadIndex(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::map<std::string, CellEntry> out;
    std::ifstream f(file, std::ios::binary);
    if (!f)
        return out;
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    // 16 bytes are the smallest index: 8 of magic, 4 of version and 4 for the number of entries.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), kIndexMagic, 8) != 0)
        return out;
    In in{bytes, 8};
    if (in.U32() != kIndexVersion)
        return out;
    const uint32_t count = in.Count(16);
    for (uint32_t i = 0; i < count && in.ok; ++i) {
        CellEntry e;
        if (!ReadEntry(in, e, folder))
            return {};  // a damaged index is rebuilt as a whole
        // The key is the full path as text, the same form in which Scan looks up a base cell.
        out[e.path.string()] = std::move(e);
    }
    // A missing, foreign, outdated or damaged index gives an empty map, and Scan then reads each
    // cell anew. The index is only a shortcut and holds nothing that the cells do not.
    return in.ok ? out : std::map<std::string, CellEntry>{};
}

void SaveIndex(const std::filesystem::path& file, const std::vector<CellEntry>& entries, const std::filesystem::path& folder)
{
    Out o;
    o.bytes.assign(kIndexMagic, 8);
    o.U32(kIndexVersion);
    o.U32(static_cast<uint32_t>(entries.size()));
    for (const CellEntry& e : entries)
        WriteEntry(o, e, folder);
    // A folder we cannot write to keeps working without the index.
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        // The stream lives in a block of its own so that it is closed before the rename. Writing
        // beside the index leaves the old one in place until the new one takes its name.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f)
            return;
        f.write(o.bytes.data(), static_cast<std::streamsize>(o.bytes.size()));
        if (!f)
            return;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec)
        std::filesystem::remove(temp, ec);
}

// The count is in ticks of the file clock, whose starting point depends on the library, so it is
// good only for comparing with other values from this function. An unreadable time gives 0.
int64_t ModifiedNs(const std::filesystem::path& p)
{
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(p, ec);
    return ec ? 0 : static_cast<int64_t>(t.time_since_epoch().count());
}

// The coverage of a parsed cell in map units (M_COVR rings, else its box).
void FillCoverage(const ParsedCell& cell, CellEntry& e)
{
    // The box gathers projected coordinates while the rings are converted to map units. The extent
    // is then made from the two converted corners.
    CellBox box = CellBox::Nothing();
    auto ringOf = [&](const CellPart& part) {
        std::vector<GeoPoint> ring;
        for (uint32_t k = 0; k < part.count; ++k) {
            const double x = cell.xy[2 * (part.first + k)], y = cell.xy[2 * (part.first + k) + 1];
            ring.push_back(cell.ToMap(x, y));
            box.Add(x, y);
        }
        return ring;
    };
    for (uint32_t fi : cell.coverageFeatures) {
        const CellFeature& f = cell.features[fi];
        for (uint32_t p = 0; p < f.partCount; ++p)
            e.coverage.push_back(ringOf(cell.parts[f.firstPart + p]));
    }
    // Without coverage areas the cell's own box serves as a single ring of four corners, starting
    // at the south-west and not closed by a repeated point.
    if (e.coverage.empty() && !cell.box.Empty()) {
        const CellBox& b = cell.box;
        box = b;
        e.coverage.push_back({cell.ToMap(b.minX, b.minY), cell.ToMap(b.maxX, b.minY), cell.ToMap(b.maxX, b.maxY),
                              cell.ToMap(b.minX, b.maxY)});
    }
    if (box.Empty())
        return;
    const GeoPoint sw = cell.ToMap(box.minX, box.minY), ne = cell.ToMap(box.maxX, box.maxY);
    // A box around the whole globe is about 40,075,017 m wide. With 1 m allowed for rounding, it
    // gets the full longitude range instead of two converted edges that both lie on the 180 degree
    // meridian.
    if (box.maxX - box.minX >= 2 * kPi * kWgs84A - 1)
        e.extent = {-kMaxLonUnits, sw.y, kMaxLonUnits, ne.y};
    else
        e.extent = {sw.x, sw.y, ne.x, ne.y};
}

// The engine's whole-world cell: the sea everywhere and, from a land resolution, its land areas
// (land before the lakes in it) and coastlines, all objects of the world class told apart by FIDS.
std::shared_ptr<const ParsedCell> MakeWorld(const WorldLandResolution* land)
{
    auto w = std::make_shared<ParsedCell>();
    w->header.name = "WORLD";
    w->header.intendedUsage = 1;
    w->header.compilationScale = 20000000;
    w->header.level = 0;
    // The world cell has no entry in any library, and -1 keeps it apart from the real positions
    // that start at 0.
    w->index = -1;
    // The Mercator northing grows without bound towards the poles, so the sea ends at the
    // projection's limit, and the land latitudes below are clamped to the same value.
    const double limit = kProjectionLatitudeLimit * kPi / 180;
    const double x = kPi * kWgs84A, y0 = MercatorNorthing(-limit), y1 = MercatorNorthing(limit);
    // The sea is one closed rectangle: five points, the last repeating the first.
    w->xy = {-x, y0, x, y0, x, y1, -x, y1, -x, y0};
    w->parts.push_back({0, 5});
    CellFeature f;
    f.classCode = kWorldBackgroundClass;
    f.kind = kGeometryArea;
    f.fidn = 1;
    f.fids = kWorldSea;
    f.firstPart = 0;
    f.partCount = 1;
    f.box = {-x, y0, x, y1};
    w->features.push_back(f);
    if (land) {
        size_t points = w->xy.size() / 2;
        for (const WorldLandArea& area : land->areas)
            points += area.lonLat.size() / 2;
        w->xy.reserve(points * 2);
        w->parts.reserve(1 + 2 * land->areas.size());
        w->features.reserve(1 + 2 * land->areas.size());
        // Longitudes past +-180 stay where they are: the drawing repeats the cell a turn east and west.
        const double radiansPerUnit = kPi / 180e6;
        std::vector<uint32_t> firstPoints;
        for (const WorldLandArea& area : land->areas) {
            CellFeature part;
            part.classCode = kWorldBackgroundClass;
            part.kind = kGeometryArea;
            part.fidn = static_cast<uint32_t>(w->features.size() + 1);
            part.fids = area.level;
            part.firstPart = static_cast<uint32_t>(w->parts.size());
            part.partCount = 1;
            part.box = CellBox::Nothing();
            const uint32_t first = static_cast<uint32_t>(w->xy.size() / 2);
            for (size_t i = 0; i + 1 < area.lonLat.size(); i += 2) {
                // Coordinates come as longitude and latitude pairs in millionths of a degree:
                // 10500000 is 10.5 degrees. Longitude scales straight to metres, while latitude
                // goes through the Mercator formula.
                const double px = kWgs84A * area.lonLat[i] * radiansPerUnit;
                const double py = MercatorNorthing(std::clamp(area.lonLat[i + 1] * radiansPerUnit, -limit, limit));
                w->xy.push_back(px);
                w->xy.push_back(py);
                part.box.Add(px, py);
            }
            // The first point of each area is kept so that the coastlines below can refer to the
            // same points instead of storing them again.
            firstPoints.push_back(first);
            w->parts.push_back({first, static_cast<uint32_t>(w->xy.size() / 2) - first});
            w->features.push_back(part);
        }
        // The shore of every area as lines over the same points, drawn after all areas.
        for (size_t a = 0; a < land->areas.size(); ++a) {
            const WorldLandArea& area = land->areas[a];
            const size_t n = area.lonLat.size() / 2;
            for (size_t i = 0; i + 1 < n;) {
                // shore[i] speaks for the segment from point i to point i + 1. A segment beyond
                // the end of the flags is not shore.
                if (i >= area.shore.size() || !area.shore[i]) {
                    ++i;
                    continue;
                }
                size_t j = i + 1;
                // Joins neighbouring shore segments into one line. With 6 points and flags 1 1 0 0
                // 1, the first line has points 0 to 2 and the second has points 4 and 5.
                while (j + 1 < n && j < area.shore.size() && area.shore[j])
                    ++j;
                CellFeature line;
                line.classCode = kWorldBackgroundClass;
                line.kind = kGeometryLine;
                line.fidn = static_cast<uint32_t>(w->features.size() + 1);
                line.fids = kWorldCoastline;
                line.firstPart = static_cast<uint32_t>(w->parts.size());
                line.partCount = 1;
                line.box = CellBox::Nothing();
                const uint32_t first = firstPoints[a] + static_cast<uint32_t>(i);
                for (uint32_t k = first; k <= firstPoints[a] + j; ++k)
                    line.box.Add(w->xy[2 * k], w->xy[2 * k + 1]);
                w->parts.push_back({first, static_cast<uint32_t>(j - i + 1)});
                w->features.push_back(line);
                // The search goes on at the line's last point, whose own segment is either not
                // shore or past the end, so no segment is drawn twice.
                i = j;
            }
        }
    }
    // Each point gets a depth of 0. This and the grid come last because they need the finished
    // points and features.
    w->depth.assign(w->xy.size() / 2, 0);
    w->BuildGrid();
    return w;
}

}  // namespace

// The world cells of a land file, coarse first with the smallest scale each is drawn at; read once
// per file and shared by every database (they never change).
struct WorldCells {
    std::vector<std::pair<int32_t, std::shared_ptr<const ParsedCell>>> byScale;
};

namespace {

std::shared_ptr<const WorldCells> LoadWorldCells(const std::filesystem::path& file)
{
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::tuple<uint64_t, int64_t, std::shared_ptr<const WorldCells>>> loaded;
    auto cells = std::make_shared<WorldCells>();
    std::error_code ec;
    // Without a file name, or when the size cannot be read, the world is sea alone. That result is
    // not stored, so a file that appears later is found by the next library.
    const uint64_t size = file.empty() ? 0 : std::filesystem::file_size(file, ec);
    if (file.empty() || ec) {
        cells->byScale.emplace_back(0, MakeWorld(nullptr));  // no land file: the sea alone
        return cells;
    }
    const int64_t modified = ModifiedNs(file);
    // The lock is held while the file is read, so two libraries opened at the same time do not
    // both build the cells. The second one waits and gets the first one's.
    const std::lock_guard<std::mutex> lock(mutex);
    // A stored result counts only while size and modification time are unchanged. After a change
    // the file is read again, and libraries already open keep the cells they hold.
    if (auto it = loaded.find(file); it != loaded.end() && std::get<0>(it->second) == size &&
                                     std::get<1>(it->second) == modified)
        return std::get<2>(it->second);
    WorldLand land;
    std::string error;
    if (ReadWorldLand(file, &land, &error)) {
        for (const WorldLandResolution& r : land.resolutions)
            cells->byScale.emplace_back(r.fromScale, MakeWorld(&r));
    } else {
        // A damaged land file leaves the world as sea; the charts themselves are not touched.
        std::fprintf(stderr, "World land left out: %s\n", error.c_str());
        cells->byScale.emplace_back(0, MakeWorld(nullptr));
    }
    // A failed read is stored too, so a damaged file is reported once and not tried again until it
    // changes.
    loaded[file] = {size, modified, cells};
    return cells;
}

}  // namespace

// Only the world cells are loaded here. The folder is not looked at until Scan, and before that
// Get returns null.
CellLibrary::CellLibrary(std::filesystem::path folder, const std::filesystem::path& worldLand)
    : folder_(std::move(folder)), world_(LoadWorldCells(worldLand))
{
}

CellLibrary::~CellLibrary() = default;

std::shared_ptr<const ParsedCell> CellLibrary::World(int32_t scale) const
{
    // The first threshold not above the scale wins. With thresholds 10000000, 1000000 and 0, a
    // scale of 2000000 gets the second cell. A scale below all thresholds gets the last one.
    for (const auto& [fromScale, cell] : world_->byScale)
        if (fromScale <= scale)
            return cell;
    return world_->byScale.back().second;
}

std::filesystem::path CellLibrary::IndexFileOf(const std::filesystem::path& folder)
{
    return folder / ".coverage-index";
}

// Starts from nothing each time, so positions handed out before a Scan may mean other cells after
// it. Parsed cells that callers still hold stay alive through their shared pointers.
void CellLibrary::Scan()
{
    entries_.clear();
    parsed_.clear();
    recent_.clear();
    // Base cells in the folder and up to four levels below it (ENC_ROOT/<cell>/<edition>/<update>/).
    std::vector<std::filesystem::path> bases;
    skipped_.clear();
    FindBaseCells(folder_, 0, bases, skipped_);
    // Sorting makes the numbering depend on the paths and not on the order in which the file
    // system lists them.
    std::sort(bases.begin(), bases.end());
    std::error_code ec;

    const std::filesystem::path indexFile = IndexFileOf(folder_);
    std::map<std::string, CellEntry> known = LoadIndex(indexFile, folder_);
    // A different count reveals cells that have been removed, which the loop below would never
    // meet. A cell that cannot be read is missing from the index too, so it has the index written
    // anew at each scan.
    bool changed = known.size() != bases.size();
    for (const auto& base : bases) {
        const std::vector<std::filesystem::path> updates = UpdateFilesOf(base);
        // Base and updates form one stamp of total size, newest time and number of updates. A base
        // of 1000 bytes with updates of 200 and 300 gives 1500 and 2, so adding or removing an
        // update makes the entry stale.
        uint64_t size = std::filesystem::file_size(base, ec);
        int64_t modified = ModifiedNs(base);
        int32_t lastUpdate = 0;
        for (const auto& u : updates) {
            size += std::filesystem::file_size(u, ec);
            modified = std::max(modified, ModifiedNs(u));
            lastUpdate = std::max(lastUpdate, UpdateNumberOf(u));
        }
        auto k = known.find(base.string());
        if (k != known.end() && k->second.size == size && k->second.modified == modified &&
            k->second.updateFiles == static_cast<int32_t>(updates.size())) {
            // An unchanged cell is taken over unparsed, and the null keeps parsed_ in step with
            // entries_. Get reads the cell when it is first wanted.
            entries_.push_back(std::move(k->second));
            parsed_.push_back(nullptr);
            continue;
        }
        changed = true;
        CellEntry e;
        e.path = base;
        e.size = size;
        e.modified = modified;
        e.updateFiles = static_cast<int32_t>(updates.size());
        std::string error;
        std::shared_ptr<ParsedCell> cell = ReadS57Cell(base, &error);
        ++parses_;
        if (!cell) {
            // Not indexed: the cell is read again at the next opening and named again then.
            Unreadable(base, error);
            continue;
        }
        e.header = cell->header;
        // The highest number found on disk is compared with the last update applied. If .001, .002
        // and .004 exist and the reader got as far as 2, then 2 < 4 marks the cell as incomplete.
        e.updatesIncomplete = cell->header.updatesIncomplete || cell->header.update < lastUpdate;
        e.header.updatesIncomplete = e.updatesIncomplete;
        e.messages = cell->messages;
        FillCoverage(*cell, e);
        // The entry and its empty slot must exist before Remember is called, since it takes the
        // name from the one and fills the other.
        entries_.push_back(std::move(e));
        parsed_.push_back(nullptr);
        cell->index = static_cast<int32_t>(entries_.size() - 1);
        Remember(entries_.size() - 1, cell);
    }
    for (size_t i = 0; i < entries_.size(); ++i)
        entries_[i].header.level = std::clamp(entries_[i].header.level, 0, 7);
    // Cells that failed above have no entry, so each remaining one starts as readable. A new Scan
    // also gives cells that failed in Get another try.
    unreadable_.assign(entries_.size(), false);
    if (changed)
        SaveIndex(indexFile, entries_, folder_);
}

std::shared_ptr<const ParsedCell> CellLibrary::Get(size_t index)
{
    if (index >= entries_.size())
        return nullptr;
    if (parsed_[index]) {
        // Moving the cell to the front marks it as just used, which keeps it from being the next
        // to be dropped.
        recent_.remove(index);
        recent_.push_front(index);
        return parsed_[index];
    }
    if (unreadable_[index])
        return nullptr;  // tried once; a cell that cannot be read is not read again at every draw
    std::string error;
    std::shared_ptr<ParsedCell> cell = ReadS57Cell(entries_[index].path, &error);
    ++parses_;
    if (!cell) {
        unreadable_[index] = true;
        Unreadable(entries_[index].path, error);
        return nullptr;
    }
    // The position is set before the cell is handed out, because callers receive it as const.
    cell->index = static_cast<int32_t>(index);
    Remember(index, cell);
    return cell;
}

void CellLibrary::Unreadable(const std::filesystem::path& path, const std::string& error)
{
    // The reader's reason on one line ("-- ensure that the files were uncompressed..." follows
    // some of GDAL's on a line of its own).
    std::string reason;
    // Each run of blanks, tabs and line ends becomes one space, and leading ones vanish: "error:
    // bad\n  -- hint" turns into "error: bad -- hint", and the prefix removed below leaves "bad --
    // hint".
    for (char c : error.empty() ? std::string("not an S-57 cell") : error) {
        const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (space && (reason.empty() || reason.back() == ' '))
            continue;
        reason += space ? ' ' : c;
    }
    while (!reason.empty() && reason.back() == ' ')
        reason.pop_back();
    if (reason.rfind("error: ", 0) == 0)
        reason.erase(0, 7);
    std::fprintf(stderr, "Chart cell %s cannot be read: %s\n", path.string().c_str(), reason.c_str());
    // Failed cells join the folders and entries that FindBaseCells passed over, so skipped_ holds
    // both kinds and can still grow after Scan, through Get.
    skipped_.push_back({path, reason});
}

void CellLibrary::Remember(size_t index, const std::shared_ptr<ParsedCell>& cell)
{
    // The index's name and level hold: a cell is known by them everywhere else.
    cell->header.name = entries_[index].header.name;
    cell->header.level = entries_[index].header.level;
    // Every position in recent_ must have a parsed cell, because the sum below reads each one.
    // That is why the cell is stored before its position is put in the list.
    parsed_[index] = cell;
    recent_.remove(index);
    recent_.push_front(index);
    // The total is added up anew each time, so there is no running count to keep in step when
    // cells are dropped or forgotten.
    size_t bytes = 0;
    for (size_t i : recent_)
        bytes += parsed_[i]->MemoryBytes();
    // Drops from the back, where the longest unused cells are. With a budget of 100, an older cell
    // of 60 and a new one of 50 make 110, so the older one goes. The newest always stays, even if
    // it exceeds the budget alone.
    while (bytes > budget_ && recent_.size() > 1) {
        const size_t last = recent_.back();
        bytes -= parsed_[last]->MemoryBytes();
        parsed_[last] = nullptr;  // holders of its objects keep it alive
        recent_.pop_back();
    }
}

// Releases the parsed cells but keeps the entries and their numbering, so Get simply reads a cell
// again. The marks of unreadable cells stay as well, and those are not retried before the next
// Scan.
void CellLibrary::Forget()
{
    parsed_.assign(parsed_.size(), nullptr);
    recent_.clear();
}
