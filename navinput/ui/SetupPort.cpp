/*
 * Edits the serial port and TCP input settings and doubles as a live line monitor. Showing it
 * closes the ports, tries each one, fills the controls from SetupImage.Params and opens the first
 * port for monitoring; hiding it collects the ticks, reopens the ports in use and writes the
 * settings file. Speeds, TCP data and the RTE option go into the settings while they are edited,
 * whereas the COM port ticks and the transmit mask wait for FormHide. Monitored lines arrive
 * through MonitorLineHook, which calls Update on the global dialog. Signal blockers separate the
 * program's own changes to the controls from the user's.
 */
#include "navinput/ui/SetupPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/ProgramClock.h"
#include "core/SaveSetup.h"
#include "core/SetupImage.h"
#include "core/SetupIni.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Splash.h"
#include "navinput/ComPorts.h"
#include "navinput/NmeaOutput.h"
#include "navinput/NmeaParser.h"
#include "navinput/PortMonitor.h"
#include "navinput/ui/TcpInputClient.h"
#include "platform/os/Clock.h"
#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"

TSetupPort* SetupPort = nullptr;

namespace {

// Row of the TCP entry in both port lists. PortItems puts it right after the COM ports, so this
// must stay equal to kComPortCount.
constexpr int kTcpItem = 12;
// Row of "alarm" in cmbBaud. The combo's row number itself is stored as the speed code, so the
// order of its entries belongs to the saved settings.
constexpr int kAlarmCode = 3;
// Marks that no port drives the alarm relay; it lies outside the zero-based COM port indexes.
constexpr int kNoAlarmPort = 255;

// Fills both the tick list and the test combo, so one row number means the same port in each.
QStringList PortItems()
{
    QStringList items;
    for (int i = 1; i <= kComPortCount; ++i) items << QStringLiteral("COM%1").arg(i);
    items << QStringLiteral("TCP/IP");
    return items;
}

// A line from a port is outside text: shown as plain text, control bytes as dots.
QString LineText(const char* line, size_t size)
{
    // strnlen stops at the buffer's end, so a line that fills the buffer without a terminating
    // zero is still read within bounds.
    std::string bytes(line, strnlen(line, size));
    // The cast matters: where char is signed, accented Cp1252 letters are negative and would all
    // be taken for control bytes. A tab (0x09) becomes a dot, while 0xE9 is kept and converted.
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}

// Goes through the global instead of a stored pointer, so a line that arrives with no dialog alive
// is ignored.
void MonitorLineReadyHook()
{
    if (SetupPort) SetupPort->Update();
}

// A click anywhere on a port's row ticks or unticks it, not only a click on the little box: a click
// on the name that only selected the row looked like a click that did nothing.
class TRowClickToggles : public QObject {
public:
    // The list owns the filter, so both go together. It sits on the viewport because an item view
    // receives its mouse events there, not on the list widget itself.
    explicit TRowClickToggles(QListWidget* list) : QObject(list), list_(list) { list->viewport()->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Qt reports the second press of a quick pair as a double click. Handling it like a press
        // makes two fast clicks toggle twice, so the row ends as it began.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        QListWidgetItem* item = list_->itemAt(mouse->position().toPoint());
        // A click below the last row hits no item and is left to the list.
        if (!item) return false;
        // The view's own handling would toggle a click on the box a second time.
        if (type == QEvent::MouseButtonRelease || !(item->flags() & Qt::ItemIsEnabled)) return true;
        list_->setCurrentItem(item);
        // For cklPorts this sends itemChanged and so runs cklPortsClick, just as a tick made with
        // the keyboard does.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }

private:
    QListWidget* list_;
};

// What still arrives while the dialog is open: only the COM port under test is read, and the TCP
// input goes on exactly while its box is ticked.
QString NoInputText(int monitorPort, bool tcpInUse)
{
    QString text = monitorPort >= 0 && monitorPort < kComPortCount
                       ? QStringLiteral("While this window is open the serial ports are closed, except COM%1 under test.")
                             .arg(monitorPort + 1)
                       : QStringLiteral("While this window is open all serial ports are closed.");
    text += tcpInUse ? QStringLiteral(" TCP/IP input goes on.") : QStringLiteral(" TCP/IP input is off.");
    return text;
}

}  // namespace

TSetupPort::TSetupPort(QWidget* parent, TTcpInputClient* tcpClient)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      tcpClient_(tcpClient)
{
    setObjectName("SetupPort");
    setWindowTitle("Setup Ports");
    QFont f = font();
    f.setBold(true);
    f.setPointSize(8);
    setFont(f);
    // Our fonts are wider than the designed ones: the client is taller than the designed 447 x 463,
    // so the thirteen ports and the fifteen monitor lines all show.
    setFixedSize(447, 532);

    Panel1 = new TPanel(this, "Panel1", QRect(0, 0, 447, 244));
    Panel2 = new TPanel(this, "Panel2", QRect(0, 244, 447, 288));
    Panel2->SetBevelLowered();

    cklPorts = new TCheckListBox(Panel1, "cklPorts", QRect(8, 8, 92, 228), PortItems());
    txUse = MakeLabel("<-- Use", Panel1, "txUse", QRect(104, 10, 68, 16));
    cklXmit = new TCheckListBox(Panel1, "cklXmit", QRect(176, 8, 70, 78), {"APB", "RMB", "RMC", "RTE"});
    txTransmit = MakeLabel("<-- Transmit", Panel1, "txTransmit", QRect(250, 10, 100, 16));
    ckAutoRTE = new QCheckBox("Auto RTE route", Panel1);
    ckAutoRTE->setObjectName("ckAutoRTE");
    ckAutoRTE->setGeometry(176, 92, 172, 20);
    SetHint(ckAutoRTE, "Load and run route from RTE/WPS input");

    btnClear = new QPushButton("Clear", Panel1);
    btnClear->setObjectName("btnClear");
    btnClear->setGeometry(356, 8, 82, 25);
    Button1 = new QPushButton("OK", Panel1);
    Button1->setObjectName("Button1");
    Button1->setGeometry(356, 40, 82, 25);
    SetHint(Button1, "Assign ports to Marivo");

    GroupBox1 = new QGroupBox("TCP / IP", Panel1);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(176, 114, 262, 50);
    Label2 = MakeLabel("adr.", GroupBox1, "Label2", QRect(8, 22, 30, 18));
    edTcpAdr = new QLineEdit(GroupBox1);
    edTcpAdr->setObjectName("edTcpAdr");
    edTcpAdr->setGeometry(38, 20, 120, 22);
    edTcpAdr->setMaxLength(64);
    Label1 = MakeLabel("port", GroupBox1, "Label1", QRect(166, 22, 32, 18));
    edTcpPort = new QLineEdit(GroupBox1);
    edTcpPort->setObjectName("edTcpPort");
    edTcpPort->setGeometry(198, 20, 56, 22);
    edTcpPort->setMaxLength(12);

    grTest = new QGroupBox("Test", Panel1);
    grTest->setObjectName("grTest");
    grTest->setGeometry(176, 168, 262, 70);
    SetHint(grTest, "Test parameters");
    txPort = MakeLabel("Port             Bps/baud ", grTest, "txPort", QRect(8, 18, 170, 16));
    cmbPort = new QComboBox(grTest);
    cmbPort->setObjectName("cmbPort");
    cmbPort->setGeometry(8, 38, 84, 24);
    cmbPort->addItems(PortItems());
    cmbPort->setMaxVisibleItems(13);
    cmbBaud = new QComboBox(grTest);
    cmbBaud->setObjectName("cmbBaud");
    cmbBaud->setGeometry(96, 38, 72, 24);
    // The positions are the stored speed codes 0 to 4, with "alarm" at kAlarmCode. New speeds can
    // only go at the end, or settings already saved would change their meaning.
    cmbBaud->addItems({"4800", "9600", "38400", "alarm", "19200"});
    ckSave = new QCheckBox("Save to file", grTest);
    ckSave->setObjectName("ckSave");
    ckSave->setGeometry(172, 40, 88, 20);

    QFont lineFont(QStringLiteral("DejaVu Sans Mono"));
    lineFont.setPointSize(7);
    // kMonitorRowCount must not exceed the fifteen places of Tx. Rows are 16 pixels apart: the
    // fifteenth starts at 8 + 16 * 14 = 232 and ends at 248, above the notice at 254.
    for (int i = 0; i < kMonitorRowCount; ++i) {
        const std::string name = "Tx" + std::to_string(i + 1);
        Tx[i] = MakeLabel(QString(), Panel2, name.c_str(), QRect(8, 8 + 16 * i, 431, 16));
        Tx[i]->setFont(lineFont);
    }
    txNoInput = MakeLabel(NoInputText(0, false), Panel2, "txNoInput", QRect(8, 254, 431, 28));
    txNoInput->setWordWrap(true);
    txNoInput->setStyleSheet(QStringLiteral("color: #a00000"));

    // Held as a function object, so the file choice can be replaced without touching ckSaveClick.
    SaveDialog = [](QWidget* owner, const QString& folder) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("Save to file"), folder,
                                            QStringLiteral("Text files (*.txt);;All files (*)"));
    };

    // activated is sent for a choice by the user, not for setCurrentIndex. Code that sets the
    // combos itself must therefore call the handlers, as FormShow does with cmbPortChange.
    connect(cmbPort, &QComboBox::activated, this, [this] { cmbPortChange(); });
    connect(cmbBaud, &QComboBox::activated, this, [this] { cmbBaudChange(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ckSave, &QCheckBox::toggled, this, [this] { ckSaveClick(); });
    connect(ckAutoRTE, &QCheckBox::toggled, this, [this] { ckAutoRTEClick(); });
    connect(edTcpAdr, &QLineEdit::textEdited, this, [this] { edTcpAdrChange(); });
    connect(edTcpPort, &QLineEdit::textEdited, this, [this] { edTcpPortChange(); });
    connect(cklPorts, &QListWidget::itemChanged, this, [this] { cklPortsClick(); });
    new TRowClickToggles(cklPorts);
    new TRowClickToggles(cklXmit);

    MonitorPort = -1;
    // From here on, monitored lines can reach Update, so the row labels have to exist already.
    MonitorLineHook = &MonitorLineReadyHook;
    if (!SetupPort) SetupPort = this;
    RegisterForm(this);
}

TSetupPort::~TSetupPort()
{
    // A program ending with the dialog open still closes the capture and stops the monitor.
    MonitorFile.Close();
    MonitorPort = -1;
    // Another instance may hold the global; its hook must then stay in place.
    if (SetupPort == this) {
        SetupPort = nullptr;
        MonitorLineHook = nullptr;
    }
}

// The dialog stands out in the colour of an active window's caption.
void TSetupPort::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
}

