/*
 * Owns the chart engine's objects for the program: open databases, presentations with their shared
 * palette, tide stations and the danger query. Init builds them in a fixed order and either
 * completes or puts everything back through Reset, which the destructor uses too. Databases come
 * first, because presentations are loaded by their topics, and the palette is then merged from all
 * loaded presentations. Coverage and danger checks query the main database, and the danger check
 * carries its memory from one call to the next in the global DangerStates.
 */
#include "chart/MapManager.h"

#include <algorithm>

#include "chart/DangerState.h"
#include "chart/Registry.h"
#include "core/StartupState.h"
#include "platform/chartengine/GeoQuery.h"

MapManager* TheMapManager = nullptr;

// The position in the list is the priority that RegisterDrawingPriorities hands over: class 74
// gets 0, class 5 gets 1. Moving an entry therefore shifts the priority of those after it. The
// list has to fill kDrawingPriorityCount, since missing entries would become class 0.
const std::array<int32_t, kDrawingPriorityCount> DrawingPriorityTable = {
    74,  5,   6,   7,   8,   9,   14,  15,  16,  17,  18,  19,  75,  76,  77,  11,  12,  39,  84,  87,  90,
    122, 58,  101, 103, 113, 20,  21,  22,  92,  93,  94,  86,  159, 98,  153, 108, 109, 110, 40,  41,  145,
    146, 147, 148, 149, 150, 152, 133, 53,  85,  47,  57,  64,  82,  105, 123, 124, 29,  111, 102, 55,  128,
    89,  95,  112, 27,  96,  66,  154, 63,  91,  104, 28,  33,  1,   45,  4,   3,   10,  306, 81,  78,  303,
    312, 304, 309, 68,  60,  50,  25,  56,  54,  2,   120, 83,  48,  67,  88,  97,  135, 132, 36,  156, 136,
    137, 138, 139, 140, 141, 142, 143, 160, 305, 300, 308, 310, 301, 311, 307, 79,  61,  23,  24,  114, 115,
    38,  46,  49,  80,  107, 130, 157, 158, 106, 116, 117, 52,  59,  13,  26,  34,  35,  51,  62,  65,  125,
    127, 151, 155, 118, 44,  144, 126, 131, 134, 504, 99,  100, 37,  31,  32,  121, 42,  43,  69,  70,  71,
    119, 72,  73,  400, 401, 402, 500, 501, 502, 503, 30,  129, 302, 10001,
};

namespace {

// A failed engine step inside Init; Init catches it, resets and reports 0.
struct TEngineStepFailed {};

// Throws, so it belongs only in code that runs under Init, where the exception is caught.
void Check(bool ok)
{
    if (!ok) throw TEngineStepFailed{};
}

// The chart components' folder: as the settings file names it, else where that file lies.
std::filesystem::path InstallFolder()
{
    const std::filesystem::path folder = RegistryFolder(ReadRegistryString(kInstallKey, "KeyPath"));
    return folder.empty() ? RegistryFile().parent_path() : folder;
}

}  // namespace

EngineFolders ChartEngineFolders()
{
    return {InstallFolder() / "Charts", ReadRegistryString(kDatabaseKey, "Current"), WorldLandFile()};
}

std::filesystem::path TidesFolder() { return InstallFolder() / "TIDES"; }

std::filesystem::path WorldLandFile() { return InstallFolder() / "WORLD" / "land.dat"; }

MapManager::MapManager()
    : LightLabelPoints(std::make_unique<std::array<GeoPoint, kLightLabelCapacity>>()),
      LightLabelNames(std::make_unique<std::vector<std::string>>())
{
}

MapManager::~MapManager() { Reset(); }

// Returns 1 when every checked step succeeded. After a failed one, Reset also drops databases that
// were opened before the call, so a later try has to open them again.
int MapManager::Init(int openDatabase)
{
    try {
        return InitSteps(openDatabase);
    } catch (const TEngineStepFailed&) {
        Reset();
        return 0;
    }
}

