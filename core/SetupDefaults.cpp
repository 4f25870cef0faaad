#include "core/SetupDefaults.h"

#include <algorithm>

#include "core/ToolSettings.h"

TSetupImage DesignedSetupImage()
{
    TSetupImage image{};  // no current track yet
    TSetupParams& p = image.Params;

    // --- Setup page ---------------------------------------------------------------------------
    p.MonitorSize = 17;  // inches; what the load takes for a size it cannot use
    p.LanguageIndex = 0;  // the first language file found
    p.ShowHints = 1;
    p.AlarmGps = 1;
    p.AlarmWaypoint = 1;
    p.AlarmXte = 1;
    p.AlarmSafety = 1;
    p.AlarmWarning = 1;
    p.RouteLegs = 1;
    p.LoranReadout = 0;
    p.DeccaReadout = 0;
    p.ScreenKeyboard = 0;
    p.AltNightColours = 0;

    // --- Chart page ---------------------------------------------------------------------------
    p.ChartResolution = 5;
    p.ShallowContourIndex = 2;
    p.SafetyDepth = 5;  // metres: the draught below with a margin
    p.DeepContourIndex = 3;
    p.LookAheadTime = 6;     // minutes
    p.LookAheadSector = 10;  // degrees
    p.DepthFactor = 1.0f;    // metres
    // Every layer but the grid (11) and the blinking of the lights (14).
    std::fill(std::begin(p.ChartLayers), std::end(p.ChartLayers), uint8_t{1});
    p.ChartLayers[11] = 0;
    p.ChartLayers[14] = 0;

    // --- Boat page ----------------------------------------------------------------------------
    p.BoatOffset = 3;
    p.BoatSensitivity = 5;
    p.VectorLength = 6;
    p.VectorInMinutes = 1;
    p.TrackToRoute = 0;
    p.TrackDeviation = 10;  // 0.1 NM
    p.ShowLane = 1;         // the route-deviation alarm keeps the lane shown
    p.WaypointLane = 10;    // 0.1 NM
    p.WheelOver = 5;        // 0.05 NM
    p.MagneticVariation = 0;

    // --- 2D/3D page ---------------------------------------------------------------------------
    p.ReliefDataIndex = 2;  // chart and own soundings
    p.ReliefPalette = 1;    // blue
    p.ReliefFromIndex = 0;  // from the surface
    p.ReliefToIndex = kReliefToUnlimited;
    p.ReliefContours = 1;
    p.ContourIntervalIndex = 4;
    p.ContourColour = 0;  // black
    p.ReliefShading = 1;
    p.MarkCells = 0;
    p.ReliefExaggeration = 5;
    p.TideCorrection = 0;
    p.DottedLineDepth = 10;

    // --- Data and Log pages -------------------------------------------------------------------
    p.DatabaseSelect = 1;  // folder A
    p.DatabaseShow = 0;
    p.DataSource = 1;  // the load sets these two every time
    p.DataScope = 1;
    p.LogActive = 0;
    p.LogInterval = 0;

    // --- Target page --------------------------------------------------------------------------
    p.AisRangeIndex = 0;
    p.AisTrackIndex = 4;
    p.AisTracks = 1;
    p.AisNames = 1;
    p.CpaDistance = 5;  // 0.5 NM
    p.CpaTimeIndex = 2;
    p.CpaShow = 1;
    p.AisWarnings = 1;
    p.AisMessages = 1;

    // --- Tool bar, side panel and object bars --------------------------------------------------
    p.S52Off = 0;  // S52Btn down
    p.MiniChartSpeed = 0;
    p.DepthSaveMode = 0;
    p.SymbolButton = 0;
    for (uint8_t i = 0; i < 17; ++i) p.SymbolImages[i] = i;  // each symbol button its own picture
    p.SymbolKind = 30;  // the code of picture 0, the first symbol button's
    p.SymbolColour = 1;
    p.LineShape = 0;
    p.LineColour = 1;

    // --- Sensor dialog: a 20 m boat, the sensors amidships --------------------------------------
    p.ShipLength = 20;
    p.ShipBeam = 5;
    p.ShipDraught = 3;
    p.ShipHeight = 5;
    p.ConningBow = 10;
    p.ConningHeight = 4;
    p.GpsBow = 10;
    p.GpsStbd = 2;
    p.DepthBow = 10;
    p.DepthSurf = 1;
    p.RadarBow = 10;
    p.RadarStbd = 2;

    // --- Port dialog: nothing in use, NMEA at 4800 baud -----------------------------------------
    p.AlarmPort = 255;  // no alarm relay: a 0 would take COM1 for the event-mark button

    // --- Symbol, track and route dialogs ----------------------------------------------------------
    p.ObjectColourMask = 0x3F;  // all six colours shown
    p.ShowSymbols = 1;
    p.ShowLines = 1;
    p.TrackColourMask = 0x3F;
    p.TrackSelLine = 1;  // thin
    p.TrackLine = 1;     // thin
    p.TrackColour = 1;
    p.RouteSpeed = 100;  // 10 knots
    p.RouteIndex = 10;   // 0.1 NM lane
    p.RouteTurn = 20;    // 0.2 NM turn radius

    // --- Radar control and relief viewer ----------------------------------------------------------
    p.RadarAlpha = 12;
    p.RadarSea = 99;
    p.RadarRain = 99;
    p.RadarGain = 48;
    p.ViewerLeft = 0;
    p.ViewerTop = 30;
    p.ViewerWidth = 800;
    p.ViewerHeight = 600;

    // --- Fields derived from the choices above, as their handlers derive them --------------------
    DeriveChoiceFields(p);
    return image;
}
