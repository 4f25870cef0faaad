// S-57 cells through GDAL's writer.
#include "platform/chartengine/tools/S57CellWriter.h"

#include "platform/chartengine/S57Catalogue.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <memory>

namespace {

// Turns a list of features into an S-57 file. WriteS57Cell opens the dataset and hands each
// feature to one Writer, which writes its nodes and edges first and its feature record last,
// because that record points at them by record name and id. The ids come from the Writer's running
// counters, shared by the whole cell. An id of 0 means a failed write, with the reason in the
// Writer's error text; the first failure ends the run.
constexpr int kRcnmIsolatedNode = 110;
constexpr int kRcnmConnectedNode = 120;
constexpr int kRcnmEdge = 130;

// Classes of the "skin of the earth" (group 1); every other class is group 2.
bool IsGroup1(const std::string& acronym)
{
    static const char* const group1[] = {"DEPARE", "DRGARE", "FLODOC", "HULKES", "LNDARE", "PONTON", "UNSARE"};
    for (const char* g : group1)
        if (acronym == g)
            return true;
    return false;
}

// The dataset is borrowed: WriteS57Cell owns it and must keep it open while the Writer is in use.
// Both kinds of node draw on nextNode, while edges and feature records count on their own. An id
// is taken before its record is written, so a failed write uses it up.
struct Writer {
    GDALDataset* ds = nullptr;
    int nextNode = 1;
    int nextEdge = 1;
    int nextFeature = 1;
    std::string error;

    // The layer belongs to the dataset and must not be freed.
    OGRLayer* Layer(const char* name)
    {
        OGRLayer* l = ds->GetLayerByName(name);
        if (!l)
            error = std::string("no layer ") + name;
        return l;
    }

    bool Create(OGRLayer* layer, OGRFeature& f)
    {
        if (layer->CreateFeature(&f) != OGRERR_NONE) {
            error = std::string("cannot write a feature of ") + layer->GetName();
            return false;
        }
        return true;
    }

    int IsolatedNode(const LonLat& p, const double* depth)
    {
        OGRLayer* layer = Layer("IsolatedNode");
        if (!layer)
            return 0;
        OGRFeature f(layer->GetLayerDefn());
        const int rcid = nextNode++;
        f.SetField("RCNM", kRcnmIsolatedNode);
        f.SetField("RCID", rcid);
        OGRPoint pt(p.lon, p.lat);
        f.SetGeometry(&pt);
        (void)depth;
        return Create(layer, f) ? rcid : 0;
    }

    // All the soundings go into one node record as a multipoint, so the feature needs a single
    // reference however many there are. The depth travels as each point's z value; a point beyond
    // the end of the depths gets 0.
    int Soundings(const std::vector<LonLat>& points, const std::vector<double>& depths)
    {
        OGRLayer* layer = Layer("IsolatedNode");
        if (!layer)
            return 0;
        OGRFeature f(layer->GetLayerDefn());
        const int rcid = nextNode++;
        f.SetField("RCNM", kRcnmIsolatedNode);
        f.SetField("RCID", rcid);
        OGRMultiPoint mp;
        for (size_t i = 0; i < points.size(); ++i) {
            OGRPoint pt(points[i].lon, points[i].lat, i < depths.size() ? depths[i] : 0.0);
            mp.addGeometry(&pt);
        }
        f.SetGeometry(&mp);
        return Create(layer, f) ? rcid : 0;
    }

    // Makes a new node on each call, so lines that meet at one position do not share a node, and
    // neighbouring areas each get their own copy of a common border.
    int ConnectedNode(const LonLat& p)
    {
        OGRLayer* layer = Layer("ConnectedNode");
        if (!layer)
            return 0;
        OGRFeature f(layer->GetLayerDefn());
        const int rcid = nextNode++;
        f.SetField("RCNM", kRcnmConnectedNode);
        f.SetField("RCID", rcid);
        OGRPoint pt(p.lon, p.lat);
        f.SetGeometry(&pt);
        return Create(layer, f) ? rcid : 0;
    }

