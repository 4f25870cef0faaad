// The port setup dialog against pseudo-terminals: the live monitor, the ports it closes and opens
// again, the speeds and the alarm port, the TCP address and the capture file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/EventLoopWait.h"
#include "navinput/ComPorts.h"
#include "navinput/NmeaOutput.h"
#include "navinput/NmeaParser.h"
#include "navinput/PortMonitor.h"
#include "navinput/tests/NmeaTestSupport.h"
#include "navinput/ui/SetupPort.h"
#include "navinput/ui/TcpInputClient.h"
#include "platform/os/MessageBox.h"
#include "platform/os/testing/PseudoTerminal.h"

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "navinput-ui-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SetupPortTest : public NavInputTest {
protected:
    void SetUp() override
    {
        NavInputTest::SetUp();
        App();
        folder = std::filesystem::temp_directory_path() / ("marivo-setupport-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ProgramFolder = folder;
        DataFolder = folder;
        // No port opens unless a test gives it a pseudo-terminal.
        for (int i = 0; i < kComPortCount; ++i) SetComDevicePath(i, folder / ("no-such-tty" + std::to_string(i)));
        std::fill(std::begin(PortUsable), std::end(PortUsable), 1);
        PortOpenFailed = 0;
        dialog = std::make_unique<TSetupPort>();
    }
    void TearDown() override
    {
        dialog.reset();
        for (int i = 0; i < kComPortCount; ++i) SetComDevicePath(i, {});
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        NavInputTest::TearDown();
    }

    // What the main tick does while the dialog is open: read the open port until its text is used up.
    void Pump(int port)
    {
        for (int i = 0; i < 50; ++i) {
            ::usleep(2000);
            ReadComPort(port);
        }
    }

    // A press and release of the left button on a row's name, as the window system delivers them.
    static void ClickRowName(TCheckListBox* list, int row)
    {
        const QRect r = list->visualItemRect(list->item(row));
        const QPointF at(r.right() - 10, r.center().y());
        QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &release);
    }

    std::filesystem::path folder;
    std::unique_ptr<TSetupPort> dialog;
};

TEST_F(SetupPortTest, OpeningStopsTheInputOfPortsInUseAndClosingOpensThemAgain)
{
    PseudoTerminal gps, ais;
    SetComDevicePath(0, gps.Path());
    SetComDevicePath(3, ais.Path());
    SetupImage.Params.PortActive[0] = 1;
    SetupImage.Params.PortActive[3] = 1;
    ASSERT_TRUE(OpenComPort(0));
    ASSERT_TRUE(OpenComPort(3));

    dialog->show();
    // Only the monitored port (COM1) is open, and the user is told that nothing else arrives.
    EXPECT_EQ(MonitorPort, 0);
    EXPECT_EQ(PortOpen[0], 1);
    EXPECT_EQ(PortOpen[3], 0);
    EXPECT_FALSE(dialog->txNoInput->isHidden());
    EXPECT_TRUE(dialog->cklPorts->Checked(0));
    EXPECT_TRUE(dialog->cklPorts->Checked(3));

    dialog->hide();
    EXPECT_EQ(PortOpen[0], 1);
    EXPECT_EQ(PortOpen[3], 1);
    EXPECT_EQ(MonitorPort, -1);
    // The choices reach the ini file.
    const std::string ini = Read(folder / "MarivoV3.ini");
    EXPECT_NE(ini.find("[PortActive]"), std::string::npos);
    EXPECT_NE(ini.find("4=1"), std::string::npos) << ini;
}

