#include "platform/radar/RadarPicture.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 65536.0;
}  // namespace

uint32_t RadarEchoColour(int palette, uint8_t level)
{
    const uint32_t v = 64u + level * 191u / 255u;
    return palette == kRadarRed ? 0xFF000000u | v << 16 : 0xFF000000u | v << 8;
}

TRadarPicture::TRadarPicture() : grid_(static_cast<size_t>(kSize) * kSize, 0), profile_(kRadius), hit_(kRadius) {}

void TRadarPicture::Clear()
{
    std::fill(grid_.begin(), grid_.end(), 0);
    haveAzimuth_ = false;
    turned_ = 0;
}

uint8_t TRadarPicture::Level(uint8_t amplitude, double metres) const
{
    // Gain lowers the threshold for every echo; rain raises it everywhere; sea raises it near the
    // antenna, fading out over the first 1.5 nautical miles (or half the range, when shorter).
    const double seaReach = std::min(2778.0, rangeMetres_ / 2);
    // At the strip's strongest settings a firm echo (a ship, the coast) still shows.
    const double sea = seaReach > 0 && metres < seaReach ? clutter_.sea * 1.2 * (1.0 - metres / seaReach) : 0.0;
    const double threshold = (99 - clutter_.gain) + clutter_.rain * 0.5 + sea;
    return amplitude > threshold ? amplitude : 0;
}

bool TRadarPicture::AddSpoke(const TCat240Spoke& spoke)
{
    if (spoke.cells.empty() || !(spoke.cellMetres > 0) || !std::isfinite(spoke.cellMetres)) return false;
    const double range = (static_cast<double>(spoke.startRangeCells) + spoke.cells.size()) * spoke.cellMetres;
    if (!(range > 0) || !std::isfinite(range)) return false;
    // Another range scale on the radar: the old picture no longer fits the grid.
    if (std::fabs(range - rangeMetres_) > rangeMetres_ * 0.01 || std::fabs(spoke.cellMetres - cellMetres_) > cellMetres_ * 0.01) {
        Clear();
        rangeMetres_ = range;
        cellMetres_ = spoke.cellMetres;
    }
    const double metresPerPixel = rangeMetres_ / kRadius;

    // The spoke as one level per grid radius: the strongest cell in each pixel, and where the
    // cells are coarser than the pixels, the cell under the pixel's middle.
    std::fill(profile_.begin(), profile_.end(), 0);
    std::fill(hit_.begin(), hit_.end(), 0);
    const double first = static_cast<double>(spoke.startRangeCells) - calibration_.strobeDelay;
    const size_t count = spoke.cells.size();
    for (size_t i = 0; i < count; ++i) {
        const double metres = (first + i + 0.5) * spoke.cellMetres - calibration_.distanceMetres;
        if (metres < 0) continue;
        const double r = metres / metresPerPixel;
        if (r >= kRadius) break;
        const int p = static_cast<int>(r);
        profile_[p] = std::max(profile_[p], Level(spoke.cells[i], metres));
        hit_[p] = 1;
    }
    for (int p = 0; p < kRadius; ++p) {
        if (hit_[p]) continue;
        const double metres = (p + 0.5) * metresPerPixel;
        const double cell = (metres + calibration_.distanceMetres) / spoke.cellMetres - first;
        if (cell < 0 || cell >= static_cast<double>(count)) continue;
        profile_[p] = Level(spoke.cells[static_cast<size_t>(cell)], metres);
    }

    // Azimuths wrap at a whole turn, whatever the sender put there.
    const uint16_t start = static_cast<uint16_t>(spoke.startAzimuth + calibration_.azimuth);
    const uint16_t end = static_cast<uint16_t>(spoke.endAzimuth + calibration_.azimuth);
    uint32_t width = static_cast<uint16_t>(end - start);
    // An empty span is one step wide; an absurd one (over an eighth of a turn) is taken as a
    // fine spoke rather than smeared over the picture.
    if (width == 0) width = 1;
    else if (width > 65536 / 8) width = 16;

    // Enough angle steps that neighbouring steps are under a pixel apart at the rim.
    const double a0 = start / kTurn * 2 * kPi;
    const double span = width / kTurn * 2 * kPi;
    const int steps = std::max(1, static_cast<int>(std::ceil(kRadius * span))) + 1;
    for (int s = 0; s < steps; ++s) {
        const double a = a0 + span * s / steps;
        const double sx = std::sin(a), cy = std::cos(a);
        for (int p = 0; p < kRadius; ++p) {
            const double r = p + 0.5;
            const int gx = kRadius + static_cast<int>(std::floor(r * sx));
            const int gy = kRadius - 1 - static_cast<int>(std::floor(r * cy));
            if (static_cast<unsigned>(gx) >= static_cast<unsigned>(kSize) || static_cast<unsigned>(gy) >= static_cast<unsigned>(kSize))
                continue;
            grid_[static_cast<size_t>(gy) * kSize + gx] = profile_[p];
        }
    }

    // A turn is complete when the azimuths have gone once round (spokes out of order count not).
    bool newTurn = false;
    if (haveAzimuth_) {
        const int16_t step = static_cast<int16_t>(start - lastAzimuth_);
        if (step > 0) turned_ += static_cast<uint32_t>(step);
        if (turned_ >= 65536) {
            turned_ -= 65536;
            ++turns_;
            newTurn = true;
        }
    }
    if (!haveAzimuth_ || static_cast<int16_t>(start - lastAzimuth_) > 0) lastAzimuth_ = start;
    haveAzimuth_ = true;
    return newTurn;
}

