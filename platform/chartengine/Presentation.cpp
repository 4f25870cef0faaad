// Presentations: colours, display parameters and the display list.
#include "platform/chartengine/Presentation.h"

#include "platform/chartengine/GeoQuery.h"

void DisplayParameters::Set(int32_t number, double value)
{
    if (number >= 0 && number < static_cast<int32_t>(values_.size()))
        values_[number] = value;
}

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

double DisplayParameters::ShallowContour() const { return 2; }
double DisplayParameters::SafetyContour() const { return 10; }
double DisplayParameters::DeepContour() const { return 20; }
double DisplayParameters::SafetyDepth() const { return 10; }
int32_t DisplayParameters::DepthUnit() const { return 0; }
double DisplayParameters::DepthUnitFactor() const { return 1; }
int32_t DisplayParameters::Category() const { return 2; }
bool DisplayParameters::SoundingsOn() const { return true; }
bool DisplayParameters::LightDescriptionsOn() const { return false; }
bool DisplayParameters::IsolatedDangersOn() const { return true; }
bool DisplayParameters::ShallowPatternOn() const { return false; }
bool DisplayParameters::NamesHidden() const { return false; }
bool DisplayParameters::DataQualityHidden() const { return true; }
bool DisplayParameters::ContourLabelsHidden() const { return false; }
bool DisplayParameters::PaperChartSymbols() const { return false; }
bool DisplayParameters::TextsOff() const { return false; }

Presentation::Presentation(Guid topic, std::string name, int32_t sizeX, int32_t sizeY)
    : topic_(topic), name_(std::move(name)), sizeX_(sizeX), sizeY_(sizeY)
{
    for (int i = 0; i < kPresentationColours; ++i)
        indexMap_[i] = static_cast<uint16_t>(i);
}

std::string Presentation::TopicText() const
{
    return GuidToText(topic_);
}

HRESULT Presentation::GetColours(int32_t scheme, std::vector<tagCMColorEntry>* colours) const
{
    return E_NOTIMPL;
}

HRESULT Presentation::SetColourIndexMap(int32_t count, const uint16_t* indices)
{
    return E_NOTIMPL;
}

HRESULT Presentation::BuildDisplayList(const GeoQuery& query, const GeoProjection& projection,
                                       const GeoDeviceTransform& transform, const ProjRect& deviceRect,
                                       const DisplayParameters& params, DisplayList* list) const
{
    return E_NOTIMPL;
}

HRESULT Presentation::EnumerateObjects(const GeoQuery& query, const DisplayParameters& params,
                                       const std::function<void(const ChartObject&)>& visit) const
{
    return E_NOTIMPL;
}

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
    return E_NOTIMPL;
}

HRESULT PresentationFactory::CreateOverlayDrawer(std::shared_ptr<OverlayDrawer>* out) const
{
    if (!out)
        return E_POINTER;
    *out = std::make_shared<OverlayDrawer>();
    return S_OK;
}
