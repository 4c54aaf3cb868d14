#include "platform/ui/AppServices.h"

#include <QCoreApplication>

#include <algorithm>

namespace ui {

namespace {

ApplicationServices* current = nullptr;

} // namespace

void SetApplicationServices(ApplicationServices* services) {
    current = services;
}

ApplicationServices* CurrentApplicationServices() {
    return current;
}

QString ApplicationTitle() {
    return current ? current->Title()
                   : TitleFromExecutable(QCoreApplication::applicationFilePath());
}

void RunGuarded(const std::function<void()>& f) {
    // Without an application object, exceptions from f reach the caller.
    if (current)
        current->Guard(f);
    else
        f();
}

QString TitleFromExecutable(const QString& path) {
    QString name = path;
    // "/opt/app.d/VENDAS.exe" gives "Vendas"; with no separator both searches return -1 and the
    // whole name stays.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(slash + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString WithFinalPeriod(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

} // namespace ui
