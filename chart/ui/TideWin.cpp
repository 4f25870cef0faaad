// The tide window.
#include "chart/ui/TideWin.h"

#include <QCursor>
#include <QDateEdit>
#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QShowEvent>
#include <QTimeZone>
#include <QSlider>

#include <cmath>

#include "chart/TidePorts.h"
#include "core/Language.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "platform/os/TextCodec.h"

// Shows one port's tide for a chosen day: the curve, the day's extremes and a read-out of time and
// height. ShowPort is the way in. It shows the window, which sets the date to today, then hands
// the port to the curve and calculates. Later date changes, typed or stepped with the buttons,
// reach CalculateDay through the date field's signal, and mouse actions on the curve overwrite the
// read-out. Hiding the window releases the port, so CalculateDay does nothing until ShowPort
// supplies one again.
TTideWin* TideWin = nullptr;

namespace {

constexpr size_t kTideTitleSlot = 29;  // the language's word after the port name ("tide")

QLabel* Panel(QWidget* parent, const char* name, QRect g)
{
    QLabel* panel = MakeLabel(QString(), parent, name, g);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    return panel;
}

QPushButton* Button(const char* caption, QWidget* parent, const char* name, QRect g)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(name);
    b->setGeometry(g);
    return b;
}

// Hours to take from UTC for port time at an instant: the station's own zone with its summer
// time as the system's zone database has it, else the fixed offset of the tide data.
bool PortOffsetAt(const ITidesPort& port, std::time_t at, double* hours)
{
    // A missing, failed or unknown zone name falls through to the fixed offset; the result is
    // false only when that fails too. The sign is the reverse of Qt's: a zone two hours ahead of
    // UTC has offsetFromUtc 7200 and gives -2.0.
    std::string zone;
    if (SUCCEEDED(port.get_TimeZone(&zone)) && !zone.empty()) {
        const QTimeZone tz(QByteArray::fromStdString(zone));
        if (tz.isValid()) {
            *hours = -tz.offsetFromUtc(QDateTime::fromSecsSinceEpoch(at, QTimeZone::utc())) / 3600.0;
            return true;
        }
    }
    return SUCCEEDED(port.GetHourOffset(hours));
}

// The index counts half hours from the start of the day: 25 is 750 minutes and prints as 12:30.
QString StepText(int32_t index, double height)
{
    const int minutes = index * 30;
    return QString::asprintf("%02d:%02d %.2f m.", minutes / 60, minutes % 60, height);
}

}  // namespace

