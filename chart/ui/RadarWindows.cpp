/*
 * Builds two cooperating widgets: a control strip that turns sliders, buttons and a range list
 * into setup values and radar manager calls, and a see-through layer that blends the radar bitmap
 * over the chart box. Each publishes itself through a global that its destructor clears, so each
 * checks the other for null before using it. While the layer is shown, its one-second timer keeps
 * it fitted to the chart box and has the strip send the range again when the chart scale changes.
 * The strip in turn supplies the opacity and asks the layer to repaint.
 */
#include "chart/ui/RadarWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "chart/RadarManager2.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/NmeaParser.h"
#include "navinput/SentenceHandlers.h"

TRadar* Radar = nullptr;
TRadarCtrl* RadarCtrl = nullptr;

namespace {

// Width with the range list folded away and unfolded. The list starts at x 40, so the narrow strip
// cuts off all but its first two pixels.
constexpr int kNarrow = 42;
constexpr int kWide = 84;
constexpr int kStripHeight = 396;

QFont StripFont()
{
    // The size is in pixels, not points, because the captions and buttons have fixed pixel heights
    // that do not grow with the screen's resolution.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(10);
    f.setBold(true);
    return f;
}

QSlider* Bar(QWidget* parent, const char* name, int top, int min, int max, int position, int tick)
{
    auto* bar = new QSlider(Qt::Vertical, parent);
    bar->setObjectName(name);
    bar->setGeometry(6, top, 25, 75);
    bar->setRange(min, max);
    bar->setPageStep(1);
    bar->setTickInterval(tick);
    bar->setTickPosition(QSlider::TicksRight);
    // The smallest position at the top, as the strip always had it.
    bar->setInvertedAppearance(true);
    // Page Up and the wheel turned up now lower the value; with the smallest value at the top,
    // that still moves the handle upwards.
    bar->setInvertedControls(true);
    bar->setCursor(Qt::PointingHandCursor);
    // Set after the range, because a slider clamps a new value to the range it has at that moment.
    bar->setValue(position);
    return bar;
}

QLabel* Caption(QWidget* parent, const char* name, const QString& text, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(2, top, 38, 13);
    return label;
}

}  // namespace

// A denominator of 50000 and a monitor size of 20 give 1 000 000 x 0.014 = 14000 metres.
// ApplyRange passes a denominator of 0 when it has no form, which gives 0.
double ChartFollowingRange(int32_t scaleDenominator, int16_t monitorSize)
{
    return static_cast<double>(static_cast<int64_t>(scaleDenominator) * monitorSize) * 0.014;
}

// A higher position means a fainter picture, and palettes 1 to 4 dim it further. Position 12 gives
// 0.05 x 8 = 0.4, so 102 with palette 0 and 0.4 x 0.3 x 255 = 30 with palette 4.
int RadarOverlayAlpha(int position, int paletteIndex)
{
    float factor = 0.05f * static_cast<float>(20 - position);
    switch (paletteIndex) {
    case 1: factor *= 0.9f; break;
    case 2: factor *= 0.8f; break;
    case 3: factor *= 0.4f; break;
    case 4: factor *= 0.3f; break;
    default: break;
    }
    return static_cast<int>(255 * factor);
}

// --- the control strip -------------------------------------------------------------------------

