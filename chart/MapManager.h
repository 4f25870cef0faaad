// The chart program's single owner of the chart engine: the opened chart databases, the engine
// object, the presentations with their shared palette, the tide-station list, the drawing
// priorities, and the two questions it answers directly: which chart levels cover a position, and
// what dangers and special areas lie in the own ship's look-ahead sector.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chart/Palettes.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/ChartTypes.h"
#include "platform/chartengine/DangerQuery.h"
#include "platform/chartengine/DisplayCategory.h"
#include "platform/chartengine/EngineResult.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/Tides.h"
#include "platform/geodesy/cmgbase.h"

class MapView;
struct PixelRect;

// One opened chart database.
struct TMapGeoDatabase {
    std::shared_ptr<GeoDatabase> database;
    std::shared_ptr<GeoViewSet> viewSet;
    std::string name;  // as opened, or the default database's name
    Guid topic;
};

// One presentation known to the manager.
struct TMapSymbolization {
    std::shared_ptr<Presentation> presentation;
    std::string name;        // the registry subkey it was made from, or "S52"
    TPaletteHandle palette;  // its copy of the shared palette; null until the first palette pass
    Guid topic;
};

// The port index of "no station": every index from 0 up is a station of the tides database.
inline constexpr int32_t kNoTidePort = -1;

// One tide station.
struct TMapTidePort {
    int32_t longitude = 0;  // map units
    int32_t latitude = 0;
    int32_t portIndex = kNoTidePort;  // in the tides database
    int32_t screenX = 0;    // filled by the tide-port lister for stations in the view
    int32_t screenY = 0;
};

// One row of the drawing-priority list.
struct TPriEntry {
    int32_t classCode = 0;
    int32_t priority = 0;  // position in the priority table, 0 first
};

// Object classes in drawing priority, position 0 drawn first.
inline constexpr int kDrawingPriorityCount = 182;
extern const std::array<int32_t, kDrawingPriorityCount> DrawingPriorityTable;

inline constexpr int kLightLabelCapacity = 500;

// Where the engine finds its databases and the current one (from the settings file beside the
// program; the charts lie in "Charts" below the installation folder).
EngineFolders ChartEngineFolders();
// The tides folder: "TIDES" below the installation folder.
std::filesystem::path TidesFolder();
// The world chart's land file, WORLD/land.dat below the installation folder (written at set-up).
std::filesystem::path WorldLandFile();

class MapManager {
public:
    MapManager();
    virtual ~MapManager();
    MapManager(const MapManager&) = delete;
    MapManager& operator=(const MapManager&) = delete;

    // 1 on success; 0 with everything released on failure.
    int Init(int openDatabase);
    // Releases what Init acquired; safe to call twice.
    void Reset();

    int OpenDatabase(std::string_view name);
    void GetDatabaseName(int index, std::string* name) const;
    // The database's two objects, borrowed: the manager keeps them, the caller holds its own copy
    // of the shared handle (no release to do). E_POINTER when both outputs are null; E_INVALIDARG
    // for a name that is not open or an entry with neither object.
    HRESULT GetDatabase(std::string_view name, std::shared_ptr<GeoDatabase>* database,
                        std::shared_ptr<GeoViewSet>* viewSet) const;
    int RegisterDrawingPriorities();

    // Presentations and the shared palette.
    HRESULT RebuildSymbolizations();
    HRESULT LoadTopicPresentations(const Guid& topic);
    int FindSymbolizationIndex(std::string_view name, const Guid& topic) const;
    HRESULT EnsureS52Symbolization();
    // The presentation of that name, without taking a reference of its own (the pointer is valid
    // while the manager keeps it). E_INVALIDARG for a null output or an empty name.
    HRESULT GetSymbolization(std::string_view name, Presentation** presentation) const;
    TPaletteHandle GetWeatherPalette() const;
    HRESULT SetPaletteMode(int scheme);

    // The chart levels 0..7 of the cells covering the point, ascending, each once, however many
    // cells cover it. 0 (and no levels) when the coverage cannot be read.
    int GetCoverage(int32_t longitude, int32_t latitude, std::vector<int32_t>* levels) const;

    // The look-ahead polygon; a null array or no points keep the stored one.
    void SetDangerArea(const GeoPoint* points, int count);
    // Checks the stored polygon for dangers (depths below d1 metres, overhead clearances below
    // d2 metres) and special areas. count: dangers found, at most 5; areaClass: the special area
    // to report now (each once while it stays), 0 none. Returns 0 when the check did not run.
    int CheckDangerArea(float depthLimit, float heightLimit, int32_t* count, int32_t* areaClass, int mode);

    // Tide stations (TidePorts.cpp). The stations whose screen point lies in the view, edges
    // included, in the manager's order; false (and none) without stations or without a view.
    bool ListTidePorts(const MapView* view, const PixelRect& viewRect, std::vector<TMapTidePort>* ports) const;
    // The station's predictions; false for kNoTidePort, an index out of range or unreadable data.
    bool GetTidePort(int32_t portIndex, std::shared_ptr<ITidesPort>* port) const;
    // The station nearest to the position (the later one on equal distances) with its height in
    // metres at the half hour step of port time now (truncated), its index and name.
    bool GetNearestTide(const GeoPoint& position, int32_t* portIndex, std::string* name, double* height) const;
    bool GetNearestTide(const GeoPoint& position, std::time_t now, int32_t* portIndex, std::string* name,
                        double* height) const;

    // The presentation factory, made on first need; null when it cannot be made.
    PresentationFactory* Factory();

    int Initialised = 0;
    std::vector<MapView*> Views;  // not owned
    std::vector<TMapGeoDatabase> Databases;
    std::vector<TMapSymbolization> Symbolizations;
    std::shared_ptr<GeoDatabase> Database;  // the first database's
    std::unique_ptr<PresentationFactory> PresentationFactory_;
    std::unique_ptr<ChartEngine> Engine;
    const S57Catalogue* Catalogue = nullptr;
    std::unique_ptr<ITidesDatabase> TidesDatabase_;
    std::vector<TMapTidePort> TidePorts;
    std::unique_ptr<GeoDangerQuery> DangerQuery;
    ComPtr<GeoLimitFilter> DangerFilter;
    std::unique_ptr<GeoPoint[]> DangerArea;
    int DangerAreaCount = 0;
    std::array<int32_t, 2> PresentationSize{3500, 3500};
    int PaletteMode = 0;
    int32_t DatabaseInfo = 0;
    int32_t PriorityHandle = 0;
    int LightLabelCount = 0;
    std::unique_ptr<std::array<GeoPoint, kLightLabelCapacity>> LightLabelPoints;
    std::unique_ptr<std::vector<std::string>> LightLabelNames;

private:
    HRESULT AddSymbolizationColours(symb_palette_t* builder, TMapSymbolization& symbolization);
    HRESULT GetSymbolizationColours(const symb_palette_t& builder, const Presentation& presentation,
                                     std::vector<tagCMColorEntry>* colours);
    int InitSteps(int openDatabase);
};

extern MapManager* TheMapManager;
