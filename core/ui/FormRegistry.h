// The program's forms by name (their objectName), for code that reaches a form it does not hold:
// the language load and the arrangement of the floating dialogs. A form that was never created, or
// is gone, is simply not found.
#pragma once

#include <QString>

class QWidget;

void RegisterForm(QWidget* form);
QWidget* FindForm(const QString& name);
