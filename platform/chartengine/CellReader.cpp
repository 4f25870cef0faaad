// S-57 cells through GDAL's S-57 driver.
#include "platform/chartengine/CellReader.h"

#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/ChartTypes.h"
#include "platform/chartengine/Projection.h"
#include "platform/chartengine/S57Catalogue.h"

#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

constexpr double kPi = 3.14159265358979323846;

void RegisterDriver()
{
    // GDAL's driver table is shared by the process, so call_once keeps the registration to a
    // single run even when several threads read their first cell at the same time. S-57 alone is
    // registered here.
    static std::once_flag once;
    std::call_once(once, [] { RegisterOGRS57(); });
}

// Collects GDAL's messages while a cell is read; at most 50 lines, one per distinct text.
struct MessageSink {
    std::vector<std::string> lines;
    // Texts already kept in lines, prefix included; a driver that repeats one complaint per record
    // then takes up a single line.
    std::set<std::string> seen;
    bool updateTrouble = false;
    // GDAL takes a plain function pointer, so this is static and finds its sink through the user
    // data that ScopedMessages pushed with it.
    static void CPL_STDCALL Handle(CPLErr severity, CPLErrorNum, const char* text)
    {
        auto* self = static_cast<MessageSink*>(CPLGetErrorHandlerUserData());
        if (!self || !text)
            return;
        std::string line = (severity >= CE_Failure ? "error: " : severity == CE_Warning ? "warning: " : "note: ");
        line += text;
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // This test comes before the duplicate check and the limit on lines, so update trouble is
        // noticed even when its message is not kept. It works on the lower-case text, hence
        // "Update" and "RVER" match too.
        if (severity >= CE_Warning && (lower.find("update") != std::string::npos || lower.find("rver") != std::string::npos))
            self->updateTrouble = true;
        if (severity == CE_Debug)
            return;
        if (self->lines.size() < 50 && self->seen.insert(line).second)
            self->lines.push_back(line);
    }
};

// Routes GDAL's messages to a sink for the length of a scope. GDAL keeps handlers as a stack, so
// push and pop must pair, and the sink has to outlive this object.
class ScopedMessages {
public:
    explicit ScopedMessages(MessageSink* sink) { CPLPushErrorHandlerEx(&MessageSink::Handle, sink); }
    ~ScopedMessages() { CPLPopErrorHandler(); }
};

// Fields every feature carries; everything else is an attribute.
bool IsRecordField(const char* name)
{
    static const char* const fields[] = {"RCID", "PRIM", "GRUP", "OBJL", "RVER", "AGEN", "FIDN", "FIDS", "LNAM", "LNAM_REFS", "FFPT_RIND"};
    for (const char* f : fields)
        if (std::strcmp(f, name) == 0)
            return true;
    return false;
}

// The attributes whose text ReadFeature rewrites in metres when the cell gives depths in another
// unit; other attributes keep the text GDAL returned.
bool IsDepthAttribute(const char* name)
{
    return !std::strcmp(name, "VALSOU") || !std::strcmp(name, "VALDCO") || !std::strcmp(name, "DRVAL1") ||
           !std::strcmp(name, "DRVAL2");
}

bool UsableLonLat(double lon, double lat)
{
    return std::isfinite(lon) && std::isfinite(lat) && lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0;
}

// A feature before the cell's origin is known: parts in degrees.
struct RawFeature {
    CellFeature feature;
    // Each inner vector is one line, one ring or one set of points. Depths are already in metres
    // here, because AddPoint applies the factor.
    std::vector<std::vector<std::array<double, 3>>> parts;  // lon, lat, depth
};

// Fills one ParsedCell in a fixed order: ReadHeader first, since it sets the depth factor, then
// ReadFeature for every feature, then Finish once. Attributes and texts go straight into the cell,
// while geometry waits in raws_ until the extent of the whole cell is known.
class Reader {
public:
    explicit Reader(ParsedCell& cell) : cell_(cell) {}

    // Keeps the first text of each kind, so a thousand bad coordinates give one warning. The kind
    // is a key for this check and is not shown.
    void Note(const std::string& kind, const std::string& text)
    {
        if (noted_.insert(kind).second && cell_.messages.size() < 60)
            cell_.messages.push_back(text);
    }

