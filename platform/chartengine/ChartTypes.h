// Small value types shared by every chart-engine object: 16-byte identifiers (objects, cells,
// topics, interfaces), the picked-object record and an intrusive pointer for the objects whose
// life the callers control by reference counts (query filters).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class GeoDatabase;

// 16 bytes, written in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with the first
// three groups read little-endian (as Windows GUIDs are).
struct Guid {
    std::array<uint8_t, 16> bytes{};
    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;
    bool IsNull() const;
};

// "{...}" text, upper-case hex. Parsing accepts either case; anything else gives nullopt.
std::string GuidToText(const Guid& guid);
std::optional<Guid> GuidFromText(std::string_view text);

// The presentation topic of charts; a database or presentation reporting the null GUID belongs
// to it too.
extern const Guid kChartTopic;  // {4c0d7c80-be95-11d2-8d71-008048c219d3}
extern const Guid IID_IUnknown;
extern const Guid IID_IGeoDatabaseQueryFilter;  // {253F1311-4BA6-11D1-D0D3-D1C82DCCDDCF}

// A chart object's identifier: bytes 0..7 its S-57 long name (AGEN u16, FIDN u32, FIDS u16,
// little-endian), bytes 8..15 the name stem of its cell ("ZZ5DEMO1", zero padded). It stays the
// same across updates of the cell. All zero: no object.
using ObjectId = Guid;
// A cell's key: bytes 0..3 the cell's index in its database (u32 little-endian), 4..7 zero,
// 8..15 the cell name stem (zero padded), as in object ids.
using CellKey = Guid;

ObjectId MakeObjectId(uint16_t agen, uint32_t fidn, uint16_t fids, std::string_view cellStem);
CellKey MakeCellKey(uint32_t index, std::string_view cellStem);
uint32_t CellIndexOf(const CellKey& key);
std::string CellStemOf(const Guid& idOrKey);  // the 8-byte stem without padding

// One picked chart object: its identifier and the database it belongs to.
struct goGUID {
    ObjectId id;
    std::shared_ptr<GeoDatabase> database;
};

// Geometry kinds of chart objects.
enum GeometryKind : int32_t {
    kGeometryNone = 0,
    kGeometryPoint = 1,
    kGeometryLine = 2,
    kGeometryArea = 3,
    kGeometrySoundings = 6,  // a group of 3-D points
};

// Classes the engine adds to the S-57 catalogue.
inline constexpr int32_t kWorldBackgroundClass = 10001;

// Intrusive reference for objects counted the COM way (AddRef/Release, the last Release deletes).
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* p) : p_(p)
    {
        if (p_)
            p_->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ComPtr& operator=(ComPtr o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() { reset(); }
    void reset()
    {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};
