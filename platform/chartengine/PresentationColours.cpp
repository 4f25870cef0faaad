// Colour tables of the five schemes.
#include "platform/chartengine/PresentationColours.h"

#include <algorithm>

namespace {

// The bright day colours by role (see Presentation.h).
constexpr ColourTable kDay = {
    Bgr(255, 255, 255),  // 0 background
    Bgr(200, 200, 200),  // 1 light grey
    Bgr(120, 90, 40),    // 2 brown
    Bgr(0, 0, 0),        // 3 black
    Bgr(255, 255, 255),  // 4 white
    Bgr(255, 0, 0),      // 5 highlight
    Bgr(20, 20, 20),     // 6 near black
    Bgr(255, 255, 0),    // 7 yellow
    Bgr(255, 140, 0),    // 8 orange
    Bgr(200, 0, 200),    // 9 magenta
    Bgr(0, 0, 255),      // 10 blue
    Bgr(0, 200, 220),    // 11 cyan
    Bgr(0, 120, 0),      // 12 dark green
    Bgr(120, 0, 160),    // 13 purple
    Bgr(230, 0, 0),      // 14 light red
    Bgr(0, 178, 8),      // 15 light green
    Bgr(255, 230, 0),    // 16 light yellow
    Bgr(128, 128, 128),  // 17 grey
    Bgr(80, 80, 80),     // 18 dark grey
    Bgr(220, 220, 220),  // 19 pale grey
    Bgr(150, 100, 50),   // 20 dark brown
    Bgr(201, 185, 122),  // 21 land
    Bgr(170, 150, 90),   // 22 land shade
    Bgr(110, 90, 60),    // 23 land outline
    Bgr(60, 60, 60),     // 24 safety contour
    Bgr(120, 120, 120),  // 25 contours
    Bgr(150, 150, 150),  // 26 grey lines
    Bgr(120, 120, 120),  // 27 deep soundings
    Bgr(222, 240, 255),  // 28 deep water
    Bgr(200, 225, 245),  // 29 medium deep
    Bgr(167, 208, 245),  // 30 medium shallow
    Bgr(130, 180, 235),  // 31 shallow
    Bgr(135, 178, 135),  // 32 intertidal
    Bgr(0, 0, 0),        // 33 chart black
    Bgr(200, 0, 200),    // 34 magenta
    Bgr(230, 0, 0),      // 35 buoy red
    Bgr(0, 170, 0),      // 36 buoy green
    Bgr(255, 210, 0),    // 37 buoy yellow
    Bgr(0, 0, 0),        // 38 buoy black
    Bgr(255, 255, 255),  // 39 buoy white
    Bgr(0, 0, 0),        // 40 text
    Bgr(200, 205, 210),  // 41 no data
    Bgr(100, 100, 100),  // 42 hatching
    Bgr(190, 160, 100),  // 43 built-up area
    Bgr(60, 50, 40),     // 44 coastline
    Bgr(255, 220, 0),    // 45 white light flare
    Bgr(255, 140, 0),    // 46 orange
    Bgr(255, 225, 225),  // 47 banner
    Bgr(200, 0, 0),      // 48 banner text
    Bgr(235, 200, 245),  // 49 traffic separation zone
    Bgr(80, 80, 80),     // 50 bridge
    Bgr(139, 102, 31),   // 51 land features
    Bgr(90, 90, 90),    Bgr(110, 110, 110), Bgr(140, 140, 140), Bgr(170, 170, 170),
    Bgr(190, 190, 190),  Bgr(210, 210, 210), Bgr(230, 230, 230), Bgr(240, 240, 240), Bgr(250, 250, 250),
    Bgr(40, 40, 40),     Bgr(20, 20, 20),
};

uint32_t Scale(uint32_t c, double f, double redBias = 1.0)
{
    auto ch = [&](int v, double bias) { return std::clamp(static_cast<int>(v * f * bias + 0.5), 0, 255); };
    return Bgr(ch(RedOf(c), redBias), ch(GreenOf(c), 1.0), ch(BlueOf(c), 1.0 / redBias));
}

ColourTable Make(int scheme)
{
    ColourTable t = kDay;
    switch (scheme) {
    case 1:  // Day Blackback: a black background, white lines and texts
        t[0] = Bgr(0, 0, 0);
        t[28] = Bgr(40, 50, 70);
        t[40] = t[33] = Bgr(255, 255, 255);
        t[24] = Bgr(200, 200, 200);
        break;
    case 2:  // Day Whiteback: paler water
        t[28] = Bgr(245, 250, 255);
        t[29] = Bgr(225, 238, 250);
        break;
    case 3:  // Dusk
        for (auto& c : t)
            c = Scale(c, 0.45);
        t[0] = Bgr(0, 0, 0);
        t[40] = t[33] = Bgr(150, 150, 150);
        break;
    case 4:  // Night: dim, and light enough only where it matters
        for (auto& c : t)
            c = Scale(c, 0.22, 1.3);
        t[0] = Bgr(0, 0, 0);
        t[40] = t[33] = Bgr(90, 70, 50);
        break;
    default:
        break;
    }
    return t;
}

}  // namespace

const ColourTable& BuiltInColours(int scheme)
{
    static const std::array<ColourTable, 5> tables = {Make(0), Make(1), Make(2), Make(3), Make(4)};
    return tables[scheme >= 0 && scheme < 5 ? scheme : 0];
}
