/*
 * Edits the ship's measures and sensor positions with a live hull diagram, and trims the radar
 * overlay through TheRadarTrimLink. FormShow fills the controls from SetupImage.Params; most spin
 * boxes then write their field back on every change and redraw the marks, while draught,
 * transducer depth, gyro use and MMSI are collected in FormHide, which also recomputes the outline
 * and writes the settings file. The overlay panels appear on request: the sliders send trims
 * straight to the link, and the advanced panel edits values per scale and restarts the radar
 * processor when they are saved. The link may be null, so its users check it first.
 */
#include "navinput/ui/SetupSensor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/NavHelpers.h"
#include "core/SaveSetup.h"
#include "core/SettingRanges.h"
#include "core/SetupImage.h"
#include "core/SetupIni.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/ui/RadarTrimLink.h"

TSetupSensor* SetupSensor = nullptr;
TRadarTrimLink* TheRadarTrimLink = nullptr;

namespace {

// Returns a reference to the live settings, so an assignment through it takes effect at once.
// FormShow makes a copy where it needs values that hold still.
TSetupParams& Params() { return SetupImage.Params; }

// A top view of a hull, bow up, in the diagram's 58 x 145 pixels.
QPixmap HullPicture()
{
    QPixmap pixmap(kShipDiagramWidth, kShipDiagramHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath hull;
    hull.moveTo(29, 1);
    hull.cubicTo(47, 22, 56, 45, 56, 70);
    hull.lineTo(56, 128);
    hull.cubicTo(56, 138, 52, 143, 46, 143);
    hull.lineTo(12, 143);
    hull.cubicTo(6, 143, 2, 138, 2, 128);
    hull.lineTo(2, 70);
    hull.cubicTo(2, 45, 11, 22, 29, 1);
    p.setPen(QPen(QColor(64, 64, 64), 1.5));
    p.setBrush(QColor(230, 230, 220));
    p.drawPath(hull);
    p.setBrush(QColor(200, 200, 190));
    p.drawRoundedRect(QRectF(16, 78, 26, 34), 3, 3);  // the deck house
    return pixmap;
}

// The ranges are those the load holds the ship's measures to.
QSpinBox* SpinEdit(QWidget* parent, const char* name, QRect geometry, TSettingRange range)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setGeometry(geometry);
    spin->setRange(range.Min, range.Max);
    return spin;
}

// Sets the range before any handler is connected, so building a slider sends nothing to the radar.
QSlider* TrackBar(QWidget* parent, const char* name, QRect geometry, int min, int max, int ticks)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setGeometry(geometry);
    bar->setRange(min, max);
    bar->setPageStep(1);
    bar->setTickInterval(ticks);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

QLineEdit* Edit(QWidget* parent, const char* name, QRect geometry, bool readOnly = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setReadOnly(readOnly);
    return edit;
}

}  // namespace

