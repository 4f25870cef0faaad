/*
 * Runs the weather window: the user picks layers and a time, and the chart overlay, the diagram
 * and the values at one point follow. FormShow copies the forecast's interval from the
 * WeatherManager into half-hour slots, which the slider, date picker and hour buttons share;
 * tbShowChange turns a slider position into the active prediction and ShownTime, and
 * ShowWeatherDiagram reads the values. Requests go out through the update panel, and their
 * progress and results come back through OnWeatherEvent. Handlers that set controls raise
 * updatingControls_ first, so that the signals this causes do not start the handlers again.
 */
#include "chart/ui/WeatherDlg.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <ctime>

#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/WeatherManager.h"
#include "chart/WeatherPoint.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/WeatherDiagram.h"
#include "core/Language.h"
#include "core/RedrawRequests.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "platform/os/Sound.h"
#include "platform/os/TextCodec.h"

TWeatherDlg* WeatherDlg = nullptr;

namespace {

// One row of the layer list. groupIndex is what GetGroupId takes to find the layer to show or
// hide, while groupId is passed directly when a series of values is read.
struct TLayerItem {
    const char* text;
    int groupIndex;
    int32_t groupId;
    const char* unit;
    QColor colour;
};
// The order must match the rows of cklItem, because the row number is the index here and tests
// such as item == 2 rely on it. The current has no colour, as ShowWeatherDiagram sets one for the
// first five rows alone.
const TLayerItem kItems[6] = {
    {"Wind", 2, 0x200, " (m/s)", QColor(255, 0, 0)},
    {"Temperature", 1, 0x300, " (\u00baC)", QColor(255, 0, 255)},
    {"Precipitation", 5, 0x700, " (mm/h)", QColor(0, 160, 0)},
    {"Pressure", 0, 0x100, " (hPa)", QColor(0, 0, 0)},
    {"Waves", 4, 0x500, " (m)", QColor(0, 0, 255)},
    {"Current", 3, 0x400, "", QColor()},
};

// The local wall clock as a date: the zone offset is added to the seconds before the conversion.
// At 12:00 UTC with an offset of 7200 seconds the result stands for 14:00.
double NowDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return WeatherDateFromUnix(static_cast<int64_t>(now) + local.tm_gmtoff);
}

// Marked as UTC so that Qt adds no zone offset of its own and the clock time in the date is shown
// unchanged.
QDateTime ToDateTime(double date)
{
    return QDateTime::fromSecsSinceEpoch(WeatherDateToUnix(date), Qt::UTC);
}

// Keeps the date and clock fields and only relabels them as UTC, which makes this the counterpart
// of ToDateTime whatever time spec comes in.
double FromDateTime(const QDateTime& t)
{
    QDateTime utc = t;
    utc.setTimeSpec(Qt::UTC);
    return WeatherDateFromUnix(utc.toSecsSinceEpoch());
}

QString Caption(int slot, const char* fallback)
{
    const std::string& text = NoticeTexts[static_cast<size_t>(slot)];
    return text.empty() ? QString::fromLatin1(fallback) : QString::fromStdString(Cp1252ToUtf8(text));
}

WeatherManager* Manager() { return TheWeatherManager; }

}  // namespace

