// The radar overlay component as the chart program drives it: start and stop the radar
// processor, read and write its properties by id, hand it the own position, and have it draw the
// latest picture into a picture in the chart's mapping. It reports each new picture through its
// event sink, always on the thread the owner's poster runs jobs on (the GUI thread), never on its
// receiving thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/chartengine/EngineResult.h"
#include "platform/radar/RadarPicture.h"

class GeoProjection;
class GeoDeviceTransform;

inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);

enum TRadarProperty : int32_t {
    RP_GEOPROJECTION = 1,
    RP_MAPVIEWPORT = 2,
    RP_RANGES = 3,
    RP_RANGENAMES = 4,
    RP_RANGE = 5,
    RP_CLUTTER = 6,
    RP_RUNNING = 7,
    RP_ADJUSTORIENT = 8,
    RP_ADJUSTRANGE = 9,
    RP_ADJUSTPOS_X = 16,
    RP_ADJUSTPOS_Y = 17,
    RP_PALETTE = 18,
    RP_DRAWMAXRANGE = 20,
    RP_FRAMESTATUS = 22,
};

// A property value: empty, a whole number, a real, the range table and its names, or the chart
// view's projection and viewport (not owned; they outlive the component's use of them).
using TRadarValue = std::variant<std::monostate, int32_t, double, std::vector<double>, std::vector<std::string>,
                                 const GeoProjection*, const GeoDeviceTransform*>;
// A value read as a whole number or a real, converting between the two; anything else is 0.
int32_t RadarValueAsInt(const TRadarValue& value);
double RadarValueAsDouble(const TRadarValue& value);

// The component's event interface: dispatch id 1 is the new picture.
inline constexpr int32_t kRadarNewFrameEvent = 1;
class IRadarEvents {
public:
    virtual ~IRadarEvents() = default;
    virtual HRESULT Invoke(int32_t dispatchId) = 0;
};
// Runs a job on the owner's thread, later (a queued call).
using TRadarEventPoster = std::function<void(std::function<void()>)>;

class ICMRadar {
public:
    virtual ~ICMRadar() = default;
    // window: the owner's window (any non-null value); the picture is drawn only through Draw.
    virtual HRESULT Start(const void* window) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT get_Property(int32_t id, TRadarValue* out) = 0;
    virtual HRESULT put_Property(int32_t id, const TRadarValue& value) = 0;
    virtual HRESULT GetOwnPosition(double* latitude, double* longitude, double* heading) = 0;
    virtual HRESULT PutOwnPosition(double latitude, double longitude, double heading) = 0;
    virtual HRESULT Draw(const TRadarDC& dc) = 0;
    // Connects the event sink; events reach it only through `post`.
    virtual HRESULT Advise(IRadarEvents* sink, TRadarEventPoster post) = 0;
    virtual HRESULT Unadvise() = 0;
    // Why the last failing call failed, for the user ("no radar video on 239.255.0.240:4240").
    virtual std::string LastErrorText() const = 0;
};

// Makes the radar component; tests put a fake in its place. Null when it cannot be made.
using TRadarComponentFactory = std::function<std::unique_ptr<ICMRadar>()>;
std::unique_ptr<ICMRadar> CreateCMRadar();
extern TRadarComponentFactory RadarComponentFactory;