void TSetupPort::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window, and must not probe the ports again. shown_ keeps FormShow and FormHide strictly in
    // turn.
    if (!event->spontaneous() && !shown_) FormShow();
}

void TSetupPort::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous() && shown_) FormHide();
}

// Prepares the dialog in a fixed order: release the ports, probe them, settle the lost ones, fill
// the controls, then start the monitor. The probing needs all ports closed, as a port this program
// still held could not be judged by a fresh open.
void TSetupPort::FormShow()
{
    shown_ = true;
    CloseComPorts();
    // Which ports can be opened at all.
    {
        // Changing an item's flags sends itemChanged. Unblocked, cklPortsClick would write the TCP
        // box's old state into the settings before the box has been filled from them.
        const QSignalBlocker block(cklPorts);
        for (int i = 0; i < kComPortCount; ++i) {
            QListWidgetItem* item = cklPorts->item(i);
            const bool opened = OpenComPort(i);
            item->setFlags(opened ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        }
        cklPorts->item(kTcpItem)->setFlags(cklPorts->item(kTcpItem)->flags() | Qt::ItemIsEnabled);
    }
    // The ports opened by the probe are released again; cmbPortChange at the end opens the one to
    // be monitored.
    CloseComPorts();
    cmbPort->setCurrentIndex(0);

    // After a failed open, each port in use whose usable mark is cleared is reported once, and the
    // mark is set again. Without such a failure, unusable ports are silently taken out of use
    // instead.
    if (PortOpenFailed) {
        PortOpenFailed = 0;
        for (int i = 0; i < kComPortCount; ++i) {
            if (PortUsable[i] != 0 || SetupImage.Params.PortActive[i] == 0) continue;
            PortUsable[i] = 1;
            // The splash window is removed before the message box opens. The pointer is cleared
            // with it, so the next lost port in this loop does not delete it twice.
            if (frmSplash) {
                delete frmSplash;
                frmSplash = nullptr;
            }
            char text[32];
            std::snprintf(text, sizeof text, "Port COM%d lost.", i + 1);
            ShowMessageBox(text, "Communication", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST);
        }
    } else {
        for (int i = 0; i < kComPortCount; ++i)
            if (PortUsable[i] == 0) SetupImage.Params.PortActive[i] = 0;
    }

    const TSetupParams& p = SetupImage.Params;
    {
        // Putting the settings into the edits changes nothing: the TCP input goes on.
        const QSignalBlocker blockAdr(edTcpAdr), blockPort(edTcpPort);
        // The host array may be full with no terminating zero, hence the bounded length.
        edTcpAdr->setText(QString::fromStdString(Cp1252ToUtf8(std::string(p.TcpHost, strnlen(p.TcpHost, sizeof p.TcpHost)))));
        edTcpPort->setText(QString::number(p.TcpPort));
        edTcpPort->setStyleSheet(QString());
    }
    {
        const QSignalBlocker block(cklPorts);
        // Still blocked: each SetChecked could otherwise run cklPortsClick, which would store the
        // TCP box before the next line has set it.
        for (int i = 0; i < kComPortCount; ++i) cklPorts->SetChecked(i, p.PortActive[i] != 0);
        cklPorts->SetChecked(kTcpItem, p.TcpActive != 0);
    }
    // Bit numbers follow the rows of cklXmit: APB is bit 0, RMB 1, RMC 2 and RTE 3. A mask of 5
    // thus ticks APB and RMC. FormHide packs the rows the same way.
    for (int bit = 0; bit < 4; ++bit) cklXmit->SetChecked(bit, (p.TransmitMask >> bit) & 1u);
    {
        const QSignalBlocker block(ckAutoRTE);
        ckAutoRTE->setChecked(p.AutoRte != 0);
    }
    // Opens the first COM port for the monitor and brings speed, rows and notice into line. By way
    // of btnClearClick it also unticks the ports the probe has disabled, so FormHide will store
    // them as not in use.
    cmbPortChange();
}

void TSetupPort::ShowSpeedCode()
{
    // The clamp keeps the index legal when no port is monitored: -1 reads the first port's code.
    const int code = MonitorPort == kTcpItem ? SetupImage.Params.TcpBaud
                                             : SetupImage.Params.PortBaud[std::clamp(MonitorPort, 0, kComPortCount - 1)];
    // A stored code with no matching entry leaves the combo blank instead of showing a wrong
    // speed. Setting the index does not send activated, so nothing is written back.
    cmbBaud->setCurrentIndex(code >= 0 && code < cmbBaud->count() ? code : -1);
}

void TSetupPort::ShowNoInputNotice()
{
    txNoInput->setText(NoInputText(MonitorPort, cklPorts->Checked(kTcpItem)));
}

void TSetupPort::cmbPortChange()
{
    // MonitorPort is set first because all the steps below read it. An empty choice (-1) becomes
    // COM1.
    MonitorPort = std::clamp(cmbPort->currentIndex(), 0, kTcpItem);
    ShowSpeedCode();
    OpenMonitorPort();
    ShowNoInputNotice();
    // A running capture gets a fresh header, so the lines that follow in the file can be told from
    // those of the previous port.
    if (MonitorFile.IsOpen()) WriteMonitorHeader();
}

void TSetupPort::OpenMonitorPort()
{
    // Closing comes first, so also a port already under test is reopened after cmbBaudChange has
    // stored a new code for it. The rows are cleared at the end, as their lines belong to the
    // earlier port or speed.
    CloseComPorts();
    // The TCP entry opens no COM port: the monitor then shows the TCP input.
    if (MonitorPort >= 0 && MonitorPort < kComPortCount) OpenComPort(MonitorPort);
    btnClearClick();
}

void TSetupPort::cmbBaudChange()
{
    const int code = cmbBaud->currentIndex();
    if (code < 0) return;
    if (MonitorPort == kTcpItem) {
        // The TCP input has no break line: "alarm" would name no COM port for the relay.
        if (code == kAlarmCode) {
            // Puts the combo back to the stored speed, so the refused choice does not stay
            // visible.
            ShowSpeedCode();
            return;
        }
        SetupImage.Params.TcpBaud = static_cast<uint8_t>(code);
    } else if (MonitorPort >= 0 && MonitorPort < kComPortCount) {
        SetupImage.Params.PortBaud[MonitorPort] = static_cast<uint8_t>(code);
        // AlarmPort follows the codes. Choosing "alarm" for COM3 stores 2; choosing 4800 for COM3
        // afterwards finds 2 there and stores 255, so no port is left as the alarm port. Changing
        // the speed of another port leaves it alone.
        if (code == kAlarmCode) SetupImage.Params.AlarmPort = static_cast<uint8_t>(MonitorPort);
        else if (SetupImage.Params.AlarmPort == MonitorPort) SetupImage.Params.AlarmPort = kNoAlarmPort;
    } else {
        return;
    }
    OpenMonitorPort();
}

void TSetupPort::Update()
{
    MonitorLineReady = 0;
    const size_t length = strnlen(MonitorLine, sizeof MonitorLine);
    // A view into the shared line buffer, not a copy, so it is used up before this method returns.
    const std::string_view line(MonitorLine, length);
    // TakeMonitorLine chooses the row, which must lie within the fifteen labels.
    const int row = TakeMonitorLine(line);
    Tx[row]->setText(LineText(MonitorLine, sizeof MonitorLine));
    // The file gets the bytes as received; the dots put in for control bytes are for the display
    // alone.
    if (MonitorFile.IsOpen()) MonitorFile.WriteLine(line);
}

// Empties the display and resets the monitor's state along with it, so line collection starts
// anew. It serves the Clear button and every change of port or speed. ClearMonitorHeaders goes
// with clearing the labels, keeping the row bookkeeping and the visible rows in step.
void TSetupPort::btnClearClick()
{
    for (QLabel* label : Tx) label->clear();
    MonitorCaptureActive = 0;
    MonitorLineReady = 0;
    {
        const QSignalBlocker block(cklPorts);
        // Ports that could not be opened lose their tick here. The blocker keeps this from running
        // cklPortsClick, which would open or close the TCP input.
        for (int i = 0; i < kComPortCount; ++i)
            if (!(cklPorts->item(i)->flags() & Qt::ItemIsEnabled)) cklPorts->SetChecked(i, false);
    }
    ClearMonitorHeaders();
}

void TSetupPort::ckSaveClick()
{
    if (!ckSave->isChecked()) {
        MonitorFile.Close();
        return;
    }
    const QString folder = QString::fromStdString(DataFolder.string());
    const QString chosen = SaveDialog ? SaveDialog(this, folder) : QString();
    // A cancelled dialog, a missing SaveDialog and a file that cannot be created all end the same
    // way: the box is unticked below and nothing is captured.
    if (!chosen.isEmpty() && MonitorFile.Create(std::filesystem::path(chosen.toStdString()))) {
        WriteMonitorHeader();
        return;
    }
    // Without the blocker, unticking would call this handler again.
    const QSignalBlocker block(ckSave);
    ckSave->setChecked(false);
}

void TSetupPort::WriteMonitorHeader()
{
    const std::tm local = CurrentClock().LocalTimeOf(CurrentClock().Now());
    WriteMonitorFileHeader(MonitorFile, InstallationNumber, MonitorPort, local);
}

// Takes the TCP input out of use when its address or port is edited, so no connection goes on to a
// half-typed address. The user has to tick the box again to connect.
void TSetupPort::UncheckTcpInput()
{
    if (tcpClient_) tcpClient_->Close();
    {
        const QSignalBlocker block(cklPorts);
        cklPorts->SetChecked(kTcpItem, false);
    }
    // Not only closed: the housekeeping tick would connect it again while it is in use.
    SetupImage.Params.TcpActive = 0;
    // Comes after the box is cleared, because the notice reads the box and not the setting.
    ShowNoInputNotice();
}

void TSetupPort::edTcpAdrChange()
{
    UncheckTcpInput();
    char* host = SetupImage.Params.TcpHost;
    const std::string text = Utf8ToCp1252(edTcpAdr->text().toStdString());
    // The field is zeroed first and at most its size less one is copied. A longer address is cut,
    // and a terminating zero remains, which the plain conversion of host below relies on.
    std::memset(host, 0, sizeof SetupImage.Params.TcpHost);
    std::memcpy(host, text.data(), std::min(text.size(), sizeof SetupImage.Params.TcpHost - 1));
    if (tcpClient_) tcpClient_->SetAddress(QString::fromStdString(Cp1252ToUtf8(host)), SetupImage.Params.TcpPort);
}

void TSetupPort::edTcpPortChange()
{
    UncheckTcpInput();
    // The leading number; a port outside 1..65535 is no port (0), and the edit says so in red.
    const std::string text = edTcpPort->text().toStdString();
    long value = 0;
    size_t i = 0;
    // Reading stops at the first character that is not a digit, and as soon as the value passes
    // 65535, so a long row of digits cannot overflow. "80abc" gives 80; "99999999" stops at 99999
    // and counts as invalid.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value <= 65535) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    const bool valid = value >= 1 && value <= 65535;
    SetupImage.Params.TcpPort = valid ? static_cast<int32_t>(value) : 0;
    // An empty edit also means port 0, but is not marked red, as nothing wrong has been typed.
    edTcpPort->setStyleSheet(valid || text.empty() ? QString() : QStringLiteral("color: red"));
    if (tcpClient_)
        tcpClient_->SetAddress(QString::fromStdString(Cp1252ToUtf8(
                                   std::string(SetupImage.Params.TcpHost,
                                               strnlen(SetupImage.Params.TcpHost, sizeof SetupImage.Params.TcpHost)))),
                               SetupImage.Params.TcpPort);
}

// Runs for a change in any row, so ticking a COM port repeats the Open or Close for the current
// TCP state. The COM ticks themselves are not stored here; FormHide collects them.
void TSetupPort::cklPortsClick()
{
    // The TCP input follows its box at once, and stays so: the housekeeping tick reconnects only an
    // input in use.
    const bool tcp = cklPorts->Checked(kTcpItem);
    SetupImage.Params.TcpActive = tcp ? 1 : 0;
    ShowNoInputNotice();
    if (!tcpClient_) return;
    if (tcp) tcpClient_->Open();
    else tcpClient_->Close();
}

void TSetupPort::ckAutoRTEClick() { SetupImage.Params.AutoRte = ckAutoRTE->isChecked() ? 1 : 0; }

void TSetupPort::Button1Click()
{
    SaveSetup(false);
    // Hiding leads through hideEvent to FormHide, which stores the ticks, reopens the ports and
    // writes the settings file.
    hide();
}

// Ends the test and returns the ports to normal work. The ticks are stored first because the
// reopening loop goes by PortActive, not by the boxes.
void TSetupPort::FormHide()
{
    shown_ = false;
    TSetupParams& p = SetupImage.Params;
    for (int i = 0; i < kComPortCount; ++i) p.PortActive[i] = cklPorts->Checked(i) ? 1 : 0;
    p.TcpActive = cklPorts->Checked(kTcpItem) ? 1 : 0;
    uint32_t mask = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (cklXmit->Checked(bit)) mask |= 1u << bit;
    p.TransmitMask = mask;
    // Also closes the port under test, which may not be ticked for use.
    CloseComPorts();
    for (int i = 0; i < kComPortCount; ++i)
        if (p.PortActive[i]) OpenComPort(i);
    MonitorFile.Close();
    {
        // The file is already closed, so unticking the box need not run ckSaveClick.
        const QSignalBlocker block(ckSave);
        ckSave->setChecked(false);
    }
    MonitorPort = -1;
    MonitorCaptureActive = 0;
    // Written last, when the ticks and the mask are in the settings.
    WriteSetupIni();
}
