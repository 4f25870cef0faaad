/*
 * Builds display-parameter blocks from the chart settings and carries them, with presentation,
 * size and colours, into the main and mini chart views. BuildDisplayParams fills a global staging
 * block and copies it to the main view; ApplyPresentation then has the view take it up through
 * ApplyParams, and ApplyMiniPresentation does the like for the mini view. The window is reached
 * through PresentationHooks, each hook being tested before its call. When a tested engine step
 * fails, Restart is called and the function returns, leaving the later steps undone.
 */
#include "chart/PresentationSwitch.h"

#include "chart/ChartEngine.h"
#include "chart/MapView.h"
#include "chart/Palettes.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"

TPresentationHooks PresentationHooks;
TDisplayParams MainDisplayParams;
TDisplayParams MiniDisplayParams;
int DaylightIndex = 0;

namespace {

// Presentation sizes of the mini chart: larger symbols while it watches for dangers.
constexpr int32_t kMiniAutoSize = 3400;
constexpr int32_t kMiniSize = 3000;

TCategoryChoice Category()
{
    return PresentationHooks.category ? PresentationHooks.category() : TCategoryChoice::Full;
}

bool LayerItem(int item) { return SetupImage.Params.ChartLayers[item] != 0; }

void FillDepthSlots(TDisplayParams* block)
{
    const TSetupParams& p = SetupImage.Params;
    SetDepthSlots(block, p.ShallowContour, p.SafetyDepth, p.DeepContour, p.DepthFactor);
}

// "S52" is presentation choice 1 and is shown while S52Off is 0.
int ChosenPresentation() { return SetupImage.Params.S52Off == 0 ? 1 : 0; }

void Restart(const char* tag) { RecreateChartEngine(tag); }

}  // namespace

// Fills the staging block and the view's copy but does not ask the view to apply them;
// ApplyPresentation does that afterwards with ApplyParams.
void BuildDisplayParams()
{
    const TSetupParams& p = SetupImage.Params;
    const TCategoryChoice category = Category();
    const bool base = category == TCategoryChoice::Base;
    const bool standard = category == TCategoryChoice::Standard;
    TDisplayParams& b = MainDisplayParams;
    // The block is global and still holds the last call's words, so the defaults go in first and
    // the settings are written over them.
    GetDefaultParams(&b);
    b.words[43] = p.ChartResolution < 2 ? 1 : 0;
    b.words[kSlotDisplayCategory] = base ? 0 : (standard ? 1 : 2);
    b.words[30] = standard ? 0 : 1;
    FillDepthSlots(&b);
    // Words 29, 31 and 24 hide something, so a ticked item writes 0 there; the other layer words
    // are 1 to show.
    b.words[29] = LayerItem(0) ? 0 : 1;                // names hidden
    b.words[16] = LayerItem(1) && !base ? 1 : 0;       // soundings
    b.words[17] = LayerItem(2) ? 1 : 0;                // light descriptions
    b.words[26] = LayerItem(3) ? 1 : 0;                // shallow-water pattern
    b.words[42] = LayerItem(4) && standard ? 1 : 0;    // paper-chart symbols
    b.words[31] = LayerItem(5) ? 0 : 1;                // data quality hidden
    b.words[24] = LayerItem(6) ? 0 : 1;                // contour labels hidden
    // Groups as (LayerItem(7) || base): the base category shows isolated dangers even when the
    // item is unticked, just as it drops soundings even when theirs is ticked.
    b.words[21] = LayerItem(7) || base ? 1 : 0;        // isolated dangers
    b.words[28] = 1;
    if (MainMapView) MainMapView->DisplayParams = b;

    // Full gives 0xFFEF, items 0 to 15 without item 4; standard gives 0xF896; base gives 0, so it
    // enables no item.
    uint32_t enabled = 0;
    const auto enable = [&](std::initializer_list<int> items) {
        for (int i : items) enabled |= 1u << i;
    };
    if (category == TCategoryChoice::Full) enable({0, 3, 5, 6, 8, 9, 10});
    if (standard) enable({4});
    if (!base) enable({1, 2, 7, 11, 12, 13, 14, 15});
    if (PresentationHooks.enableLayerItems) PresentationHooks.enableLayerItems(enabled);
}

// Sets the mini view's size and display parameters, which ApplyPresentation leaves alone even when
// its `mini` argument is true.
void ApplyMiniPresentation()
{
    if (!MiniMapView) return;
    TDisplayParams& b = MiniDisplayParams;
    GetDefaultParams(&b);
    FillDepthSlots(&b);
    // Its result is not looked at: the presentation is made again below at its size.
    MiniMapView->SetPresentation(ChosenPresentation());
    const bool automatic = PresentationHooks.miniAuto && PresentationHooks.miniAuto();
    if (automatic) {
        MiniMapView->PresentationSize = {kMiniAutoSize, kMiniAutoSize};
        b.words[kSlotDisplayCategory] = 0;
        b.words[43] = 1;
        b.words[21] = 1;
    } else {
        MiniMapView->PresentationSize = {kMiniSize, kMiniSize};
        b.words[kSlotDisplayCategory] = 2;
    }
    if (!MiniMapView->SetPresentation(MiniMapView->PresentationChoice)) {
        Restart("UpdateRes 2");
        return;
    }
    MiniMapView->DisplayParams = b;
    ParamSetClear(&MiniMapView->ParamSet);
    if (!MiniMapView->ApplyParams()) {
        Restart("UpdateParams 2");
        return;
    }
    if (PresentationHooks.renderMiniChart) PresentationHooks.renderMiniChart();
}