    void ReadHeader(OGRLayer* dsid)
    {
        dsid->ResetReading();
        std::unique_ptr<OGRFeature> f(dsid->GetNextFeature());
        if (!f) {
            Note("dsid", "warning: no data set identification record");
            return;
        }
        auto text = [&](const char* name) -> std::string {
            const int i = f->GetFieldIndex(name);
            return i >= 0 && f->IsFieldSetAndNotNull(i) ? f->GetFieldAsString(i) : std::string();
        };
        // A missing or null field gives 0, as does a negative or non-numeric one; values above
        // INT32_MAX are held at that limit. Going through the text lets string and integer fields
        // be read alike.
        auto number = [&](const char* name) -> int32_t {
            const int i = f->GetFieldIndex(name);
            if (i < 0 || !f->IsFieldSetAndNotNull(i))
                return 0;
            const long long v = std::atoll(f->GetFieldAsString(i));
            return static_cast<int32_t>(std::clamp<long long>(v, 0, INT32_MAX));
        };
        // Drops the extension and keeps at most eight characters: "AB512345.000" becomes
        // "AB512345". If nothing is left, the name taken from the file stays in the header.
        std::string name = text("DSID_DSNM");
        if (const size_t dot = name.rfind('.'); dot != std::string::npos)
            name.resize(dot);
        if (!name.empty())
            cell_.header.name = name.substr(0, 8);
        cell_.header.intendedUsage = number("DSID_INTU");
        cell_.header.edition = number("DSID_EDTN");
        cell_.header.update = number("DSID_UPDN");
        cell_.header.issueDate = text("DSID_ISDT");
        cell_.header.comment = text("DSID_COMT");
        cell_.header.compilationScale = number("DSPM_CSCL");
        // Must be set before the first feature is read, since soundings and depth attributes are
        // multiplied by it on the way in. A cell without the field yields 0, which
        // DepthUnitToMetres maps to a factor of 1.
        depthFactor_ = DepthUnitToMetres(number("DSPM_DUNI"));
        cell_.header.level = ChartLevelOf(cell_.header.intendedUsage, cell_.header.compilationScale);
        std::string upper = cell_.header.comment;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        cell_.header.synthetic = upper.find("NOT FOR NAVIGATION") != std::string::npos;
    }

    // Appends to the last part, so the caller must have opened one. A rejected point is left out
    // by itself and the rest of its line or ring closes up around it.
    void AddPoint(RawFeature& raw, double lon, double lat, double depth)
    {
        if (!UsableLonLat(lon, lat) || !std::isfinite(depth)) {
            Note("coordinate", "warning: coordinates outside the world were left out");
            return;
        }
        raw.parts.back().push_back({lon, lat, depth * depthFactor_});
    }

    void AddCurve(RawFeature& raw, const OGRSimpleCurve* curve, size_t minimum)
    {
        raw.parts.emplace_back();
        for (int i = 0; i < curve->getNumPoints(); ++i)
            AddPoint(raw, curve->getX(i), curve->getY(i), 0);
        // Counted after unusable points were dropped, so a line of three points with two bad ones
        // falls here. The minimum of four for rings is a triangle whose first point is repeated at
        // the end.
        if (raw.parts.back().size() < minimum) {
            raw.parts.pop_back();
            // The minimum is part of the key, so short lines and short rings each get their own
            // warning.
            Note("short" + std::to_string(minimum), minimum >= 4 ? "warning: rings with fewer than four points were left out"
                                                                    : "warning: lines with fewer than two points were left out");
        }
    }

