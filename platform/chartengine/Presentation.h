// Presentations: the engine's built-in styles ("C-Map" = presentation 0, with traditional buoy
// shapes, and "S52"; "wthr" for the weather layer), their colour tables (63 colours in five
// schemes: 0 "Day Bright", 1 "Day Blackback", 2 "Day Whiteback", 3 "Dusk", 4 "Night"), the
// display parameters they read, and the step from a query result to a display list.
//
// Colour roles: 0 background, 5 highlight/red, 7 yellow, 14/15/16 light red/green/yellow,
// 21 land, 24 safety contour, 25 contours, 26 grey lines, 27 soundings deeper than the safety
// depth, 28..31 deep to very shallow water, 32 intertidal, 33.. chart black, magenta, buoy
// colours, texts, no data, hatching (see kColour... below).
#pragma once

#include "platform/chartengine/ChartTypes.h"
#include "platform/chartengine/DisplayList.h"
#include "platform/chartengine/EngineResult.h"
#include "platform/chartengine/Projection.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GeoQuery;
class ChartObject;

inline constexpr int kPresentationColours = 63;
inline constexpr int kColourSchemes = 5;

// Colour indices beyond the documented ones.
enum ChartColour : uint8_t {
    kColourBackground = 0,
    kColourHighlight = 5,
    kColourYellow = 7,
    kColourLightRed = 14,
    kColourLightGreen = 15,
    kColourLightYellow = 16,
    kColourLand = 21,
    kColourSafetyContour = 24,
    kColourContour = 25,
    kColourGreyLine = 26,
    kColourDeepSounding = 27,
    kColourDeepWater = 28,
    kColourMediumDeep = 29,
    kColourMediumShallow = 30,
    kColourShallow = 31,
    kColourIntertidal = 32,
    kColourChartBlack = 33,
    kColourMagenta = 34,
    kColourBuoyRed = 35,
    kColourBuoyGreen = 36,
    kColourBuoyYellow = 37,
    kColourBuoyBlack = 38,
    kColourBuoyWhite = 39,
    kColourText = 40,
    kColourNoData = 41,
    kColourHatch = 42,
    kColourBuiltUp = 43,
    kColourCoastline = 44,
    kColourLightWhite = 45,
    kColourLightOrange = 46,
    kColourBanner = 47,
    kColourBannerText = 48,
    kColourTrafficLane = 49,
    kColourBridge = 50,
    kColourLandFeature = 51,  // buildings, roads and landmarks that are not conspicuous
};

// One colour of a presentation: 0x00BBGGRR and a word the engine supplies with it.
struct tagCMColorEntry {
    uint32_t colour = 0;
    int32_t extra = 0;
};

// The display parameters a presentation reads, by engine parameter number (0..47). The depth
// limits arrive as metres divided by the unit factor of parameter 34 (0 metres, 1 feet 3.2808,
// 2 fathoms 0.5468) and are multiplied back here, so contours and shades stay where the settings
// in metres put them. Missing parameters take the defaults named below.
class DisplayParameters {
public:
    void Set(int32_t number, double value);  // numbers outside 0..47 are ignored
    void Clear();
    std::optional<double> Get(int32_t number) const;

    double ShallowContour() const;  // metres; parameter 0 (default 2)
    double SafetyContour() const;   // parameter 1 (default 10)
    double DeepContour() const;     // parameter 2 (default 20)
    double SafetyDepth() const;     // parameter 7 (default 10)
    int32_t DepthUnit() const;      // parameter 34
    double DepthUnitFactor() const; // metres -> display unit: 1, 3.2808, 0.5468
    int32_t Category() const;       // parameter 10: 0 base, 1 standard, 2 other (default 2)
    bool SoundingsOn() const;       // parameter 8
    bool LightDescriptionsOn() const;   // parameter 9
    bool IsolatedDangersOn() const;     // parameter 14 (forced on in base)
    bool ShallowPatternOn() const;      // parameter 19
    bool NamesHidden() const;           // parameter 22
    bool DataQualityHidden() const;     // parameter 26
    bool ContourLabelsHidden() const;   // parameter 17
    bool PaperChartSymbols() const;     // parameter 43
    bool TextsOff() const;              // parameter 44

private:
    std::array<std::optional<double>, 48> values_{};
};

class OverlayDrawer;

class Presentation {
public:
    Presentation(Guid topic, std::string name, int32_t sizeX, int32_t sizeY);
    const std::string& Name() const { return name_; }
    Guid Topic() const { return topic_; }
    std::string TopicText() const;
    int32_t SizeX() const { return sizeX_; }

    // The drawing interface.
    int32_t SchemeCount() const { return kColourSchemes; }
    int32_t ColourCount() const { return kPresentationColours; }
    // The colours of a scheme 0..4 (E_INVALIDARG otherwise).
    HRESULT GetColours(int32_t scheme, std::vector<tagCMColorEntry>* colours) const;
    // Index map: presentation colour i -> palette index map[i]; count up to 63.
    HRESULT SetColourIndexMap(int32_t count, const uint16_t* indices);
    const std::array<uint16_t, kPresentationColours>& ColourIndexMap() const { return indexMap_; }

    // The display list of the query's objects (after Run and Fetch) for a device rectangle.
    HRESULT BuildDisplayList(const GeoQuery& query, const GeoProjection& projection,
                             const GeoDeviceTransform& transform, const ProjRect& deviceRect,
                             const DisplayParameters& params, DisplayList* list) const;
    // The objects this presentation would draw from the query, in drawing order (the pick).
    HRESULT EnumerateObjects(const GeoQuery& query, const DisplayParameters& params,
                             const std::function<void(const ChartObject&)>& visit) const;

private:
    Guid topic_;
    std::string name_;
    int32_t sizeX_ = 3500;
    int32_t sizeY_ = 3500;
    bool traditionalBuoys_ = false;
    std::array<uint16_t, kPresentationColours> indexMap_{};
};

// Draws what the presentations leave for last: texts and the "NOT FOR NAVIGATION" banner.
class OverlayDrawer {
public:
    // Collects the texts of a display list; the painter draws them when the caller asks the
    // overlay drawer to draw, and End forgets them.
    void Take(DisplayList&& list);
    const DisplayList& Pending() const { return pending_; }
    void End();

private:
    DisplayList pending_;
};

class PresentationFactory {
public:
    // "C-Map", "S52" or "wthr" of the chart topic (the null topic means it too); E_INVALIDARG for
    // other names or topics, or sizes below 1.
    HRESULT CreatePresentation(const Guid& topic, const std::string& name, int32_t sizeX, int32_t sizeY,
                               std::shared_ptr<Presentation>* out) const;
    HRESULT CreateOverlayDrawer(std::shared_ptr<OverlayDrawer>* out) const;
};