TSetupSensor::TSetupSensor(QWidget* parent, QWidget* mainWindow)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      mainWindow_(mainWindow)
{
    setObjectName("SetupSensor");
    setWindowTitle("Setup Sensors");
    QFont f = font();
    f.setBold(true);
    f.setPointSize(8);
    setFont(f);
    setFixedSize(366, 392);
    // The dialog paints its own background in paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    auto group = [this](const char* name, const QString& caption, QRect g) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(name);
        box->setGeometry(g);
        return box;
    };
    auto check = [](QWidget* parent, const char* name, const QString& caption, QRect g) {
        auto* box = new QCheckBox(caption, parent);
        box->setObjectName(name);
        box->setGeometry(g);
        return box;
    };

    gbShip = group("gbShip", "Ship size (m.)", QRect(8, 6, 168, 150));
    txLength = MakeLabel("Length", gbShip, "txLength", QRect(8, 22, 70, 18));
    csLength = SpinEdit(gbShip, "csLength", QRect(92, 20, 68, 22), SettingRange::ShipLength);
    txBeam = MakeLabel("Beam", gbShip, "txBeam", QRect(8, 47, 70, 18));
    csWidth = SpinEdit(gbShip, "csWidth", QRect(92, 45, 68, 22), SettingRange::ShipBeam);
    txDraught = MakeLabel("Draught", gbShip, "txDraught", QRect(8, 72, 80, 18));
    csDepth = SpinEdit(gbShip, "csDepth", QRect(92, 70, 68, 22), SettingRange::ShipDraught);
    txHeight = MakeLabel("Height", gbShip, "txHeight", QRect(8, 97, 80, 18));
    csHeight = SpinEdit(gbShip, "csHeight", QRect(92, 95, 68, 22), SettingRange::ShipHeight);
    txMmsi = MakeLabel("MMSI", gbShip, "txMmsi", QRect(8, 122, 44, 18));
    edMmsi = Edit(gbShip, "edMmsi", QRect(56, 120, 104, 22));
    // The mask admits nine digits and shows open places as underscores. A field may be left partly
    // filled, so FormHide reads whatever digits are there.
    edMmsi->setInputMask(QStringLiteral("999999999;_"));

    // Builds one group's two rows, spin box left and label right, and hands the four new controls
    // back through the pointers, so the members are set as soon as a group is made.
    auto pair = [&](QGroupBox* box, const char* spin1, const char* label1, const QString& text1, TSettingRange range1,
                    const char* spin2, const char* label2, const QString& text2, TSettingRange range2, QSpinBox** s1,
                    QLabel** l1, QSpinBox** s2, QLabel** l2) {
        *s1 = SpinEdit(box, spin1, QRect(8, 20, 58, 22), range1);
        *l1 = MakeLabel(text1, box, label1, QRect(72, 22, 100, 18));
        *s2 = SpinEdit(box, spin2, QRect(8, 45, 58, 22), range2);
        *l2 = MakeLabel(text2, box, label2, QRect(72, 47, 100, 18));
    };
    gbConning = group("gbConning", "Conning", QRect(184, 6, 174, 72));
    pair(gbConning, "csConning", "txBow1", "m. from bow", SettingRange::FromBow, "csConnHgt", "txHeight2", "Height",
         SettingRange::ConningHeight, &csConning,
         &txBow1, &csConnHgt, &txHeight2);
    gbGPS = group("gbGPS", "GPS antenna", QRect(184, 80, 174, 72));
    pair(gbGPS, "csGpsBow", "txBow2", "m. from bow", SettingRange::FromBow, "csGpsStbd", "txStbd", "m. from stbd.",
         SettingRange::FromStarboard, &csGpsBow,
         &txBow2, &csGpsStbd, &txStbd);
    gbTrans = group("gbTrans", "Depth transducer", QRect(184, 154, 174, 72));
    pair(gbTrans, "csDptBow", "txBow3", "m. from bow", SettingRange::FromBow, "csDptDpt", "txDeep", "m. deep",
         SettingRange::TransducerDepth, &csDptBow,
         &txBow3, &csDptDpt, &txDeep);
    gbRadarAnt = group("gbRadarAnt", "Radar antenna", QRect(184, 228, 174, 72));
    pair(gbRadarAnt, "csRadarBow", "txBow4", "m. from bow", SettingRange::FromBow, "csRadarStbd", "txStbd2", "m. from stbd.",
         SettingRange::FromStarboard,
         &csRadarBow, &txBow4, &csRadarStbd, &txStbd2);

    // Kept unmarked as the base for every drawing of the diagram.
    hull_ = HullPicture();
    Ship = new QLabel(this);
    Ship->setObjectName("Ship");
    Ship->setGeometry(63, 162, kShipDiagramWidth, kShipDiagramHeight);
    Ship->setPixmap(hull_);

    ckGyro = check(this, "ckGyro", "Autopilot use gyro", QRect(8, 314, 170, 20));
    ckTrueRadar = check(this, "ckTrueRadar", "Radar cursor true ebl", QRect(8, 338, 170, 20));
    ckOverlay = check(this, "ckOverlay", "Adjust radar overlay", QRect(184, 306, 174, 20));
    // FormShow decides whether this box is offered.
    ckOverlay->hide();
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(280, 356, 78, 27);
    OKBtn->setDefault(true);

    // The radar panels lie over the upper part of the page while the overlay is adjusted.
    pnRadar = new TPanel(this, "pnRadar", QRect(0, 0, 366, 150));
    gbRadar = new QGroupBox("Radar overlay", pnRadar);
    gbRadar->setObjectName("gbRadar");
    gbRadar->setGeometry(6, 4, 354, 140);
    MakeLabel("Orientation", gbRadar, "txOrient", QRect(8, 22, 110, 18));
    // Whole degrees either way.
    tbOrient = TrackBar(gbRadar, "tbOrient", QRect(120, 18, 160, 30), -180, 180, 20);
    edOrient = Edit(gbRadar, "edOrient", QRect(288, 20, 58, 22), true);
    MakeLabel("Range course", gbRadar, "txRange1", QRect(8, 58, 110, 18));
    // One step is 0.1 of the range trim and one step of tbRange2 is 0.001, as tbOrientChange
    // combines them. Together the two reach 9.9 + 0.099 = 9.999 in either direction.
    tbRange1 = TrackBar(gbRadar, "tbRange1", QRect(120, 54, 160, 30), -99, 99, 10);
    edRange = Edit(gbRadar, "edRange", QRect(288, 56, 58, 22), true);
    MakeLabel("Range fine", gbRadar, "txRange2", QRect(8, 94, 110, 18));
    tbRange2 = TrackBar(gbRadar, "tbRange2", QRect(120, 90, 160, 30), -99, 99, 10);
    btnAdvanced = new QPushButton("Advanced", gbRadar);
    btnAdvanced->setObjectName("btnAdvanced");
    btnAdvanced->setGeometry(288, 100, 58, 26);
    pnRadar->hide();

    pnAdvanced = new TPanel(this, "pnAdvanced", QRect(0, 150, 366, 154));
    gbAdvanced = new QGroupBox("Values in rp.ini file", pnAdvanced);
    gbAdvanced->setObjectName("gbAdvanced");
    gbAdvanced->setGeometry(6, 2, 354, 148);
    ckScales = check(gbAdvanced, "ckScales", "Set these values for all scales", QRect(8, 20, 240, 20));
    txScales = MakeLabel("Select scale to set", gbAdvanced, "txScales", QRect(8, 46, 140, 18));
    cbScales = new QComboBox(gbAdvanced);
    cbScales->setObjectName("cbScales");
    cbScales->setGeometry(150, 43, 100, 24);
    // Stands in the list until btnAdvancedClick replaces it with the scales the link reports.
    cbScales->addItem("?");
    btnIniSave = new QPushButton("Save", gbAdvanced);
    btnIniSave->setObjectName("btnIniSave");
    btnIniSave->setGeometry(266, 18, 80, 26);
    btnIniOK = new QPushButton("Close", gbAdvanced);
    btnIniOK->setObjectName("btnIniOK");
    btnIniOK->setGeometry(266, 50, 80, 26);
    // Lays out one row of the advanced panel: name, edit and note. Rows are 24 pixels apart from y
    // = 74, so the third is at 122. Control names are built from the edit's own name.
    auto calibration = [&](int row, const char* name, const char* label, const char* note, QLineEdit** edit) {
        const int y = 74 + 24 * row;
        MakeLabel(label, gbAdvanced, (std::string("tx") + name).c_str(), QRect(8, y + 2, 140, 18));
        *edit = Edit(gbAdvanced, name, QRect(150, y, 66, 22));
        MakeLabel(note, gbAdvanced, (std::string("tx") + name + "Note").c_str(), QRect(222, y + 2, 128, 18));
    };
    calibration(0, "edStrobe", "ADCStrobDelay", "Inwards x 7.5 m.", &edStrobe);
    calibration(1, "edDistance", "DistanceCorrection", "Outwards", &edDistance);
    calibration(2, "edAzimuth", "AzimuthCorrection", "0-65565 = 0-360\u00B0", &edAzimuth);
    pnAdvanced->hide();

    // Geometry values change the settings as they are edited; the diagram follows them.
    auto onSpin = [this](QSpinBox* spin, int16_t TSetupParams::*field, bool redraw) {
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this, field, redraw](int value) {
            // A hull without length or beam is refused: the spin edits' ranges keep both above 0.
            if (value <= 0 && (field == &TSetupParams::ShipLength || field == &TSetupParams::ShipBeam)) return;
            // The narrowing is harmless while the spin box ranges stay within 16 bits.
            Params().*field = static_cast<int16_t>(value);
            if (redraw) DrawShipDiagram();
        });
    };
    onSpin(csLength, &TSetupParams::ShipLength, true);
    onSpin(csWidth, &TSetupParams::ShipBeam, true);
    onSpin(csHeight, &TSetupParams::ShipHeight, false);
    onSpin(csConning, &TSetupParams::ConningBow, true);
    onSpin(csConnHgt, &TSetupParams::ConningHeight, false);
    onSpin(csGpsBow, &TSetupParams::GpsBow, true);
    onSpin(csGpsStbd, &TSetupParams::GpsStbd, true);
    onSpin(csDptBow, &TSetupParams::DepthBow, true);
    // csDepth and csDptDpt are not tied here; FormHide stores them.
    onSpin(csRadarBow, &TSetupParams::RadarBow, true);
    onSpin(csRadarStbd, &TSetupParams::RadarStbd, true);

    connect(ckTrueRadar, &QCheckBox::toggled, this, [this] { ckTrueRadarClick(); });
    connect(ckOverlay, &QCheckBox::toggled, this, [this] { ckOverlayClick(); });
    connect(ckScales, &QCheckBox::toggled, this, [this] { ckScalesClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(btnAdvanced, &QPushButton::clicked, this, [this] { btnAdvancedClick(); });
    connect(btnIniSave, &QPushButton::clicked, this, [this] { btnIniSaveClick(); });
    connect(btnIniOK, &QPushButton::clicked, this, [this] { btnIniOKClick(); });
    connect(cbScales, &QComboBox::activated, this, [this] { cbScalesChange(); });
    // The orientation and fine range sliders share a handler, as every change sends the complete
    // set of trims. The coarse slider has its own, because it first resets the fine one.
    connect(tbOrient, &QSlider::valueChanged, this, [this] { tbOrientChange(); });
    connect(tbRange2, &QSlider::valueChanged, this, [this] { tbOrientChange(); });
    connect(tbRange1, &QSlider::valueChanged, this, [this] { tbRange1Change(); });

    if (!SetupSensor) SetupSensor = this;
    RegisterForm(this);
}

// The form's global goes with it, so nothing reaches a deleted form through it.
TSetupSensor::~TSetupSensor()
{
    if (SetupSensor == this) SetupSensor = nullptr;
}

// The dialog stands out in the colour of an active window's caption.
void TSetupSensor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
}

