// "Setup Sensors": the own ship's size and MMSI and where the conning position, the GPS antenna, the
// depth transducer and the radar antenna sit on the hull, shown on a diagram of the ship; the gyro
// and true-bearing switches; while the radar overlay runs, its alignment trims and the per-scale
// calibration of the radar's ini file.
#pragma once

#include <QDialog>
#include <QPixmap>

#include "navinput/ShipDiagram.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class TPanel;

class TSetupSensor : public QDialog {
    Q_OBJECT
public:
    // `mainWindow` is the window the radar processor draws for when it is restarted.
    explicit TSetupSensor(QWidget* parent = nullptr, QWidget* mainWindow = nullptr);
    ~TSetupSensor() override;

    void FormShow();
    void FormHide();
    void OKBtnClick();
    void DrawShipDiagram();
    void ckTrueRadarClick();
    void ckOverlayClick();
    void tbOrientChange();  // also the fine range bar
    void tbRange1Change();
    void btnAdvancedClick();
    void cbScalesChange();
    void ckScalesClick();
    void btnIniSaveClick();
    void btnIniOKClick();

    // The mark centres last drawn: conning, GPS, depth, radar.
    TMarkCentre MarkCentre(int mark) const { return mark >= 0 && mark < 4 ? marks_[mark] : TMarkCentre{}; }
    int DiagramDrawCount() const { return drawCount_; }

    QGroupBox *gbShip = nullptr, *gbConning = nullptr, *gbGPS = nullptr, *gbTrans = nullptr, *gbRadarAnt = nullptr;
    QSpinBox *csLength = nullptr, *csWidth = nullptr, *csDepth = nullptr, *csHeight = nullptr, *csConning = nullptr,
             *csConnHgt = nullptr, *csGpsBow = nullptr, *csGpsStbd = nullptr, *csDptBow = nullptr, *csDptDpt = nullptr,
             *csRadarBow = nullptr, *csRadarStbd = nullptr;
    QLineEdit* edMmsi = nullptr;
    QLabel *txLength = nullptr, *txBeam = nullptr, *txDraught = nullptr, *txHeight = nullptr, *txMmsi = nullptr,
           *txBow1 = nullptr, *txBow2 = nullptr, *txBow3 = nullptr, *txBow4 = nullptr, *txStbd = nullptr,
           *txStbd2 = nullptr, *txDeep = nullptr, *txHeight2 = nullptr;
    QCheckBox *ckGyro = nullptr, *ckTrueRadar = nullptr, *ckOverlay = nullptr;
    QPushButton* OKBtn = nullptr;
    QLabel* Ship = nullptr;

    TPanel* pnRadar = nullptr;
    QGroupBox* gbRadar = nullptr;
    QSlider *tbOrient = nullptr, *tbRange1 = nullptr, *tbRange2 = nullptr;
    QLineEdit *edOrient = nullptr, *edRange = nullptr;
    QPushButton* btnAdvanced = nullptr;

    TPanel* pnAdvanced = nullptr;
    QGroupBox* gbAdvanced = nullptr;
    QCheckBox* ckScales = nullptr;
    QLabel* txScales = nullptr;
    QComboBox* cbScales = nullptr;
    QPushButton *btnIniSave = nullptr, *btnIniOK = nullptr;
    QLineEdit *edStrobe = nullptr, *edDistance = nullptr, *edAzimuth = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowTrims();
    QWidget* mainWindow_;
    QPixmap hull_;
    TMarkCentre marks_[4] = {{10, 10}, {10, 10}, {10, 10}, {10, 10}};
    int drawCount_ = 0;
    bool shown_ = false;
};

extern TSetupSensor* SetupSensor;