int MapManager::InitSteps(int openDatabase)
{
    // With openDatabase 0 an earlier OpenDatabase call must have added an entry, or the next check
    // fails. The first entry becomes the main database.
    if (openDatabase != 0) Check(OpenDatabase("") != 0);
    Check(!Databases.empty());
    Database = Databases.front().database;
    // The result is not checked: having no presentation does not stop the start.
    RebuildSymbolizations();
    Engine = std::make_unique<ChartEngine>();
    Check(RegisterDrawingPriorities() != 0);
    Check(Database && SUCCEEDED(Database->GetInfoValue(&DatabaseInfo)));
    // A borrowed pointer into the database, valid only while Database is held.
    Catalogue = &Database->Catalogue();

    TidesDatabase_ = std::make_unique<TidesDatabase>();
    // Anything but S_OK fails; a folder without tide data opens with no stations.
    Check(TidesDatabase_->Open(TidesFolder()) == S_OK);
    int32_t stations = 0;
    // A negative count would turn into a huge size in the assign below.
    Check(SUCCEEDED(TidesDatabase_->GetStationCount(&stations)) && stations >= 0);
    TidePorts.assign(static_cast<std::size_t>(stations), TMapTidePort{});
    for (int32_t i = 0; i < stations; ++i) {
        double latitude = 0.0, longitude = 0.0;
        std::string name;
        Check(SUCCEEDED(TidesDatabase_->GetStation(i, &latitude, &longitude, &name)));
        // Stations come in degrees and are stored in map units, with longitude first. The station
        // index is kept so that the port can be traced back to the tide database.
        TidePorts[static_cast<std::size_t>(i)] = {deg2nrm(longitude), deg2nrm(latitude), i, 0, 0};
    }

    DangerQuery = std::make_unique<GeoDangerQuery>();
    DangerFilter = GeoLimitFilter::Create();
    Check(static_cast<bool>(DangerFilter));
    Check(SUCCEEDED(DangerQuery->Attach(Database)));
    // Set last, because CollectDepthPoints takes this flag as the sign that the manager can be
    // used.
    Initialised = 1;
    return 1;
}

// Runs after a failed Init as well as at the end, so each step has to cope with members that were
// never filled. Initialised is cleared first and the main database is let go last.
void MapManager::Reset()
{
    Initialised = 0;
    Views.clear();
    TidePorts.clear();
    // The handle belongs to the database and must be given back while that is still held. Setting
    // it to 0 afterwards keeps a second Reset from releasing it again.
    if (PriorityHandle != 0 && Database) Database->ReleaseDrawingPriorities(PriorityHandle);
    PriorityHandle = 0;
    Databases.clear();
    Symbolizations.clear();
    LightLabelNames.reset();
    LightLabelPoints.reset();
    LightLabelCount = 0;
    DangerArea.reset();
    DangerAreaCount = 0;
    PresentationFactory_.reset();
    Engine.reset();
    Catalogue = nullptr;
    TidesDatabase_.reset();
    DangerQuery.reset();
    DangerFilter.reset();
    Database.reset();
}

// An empty name opens the current database. The entry is then named after the current one in the
// database list, or after the database itself if the list gives no name. Nothing is added to
// Databases unless it opened and its topic could be read, so a failure leaves the list as it was.
int MapManager::OpenDatabase(std::string_view name)
{
    std::string entryName;
    if (name.empty()) {
        GetDatabaseName(-1, &entryName);
    } else {
        entryName = std::string(name);
    }
    std::shared_ptr<GeoDatabase> database;
    if (FAILED(GeoDatabase::Open(ChartEngineFolders(), name, &database)) || !database) return 0;
    Guid topic;
    if (FAILED(database->GetTopic(&topic))) return 0;
    auto viewSet = std::make_shared<GeoViewSet>();
    viewSet->Attach(database);
    if (entryName.empty()) entryName = database->Name();
    Databases.push_back({std::move(database), std::move(viewSet), std::move(entryName), topic});
    return 1;
}

// Index -1 stands for the current database. On failure the caller's string stays unchanged, which
// lets OpenDatabase recognise a missing name by its still being empty.
void MapManager::GetDatabaseName(int index, std::string* name) const
{
    if (name == nullptr) return;
    const GeoDatabaseList list(ChartEngineFolders());
    int32_t i = index;
    if (index == -1 && FAILED(list.GetCurrentIndex(&i))) return;
    std::string found;
    if (SUCCEEDED(list.GetName(i, &found))) *name = std::move(found);
}