TWeatherDlg::TWeatherDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("WeatherDlg"));
    setWindowTitle(QStringLiteral("Weather"));
    QFont bold(QStringLiteral("DejaVu Sans"), 8);
    bold.setBold(true);
    setFont(bold);
    setFixedSize(468, 263);

    cklItem = new TCheckListBox(this, "cklItem", QRect(4, 4, 110, 100),
                                {"Wind", "Temperature", "Precipitation", "Pressure", "Waves", "Current"});
    // The check marks and the current row are set before the signals are connected, because
    // cklItemClick uses panels and buttons that are created further down.
    for (int i = 0; i < 5; ++i) cklItem->SetChecked(i, true);
    cklItem->SetChecked(5, false);
    cklItem->setCurrentRow(0);
    connect(cklItem, &QListWidget::itemClicked, this, [this] { cklItemClick(); });
    connect(cklItem, &QListWidget::itemChanged, this, [this] {
        if (!updatingControls_) cklItemClick();
    });

    const QRect panelRect(118, 4, 346, 100);
    pnShow = new TPanel(this, "pnShow", panelRect);
    pnFrom = new TPanel(pnShow, "pnFrom", QRect(4, 4, 150, 20));
    Label2 = new QLabel(QStringLiteral("-->"), pnShow);
    Label2->setGeometry(160, 6, 24, 16);
    pnTo = new TPanel(pnShow, "pnTo", QRect(190, 4, 150, 20));
    tbShow = new QSlider(Qt::Horizontal, pnShow);
    tbShow->setObjectName(QStringLiteral("tbShow"));
    tbShow->setGeometry(4, 28, 336, 24);
    // The slider counts half hours, so a page step and a tick are 48 positions, one day.
    tbShow->setPageStep(48);
    tbShow->setTickInterval(48);
    tbShow->setTickPosition(QSlider::TicksBelow);
    // Qt sends valueChanged for changes made by code too. The flag holds those back; a setValue
    // without it, as in MoveTrackBarBy, runs tbShowChange on purpose.
    connect(tbShow, &QSlider::valueChanged, this, [this] {
        if (!updatingControls_) tbShowChange();
    });
    btnChart = new TToolButton(QStringLiteral("Chart"), pnShow, "btnChart", true);
    btnChart->setGeometry(4, 60, 60, 24);
    btnChart->SetDown(true);
    connect(btnChart, &QToolButton::clicked, this, [this] { btnChartClick(); });
    btnNow = new QPushButton(QStringLiteral("Now"), pnShow);
    btnNow->setObjectName(QStringLiteral("btnNow"));
    btnNow->setGeometry(68, 60, 50, 24);
    connect(btnNow, &QPushButton::clicked, this, [this] { btnNowClick(); });
    dtShowDay = new QDateEdit(pnShow);
    dtShowDay->setObjectName(QStringLiteral("dtShowDay"));
    dtShowDay->setDisplayFormat(QStringLiteral("dd. MMM. yy"));
    dtShowDay->setGeometry(122, 60, 96, 24);
    connect(dtShowDay, &QDateEdit::dateChanged, this, [this] {
        if (!updatingControls_) dtShowDayChange();
    });
    edShowHour = new QLineEdit(pnShow);
    edShowHour->setObjectName(QStringLiteral("edShowHour"));
    edShowHour->setReadOnly(true);
    edShowHour->setGeometry(222, 60, 46, 24);
    udShowHour = new TUpDown(pnShow, "udShowHour", QRect(268, 60, 16, 24), 0, 47);
    // The up-down's own number is not used; only its direction moves the slider by one slot.
    connect(udShowHour, &TUpDown::changingEx, this, [this](int, int direction) { udShowHourChangingEx(direction); });
    btnUpdate = new QPushButton(QStringLiteral("Update"), pnShow);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnUpdate->setGeometry(288, 60, 54, 24);
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    btnHelp = new QPushButton(QStringLiteral("?"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setGeometry(4, 106, 24, 22);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    btnEsc = new QPushButton(this);
    btnEsc->setObjectName(QStringLiteral("btnEsc"));
    btnEsc->setGeometry(0, 0, 2, 2);
    connect(btnEsc, &QPushButton::clicked, this, [this] { btnEscClick(); });

    // The three panels share one rectangle, and ShowPanel lets one of them be seen at a time.
    pnUpdate = new TPanel(this, "pnUpdate", panelRect);
    btnGetStatus = new QPushButton(Caption(34, "Get Status"), pnUpdate);
    btnGetStatus->setObjectName(QStringLiteral("btnGetStatus"));
    btnGetStatus->setGeometry(4, 4, 100, 24);
    connect(btnGetStatus, &QPushButton::clicked, this, [this] { btnGetStatusClick(); });
    btnGetUpdate = new QPushButton(Caption(35, "Get Update"), pnUpdate);
    btnGetUpdate->setObjectName(QStringLiteral("btnGetUpdate"));
    btnGetUpdate->setGeometry(108, 4, 100, 24);
    connect(btnGetUpdate, &QPushButton::clicked, this, [this] { btnGetUpdateClick(); });
    txInfo = new QLabel(pnUpdate);
    txInfo->setObjectName(QStringLiteral("txInfo"));
    txInfo->setTextFormat(Qt::PlainText);  // the source's own words are never markup
    // Three lines: an error names the source, and a folder's path is long.
    txInfo->setWordWrap(true);
    txInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label inherits the dialog's bold font; its messages are set in a plain copy to save
    // width.
    QFont plain = txInfo->font();
    plain.setBold(false);
    txInfo->setFont(plain);
    txInfo->setGeometry(4, 30, 336, 43);
    rbMax = new QRadioButton(QStringLiteral("Max"), pnUpdate);
    rbMax->setObjectName(QStringLiteral("rbMax"));
    rbMax->setToolTip(QStringLiteral("Get all available predictions (Best quality)"));
    rbMax->setChecked(true);
    rbMax->setGeometry(212, 4, 50, 20);
    connect(rbMax, &QRadioButton::clicked, this, [this] { rbMaxClick(); });
    rbMin = new QRadioButton(QStringLiteral("Min"), pnUpdate);
    rbMin->setObjectName(QStringLiteral("rbMin"));
    rbMin->setToolTip(QStringLiteral("Get one prediction per day (Lowest datasize)"));
    rbMin->setGeometry(264, 4, 50, 20);
    connect(rbMin, &QRadioButton::clicked, this, [this] { rbMinClick(); });
    txSelUpd = new QLabel(QStringLiteral("<-- Update include"), pnUpdate);
    txSelUpd->setObjectName(QStringLiteral("txSelUpd"));
    txSelUpd->setGeometry(4, 77, 124, 18);
    txDays = new QLabel(QStringLiteral("Days"), pnUpdate);
    txDays->setObjectName(QStringLiteral("txDays"));
    txDays->setGeometry(130, 77, 32, 18);
    csDays = new QSpinBox(pnUpdate);
    csDays->setObjectName(QStringLiteral("csDays"));
    csDays->setRange(1, 10);
    csDays->setValue(10);
    csDays->setGeometry(162, 75, 46, 22);
    ProgressBar = new QProgressBar(pnUpdate);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setGeometry(212, 77, 74, 18);
    btnOk = new QPushButton(QStringLiteral("OK"), pnUpdate);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(290, 75, 50, 22);
    // Leaving the update panel goes through FormShow, which reloads the whole state and also
    // cancels a weather request that is still pending.
    connect(btnOk, &QPushButton::clicked, this, [this] { FormShow(); });

    pnHelp = new TPanel(this, "pnHelp", panelRect);
    imgHelp = new QLabel(pnHelp);
    imgHelp->setObjectName(QStringLiteral("imgHelp"));
    imgHelp->setGeometry(2, 2, 290, 96);
    imgHelp->setScaledContents(true);
    btnOk2 = new QPushButton(QStringLiteral("OK"), pnHelp);
    btnOk2->setObjectName(QStringLiteral("btnOk2"));
    btnOk2->setGeometry(296, 74, 46, 22);
    connect(btnOk2, &QPushButton::clicked, this, [this] { FormShow(); });

    m_Chart = new TWeatherDiagram(this);
    m_Chart->setGeometry(32, 108, 432, 151);
    // A child of the diagram, so the list of subscriptions covers the curve while it is shown;
    // FormShow hides it again.
    pnStatus = new TPanel(m_Chart, "pnStatus", QRect(30, 16, 372, 120));
    Label3 = new QLabel(QStringLiteral("Subscriptions:"), pnStatus);
    Label3->setGeometry(4, 2, 200, 16);
    lbStatus = new QListWidget(pnStatus);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setGeometry(4, 20, 364, 96);
    pnStatus->hide();

    ShowPanel(pnShow);
    // The first dialog created becomes the global one. The destructor clears the pointer only when
    // it refers to the dialog being destroyed.
    if (!WeatherDlg) WeatherDlg = this;
    RegisterForm(this);
}

TWeatherDlg::~TWeatherDlg()
{
    if (WeatherDlg == this) WeatherDlg = nullptr;
}

void TWeatherDlg::ShowInfo(const QString& text)
{
    // A path may break after each of its slashes. A text longer than the label holds takes a
    // smaller letter, and one still too long loses its middle (a path's inner folders), so that
    // the end of the message shows; the tooltip keeps it whole.
    txInfo->setToolTip(text);
    QString wrappable = text;
    wrappable.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
    txInfo->setText(wrappable);
    const int width = txInfo->width();
    QFont font = txInfo->font();
    // Each message starts again at 8 points, so a short one after a long one returns to the larger
    // letter.
    for (int points : {8, 7}) {
        font.setPointSize(points);
        txInfo->setFont(font);
        if (txInfo->heightForWidth(width) <= txInfo->height()) return;
    }
    const QFontMetrics metrics(font);
    // Lines break at words and slashes and leave some width unused, so three full widths of text
    // may still need a fourth line. The room shrinks by a quarter of the width until the text
    // fits: for a label 336 wide it goes 1008, 924, 840 and so on. The text is shortened without
    // its break marks, which are put in afterwards.
    for (int room = 3 * width; room > 0; room -= width / 4) {
        QString shown = metrics.elidedText(text, Qt::ElideMiddle, room);
        shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
        txInfo->setText(shown);
        if (txInfo->heightForWidth(width) <= txInfo->height()) return;
    }
}

// Expects one of the three panels; with another widget all three would be hidden.
void TWeatherDlg::ShowPanel(QWidget* panel)
{
    for (QWidget* p : {static_cast<QWidget*>(pnShow), static_cast<QWidget*>(pnUpdate), static_cast<QWidget*>(pnHelp)})
        p->setVisible(p == panel);
    panel->raise();
}

void TWeatherDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TWeatherDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    FormHide();
}