    // Flattens a geometry into parts and sets the feature's kind. The rings of a polygon, outer
    // and inner, become equal parts in their stored order, with no mark of which is which. The
    // feature's class code must be set beforehand, because multipoints depend on it.
    void AddGeometry(RawFeature& raw, const OGRGeometry* g)
    {
        if (!g || g->IsEmpty())
            return;
        // wkbFlatten removes the Z flag, so a 3D point or line takes the same case as its flat
        // form.
        switch (wkbFlatten(g->getGeometryType())) {
        case wkbPoint: {
            const OGRPoint* p = g->toPoint();
            raw.feature.kind = kGeometryPoint;
            raw.parts.emplace_back();
            AddPoint(raw, p->getX(), p->getY(), 0);
            break;
        }
        case wkbMultiPoint: {
            const OGRMultiPoint* mp = g->toMultiPoint();
            // Class 129 counts as soundings even if the geometry carries no Z; other multipoints
            // do so when they are 3D. Z is read for soundings alone.
            const bool soundings = raw.feature.classCode == 129 || g->Is3D();
            raw.feature.kind = soundings ? kGeometrySoundings : kGeometryPoint;
            raw.parts.emplace_back();
            for (const OGRPoint* p : *mp)
                AddPoint(raw, p->getX(), p->getY(), soundings ? p->getZ() : 0);
            break;
        }
        case wkbLineString:
            raw.feature.kind = kGeometryLine;
            AddCurve(raw, g->toLineString(), 2);
            break;
        case wkbMultiLineString:
            raw.feature.kind = kGeometryLine;
            for (const OGRLineString* l : *g->toMultiLineString())
                AddCurve(raw, l, 2);
            break;
        case wkbPolygon:
            raw.feature.kind = kGeometryArea;
            for (const OGRLinearRing* r : *g->toPolygon())
                AddCurve(raw, r, 4);
            break;
        case wkbMultiPolygon:
            raw.feature.kind = kGeometryArea;
            for (const OGRPolygon* poly : *g->toMultiPolygon())
                for (const OGRLinearRing* r : *poly)
                    AddCurve(raw, r, 4);
            break;
        default:
            Note("geomtype", std::string("warning: geometry of type ") + g->getGeometryName() + " was left out");
        }
        // A point or multipoint whose coordinates were all rejected leaves an empty part behind;
        // short curves were already removed by AddCurve.
        while (!raw.parts.empty() && raw.parts.back().empty())
            raw.parts.pop_back();
        // The feature itself stays in the cell with its attributes, but is marked as having
        // nothing to draw.
        if (raw.parts.empty())
            raw.feature.kind = kGeometryNone;
    }