TEST_F(SetupPortTest, APseudoTerminalsSentencesShowLiveOneRowPerTypeAndGoToTheCaptureFile)
{
    PseudoTerminal gps;
    SetComDevicePath(1, gps.Path());
    dialog->show();
    dialog->cmbPort->setCurrentIndex(1);
    dialog->cmbPortChange();
    ASSERT_EQ(PortOpen[1], 1);

    const auto capture = folder / "capture.txt";
    dialog->SaveDialog = [&](QWidget*, const QString& startIn) {
        EXPECT_EQ(startIn.toStdString(), folder.string());
        return QString::fromStdString(capture.string());
    };
    dialog->ckSave->setChecked(true);
    ASSERT_TRUE(MonitorFile.IsOpen());

    gps.Send(kExampleGga + kExampleVtg + "$GPGGA,second\r\n" + "<b>$GPTXT,<i>x</i>\r\n");
    Pump(1);
    EXPECT_EQ(dialog->Tx[0]->text().toStdString(), "$GPGGA,second");
    EXPECT_EQ(dialog->Tx[1]->text().toStdString(), kExampleVtg.substr(0, kExampleVtg.size() - 2));
    // Port text is never markup.
    EXPECT_EQ(dialog->Tx[2]->text().toStdString(), "$GPTXT,<i>x</i>");
    EXPECT_EQ(dialog->Tx[2]->textFormat(), Qt::PlainText);

    dialog->hide();  // closes the capture on the way out
    EXPECT_FALSE(MonitorFile.IsOpen());
    EXPECT_FALSE(dialog->ckSave->isChecked());
    const std::string text = Read(capture);
    EXPECT_EQ(text.rfind("\r\nMarivo #0,  COM 2,  ", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n" + kExampleGga.substr(0, kExampleGga.size() - 2) + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n$GPGGA,second\r\n$GPTXT,<i>x</i>\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST_F(SetupPortTest, TheTcpEntryMonitorsTheTcpInputAndOpensNoComPort)
{
    PseudoTerminal gps;
    SetComDevicePath(0, gps.Path());
    dialog->show();
    dialog->cmbPort->setCurrentIndex(12);
    dialog->cmbPortChange();
    EXPECT_EQ(MonitorPort, 12);
    for (int i = 0; i < kComPortCount; ++i) EXPECT_EQ(PortOpen[i], 0) << i;

    const std::string text = Nmea("GPHDT,123.4,T");
    TcpDataReceived(text.data(), text.size());
    while (ReadTcpInput()) {
    }
    EXPECT_EQ(dialog->Tx[0]->text().toStdString(), text.substr(0, text.size() - 2));
}

TEST_F(SetupPortTest, AlarmMovesTheRelayPortAndTheTcpEntryNeverBecomesTheAlarmPort)
{
    dialog->show();
    struct Step {
        int port;
        int code;
        int alarmPort;
        int portCode;
    };
    const Step steps[] = {
        {2, 3, 2, 3},      // "alarm" on COM3
        {2, 0, 255, 0},    // then 4800: no alarm port
        {4, 3, 4, 3},      // "alarm" on COM5
        {6, 3, 6, 3},      // and on COM7: the relay moves, COM5 keeps its code
        {12, 3, 6, -1},    // "alarm" on the TCP entry is ignored
        {12, 4, 6, -1},    // a speed for the TCP entry is kept
    };
    for (const Step& s : steps) {
        dialog->cmbPort->setCurrentIndex(s.port);
        dialog->cmbPortChange();
        dialog->cmbBaud->setCurrentIndex(s.code);
        dialog->cmbBaudChange();
        EXPECT_EQ(SetupImage.Params.AlarmPort, s.alarmPort) << s.port << " " << s.code;
        if (s.portCode >= 0) {
            EXPECT_EQ(SetupImage.Params.PortBaud[s.port], s.portCode);
        }
    }
    EXPECT_EQ(SetupImage.Params.PortBaud[4], 3);
    EXPECT_EQ(SetupImage.Params.TcpBaud, 4);
    EXPECT_EQ(dialog->cmbBaud->currentIndex(), 4);
}

TEST_F(SetupPortTest, TcpAddressAndPortAreTakenWithinTheirLimits)
{
    dialog->show();
    struct Case {
        const char* text;
        int port;
    };
    const Case ports[] = {{"10110x", 10110}, {"", 0}, {"65535", 65535}, {"65536", 0}, {"0", 0},
                          {"99999999999999", 0}, {"x80", 0}, {"2000", 2000}};
    for (const Case& c : ports) {
        dialog->edTcpPort->setText(c.text);
        dialog->edTcpPortChange();
        EXPECT_EQ(SetupImage.Params.TcpPort, c.port) << c.text;
    }
    dialog->edTcpAdr->setText("192.168.100.200.example");
    dialog->edTcpAdrChange();
    EXPECT_STREQ(SetupImage.Params.TcpHost, "192.168.100.200");  // the first 15 characters
}

TEST_F(SetupPortTest, PortsThatFailedAtStartAreReportedOnceAndGoOutOfUse)
{
    PseudoTerminal good;
    SetComDevicePath(0, good.Path());
    SetupImage.Params.PortActive[0] = 1;
    SetupImage.Params.PortActive[1] = 1;
    SetupImage.Params.PortActive[5] = 1;
    PortUsable[1] = 0;
    PortUsable[5] = 0;
    PortOpenFailed = 1;

    MessageBoxRecorder boxes;
    dialog->show();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Port COM2 lost.");
    EXPECT_EQ(boxes.boxes[1].text, "Port COM6 lost.");
    EXPECT_EQ(boxes.boxes[0].caption, "Communication");
    EXPECT_EQ(boxes.boxes[0].style, 0x42030u);
    EXPECT_EQ(PortOpenFailed, 0);
    EXPECT_EQ(PortUsable[1], 1);

    // Ports that cannot be opened are shown disabled and unchecked.
    EXPECT_TRUE(dialog->cklPorts->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(dialog->cklPorts->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(dialog->cklPorts->Checked(1));
    EXPECT_TRUE(dialog->cklPorts->item(12)->flags() & Qt::ItemIsEnabled);
    dialog->hide();
    EXPECT_EQ(SetupImage.Params.PortActive[0], 1);
    EXPECT_EQ(SetupImage.Params.PortActive[1], 0);
    EXPECT_EQ(SetupImage.Params.PortActive[5], 0);

    // The second showing says nothing more.
    dialog->show();
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(SetupPortTest, ACancelledOrFailedCaptureLeavesTheBoxUncheckedAndNoFileOpen)
{
    dialog->show();
    dialog->SaveDialog = [](QWidget*, const QString&) { return QString(); };
    dialog->ckSave->setChecked(true);
    EXPECT_FALSE(dialog->ckSave->isChecked());
    EXPECT_FALSE(MonitorFile.IsOpen());

    dialog->SaveDialog = [this](QWidget*, const QString&) {
        return QString::fromStdString((folder / "no-folder" / "capture.txt").string());
    };
    dialog->ckSave->setChecked(true);
    EXPECT_FALSE(dialog->ckSave->isChecked());
    EXPECT_FALSE(MonitorFile.IsOpen());
}

TEST_F(SetupPortTest, UseAndTransmitBoxesReachTheSettingsOnlyWhenTheDialogCloses)
{
    SetupImage.Params.TransmitMask = kTransmitRmc;
    SetupImage.Params.AutoRte = 0;
    dialog->show();
    EXPECT_TRUE(dialog->cklXmit->Checked(2));
    dialog->cklXmit->SetChecked(0, true);
    dialog->cklXmit->SetChecked(3, true);
    dialog->cklPorts->SetChecked(12, true);
    dialog->ckAutoRTE->setChecked(true);
    EXPECT_EQ(SetupImage.Params.AutoRte, 1);  // at once
    EXPECT_EQ(SetupImage.Params.TransmitMask, kTransmitRmc);
    dialog->Button1Click();
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(SetupImage.Params.TransmitMask, kTransmitApb | kTransmitRmc | kTransmitRoute);
    EXPECT_EQ(SetupImage.Params.TcpActive, 1);
}

// The dialog says what still arrives while it is open, and it stays true: the TCP feed goes on while
// its box is ticked; unticked it is closed and is not connected again behind the user's back.
TEST_F(SetupPortTest, TheNoticeSaysWhichInputGoesOnAndTheTcpBoxDecidesIt)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::strcpy(SetupImage.Params.TcpHost, "127.0.0.1");
    SetupImage.Params.TcpPort = server.serverPort();
    SetupImage.Params.TcpActive = 1;
    TTcpInputClient client;
    client.ApplySettings();
    client.Watch(true);
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket* feed = server.nextPendingConnection();
    ASSERT_TRUE(WaitUntil([] { return TcpConnected == 1; }));

    dialog = std::make_unique<TSetupPort>(nullptr, &client);
    dialog->show();
    EXPECT_EQ(dialog->txNoInput->text().toStdString(),
              "While this window is open the serial ports are closed, except COM1 under test. TCP/IP input goes on.");
    const std::string fix = kExampleGga;
    feed->write(fix.data(), static_cast<qint64>(fix.size()));
    feed->flush();
    EXPECT_TRUE(WaitUntil([&] { return TcpReceiveText.find("GPGGA") != std::string::npos; })) << "TCP data arrives";

    ClickRowName(dialog->cklPorts, 12);
    ASSERT_FALSE(dialog->cklPorts->Checked(12));
    EXPECT_TRUE(WaitUntil([] { return TcpConnected == 0; }));
    EXPECT_EQ(dialog->txNoInput->text().toStdString(),
              "While this window is open the serial ports are closed, except COM1 under test. TCP/IP input is off.");
    client.Watch(true);  // the housekeeping tick's reconnection
    EXPECT_FALSE(server.waitForNewConnection(300)) << "an unticked TCP input stays off";

    dialog->cmbPort->setCurrentIndex(12);
    dialog->cmbPortChange();
    EXPECT_EQ(dialog->txNoInput->text().toStdString(),
              "While this window is open all serial ports are closed. TCP/IP input is off.");
    dialog->hide();
    EXPECT_EQ(SetupImage.Params.TcpActive, 0);
}

// The first click on a row's name ticks it, as a click on its box does; a port that cannot be opened
// takes no tick.
TEST_F(SetupPortTest, TheFirstClickOnARowsNameTicksIt)
{
    PseudoTerminal gps;
    SetComDevicePath(2, gps.Path());
    dialog->show();
    struct Click {
        TCheckListBox* list;
        int row;
        bool checked;
    };
    const Click clicks[] = {
        {dialog->cklPorts, 12, true},   // TCP/IP
        {dialog->cklPorts, 12, false},  // and off again
        {dialog->cklPorts, 2, true},    // COM3 opened at the probe
        {dialog->cklPorts, 5, false},   // COM6 could not be opened
        {dialog->cklXmit, 1, true},     // RMB
    };
    for (const Click& c : clicks) {
        ClickRowName(c.list, c.row);
        EXPECT_EQ(c.list->Checked(c.row), c.checked) << c.list->objectName().toStdString() << " row " << c.row;
    }
}

}  // namespace