TRadarCtrl::TRadarCtrl(TForm1* form)
    : QWidget(form, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), form_(form)
{
    setObjectName("RadarCtrl");
    setFont(StripFont());
    setFocusPolicy(Qt::NoFocus);
    resize(kNarrow, kStripHeight);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The panel has the unfolded width from the start; folding only resizes the window around it.
    Panel1->setGeometry(0, 0, kWide, kStripHeight);

    btRange = new QPushButton(QStringLiteral("Chart"), Panel1);
    btRange->setObjectName("btRange");
    btRange->setGeometry(2, 2, 38, 16);
    txPulse = new QLabel(QStringLiteral("--"), Panel1);
    txPulse->setObjectName("txPulse");
    txPulse->setGeometry(2, 18, 38, 13);
    txPulse->setAlignment(Qt::AlignCenter);
    Green = new QPushButton(Panel1);
    Green->setObjectName("Green");
    Green->setGeometry(4, 31, 16, 12);
    Green->setStyleSheet(QStringLiteral("background-color: #008000; border: 1px solid #404040;"));
    Red = new QPushButton(Panel1);
    Red->setObjectName("Red");
    Red->setGeometry(22, 31, 16, 12);
    Red->setStyleSheet(QStringLiteral("background-color: #800000; border: 1px solid #404040;"));
    Label1 = Caption(Panel1, "Label1", QStringLiteral("Bright"), 45);
    tbAlpha = Bar(Panel1, "tbAlpha", 58, 3, 15, 12, 3);
    Label2 = Caption(Panel1, "Label2", QStringLiteral("Sea"), 132);
    tbSea = Bar(Panel1, "tbSea", 144, 0, 99, 99, 25);
    Label3 = Caption(Panel1, "Label3", QStringLiteral("Rain"), 218);
    tbRain = Bar(Panel1, "tbRain", 230, 0, 99, 99, 25);
    Label4 = Caption(Panel1, "Label4", QStringLiteral("Gain"), 304);
    // The gain setting is 99 minus the position, so positions 1 to 48 stand for settings 98 down
    // to 51.
    tbGain = Bar(Panel1, "tbGain", 316, 1, 48, 48, 12);
    lbRange = new QListWidget(Panel1);
    lbRange->setObjectName("lbRange");
    lbRange->setGeometry(40, 2, 41, 391);
    lbRange->setStyleSheet(QStringLiteral("QListWidget { background: palette(button); } QListWidget::item { height: 13px; }"));
    lbRange->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Connected only after the bars have their start positions, so that building the strip does
    // not overwrite the stored radar settings.
    connect(tbAlpha, &QSlider::valueChanged, this, [this] { tbAlphaChange(); });
    connect(tbSea, &QSlider::valueChanged, this, [this] { tbSeaChange(); });
    connect(tbRain, &QSlider::valueChanged, this, [this] { tbRainChange(); });
    connect(tbGain, &QSlider::valueChanged, this, [this] { tbGainChange(); });
    connect(Green, &QPushButton::clicked, this, [this] { GreenClick(); });
    connect(Red, &QPushButton::clicked, this, [this] { RedClick(); });
    connect(btRange, &QPushButton::clicked, this, [this] { btRangeClick(); });
    // itemClicked answers only to the user. The setCurrentRow calls in this class do not raise it,
    // so they cannot run lbRangeClick again.
    connect(lbRange, &QListWidget::itemClicked, this, [this] { lbRangeClick(); });
    RadarCtrl = this;
    RegisterForm(this);
}

// The form's global goes with it, so nothing reaches a deleted form through it.
TRadarCtrl::~TRadarCtrl()
{
    // The comparison keeps a newer strip's pointer if an older strip is deleted after it.
    if (RadarCtrl == this) RadarCtrl = nullptr;
}

void TRadarCtrl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