    // Copies one feature's identifier and attributes into the cell and queues its geometry. A
    // classCode of 0 or less means the layer name gave no class, and the record's own OBJL is used
    // instead.
    void ReadFeature(OGRFeature& f, int32_t classCode)
    {
        RawFeature raw;
        CellFeature& cf = raw.feature;
        cf.classCode = classCode;
        auto integer = [&](const char* name, int64_t lo, int64_t hi) -> int64_t {
            const int i = f.GetFieldIndex(name);
            if (i < 0 || !f.IsFieldSetAndNotNull(i))
                return 0;
            return std::clamp<int64_t>(f.GetFieldAsInteger64(i), lo, hi);
        };
        // The feature identifier's subfields are unsigned binaries that GDAL hands out as signed
        // 32-bit integers: an FIDN above 2^31 comes negative. Their bit pattern is the value; a
        // clamped one would give thousands of objects the same identifier.
        auto bits = [&](const char* name) -> uint32_t {
            const int i = f.GetFieldIndex(name);
            if (i < 0 || !f.IsFieldSetAndNotNull(i))
                return 0;
            return static_cast<uint32_t>(f.GetFieldAsInteger64(i));
        };
        if (cf.classCode <= 0)
            cf.classCode = static_cast<int32_t>(integer("OBJL", 0, 65535));
        cf.agen = static_cast<uint16_t>(bits("AGEN"));
        cf.fidn = bits("FIDN");
        cf.fids = static_cast<uint16_t>(bits("FIDS"));
        // Attributes of all features share one array. Features are read one after another, so this
        // start and the count taken after the loop describe an unbroken run.
        cf.firstAttribute = static_cast<uint32_t>(cell_.attributes.size());
        const S57Catalogue& catalogue = S57Catalogue::Instance();
        OGRFeatureDefn* defn = f.GetDefnRef();
        for (int i = 0; i < defn->GetFieldCount(); ++i) {
            const char* name = defn->GetFieldDefn(i)->GetNameRef();
            if (IsRecordField(name) || !f.IsFieldSetAndNotNull(i))
                continue;
            // Names the catalogue does not know are dropped silently, without a note in the
            // messages.
            const int32_t code = catalogue.AttributeCode(name);
            if (code < 0)
                continue;
            std::string value;
            const OGRFieldType type = defn->GetFieldDefn(i)->GetType();
            // Lists are stored as one comma-separated text, so the items 3 and 4 become "3,4".
            if (type == OFTStringList) {
                for (char** item = f.GetFieldAsStringList(i); item && *item; ++item)
                    value += (value.empty() ? "" : ",") + std::string(*item);
            } else if (type == OFTIntegerList) {
                int n = 0;
                const int* items = f.GetFieldAsIntegerList(i, &n);
                for (int k = 0; k < n; ++k)
                    value += (value.empty() ? "" : ",") + std::to_string(items[k]);
            } else {
                value = f.GetFieldAsString(i);
            }
            // Rewritten only when the whole text is a number: with a factor of 0.3048, "30"
            // becomes 9.144 and is stored as "9.14", while "30 ft" stays as it is. Cells in metres
            // skip this and keep their original digits.
            if (depthFactor_ != 1.0 && IsDepthAttribute(name)) {
                char* end = nullptr;
                const double v = std::strtod(value.c_str(), &end);
                if (end && *end == 0 && std::isfinite(v)) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%.2f", v * depthFactor_);
                    value = buf;
                }
            }
            // Kept as a number beside its text, so it can be compared without parsing. Negative
            // values become 0.
            if (code == 133 /*SCAMIN*/) {
                const long long v = std::atoll(value.c_str());
                cf.scamin = static_cast<int32_t>(std::clamp<long long>(v, 0, INT32_MAX));
            }
            if (value.size() > 4096)
                value.resize(4096);
            // The offset is the length of the shared text before this value is appended, so the
            // push has to come before the append. The stored length separates the values; no
            // terminator is written between them.
            cell_.attributes.push_back({code, static_cast<uint32_t>(cell_.texts.size()), static_cast<uint32_t>(value.size())});
            cell_.texts += value;
        }
        cf.attributeCount = static_cast<uint32_t>(cell_.attributes.size()) - cf.firstAttribute;
        AddGeometry(raw, f.GetGeometryRef());
        raws_.push_back(std::move(raw));
    }

    // Places every feature in cell-local Mercator metres around the middle of the cell.
    void Finish()
    {
        // The first usable point serves as reference, and longitudes are measured as differences
        // from it in the range -180 to 180. A cell across the date line then stays narrow: for
        // 179.5 and -179.5 the differences are 0 and 1, not 0 and -359.
        double refLon = 0, minLat = 90, maxLat = -90, minD = 0, maxD = 0;
        bool any = false;
        for (const RawFeature& r : raws_)
            for (const auto& part : r.parts)
                for (const auto& p : part) {
                    if (!any) {
                        refLon = p[0];
                        any = true;
                    }
                    const double d = std::remainder(p[0] - refLon, 360.0);
                    minD = std::min(minD, d);
                    maxD = std::max(maxD, d);
                    minLat = std::min(minLat, p[1]);
                    maxLat = std::max(maxLat, p[1]);
                }
        // In the same example this gives 179.5 + 0.5 = 180. The sum is not wrapped and can pass
        // 180; the remainder taken for each point below allows for that.
        const double originDeg = any ? refLon + (minD + maxD) / 2 : 0;
        cell_.originLon = originDeg * kPi / 180;
        // The northing of the middle latitude, not the middle of the two northings; these differ
        // because Mercator stretches towards the poles.
        cell_.originY = any ? MercatorNorthing((minLat + maxLat) / 2 * kPi / 180) : 0;
        for (RawFeature& r : raws_) {
            // A copy that gets its part range and box here. Features without geometry pass through
            // too, with no parts and the box left at Nothing.
            CellFeature cf = r.feature;
            cf.firstPart = static_cast<uint32_t>(cell_.parts.size());
            cf.box = CellBox::Nothing();
            for (const auto& part : r.parts) {
                // xy holds two numbers per point, so half its size is the index of the next point:
                // with 10 numbers stored, the part starts at point 5. The same index is used in
                // depth, which gets one entry per point.
                CellPart cp{static_cast<uint32_t>(cell_.xy.size() / 2), static_cast<uint32_t>(part.size())};
                for (const auto& p : part) {
                    // Wrapping again around the origin puts 179.5 at -0.5 degrees and -179.5 at
                    // +0.5, about 55,660 m to either side. Coordinates near zero also keep more
                    // precision than full Mercator values.
                    const double x = std::remainder(p[0] - originDeg, 360.0) * kPi / 180 * kWgs84A;
                    const double y = MercatorNorthing(p[1] * kPi / 180) - cell_.originY;
                    cell_.xy.push_back(x);
                    cell_.xy.push_back(y);
                    cell_.depth.push_back(static_cast<float>(p[2]));
                    cf.box.Add(x, y);
                }
                cell_.parts.push_back(cp);
            }
            cf.partCount = static_cast<uint32_t>(cell_.parts.size()) - cf.firstPart;
            // Picks out the areas that say where the cell has data. An area without CATCOV counts
            // as covered; one with a value other than "1" does not.
            if (cf.classCode == 302 && cf.kind == kGeometryArea) {
                const CellAttribute* catcov = nullptr;
                for (uint32_t i = cf.firstAttribute; i < cf.firstAttribute + cf.attributeCount; ++i)
                    if (cell_.attributes[i].code == 18 /*CATCOV*/)
                        catcov = &cell_.attributes[i];
                // The index is taken before the feature is appended below, so the current size is
                // the position it will get.
                if (!catcov || cell_.Text(*catcov) == "1")
                    cell_.coverageFeatures.push_back(static_cast<uint32_t>(cell_.features.size()));
            }
            cell_.features.push_back(cf);
        }
        raws_.clear();
        // Needs the finished feature list, as does the grid built after it.
        NoteSharedIdentifiers();
        cell_.BuildGrid();
    }

