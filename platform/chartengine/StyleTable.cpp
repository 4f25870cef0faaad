// The look-up table: one row per class, geometry and key attribute value.
#include "platform/chartengine/StyleTable.h"

#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/S57Catalogue.h"

#include <algorithm>
#include <map>

namespace {

// Short names for the primitive bits keep each table row on one line. They combine with |, so P |
// A is 1 | 4 = 5 and the row serves both points and areas.
constexpr uint8_t P = kPrimitivePoint, L = kPrimitiveLine, A = kPrimitiveArea;
// Passed to Cat() in the rows. ClassCategory compares these numbers with std::min, so their
// numeric order matters and not only their being different.
constexpr uint8_t kBase = kCategoryBase, kStd = kCategoryStandard, kOther = kCategoryOther;

// Colours by role.
constexpr uint8_t Black = kColourChartBlack, Magenta = kColourMagenta, Grey = kColourGreyLine, Brown = kColourLandFeature,
                  Land = kColourLand, Shore = kColourCoastline, Water = kColourMediumShallow, Built = kColourBuiltUp;

// Attribute codes the rows test.
enum : int16_t {
    // The type is int16_t to match the attribute parameter of If(). None of these may be 0,
    // because Holds reads attribute 0 as a row without a test.
    CATHAF = 30, CATLMK = 35, CATMOR = 40, CATPRA = 48, CATSIL = 63, CONVIS = 83, FUNCTN = 94, TOPSHP = 171,
};

using S = SymbolId;
using LS = LineStyle;

// A row under construction: R(class, primitives) and what it draws.
struct R : StyleRule {
    // Whatever a row does not set through the calls below keeps the default of StyleRule. R adds
    // no data of its own, only these setters, so a row can be handed out as a plain StyleRule
    // reference. Each setter returns *this so that calls can be chained, and the finished row is
    // copied into the table.
    constexpr R(int32_t cls, uint8_t prims)
    {
        classCode = cls;
        primitives = prims;
    }
    // Makes the row apply only when the attribute has one of up to four values. Zero marks an
    // unused slot, which Holds skips, so a row cannot test for the value 0. For example If(CATMOR,
    // 4, 6) stores {4, 6, 0, 0}. A second If on the same row would replace the first, not add to
    // it.
    constexpr R& If(int16_t attribute, int16_t v0, int16_t v1 = 0, int16_t v2 = 0, int16_t v3 = 0)
    {
        when = {attribute, {v0, v1, v2, v3}};
        return *this;
    }
    // Names a procedure for classes whose look is not fixed by the row alone. The row may still
    // carry a line, symbol or fill beside it: the traffic lane rows set a line and a TrafficArrow
    // symbol, while the depth area row for class 42 sets nothing but its priority and category.
    constexpr R& Run(StyleProcedure p)
    {
        procedure = p;
        return *this;
    }
    // A row for P | A gives the same symbol to both geometries. Where point and area should
    // differ, the class has separate rows, as class 11 does: a small square for a point, a fill
    // for an area.
    constexpr R& Sym(SymbolId s, uint8_t colour)
    {
        symbol = s;
        symbolColour = colour;
        return *this;
    }
    // With one argument the fill is solid and the pattern colour is kNoColour. The hatched rows
    // pass all three: class 62 has the background colour with black hatching over it. The
    // parameter ends in an underscore because the plain name is the inherited member it is
    // assigned to.
    constexpr R& Fill(uint8_t colour, FillPattern p = FillPattern::Solid, uint8_t patternColour_ = kNoColour)
    {
        fill = colour;
        pattern = p;
        patternColour = patternColour_;
        return *this;
    }
    // The default is a solid line of width 1. For an area row this describes its edge, so a row
    // with Line but no Fill, such as class 1, leaves the inside of the area unset.
    constexpr R& Line(uint8_t colour, LineStyle style = LS::Solid, float width = 1)
    {
        line = colour;
        lineStyle = style;
        lineWidth = width;
        return *this;
    }
    // Without an argument the text is the object's name. Other sources are named in the row:
    // Elevation for class 72, Seabed for class 121. Text may be all a row has, as for class 119.
    constexpr R& Text(StyleText t = StyleText::Name)
    {
        text = t;
        return *this;
    }
    // Set on the two rows for current arrows, classes 36 and 160. The traffic arrow rows do not
    // set it; those run the TrafficLane procedure.
    constexpr R& Oriented()
    {
        orient = true;
        return *this;
    }
    // Marks a symbol that takes the object's own colours. The colour given to Sym stays in the row
    // alongside the flag: Black for topmarks, daymarks and light vessels, buoy yellow for the
    // mooring buoy.
    constexpr R& Coloured()
    {
        colours = true;
        return *this;
    }
    // Every row with this flag gives its symbol Brown as the ordinary colour. Buildings (12) and
    // tanks (125) also have a separate row testing CONVIS for 1 instead, because there the
    // conspicuous object differs from the plain one in text and category too, not just in symbol
    // colour.
    constexpr R& Conspicuous()
    {
        conspicuous = true;
        return *this;
    }
    // Takes one of the display priorities below. It belongs to the row and not to the class, so
    // the point, line and area of one class can lie at different levels: class 26 has its line at
    // 5 and its area at 3.
    constexpr R& Prio(uint8_t p)
    {
        priority = p;
        return *this;
    }
    // Sets the display category of this row alone. Adding or changing it in one row can alter the
    // result of ClassCategory for the whole class, because that takes the smallest number over all
    // its rows.
    constexpr R& Cat(uint8_t c)
    {
        category = c;
        return *this;
    }
};

// Display priorities.
enum : uint8_t {
    // The lowest level, shared by unsurveyed areas (154) and the world background, so that charted
    // data of any other level ranks above them.
    kNoData = 0,      // no data, unsurveyed
    // Held by the area rows of DEPARE (42) and DRGARE (46). The line row of class 42 is a contour
    // and sits at kLine instead.
    kGroup1Water = 1, // depth and dredged areas
    // Shoreline constructions (122) with an area use this level as well. Keeping it one above the
    // water matters because these rows have an opaque land fill, while the depth areas below them
    // may cover the same ground.
    kGroup1Land = 2,  // land, pontoons, hulks, floating docks: over the water where a cell lets them overlap
    // Also taken by some rows without a fill: the airport area (2) has an edge, a symbol and text,
    // and the sea area (119) has text only.
    kFill = 3,        // other filled areas (built-up, lakes, traffic separation zones)
    // Building areas (12) are here too, although they are filled. That puts them one above the
    // built-up area (13) at kFill, which has the same fill colour and often surrounds them.
    kSymbol = 4,      // point symbols of land and structures
    // Rivers, canals and lake shores use this for areas as well as lines; those area rows have an
    // edge and no fill.
    kLine = 5,        // lines, contours
    // Soundings (129) and the seabed text of areas (121) share this level, so they rank above
    // fills and contours but below routeing and dangers.
    kAreaEdge = 6,    // edges and symbols of regulated areas
    // The separation zone (150) is the exception among the traffic classes: its fill is at kFill,
    // so that it stays beneath the boundaries and lanes that are at this level.
    kRouteing = 7,    // traffic separation, tracks, coastline
    // The highest level in use. Daymarks, topmarks, offshore platforms and new objects (163, point
    // or area) are here with the dangers, so that no other row of the table ranks above them.
    kHazard = 8,      // dangers, aids to navigation, lights
};

// The rows, by class code; within a class the first matching row wins, so rows with an attribute
// test come before the class's plain row.
const R kRows[] = {
    R(1, A).Line(Grey, LS::Dash).Prio(kAreaEdge),                                                   // ADMARE
    R(2, P).Sym(S::Airport, Brown).Prio(kSymbol),                                                   // AIRARE
    R(2, A).Line(Brown).Sym(S::Airport, Brown).Text().Prio(kFill),
    R(3, P | A).Line(Magenta, LS::Dash, 1.5f).Sym(S::Anchor, Magenta).Text().Prio(kAreaEdge).Cat(kStd),  // ACHBRT
    R(4, P | A).Line(Magenta, LS::Dash, 1.5f).Sym(S::Anchor, Magenta).Text().Prio(kAreaEdge).Cat(kStd),  // ACHARE
    R(5, P).Run(StyleProcedure::Beacon).Prio(kHazard).Cat(kStd),                                  // BCNCAR
    R(6, P).Run(StyleProcedure::Beacon).Prio(kHazard).Cat(kStd),                                  // BCNISD
    R(7, P).Run(StyleProcedure::Beacon).Prio(kHazard).Cat(kStd),                                  // BCNLAT
    R(8, P).Run(StyleProcedure::Beacon).Prio(kHazard).Cat(kStd),                                  // BCNSAW
    R(9, P).Run(StyleProcedure::Beacon).Prio(kHazard).Cat(kStd),                                  // BCNSPP
    R(10, P).Sym(S::Berth, Magenta).Text().Prio(kAreaEdge),                                         // BERTHS
    R(10, L | A).Line(Grey).Text().Prio(kLine),
    R(11, P).Sym(S::SmallSquare, kColourBridge).Prio(kSymbol).Cat(kStd),                            // BRIDGE
    R(11, L).Line(kColourBridge, LS::Solid, 3).Text().Prio(kLine).Cat(kStd),
    R(11, A).Fill(kColourBridge).Text().Prio(kFill).Cat(kStd),
    R(12, P | A).If(FUNCTN, 20, 21).Fill(Built).Line(Black).Sym(S::LandmarkCross, Brown).Conspicuous().Text().Prio(kSymbol),  // BUISGL
    R(12, P | A).If(CONVIS, 1).Fill(Built).Line(Black).Sym(S::Building, Black).Text().Prio(kSymbol).Cat(kStd),
    R(12, P | A).Fill(Built).Line(Black).Sym(S::Building, Brown).Prio(kSymbol),
    R(13, P).Sym(S::Building, Brown).Text().Prio(kSymbol),                                         // BUAARE
    R(13, A).Fill(Built).Text().Prio(kFill),
    R(14, P).Run(StyleProcedure::Buoy).Prio(kHazard).Cat(kStd),                                   // BOYCAR
    R(15, P).Run(StyleProcedure::Buoy).Prio(kHazard).Cat(kStd),                                   // BOYINB
    R(16, P).Run(StyleProcedure::Buoy).Prio(kHazard).Cat(kStd),                                   // BOYISD
    R(17, P).Run(StyleProcedure::Buoy).Prio(kHazard).Cat(kStd),                                   // BOYLAT
    R(18, P).Run(StyleProcedure::Buoy).Prio(kHazard).Cat(kStd),                                   // BOYSAW
    R(19, P).Run(StyleProcedure::Buoy).Prio(kHazard).Cat(kStd),                                   // BOYSPP
    R(20, A).Line(Magenta, LS::Dash).Prio(kAreaEdge),                                               // CBLARE
    R(21, L).Line(Grey, LS::Dash, 1.5f).Prio(kLine).Cat(kStd),                                      // CBLOHD
    R(22, L).Line(Magenta, LS::Dash, 1.5f).Prio(kLine),                                             // CBLSUB
    R(23, L | A).Line(Shore).Text().Prio(kLine),                                                    // CANALS
    R(24, L | A).Line(Shore).Prio(kLine),                                                           // CANBNK
    R(25, P | A).Line(Magenta, LS::Dash).Sym(S::Information, Magenta).Prio(kAreaEdge),              // CTSARE
    R(26, L).Line(Black, LS::Solid, 2).Prio(kLine).Cat(kStd),                                       // CAUSWY
    R(26, A).Fill(Land).Line(Black).Prio(kFill).Cat(kStd),
    R(27, P | A).Line(Magenta, LS::TEdge, 1.5f).Sym(S::Caution, Magenta).Text().Prio(kAreaEdge).Cat(kStd),  // CTNARE
    R(28, P | A).Line(Black, LS::Dash).Sym(S::Information, Black).Prio(kSymbol),                    // CHKPNT
    R(29, P).Sym(S::Coastguard, Black).Text().Prio(kSymbol),                                        // CGUSTA
    R(30, L).Line(Shore, LS::Solid, 1.5f).Prio(kRouteing).Cat(kBase),                               // COALNE
    R(31, A).Line(Grey, LS::Dash).Prio(kAreaEdge),                                                  // CONZNE
    R(32, A).Line(Grey, LS::Dash).Prio(kAreaEdge),                                                  // COSARE
    R(33, P).Sym(S::ControlPoint, Black).Prio(kSymbol),                                             // CTRPNT
    R(34, L).Line(Black, LS::Dash, 2).Prio(kLine).Cat(kStd),                                        // CONVYR
    R(34, A).Line(Black, LS::Dash).Prio(kAreaEdge).Cat(kStd),
    R(35, P | A).Line(Black).Sym(S::Crane, Black).Prio(kSymbol),                                    // CRANES
    R(36, P).Sym(S::CurrentArrow, Black).Oriented().Prio(kAreaEdge),                               // CURENT
    R(37, A).Line(Grey, LS::Dash).Prio(kAreaEdge),                                                  // CUSZNE
    R(38, P).Sym(S::SmallSquare, Black).Prio(kSymbol).Cat(kStd),                                    // DAMCON
    R(38, L).Line(Black, LS::Solid, 2).Prio(kLine).Cat(kStd),
    R(38, A).Fill(Land).Line(Black).Prio(kFill).Cat(kStd),
    R(39, P).If(TOPSHP, 24).Sym(S::DaymarkTriangleUp, Black).Coloured().Prio(kHazard).Cat(kStd),   // DAYMAR
    R(39, P).If(TOPSHP, 25).Sym(S::DaymarkTriangleDown, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(39, P).Sym(S::DaymarkSquare, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(40, L).Line(Black, LS::Dash, 1.5f).Prio(kRouteing).Cat(kStd),                                 // DWRTCL
    R(41, A).Run(StyleProcedure::TrafficLane).Line(Grey, LS::Dash).Sym(S::TrafficArrow, Grey).Prio(kRouteing).Cat(kStd),  // DWRTPT
    R(42, A).Run(StyleProcedure::DepthArea).Prio(kGroup1Water).Cat(kStd),                         // DEPARE
    R(42, L).Line(kColourContour).Prio(kLine).Cat(kStd),
    R(43, L).Run(StyleProcedure::DepthContour).Prio(kLine).Cat(kBase),                            // DEPCNT
    R(44, P).Sym(S::DistanceMark, Black).Text().Prio(kSymbol),                                      // DISMAR
    R(45, A).Line(Black).Text().Prio(kAreaEdge),                                                    // DOCARE
    R(46, A).Run(StyleProcedure::DepthArea).Line(Grey, LS::Dash).Prio(kGroup1Water).Cat(kStd),    // DRGARE
    R(47, A).Fill(Land).Line(Black).Text().Prio(kFill).Cat(kStd),                                   // DRYDOC
    R(48, P | A).Line(Magenta, LS::Dash).Sym(S::Information, Magenta).Prio(kAreaEdge),              // DMPGRD
    R(49, L).Line(Black, LS::Solid, 2).Prio(kLine),                                                 // DYKCON
    R(49, A).Fill(Land).Line(Black).Prio(kFill),
    R(50, A).Line(Grey, LS::Dash).Prio(kAreaEdge),                                                  // EXEZNE
    R(51, A).Line(Grey, LS::Dash).Text().Prio(kAreaEdge).Cat(kStd),                                 // FAIRWY
    R(52, L).Line(Brown).Prio(kLine),                                                               // FNCLNE
    R(53, L | A).Line(Magenta, LS::Dash, 1.5f).Prio(kRouteing),                                     // FERYRT
    R(54, A).Line(Grey, LS::Dash).Prio(kAreaEdge),                                                  // FSHZNE
    R(55, P | A).Line(Black, LS::Dash).Sym(S::FishingFacility, Black).Prio(kSymbol).Cat(kStd),      // FSHFAC
    R(55, L).Line(Black, LS::Solid, 1.5f).Prio(kLine).Cat(kStd),
    R(56, A).Line(Grey, LS::Dash).Sym(S::FishingFacility, Grey).Prio(kAreaEdge),                   // FSHGRD
    R(57, L).Line(Black, LS::Solid, 2).Prio(kLine).Cat(kStd),                                       // FLODOC
    R(57, A).Fill(Land).Line(Black).Prio(kGroup1Land).Cat(kStd),
    R(58, P).Sym(S::FogSignal, Magenta).Prio(kAreaEdge).Cat(kStd),                                  // FOGSIG
    R(59, P | A).Line(Black).Sym(S::Fort, Brown).Conspicuous().Text().Prio(kSymbol),               // FORSTC
    R(59, L).Line(Black, LS::Solid, 2).Prio(kLine),
    R(60, A).Line(Grey, LS::Dash).Prio(kAreaEdge),                                                  // FRPARE
    R(61, P | A).Line(Black).Sym(S::Gate, Black).Prio(kSymbol).Cat(kStd),                           // GATCON
    R(61, L).Line(Black, LS::Solid, 2).Prio(kLine).Cat(kStd),
    R(62, P).Sym(S::SmallSquare, Black).Prio(kSymbol),                                              // GRIDRN
    R(62, A).Fill(kColourBackground, FillPattern::Hatch, Black).Line(Black).Prio(kFill),
    R(63, A).Line(Grey, LS::Dash).Text().Prio(kAreaEdge),                                           // HRBARE
    R(64, P | A).If(CATHAF, 5).Line(Magenta, LS::Dash).Sym(S::Yacht, Magenta).Text().Prio(kAreaEdge),  // HRBFAC
    R(64, P | A).If(CATHAF, 4).Line(Magenta, LS::Dash).Sym(S::FishingFacility, Magenta).Text().Prio(kAreaEdge),
    R(64, P | A).Line(Magenta, LS::Dash).Sym(S::Anchor, Magenta).Text().Prio(kAreaEdge),
    R(65, P).Sym(S::Hulk, Black).Text().Prio(kSymbol).Cat(kStd),                                    // HULKES
    R(65, A).Fill(Land).Line(Black).Text().Prio(kGroup1Land).Cat(kStd),
    R(66, A).Line(Grey, LS::Dot).Prio(kAreaEdge),                                                   // ICEARE
    R(67, P | A).Line(Magenta, LS::Dash).Sym(S::Information, Magenta).Prio(kAreaEdge),              // ICNARE
    R(68, A).Line(Magenta, LS::Dash, 1.5f).Prio(kRouteing).Cat(kBase),                              // ISTZNE
    R(69, A).Fill(Water).Line(Shore).Text().Prio(kFill),                                            // LAKARE
    R(70, L | A).Line(Shore).Prio(kLine),                                                           // LAKSHR
    R(71, P).Sym(S::Landmark, Land).Text().Prio(kSymbol).Cat(kBase),                                // LNDARE
    R(71, L).Line(Shore, LS::Solid, 1.5f).Text().Prio(kLine).Cat(kBase),
    R(71, A).Fill(Land).Text().Prio(kGroup1Land).Cat(kBase),
    R(72, P).Sym(S::Elevation, Brown).Text(StyleText::Elevation).Prio(kSymbol),                     // LNDELV
    R(72, L).Line(Brown).Text(StyleText::Elevation).Prio(kLine),
    R(73, P).Sym(S::Dot, Brown).Text().Prio(kSymbol),                                               // LNDRGN
    R(73, A).Text().Prio(kFill),
    // LNDMRK: by kind, black when conspicuous.
    R(74, P | A).If(CATLMK, 17, 20, 10).Sym(S::LandmarkTower, Brown).Conspicuous().Text().Prio(kSymbol).Cat(kStd),
    R(74, P | A).If(CATLMK, 3, 6).Sym(S::LandmarkChimney, Brown).Conspicuous().Text().Prio(kSymbol).Cat(kStd),
    R(74, P | A).If(CATLMK, 5, 7, 4, 16).Sym(S::LandmarkMast, Brown).Conspicuous().Text().Prio(kSymbol).Cat(kStd),
    R(74, P | A).If(CATLMK, 18, 19).Sym(S::LandmarkWindmotor, Brown).Conspicuous().Text().Prio(kSymbol).Cat(kStd),
    R(74, P | A).If(CATLMK, 14).Sym(S::LandmarkCross, Brown).Conspicuous().Text().Prio(kSymbol).Cat(kStd),
    R(74, P | A).If(FUNCTN, 20, 21).Sym(S::LandmarkCross, Brown).Conspicuous().Text().Prio(kSymbol).Cat(kStd),
    R(74, P | A).Sym(S::Landmark, Brown).Conspicuous().Text().Prio(kSymbol).Cat(kStd),
    R(74, L).Line(Black).Text().Prio(kLine).Cat(kStd),
    R(75, P).Run(StyleProcedure::Light).Prio(kHazard).Cat(kStd),                                  // LIGHTS
    R(76, P).Sym(S::LightVessel, Black).Coloured().Text().Prio(kHazard).Cat(kStd),                 // LITFLT
    R(77, P).Sym(S::LightVessel, Black).Coloured().Text().Prio(kHazard).Cat(kStd),                 // LITVES
    R(78, P | A).Line(Magenta, LS::Dash).Sym(S::MagneticVariation, Magenta).Prio(kAreaEdge),        // LOCMAG
    R(78, L).Line(Magenta, LS::Dash).Prio(kAreaEdge),
    R(79, A).Line(Black).Text().Prio(kAreaEdge),                                                    // LOKBSN
    R(80, P | A).Line(Black, LS::Dash).Sym(S::Information, Black).Prio(kSymbol),                    // LOGPON
    R(81, P | A).Line(Magenta, LS::Dash).Sym(S::MagneticVariation, Magenta).Prio(kAreaEdge),        // MAGVAR
    R(81, L).Line(Magenta, LS::Dash).Prio(kAreaEdge),
    R(82, P | A).Line(Black, LS::Dash).Sym(S::FishingFacility, Black).Prio(kSymbol).Cat(kStd),      // MARCUL
    R(82, L).Line(Black, LS::Dash).Prio(kLine).Cat(kStd),
    R(83, P | A).Line(Magenta, LS::TEdge, 1.5f).Sym(S::Information, Magenta).Text().Prio(kAreaEdge).Cat(kStd),  // MIPARE
    // MORFAC: by kind.
    R(84, P).If(CATMOR, 3).Sym(S::Bollard, Black).Prio(kSymbol).Cat(kStd),
    R(84, P).If(CATMOR, 5).Sym(S::Pile, Black).Prio(kSymbol).Cat(kStd),
    R(84, P).If(CATMOR, 7).Sym(S::MooringBuoy, kColourBuoyYellow).Coloured().Prio(kHazard).Cat(kStd),
    R(84, P).If(CATMOR, 4, 6).Sym(S::Bollard, Black).Prio(kSymbol).Cat(kStd),
    R(84, P).Sym(S::Dolphin, Black).Prio(kSymbol).Cat(kStd),
    R(84, L).If(CATMOR, 6).Line(Black, LS::Dash, 1.5f).Prio(kLine).Cat(kStd),
    R(84, L).Line(Black, LS::Solid, 2).Prio(kLine).Cat(kStd),
    R(84, A).Fill(Land).Line(Black).Prio(kFill).Cat(kStd),
    R(85, L).Line(Black).Prio(kRouteing).Cat(kStd),                                                 // NAVLNE
    R(86, P | L | A).Run(StyleProcedure::Danger).Prio(kHazard).Cat(kBase),                       // OBSTRN
    R(87, P | A).Line(Black).Sym(S::Platform, Black).Text().Prio(kHazard).Cat(kStd),                // OFSPLF
    R(88, A).Line(Magenta, LS::Dash, 1.5f).Text().Prio(kAreaEdge),                                  // OSPARE
    R(89, L).Line(Black, LS::Dash, 2).Prio(kLine).Cat(kStd),                                        // OILBAR
    R(90, P).Sym(S::Pile, Black).Prio(kSymbol).Cat(kStd),                                           // PILPNT
    R(91, P | A).Line(Magenta, LS::Dash).Sym(S::PilotBoarding, Magenta).Text().Prio(kAreaEdge).Cat(kStd),  // PILBOP
    R(92, P).Sym(S::Information, Magenta).Prio(kAreaEdge),                                          // PIPARE
    R(92, A).Line(Magenta, LS::Dash).Prio(kAreaEdge),
    R(93, L).Line(Grey, LS::Dash, 1.5f).Prio(kLine).Cat(kStd),                                      // PIPOHD
    R(94, P).Sym(S::Information, Magenta).Prio(kAreaEdge),                                          // PIPSOL
    R(94, L).Line(Magenta, LS::Dash, 1.5f).Prio(kLine),
    R(95, L).Line(Black, LS::Solid, 2).Prio(kLine).Cat(kStd),                                       // PONTON
    R(95, A).Fill(Land).Line(Black).Prio(kGroup1Land).Cat(kStd),
    R(96, P | A).Line(Magenta, LS::Dash, 1.5f).Sym(S::Caution, Magenta).Text().Prio(kRouteing).Cat(kStd),  // PRCARE
    R(97, P | A).If(CATPRA, 9).Line(Brown, LS::Dash).Sym(S::LandmarkWindmotor, Brown).Conspicuous().Text().Prio(kSymbol),  // PRDARE
    R(97, P | A).If(CATPRA, 8).Line(Brown, LS::Dash).Sym(S::Tank, Brown).Conspicuous().Text().Prio(kSymbol),
    R(97, P | A).If(CATPRA, 4, 5, 7).Line(Brown, LS::Dash).Sym(S::LandmarkChimney, Brown).Conspicuous().Text().Prio(kSymbol),
    R(97, P | A).Line(Brown, LS::Dash).Sym(S::Information, Brown).Text().Prio(kSymbol),
    R(98, P).Sym(S::Pylon, Black).Prio(kSymbol).Cat(kStd),                                          // PYLONS
    R(98, A).Fill(Black).Prio(kFill).Cat(kStd),
    R(99, L).Line(Magenta, LS::Dot, 1.5f).Prio(kRouteing).Cat(kStd),                                // RADLNE
    R(100, A).Line(Magenta, LS::Dash).Prio(kAreaEdge),                                              // RADRNG
    R(101, P).Sym(S::RadarReflector, Magenta).Prio(kAreaEdge),                                      // RADRFL
    R(102, P).Sym(S::RadarStation, Magenta).Prio(kAreaEdge),                                        // RADSTA
    R(103, P).Sym(S::Racon, Magenta).Prio(kAreaEdge).Cat(kStd),                                     // RTPBCN
    R(104, P).Sym(S::RadioCallingIn, Magenta).Prio(kRouteing).Cat(kStd),                            // RDOCAL
    R(104, L).Line(Magenta, LS::Dash).Sym(S::RadioCallingIn, Magenta).Prio(kRouteing).Cat(kStd),
    R(105, P).Sym(S::RadioStation, Magenta).Prio(kAreaEdge),                                        // RDOSTA
    R(106, L).Line(Brown, LS::Dash, 1.5f).Prio(kLine),                                              // RAILWY
    R(107, P | A).Line(Shore).Sym(S::Waves, Shore).Prio(kSymbol),                                   // RAPIDS
    R(107, L).Line(Shore).Prio(kLine),
    R(108, L).Line(Black, LS::Dash).Prio(kRouteing).Cat(kStd),                                      // RCRTCL
    R(109, L).Line(Black).Prio(kRouteing).Cat(kStd),                                                // RECTRC
    R(109, A).Line(Black, LS::Dash).Prio(kRouteing).Cat(kStd),
    R(110, P | A).Run(StyleProcedure::TrafficLane).Line(Magenta, LS::Dash).Sym(S::TrafficArrow, Magenta).Prio(kRouteing).Cat(kStd),  // RCTLPT
    R(111, P).Sym(S::RescueStation, Magenta).Text().Prio(kAreaEdge),                                // RSCSTA
    R(112, A).Line(Magenta, LS::TEdge, 1.5f).Text().Prio(kAreaEdge).Cat(kStd),                      // RESARE
    R(113, P).Sym(S::RadarReflector, Black).Prio(kSymbol),                                          // RETRFL
    R(114, L | A).Line(Shore).Text().Prio(kLine),                                                   // RIVERS
    R(115, L | A).Line(Shore).Prio(kLine),                                                          // RIVBNK
    R(116, P).Sym(S::Dot, Brown).Text().Prio(kSymbol),                                              // ROADWY
    R(116, L | A).Line(Brown, LS::Solid, 1.5f).Text().Prio(kLine),
    R(117, P).Sym(S::Airport, Brown).Prio(kSymbol),                                                 // RUNWAY
    R(117, L).Line(Brown, LS::Solid, 3).Prio(kLine),
    R(117, A).Fill(Built).Line(Brown).Prio(kFill),
    R(118, P | A).Line(Grey, LS::Dot).Sym(S::Waves, Grey).Prio(kSymbol),                            // SNDWAV
    R(118, L).Line(Grey, LS::Dot, 1.5f).Prio(kLine),
    R(119, P | A).Text().Prio(kFill),                                                               // SEAARE
    R(120, P | A).Line(Magenta, LS::Dash).Sym(S::Airport, Magenta).Prio(kAreaEdge),                 // SPLARE
    R(121, P).Text(StyleText::Seabed).Prio(kSymbol),                                                // SBDARE
    R(121, L).Line(Grey, LS::Dot).Prio(kLine),
    R(121, A).Line(Grey, LS::Dot).Text(StyleText::Seabed).Prio(kAreaEdge),
    R(122, P).Sym(S::SmallSquare, Black).Prio(kSymbol).Cat(kStd),                                   // SLCONS
    R(122, L).Line(Black, LS::Solid, 2).Prio(kLine).Cat(kStd),
    R(122, A).Fill(Land).Line(Black).Prio(kGroup1Land).Cat(kStd),
    R(123, P).Sym(S::SignalStation, Black).Text().Prio(kSymbol),                                    // SISTAT
    R(124, P).Sym(S::SignalStation, Black).Text().Prio(kSymbol),                                    // SISTAW
    R(125, P | A).If(CATSIL, 4).Fill(Built).Line(Black).Sym(S::LandmarkTower, Brown).Conspicuous().Text().Prio(kSymbol),  // SILTNK
    R(125, P | A).If(CONVIS, 1).Fill(Built).Line(Black).Sym(S::Tank, Black).Text().Prio(kSymbol).Cat(kStd),
    R(125, P | A).Fill(Built).Line(Black).Sym(S::Tank, Brown).Prio(kSymbol),
    R(126, L).Line(Brown).Prio(kLine),                                                              // SLOTOP
    R(127, P).Sym(S::Dot, Brown).Prio(kSymbol),                                                     // SLOGRD
    R(127, A).Line(Brown, LS::Dot).Prio(kAreaEdge),
    R(128, P | A).Line(Magenta, LS::Dash).Sym(S::Yacht, Magenta).Text().Prio(kAreaEdge),            // SMCFAC
    R(129, P).Run(StyleProcedure::Soundings).Prio(kAreaEdge),                                     // SOUNDG
    R(130, P).Sym(S::Spring, Black).Prio(kSymbol),                                                  // SPRING
    R(131, P).Sym(S::Dot, Brown).Text().Prio(kSymbol),                                              // SQUARE
    R(131, L | A).Line(Brown).Text().Prio(kLine),
    R(132, L).Line(Grey, LS::Dash).Prio(kAreaEdge),                                                 // STSLNE
    R(133, A).Line(Magenta, LS::Dash, 1.5f).Text().Prio(kAreaEdge),                                 // SUBTLN
    R(134, A).Line(Grey, LS::Dash).Prio(kAreaEdge),                                                 // SWPARE
    R(135, A).Line(Grey, LS::Dash).Prio(kAreaEdge),                                                 // TESARE
    R(136, P | A).Line(Magenta, LS::Dot).Sym(S::TidalStream, Magenta).Prio(kAreaEdge),              // TS_PRH
    R(137, P | A).Line(Magenta, LS::Dot).Sym(S::TidalStream, Magenta).Prio(kAreaEdge),              // TS_PNH
    R(138, P | A).Line(Magenta, LS::Dot).Sym(S::TidalStream, Magenta).Prio(kAreaEdge),              // TS_PAD
    R(139, P | A).Line(Magenta, LS::Dot).Sym(S::TidalStream, Magenta).Prio(kAreaEdge),              // TS_TIS
    R(140, P | A).Line(Magenta, LS::Dot).Sym(S::TideStation, Magenta).Prio(kAreaEdge),              // T_HMON
    R(141, P | A).Line(Magenta, LS::Dot).Sym(S::TideStation, Magenta).Prio(kAreaEdge),              // T_NHMN
    R(142, P | A).Line(Magenta, LS::Dot).Sym(S::TidalStream, Magenta).Prio(kAreaEdge),              // T_TIMS
    R(143, L | A).Line(Grey, LS::Dash).Text().Prio(kAreaEdge),                                      // TIDEWY
    // TOPMAR: by shape (TOPSHP), in its colours.
    R(144, P).If(TOPSHP, 1, 24, 29).Sym(S::TopmarkConeUp, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 2, 25, 32).Sym(S::TopmarkConeDown, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 3, 26).Sym(S::TopmarkSphere, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 4).Sym(S::TopmarkTwoSpheres, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 5).Sym(S::TopmarkCan, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 7).Sym(S::TopmarkX, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 8, 27, 28, 30).Sym(S::TopmarkCross, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 10).Sym(S::TopmarkWest, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 11).Sym(S::TopmarkEast, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 12, 18, 31).Sym(S::TopmarkRhombus, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 13).Sym(S::TopmarkNorth, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 14).Sym(S::TopmarkSouth, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 15, 16).Sym(S::TopmarkBesom, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).If(TOPSHP, 17).Sym(S::TopmarkFlag, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(144, P).Sym(S::TopmarkBoard, Black).Coloured().Prio(kHazard).Cat(kStd),
    R(145, L).Line(Magenta, LS::Solid, 3).Prio(kRouteing).Cat(kBase),                               // TSELNE
    R(146, L).Line(Magenta, LS::Dash, 2).Prio(kRouteing).Cat(kBase),                                // TSSBND
    R(147, A).Line(Magenta, LS::Dot).Sym(S::Caution, Magenta).Prio(kRouteing).Cat(kBase),           // TSSCRS
    R(148, A).Run(StyleProcedure::TrafficLane).Line(Magenta, LS::Dot).Sym(S::TrafficArrow, Magenta).Prio(kRouteing).Cat(kBase),  // TSSLPT
    R(149, A).Run(StyleProcedure::TrafficLane).Line(Magenta, LS::Dot).Sym(S::TrafficArrow, Magenta).Prio(kRouteing).Cat(kBase),  // TSSRON
    R(150, A).Fill(kColourTrafficLane).Prio(kFill).Cat(kBase),                                      // TSEZNE
    R(151, P).Sym(S::SmallSquare, Black).Prio(kSymbol),                                             // TUNNEL
    R(151, L | A).Line(Black, LS::Dash).Prio(kLine),
    R(152, A).Run(StyleProcedure::TrafficLane).Line(Grey, LS::Dash).Sym(S::TrafficArrow, Grey).Prio(kRouteing).Cat(kBase),  // TWRTPT
    R(153, P).Run(StyleProcedure::Danger).Prio(kHazard).Cat(kBase),                               // UWTROC
    R(154, A).Fill(kColourNoData, FillPattern::Hatch, kColourHatch).Prio(kNoData).Cat(kBase),       // UNSARE
    R(155, P | A).Line(Brown, LS::Dot).Sym(S::Tree, Brown).Prio(kSymbol),                           // VEGATN
    R(155, L).Line(Brown, LS::Dot).Prio(kLine),
    R(156, P | A).Line(Grey, LS::Dot).Sym(S::Waves, Black).Prio(kSymbol),                           // WATTUR
    R(156, L).Line(Grey, LS::Dot).Prio(kLine),
    R(157, P).Sym(S::Waves, Shore).Text().Prio(kSymbol),                                            // WATFAL
    R(157, L).Line(Shore, LS::Solid, 2).Text().Prio(kLine),
    R(158, P | A).Line(Grey, LS::Dot).Sym(S::Kelp, Black).Prio(kSymbol),                            // WEDKLP
    R(159, P | A).Run(StyleProcedure::Danger).Prio(kHazard).Cat(kBase),                           // WRECKS
    R(160, P | A).Line(Grey, LS::Dot).Sym(S::CurrentArrow, Grey).Oriented().Prio(kAreaEdge),       // TS_FEB
    R(161, A).Line(Magenta, LS::Dash).Prio(kRouteing),                                              // ARCSLN
    R(162, L).Line(Magenta, LS::Dash).Prio(kRouteing),                                              // ASLXIS
    R(163, P | A).Line(Magenta, LS::Dash).Sym(S::Information, Magenta).Text().Prio(kHazard).Cat(kStd),  // NEWOBJ
    R(163, L).Line(Magenta, LS::Dash).Text().Prio(kLine).Cat(kStd),
    // Meta objects: the coverage edge, the data quality edge (hidden unless asked); the others
    // describe the data and are not drawn.
    R(300, A),                                                                                      // M_ACCY
    R(301, A),                                                                                      // M_CSCL
    R(302, A).Line(Grey, LS::Dash).Prio(kAreaEdge).Cat(kBase),                                      // M_COVR
    R(303, A), R(304, A), R(305, A), R(306, A), R(307, A),                                          // M_HDAT .. M_PROD
    R(308, A).Line(Grey, LS::Dot).Prio(kAreaEdge),                                                  // M_QUAL
    R(309, A), R(310, A), R(311, A), R(312, A),                                                     // M_SDAT .. M_VDAT
    // Collections have no geometry; cartographic objects belong to paper charts.
    R(400, 0), R(401, 0), R(402, 0),
    R(500, P | L | A), R(501, P | L | A), R(502, P | L | A), R(503, P | L | A), R(504, P | L | A),
    R(kWorldBackgroundClass, L | A).Run(StyleProcedure::World).Prio(kNoData).Cat(kBase),  // sea, land, shore
};

// A class the table does not know (another catalogue's, or a newer one's): still shown.
const R kGenericPoint = R(0, P).Sym(S::Generic, Magenta).Prio(kSymbol);
// The three generic rows stand outside kRows, so the index never finds them. A class drawn with
// one of them therefore has no style according to HasClassStyle. Their class code 0 only fills the
// constructor's argument and is not compared with anything.
const R kGenericLine = R(0, L).Line(Grey, LS::Dot).Prio(kLine);
// An outline without a fill: nothing is known of the class, and a filled area could hide charted
// features beneath it.
const R kGenericArea = R(0, A).Line(Grey, LS::Dot).Prio(kAreaEdge);

// Translates the geometry kind into the bit that rows are tested against. A set of soundings
// counts as a point, which is how class 129 finds its P row. An unlisted kind gives 0, and
// LookUpStyle treats that as no geometry, matching a row for any primitive.
uint8_t PrimitiveOf(int32_t geometryKind)
{
    switch (geometryKind) {
    case kGeometryPoint:
    case kGeometrySoundings:
        return P;
    case kGeometryLine:
        return L;
    case kGeometryArea:
        return A;
    default:
        return 0;
    }
}

// Rows by class: first and end index into kRows (end 0: no rows). S-57 codes are small; the
// engine's own classes above them are looked up in a map.
struct RowRange {
    // The range is half open. Class 1 is the first row of the table, so its range is 0 to 1; class
    // 2 has the next two rows and gets 1 to 3. An end of 0 cannot belong to a real range, since
    // even the first row ends at 1, and this is why it can mean that there are no rows.
    uint16_t first = 0;
    uint16_t end = 0;
};
// Comfortably above the highest S-57 code in the table, 504. At two 16-bit numbers an entry the
// array takes about 4 KB, which buys a look-up without a search for each object. A code of 1024 or
// more still works, through the map.
constexpr int32_t kDirectCodes = 1024;

// Both containers are filled by Index() and not changed afterwards, so look-ups need no lock.
struct RowIndex {
    // The braces zero the array through RowRange's defaults, so codes without rows read as an
    // empty range.
    std::array<RowRange, kDirectCodes> direct{};
    std::map<int32_t, RowRange> other;

    // Does not fail: an unknown code gives the range 0 to 0, over which the callers' loops run
    // zero times. The range is returned by value, so nothing is inserted for an unknown code.
    RowRange Find(int32_t code) const
    {
        // The lower bound is needed as well as the upper one, because the code is signed. A
        // negative code, such as the -1 that S57Catalogue::ClassCode returns for an unknown
        // acronym, would otherwise index before the array; here it goes to the map and is not
        // found.
        if (code >= 0 && code < kDirectCodes)
            return direct[static_cast<size_t>(code)];
        auto it = other.find(code);
        return it == other.end() ? RowRange{} : it->second;
    }
};

const RowIndex& Index()
{
    // Built on the first call by a lambda, so that the finished index can be const. The language
    // guarantees a single initialisation even if several threads make that first call together.
    static const RowIndex index = [] {
        RowIndex ix;
        // One pass suffices because the rows of a class stand next to each other in kRows. That is
        // a rule for anyone adding rows: a row placed away from its class would stretch the range
        // over all rows between, and LookUpStyle does not compare class codes again, so objects
        // would be drawn with another class's style.
        for (size_t i = 0; i < std::size(kRows); ++i) {
            const int32_t code = kRows[i].classCode;
            // Both branches are RowRange lvalues, so r refers to the stored entry and the writes
            // below reach it. For a code outside the array, other[code] creates an empty range
            // first, which then looks just like an untouched array entry.
            RowRange& r = code >= 0 && code < kDirectCodes ? ix.direct[static_cast<size_t>(code)] : ix.other[code];
            // An end of 0 means that this is the first row seen for the class. Later rows must
            // leave first alone and only move end. Class 11, with a point, a line and an area row
            // at indexes 12, 13 and 14, starts at 12 and its end goes 13, 14, 15.
            if (r.end == 0)
                r.first = static_cast<uint16_t>(i);
            r.end = static_cast<uint16_t>(i + 1);
        }
        return ix;
    }();
    return index;
}

// The test is met when at least one of the object's values equals one of the wanted values. List
// attributes fit this directly: with FUNCTN 20 and 33 on an object, If(FUNCTN, 20, 21) holds
// because of the 20, and the 33 does no harm.
bool Holds(const AttributeTest& test, const ChartObject& object)
{
    // A row made without If applies to all objects of its class. This is what lets the plain row
    // at the end of a class catch whatever the tested rows above it did not.
    if (test.attribute == 0)
        return true;
    // An empty list makes no pass through the loop, so an object without any value for the
    // attribute fails the test and goes on to the next row. Zero is skipped among the wanted
    // values, since it only pads the four slots; an object value of 0 thus matches nothing.
    for (int32_t v : object.AttributeList(test.attribute))
        for (int16_t wanted : test.values)
            if (wanted != 0 && v == wanted)
                return true;
    return false;
}

}  // namespace

// Walks the class's rows in table order and returns the first that fits both geometry and
// attribute test. A mooring facility (84) with CATMOR 6 shows the two at work: as a point it gets
// the bollard, from the row for 4 and 6; as a line it passes over all the point rows and gets the
// dashed line. The result always refers to a constant of this file, so callers may keep the
// reference, and there is no null case to handle.
const StyleRule& LookUpStyle(const ChartObject& object, int32_t geometryKind)
{
    const uint8_t primitive = PrimitiveOf(geometryKind);
    // For an unknown class the range is empty, the loop is skipped and one of the generic rows is
    // returned. The same happens when the class has rows but none for this geometry, such as a
    // line of class 1.
    const RowRange range = Index().Find(object.ClassCode());
    // The order decides between rows that both fit. A building (12) with FUNCTN 20 and CONVIS 1
    // meets two tests, and gets the landmark cross because that row comes first.
    for (size_t i = range.first; i < range.end; ++i) {
        // Binds to the element itself and makes no copy, so returning it hands out a reference
        // into the table. The index is applied to the array of R before the conversion to
        // StyleRule.
        const StyleRule& row = kRows[i];
        // A collection, or an object without geometry, takes the first row of its class.
        if ((row.primitives == 0 || primitive == 0 || (row.primitives & primitive)) && Holds(row.when, object))
            return row;
    }
    // A class the table does not know, or a geometry the catalogue does not give the class.
    return primitive == A ? kGenericArea : primitive == L ? kGenericLine : kGenericPoint;
}

// Tells whether the table has any row for the class, whatever its geometry or attribute test. It
// does not tell whether something is drawn: the meta classes such as 300 have a bare row and give
// true. Nor does false mean that nothing is drawn, since LookUpStyle then falls back to a generic
// row.
bool HasClassStyle(int32_t classCode)
{
    return Index().Find(classCode).end != 0;
}

// Gives one category for a whole class, without an object at hand, so geometry and attribute tests
// are left out of account. For buildings (12) the row for CONVIS 1 is marked Standard, so the
// class comes out no higher than Standard, even though a particular building may match a row with
// another category.
uint8_t ClassCategory(int32_t classCode)
{
    const RowRange range = Index().Find(classCode);
    // The starting value is also the answer for a class without rows, as the loop then does
    // nothing. It caps the result too: no class can come out with a number above kCategoryOther.
    uint8_t smallest = kCategoryOther;
    // All rows have to be visited, since they are ordered by which should match first and not by
    // category.
    for (size_t i = range.first; i < range.end; ++i)
        smallest = std::min(smallest, kRows[i].category);
    return smallest;
}