// Runs at each show event: loads the bars from the setup, calls their handlers by hand, rebuilds
// the range list with "Chart" selected and sends that range last. It can also change the stored
// settings, because a value outside a bar's reach is written back as the bar clamped it.
void TRadarCtrl::FormShow()
{
    TSetupParams& s = SetupImage.Params;
    move(0, ScreenHeight - height());
    resize(kNarrow, height());
    if (s.RadarAlpha < 2) s.RadarAlpha = 2;
    tbAlpha->setValue(s.RadarAlpha);
    // A gain of 0 counts as unset. The 50 put in its place asks for position 49, the bar stops at
    // 48, and tbGainChange then stores 51.
    if (s.RadarGain == 0) s.RadarGain = 50;
    // Read before any bar moves: a moved bar stores its own setting at once.
    const int sea = s.RadarSea, rain = s.RadarRain, gain = s.RadarGain;
    tbSea->setValue(99 - sea);
    tbRain->setValue(99 - rain);
    tbGain->setValue(99 - gain);
    // A bar that did not move (or was clamped to where it stood) still takes its setting from
    // its position, and the radar gets the clutter the bars show.
    tbSeaChange();
    tbRainChange();
    tbGainChange();
    tbAlphaChange();

    lbRange->clear();
    lbRange->addItem(QStringLiteral("Chart"));
    // This row is added even when no radar range is known, because ApplyRange reads row 2 and up
    // as index row - 2 into the manager's ranges.
    lbRange->addItem(RsdSeen ? QStringLiteral("Radar") : QStringLiteral("- - -"));
    lbRange->setCurrentRow(0);
    btRange->setText(QStringLiteral("Chart"));
    // The names must run parallel to m_Ranges: the row number is the only link between a name and
    // its metres.
    if (TheRadarManager != nullptr)
        for (const std::string& name : TheRadarManager->m_RangeNames) lbRange->addItem(QString::fromStdString(name));
    tbGain->setFocus();
    raise();
    ApplyRange();
}

// alpha_ is set nowhere else, so a new Daylight choice affects the opacity only when this runs
// again.
void TRadarCtrl::tbAlphaChange()
{
    SetupImage.Params.RadarAlpha = tbAlpha->value();
    const int palette = form_ != nullptr && form_->Daylight != nullptr ? form_->Daylight->currentIndex() : 0;
    alpha_ = RadarOverlayAlpha(tbAlpha->value(), palette);
    if (Radar != nullptr && Radar->CMOlay != nullptr) Radar->CMOlay->update();
}

// The setting is stored even while the radar is off. SetClutter takes all three values at once, so
// the new sea value goes out with the stored rain and gain.
void TRadarCtrl::tbSeaChange()
{
    SetupImage.Params.RadarSea = 99 - tbSea->value();
    if (RadarOverlayEnabled && TheRadarManager)
        TheRadarManager->SetClutter(SetupImage.Params.RadarSea, SetupImage.Params.RadarRain, SetupImage.Params.RadarGain);
}

void TRadarCtrl::tbRainChange()
{
    SetupImage.Params.RadarRain = 99 - tbRain->value();
    if (RadarOverlayEnabled && TheRadarManager)
        TheRadarManager->SetClutter(SetupImage.Params.RadarSea, SetupImage.Params.RadarRain, SetupImage.Params.RadarGain);
}

// The bar keeps the stored gain within 51 to 98, so it cannot store the 0 that FormShow treats as
// unset.
void TRadarCtrl::tbGainChange()
{
    SetupImage.Params.RadarGain = 99 - tbGain->value();
    if (RadarOverlayEnabled && TheRadarManager)
        TheRadarManager->SetClutter(SetupImage.Params.RadarSea, SetupImage.Params.RadarRain, SetupImage.Params.RadarGain);
}

void TRadarCtrl::GreenClick()
{
    if (TheRadarManager) TheRadarManager->SetPalette(0);
}

void TRadarCtrl::RedClick()
{
    if (TheRadarManager) TheRadarManager->SetPalette(1);
}

void TRadarCtrl::btRangeClick() { resize(width() == kNarrow ? kWide : kNarrow, height()); }

void TRadarCtrl::lbRangeClick()
{
    // RsdSeen is looked at afresh, since the row's text was fixed when the strip was shown.
    // Without it the click falls back to "Chart" before the caption is taken.
    if (lbRange->currentRow() == 1 && !RsdSeen) lbRange->setCurrentRow(0);
    // Set before ApplyRange, which may still put the choice back to "Chart" and rewrite the
    // caption.
    if (QListWidgetItem* item = lbRange->currentItem()) btRange->setText(item->text());
    ApplyRange();
    resize(kNarrow, height());
}