TTideWin::TTideWin(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint)
{
    setObjectName("TideWin");
    setWindowTitle("Tide");
    setFixedSize(563, 247);

    m_trbMaxScale = new QSlider(Qt::Vertical, this);
    m_trbMaxScale->setObjectName("m_trbMaxScale");
    m_trbMaxScale->setGeometry(4, 8, 22, 231);
    m_trbMaxScale->setRange(0, 10);
    m_trbMaxScale->setInvertedAppearance(true);  // 0 (the highest fixed scale) at the top
    m_trbMaxScale->setTickPosition(QSlider::TicksRight);
    m_trbMaxScale->setValue(10);
    m_axTide = new TTidesWindow(this);
    m_axTide->setObjectName("m_axTide");
    m_axTide->setGeometry(30, 8, 362, 231);

    // The right-hand column is 563 - 400 - 8 = 155 pixels wide, which leaves an 8 pixel margin at
    // the window's edge.
    const int x = 400, w = 563 - x - 8;
    m_lblMaxTide = MakeLabel("Max.", this, "m_lblMaxTide", QRect(x, 10, 40, 18));
    m_pnlMaxTide = Panel(this, "m_pnlMaxTide", QRect(x + 40, 8, w - 40, 22));
    m_lblMinTide = MakeLabel("Min.", this, "m_lblMinTide", QRect(x, 36, 40, 18));
    m_pnlMinTide = Panel(this, "m_pnlMinTide", QRect(x + 40, 34, w - 40, 22));
    m_lblTime = MakeLabel("Time", this, "m_lblTime", QRect(x, 62, 40, 18));
    m_pnlCurTime = Panel(this, "m_pnlCurTime", QRect(x + 40, 60, w - 40, 22));
    m_lblTide = MakeLabel("Tide", this, "m_lblTide", QRect(x, 88, 40, 18));
    m_pnlCurTide = Panel(this, "m_pnlCurTide", QRect(x + 40, 86, w - 40, 22));
    m_lblDate = MakeLabel("Date", this, "m_lblDate", QRect(x, 114, w, 18));
    m_btnPrevDate = Button("<", this, "m_btnPrevDate", QRect(x, 134, 22, 24));
    m_dtpDate = new QDateEdit(this);
    m_dtpDate->setObjectName("m_dtpDate");
    m_dtpDate->setGeometry(x + 24, 134, w - 48, 24);
    m_dtpDate->setDisplayFormat("dd.MM.yyyy");
    m_dtpDate->setCalendarPopup(true);
    m_btnNextDate = Button(">", this, "m_btnNextDate", QRect(x + w - 22, 134, 22, 24));
    m_lblVerticalScale = MakeLabel("Vertical scale", this, "m_lblVerticalScale", QRect(x, 168, w - 50, 18));
    m_pnlScale = Panel(this, "m_pnlScale", QRect(x + w - 48, 166, 48, 22));
    m_pnlScale->setText("Auto");
    m_btnClose = Button("Close", this, "m_btnClose", QRect(x + w - 90, 213, 90, 26));

    // Connected only after the slider has its starting value, because its handler writes to
    // m_pnlScale, which is created later than the slider. For the same reason the panel's first
    // "Auto" is set by hand above.
    connect(m_trbMaxScale, &QSlider::valueChanged, this, [this] { m_trbMaxScaleChange(); });
    connect(m_dtpDate, &QDateEdit::dateChanged, this, [this] { m_dtpDateChange(); });
    connect(m_btnPrevDate, &QPushButton::clicked, this, [this] { m_btnPrevDateClick(); });
    connect(m_btnNextDate, &QPushButton::clicked, this, [this] { m_btnNextDateClick(); });
    connect(m_btnClose, &QPushButton::clicked, this, [this] { m_btnCloseClick(); });
    connect(m_axTide, &TTidesWindow::MouseAction, this,
            [this](double height, double hours) { m_axTideMouseAction(height, hours); });

    // The first window built takes the global pointer, and the destructor clears it only if it
    // still points to that window.
    if (!TideWin) TideWin = this;
    RegisterForm(this);
}

TTideWin::~TTideWin()
{
    if (TideWin == this) TideWin = nullptr;
}

void TTideWin::ShowPort(std::shared_ptr<ITidesPort> port)
{
    if (!port) return;
    // With no port held, the date change that show() may cause finds nothing to calculate, so the
    // old port is not worked through for the new date.
    port_.reset();
    show();
    raise();
    port_ = std::move(port);
    m_axTide->SetPortA(port_);
    // If the name can't be read, the window keeps the title it had.
    std::string name;
    if (SUCCEEDED(port_->get_PortName(&name)))
        setWindowTitle(QString::fromStdString(Cp1252ToUtf8(" " + name + "  " + NoticeTexts[kTideTitleSlot])));
    // Called directly because the date field sends no signal when it already holds today's date.
    // If the window was already open, show() raises no show event and the chosen date stays.
    CalculateDay();
}