    // An edge from the first to the last point; GDAL adds the nodes' points back when reading, so
    // the edge itself holds the interior vertices only.
    int Edge(const std::vector<LonLat>& line)
    {
        if (line.size() < 2) {
            error = "a line needs two points";
            return 0;
        }
        // The comparison is exact, which suits rings closed by copying their first point. A closed
        // line has one node serving as both its start and its end.
        const bool closed = line.front().lon == line.back().lon && line.front().lat == line.back().lat;
        const int start = ConnectedNode(line.front());
        const int end = closed ? start : ConnectedNode(line.back());
        if (!start || !end)
            return 0;
        OGRLayer* layer = Layer("Edge");
        if (!layer)
            return 0;
        OGRFeature f(layer->GetLayerDefn());
        const int rcid = nextEdge++;
        f.SetField("RCNM", kRcnmEdge);
        f.SetField("RCID", rcid);
        OGRLineString ls;
        // Skips the first and last points, which the nodes hold. The closed ring A B C D A becomes
        // node A and an edge holding B C D; a line of two points leaves the edge's geometry empty.
        for (size_t i = 1; i + 1 < line.size(); ++i)
            ls.addPoint(line[i].lon, line[i].lat);
        f.SetGeometry(&ls);
        f.SetField("NAME_RCNM_0", kRcnmConnectedNode);
        f.SetField("NAME_RCID_0", start);
        // 255 is S-57's null value: orientation, usage and masking say nothing for an edge's own
        // nodes. TOPI tells the two apart, 1 for the beginning node and 2 for the end node, also
        // when both are the same node.
        f.SetField("ORNT_0", 255);
        f.SetField("USAG_0", 255);
        f.SetField("TOPI_0", 1);
        f.SetField("MASK_0", 255);
        f.SetField("NAME_RCNM_1", kRcnmConnectedNode);
        f.SetField("NAME_RCID_1", end);
        f.SetField("ORNT_1", 255);
        f.SetField("USAG_1", 255);
        f.SetField("TOPI_1", 2);
        f.SetField("MASK_1", 255);
        return Create(layer, f) ? rcid : 0;
    }

    // Collects references while the spatial records are written, then fills in the feature record.
    // When a later part or an attribute fails, the nodes and edges written before it are not taken
    // back, so the caller has to give up the whole cell.
    bool Feature(const FeatureContent& feature, int agency)
    {
        // GDAL's writer makes no layer for the catalogue's first class (ADMARE): such a feature
        // goes through the layer of NEWOBJ, which takes every geometry, with its own OBJL.
        OGRLayer* layer = ds->GetLayerByName(feature.acronym.c_str());
        // Only acronyms the catalogue knows may fall back to the other layer; an unknown one still
        // ends in the error below.
        if (!layer && S57Catalogue::Instance().ClassCode(feature.acronym) > 0)
            layer = ds->GetLayerByName("NEWOBJ");
        if (!layer) {
            error = "no layer " + feature.acronym;
            return false;
        }
        OGRFeatureDefn* defn = layer->GetLayerDefn();
        OGRFeature f(defn);
        std::vector<int> rcnm, rcid, ornt, usag, mask;
        // Adds to all five lists at once, since entry i of each describes the same reference and
        // their lengths must agree. Orientation 1 is forward: edges are written in the order of
        // the feature's points and never reversed.
        auto ref = [&](int nm, int id, int usage) {
            rcnm.push_back(nm);
            rcid.push_back(id);
            ornt.push_back(1);
            usag.push_back(usage);
            mask.push_back(255);
        };
        // S-57's value for a feature without geometry, which the None kind keeps; the others set 1
        // for point, 2 for line or 3 for area.
        int prim = 255;
        switch (feature.kind) {
        case FeatureKind::Point:
            // Only the first point of the first part is used.
            if (feature.parts.empty() || feature.parts[0].empty()) {
                error = feature.acronym + ": a point without position";
                return false;
            }
            if (int id = IsolatedNode(feature.parts[0][0], nullptr))
                ref(kRcnmIsolatedNode, id, 255);
            else
                return false;
            prim = 1;
            break;
        case FeatureKind::Soundings:
            if (feature.parts.empty()) {
                error = "soundings without points";
                return false;
            }
            // 12 bytes a sounding in one field of at most 99 999 bytes.
            if (feature.parts[0].size() > 8000) {
                error = "more than 8000 soundings in one feature";
                return false;
            }
            if (int id = Soundings(feature.parts[0], feature.depths))
                ref(kRcnmIsolatedNode, id, 255);
            else
                return false;
            prim = 1;
            break;
        case FeatureKind::Line:
            for (const auto& part : feature.parts) {
                const int id = Edge(part);
                if (!id)
                    return false;
                ref(kRcnmEdge, id, 255);
            }
            prim = 2;
            break;
        case FeatureKind::Area:
            for (size_t i = 0; i < feature.parts.size(); ++i) {
                std::vector<LonLat> ring = feature.parts[i];
                if (ring.size() < 3) {
                    error = feature.acronym + ": a ring needs three points";
                    return false;
                }
                // Closes the ring on a copy, leaving the caller's content alone. A ring given as A
                // B C becomes A B C A, which Edge then sees as closed; one already closed gets no
                // second closing point.
                if (ring.front().lon != ring.back().lon || ring.front().lat != ring.back().lat)
                    ring.push_back(ring.front());
                const int id = Edge(ring);
                if (!id)
                    return false;
                // Usage 1 marks the exterior boundary and 2 an interior one, so the outer ring has
                // to come first in the parts.
                ref(kRcnmEdge, id, i == 0 ? 1 : 2);
            }
            prim = 3;
            break;
        case FeatureKind::None:
            break;
        }
        f.SetField("RCID", nextFeature++);
        f.SetField("PRIM", prim);
        f.SetField("GRUP", IsGroup1(feature.acronym) ? 1 : 2);
        f.SetField("OBJL", S57Catalogue::Instance().ClassCode(feature.acronym));
        // Agency, FIDN and FIDS together identify the feature across a base cell and its updates,
        // unlike RCID, which numbers the record.
        f.SetField("AGEN", agency);
        // The field is a signed 32-bit integer in GDAL; its bits are written as the unsigned FIDN.
        f.SetField("FIDN", static_cast<int>(static_cast<int32_t>(feature.fidn)));
        f.SetField("FIDS", feature.fids);
        for (const auto& [name, value] : feature.attributes) {
            const int index = defn->GetFieldIndex(name.c_str());
            if (index < 0) {
                error = feature.acronym + " has no attribute " + name;
                return false;
            }
            // List attributes take several values in one text: "3,4" becomes the two entries 3 and
            // 4, and empty entries are dropped. SetField copies the list, so it is freed here.
            if (defn->GetFieldDefn(index)->GetType() == OFTStringList) {
                char** list = CSLTokenizeString2(value.c_str(), ",", 0);
                f.SetField(index, list);
                CSLDestroy(list);
            } else {
                // GDAL converts the text to the field's own type, so numeric attributes can be
                // given as text too.
                f.SetField(index, value.c_str());
            }
        }
        if (!rcnm.empty()) {
            f.SetField("NAME_RCNM", static_cast<int>(rcnm.size()), rcnm.data());
            f.SetField("NAME_RCID", static_cast<int>(rcid.size()), rcid.data());
            f.SetField("ORNT", static_cast<int>(ornt.size()), ornt.data());
            f.SetField("USAG", static_cast<int>(usag.size()), usag.data());
            f.SetField("MASK", static_cast<int>(mask.size()), mask.data());
        }
        return Create(layer, f);
    }
};

}  // namespace

