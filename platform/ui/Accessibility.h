#pragma once

namespace ui {

// What assistive technology (AT-SPI on Linux) is told about our windows and controls: a form is
// a dialog and the main window a frame, each named by its caption (Qt's default for a plain
// QWidget window is a "filler"); a combo box is named by its accessibleName (Qt's default on
// Linux names it by its text, so a box showing "-Selecione-" would be announced by that).
// Installed by the application object before any window is shown.
void InstallAccessibility();

} // namespace ui
