#include "core/ui/QtMessageBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QPushButton>

#include "platform/os/MessageBox.h"
#include "platform/os/TextCodec.h"

namespace {

QString FromCp1252(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

int Present(const MessageBoxRequest& request)
{
    QMessageBox box;
    // Outside texts (language files, AIS names) are never taken as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(FromCp1252(request.text));
    box.setWindowTitle(FromCp1252(request.caption));

    switch (request.style & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }

    QMessageBox::StandardButtons buttons;
    switch (request.style & 0x0F) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: buttons = QMessageBox::Ok; break;
    }
    box.setStandardButtons(buttons);
    if (request.style & MB_DEFBUTTON2) {
        const auto list = box.buttons();
        if (list.size() > 1) box.setDefaultButton(qobject_cast<QPushButton*>(list[1]));
    }

    // No owner window; system-modal boxes stay above everything.
    Qt::WindowFlags flags = box.windowFlags();
    if (request.style & (MB_TOPMOST | MB_SYSTEMMODAL)) flags |= Qt::WindowStaysOnTopHint;
    box.setWindowFlags(flags);
    box.setWindowModality(Qt::ApplicationModal);

    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

}  // namespace

void InstallQtMessageBoxPresenter() { SetMessageBoxPresenter(Present); }
