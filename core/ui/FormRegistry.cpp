#include "core/ui/FormRegistry.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {
QHash<QString, QPointer<QWidget>>& Forms()
{
    static QHash<QString, QPointer<QWidget>> forms;
    return forms;
}
}  // namespace

void RegisterForm(QWidget* form)
{
    if (form) Forms().insert(form->objectName(), form);
}

QWidget* FindForm(const QString& name)
{
    const auto it = Forms().constFind(name);
    return it == Forms().constEnd() ? nullptr : it->data();
}
