// The tide window: one station's day as a curve with its high and low water, the tide at the
// current half hour and the tide under the mouse; a day back and forth and a vertical scale.
#pragma once

#include <QWidget>

#include <ctime>
#include <functional>
#include <memory>

#include "platform/chartengine/Tides.h"
#include "platform/chartengine/ui/TidesWindow.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QSlider;

class TTideWin : public QWidget {
    Q_OBJECT
public:
    explicit TTideWin(QWidget* parent = nullptr);
    ~TTideWin() override;

    // Shows the window for the station; a null port does nothing.
    void ShowPort(std::shared_ptr<ITidesPort> port);
    // Recomputes the day of the date picker.
    void CalculateDay();

    // Handlers.
    void FormShow();
    void FormActivate();
    void FormHide();
    void m_trbMaxScaleChange();
    void m_btnCloseClick();
    void m_dtpDateChange();
    void m_btnNextDateClick();
    void m_btnPrevDateClick();
    void m_axTideMouseAction(double height, double hours);

    const std::shared_ptr<ITidesPort>& Port() const { return port_; }

    // The clock (seconds since 1970 UTC); tests set their own.
    std::function<std::time_t()> Clock = [] { return std::time(nullptr); };
    // Called when the window hides, so the main window can release its tide button.
    std::function<void()> OnHidden;

    TTidesWindow* m_axTide = nullptr;
    QSlider* m_trbMaxScale = nullptr;
    QDateEdit* m_dtpDate = nullptr;
    QPushButton* m_btnPrevDate = nullptr;
    QPushButton* m_btnNextDate = nullptr;
    QPushButton* m_btnClose = nullptr;
    QLabel* m_lblVerticalScale = nullptr;
    QLabel* m_lblMaxTide = nullptr;
    QLabel* m_lblMinTide = nullptr;
    QLabel* m_lblTime = nullptr;
    QLabel* m_lblTide = nullptr;
    QLabel* m_lblDate = nullptr;
    QLabel* m_pnlScale = nullptr;
    QLabel* m_pnlMaxTide = nullptr;
    QLabel* m_pnlMinTide = nullptr;
    QLabel* m_pnlCurTime = nullptr;
    QLabel* m_pnlCurTide = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::shared_ptr<ITidesPort> port_;
    QPoint savedPointer_;
    bool pointerSaved_ = false;
};

extern TTideWin* TideWin;