// Either output may be null, but not both. Requested outputs are emptied first, so a failed lookup
// leaves no old pointer behind. One delivered output is enough for S_OK, so a caller asking for
// both has to test each.
HRESULT MapManager::GetDatabase(std::string_view name, std::shared_ptr<GeoDatabase>* database,
                                std::shared_ptr<GeoViewSet>* viewSet) const
{
    if (database == nullptr && viewSet == nullptr) return E_POINTER;
    if (database) database->reset();
    if (viewSet) viewSet->reset();
    const auto it = std::find_if(Databases.begin(), Databases.end(),
                                 [&](const TMapGeoDatabase& d) { return d.name == name; });
    if (it == Databases.end()) return E_INVALIDARG;
    bool delivered = false;
    if (database && it->database) {
        *database = it->database;
        delivered = true;
    }
    if (viewSet && it->viewSet) {
        *viewSet = it->viewSet;
        delivered = true;
    }
    return delivered ? S_OK : E_INVALIDARG;
}

int MapManager::RegisterDrawingPriorities()
{
    if (!Database) return 0;
    std::vector<TPriEntry> list;
    list.reserve(DrawingPriorityTable.size());
    for (std::size_t i = 0; i < DrawingPriorityTable.size(); ++i)
        list.push_back({DrawingPriorityTable[i], static_cast<int32_t>(i)});
    std::vector<int32_t> records;
    records.reserve(list.size() * 4);
    // Four words per class, of which the second and fourth are 0. The first two table entries
    // become 74, 0, 0, 0 and 5, 0, 1, 0.
    for (const TPriEntry& e : list) records.insert(records.end(), {e.classCode, 0, e.priority, 0});
    int32_t handle = 0;
    // A refused table is not an error here: the handle stays 0, Reset then has nothing to release,
    // and the function still returns 1. Only a missing database gives 0.
    if (FAILED(Database->RegisterDrawingPriorities(static_cast<int32_t>(list.size()), records.data(), &handle)))
        handle = 0;
    PriorityHandle = handle;
    return 1;
}

// --- presentations --------------------------------------------------------------------------------

PresentationFactory* MapManager::Factory()
{
    // Made on first use; after a Reset the next call creates a new one.
    if (!PresentationFactory_) PresentationFactory_ = std::make_unique<PresentationFactory>();
    return PresentationFactory_.get();
}

HRESULT MapManager::RebuildSymbolizations()
{
    // Starts from an empty list, so presentations whose topic has no open database any more
    // disappear.
    Symbolizations.clear();
    for (const TMapGeoDatabase& db : Databases) {
        if (db.database) LoadTopicPresentations(db.topic);
    }
    return Symbolizations.empty() ? E_NO_PRESENTATION : S_OK;
}

HRESULT MapManager::LoadTopicPresentations(const Guid& topic)
{
    PresentationFactory* factory = Factory();
    if (factory == nullptr) return E_NOINTERFACE;
    for (const std::string& name : ListRegistrySubkeys(PresentationKey(GuidToText(topic)))) {
        // Several databases can share a topic; the presentation loaded for the first one serves
        // the others.
        if (FindSymbolizationIndex(name, topic) >= 0) continue;
        std::shared_ptr<Presentation> presentation;
        // A presentation that cannot be created is passed over so that the remaining ones still
        // load.
        if (FAILED(factory->CreatePresentation(topic, name, PresentationSize[0], PresentationSize[1], &presentation)) ||
            !presentation)
            continue;
        Symbolizations.push_back({std::move(presentation), name, nullptr, topic});
    }
    if (!(topic == kChartTopic) && !topic.IsNull()) EnsureS52Symbolization();
    // New presentations change the merged palette, so it is rebuilt for all of them in the current
    // colour scheme. With nothing loaded this returns E_NOINTERFACE.
    return SetPaletteMode(PaletteMode);
}

int MapManager::FindSymbolizationIndex(std::string_view name, const Guid& topic) const
{
    for (std::size_t i = 0; i < Symbolizations.size(); ++i) {
        if (Symbolizations[i].name == name && Symbolizations[i].topic == topic) return static_cast<int>(i);
    }
    return -1;
}

HRESULT MapManager::EnsureS52Symbolization()
{
    // Only the name is compared, so an S52 entry of any topic is enough.
    for (const TMapSymbolization& s : Symbolizations) {
        if (s.name == "S52") return S_OK;
    }
    PresentationFactory* factory = Factory();
    if (factory == nullptr) return E_NOINTERFACE;
    std::shared_ptr<Presentation> presentation;
    HRESULT hr = factory->CreatePresentation(kChartTopic, "S52", PresentationSize[0], PresentationSize[1], &presentation);
    // If the first name fails a second one is tried. Either result is stored under the name S52,
    // so that the search above finds it next time.
    if (FAILED(hr)) hr = factory->CreatePresentation(kChartTopic, "C-Map", PresentationSize[0], PresentationSize[1],
                                                     &presentation);
    if (SUCCEEDED(hr) && presentation) Symbolizations.push_back({std::move(presentation), "S52", nullptr, kChartTopic});
    return hr;
}