// Steps to the next row and wraps: row 5 gives 6 % 6 = 0, and no current row (-1) gives 0 as well.
// Selecting a row by code sends no itemClicked, hence the direct call.
void TWeatherDlg::AdvanceLayer()
{
    const int next = (cklItem->currentRow() + 1) % 6;
    cklItem->setCurrentRow(next < 0 ? 0 : next);
    cklItemClick();
}

// Brings the dialog in line with the manager's present data. It runs when the window is shown,
// from both OK buttons and after an update has arrived, so it must cope with a missing manager and
// with an empty forecast.
void TWeatherDlg::FormShow()
{
    WeatherManager* m = Manager();
    // Until a chart click chooses a point, the diagram shows the weather at the chart's centre.
    if (WeatherDiagramPoint == GeoPoint{} && MainMapView) WeatherDiagramPoint = MainMapView->Centre;
    // From here to the reset of the flag, changes to flags, check marks, dates and the slider
    // would each call a handler while the slot values are half renewed.
    updatingControls_ = true;
    for (int i = 0; i < 5; ++i) {
        // A layer the forecast lacks is greyed and loses its check mark; one that is present keeps
        // the mark it had.
        const bool enabled = m && m->IsGroupAvailable(m->GetGroupId(kItems[i].groupIndex));
        QListWidgetItem* item = cklItem->item(i);
        item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        if (!enabled) cklItem->SetChecked(i, false);
    }
    // The current is offered whatever the file holds; the update panel greys it while it shows.
    QListWidgetItem* current = cklItem->item(5);
    current->setFlags(current->flags() | Qt::ItemIsEnabled);
    ShowPanel(pnShow);
    pnStatus->hide();
    btnHelp->setEnabled(DaylightIndex < 3);
    SelectedLayer = cklItem->currentRow() >= 0 ? cklItem->currentRow() : 0;
    StartDate = m ? m->StartDate : 0;
    EndDate = m ? m->FinishDate : 0;
    // First the manager's count of predictions, turned into half-hour slots below. With Smooth 30,
    // 97 predictions give 97 * 30 / 30 = 97 slots; over two days SlotLength is then 2 / 96 of a
    // day, exactly half an hour.
    SlotCount = m ? m->GetPredictionsCount() : 0;
    Smooth = m ? m->GetSmooth() : 0;
    // Half-hour slots; with no data (or no interval) there is nothing to divide.
    SlotCount = Smooth > 0 ? static_cast<int>(std::trunc(static_cast<double>(SlotCount) * Smooth / 30.0)) : 0;
    // The slots run from the first forecast time to the last one, both included; a forecast of a
    // single time is that one half hour.
    SlotLength = SlotCount > 1 ? (EndDate - StartDate) / (SlotCount - 1) : SlotCount == 1 ? 30.0 / 1440.0 : 0;
    const bool single = SlotCount == 1;
    pnFrom->SetCaption(StartDate > 0 ? ToDateTime(StartDate).toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString());
    pnTo->SetCaption(single        ? QStringLiteral("one forecast time only")
                     : EndDate > 0 ? ToDateTime(EndDate).toString(QStringLiteral("dd.MM.yyyy hh:mm"))
                                   : QString());
    Label2->setVisible(!single);
    // Without a forecast the diagram says why the file was refused, when one was.
    m_Chart->Note = m && SlotCount == 0 ? QString::fromStdString(m->DataFileError()) : QString();
    const double now = NowDate();
    if (EndDate > 0) {
        dtShowDay->setMinimumDate(ToDateTime(std::floor(StartDate)).date());
        dtShowDay->setMaximumDate(ToDateTime(std::floor(EndDate)).date());
        // Opens on today, or on the last forecast day when the forecast has already ended.
        dtShowDay->setDate(ToDateTime(EndDate > now ? now : EndDate).date());
    }
    if (SlotLength > 0) {
        // The slider begins at the midnight before the first forecast time, so a position tells
        // the time of day directly. A forecast starting at 06:00 gives first = 0.25 * 48 = 12;
        // with 97 slots the range is 0 to 108, and positions 0 to 11 have no forecast.
        const int first = static_cast<int>(std::trunc((StartDate - std::floor(StartDate)) / SlotLength));
        tbShow->setRange(0, first + SlotCount - 1);
        // A present time outside the forecast is clamped to the ends of the slider. A position
        // before the first slot is moved up by the tbShowChange call below.
        tbShow->setValue(static_cast<int>(std::clamp(std::trunc((now - std::floor(StartDate)) / SlotLength), 0.0,
                                                     static_cast<double>(first + SlotCount - 1))));
    } else {
        tbShow->setRange(0, 0);
    }
    updatingControls_ = false;
    // The handlers were held back while the flag was set, so they are now called by hand, layers
    // first and the time after them.
    btnChartClick();
    if (m) m->ShowGroup(0, 0);  // every layer off; the list shows the checked ones again
    cklItemClick();
    tbShowChange();
    if (m && m->WeatherRequestPending) m->CancelWeatherRequest();
}