void TSetupSensor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows that the window system causes by itself, such as a restore, do not refill the controls
    // and so do not undo what the user has entered.
    if (!event->spontaneous() && !shown_) FormShow();
}

void TSetupSensor::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous() && shown_) FormHide();
}

// Works out the mark centres from the current settings and paints them over a copy of the hull. It
// runs on each edit of a measure that affects the top view, and once at the end of FormShow.
void TSetupSensor::DrawShipDiagram()
{
    // With StartupPending at zero nothing is drawn and the counter and stored marks stay as they
    // are.
    if (StartupPending == 0) return;
    const auto marks = ShipMarkCentres(Params());
    if (!marks) return;  // no hull size: the marks stay where they were
    ++drawCount_;
    // The centres are kept in this order: conning, GPS, depth, radar.
    marks_[0] = marks->conning;
    marks_[1] = marks->gps;
    marks_[2] = marks->depth;
    marks_[3] = marks->radar;

    // Drawn afresh over the hull each time, which leaves nothing of the old marks.
    QPixmap picture = hull_;
    // Painting detaches the copy from hull_, which the two pixmaps share until then, so the base
    // picture keeps no marks.
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(230, 230, 220));
    // Lines end one pixel before their end point, as the design draws them.
    auto line = [&p](int x1, int y1, int x2, int y2) {
        // QPainter draws the end point too, so the end is pulled back by one towards the start.
        // The GPS cross runs from x - 6 to x + 7 and so covers x - 6 to x + 6, thirteen pixels
        // evenly about its centre.
        const int dx = x2 > x1 ? -1 : (x2 < x1 ? 1 : 0), dy = y2 > y1 ? -1 : (y2 < y1 ? 1 : 0);
        p.drawLine(x1, y1, x2 + dx, y2 + dy);
    };
    // Right and bottom are exclusive here as well. From 24 to 34 the rectangle is 9 wide, and the
    // one-pixel pen adds one more, so the ring covers pixels 24 to 33.
    auto circle = [&p](int left, int top, int right, int bottom) { p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1)); };
    const TMarkCentre c = marks->conning, g = marks->gps, d = marks->depth, r = marks->radar;
    // Conning position and transducer have no sideways setting: their rings use fixed x values
    // about the centre line at 29 and take just y from the marks. GPS and radar use both
    // coordinates.
    circle(24, c.y - 5, 34, c.y + 5);
    circle(26, c.y - 3, 32, c.y + 3);
    line(g.x - 6, g.y, g.x + 7, g.y);
    line(g.x, g.y - 6, g.x, g.y + 7);
    circle(25, d.y - 4, 33, d.y + 4);
    line(r.x - 7, r.y, r.x + 7, r.y);
    circle(r.x - 3, r.y - 3, r.x + 3, r.y + 3);
    // The painter has to finish before the pixmap is handed to the label.
    p.end();
    Ship->setPixmap(picture);
}