bool WriteS57Cell(const std::filesystem::path& file, const CellContent& cell, std::string* error)
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("S57");
    if (!driver) {
        if (error)
            *error = "GDAL has no S-57 driver";
        return false;
    }
    std::error_code ec;
    // Errors of these two calls are not reported by themselves; a folder that could not be made
    // shows up when the dataset is created.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::remove(file, ec);
    const std::string intu = std::to_string(cell.intendedUsage), cscl = std::to_string(cell.compilationScale),
                      edtn = std::to_string(cell.edition), updn = std::to_string(cell.update),
                      agen = std::to_string(cell.agency);
    // The pointers handed to GDAL refer to these strings, so the vector must not change once they
    // are taken. EXPP is 1 for a new data set and 2 for a revision.
    std::vector<std::string> options = {
        "S57_EXPP=" + std::string(cell.update ? "2" : "1"),
        "S57_INTU=" + intu,
        "S57_EDTN=" + edtn,
        "S57_UPDN=" + updn,
        "S57_UADT=" + cell.updateDate,
        "S57_ISDT=" + cell.issueDate,
        "S57_AGEN=" + agen,
        "S57_COMT=" + cell.comment,
        "S57_CSCL=" + cscl,
    };
    std::vector<char*> argv;
    for (std::string& o : options)
        argv.push_back(o.data());
    // GDAL reads the options up to a null pointer.
    argv.push_back(nullptr);
    std::unique_ptr<GDALDataset> ds(driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, argv.data()));
    if (!ds) {
        if (error)
            *error = "cannot create " + file.string() + ": " + CPLGetLastErrorMsg();
        return false;
    }
    Writer w;
    w.ds = ds.get();
    // One start serves all three counters, since the record name keeps equal ids of different
    // kinds apart. It is at least 1 because 0 stands for failure.
    w.nextNode = w.nextEdge = w.nextFeature = std::max(1, cell.firstRecordId);
    uint32_t fidn = 1;
    for (const FeatureContent& f : cell.features) {
        FeatureContent numbered = f;
        if (!numbered.fidn)
            numbered.fidn = fidn;
        // Numbering carries on after the highest FIDN so far: features given as 0, 10, 0 get 1, 10
        // and 11.
        fidn = std::max(fidn, numbered.fidn) + 1;
        if (!w.Feature(numbered, cell.agency)) {
            if (error)
                *error = w.error;
            return false;
        }
    }
    // Closes the file before success is returned. The Writer's pointer is dead from here on.
    ds.reset();
    return true;
}
