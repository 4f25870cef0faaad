// What the sensor setup needs of the radar overlay manager: its running state, the alignment
// trims, the scale shown and the per-scale calibration of the radar's ini file, and a restart of
// the radar processor. The radar overlay's owner installs its implementation in TheRadarTrimLink;
// without one the dialog offers no radar adjustment.
#pragma once

class QWidget;

class TRadarTrimLink {
public:
    virtual ~TRadarTrimLink() = default;
    virtual bool Running() const = 0;
    virtual int AdjustOrient() const = 0;     // degrees, -180..180
    virtual double AdjustRange() const = 0;   // -9.999..9.999
    virtual int ScaleMax() const = 0;         // calibration scales in the ini file, 0 without one
    virtual void SetAdjustments(int orient, double range, double x, double y) = 0;
    virtual void SetScale(int level) = 0;
    virtual int GetADCStrobDelay(int level) = 0;
    virtual int GetDistanceCorrection(int level) = 0;
    virtual int GetAzimuthCorrection(int level) = 0;
    virtual void SetADCStrobDelay(int level, int value) = 0;
    virtual void SetDistanceCorrection(int level, int value) = 0;
    virtual void SetAzimuthCorrection(int level, int value) = 0;
    virtual void Stop() = 0;
    // Starts the radar processor drawing for `window`.
    virtual bool Start(QWidget* window) = 0;
};

extern TRadarTrimLink* TheRadarTrimLink;
