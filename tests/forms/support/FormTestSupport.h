#pragma once

#include "tests/forms/support/KeyboardHelpers.h" // TypeLetters, FocusedControl
#include "tests/ui/UiTestSupport.h" // DialogRecorder, Dialogs(), WhileShown, ShowActive

#include <QString>

// Replaces a text field's or combo box's text as a user would (select all, type); any letters.
void TypeInto(QWidget* field, const QString& text);