private:
    // An object is found again by its identifier (AGEN, FIDN, FIDS): objects that share one can
    // only be told apart where they are drawn, so the cell says so.
    void NoteSharedIdentifiers()
    {
        // The three parts fill 64 bits without overlap: 16 for AGEN, 32 for FIDN and 16 for FIDS.
        // Three objects with one identifier count as two more, since the first is not a repeat.
        std::set<uint64_t> ids;
        size_t shared = 0;
        for (const CellFeature& f : cell_.features)
            if (!ids.insert(static_cast<uint64_t>(f.agen) << 48 | static_cast<uint64_t>(f.fidn) << 16 | f.fids).second)
                ++shared;
        if (shared)
            Note("shared-id", "warning: identifier (AGEN, FIDN, FIDS) used more than once, by " + std::to_string(shared) +
                                  " more object(s); a pick or search by identifier finds the first of them");
    }

    ParsedCell& cell_;
    // Metres per depth unit of the cell; stays 1 when there is no identification record.
    double depthFactor_ = 1.0;
    // Features waiting for the origin; Finish empties it.
    std::vector<RawFeature> raws_;
    std::set<std::string> noted_;
};

// Runs a Reader over an open data set. The sink must be the one receiving GDAL's messages during
// the read, and its lines are moved out, so the caller must not use them afterwards.
std::shared_ptr<ParsedCell> ReadOpened(GDALDataset& ds, const std::string& fallbackName, MessageSink& sink)
{
    auto cell = std::make_shared<ParsedCell>();
    // Set before the header is read, so that a cell without a usable DSID name still has one.
    cell->header.name = fallbackName.substr(0, 8);
    Reader reader(*cell);
    const S57Catalogue& catalogue = S57Catalogue::Instance();
    // Fetched by name rather than met in the layer loop, so the depth factor is known whatever the
    // order of the layers.
    if (OGRLayer* dsid = ds.GetLayerByName("DSID"))
        reader.ReadHeader(dsid);
    for (OGRLayer* layer : ds.GetLayers()) {
        const std::string name = layer->GetName();
        if (name == "DSID")
            continue;
        const int32_t code = catalogue.ClassCode(name);
        layer->ResetReading();
        for (auto& f : *layer) {
            if (cell->features.size() >= 2'000'000)
                break;
            reader.ReadFeature(*f, code);
        }
    }
    reader.Finish();
    // GDAL's lines come after the reader's own notes and share their limit of 60, so the notes
    // take precedence.
    for (std::string& line : sink.lines)
        if (cell->messages.size() < 60)
            cell->messages.push_back(std::move(line));
    return cell;
}

