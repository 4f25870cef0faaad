// "Setup Ports": which serial ports and the TCP input are in use, their speeds, the alarm relay
// port, the sentences sent, and the TCP address. While it is open it is the installation's test
// instrument: every COM port but the monitored one is closed, and each complete line of the monitored
// port is shown live, one row per sentence type, and can be captured to a file.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCheckListBox;
class TPanel;
class TTcpInputClient;

class TSetupPort : public QDialog {
    Q_OBJECT
public:
    // `tcpClient` is the main window's TCP input, driven directly by the TCP edits (may be null).
    explicit TSetupPort(QWidget* parent = nullptr, TTcpInputClient* tcpClient = nullptr);
    ~TSetupPort() override;

    // One complete line of the monitored port is in MonitorLine: shows it in its row.
    void Update();

    void FormShow();
    void FormHide();
    void cmbPortChange();
    void cmbBaudChange();
    void btnClearClick();
    void ckSaveClick();
    void edTcpAdrChange();
    void edTcpPortChange();
    void cklPortsClick();
    void ckAutoRTEClick();
    void Button1Click();

    // Chooses the capture file (the save dialog); an empty path means cancelled.
    std::function<QString(QWidget* parent, const QString& folder)> SaveDialog;

    TPanel *Panel1 = nullptr, *Panel2 = nullptr;
    TCheckListBox *cklPorts = nullptr, *cklXmit = nullptr;
    QLabel *txUse = nullptr, *txTransmit = nullptr, *txPort = nullptr, *Label1 = nullptr, *Label2 = nullptr;
    QLabel* txNoInput = nullptr;  // tells which navigation input goes on while the dialog is open
    QCheckBox *ckAutoRTE = nullptr, *ckSave = nullptr;
    QPushButton *btnClear = nullptr, *Button1 = nullptr;
    QGroupBox *grTest = nullptr, *GroupBox1 = nullptr;
    QComboBox *cmbPort = nullptr, *cmbBaud = nullptr;
    QLineEdit *edTcpAdr = nullptr, *edTcpPort = nullptr;
    QLabel* Tx[15] = {};  // Tx1 .. Tx15

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OpenMonitorPort();
    void WriteMonitorHeader();
    void ShowSpeedCode();
    void ShowNoInputNotice();
    void UncheckTcpInput();
    TTcpInputClient* tcpClient_;
    bool shown_ = false;  // FormShow ran and FormHide has not yet
};

extern TSetupPort* SetupPort;