void TWeatherDlg::FormHide()
{
    // Releases the main window's button as well, since the dialog can be closed by other means
    // than that button.
    if (Form1 && Form1->WeatherBtn) Form1->WeatherBtn->SetDown(false);
    // No layer is selected while hidden: ShowWeatherDiagram still reads the values at the point
    // but builds no series for -1.
    SelectedLayer = -1;
    if (WeatherManager* m = Manager(); m && (m->State == 1 || m->State == 2)) m->ShowGroup(0, 0);
    if (Form1) {
        // The layer was laid into the overlay picture: it goes only with a fresh one.
        Form1->RepaintChart(TChartRepaint::Overlay);
    }
}

// Applies the check marks to the chart and the current row to the diagram. The two are
// independent: a row can be selected for the diagram without being checked.
void TWeatherDlg::cklItemClick()
{
    btnChartClick();
    if (pnHelp->isVisible()) LoadLegendPicture();
    SelectedLayer = cklItem->currentRow();
    if (Form1) Form1->WeatherLayerDirty = 1;
    // Another layer has another unit, so the axis limits of the previous one must not be kept.
    diagramReset_ = true;
    if (WeatherManager* m = Manager(); m && (m->State == 1 || m->State == 2)) {
        for (int i = 0; i < 6; ++i) {
            const int32_t id = m->GetGroupId(kItems[i].groupIndex);
            const bool checked = cklItem->Checked(i);
            // Only layers whose state differs are passed on. Row 1, the temperature, sets the flag
            // that makes OnWeatherEvent ask for a full redraw instead of a new overlay.
            if (checked != m->IsGroupShown(id)) {
                NeedsChartRedraw = i == 1;
                m->ShowGroup(id, checked);
            }
        }
    }
    bool any = false;
    // The current is left out, because a weather request has no setting for it; with the other
    // five unchecked there is nothing to ask for.
    for (int i = 0; i < 5; ++i) any = any || cklItem->Checked(i);
    btnGetUpdate->setEnabled(any);
    ShowWeatherDiagram();
}