// Options that fit what the Reader expects: update files applied, each sounding group kept as one
// multipoint for AddGeometry, and features without the spatial primitives behind them. The list
// ends with a null pointer, as GDAL requires, and is static so that the returned pointer stays
// valid.
char** OpenOptions()
{
    static const char* const options[] = {"UPDATES=APPLY",       "SPLIT_MULTIPOINT=OFF", "ADD_SOUNDG_DEPTH=OFF",
                                          "RETURN_PRIMITIVES=OFF", "LNAM_REFS=ON",         "RECODE_BY_DSSI=ON",
                                          "RETURN_LINKAGES=OFF",  nullptr};
    return const_cast<char**>(options);
}

}  // namespace

// Maps the cell's depth unit code to metres per unit; a depth of 10 under code 4 becomes 18.288 m.
// Codes not listed, including the 0 of a missing field, leave depths unchanged.
double DepthUnitToMetres(int duni)
{
    switch (duni) {
    case 2:  // fathoms and feet: depths are given in feet below 11 fathoms... read as feet
    case 3:
        return 0.3048;
    case 4:
        return 1.8288;
    default:
        return 1.0;
    }
}

// Returns null when GDAL cannot open the file, and writes to error in that case alone; error may
// be null. Problems inside a cell that does open end up in its messages instead.
std::shared_ptr<ParsedCell> ReadS57Cell(const std::filesystem::path& path, std::string* error)
{
    RegisterDriver();
    MessageSink sink;
    std::shared_ptr<ParsedCell> cell;
    {
        // Declared before the data set, so it is destroyed after it: messages from closing the
        // file still reach the sink.
        ScopedMessages scoped(&sink);
        const char* drivers[] = {"S57", nullptr};
        std::unique_ptr<GDALDataset> ds(
            GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, OpenOptions(), nullptr));
        if (!ds) {
            // The first message collected is taken as the reason, with its "error: " or "warning:
            // " prefix.
            if (error)
                *error = sink.lines.empty() ? "not an S-57 cell" : sink.lines.front();
            return nullptr;
        }
        cell = ReadOpened(*ds, path.stem().string(), sink);
    }
    // Checked after the data set is closed, so trouble reported while closing counts as well.
    if (sink.updateTrouble)
        cell->header.updatesIncomplete = true;
    return cell;
}

// Reads a cell held in memory by giving it a path in GDAL's memory file system and passing that to
// ReadS57Cell. The name should look like a file name, since its stem is the fallback for the
// cell's name.
std::shared_ptr<ParsedCell> ReadS57CellFromBytes(const std::string& name, const std::string& bytes, std::string* error)
{
    static int serial = 0;
    // The running number gives each cell a folder of its own, so cells with the same name do not
    // meet under one path.
    const std::string path = "/vsimem/marivo_cell_" + std::to_string(++serial) + "/" + name;
    // FALSE leaves the buffer with the caller: GDAL reads the bytes in place without copying or
    // freeing them, so they must stay unchanged until the unlink below.
    VSILFILE* f = VSIFileFromMemBuffer(path.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(bytes.data())),
                                       bytes.size(), FALSE);
    if (!f) {
        if (error)
            *error = "cannot map the bytes";
        return nullptr;
    }
    // Closes this handle only; the file stays reachable by its path for the read that follows.
    VSIFCloseL(f);
    auto cell = ReadS57Cell(path, error);
    // Runs whether or not the read succeeded, and must come after it. Without it the path would go
    // on pointing at bytes the caller may since have freed.
    VSIUnlink(path.c_str());
    return cell;
}
