// The program's forms by name (their objectName), for code that reaches a form it does not hold:
// the language load and the arrangement of the floating dialogs. A form that was never created, or
// is gone, is simply not found.
#pragma once

#include <QString>

#include <functional>

class QWidget;

void RegisterForm(QWidget* form);
QWidget* FindForm(const QString& name);

// Called for every form registered from now on (a dialog made when the user first opens it gets
// the texts of the language chosen before); an empty hook ends the calls.
void SetFormRegisteredHook(std::function<void(QWidget*)> hook);