// Makes the slider position the shown time and passes it to the manager, the date picker, the hour
// field and the diagram. The slider is the master; the other time controls act by moving it.
void TWeatherDlg::tbShowChange()
{
    // Without a forecast there is no slot length, and position and time cannot be related.
    if (!(SlotLength > 0)) return;
    const int first = static_cast<int>(std::trunc((StartDate - std::floor(StartDate)) / SlotLength));
    // Positions between midnight and the first forecast time jump to the first slot. The flag
    // keeps this setValue from entering the method a second time.
    if (tbShow->value() < first) {
        updatingControls_ = true;
        tbShow->setValue(first);
        updatingControls_ = false;
    }
    const int position = tbShow->value();
    // Slider positions count from midnight, predictions from the first forecast time. With first =
    // 12, position 30 is prediction 18 and, at half an hour a slot, 15:00 on the first day.
    ActivePrediction = position - first;
    ShownTime = std::floor(StartDate) + position * SlotLength;
    updatingControls_ = true;
    dtShowDay->setDate(ToDateTime(ShownTime).date());
    updatingControls_ = false;
    // With Smooth 30 a day has 48 positions: position 61 leaves 13, which is shown as 06:30.
    const int perDay = Smooth > 0 ? std::max(1, 1440 / Smooth) : 48;
    const int r = position % perDay;
    edShowHour->setText(QString::asprintf("%02d:%02d", r / 2, r % 2 ? 30 : 0));
    // The values beside the diagram point are read at the active prediction: choose it first.
    if (WeatherManager* m = Manager()) m->SetActivePredictionIndex(ActivePrediction);
    ShowWeatherDiagram();
    NeedsChartRedraw = cklItem->Checked(1);
    m_Chart->MarkAt = ShownTime;
    m_Chart->update();
}

// Changes the day and keeps the time of day, which is the fraction of the old ShownTime. With a
// forecast from 45000.25 and 45001.625 shown, choosing day 45002 gives 45002.625 and position
// 2.625 * 48 = 126. The slider limits this to its range, and its signal does the rest.
void TWeatherDlg::dtShowDayChange()
{
    QDateTime t(dtShowDay->date(), QTime(0, 0), Qt::UTC);
    ShownTime = FromDateTime(t) + (ShownTime - std::floor(ShownTime));
    tbShow->setValue(static_cast<int>(std::trunc((ShownTime - std::floor(StartDate)) * 48)));
}

void TWeatherDlg::udShowHourChangingEx(int direction) { MoveTrackBarBy(direction == TUpDown::Up ? 1 : -1); }

// The slider stops at its own ends, so a step beyond them changes nothing and sends no signal.
void TWeatherDlg::MoveTrackBarBy(int step) { tbShow->setValue(tbShow->value() + step); }

// Places the dialog at the bottom of the main window. The diagram is switched off by position, not
// by hiding: in a main window 800 high the 263 high dialog starts at 537 with the diagram and at
// 537 + 151 + 5 = 693 without it, which leaves the diagram below the main window's lower edge.
void TWeatherDlg::btnChartClick()
{
    QWidget* main = parentWidget() ? parentWidget()->window() : Form1;
    if (!main) return;
    const int top = main->height() - height() + (btnChart->Down() ? 0 : m_Chart->height() + 5);
    move(x(), main->geometry().top() + top);
}

