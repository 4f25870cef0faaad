#include "userdata/ui/DptEdit.h"

#include <QCursor>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

#include "chart/ClickState.h"
#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "userdata/DepthTileFile.h"

TDptEdit* DptEdit = nullptr;

namespace {

constexpr int kDepthBoxMaximum = 999;

}  // namespace

TDptEdit::TDptEdit(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName("DptEdit");
    QFont f("DejaVu Sans");
    f.setPixelSize(11);
    setFont(f);
    auto* panel = new TPanel(this, "Panel1", QRect(1, 1, 126, 42));
    csDpt = new QSpinBox(panel);
    csDpt->setObjectName("csDpt");
    // Whole displayed depth units; the box takes no value outside them.
    csDpt->setRange(0, kDepthBoxMaximum);
    csDpt->setGeometry(2, 2, 50, 20);
    btnOK = new QPushButton("OK", panel);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(2, 22, 25, 18);
    btnDel = new QPushButton("Del", panel);
    btnDel->setObjectName("btnDel");
    btnDel->setGeometry(27, 22, 25, 18);
    setFixedSize(128, 44);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    if (!DptEdit) DptEdit = this;
    RegisterForm(this);
}

TDptEdit::~TDptEdit()
{
    if (DptEdit == this) DptEdit = nullptr;
}

void TDptEdit::SetDepth(int depth)
{
    // A sounding deeper than the box's usual range is shown as it stands, so that OK without a
    // change leaves it as it was.
    csDpt->setMaximum(std::max(kDepthBoxMaximum, depth));
    csDpt->setValue(std::clamp(depth, 0, csDpt->maximum()));
}

void TDptEdit::btnOKClick()
{
    // A value typed but not yet taken by the box is read as the box reads it, within its range.
    csDpt->interpretText();
    EditedDepth = std::clamp(csDpt->value(), 0, csDpt->maximum());
    accept();
    if (Form1 && Form1->CM93)
        QCursor::setPos(Form1->CM93->mapToGlobal(QPoint(CursorScreenPoint.x, CursorScreenPoint.y + 29)));
}

void TDptEdit::btnDelClick()
{
    EditedDepth = 0;
    accept();
}

int32_t EditSounding(ScreenPoint at, int32_t depth)
{
    if (!DptEdit) new TDptEdit(Form1);
    EditedDepth = depth;
    DptEdit->SetDepth(depth);
    // Only the spin edit and the two buttons are in view, beside the sounding and inside the chart.
    DptEdit->setFixedWidth(54);
    QPoint place(at.x + 2, at.y + 29);
    if (Form1 && Form1->CM93) {
        place.setX(std::min(Form1->CM93->width() - 54, place.x()));
        place.setY(std::min(Form1->CM93->height() - 16, place.y()));
        place = Form1->CM93->mapToGlobal(place);
    }
    DptEdit->move(place);
    QCursor::setPos(place.x() + 35, place.y() + 34);
    DptEdit->exec();
    return EditedDepth;
}
