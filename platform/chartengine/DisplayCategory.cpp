// Display categories by class, and the engine object that makes them.
#include "platform/chartengine/DisplayCategory.h"

#include <algorithm>
#include <array>

namespace {

// Smallest category per class code; classes not listed are Other.
struct ClassCategory {
    int32_t code;
    DisplayCategory::Level level;
};
constexpr ClassCategory kTable[] = {
    // Base: what a chart must never leave out.
    {30, DisplayCategory::Base},     // COALNE
    {43, DisplayCategory::Base},     // DEPCNT (only the safety contour is drawn in base)
    {68, DisplayCategory::Base},     // ISTZNE
    {71, DisplayCategory::Base},     // LNDARE
    {86, DisplayCategory::Base},     // OBSTRN
    {146, DisplayCategory::Base},    // TSSBND
    {147, DisplayCategory::Base},    // TSSCRS
    {148, DisplayCategory::Base},    // TSSLPT
    {149, DisplayCategory::Base},    // TSSRON
    {150, DisplayCategory::Base},    // TSEZNE
    {152, DisplayCategory::Base},    // TWRTPT
    {153, DisplayCategory::Base},    // UWTROC
    {154, DisplayCategory::Base},    // UNSARE
    {159, DisplayCategory::Base},    // WRECKS
    {302, DisplayCategory::Base},    // M_COVR
    {10001, DisplayCategory::Base},  // the world background
    // Standard: depth areas, aids to navigation, lights, bridges and overhead lines, regulated areas.
    {3, DisplayCategory::Standard},    // ACHBRT
    {4, DisplayCategory::Standard},    // ACHARE
    {5, DisplayCategory::Standard},    // BCNCAR
    {6, DisplayCategory::Standard},    // BCNISD
    {7, DisplayCategory::Standard},    // BCNLAT
    {8, DisplayCategory::Standard},    // BCNSAW
    {9, DisplayCategory::Standard},    // BCNSPP
    {11, DisplayCategory::Standard},   // BRIDGE
    {14, DisplayCategory::Standard},   // BOYCAR
    {15, DisplayCategory::Standard},   // BOYINB
    {16, DisplayCategory::Standard},   // BOYISD
    {17, DisplayCategory::Standard},   // BOYLAT
    {18, DisplayCategory::Standard},   // BOYSAW
    {19, DisplayCategory::Standard},   // BOYSPP
    {21, DisplayCategory::Standard},   // CBLOHD
    {27, DisplayCategory::Standard},   // CTNARE
    {39, DisplayCategory::Standard},   // DAYMAR
    {40, DisplayCategory::Standard},   // DWRTCL
    {41, DisplayCategory::Standard},   // DWRTPT
    {42, DisplayCategory::Standard},   // DEPARE
    {46, DisplayCategory::Standard},   // DRGARE
    {51, DisplayCategory::Standard},   // FAIRWY
    {65, DisplayCategory::Standard},   // HULKES
    {74, DisplayCategory::Standard},   // LNDMRK
    {75, DisplayCategory::Standard},   // LIGHTS
    {76, DisplayCategory::Standard},   // LITFLT
    {77, DisplayCategory::Standard},   // LITVES
    {83, DisplayCategory::Standard},   // MIPARE
    {85, DisplayCategory::Standard},   // NAVLNE
    {94, DisplayCategory::Standard},   // PIPOHD
    {95, DisplayCategory::Standard},   // PONTON
    {108, DisplayCategory::Standard},  // RCRTCL
    {109, DisplayCategory::Standard},  // RECTRC
    {112, DisplayCategory::Standard},  // RESARE
    {122, DisplayCategory::Standard},  // SLCONS
    {144, DisplayCategory::Standard},  // TOPMAR
};

}  // namespace

DisplayCategory::Level DisplayCategory::CategoryOfClass(int32_t classCode)
{
    for (const ClassCategory& c : kTable)
        if (c.code == classCode)
            return c.level;
    return Other;
}

HRESULT DisplayCategory::IsMember(const ChartObject* object, int32_t reserved, int32_t* member) const
{
    if (!object || !member || !object->IsValid())
        return E_INVALIDARG;
    *member = CategoryOfClass(object->ClassCode()) <= level_ ? 1 : 0;
    return S_OK;
}

HRESULT ChartEngine::CreateDisplayCategory(std::string_view name, const std::shared_ptr<GeoDatabase>& database,
                                           std::shared_ptr<DisplayCategory>* out) const
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!database)
        return E_INVALIDARG;
    if (name == "S52 Base")
        *out = std::make_shared<DisplayCategory>(DisplayCategory::Base);
    else if (name == "S52 Standard")
        *out = std::make_shared<DisplayCategory>(DisplayCategory::Standard);
    else if (name == "S52 Other")
        *out = std::make_shared<DisplayCategory>(DisplayCategory::Other);
    else
        return E_INVALIDARG;
    return S_OK;
}
