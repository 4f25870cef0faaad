// "Arpa target": the target selected in the target table (radar, sonar, simulated or AIS) or the own
// ship's AIS data: its name, trail display and colour, saving and deleting its trail, the AIS
// details, the stored AIS messages, the acknowledgement of an AIS alarm, and the two panels that send
// messages and the own voyage data through the own transponder.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TButtonGroupAllUp;
class TPanel;
class TToolButton;

class TArpaDlg : public QDialog {
    Q_OBJECT
public:
    explicit TArpaDlg(QWidget* parent = nullptr);
    ~TArpaDlg() override;

    void ShowSelectedTarget();
    void Update();  // refreshes every label from the selected slot
    void UpdateColours(bool all);

    void FormShow();
    void FormHide();
    void btnOKClick();
    void rbArpaTrackMouseDown(int mode);  // the three trail radios: 0 none, 1 thin, 2 wide
    void ColourClick(int colour);         // pRed .. pBlack: 1..6
    void edArpaIdChange();
    void SaveClick();
    void DeleteClick();
    void btnAisClick();
    void btnMessClick();
    void cmbMessChange();
    void btnConfirmClick();
    // The message panel and the own-ship panel.
    void btnNewClick();
    void btnSendClick();
    void btnOwnClick();
    void OwnFieldChange(QWidget* control);  // every change handler of the own-ship panel
    void cmbTypeChange();
    void btnSetClick();
    void btnCancelClick();
    // A received safety message and an AIS alarm, as the decoder and the alarm handler report them.
    void ShowSafetyMessage(const std::string& header, const std::string& text, bool open);
    void ShowAisAlarm(const std::string& text);

    int FullHeight = 0;
    int ShortHeight = 0;
    int TypeIndex = 22;
    int StatusIndex = 9;
    int CargoIndex = 6;

    QLabel *txId = nullptr, *txArpaId = nullptr;
    QLineEdit* edArpaId = nullptr;
    TPanel* Panel1 = nullptr;
    QLabel *txArpaBrg = nullptr, *txArpaDst = nullptr, *txArpaHdg = nullptr, *txArpaSog = nullptr, *txArpaCpa = nullptr,
           *txArpaTcpa = nullptr, *txArpaLat = nullptr, *txArpaLon = nullptr;
    QCheckBox* ckCpa = nullptr;
    QGroupBox* gbTrack = nullptr;
    QRadioButton *rbArpaTrack1 = nullptr, *rbArpaTrack2 = nullptr, *rbArpaTrack3 = nullptr;
    TPanel *pArpaTrackN = nullptr, *pArpaTrackW = nullptr;
    TPanel* pColour[6] = {};  // pRed, pBlue, pGreen, pYellow, pMagenta, pBlack
    QPushButton *Save = nullptr, *Delete = nullptr, *btnOK = nullptr;
    TToolButton *btnAis = nullptr, *btnMess = nullptr, *btnOwn = nullptr;
    TButtonGroupAllUp* buttonGroup1 = nullptr;
    QLabel* txOwnAis = nullptr;

    TPanel* pnAis = nullptr;
    QLabel *pnMmsi = nullptr, *pnCall = nullptr, *pnImo = nullptr, *pnType = nullptr, *pnCargo = nullptr,
           *pnSize = nullptr, *pnDest = nullptr, *pnEta = nullptr, *pnStatus = nullptr, *pnHdg = nullptr,
           *pnRot = nullptr, *pnUtc = nullptr, *pnChannel = nullptr;

    TPanel* pnMess = nullptr;
    QComboBox* cmbMess = nullptr;
    QPlainTextEdit* memoTxt = nullptr;
    QPushButton *btnNew = nullptr, *btnSend = nullptr, *btnConfirm = nullptr;
    QGroupBox *gbChannel = nullptr, *gbType = nullptr;
    QRadioButton *rbA = nullptr, *rbB = nullptr, *rbAB = nullptr, *rbNormal = nullptr, *rbSafety = nullptr;

    TPanel* pnOwn = nullptr;
    QLineEdit *edPersons = nullptr, *edDest = nullptr, *edEta = nullptr, *edDraught = nullptr;
    QComboBox *cmbType = nullptr, *cmbCargo = nullptr, *cmbStatus = nullptr;
    QPushButton *btnSet = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTop();
    void BuildAisPanel();
    void BuildMessagePanel();
    void BuildOwnPanel();
    void SetFullHeight(bool full);
    void SetMemoEditable(bool editable);
    void ResetOwnColours();
    int Selected() const;  // SelectedTarget when it names a slot, else -1
    QString SelectedMmsiText() const;
    bool shown_ = false;
    bool filling_ = false;  // the own-ship panel is being filled: its change handlers stay quiet
};

extern TArpaDlg* ArpaDlg;
