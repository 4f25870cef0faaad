// The main window as a user finds it after the start-up, for the tests of the user's objects: the
// settings loaded, the chart engine over the demo charts at a harbour scale, the object files of
// data folder A in a temporary program folder open, the timers stopped so that a test runs the
// ticks, and the receiver on COM1 (a pseudo-terminal).
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <sys/ioctl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "chart/ChartMouseModes.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/RedrawState.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "chart/ui/TideWin.h"
#include "core/AlarmState.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/tests/DemoChartWindow.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/tests/NmeaTestSupport.h"
#include "platform/chartengine/tools/TideFileWriter.h"
#include "platform/os/MessageBox.h"
#include "platform/os/testing/PseudoTerminal.h"
#include "userdata/ObjectWalker.h"
#include "userdata/RouteMonitor.h"
#include "userdata/TrackRecorder.h"
#include "userdata/WaypointTable.h"
#include "userdata/tests/UserDbTestSupport.h"
#include "userdata/ui/DbObj.h"
#include "userdata/ui/QueryDlg.h"
#include "userdata/ui/SymbDlg.h"
#include "userdata/ui/SymbolStrip.h"
#include "userdata/ui/TrackDlg.h"

namespace objects_window {

using namespace userdb_test;
using namespace std::chrono_literals;

inline constexpr double kPi = 3.14159265358979323846;

inline GeoPoint DemoCentre()
{
    const LonLat c = DemoPlaces().centre;
    return {deg2nrm(c.lon), deg2nrm(c.lat)};
}

inline GeoPoint Moved(GeoPoint from, double bearingDeg, double nm)
{
    GeoPoint to{};
    DirPosComputation(&from, &to, bearingDeg * kPi / 180.0, nm, 0);
    return to;
}

inline int32_t RecordLat(GeoPoint p) { return MapToRecordUnits(p.y); }
inline int32_t RecordLon(GeoPoint p) { return MapToRecordUnits(p.x); }

// The stored points of object `id` are `expected`, in order, each within the given record units
// (the defaults are about a pixel of the chart, 0.005'). Wrap in ASSERT_NO_FATAL_FAILURE to stop
// the caller on a wrong count.
inline void ExpectStoredPointsAt(int32_t id, const std::vector<GeoPoint>& expected, int32_t latUnits = 50,
                                 int32_t lonUnits = 100, const char* what = "stored point")
{
    const std::vector<TObjectPointRecord> stored = PointsOf(id);
    ASSERT_EQ(stored.size(), expected.size()) << "number of " << what << "s";
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_LT(std::abs(stored[i].Lat - RecordLat(expected[i])), latUnits) << what << " " << i + 1;
        EXPECT_LT(std::abs(stored[i].Lon - RecordLon(expected[i])), lonUnits) << what << " " << i + 1;
    }
}

// "ddmm.mmmm,N" or "dddmm.mmmm,E" of a coordinate in degrees.
inline std::string NmeaAngle(double degrees, int width, char positive, char negative)
{
    const char hemisphere = degrees < 0 ? negative : positive;
    degrees = std::fabs(degrees);
    const int whole = static_cast<int>(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f,%c", width, whole, (degrees - whole) * 60.0, hemisphere);
    return text;
}

// The number of pixels of `image` inside `box` whose colour is `rgb`.
inline int Count(const QImage& image, QRgb rgb, QRect box)
{
    int n = 0;
    box &= image.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) == (rgb & 0xFFFFFFu)) ++n;
    return n;
}

