/*
 * Builds the small controls that the object dialogs share and converts between control states and
 * stored settings. The conversions come in pairs, check marks with a bit mask and dates with day
 * counts. Each pair must stay inverse, since a dialog fills its controls with one half and stores
 * with the other.
 */
#include "userdata/ui/UserObjectDialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>

#include <cmath>

#include "core/NavHelpers.h"
#include "core/ui/Unit1.h"

namespace {
const QDate kDateTimeEpoch(1899, 12, 30);
}

QFont DialogFont()
{
    QFont f("DejaVu Sans");
    f.setPixelSize(11);
    return f;
}

QListWidget* ColourCheckList(QWidget* parent, const char* name, QRect geometry)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setGeometry(geometry);
    for (const char* colour : {"Red", "Blue", "Green", "Yellow", "Magenta", "Black"}) {
        auto* item = new QListWidgetItem(colour, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

void SetColourChecks(QListWidget* list, uint32_t mask)
{
    // A changed item emits itemChanged, so a caller that stores on that signal must hold its
    // handler off meanwhile. Mask bits beyond the list are ignored.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState((mask >> i) & 1u ? Qt::Checked : Qt::Unchecked);
}

uint32_t ColourChecks(const QListWidget* list)
{
    uint32_t mask = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) mask |= 1u << i;
    return mask;
}

QDateEdit* DatePicker(QWidget* parent, const char* name, QRect geometry)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setGeometry(geometry);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat("dd.MM.yyyy");
    picker->setDateRange(QDate(1980, 1, 1), QDate(2099, 12, 31));
    return picker;
}

QCheckBox* CheckBox(const QString& caption, QWidget* parent, const char* name, QRect geometry)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

QPushButton* PushButton(const QString& caption, QWidget* parent, const char* name, QRect geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

QDate QDateOfDateTime(double dateTime)
{
    // NaN, infinity, negative and very large values give the pickers' earliest date. The test
    // comes first because casting such a value to an integer could be undefined.
    if (!std::isfinite(dateTime) || dateTime < 0.0 || dateTime > 80000.0) return QDate(1980, 1, 1);
    // The fraction is the time of day and is dropped: 45352.75 gives 1 March 2024.
    return kDateTimeEpoch.addDays(static_cast<qint64>(std::floor(dateTime)));
}

double DateTimeOfQDate(const QDate& date) { return static_cast<double>(kDateTimeEpoch.daysTo(date)); }

void StoreDate(const QDateEdit* picker, double& setting, int32_t& timeCopy)
{
    setting = DateTimeOfQDate(picker->date());
    // DateToTimeT takes a pointer, so it gets a copy and the setting stays out of its reach.
    double date = setting;
    timeCopy = DateToTimeT(&date);
}

void SetRedrawCountdown(int seconds)
{
    // Overwrites what is left of an earlier countdown, so the wait begins again.
    if (Form1) Form1->RedrawCountdown = seconds;
}
