// Presentations: names, colours, index maps, display parameters; the factory.
#include "platform/chartengine/Presentation.h"

#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/PresentationColours.h"

#include <cmath>

namespace {

// Engine parameter numbers the presentations read.
enum Param : int32_t {
    // Each number here is a slot in the 48-entry store of DisplayParameters. A new one must stay
    // below 48, or Set drops it and the reader sees its default.
    kShallowContour = 0,
    kSafetyContour = 1,
    kDeepContour = 2,
    kSafetyDepth = 7,
    kSoundings = 8,
    kLightDescriptions = 9,
    kCategory = 10,
    kIsolatedDangers = 14,
    kContourLabelsHidden = 17,
    kShallowPattern = 19,
    kNamesHidden = 22,
    kDataQualityHidden = 26,
    kDepthUnit = 34,
    kPaperChartSymbols = 43,
    kTextsOff = 44,
};

}  // namespace

void DisplayParameters::Set(int32_t number, double value)
{
    // A refused number or value leaves the slot as it was. Keeping NaN and infinity out here lets
    // the readers below compare and cast without checks of their own.
    if (number >= 0 && number < static_cast<int32_t>(values_.size()) && std::isfinite(value))
        values_[number] = value;
}

// Empties the slots rather than zeroing them, so that each reader falls back to its own default; a
// stored 0 would count as a real setting.
void DisplayParameters::Clear()
{
    values_.fill(std::nullopt);
}

std::optional<double> DisplayParameters::Get(int32_t number) const
{
    if (number < 0 || number >= static_cast<int32_t>(values_.size()))
        return std::nullopt;
    return values_[number];
}

int32_t DisplayParameters::DepthUnit() const
{
    // The match is exact: 1.5 or 3 reads as metres, like a missing parameter.
    const double v = Get(kDepthUnit).value_or(0);
    return v == 1 || v == 2 ? static_cast<int32_t>(v) : 0;
}

double DisplayParameters::DepthUnitFactor() const
{
    switch (DepthUnit()) {
    case 1:
        return 3.2808;  // feet
    case 2:
        return 0.5468;  // fathoms
    default:
        return 1.0;
    }
}

// The chart program divides its depth settings (metres) by the unit factor before it hands them
// over; multiplying back keeps a 10 m safety contour at 10 m whether the soundings read in metres,
// feet or fathoms.
double DisplayParameters::ShallowContour() const
{
    // The factor is applied on reading, so the limit and parameter 34 may be set in either order.
    // They must belong together, though: in feet a 10 m limit arrives as 3.048 and 3.048 * 3.2808
    // gives 10, while a stored 10 left over from metres would read as 32.8. The default is already
    // in metres and skips the factor.
    const auto v = Get(kShallowContour);
    return v ? *v * DepthUnitFactor() : 2.0;
}
double DisplayParameters::SafetyContour() const
{
    const auto v = Get(kSafetyContour);
    return v ? *v * DepthUnitFactor() : 10.0;
}
double DisplayParameters::DeepContour() const
{
    const auto v = Get(kDeepContour);
    return v ? *v * DepthUnitFactor() : 20.0;
}
double DisplayParameters::SafetyDepth() const
{
    const auto v = Get(kSafetyDepth);
    return v ? *v * DepthUnitFactor() : 10.0;
}
int32_t DisplayParameters::Category() const
{
    // Fractions between the ends fall to standard: 0.5 and 1.7 both give 1, while -3 gives 0 and 7
    // gives 2.
    const double v = Get(kCategory).value_or(2);
    return v <= 0 ? 0 : (v >= 2 ? 2 : 1);
}
// Any stored value other than 0 counts as set in these flags. The value_or argument decides the
// unset case: soundings and isolated dangers are then shown, and data quality is hidden.
bool DisplayParameters::SoundingsOn() const { return Get(kSoundings).value_or(1) != 0; }
bool DisplayParameters::LightDescriptionsOn() const { return Get(kLightDescriptions).value_or(0) != 0; }
bool DisplayParameters::IsolatedDangersOn() const { return Category() == 0 || Get(kIsolatedDangers).value_or(1) != 0; }
bool DisplayParameters::ShallowPatternOn() const { return Get(kShallowPattern).value_or(0) != 0; }
bool DisplayParameters::NamesHidden() const { return Get(kNamesHidden).value_or(0) != 0; }
bool DisplayParameters::DataQualityHidden() const { return Get(kDataQualityHidden).value_or(1) != 0; }
bool DisplayParameters::ContourLabelsHidden() const { return Get(kContourLabelsHidden).value_or(0) != 0; }
bool DisplayParameters::PaperChartSymbols() const { return Get(kPaperChartSymbols).value_or(0) != 0; }
bool DisplayParameters::TextsOff() const { return Get(kTextsOff).value_or(0) != 0; }