void TRadarPicture::Draw(const TRadarDC& dc, const TRadarPlacement& pl, int palette) const
{
    if (dc.pixels == nullptr || dc.width <= 0 || dc.height <= 0 || dc.stride < dc.width) return;
    if (!(rangeMetres_ > 0) || !(pl.pixelsPerMetre > 0) || !(pl.rangeFactor > 0) || !std::isfinite(pl.antennaX) ||
        !std::isfinite(pl.antennaY) || !std::isfinite(pl.bearingShift))
        return;
    // Grid pixels per screen pixel, and the drawn radius in grid pixels and on the screen.
    const double gridPerScreen = kRadius / (rangeMetres_ * pl.rangeFactor * pl.pixelsPerMetre);
    double limitMetres = pl.rangeMetres > 0 ? std::min(pl.rangeMetres, rangeMetres_ * pl.rangeFactor) : rangeMetres_ * pl.rangeFactor;
    const double screenRadius = limitMetres * pl.pixelsPerMetre;
    if (!(screenRadius > 0.5) || !std::isfinite(screenRadius)) return;
    const double gridRadius2 = std::pow(screenRadius * gridPerScreen, 2);

    // The screen pixel of the antenna, and the box round the drawn circle.
    const double ax = dc.originX + pl.antennaX;
    const double ay = dc.originY - pl.antennaY;
    const int x0 = std::max(0, static_cast<int>(std::floor(ax - screenRadius)));
    const int x1 = std::min(dc.width - 1, static_cast<int>(std::ceil(ax + screenRadius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(ay - screenRadius)));
    const int y1 = std::min(dc.height - 1, static_cast<int>(std::ceil(ay + screenRadius)));
    if (x0 > x1 || y0 > y1) return;

    // Screen (right, down) to grid (right of the bow, aft): turn back by the bearing shift.
    const double phi = pl.bearingShift * kPi / 180.0;
    const double c = std::cos(phi), s = std::sin(phi);
    // Device (dx, dy up) to bow frame: bx = dx c - dy s, by = dx s + dy c; grid x = R + bx, y = R - by.
    const double gxPerX = c * gridPerScreen, gyPerX = -s * gridPerScreen;
    const double gxPerY = s * gridPerScreen, gyPerY = c * gridPerScreen;  // screen y down = device -dy

    uint32_t colours[256];
    for (int l = 0; l < 256; ++l) colours[l] = RadarEchoColour(palette, static_cast<uint8_t>(l));
    const uint8_t* grid = grid_.data();
    for (int y = y0; y <= y1; ++y) {
        const double dx = x0 + 0.5 - ax;
        const double dy = y + 0.5 - ay;
        double gx = kRadius + dx * gxPerX + dy * gxPerY;
        double gy = kRadius + dx * gyPerX + dy * gyPerY;
        uint32_t* row = dc.pixels + static_cast<size_t>(y) * dc.stride;
        for (int x = x0; x <= x1; ++x, gx += gxPerX, gy += gyPerX) {
            const double rx = gx - kRadius, ry = gy - kRadius;
            if (rx * rx + ry * ry > gridRadius2) continue;
            const int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
            if (static_cast<unsigned>(ix) >= static_cast<unsigned>(kSize) || static_cast<unsigned>(iy) >= static_cast<unsigned>(kSize))
                continue;
            const uint8_t level = grid[static_cast<size_t>(iy) * kSize + ix];
            if (level != 0) row[x] = colours[level];
        }
    }
}
