// Carrying the chart settings into the two chart views: the display-parameter blocks built from
// the Chart tab, the presentation ("S52" or "C-Map") at the size the text-size setting asks for,
// and the colours of the day/night choice. Every engine step that fails re-creates the chart engine
// with a tag naming the step, and the operation stops there.
#pragma once

#include <cstdint>
#include <functional>

#include "chart/ClassFilter.h"
#include "chart/DisplayParams.h"

// Flags of ApplyPresentation.
inline constexpr int kApplyPresentationChoice = 1;  // select "S52" or "C-Map"
inline constexpr int kApplyPalette = 2;             // colours of the day/night choice
inline constexpr int kApplyToolImages = 4;          // recolour the tool-bar images
inline constexpr int kApplySizeAndParams = 8;       // main view: presentation size and display parameters

// The display category radio buttons of the Chart tab.
enum class TCategoryChoice { Base, Standard, Full };

// What the switch reads from the main window and asks of it. Unset hooks read as the defaults
// (day, full display, mini chart not in anti-grounding mode) or do nothing.
struct TPresentationHooks {
    std::function<int()> daylightIndex;          // item 0..4 of the day/night box
    std::function<TCategoryChoice()> category;
    std::function<bool()> miniAuto;              // the mini chart's anti-grounding button is down
    std::function<void(int daylightIndex)> recolourToolImages;
    // Layer items (bit n = item n of the Chart tab's layer list) that make sense for the category.
    std::function<void(uint32_t enabledItems)> enableLayerItems;
    std::function<void()> mainViewChanged;       // the next render rebuilds the main bitmaps
    std::function<void(bool changed)> miniViewChanged;
    std::function<void()> redrawChart;
    std::function<void()> renderMiniChart;
};
extern TPresentationHooks PresentationHooks;

// The staging copies of the views' display parameters.
extern TDisplayParams MainDisplayParams;
extern TDisplayParams MiniDisplayParams;
// The day/night item last applied.
extern int DaylightIndex;

void BuildDisplayParams();
void ApplyMiniPresentation();
void ApplyPresentation(bool main, bool mini, int flags);

// The class filter of the layer items: every class on, then cables and pipelines (item 8), seabed
// areas (item 9) and harbour and small-craft facilities (item 10) off when their item is unticked.
// Without `full` the depth areas, obstructions and unsurveyed areas are off too, so the engine draws
// over a picture already in the bitmap without hiding it.
void BuildLayerClassFilter(TClassFilter* flags, bool full);

// The "Full" display category: the layer class filter into both views, the class-filter category
// (4 when a layer item changed since), then the display parameters.
void SelectFullDisplayCategory(bool layerChanged);
