/*
 * Maps object names to guarded pointers, which turn null when a form is destroyed, and passes new
 * forms to an optional hook.
 */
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

std::function<void(QWidget*)>& RegisteredHook()
{
    static std::function<void(QWidget*)> hook;
    return hook;
}
}  // namespace

void RegisterForm(QWidget* form)
{
    if (!form) return;
    // The name is read only here, so it must be set beforehand; a later form of the same name
    // replaces the earlier.
    Forms().insert(form->objectName(), form);
    if (RegisteredHook()) RegisteredHook()(form);
}

void SetFormRegisteredHook(std::function<void(QWidget*)> hook) { RegisteredHook() = std::move(hook); }

QWidget* FindForm(const QString& name)
{
    const auto it = Forms().constFind(name);
    return it == Forms().constEnd() ? nullptr : it->data();
}