void TRadarCtrl::ApplyRange()
{
    // Comes before the running check, so the list and caption are put right even when no range can
    // be sent.
    if (lbRange->currentRow() == 1 && FollowRadarOrientation) {
        lbRange->setCurrentRow(0);
        btRange->setText(QStringLiteral("Chart"));
    }
    if (TheRadarManager == nullptr || !TheRadarManager->m_bRunning) return;
    // A row of -1 (nothing selected) ends in the last branch and gets the chart's range.
    const int item = lbRange->currentRow();
    double metres = 0;
    // An RSD without a usable range scale leaves "Radar" meaning the chart's range, as the
    // radar-following chart scale does; the radar refuses a range of 0 or below.
    const bool radarRangeKnown = RsdSeen && RadarRangeScale > 0.0f && std::isfinite(RadarRangeScale);
    if (item == 1 && radarRangeKnown) {
        // A RadarRangeScale of 6 gives 6 x 1851.8518 x 1.5, about 16667 metres.
        metres = RadarRangeScale * 1851.8518 * 1.5;
    } else if (item >= 2) {
        const size_t i = static_cast<size_t>(item - 2);
        // If the manager has fewer ranges than the list has rows, nothing is sent and the range in
        // force stays.
        if (i >= TheRadarManager->m_Ranges.size()) return;
        metres = TheRadarManager->m_Ranges[i];
    } else {
        // "Chart", and "- - -" (no radar range scale) behaves the same.
        metres = ChartFollowingRange(form_ != nullptr ? form_->ScaleDenominator : 0, SetupImage.Params.MonitorSize);
    }
    TheRadarManager->SetRange(metres);
}

// --- the overlay ---------------------------------------------------------------------------------

TRadar::TRadar(TForm1* form) : QWidget(form != nullptr ? static_cast<QWidget*>(form->CM93) : nullptr), form_(form)
{
    setObjectName("Radar");
    setWindowTitle(QStringLiteral("Radar"));
    // Inside the chart box, under every panel that lies over the chart, and never in the mouse's
    // way: the chart's own handlers get every click and move at the same pixel.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(1206, 718);
    CMOlay = new QWidget(this);
    CMOlay->setObjectName("CMOlay");
    CMOlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    CMOlay->setAttribute(Qt::WA_NoSystemBackground);
    // CMOlay is a plain QWidget without a paint method of its own; its paint events are caught in
    // eventFilter and drawn by PaintOverlay.
    CMOlay->installEventFilter(this);
    // The masks keep their places and visibility; where one is shown the picture is left out.
    auto mask = [this](const char* name, QRect r, bool shown) {
        // A mask draws nothing itself: PaintOverlay cuts its rectangle out of the picture while
        // its visibility flag is set.
        auto* w = new QWidget(this);
        w->setObjectName(name);
        w->setGeometry(r);
        w->setAttribute(Qt::WA_DontShowOnScreen);
        w->setVisible(shown);
        return w;
    };
    pnMask = mask("pnMask", {0, 0, 32, 265}, false);
    pnMask2 = mask("pnMask2", {0, 0, 657, 30}, false);
    pnMask3 = mask("pnMask3", {1000, 30, 160, 419}, false);
    // Shown from the start and not switched by FollowChart: it keeps the strip's place free, and
    // showEvent moves it to the lower edge.
    pnMask4 = mask("pnMask4", {0, 320, 42, 396}, true);
    follow_ = new QTimer(this);
    follow_->setInterval(1000);
    connect(follow_, &QTimer::timeout, this, [this] { FollowChart(); });
    // An explicit hide keeps this child widget from appearing together with its parent.
    hide();
    Radar = this;
    RegisterForm(this);
}

// The form's global goes with it, so nothing reaches a deleted form through it.
TRadar::~TRadar()
{
    if (Radar == this) Radar = nullptr;
}

void TRadar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Must come first, because the place of pnMask4 is worked out from the height set here: a
    // layer 718 high and a panel 396 high put it at y 322.
    FollowChart();
    if (pnMask2 != nullptr) pnMask2->resize(ScreenWidth, pnMask2->height());
    if (pnMask4 != nullptr && RadarCtrl != nullptr) pnMask4->move(0, height() - RadarCtrl->Panel1->height());
    follow_->start();
}

