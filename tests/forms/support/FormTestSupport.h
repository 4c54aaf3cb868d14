#pragma once

#include "tests/forms/support/KeyboardHelpers.h" // TypeLetters, FocusedControl
#include "tests/ui/UiTestSupport.h" // DialogRecorder, Dialogs(), WhileShown, ShowActive

#include <QString>

class QAbstractButton;

// Replaces a text field's or combo box's text as a user would (select all, type); any letters.
void TypeInto(QWidget* field, const QString& text);

// The ways a user presses a form's button from the field being typed in: a mouse click on it
// (the field loses the focus to the button), Alt with the button's letter (the focus stays in
// the field), Tab out of the field and then a mouse click.
enum class Press { Mouse, AltKey, TabThenMouse };
inline constexpr Press EveryPress[] = {Press::Mouse, Press::AltKey, Press::TabThenMouse};
const char* PressName(Press how);
void PressButton(QAbstractButton* button, Press how);
