#include "platform/ui/DesktopIdentity.h"

#include <QApplication>
#include <QIcon>

namespace ui {

void SetDesktopIdentity(const QString& desktopFileName, const QString& iconName,
                        const QString& fallbackIcon) {
    QGuiApplication::setDesktopFileName(desktopFileName);
    QApplication::setWindowIcon(QIcon::fromTheme(iconName, QIcon(fallbackIcon)));
}

} // namespace ui
