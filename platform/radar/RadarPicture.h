// The picture of the latest sweep: a square grid around the antenna, bow up, into which every
// received spoke is written at once (polar to Cartesian), and the drawing of that grid onto the
// chart: turned by the heading and the chart's rotation, scaled to the chart, limited to the
// display range, in the chosen palette. The grid keeps the latest value of each pixel, so the
// picture always shows the last turn of the antenna.
//
// Not thread-safe by itself: the radar component serialises the receiving thread and the drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/radar/Cat240.h"

// A 32-bit picture the radar is drawn into, in the chart's mapping: the origin (the view centre)
// at pixel (originX, originY), device y up. Pixels are 0xAARRGGBB; only echo pixels are written.
struct TRadarDC {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // pixels a row
    int originX = 0;
    int originY = 0;
};

// Where and how the picture lies on the chart, in device pixels (origin the view centre, y up).
struct TRadarPlacement {
    double antennaX = 0;
    double antennaY = 0;
    double pixelsPerMetre = 0;  // chart pixels per ground metre at the antenna
    double bearingShift = 0;    // degrees: screen bearing = bearing from the bow + this
    double rangeMetres = 0;     // nothing beyond this range is drawn
    double rangeFactor = 1;     // the range trim: echo ranges are multiplied by it
};

struct TRadarClutter {
    int sea = 0;   // 0..99 each
    int rain = 0;
    int gain = 99;
};

struct TRadarCalibration {
    uint16_t azimuth = 0;       // 1/65536 turn added to every spoke's azimuth
    uint32_t strobeDelay = 0;   // cells the video starts late
    double distanceMetres = 0;  // metres taken off every echo's range
};

enum TRadarPaletteChoice : int { kRadarGreen = 0, kRadarRed = 1 };
// The colour of an echo level 1..255 in a palette (never white, the overlay's see-through key).
uint32_t RadarEchoColour(int palette, uint8_t level);

class TRadarPicture {
public:
    static constexpr int kSize = 1024;          // grid pixels across
    static constexpr int kRadius = kSize / 2;   // the grid's range in pixels

    TRadarPicture();
    void SetClutter(const TRadarClutter& clutter) { clutter_ = clutter; }
    void SetCalibration(const TRadarCalibration& calibration) { calibration_ = calibration; }
    // Writes one spoke into the grid; true when it completed a turn of the antenna (a new
    // picture). A spoke of another range than the grid's clears the grid for the new range.
    bool AddSpoke(const TCat240Spoke& spoke);
    void Clear();

    // Draws the echoes; pixels without an echo are left as they are.
    void Draw(const TRadarDC& dc, const TRadarPlacement& placement, int palette) const;

    double RangeMetres() const { return rangeMetres_; }   // 0 before the first spoke
    uint64_t Turns() const { return turns_; }
    uint8_t LevelAt(int gx, int gy) const { return grid_[static_cast<size_t>(gy) * kSize + gx]; }

private:
    uint8_t Level(uint8_t amplitude, double metres) const;

    std::vector<uint8_t> grid_;
    std::vector<uint8_t> profile_;
    std::vector<uint8_t> hit_;
    TRadarClutter clutter_;
    TRadarCalibration calibration_;
    double rangeMetres_ = 0;
    double cellMetres_ = 0;
    bool haveAzimuth_ = false;
    uint16_t lastAzimuth_ = 0;
    uint32_t turned_ = 0;   // 1/65536 turns since the last full turn
    uint64_t turns_ = 0;
};
