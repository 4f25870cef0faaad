/*
 * Turns a Win32-style message box request into a modal QMessageBox and the user's answer back into
 * an ID code. Installing the presenter hands Present to the message box layer, which then calls it
 * for each box; Present keeps no state between calls and returns only when the box is closed.
 */
#include "core/ui/QtMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include <vector>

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

    // The icon is a number in bits 4 to 7, not a set of flags, so the whole field is compared.
    switch (request.style & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }

    // The buttons in the order the style names them, so MB_DEFBUTTONn picks the n-th.
    std::vector<QMessageBox::StandardButton> order;
    switch (request.style & MB_TYPEMASK) {
    case MB_OKCANCEL: order = {QMessageBox::Ok, QMessageBox::Cancel}; break;
    case MB_YESNOCANCEL: order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}; break;
    case MB_YESNO: order = {QMessageBox::Yes, QMessageBox::No}; break;
    default: order = {QMessageBox::Ok}; break;
    }
    // This set of flags has no order, so the default button has to be looked up in the vector.
    QMessageBox::StandardButtons buttons;
    for (const auto b : order) buttons |= b;
    box.setStandardButtons(buttons);
    // MB_DEFBUTTON2 is 0x100, giving index 1: No in a Yes/No box. An index past the last button
    // falls back to the first.
    const size_t defaultIndex = (request.style & MB_DEFMASK) >> 8;
    box.setDefaultButton(order[defaultIndex < order.size() ? defaultIndex : 0]);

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
