// The radar overlay's two windows. `TRadar` is a see-through layer inside the chart box: it shows
// the radar layer that the chart display draws into the main window's RadarBitmap, white being
// fully transparent and the echoes blended with the strip's opacity; the mouse goes through it to
// the chart, whose handlers see the same pixels. `TRadarCtrl` is the narrow control strip, a tool
// window kept above the main window at the bottom left of the screen: opacity, sea, rain, gain,
// colour, and the overlay's range (the chart's scale, the radar's own range scale, or a fixed
// range of the radar component). GUI thread only.
#pragma once

#include <QFrame>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QTimer;
class TForm1;

class TRadarCtrl : public QWidget {
    Q_OBJECT
public:
    explicit TRadarCtrl(TForm1* form);
    ~TRadarCtrl() override;

    // Sends the range the list selects to the radar manager (while it runs).
    void ApplyRange();
    void tbAlphaChange();
    void tbSeaChange();
    void tbRainChange();
    void tbGainChange();
    void GreenClick();
    void RedClick();
    void btRangeClick();
    void lbRangeClick();
    // The opacity the overlay is blended with, 0..255.
    int Alpha() const { return alpha_; }

    QFrame* Panel1 = nullptr;
    QPushButton* btRange = nullptr;
    QLabel* txPulse = nullptr;
    QPushButton *Green = nullptr, *Red = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QSlider *tbAlpha = nullptr, *tbSea = nullptr, *tbRain = nullptr, *tbGain = nullptr;
    QListWidget* lbRange = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    TForm1* form_;
    int alpha_ = 102;
};

class TRadar : public QWidget {
    Q_OBJECT
public:
    explicit TRadar(TForm1* form);
    ~TRadar() override;

    // Keeps the window on the chart box and the masks over the main window's bars (once a second
    // while shown, and when shown).
    void FollowChart();

    QWidget* CMOlay = nullptr;
    QWidget *pnMask = nullptr, *pnMask2 = nullptr, *pnMask3 = nullptr, *pnMask4 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintOverlay();
    TForm1* form_;
    QTimer* follow_ = nullptr;
    int32_t lastScale_ = 0;
};

extern TRadar* Radar;
extern TRadarCtrl* RadarCtrl;

// The "Chart" range: the chart scale times the screen diagonal, in 64 bits (a 1:100 000 000 world
// chart on a large screen passes 2^31), times 0.014 metres.
double ChartFollowingRange(int32_t scaleDenominator, int16_t monitorSize);
// The overlay's opacity for a bar position 3..15 and a palette choice (0 day .. 4 night).
int RadarOverlayAlpha(int position, int paletteIndex);