void TSetupSensor::FormShow()
{
    shown_ = true;
    const TSetupParams p = Params();  // each control's handler writes back as it is filled
    csLength->setValue(p.ShipLength);
    csWidth->setValue(p.ShipBeam);
    csDepth->setValue(p.ShipDraught);
    csHeight->setValue(p.ShipHeight);
    csConning->setValue(p.ConningBow);
    csConnHgt->setValue(p.ConningHeight);
    csGpsBow->setValue(p.GpsBow);
    csGpsStbd->setValue(p.GpsStbd);
    csRadarBow->setValue(p.RadarBow);
    csRadarStbd->setValue(p.RadarStbd);
    csDptBow->setValue(p.DepthBow);
    csDptDpt->setValue(p.DepthSurf);
    // A value outside its control's range is taken as the control shows it (a hull of 0 m is refused).
    TSetupParams& q = Params();
    // setValue sends no signal when the limited value equals the one already shown, so the handler
    // alone might leave an out-of-range setting in place. A stored length of 0 with the box
    // already at its minimum would stay 0; this loop writes the minimum. Draught and transducer
    // depth are brought into range by FormHide.
    for (const auto& [spin, field] : {std::pair{csLength, &TSetupParams::ShipLength}, {csWidth, &TSetupParams::ShipBeam},
                                      {csHeight, &TSetupParams::ShipHeight}, {csConning, &TSetupParams::ConningBow},
                                      {csConnHgt, &TSetupParams::ConningHeight}, {csGpsBow, &TSetupParams::GpsBow},
                                      {csGpsStbd, &TSetupParams::GpsStbd}, {csDptBow, &TSetupParams::DepthBow},
                                      {csRadarBow, &TSetupParams::RadarBow}, {csRadarStbd, &TSetupParams::RadarStbd}})
        q.*field = static_cast<int16_t>(spin->value());
    ckGyro->setChecked(p.AutoGyro != 0);
    edMmsi->setText(QString::number(p.Mmsi));
    ckTrueRadar->setChecked(p.TrueRadar != 0);

    ckOverlay->setVisible(RadarOverlayEnabled != 0);
    gbRadar->hide();
    // If the box was still ticked from last time, this runs ckOverlayClick, which hides both radar
    // panels.
    ckOverlay->setChecked(false);
    // Trimming needs a running processor, so the box is greyed without one.
    ckOverlay->setEnabled(TheRadarTrimLink != nullptr && TheRadarTrimLink->Running());
    // Needed even after the handlers have drawn: when no value differs from the last showing, none
    // of them runs.
    DrawShipDiagram();
}

