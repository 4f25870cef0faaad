// "Select by name/id": the list of stored tracks, routes or lines from which the user picks one by
// name. The walker fills the list at the next paint; each line keeps its object's id beside it, so a
// pick never depends on reading the id back out of the text.
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

class TDbObj : public QDialog {
    Q_OBJECT
public:
    explicit TDbObj(QWidget* parent = nullptr);
    ~TDbObj() override;

    // Takes the lines the walker wrote (ObjectListLines), sorted, each with its index as item data.
    void FillList();

    void FormHide();
    void OKClick(QObject* Sender = nullptr);  // the selected line, as stored
    void RetourClick(QObject* Sender);  // the selected line, reversed
    void lbListObjKeyDown(int key);      // Enter or Right: OK; Left: Retour
    void lbListObjChange();              // the pointer goes onto OK

    QComboBox* lbListObj = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Retour = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Pick(bool forward);
};

extern TDbObj* DbObj;
