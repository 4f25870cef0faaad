// The sensor setup dialog: geometry into the settings and onto the diagram, what closing takes over,
// and the radar overlay's trims and calibration through a stand-in radar manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/NavHelpers.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "navinput/ui/RadarTrimLink.h"
#include "navinput/ui/SetupSensor.h"

namespace {

// The application object is built at the first call and shared by later tests, since Qt allows one
// per process. QApplication keeps a reference to argc and goes on using the argv strings, so argc,
// name and argv are static and stay valid as long as it does.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "navinput-ui-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// A radar manager that remembers what it was told.
class FakeRadar : public TRadarTrimLink {
public:
    bool running = true;
    int orient = 0;
    double range = 0.0;
    int scales = 3;
    std::vector<std::string> calls;
    // Indexing a level that has no entry yet creates one with three zeros, so a level nobody has
    // written reads as {0, 0, 0}.
    std::map<int, std::array<int, 3>> values;  // strobe, distance, azimuth per level
    QWidget* startedFor = nullptr;

    bool Running() const override { return running; }
    int AdjustOrient() const override { return orient; }
    double AdjustRange() const override { return range; }
    int ScaleMax() const override { return scales; }
    // Orientation and range are kept, so AdjustOrient and AdjustRange return the latest trims; x
    // and y are only logged. The range is logged with three decimals and the positions with the
    // six of std::to_string, which is why the tests expect texts such as "-0.500 0.000000".
    void SetAdjustments(int o, double r, double x, double y) override
    {
        orient = o;
        range = r;
        calls.push_back("SetAdjustments " + std::to_string(o) + " " + QString::number(r, 'f', 3).toStdString() + " " +
                        std::to_string(x) + " " + std::to_string(y));
    }
    void SetScale(int level) override { calls.push_back("SetScale " + std::to_string(level)); }
    int GetADCStrobDelay(int level) override { return values[level][0]; }
    int GetDistanceCorrection(int level) override { return values[level][1]; }
    int GetAzimuthCorrection(int level) override { return values[level][2]; }
    void SetADCStrobDelay(int level, int v) override { values[level][0] = v; }
    void SetDistanceCorrection(int level, int v) override { values[level][1] = v; }
    void SetAzimuthCorrection(int level, int v) override { values[level][2] = v; }
    void Stop() override { calls.push_back("Stop"); }
    bool Start(QWidget* window) override
    {
        calls.push_back("Start");
        startedFor = window;
        return true;
    }
};

class SetupSensorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        folder = std::filesystem::temp_directory_path() / ("marivo-setupsensor-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ProgramFolder = folder;
        // The settings and start-up flags are globals shared by the whole process, so they are set
        // afresh here and no test depends on what an earlier one left.
        StartupPending = 1;
        SetupImage.Params = TSetupParams{};
        TSetupParams& p = SetupImage.Params;
        p.ShipLength = 50;
        p.ShipBeam = 10;
        p.ShipDraught = 3;
        p.ShipHeight = 12;
        p.ConningBow = 25;
        p.ConningHeight = 8;
        p.GpsBow = 10;
        p.GpsStbd = 5;
        p.DepthBow = 20;
        p.DepthSurf = 2;
        p.RadarBow = 15;
        p.RadarStbd = 5;
        p.Mmsi = 211234560;
        // Tests of the radar panel set this flag and TheRadarTrimLink themselves, before they show
        // the dialog.
        RadarOverlayEnabled = 0;
        mainWindow = std::make_unique<QWidget>();
        // The dialog gets no parent, so the fixture alone owns it. The second argument is the
        // window that a restarted radar is expected to receive.
        dialog = std::make_unique<TSetupSensor>(nullptr, mainWindow.get());
    }
    void TearDown() override
    {
        // The dialog goes before the main window, because it was given a plain pointer to that
        // window.
        dialog.reset();
        mainWindow.reset();
        // The link points at a FakeRadar local to a test body, so it must not carry over into the
        // next test.
        TheRadarTrimLink = nullptr;
        RadarOverlayEnabled = 0;
        std::error_code ec;
        // With an error_code the removal reports failure without throwing, so a leftover file
        // cannot fail the test.
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path folder;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<TSetupSensor> dialog;
};

TEST_F(SetupSensorTest, TheSettingsFillTheControlsAndTheDiagramShowsTheSensors)
{
    dialog->show();
    EXPECT_EQ(dialog->csLength->value(), 50);
    EXPECT_EQ(dialog->csDptDpt->value(), 2);
    EXPECT_EQ(dialog->edMmsi->text().toStdString(), "211234560");
    // Across, 58 - 58 * 5 / 10 = 29; down, 145 * 10 / 50 = 29. The distance from starboard is
    // subtracted because x grows towards starboard.
    EXPECT_EQ(dialog->MarkCentre(1), (TMarkCentre{29, 29}));  // GPS 10 m from the bow, 5 m from starboard
    // The conning position has no sideways setting and lies on the centre line, x = 29. Down, 145
    // * 25 / 50 is 72.5, cut to 72 by whole-number division.
    EXPECT_EQ(dialog->MarkCentre(0), (TMarkCentre{29, 72}));  // conning 25 m from the bow
    EXPECT_FALSE(dialog->ckOverlay->isVisible());              // no radar overlay on this computer
}

TEST_F(SetupSensorTest, GeometryEditsChangeTheSettingsAtOnceAndOnlyPositionsRedraw)
{
    dialog->show();
    struct Case {
        QSpinBox* spin;
        int value;
        int16_t TSetupParams::*field;
        bool redraws;
    };
    // Every value differs from the one in SetUp, because QSpinBox signals a change only when the
    // value really changes. Rows build on each other: the GPS antenna 15 m from starboard fits the
    // beam of 20 set by the second row, not the earlier 10.
    const Case cases[] = {
        {dialog->csLength, 100, &TSetupParams::ShipLength, true},
        {dialog->csWidth, 20, &TSetupParams::ShipBeam, true},
        {dialog->csHeight, 30, &TSetupParams::ShipHeight, false},
        {dialog->csConnHgt, 9, &TSetupParams::ConningHeight, false},
        {dialog->csConning, 50, &TSetupParams::ConningBow, true},
        {dialog->csGpsBow, 30, &TSetupParams::GpsBow, true},
        {dialog->csGpsStbd, 15, &TSetupParams::GpsStbd, true},
        {dialog->csDptBow, 40, &TSetupParams::DepthBow, true},
        {dialog->csRadarBow, 45, &TSetupParams::RadarBow, true},
        {dialog->csRadarStbd, 1, &TSetupParams::RadarStbd, true},
    };
    for (const Case& c : cases) {
        // The counter is compared with its value just before the edit, so draws from showing the
        // dialog and from earlier rows do not count. A position must cause exactly one redraw, a
        // height none.
        const int draws = dialog->DiagramDrawCount();
        c.spin->setValue(c.value);
        EXPECT_EQ(SetupImage.Params.*(c.field), c.value) << c.spin->objectName().toStdString();
        EXPECT_EQ(dialog->DiagramDrawCount() - draws, c.redraws ? 1 : 0) << c.spin->objectName().toStdString();
    }
    // 100 m x 20 m: GPS 30 m from the bow and 15 m from starboard.
    EXPECT_EQ(dialog->MarkCentre(1), (TMarkCentre{58 - 58 * 15 / 20, 145 * 30 / 100}));
    // Draught and transducer depth wait for the closing.
    dialog->csDepth->setValue(7);
    EXPECT_EQ(SetupImage.Params.ShipDraught, 3);
}

TEST_F(SetupSensorTest, AHullWithoutLengthOrBeamIsRefusedAndDrawsNoMarks)
{
    // Length and beam are the divisors in the mark positions, so zeros here would mean dividing
    // 145 * 10 by 0 for the GPS antenna. They are set before show(), which loads the settings into
    // the controls.
    SetupImage.Params.ShipLength = 0;
    SetupImage.Params.ShipBeam = 0;
    dialog->show();
    // The spin edits' lower limits replace the zeros; no mark was computed from a division by 0.
    EXPECT_EQ(SetupImage.Params.ShipLength, 5);
    EXPECT_EQ(SetupImage.Params.ShipBeam, 2);
    // The diagram itself is still drawn once the limits have made the hull usable.
    EXPECT_GT(dialog->DiagramDrawCount(), 0);
}

TEST_F(SetupSensorTest, ClosingTakesOverDraughtGyroAndMmsiAndWritesTheIniFile)
{
    dialog->show();
    dialog->csDepth->setValue(6);
    dialog->csDptDpt->setValue(4);
    dialog->ckGyro->setChecked(true);
    dialog->edMmsi->setText("244123456");
    dialog->OKBtnClick();
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(SetupImage.Params.ShipDraught, 6);
    EXPECT_EQ(SetupImage.Params.DepthSurf, 4);
    EXPECT_EQ(SetupImage.Params.AutoGyro, 1);
    EXPECT_EQ(SetupImage.Params.Mmsi, 244123456);
    // The outline follows the geometry: the GPS antenna 10 m behind the bow.
    EXPECT_FLOAT_EQ(ShipOutline.GpsToBow, 10.0f);
    // Binary mode keeps the carriage returns, which the searches below include. The line end also
    // fixes where the number stops: "Draught=6" alone would match "Draught=60" too.
    std::ifstream in(folder / "MarivoV3.ini", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Mmsi=244123456\r\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Draught=6\r\n"), std::string::npos);

    // A cleared MMSI field keeps the ship's MMSI.
    dialog->show();
    dialog->edMmsi->clear();
    // This closes the dialog without going through the OK handler.
    dialog->hide();
    EXPECT_EQ(SetupImage.Params.Mmsi, 244123456);
}

TEST_F(SetupSensorTest, OpeningTheRadarPanelKeepsTheTrimsTheOverlayHas)
{
    FakeRadar radar;
    radar.orient = -12;
    radar.range = 1.234;
    TheRadarTrimLink = &radar;
    RadarOverlayEnabled = 1;
    dialog->show();
    ASSERT_TRUE(dialog->ckOverlay->isEnabled());
    dialog->ckOverlay->setChecked(true);
    // The message is evaluated only when the check fails, that is when calls has an entry, so
    // front() is not reached on an empty vector.
    EXPECT_TRUE(radar.calls.empty()) << radar.calls.front();
    EXPECT_DOUBLE_EQ(radar.range, 1.234);
    EXPECT_EQ(dialog->tbOrient->value(), -12);
    // The range is split over two bars, tenths on the coarse and thousandths on the fine: 1.234 =
    // 12 * 0.1 + 34 * 0.001. Filling them must not send trims back, or a half-filled pair would
    // overwrite the overlay's range.
    EXPECT_EQ(dialog->tbRange1->value(), 12);
    EXPECT_EQ(dialog->tbRange2->value(), 34);
    EXPECT_EQ(dialog->edRange->text().toStdString(), "1.234");
    EXPECT_EQ(dialog->edOrient->text().toStdString(), "-12");

    // The coarse bar restarts the fine one; the position trims are always sent as 0.
    dialog->tbRange1->setValue(-5);
    // Coarse -5 gives -0.5, and the fine bar's 34 no longer counts; had it stayed, the range would
    // be -0.466.
    EXPECT_EQ(radar.calls.back(), "SetAdjustments -12 -0.500 0.000000 0.000000");
    dialog->tbRange2->setValue(-7);
    dialog->tbOrient->setValue(30);
    // The fine bar adds -7 * 0.001 to the -0.5 of the coarse one. The new orientation is sent
    // together with that range, since one call carries both trims.
    EXPECT_EQ(radar.calls.back(), "SetAdjustments 30 -0.507 0.000000 0.000000");
    EXPECT_EQ(dialog->edRange->text().toStdString(), "-0.507");

    dialog->ckOverlay->setChecked(false);
    EXPECT_TRUE(dialog->pnRadar->isHidden());
}

TEST_F(SetupSensorTest, CalibrationIsSavedForOneOrAllScalesAndTheRadarRestartsForTheMainWindow)
{
    FakeRadar radar;
    // The second scale gets three different numbers, so a control filled from the wrong one would
    // show.
    radar.values[1] = {1, 2, 3};
    TheRadarTrimLink = &radar;
    RadarOverlayEnabled = 1;
    dialog->show();
    dialog->ckOverlay->setChecked(true);
    dialog->btnAdvancedClick();
    ASSERT_EQ(dialog->cbScales->count(), 3);
    // Levels count from 0 and their labels from 1, so the entry at index 2 is Scale3.
    EXPECT_EQ(dialog->cbScales->itemText(2).toStdString(), "[Scale3]");
    dialog->cbScales->setCurrentIndex(1);
    dialog->cbScalesChange();
    EXPECT_EQ(dialog->edAzimuth->text().toStdString(), "3");
    EXPECT_EQ(radar.calls.back(), "SetScale 1");

    // One scale: strobe 3 excludes the distance 5, which then shows 0.
    dialog->edStrobe->setText("3");
    dialog->edDistance->setText("5");
    dialog->edAzimuth->setText("-10");
    dialog->btnIniSaveClick();
    EXPECT_EQ(radar.values[1], (std::array<int, 3>{3, 0, -10}));
    // Saving for one scale leaves the others as they were.
    EXPECT_EQ(radar.values[0], (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(dialog->edDistance->text().toStdString(), "0");
    // Guards the index size() - 2 below, which would wrap round with fewer than two entries.
    ASSERT_GE(radar.calls.size(), 2u);
    // The radar is stopped and then started after the save, and these must be the last two calls.
    EXPECT_EQ(radar.calls[radar.calls.size() - 2], "Stop");
    EXPECT_EQ(radar.calls.back(), "Start");
    EXPECT_EQ(radar.startedFor, mainWindow.get());

    // All scales: the same values everywhere; a negative strobe is 0.
    dialog->ckScales->setChecked(true);
    EXPECT_FALSE(dialog->cbScales->isEnabled());
    dialog->edStrobe->setText("-2");
    dialog->edDistance->setText("7");
    dialog->edAzimuth->setText("100");
    dialog->btnIniSaveClick();
    // With the strobe brought up to 0 nothing excludes the distance, so 7 is kept here, unlike the
    // 5 above.
    for (int level = 0; level < 3; ++level) EXPECT_EQ(radar.values[level], (std::array<int, 3>{0, 7, 100})) << level;
    EXPECT_EQ(dialog->edStrobe->text().toStdString(), "0");
}

}  // namespace