void TWeatherDlg::btnUpdateClick()
{
    ShowPanel(pnUpdate);
    btnGetUpdate->setText(Caption(35, "Get Update"));
    ShowInfo(QStringLiteral("Ready"));
    updatingControls_ = true;
    // Here the check marks choose what to request, so the first five rows are offered even if the
    // present forecast lacks them. Changing flags sends itemChanged, hence the guard.
    for (int i = 0; i < 6; ++i) {
        QListWidgetItem* item = cklItem->item(i);
        item->setFlags(i < 5 ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
    updatingControls_ = false;
    ProgressBar->setValue(0);
}

void TWeatherDlg::btnHelpClick()
{
    LoadLegendPicture();
    ShowPanel(pnHelp);
}

namespace {

// The legend of a layer as the weather client draws it, for an installation without the legend
// pictures.
QPixmap DrawnLegend(int item, QSize size)
{
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    const int line = 15;
    // The baseline of the current text line. Both helpers below read it by reference, so y += line
    // moves what they draw next.
    int y = 14;
    // Sets the pen back to black each time; a coloured pen for a line must be chosen after the
    // text, not before it.
    auto text = [&](int x, const QString& t) { p.setPen(Qt::black); p.drawText(x, y, t); };
    auto arrow = [&](const QColor& c, int length) {
        p.setPen(QPen(c, 1.5));
        p.drawLine(8, y - 4, 8 + length, y - 4);
        p.drawLine(8 + length, y - 4, 8 + length - 5, y - 7);
        p.drawLine(8 + length, y - 4, 8 + length - 5, y - 1);
    };
    switch (item) {
    case 1:
        text(4, QStringLiteral("Temperature"));
        y += line;
        p.setPen(QPen(QColor(190, 0, 190), 1.5));
        p.drawLine(8, y - 4, 40, y - 4);
        text(48, QStringLiteral("isotherm every 2 \u00b0C"));
        break;
    case 2: {
        text(4, QStringLiteral("Precipitation (mm/h)"));
        static const QColor shades[] = {QColor(215, 245, 215), QColor(170, 230, 190), QColor(120, 200, 220), QColor(80, 140, 230)};
        static const char* const ranges[] = {"0.1 - 0.5", "0.5 - 2", "2 - 5", "5 and more"};
        // Two columns and two rows: shade 3 lands at x = 4 + 140 = 144 and top = 14 + 6 + 15 = 35.
        for (int i = 0; i < 4; ++i) {
            const int x = 4 + (i % 2) * 140;
            const int top = y + 6 + (i / 2) * line;
            p.fillRect(x, top, 24, 11, shades[i]);
            p.setPen(Qt::black);
            p.drawText(x + 30, top + 10, QString::fromLatin1(ranges[i]));
        }
        break;
    }
    case 3:
        text(4, QStringLiteral("Pressure"));
        y += line;
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.drawLine(8, y - 4, 40, y - 4);
        text(48, QStringLiteral("isobar every 4 hPa"));
        y += line;
        p.setPen(QColor(0, 0, 160));
        p.drawText(14, y, QStringLiteral("H"));
        p.setPen(QColor(160, 0, 0));
        p.drawText(26, y, QStringLiteral("L"));
        text(48, QStringLiteral("high, low"));
        y += line;
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(8, y - 4, 40, y - 4);
        text(48, QStringLiteral("tropical storm track"));
        break;
    case 4:
        text(4, QStringLiteral("Waves"));
        y += line;
        arrow(QColor(0, 90, 170), 24);
        text(48, QStringLiteral("direction; longer for higher waves"));
        break;
    case 5:
        text(4, QStringLiteral("Current"));
        y += line;
        arrow(QColor(0, 130, 110), 24);
        text(48, QStringLiteral("set; longer for a stronger drift"));
        break;
    default:
        text(4, QStringLiteral("Wind (knots)"));
        y += line;
        text(8, QStringLiteral("half barb 5, barb 10, pennant 50, circle calm"));
        break;
    }
    return picture;
}

}  // namespace

void TWeatherDlg::LoadLegendPicture()
{
    static const char* const names[] = {"wind.bmp", "temperature.bmp", "precipitation.bmp", "pressure.bmp", "waves.bmp", "current.bmp"};
    const int item = cklItem->currentRow();
    // No current row counts as wind. A picture that cannot be loaded is null and is replaced by
    // the drawn legend.
    const int shown = item >= 1 && item <= 5 ? item : 0;
    const QPixmap picture(QString::fromStdString((ProgramFolder / names[shown]).string()));
    imgHelp->setPixmap(picture.isNull() ? DrawnLegend(shown, imgHelp->size()) : picture);
}

void TWeatherDlg::btnGetStatusClick()
{
    WeatherManager* m = Manager();
    ProgressBar->setValue(0);
    if (!m) return;
    if (m->StatusRequestPending) {
        btnGetStatus->setText(Caption(34, "Get Status"));
        m->CancelStatusRequest();
    } else {
        // One button starts and cancels. Its text changes before the start, so that an event
        // handled during the call can still set it back; a refused start restores it here and
        // shows the manager's error.
        btnGetStatus->setText(Caption(36, "Cancel"));
        if (!m->StartStatusRequest()) {
            btnGetStatus->setText(Caption(34, "Get Status"));
            ShowInfo(QString::fromStdString(m->LastError));
        }
    }
}

void TWeatherDlg::btnGetUpdateClick()
{
    WeatherManager* m = Manager();
    ProgressBar->setValue(0);
    if (!m) return;
    if (m->WeatherRequestPending) {
        btnGetUpdate->setText(Caption(35, "Get Update"));
        m->CancelWeatherRequest();
        ShowInfo(QStringLiteral("Cancelled"));
        return;
    }
    btnGetUpdate->setText(Caption(36, "Cancel"));
    // The chosen days plus half a day: 10 days ask for 252 hours, 1 day for 36.
    m->ToHours = csDays->value() * 24 + 12;
    m->RequestWind = cklItem->Checked(0);
    m->RequestTemperature = cklItem->Checked(1);
    m->RequestPrecipitation = cklItem->Checked(2);
    m->RequestPressure = cklItem->Checked(3);
    m->RequestWave = cklItem->Checked(4);
    ShowInfo(QStringLiteral("Open Comm"));
    // A request can be refused or be over by the time the call returns. In both cases no cancel is
    // possible, so the button goes back and the status text, or else the last error, is shown.
    if (!m->StartWeatherRequest() || !m->WeatherRequestPending) {
        btnGetUpdate->setText(Caption(35, "Get Update"));
        ShowInfo(QString::fromStdString(m->StatusText.empty() ? m->LastError : m->StatusText));
    }
}

// Presets for the largest request: ten days, TimeSteps 6 and the five layers a request can name.
// The closing call refreshes the chart and diagram even if no check mark changed.
void TWeatherDlg::rbMaxClick()
{
    if (WeatherManager* m = Manager()) m->TimeSteps = 6;
    csDays->setValue(10);
    for (int i = 0; i < 5; ++i) cklItem->SetChecked(i, true);
    cklItemClick();
}

// The opposite preset: wind alone for one day with TimeSteps 24.
void TWeatherDlg::rbMinClick()
{
    if (WeatherManager* m = Manager()) m->TimeSteps = 24;
    csDays->setValue(1);
    cklItem->SetChecked(0, true);
    for (int i = 1; i < 5; ++i) cklItem->SetChecked(i, false);
    cklItemClick();
}

void TWeatherDlg::btnEscClick() { hide(); }

// Takes the manager's events by kind: 0 an error, 1 progress with c steps done of b, 2 the
// available model, 4 the subscriptions, 5 an update that has arrived, 6 a weather layer to be
// redrawn. Other kinds are ignored.
void TWeatherDlg::OnWeatherEvent(int kind, int a, int b, int c, const std::string& text)
{
    WeatherManager* m = Manager();
    switch (kind) {
    case 0:
        // The error once, in the source's own words when it gave some.
        btnGetStatus->setText(Caption(34, "Get Status"));
        btnGetUpdate->setText(Caption(35, "Get Update"));
        ShowInfo(QString::fromStdString(text + (m && !m->UpdateErrorText().empty() ? " " + m->UpdateErrorText() : "")));
        break;
    case 1:
        ShowInfo(a == 8 ? QStringLiteral("Model used: ") + QString::fromStdString(WeatherModelDateText)
                        : QString::fromStdString(text));
        // More steps done than there are in total signals an error, and the bar stays where it
        // was.
        if (c > b) {
            ShowInfo(QStringLiteral("ERROR !"));
        } else {
            // A maximum of 0 would turn the Qt bar into a busy indicator, so it is at least 1.
            ProgressBar->setMaximum(std::max(b, 1));
            ProgressBar->setValue(c);
        }
        if (text == "No Subscription") btnGetUpdate->setText(Caption(35, "Get Update"));
        break;
    case 2:
        if (m && m->LastWeatherDate > 0)
            WeatherModelDateText = ToDateTime(m->LastWeatherDate).toString(QStringLiteral("dd MMM yy  hh:mm")).toStdString();
        ShowInfo(QStringLiteral("Model available: ") + QString::fromStdString(WeatherModelDateText));
        break;
    case 4:
        btnGetStatus->setText(Caption(34, "Get Status"));
        lbStatus->clear();
        pnStatus->show();
        if (m)
            for (const WeatherZoneInfo& z : m->Zones)
                lbStatus->addItem(QString::fromStdString(z.Name) + QStringLiteral(" (Expires: ") +
                                  ToDateTime(z.Expiry).date().toString(Qt::ISODate) + QStringLiteral(")"));
        break;
    case 5:
        PlayTone(440, 100);
        btnGetUpdate->setText(Caption(35, "Get Update"));
        // Reads the new interval and layers and returns to the first panel.
        FormShow();
        break;
    case 6:
        // The temperature needs the whole chart drawn again, both while it is shown and just after
        // it was switched; the other layers need the overlay alone.
        if (NeedsChartRedraw || (m && m->IsGroupShown(0x300))) {
            FullRedrawFlag = 1;
            NeedsChartRedraw = 0;
        } else if (Form1) {
            Form1->RepaintChart(TChartRepaint::Overlay);
        }
        break;
    default: break;
    }
}

// Reads the values at the point for the active prediction, then builds the series of the selected
// layer at the same point and asks for a repaint. It must run after the active prediction and the
// slot values are set.
void TWeatherDlg::ShowWeatherDiagram()
{
    WeatherManager* m = Manager();
    GeoPoint point = WeatherDiagramPoint;
    // While the pick toggle is on, the values follow the mouse instead of the chosen point.
    if (Form1 && Form1->WeatherPickToggle) point = Form1->CursorMapPoint;
    const double lat = nrm2deg(point.y), lon = nrm2deg(point.x);
    TWeatherPointValues& v = WeatherPointValues;
    // Cleared first, so that without usable data each value counts as invalid rather than keeping
    // that of the previous point.
    v = {};
    if (m && (m->State == 1 || m->State == 2)) {
        v.WindValid = m->GetComponentsInPoint(0x200, lat, lon, &v.WindU, &v.WindV);
        v.Temperature = m->GetValueInPoint(0x300, lat, lon);
        // A result of 1e9 or more counts as no value, here and in the series below. Waves need
        // both height and direction.
        v.TemperatureValid = v.Temperature < 1e9;
        v.Precipitation = m->GetValueInPoint(0x700, lat, lon);
        v.PrecipitationValid = v.Precipitation < 1e9;
        v.Pressure = m->GetValueInPoint(0x100, lat, lon);
        v.PressureValid = v.Pressure < 1e9;
        v.WaveHeight = m->GetValueInPoint(0x501, lat, lon);
        v.WaveDirection = m->GetValueInPoint(0x502, lat, lon);
        v.WaveValid = v.WaveHeight < 1e9 && v.WaveDirection < 1e9;
        v.CurrentValid = m->GetComponentsInPoint(0x400, lat, lon, &v.CurrentU, &v.CurrentV);
    }

    const int item = SelectedLayer;
    m_Chart->Title.clear();
    if (item >= 0 && item < 6) {
        m_Chart->Title = cklItem->item(item)->text() + QString::fromUtf8(kItems[item].unit);
        if (item < 5) {
            m_Chart->Colour = kItems[item].colour;
            m_Chart->Bars = item == 2;
        }
    }
    m_Chart->Clear();
    // Within one layer the limits only widen, so the scale stays steady while the point moves; a
    // change of layer starts them afresh from the new series.
    const bool reset = diagramReset_ || (Form1 && Form1->WeatherLayerDirty);
    diagramReset_ = false;
    if (m && (m->State == 1 || m->State == 2) && item >= 0 && item < 6 && SlotCount > 0 && Smooth > 0) {
        if (item == 2 && SlotCount == 1) {
            const double value = m->GetPredictionValueInPoint(0x700, 0, lat, lon);
            if (value < 1e9) m_Chart->Points.push_back({StartDate, value});
        } else if (item == 2) {
            // Every six hours; the prediction index counts Smooth-minute steps (not whole hours).
            for (double x = StartDate + 0.5; x < EndDate; x += 0.25) {
                // With Smooth 30 the first bar, 12 hours after the start, has index 0.5 * 1440 /
                // 30 = 24 and the next one 36.
                const int index = static_cast<int>(std::lround((x - StartDate) * 1440.0 / Smooth));
                const double value = m->GetPredictionValueInPoint(0x700, index, lat, lon);
                if (value < 1e9) m_Chart->Points.push_back({x, value});
            }
        } else {
            // Every fifth slot is enough for the line, one point each two and a half hours when
            // slots are half an hour long.
            for (int slot = 0; slot < SlotCount; slot += 5) {
                double value = m->GetPredictionValueInPoint(kItems[item].groupId, slot, lat, lon);
                if (value < 1e9) {
                    // Converts to the units in the title: 283.1 becomes 10 degrees, and a pressure
                    // of 101300 becomes 1013 hPa. The values kept for the point are left as the
                    // manager gave them.
                    if (item == 1) value -= 273.1;
                    if (item == 3) value = value / 100000 * 1000;
                    m_Chart->Points.push_back({StartDate + slot * SlotLength, value});
                }
            }
        }
    }
    if (!m_Chart->Points.empty()) {
        const double hi = m_Chart->MaxValue(), lo = m_Chart->MinValue();
        if (hi > m_Chart->AxisMax || reset) m_Chart->AxisMax = hi;
        if (lo < m_Chart->AxisMin || reset) m_Chart->AxisMin = lo;
        // The limit is 0 until a series sets it, and a pressure would not lower it; from 0 the
        // curve would be squeezed flat at the top.
        if (item == 3 && m_Chart->AxisMin == 0) m_Chart->AxisMin = 1000;
    }
    m_Chart->ShowMark = m && (m->State == 1 || m->State == 2);
    m_Chart->MarkAt = ShownTime;
    m_Chart->update();
    if (Form1) {
        // Cleared after the limits have used it, so the next call for the same layer keeps its
        // scale.
        Form1->WeatherLayerDirty = 0;
        Form1->RepaintChart(TChartRepaint::Dynamic);
    }
}

// For callers that do not hold the dialog; it does nothing while none exists.
void ShowWeatherDiagram()
{
    if (WeatherDlg) WeatherDlg->ShowWeatherDiagram();
}
