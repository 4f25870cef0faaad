// Queries over a database: the object query (cells chosen for a display scale, objects inside a
// coverage region that pass SCAMIN and the caller's filter) and the coverage query (the cells
// whose coverage meets a region). A query asks its filter once per candidate object.
#pragma once

#include "platform/chartengine/ChartObject.h"
#include "platform/chartengine/ChartTypes.h"
#include "platform/chartengine/EngineResult.h"
#include "platform/geodesy/cmgbase.h"

#include <cstdint>
#include <memory>
#include <vector>

class GeoDatabase;
struct ParsedCell;

// The filter a query consults. Reference counted: whoever creates one with count 0 hands it to a
// query, the query takes the reference, and its last Release deletes the filter.
class IGeoDatabaseQueryFilter {
public:
    // IID_IUnknown or IID_IGeoDatabaseQueryFilter: the object with one reference added, S_OK;
    // anything else: *out = null, E_NOINTERFACE.
    virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // drop = 1 to leave the candidate out, 0 to keep it. E_INVALIDARG for a null candidate.
    virtual HRESULT Filter(int32_t reserved, const ChartObject* candidate, int32_t* drop) = 0;

protected:
    virtual ~IGeoDatabaseQueryFilter() = default;
};

// Objects of one cell that a query found, in the cell's drawing order.
struct QueryCellResult {
    std::shared_ptr<const ParsedCell> cell;
    int32_t level = 0;
    bool underscale = false;  // finer than the scale's band, drawn where no coarser cell covers
    bool generalised = false;  // far below its scale: only its ground (land, water, coast), no texts
    std::vector<uint32_t> objects;  // feature indices in the cell
};

class GeoQuery {
public:
    explicit GeoQuery(std::shared_ptr<GeoDatabase> database);
    ~GeoQuery();
    GeoQuery(const GeoQuery&) = delete;
    GeoQuery& operator=(const GeoQuery&) = delete;

    // Takes a reference on the filter (and drops the one it held); null removes the filter.
    HRESULT SetFilter(IGeoDatabaseQueryFilter* filter);
    // Runs over the region. Cells, in drawing order: the whole-world background; finer cells
    // (underscale) where the region reaches beyond the coverage of the coarser ones, finest
    // first, leaving out those too small to see (Outlined); then every cell whose level's nominal
    // scale is at least half the smaller scale limit (the band), coarse ones first. Objects: those
    // meeting the region whose SCAMIN, when given, is not below the smaller scale limit, that the
    // filter keeps; at most maxCount of them (-1: no limit). scaleLow = scaleHigh = the display
    // scale is the usual call. E_INVALIDARG for a scale limit below 0.
    HRESULT Run(const GeoCover& region, int32_t scaleLow, int32_t scaleHigh, int32_t maxCount);
    // S_OK when the last run found objects, S_FALSE when it found none, E_FAIL before a run.
    HRESULT Fetch();
    // The found objects one at a time, cells coarse first: S_OK, or S_FALSE after the last.
    HRESULT Next(ChartObject* object);
    // Forgets the result (the filter stays set).
    HRESULT Close();

    int32_t Scale() const { return scale_; }
    const GeoCover& Region() const { return region_; }
    const std::vector<QueryCellResult>& Cells() const { return cells_; }
    // Cells (indices in the database) meeting the region that are too small at this scale to be
    // drawn and that no drawn cell hides: shown by their coverage's outline only.
    const std::vector<size_t>& Outlined() const { return outlined_; }
    size_t ObjectCount() const;
    std::shared_ptr<GeoDatabase> Database() const { return database_; }

private:
    std::shared_ptr<GeoDatabase> database_;
    ComPtr<IGeoDatabaseQueryFilter> filter_;
    GeoCover region_;
    int32_t scale_ = 0;
    bool ran_ = false;
    std::vector<QueryCellResult> cells_;
    std::vector<size_t> outlined_;
    size_t nextCell_ = 0;
    size_t nextObject_ = 0;
};

class GeoCoverageQuery {
public:
    explicit GeoCoverageQuery(std::shared_ptr<GeoDatabase> database);
    // Every cell whose coverage (M_COVR, CATCOV 1) meets the region, whatever its level, when the
    // scale range is 1 000 000 000 .. 0; a narrower range keeps the cells whose nominal scale lies
    // in it. The whole-world background cell meets every region. A degenerate rectangle (a point)
    // is tested against the coverage polygons themselves. Unbounded: no cell is left out.
    HRESULT Run(const GeoCover& region, int32_t scaleLow, int32_t scaleHigh);
    // S_OK with the next cell's key, S_FALSE after the last.
    HRESULT NextCell(CellKey* key);

private:
    std::shared_ptr<GeoDatabase> database_;
    std::vector<CellKey> keys_;
    size_t next_ = 0;
};
