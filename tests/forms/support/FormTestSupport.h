#pragma once

#include "data/uDM.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/forms/support/KeyboardHelpers.h" // TypeLetters, FocusedControl
#include "tests/ui/UiTestSupport.h" // DialogRecorder, Dialogs(), WhileShown, ShowActive

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

class QAbstractButton;

// Which the application creates first, the data module or the form: the order in which the
// program that shows the form creates them (a form created first must not need the module).
enum class Creation { ModuleFirst, FormFirst };

// One form's tests: the application object creates the data module and the form once per test
// program, in the given order, as at start-up; every test starts with no dialog recorded and
// reaches the form through `form`.
template <class Form, Form*& Variable, Creation Order> class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Order == Creation::FormFirst)
            CreateOnce(Variable);
        CreateOnce(dmbd2);
        CreateOnce(Variable);
        form = Variable;
        Dialogs().Clear();
    }
    Form* form = nullptr;

private:
    template <class T> static void CreateOnce(T*& variable) {
        if (!variable)
            Application->CreateForm(variable);
    }
};

// A number as its decimal digits, as a user types it.
inline QString Num(int n) {
    return QString::number(n);
}

inline int Occurrences(const QStringList& items, const QString& value) {
    return static_cast<int>(std::count(items.begin(), items.end(), value));
}

// Picks an item from the list as the user would.
inline void Choose(TComboBox* box, const QString& item) {
    const int i = box->findText(item);
    ASSERT_GE(i, 0) << item.toStdString() << " is not in " << box->objectName().toStdString();
    box->setCurrentIndex(i);
}

// Replaces a text field's or combo box's text as a user would (select all, type); any letters.
void TypeInto(QWidget* field, const QString& text);

// The ways a user presses a form's button from the field being typed in: a mouse click on it
// (the field loses the focus to the button), Alt with the button's letter (the focus stays in
// the field), Tab out of the field and then a mouse click.
enum class Press { Mouse, AltKey, TabThenMouse };
inline constexpr Press EveryPress[] = {Press::Mouse, Press::AltKey, Press::TabThenMouse};
const char* PressName(Press how);
void PressButton(QAbstractButton* button, Press how);