void TTideWin::CalculateDay()
{
    if (!port_) return;
    const QDate d = m_dtpDate->date();
    const TideDate date{d.year(), d.month(), d.day()};
    // The day runs from the port's midnight by the clock it keeps on that day.
    double dayOffset = 0;
    // Noon is past the usual night-time clock changes, so a day on which summer time begins is
    // calculated with the new offset throughout. If no offset is found, the port keeps the one it
    // has.
    const std::time_t noon = QDateTime(d, QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch();
    if (PortOffsetAt(*port_, noon, &dayOffset)) port_->SetHourOffset(dayOffset);
    // The curve and the port are calculated separately; if either fails, the panels keep their
    // earlier text.
    if (!m_axTide->Calculate(date, kTideStepHours)) return;
    if (FAILED(port_->CalculateDay(kTideStepHours, date))) return;
    double high = 0, low = 0;
    int32_t highAt = 0, lowAt = 0;
    if (SUCCEEDED(port_->GetHighest(&high, &highAt))) m_pnlMaxTide->setText(StepText(highAt, high));
    if (SUCCEEDED(port_->GetLowest(&low, &lowAt))) m_pnlMinTide->setText(StepText(lowAt, low));
    // The current half hour at the port: the next step, so the read-out never lags the clock.
    const std::time_t now = Clock();
    // The offset is taken afresh for the present moment, since the chosen day may lie on the other
    // side of a summer-time change.
    double offset = 0;
    TPortClock clock;
    double height = 0;
    if (PortOffsetAt(*port_, now, &offset) && PortClockAt(now, offset, &clock) &&
        SUCCEEDED(port_->GetHeight(TideStepNext(clock.minuteOfDay), &height))) {
        m_pnlCurTide->setText(QString::asprintf("%.2f m.", height));
        m_pnlCurTime->setText(QString::asprintf("%02d:%02d", clock.minuteOfDay / 60, clock.minuteOfDay % 60));
    }
    m_axTide->update();
}

void TTideWin::FormShow()
{
    // Saved before activation moves the pointer onto Close, so that FormHide can put it back.
    savedPointer_ = QCursor::pos();
    pointerSaved_ = true;
    m_trbMaxScale->setFocus();
    // Today by the system's clock and its own zone and summer-time rules.
    const std::time_t now = Clock();
    std::tm tm{};
    if (localtime_r(&now, &tm)) m_dtpDate->setDate(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

void TTideWin::FormActivate()
{
    // The pointer onto Close, so one click ends the look at the tide.
    QCursor::setPos(m_btnClose->mapToGlobal(m_btnClose->rect().center()));
}

void TTideWin::FormHide()
{
    if (pointerSaved_) QCursor::setPos(savedPointer_);
    pointerSaved_ = false;
    // The port is dropped here and in the curve before OnHidden runs, so the callback finds the
    // window already without one.
    port_.reset();
    m_axTide->SetPortA(nullptr);
    if (OnHidden) OnHidden();
}

void TTideWin::m_trbMaxScaleChange()
{
    // The slider runs backwards: 10 gives 0 metres, which stands for automatic scaling, 3 gives 7
    // m and 0 gives 10 m.
    const int metres = 10 - m_trbMaxScale->value();
    m_axTide->SetScale(0, metres);
    m_axTide->update();
    m_pnlScale->setText(metres == 0 ? QStringLiteral("Auto") : QString::asprintf("%d m", metres));
}

void TTideWin::m_btnCloseClick() { hide(); }

void TTideWin::m_dtpDateChange() { CalculateDay(); }

void TTideWin::m_btnNextDateClick()
{
    m_dtpDate->setDate(m_dtpDate->date().addDays(1));  // runs CalculateDay through the change
}

void TTideWin::m_btnPrevDateClick() { m_dtpDate->setDate(m_dtpDate->date().addDays(-1)); }

void TTideWin::m_axTideMouseAction(double height, double hours)
{
    // Tested before rounding, as lround has no defined result for NaN or infinity.
    if (!std::isfinite(height) || !std::isfinite(hours) || hours < 0 || hours > 24) return;
    // The remainder turns the end of the day into 00:00: 24 hours is 1440 minutes and becomes 0,
    // while 13.25 hours is 795 and shows 13:15.
    const int minutes = static_cast<int>(std::lround(hours * 60)) % 1440;
    m_pnlCurTide->setText(QString::asprintf("%.2f m.", height));
    m_pnlCurTime->setText(QString::asprintf("%02d:%02d", minutes / 60, minutes % 60));
}

void TTideWin::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window;
    // acting on them would reset the chosen date to today.
    if (!event->spontaneous()) FormShow();
}

void TTideWin::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window must keep its port and leave the pointer alone, so only a hide made by
    // the program counts.
    if (!event->spontaneous()) FormHide();
}

bool TTideWin::event(QEvent* event)
{
    // This runs at each activation, not just the first, so returning to the window moves the
    // pointer again. The event still goes on to QWidget, which dispatches the show and hide
    // handlers.
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(event);
}
