// The small depth-sounding editor the depth walk shows at a sounding: a depth in whole displayed
// units (0..999, or up to the sounding's own depth when it is deeper), "OK" or "Del". The answer is left in EditedDepth.
#pragma once

#include <QDialog>

#include <cstdint>

#include "core/ScreenPoint.h"

class QPushButton;
class QSpinBox;

class TDptEdit : public QDialog {
    Q_OBJECT
public:
    explicit TDptEdit(QWidget* parent = nullptr);
    ~TDptEdit() override;

    void btnOKClick();
    void btnDelClick();
    // Sets the spin edit to the sounding's depth before the dialog is shown: 0..999, and a deeper
    // sounding as it stands.
    void SetDepth(int depth);

    QSpinBox* csDpt = nullptr;
    QPushButton *btnOK = nullptr, *btnDel = nullptr;
};

extern TDptEdit* DptEdit;

// The depth walk's editor (its editDepth hook): shown modally beside the sounding at `at` (chart
// pixels) with `depth` in it; the answer, also left in EditedDepth.
int32_t EditSounding(ScreenPoint at, int32_t depth);