void ApplyPresentation(bool main, bool mini, int flags)
{
    // Without a main view the mini view is not served either: the colours of both are worked out
    // from the main one.
    if (!MainMapView) return;
    const TSetupParams& p = SetupImage.Params;
    if (flags & kApplyPresentationChoice) {
        if (main) {
            if (!MainMapView->SetPresentation(ChosenPresentation())) {
                Restart("SetPres 1");
                return;
            }
            if (PresentationHooks.mainViewChanged) PresentationHooks.mainViewChanged();
        }
        if (mini && MiniMapView) {
            if (!MiniMapView->SetPresentation(ChosenPresentation())) {
                Restart("SetPres 2");
                return;
            }
            if (PresentationHooks.miniViewChanged) PresentationHooks.miniViewChanged(true);
        }
    }
    if ((flags & kApplySizeAndParams) && main) {
        // ChartResolution 0 gives 2000 and 3 gives 2900. The size is stored first and the same
        // presentation selected again, so that it is made at the new size.
        const int32_t size = p.ChartResolution * 300 + 2000;
        MainMapView->PresentationSize = {size, size};
        if (!MainMapView->SetPresentation(MainMapView->PresentationChoice)) {
            Restart("UpdateRes 1");
            return;
        }
        BuildDisplayParams();
        ParamSetClear(&MainMapView->ParamSet);
        if (!MainMapView->ApplyParams()) {
            Restart("UpdateParams 1");
            return;
        }
    }
    // Read whatever the flags are, but only after the steps above, so a failure there leaves the
    // old value.
    DaylightIndex = PresentationHooks.daylightIndex ? PresentationHooks.daylightIndex() : 0;
    if ((flags & kApplyToolImages) && PresentationHooks.recolourToolImages)
        PresentationHooks.recolourToolImages(DaylightIndex);
    if (flags & kApplyPalette) {
        TColourTable table = MainMapView->ColourTable;
        // This call wants the scheme number, AdjustViewColours below the box item: for item 1 they
        // are 2 and 1.
        if (!MainMapView->GetStandardPalette(SchemeOfDaylightIndex(DaylightIndex), &table)) {
            Restart("GetStandardPalette");
            return;
        }
        // Here 1 means "C-Map", the reverse of ChosenPresentation, where 1 means "S52". With
        // S52Off 0 this passes 0 and the overrides are skipped.
        AdjustViewColours(&table, {DaylightIndex, p.S52Off != 0 ? 1 : 0, p.AltNightColours != 0, p.SafetyDepth});
        if (!MainMapView->ApplyPalette(table)) {
            Restart("SetPalette 1");
            return;
        }
        if (PresentationHooks.mainViewChanged) PresentationHooks.mainViewChanged();
        // The mini view takes the same finished table whatever `mini` says, so both charts keep
        // the same colours.
        if (MiniMapView) {
            if (!MiniMapView->ApplyPalette(table)) {
                Restart("SetPalette 2");
                return;
            }
            if (PresentationHooks.miniViewChanged) PresentationHooks.miniViewChanged(true);
        } else if (PresentationHooks.miniViewChanged) {
            PresentationHooks.miniViewChanged(false);
        }
    }
    // Drawing comes last and waits for ChartReady; the steps above are carried out without it.
    if (ChartReady) {
        if (mini && MiniMapView && PresentationHooks.renderMiniChart) PresentationHooks.renderMiniChart();
        if (main && PresentationHooks.redrawChart) PresentationHooks.redrawChart();
    }
}

void BuildLayerClassFilter(TClassFilter* flags, bool full)
{
    SetAllObjectClasses(*flags);
    const auto off = [&](std::initializer_list<int32_t> codes) {
        for (int32_t code : codes) (*flags)[static_cast<std::size_t>(ClassFilterIndex(code))] = 0;
    };
    if (!LayerItem(8)) off({20, 21, 22, 92, 93, 94});  // CBLARE, CBLOHD, CBLSUB, PIPARE, PIPOHD, PIPSOL
    if (!LayerItem(9)) off({121});                     // SBDARE
    if (!LayerItem(10)) off({64, 128});                // HRBFAC, SMCFAC
    // Over the relief picture: DEPARE, OBSTRN, UNSARE and the world's no-data fill would hide it.
    if (!full) off({42, 86, 154, kWorldBackgroundClass});
}

void SelectFullDisplayCategory(bool layerChanged)
{
    TClassFilter flags;
    BuildLayerClassFilter(&flags, true);
    // Both views get the filter before the category is set, and only the main view is given the
    // category.
    if (MainMapView) MainMapView->ClassFilter = flags;
    if (MiniMapView) MiniMapView->ClassFilter = flags;
    if (MainMapView) MainMapView->SetDisplayCategory(layerChanged ? 4 : 3);
    BuildDisplayParams();
}