inline QRgb ObjectRgb(int colour)
{
    const uint32_t v = ObjectColourTable[colour - 1];
    return qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

// The main window after its start-up (settings loaded, the chart engine over the demo charts at a
// harbour scale, the user's object files of data folder A open), its timers stopped so that the test
// runs its ticks, and the receiver on COM1.
class UserObjectsWindow : public UserDbFolder {
public:
    void SetUp() override
    {
        TestApplication();
        UserDbFolder::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ScreenWidth = 1280;
        ScreenHeight = 1024;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->show();
        form->setGeometry(0, 0, ScreenWidth, ScreenHeight);
        form->LoadSetup();
        form->Timer1->stop();
        form->Timer2->stop();
        ASSERT_TRUE(OpenDemoChart(*form, 7));
        ASSERT_TRUE(OpenUserDatabase(1));
        FullRedrawFlag = 1;
        form->Timer1Timer();
        ClearWaypointTable();
        RouteId = LineId = 0;
        RouteMode = LineMode = 0;
        RouteAppendMode = 0;
        RouteStartRequest = RouteLoadRequest = 0;
        ObjectToolActive = ObjectEditAction = SelectObjectKind = 0;
        SymbolPlaceMode = SymbolEditMode = 0;
        TrackCutMode = 0;
        EditSymbolId = 0;
        KeyboardInUse = 0;
        TargetsEnabled = 0;
        ClearHighlightedTracks();
        ResetAlarms();
        SetComDevicePath(0, pty.Path());
        ASSERT_TRUE(OpenComPort(0));
        // The receiver was on before (a receiver's first position is not yet taken as a fix); the
        // program's clock is left alone.
        ClockSettingEnabled = 0;
        Fix(DemoCentre(), 0.0, 0.0);
        Fix(DemoCentre(), 0.0, 0.0);
        TargetsEnabled = 0;
    }
    void TearDown() override
    {
        CloseComPorts();
        SetComDevicePath(0, {});
        form.reset();
        ChartReady = 0;
        UserDbFolder::TearDown();
    }

    // One fix from the receiver at `at`, read by the next main ticks.
    void Fix(GeoPoint at, double cog, double sog)
    {
        char body[160];
        ++second_;
        std::snprintf(body, sizeof body, "GPGGA,12%02d%02d,%s,%s,1,08,0.9,5.0,M,40.0,M,,", second_ / 60 % 60, second_ % 60,
                      NmeaAngle(nrm2deg(at.y), 2, 'N', 'S').c_str(), NmeaAngle(nrm2deg(at.x), 3, 'E', 'W').c_str());
        char vtg[96];
        std::snprintf(vtg, sizeof vtg, "GPVTG,%05.1f,T,%05.1f,M,%05.1f,N,%05.1f,K", cog, cog, sog, sog * 1.852);
        ++NowSeconds;
        Receive(Nmea(body) + Nmea(vtg));
    }
    // The echo sounder's depth, read by the next main ticks.
    void Depth(double metres)
    {
        char dpt[64];
        std::snprintf(dpt, sizeof dpt, "SDDPT,%.1f,0.0", metres);
        Receive(Nmea(dpt));
    }
    // Sentences on COM1, read by the next main ticks.
    void Receive(const std::string& text)
    {
        pty.Send(text);
        const auto waiting = [] {
            int n = 0;
            ::ioctl(PortHandle[0].Handle(), FIONREAD, &n);
            return n;
        };
        for (int i = 0; i < 200 && waiting() < static_cast<int>(text.size()); ++i) std::this_thread::sleep_for(5ms);
        for (int i = 0; i < 3; ++i) form->Timer1Timer();
    }
    // A second of the program: the housekeeping tick and the main ticks.
    void Second()
    {
        form->Timer2Timer();
        for (int i = 0; i < 10; ++i) form->Timer1Timer();
    }
    ScreenPoint OnChart(GeoPoint p)
    {
        ScreenPoint s{};
        EXPECT_TRUE(GeoToChart(form.get(), p, &s));
        return s;
    }
    void Click(ScreenPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF local(at.x, at.y);
        QMouseEvent press(QEvent::MouseButtonPress, local, form->CM93->mapToGlobal(local), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, form->CM93->mapToGlobal(local), button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &release);
    }
    void MoveTo(ScreenPoint at)
    {
        const QPointF local(at.x, at.y);
        QMouseEvent move(QEvent::MouseMove, local, form->CM93->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(form->CM93, &move);
    }
    // A stored object with its points (none for a symbol).
    int32_t Store(uint16_t type, int32_t id, const char* name, const std::vector<GeoPoint>& points, uint16_t colour = 2)
    {
        TObjectIdRecord r = MakeObject(type, id, RecordLat(points.front()), RecordLon(points.front()), colour, name);
        r.PointCount = static_cast<uint16_t>(type == otSymbol ? 5 : points.size());
        r.Time = static_cast<uint32_t>(NowSeconds);
        EXPECT_EQ(AddObjectRecord(r), kIsamOk);
        if (type == otSymbol) return id;
        for (size_t i = 0; i < points.size(); ++i)
            AddPoint(id, static_cast<uint16_t>(type == otTrack ? i : i + 1), RecordLat(points[i]), RecordLon(points[i]));
        return id;
    }

    std::unique_ptr<TForm1> form;
    PseudoTerminal pty;
    MessageBoxRecorder boxes;
    int second_ = 0;
};

}  // namespace objects_window