// The first entry with the name wins, whatever its topic. The pointer handed out carries no
// ownership, so it must not be kept across a rebuild or Reset, which empty the list.
HRESULT MapManager::GetSymbolization(std::string_view name, Presentation** presentation) const
{
    if (presentation == nullptr || name.empty()) return E_INVALIDARG;
    *presentation = nullptr;
    for (const TMapSymbolization& s : Symbolizations) {
        if (s.name == name) {
            *presentation = s.presentation.get();
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

TPaletteHandle MapManager::GetWeatherPalette() const
{
    for (const TMapSymbolization& s : Symbolizations) {
        if (s.name == "wthr") return s.palette;
    }
    return nullptr;
}

// Merges the colours of all presentations into one palette for the scheme. The scheme is
// remembered only on success: an invalid one, or a call with no presentations loaded, leaves
// PaletteMode as it was.
HRESULT MapManager::SetPaletteMode(int scheme)
{
    if (scheme < 0 || scheme >= kColourSchemeCount) return E_INVALIDARG;
    if (Symbolizations.empty()) return E_NOINTERFACE;
    symb_palette_t builder(scheme);
    for (TMapSymbolization& s : Symbolizations) {
        if (s.presentation) AddSymbolizationColours(&builder, s);
    }
    // A separate pass, because the palette is complete only once all presentations have added
    // their colours. Copies made in the first loop would lack the later ones.
    for (TMapSymbolization& s : Symbolizations) {
        s.palette = builder.palette ? std::make_shared<TLogPalette>(*builder.palette) : nullptr;
    }
    PaletteMode = scheme;
    return S_OK;
}

HRESULT MapManager::AddSymbolizationColours(symb_palette_t* builder, TMapSymbolization& symbolization)
{
    if (!symbolization.presentation) return E_INVALIDARG;
    Presentation& presentation = *symbolization.presentation;
    // Has to be set before the colours are fetched: GetSymbolizationColours uses it to find the
    // settings entry and to form the palette file's name.
    builder->name = presentation.Name();
    std::vector<tagCMColorEntry> colours;
    const HRESULT hr = GetSymbolizationColours(*builder, presentation, &colours);
    if (FAILED(hr)) return hr;
    const std::vector<uint16_t> map = builder->AddColours(colours);
    // The map is passed on only as far as both sides reach: 60 mapped entries for 64 colours set
    // 60, and 70 set 64.
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(map.size()), presentation.ColourCount());
    return presentation.SetColourIndexMap(count, map.data());
}

// Looks for a palette file in the folder given by the settings and falls back to the
// presentation's built-in colours if that yields none. Success means at least one colour was
// found.
HRESULT MapManager::GetSymbolizationColours(const symb_palette_t& builder, const Presentation& presentation,
                                            std::vector<tagCMColorEntry>* colours)
{
    const int32_t count = presentation.ColourCount();
    if (count <= 0) return E_FAIL;
    // A presentation without a topic is looked up under the chart topic.
    const Guid topic = presentation.Topic().IsNull() ? kChartTopic : presentation.Topic();
    const std::string key = PresentationKey(GuidToText(topic));
    colours->clear();
    for (const std::string& subkey : ListRegistrySubkeys(key)) {
        const std::string entry = key + "\\" + subkey;
        if (ReadRegistryString(entry, "Name") != builder.name) continue;
        const std::filesystem::path folder = RegistryFolder(ReadRegistryString(entry, "Path"));
        if (!folder.empty()) {
            int32_t start = 0;
            ReadPaletteFile(builder.scheme, builder.name, colours, &start, folder / (builder.name + ".pal"));
        }
        // The first entry with the right name ends the search even if it had no folder or its file
        // gave no colours; the fallback below then takes over.
        break;
    }
    if (colours->empty()) {
        const HRESULT hr = presentation.GetColours(builder.scheme, colours);
        if (FAILED(hr)) return hr;
    }
    return colours->empty() ? E_FAIL : S_OK;
}

// --- coverage and danger check ----------------------------------------------------------------------

int MapManager::GetCoverage(int32_t longitude, int32_t latitude, std::vector<int32_t>* levels) const
{
    if (levels == nullptr) return 0;
    // Emptied at once and filled only at the very end, so any return of 0 leaves the caller with
    // an empty list.
    levels->clear();
    if (!Database) return 0;
    std::unique_ptr<GeoCoverageQuery> query = Database->NewCoverageQuery();
    if (!query) return 0;
    GeoCover region;
    // A rectangle whose edges coincide asks for the cells at this one position.
    const GeoRect point{longitude, latitude, longitude, latitude};
    GeoCover__asn_GeoRect(&region, &point);
    if (query->Run(region, 1000000000, 0) != S_OK) return 0;
    std::vector<int32_t> found;
    CellKey key;
    while (query->NextCell(&key) == S_OK) {
        std::vector<int32_t> info;
        // One cell that cannot be read, or whose record is too short to hold the level, ends the
        // whole call instead of giving a partial list.
        if (Database->GetCellInfo(key, &info) != S_OK || info.size() <= kCellInfoLevel) return 0;
        found.push_back(info[kCellInfoLevel]);
    }
    std::sort(found.begin(), found.end());
    // Unique removes only neighbouring duplicates, so the sort must come first: 3, 1, 3 becomes 1,
    // 3.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    *levels = std::move(found);
    return 1;
}

void MapManager::SetDangerArea(const GeoPoint* points, int count)
{
    if (points == nullptr || count <= 0) return;
    // The points are copied, so the caller's array need not outlive the call. Null or an empty
    // list is ignored above and keeps the earlier area.
    DangerArea = std::make_unique<GeoPoint[]>(static_cast<std::size_t>(count));
    std::copy(points, points + count, DangerArea.get());
    DangerAreaCount = count;
}

// Needs an area from SetDangerArea and the query from Init. Returns 1 for a completed check, even
// if it found nothing, and 0 otherwise; the outputs are written only with 1 and either may be
// null. Failures before the results are fetched leave DangerStates untouched.
int MapManager::CheckDangerArea(float depthLimit, float heightLimit, int32_t* count, int32_t* areaClass, int mode)
{
    if (!DangerArea || DangerAreaCount <= 0 || !DangerQuery || !DangerFilter) return 0;
    TGeoPolygone polygon;
    for (int i = 0; i < DangerAreaCount; ++i) TGeoPolygone__add_GeoPoint(&polygon, &DangerArea[static_cast<std::size_t>(i)]);

    DangerFilter->SetLimits(depthLimit, heightLimit);
    void* filter = nullptr;
    if (SUCCEEDED(DangerFilter->QueryInterface(IID_IGeoDatabaseQueryFilter, &filter)) && filter) {
        auto* f = static_cast<IGeoDatabaseQueryFilter*>(filter);
        DangerQuery->SetFilter(f);
        f->Release();  // the query holds its own reference
    }
    if (FAILED(DangerQuery->SetLimits(1000, -1))) return 0;
    // Mode 0 measures from the area's first point, so the order given to SetDangerArea matters.
    const GeoPoint reference = mode == 0 ? DangerArea[0] : GeoPoint{0, INT32_MIN};
    if (FAILED(DangerQuery->SetReferencePoint(reference))) return 0;
    if (FAILED(DangerQuery->Run(polygon))) return 0;

    std::unique_ptr<DangerEnumeration> results;
    const HRESULT hr = DangerQuery->GetResults(&results);
    int32_t dangers = 0;
    if (FAILED(hr) || !results) {
        // E_NOINTERFACE without a result list counts as nothing found and goes on to Finish. Any
        // other failure, or success without a list, sets all special areas back to absent, so one
        // that is still there will be reported anew.
        if (hr != E_NOINTERFACE || results) {
            DangerStates.Abandon();
            return 0;
        }
    } else {
        // Every result is looked at, so a special area listed after many dangers is still seen
        // and not taken for absent (which would report it again at the next check).
        ChartObject object;
        while (results->Next(&object) == S_OK) {
            // Found has to be called for every object, even past the reporting limit, because it
            // also records which special areas are present.
            if (DangerStates.Found(object.ClassCode())) ++dangers;
        }
    }
    // A check that found nothing still ends: areas that left are forgotten.
    const int32_t reported = DangerStates.Finish();
    DangerQuery->Reset();
    // The count is capped only here, after all results were seen: seven dangers are reported as
    // five.
    if (count) *count = std::min(dangers, kMaxReportedDangers);
    if (areaClass) *areaClass = reported;
    return 1;
}
