#include "userdata/ui/DbObj.h"

#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>

#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "platform/os/TextCodec.h"
#include "userdata/DataTab.h"
#include "userdata/ObjectWalker.h"

TDbObj* DbObj = nullptr;

TDbObj::TDbObj(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName("DbObj");
    setWindowTitle("Select by name/id");
    resize(260, 74);
    lbListObj = new QComboBox(this);
    lbListObj->setObjectName("lbListObj");
    lbListObj->setGeometry(6, 6, 248, 24);
    lbListObj->installEventFilter(this);
    OK = new QPushButton("OK", this);
    OK->setObjectName("OK");
    OK->setGeometry(6, 40, 120, 26);
    Retour = new QPushButton("Retour", this);
    Retour->setObjectName("Retour");
    Retour->setGeometry(134, 40, 120, 26);
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(OK); });
    connect(Retour, &QPushButton::clicked, this, [this] { RetourClick(nullptr); });
    connect(lbListObj, qOverload<int>(&QComboBox::activated), this, [this](int) { lbListObjChange(); });
    if (!DbObj) {
        DbObj = this;
        // The walk that lists the objects runs with the next chart paint after the form is shown.
        ObjectListFilled = [this] { FillList(); };
    }
    RegisterForm(this);
}

TDbObj::~TDbObj()
{
    if (DbObj != this) return;
    DbObj = nullptr;
    ObjectListFilled = nullptr;
}

void TDbObj::FillList()
{
    lbListObj->clear();
    // The walker leaves the lines sorted; unnamed objects (their lines start with 0xE5) come last.
    for (size_t i = 0; i < ObjectListLines.size(); ++i)
        lbListObj->addItem(QString::fromStdString(Cp1252ToUtf8(ObjectListLines[i].text)), static_cast<qulonglong>(i));
    if (lbListObj->count() > 0) lbListObj->setCurrentIndex(0);
}

void TDbObj::FormHide() { ListObjectType = 0; }

void TDbObj::hideEvent(QHideEvent* event)
{
    FormHide();
    QDialog::hideEvent(event);
}

void TDbObj::Pick(bool forward)
{
    // A route picked from the list ends the route bar's pick, append or delete.
    if (ListObjectType == 100 + otRoute && Form1) {
        for (TToolButton* b : {Form1->btnAddRt, Form1->btnPickRt, Form1->btnDelRt})
            if (b) b->SetDown(false);
    }
    const QVariant data = lbListObj->currentData();
    const TObjectListLine* line = nullptr;
    if (data.isValid() && data.toULongLong() < ObjectListLines.size()) line = &ObjectListLines[data.toULongLong()];
    if (line) {
        const TObjectListLine picked = *line;  // the list is emptied by the pick
        SelectListedObject(&picked, forward);
    } else {
        SelectListedObject(nullptr, forward);
    }
    lbListObj->clear();
    hide();
}

// OK takes the route as listed whoever presses it (the route bar's OK and the chart's right click
// press it without a button); only Retour reverses it.
void TDbObj::OKClick(QObject*) { Pick(true); }
void TDbObj::RetourClick(QObject*) { Pick(false); }

void TDbObj::lbListObjKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Right) OKClick(OK);
    else if (key == Qt::Key_Left) RetourClick(nullptr);
}

void TDbObj::lbListObjChange()
{
    QCursor::setPos(OK->mapToGlobal(QPoint(50, 35 - OK->height())));
}

bool TDbObj::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbListObj && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Right || key == Qt::Key_Left) {
            lbListObjKeyDown(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