void TRadar::hideEvent(QHideEvent* event)
{
    follow_->stop();
    // The strip is a window of its own and would otherwise stay on the screen without the layer.
    if (RadarCtrl != nullptr) RadarCtrl->hide();
    QWidget::hideEvent(event);
}

void TRadar::FollowChart()
{
    if (form_ == nullptr || form_->CM93 == nullptr) return;
    const QSize box = form_->CM93->size();
    if (size() != box) resize(box);
    CMOlay->setGeometry(0, 0, box.width(), box.height());
    // Repeated at each tick, since a widget raised inside the chart box in the meantime would
    // cover the picture.
    raise();
    // The main window's bars that lie on the chart area take the picture's place.
    auto shown = [](const QWidget* w) { return w != nullptr && w->isVisible(); };
    pnMask->setVisible(shown(form_->SymbBar) || shown(form_->LineBar) || shown(form_->RouteBar));
    pnMask2->setVisible(form_->ckHide != nullptr && form_->ckHide->isChecked() && shown(form_->ToolBar1));
    if (form_->MainPanel != nullptr) {
        // pos() is relative to the panel's parent, so this holds only while MainPanel is a direct
        // child of form_; mapFrom also needs form_ to be an ancestor of CM93.
        const QPoint at = form_->CM93->mapFrom(form_, form_->MainPanel->pos());
        pnMask3->setGeometry(at.x(), pnMask3->y(), pnMask3->width(), form_->MainPanel->height());
    }
    pnMask3->setVisible(form_->ckHide2 != nullptr && form_->ckHide2->isChecked() && shown(form_->MainPanel));
    // A scale changed by a path that did not hand it on: the "Chart" range follows it.
    if (lastScale_ != form_->ScaleDenominator) {
        lastScale_ = form_->ScaleDenominator;
        if (RadarCtrl != nullptr) RadarCtrl->ApplyRange();
    }
}

bool TRadar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CMOlay && event->type() == QEvent::Paint) {
        PaintOverlay();
        // Returning true ends the event here, so CMOlay's own handler does not run after the
        // picture is drawn.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TRadar::PaintOverlay()
{
    if (form_ == nullptr || form_->RadarBitmap.isNull()) return;
    const QImage& layer = form_->RadarBitmap;
    // White is the see-through colour; every other pixel is blended with the strip's opacity.
    const int alpha = RadarCtrl != nullptr ? RadarCtrl->Alpha() : 102;
    QImage overlay(layer.size(), QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    for (int y = 0; y < layer.height(); ++y) {
        // Pixels are read as 32-bit words, so RadarBitmap must have a four-byte format. The top
        // byte is masked off before the test for white.
        const auto* in = reinterpret_cast<const uint32_t*>(layer.constScanLine(y));
        auto* out = reinterpret_cast<uint32_t*>(overlay.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            const uint32_t p = in[x] & 0xFFFFFF;
            if (p == 0xFFFFFF) continue;
            // The format wants colours already multiplied by the opacity: red 200 at alpha 102
            // becomes 200 x 102 / 255 = 80.
            const uint32_t r = (p >> 16 & 0xFF) * alpha / 255, g = (p >> 8 & 0xFF) * alpha / 255, b = (p & 0xFF) * alpha / 255;
            out[x] = static_cast<uint32_t>(alpha) << 24 | r << 16 | g << 8 | b;
        }
    }
    QPainter painter(CMOlay);
    // CMOlay fills the layer from 0,0, so the masks' rectangles can be used in its coordinates
    // unchanged.
    QRegion clip(CMOlay->rect());
    for (QWidget* m : {pnMask, pnMask2, pnMask3, pnMask4})
        if (m != nullptr && m->isVisibleTo(this)) clip -= m->geometry();
    painter.setClipRegion(clip);
    painter.drawImage(0, 0, overlay);
}
