#pragma once

#include <QString>

namespace ui {

// How the desktop knows the program: the desktop entry its windows belong to (its file name
// without ".desktop", so that the shell matches windows to the menu entry) and the icon of its
// windows, from the icon theme (the installed package's hicolor icon) or, where the theme has
// none, from `fallbackIcon` (a resource built into the program). Call after TApplication.
void SetDesktopIdentity(const QString& desktopFileName, const QString& iconName,
                        const QString& fallbackIcon);

} // namespace ui