void TSetupSensor::ckTrueRadarClick() { Params().TrueRadar = ckTrueRadar->isChecked() ? 1 : 0; }

void TSetupSensor::OKBtnClick()
{
    SaveSetup(false);
    // Hiding brings hideEvent and with it FormHide, which stores the remaining fields.
    hide();
}

// Collects the fields that have no handler of their own, then derives and saves. shown_ is cleared
// first, so a further hide event does not run it again.
void TSetupSensor::FormHide()
{
    shown_ = false;
    if (Form1 && Form1->ToolBar1) Form1->ToolBar1->show();
    TSetupParams& p = Params();
    p.ShipDraught = static_cast<int16_t>(csDepth->value());
    p.DepthSurf = static_cast<int16_t>(csDptDpt->value());
    p.AutoGyro = ckGyro->isChecked() ? 1 : 0;
    // A cleared MMSI field keeps the MMSI the ship has.
    QString digits;
    for (const QChar ch : edMmsi->text())
        if (ch.isDigit()) digits += ch;
    // Nine digits are at most 999999999, which fits an int.
    if (!digits.isEmpty()) p.Mmsi = digits.left(9).toInt();
    // Must follow the stored measures, since the outline is worked out from the settings, and
    // comes before they are written out.
    ComputeShipOutline();
    WriteSetupIni();
}

