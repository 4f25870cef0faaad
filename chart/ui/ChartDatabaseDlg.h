// The chart database dialog (the cells of the chart folder; cells and updates added from a
// folder), the chart update dialog (update files applied in sequence) and the small dialog that
// asks how to go on when an update is out of sequence. One instance of each.
#pragma once

#include <QDialog>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/chartengine/ui/DatabasePanel.h"
#include "platform/chartengine/ui/UpdatesPanel.h"

class QLabel;
class QListWidget;
class QPushButton;

class TCm93Database : public QDialog {
    Q_OBJECT
public:
    explicit TCm93Database(QWidget* parent = nullptr);
    ~TCm93Database() override;

    // Adds the cells and updates of a folder to the shown database; the lines of what was
    // refused or failed. Refreshes the list.
    std::vector<std::string> AddFromFolder(const std::filesystem::path& folder);
    void btnOKClick();
    void btnAddClick();
    // Fills the panel from the chart engine's current database.
    void Refresh();

    // Set by the main window: re-create the chart engine and show the whole-chart level.
    std::function<void()> OnChartsChanged;
    // Asks for a folder; tests answer it.
    std::function<std::filesystem::path()> AskFolder;

    TDBPanelAx* DBPanelAx1 = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnOK = nullptr;
    QLabel* txResult = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool changed_ = false;
};

class TUpdateMsgDlg : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateMsgDlg(QWidget* parent = nullptr);
    ~TUpdateMsgDlg() override;
    // 1 Continue, 2 Skip (also the close box), 3 Stop.
    int Ask(const QString& text);
    QLabel* txInfo = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
};

class TCm93Update : public QWidget {
    Q_OBJECT
public:
    explicit TCm93Update(QWidget* parent = nullptr);
    ~TCm93Update() override;

    void FormShow();
    void btnOKClick();
    void btnFolderClick();
    void UpdatesPanelAX1DatabaseChanged();
    void UpdatesPanelAX1Notify(const QString& text);
    void UpdatesPanelAX1S57Updates(int result);
    // The answer at a gap in a cell's updates, through the update message dialog.
    UpdateGapAnswer UpdatesPanelAX1S57UpdatesProgress(const UpdateFileCheck& file);
    void UpdatesPanelAX1GoToFrame(int west, int south, int east, int north);

    // Set by the main window: the chart paint box's width and the main window's height, centring
    // the main view on a rectangle (map units) and asking for a full redraw.
    std::function<int()> ChartWidth;
    std::function<int()> MainHeight;
    std::function<void(int, int, int, int)> ShowFrame;
    std::function<std::filesystem::path()> AskFolder;
    // Tests answer the gap question themselves.
    std::function<int(const QString&)> AskGap;

    QWidget* Panel1 = nullptr;
    TUpdatesPanelAX* UpdatesPanelAX1 = nullptr;
    QPushButton* btnFolder = nullptr;
    QPushButton* btnOK = nullptr;
    QListWidget* lbNotes = nullptr;
    std::string DatabasePath;
    int FrameShown = 0;

protected:
    void showEvent(QShowEvent* event) override;
};

extern TCm93Database* Cm93Database;
extern TCm93Update* Cm93Update;
extern TUpdateMsgDlg* UpdateMsgDlg;