Presentation::Presentation(Guid topic, std::string name, int32_t sizeX, int32_t sizeY)
    : topic_(topic), name_(std::move(name)), sizeX_(sizeX), sizeY_(sizeY)
{
    // Compares the member, because the parameter was moved from in the initialiser list.
    traditionalBuoys_ = name_ == "C-Map";
    // Starts with the identity map, so colour i uses palette index i until SetColourIndexMap
    // changes it.
    for (int i = 0; i < kPresentationColours; ++i)
        indexMap_[i] = static_cast<uint16_t>(i);
}

std::string Presentation::TopicText() const
{
    return GuidToText(topic_);
}

HRESULT Presentation::GetColours(int32_t scheme, std::vector<tagCMColorEntry>* colours) const
{
    if (!colours)
        return E_POINTER;
    if (scheme < 0 || scheme >= kColourSchemes)
        return E_INVALIDARG;
    // Earlier contents are replaced, not appended to; on an error return the vector is left
    // untouched.
    colours->clear();
    for (uint32_t c : BuiltInColours(scheme))
        colours->push_back({c, 0});
    return S_OK;
}

// Rebuilds the whole map on each call, so nothing carries over from an earlier one. With count 2
// and {5, 300}, colour 0 goes to 5, colour 1 stays at 1 and the rest keep their own index. Count 0
// restores the identity map, even with a null pointer, and entries past the 63rd are not read.
HRESULT Presentation::SetColourIndexMap(int32_t count, const uint16_t* indices)
{
    if (count > 0 && !indices)
        return E_POINTER;
    if (count < 0)
        return E_INVALIDARG;
    // Colours the map leaves out keep their own index; indices past a 256-entry palette are not
    // taken (the painter would read past the palette).
    for (int32_t i = 0; i < kPresentationColours; ++i)
        indexMap_[i] = i < count && indices[i] < 256 ? indices[i] : static_cast<uint16_t>(i);
    return S_OK;
}

// Replaces whatever was pending; lists from two calls are not merged.
void OverlayDrawer::Take(DisplayList&& list)
{
    pending_ = std::move(list);
}

void OverlayDrawer::End()
{
    pending_.Clear();
}

HRESULT PresentationFactory::CreatePresentation(const Guid& topic, const std::string& name, int32_t sizeX,
                                                int32_t sizeY, std::shared_ptr<Presentation>* out) const
{
    if (!out)
        return E_POINTER;
    // Cleared before the checks, so a refused request leaves the caller with an empty pointer
    // instead of an older presentation.
    out->reset();
    if (!(topic == kChartTopic || topic.IsNull()) || sizeX < 1 || sizeY < 1)
        return E_INVALIDARG;
    // The names are matched exactly, including case. A null topic has passed by now, and the new
    // object carries kChartTopic in either case.
    if (name != "C-Map" && name != "S52" && name != "wthr")
        return E_INVALIDARG;
    *out = std::make_shared<Presentation>(kChartTopic, name, sizeX, sizeY);
    return S_OK;
}

HRESULT PresentationFactory::CreateOverlayDrawer(std::shared_ptr<OverlayDrawer>* out) const
{
    if (!out)
        return E_POINTER;
    *out = std::make_shared<OverlayDrawer>();
    return S_OK;
}
