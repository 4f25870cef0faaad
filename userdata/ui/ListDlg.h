// The position list: the points of the route or line being drawn or edited, one row each, in which
// a position can be typed; a finished row is stored at once as that object's point.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QTableWidget;
class QTableWidgetItem;

class TListDlg : public QDialog {
    Q_OBJECT
public:
    explicit TListDlg(QWidget* parent = nullptr);
    ~TListDlg() override;

    void FormShow();  // headers, and the rows of the object being drawn or edited
    QString GridGetEditMask(int column) const;
    void GridSetEditText(int column, int row, const QString& text);
    void GridKeyPress(int key);
    bool GridKeyDown(int key);  // true: the key was taken
    // Stores the last edited row when its text changed. False when nothing was stored (the message
    // of a refused value is in LastRefusal).
    bool StoreRow();
    // Fills the rows from the stored object (route or line in memory).
    void FillFromObject();

    // The chart's hooks: the typed point becomes the anchor of the next click; the route reload
    // and repaint after a row. Empty ones do nothing.
    std::function<void(int32_t lat, int32_t lon)> SetAnchor;
    std::function<void()> AfterStore;
    // Rows of the object: each row's point number and texts, as the walker lists them.
    std::function<void(TListDlg*)> ListObject;

    QTableWidget* Grid = nullptr;
    QString LastRefusal;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool editPending_ = false;
    bool textChanged_ = false;
    int lastColumn_ = 0;
    int lastRow_ = 0;
    QString lastText_;
};

extern TListDlg* ListDlg;

// The list button of the route and line bars: shows or hides the list (created on first use).
void ShowPositionList(bool show);
// The chart mouse, after a point of the object changed: refills the list while it is shown.
void RefreshPositionList();
