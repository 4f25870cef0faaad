// The weather window, docked along the bottom of the main window: the layer list, the forecast
// time shown on the chart, the time diagram of one layer at the diagram point, the update panel
// (status, subscriptions, download) and the legend panel.
#pragma once

#include <QDialog>

#include <string>

class QDateEdit;
class QPainter;
class TForm1;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class TCheckListBox;
class TPanel;
class TToolButton;
class TUpDown;
class TWeatherDiagram;

class TWeatherDlg : public QDialog {
    Q_OBJECT
public:
    explicit TWeatherDlg(QWidget* parent = nullptr);
    ~TWeatherDlg() override;

    // The list item whose diagram is shown (0 wind .. 5 current); -1 while the dialog is hidden.
    int SelectedLayer = -1;
    // The chart's right click while the dialog shows: the next layer (after Current the first)
    // is selected and applied as a click on the list would.
    void AdvanceLayer();

    // Handlers.
    void FormShow();
    void FormHide();
    void cklItemClick();
    void tbShowChange();
    void btnChartClick();
    void btnNowClick() { FormShow(); }
    void dtShowDayChange();
    void udShowHourChangingEx(int direction);
    void btnUpdateClick();
    void btnHelpClick();
    void btnGetStatusClick();
    void btnGetUpdateClick();
    void rbMaxClick();
    void rbMinClick();
    void btnEscClick();
    void LoadLegendPicture();
    // The weather manager's events (installed as its callback by the main window).
    void OnWeatherEvent(int kind, int a, int b, int c, const std::string& text);
    // Fills the diagram and the values at the diagram point (or at the cursor while the next
    // click will set the point).
    void ShowWeatherDiagram();

    // What the time panel shows (dates in days since 30 December 1899).
    double StartDate = 0, EndDate = 0, ShownTime = 0;
    uint8_t NeedsChartRedraw = 0;
    int SlotCount = 0;
    int ActivePrediction = 0;
    int Smooth = 0;
    double SlotLength = 0;

    // Controls, named as the form has them.
    TCheckListBox* cklItem = nullptr;
    TPanel *pnShow = nullptr, *pnFrom = nullptr, *pnTo = nullptr, *pnUpdate = nullptr, *pnHelp = nullptr,
           *pnStatus = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *txInfo = nullptr, *txSelUpd = nullptr, *txDays = nullptr,
           *imgHelp = nullptr;
    QSlider* tbShow = nullptr;
    TToolButton* btnChart = nullptr;
    QPushButton *btnNow = nullptr, *btnUpdate = nullptr, *btnHelp = nullptr, *btnEsc = nullptr,
                *btnGetStatus = nullptr, *btnGetUpdate = nullptr, *btnOk = nullptr, *btnOk2 = nullptr;
    QDateEdit* dtShowDay = nullptr;
    QLineEdit* edShowHour = nullptr;
    TUpDown* udShowHour = nullptr;
    QRadioButton *rbMax = nullptr, *rbMin = nullptr;
    QSpinBox* csDays = nullptr;
    QProgressBar* ProgressBar = nullptr;
    class QListWidget* lbStatus = nullptr;
    TWeatherDiagram* m_Chart = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowPanel(QWidget* panel);
    // The one line of status text: wrapped to the panel's width.
    void ShowInfo(const QString& text);
    void MoveTrackBarBy(int step);
    bool updatingControls_ = false;
    bool diagramReset_ = true;  // the next diagram takes its axis limits afresh
};

extern TWeatherDlg* WeatherDlg;

// The main window's diagram call (the chart's mouse move and the dialog's own handlers): does
// nothing while there is no dialog.
void ShowWeatherDiagram();

// The value at the weather point on the chart's screen bitmap, while the dialog shows a layer: at
// the pointer while the next chart click sets the point, else at the diagram point under its mark.
// The dynamic overlay draws it last.
void PaintWeatherValue(TForm1* form, QPainter& screen);
// The layer the chart's pointer follows while the dialog picks: the selected one, whose wind, wave
// or current arrow stands in for the pointer; -1 (the cross) while such an arrow has no value to
// show, so that the pointer never vanishes.
int WeatherPointerLayer();

// Installs the weather kit, the manager's making with the chart engine, the layer and value
// drawing, the chart's clicks for the diagram point and the next layer, and the dialog; called once
// before the main window is made.
void InstallWeatherHooks();
