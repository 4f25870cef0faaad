// The AIS vessel database browser ("Ais data"): looks a vessel up by name, MMSI, IMO number or call
// sign, steps through the vessels in the order of that key, and replays the day the vessel was
// recorded. Shown exactly while the Log page's "Query ais ship data" button is down.
#pragma once

#include <QDateTime>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TUpDown;

class TAisDbDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAisDbDlg(QWidget* parent = nullptr);
    ~TAisDbDlg() override;

    QLineEdit* edName = nullptr;
    QLineEdit* edMmsi = nullptr;
    QLineEdit* edImo = nullptr;
    QLineEdit* edCall = nullptr;
    TUpDown* udSeek = nullptr;
    QPushButton* btnShow = nullptr;

    int KeyNumber = 11;
    bool NewSearch = false;
    QDateTime RecordTime;  // the shown vessel's recording time; invalid until one is shown

    void udSeekChangingEx(int direction);
    void edNameClick();
    void edMmsiClick();
    void edImoClick();
    void edCallClick();
    void btnShowClick();
    void FormShow();
    void FormHide();
    void FormKeyDown(int key, QObject* field);
    void MarkKeyField();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MoveKeyField(int step);
    void FitShowButton();
    QLineEdit* FieldOf(int keyNumber) const;
};

extern TAisDbDlg* AisDbDlg;
TAisDbDlg* AisDbDlgForm();
