// The pieces the symbol and track dialogs share: colour check lists, date pickers over the
// settings' dates, and the main window's redraw countdown.
#pragma once

#include <QDate>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>

class QCheckBox;
class QDateEdit;
class QListWidget;
class QPushButton;
class QWidget;

QFont DialogFont();
// Six checkable items, red to black: bit i of a mask is colour i + 1.
QListWidget* ColourCheckList(QWidget* parent, const char* name, QRect geometry);
void SetColourChecks(QListWidget* list, uint32_t mask);
uint32_t ColourChecks(const QListWidget* list);

QDateEdit* DatePicker(QWidget* parent, const char* name, QRect geometry);
QCheckBox* CheckBox(const QString& caption, QWidget* parent, const char* name, QRect geometry);
QPushButton* PushButton(const QString& caption, QWidget* parent, const char* name, QRect geometry);

// A date of the settings (days since 30 December 1899) and back.
QDate QDateOfDateTime(double dateTime);
double DateTimeOfQDate(const QDate& date);
// The picker's date into the setting and its C-time copy.
void StoreDate(const QDateEdit* picker, double& setting, int32_t& timeCopy);

// Quick successive changes end in one redraw: the main window redraws when the countdown runs out.
void SetRedrawCountdown(int seconds);