void TSetupSensor::ckOverlayClick()
{
    if (!ckOverlay->isChecked()) {
        pnRadar->hide();
        pnAdvanced->hide();
        return;
    }
    // The processor may have stopped since the dialog was shown. The panel then stays hidden.
    if (!TheRadarTrimLink || !TheRadarTrimLink->Running()) return;
    // FormShow hides this group explicitly, so showing the panel around it would not be enough to
    // bring it back.
    gbRadar->show();
    // The bars show the trims the overlay has; setting them must not send anything back, or the first
    // bar's handler would zero the fine range before it is shown.
    const int orient = TheRadarTrimLink->AdjustOrient();
    // Rounding to whole thousandths first avoids losing one to binary fractions. A trim of 1.234
    // becomes 1234, giving 12 on the coarse bar and 34 on the fine one. For -1.234 the division
    // truncates towards zero, so the bars get -12 and -34, both with the same sign.
    const long thousandths = std::lround(TheRadarTrimLink->AdjustRange() * 1000.0);
    const int coarse = static_cast<int>(thousandths / 100);
    {
        const QSignalBlocker b1(tbOrient), b2(tbRange1), b3(tbRange2);
        tbOrient->setValue(orient);
        tbRange1->setValue(coarse);
        tbRange2->setValue(static_cast<int>(thousandths - coarse * 100));
    }
    ShowTrims();
    pnRadar->show();
    pnRadar->raise();
    // Puts the dialog at the top, with its right edge at the main window's width, which leaves the
    // left part of the chart in view for the adjustment. With a width of 1200 it goes to x = 1200
    // - 366 = 834; with no main window known it goes to 0.
    const int mainWidth = mainWindow_ ? mainWindow_->width() : (Form1 ? Form1->width() : width());
    move(mainWidth - width(), 0);
}

// Shows the values as the link reports them and not as the bars stand, so the user sees what the
// overlay really has.
void TSetupSensor::ShowTrims()
{
    if (!TheRadarTrimLink) return;
    edOrient->setText(QString::asprintf("%d", TheRadarTrimLink->AdjustOrient()));
    edRange->setText(QString::asprintf("%.3f", TheRadarTrimLink->AdjustRange()));
}

void TSetupSensor::tbOrientChange()
{
    if (!TheRadarTrimLink) return;
    // Sends orientation and range together. Bars at 12 and 34 give 1.2 + 0.034 = 1.234. The last
    // two arguments are sent as zero.
    TheRadarTrimLink->SetAdjustments(tbOrient->value(), tbRange1->value() * 0.1 + tbRange2->value() * 0.001, 0.0, 0.0);
    ShowTrims();
}

void TSetupSensor::tbRange1Change()
{
    {
        // A coarse step starts the fine range again from zero. The blocker keeps that reset from
        // sending trims of its own, so one move of the bar makes one update.
        const QSignalBlocker block(tbRange2);
        tbRange2->setValue(0);
    }
    tbOrientChange();
}

void TSetupSensor::btnAdvancedClick()
{
    cbScales->clear();
    const int count = TheRadarTrimLink ? TheRadarTrimLink->ScaleMax() : 0;
    // Captions count from 1 but rows from 0: "[Scale1]" is row 0, which is the level passed to the
    // link.
    for (int n = 1; n <= count; ++n) cbScales->addItem(QStringLiteral("[Scale%1]").arg(n));
    cbScales->setCurrentIndex(count > 0 ? 0 : -1);
    // Called directly, because filling the combo and setting its index do not send activated. With
    // no scales the index is -1 and the call empties the three edits.
    cbScalesChange();
    pnAdvanced->show();
    pnAdvanced->raise();
}

// Loads the selected scale's three values and also switches the radar to that scale, so the
// picture matches the numbers being edited.
void TSetupSensor::cbScalesChange()
{
    const int level = cbScales->currentIndex();
    // Without a scale there is nothing to read and no scale to show.
    if (!TheRadarTrimLink || level < 0) {
        edStrobe->clear();
        edDistance->clear();
        edAzimuth->clear();
        return;
    }
    edStrobe->setText(QString::number(TheRadarTrimLink->GetADCStrobDelay(level)));
    edDistance->setText(QString::number(TheRadarTrimLink->GetDistanceCorrection(level)));
    edAzimuth->setText(QString::number(TheRadarTrimLink->GetAzimuthCorrection(level)));
    TheRadarTrimLink->SetScale(level);
}

// With all scales chosen there is nothing to select, so the combo returns to the first scale and
// is greyed along with its caption.
void TSetupSensor::ckScalesClick()
{
    if (ckScales->isChecked() && cbScales->count() > 0) cbScales->setCurrentIndex(0);
    cbScales->setEnabled(!ckScales->isChecked());
    txScales->setEnabled(!ckScales->isChecked());
}

// Writes the three edits to the selected scale, or to every scale when ckScales is ticked, and
// then restarts the processor. ReadRpEdits also tells whether the strobe or distance edit should
// show 0, which is put in the field so the user sees the value used.
void TSetupSensor::btnIniSaveClick()
{
    if (!TheRadarTrimLink) return;
    const TRpEditValues v = ReadRpEdits(edStrobe->text().toStdString(), edDistance->text().toStdString(),
                                        edAzimuth->text().toStdString());
    if (v.strobeShowsZero) edStrobe->setText("0");
    if (v.distanceShowsZero) edDistance->setText("0");
    const int selected = cbScales->currentIndex();
    for (int level = 0; level < TheRadarTrimLink->ScaleMax(); ++level) {
        // With no scale selected the index is -1 and matches no level, so nothing is set unless
        // the box for all scales is ticked.
        if (!ckScales->isChecked() && level != selected) continue;
        TheRadarTrimLink->SetADCStrobDelay(level, v.strobe);
        TheRadarTrimLink->SetDistanceCorrection(level, v.distance);
        TheRadarTrimLink->SetAzimuthCorrection(level, v.azimuth);
    }
    // The processor reads the file at its start; it draws for the main window, never for this dialog.
    TheRadarTrimLink->Stop();
    TheRadarTrimLink->Start(mainWindow_ ? mainWindow_ : static_cast<QWidget*>(Form1));
}

// Edits that were not saved are dropped: opening the panel again reloads the fields from the link.
void TSetupSensor::btnIniOKClick() { pnAdvanced->hide(); }
