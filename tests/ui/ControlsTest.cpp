// The standard controls and the masked edit on a shown form: the date field's refusal to be
// left and Esc, length limits by typing and pasting, the password field, and the combo box's
// text line through item changes and lookup fills.
#include "tests/ui/UiTestSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TextEntry.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

const QString InvalidInput = u"Invalid input value.  Use escape key to abandon changes."_qs;

// A form as the inmate form lays out a date field: a date, a plain edit after it, a button.
struct DateForm {
    TestForm form;
    TMaskEdit* date = AddControl<TMaskEdit>(&form, 0, u"mskDatNasc"_qs);
    TEdit* next = AddControl<TEdit>(&form, 1, u"edtnomePai"_qs);
    TButton* button = AddControl<TButton>(&form, 2, u"btnSair"_qs);
    int clicks = 0;

    DateForm() {
        date->setEditMask(u"!99/99/0000;1;_"_qs);
        date->setMaxLength(10);
        date->setGeometry(16, 16, 65, 21);
        next->setGeometry(16, 48, 120, 21);
        button->setText(u"&Sair"_qs);
        button->setGeometry(16, 80, 75, 25);
        form.OnClick(button, [this] { ++clicks; });
        form.InitForm(0, 0, 300, 200);
        ShowActive(form);
        date->setFocus(Qt::TabFocusReason);
    }
    void Type(const QString& text) { QTest::keyClicks(date, text); }
    void Tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
};

TEST(MaskEdit, ChangedDateWithAnEmptyYearPositionRefusesToBeLeft) {
    DateForm f;
    EXPECT_EQ(f.date->text(), u"__/__/____"_qs);
    f.date->setCursorPosition(0);
    f.Type(u"1203201"_qs);
    EXPECT_EQ(f.date->text(), u"12/03/201_"_qs);
    EXPECT_TRUE(f.date->Modified());

    // By Tab, by the mouse on the button (not clicked), and by code: each refused.
    f.Tab();
    QTest::mouseClick(f.button, Qt::LeftButton);
    f.next->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(Dialogs().shown.size(), 3u);
    for (const ui::DialogRequest& r : Dialogs().shown) {
        EXPECT_EQ(r.kind, ui::DialogRequest::Kind::ApplicationError);
        EXPECT_EQ(r.caption, Application->Title());
        EXPECT_EQ(r.text, InvalidInput);
    }
    EXPECT_EQ(Dialogs().beeps, 3);
    EXPECT_EQ(f.clicks, 0);
    EXPECT_EQ(QApplication::focusWidget(), f.date);
    EXPECT_EQ(f.date->cursorPosition(), 9); // the first empty required position
    EXPECT_EQ(f.date->text(), u"12/03/201_"_qs);

    // Filled, it lets the focus go.
    f.Type(u"9"_qs);
    f.Tab();
    EXPECT_EQ(QApplication::focusWidget(), f.next);
    EXPECT_EQ(Dialogs().shown.size(), 3u);
    EXPECT_EQ(f.date->Text(), u"12/03/2019"_qs);
}

TEST(MaskEdit, AnOptionalPositionLeftEmptyIsNotRefused) {
    DateForm f;
    f.date->setCursorPosition(0);
    f.Type(u"1/3/2024"_qs);
    f.Tab();
    EXPECT_TRUE(Dialogs().shown.empty());
    EXPECT_EQ(f.date->Text(), u"1 /3 /2024"_qs);
}

TEST(MaskEdit, AMessageBoxTakingTheFocusDoesNotValidateAgain) {
    DateForm f;
    QWidget other; // stands for the real message box: a window that takes the focus
    Dialogs().onShow = [&](const ui::DialogRequest&) {
        other.show();
        QApplication::setActiveWindow(&other);
        QApplication::setActiveWindow(&f.form);
    };
    f.Type(u"1"_qs);
    f.Tab();
    EXPECT_EQ(Dialogs().shown.size(), 1u);
    EXPECT_EQ(Dialogs().beeps, 1);
    EXPECT_EQ(QApplication::focusWidget(), f.date);
    // The focus coming back with the form's window starts no new edit: Esc still goes back
    // to the text the field had when it was entered.
    QTest::keyClick(f.date, Qt::Key_Escape);
    EXPECT_EQ(f.date->text(), u"__/__/____"_qs);
}

TEST(MaskEdit, EscAbandonsTheChangesAndTheFieldCanBeLeft) {
    DateForm f;
    f.date->SetText(u"01/01/2000"_qs);
    f.date->setFocus(Qt::OtherFocusReason);
    f.next->setFocus(Qt::TabFocusReason);
    f.date->setFocus(Qt::TabFocusReason); // entered with "01/01/2000"
    f.date->setCursorPosition(6);
    QTest::keyClick(f.date, Qt::Key_Delete);
    QTest::keyClick(f.date, Qt::Key_Backspace);
    EXPECT_EQ(f.date->text(), u"01/0_/_000"_qs);
    f.Tab();
    EXPECT_EQ(Dialogs().shown.size(), 1u); // refused once
    QTest::keyClick(f.date, Qt::Key_Escape);
    EXPECT_EQ(f.date->text(), u"01/01/2000"_qs); // the text before editing
    EXPECT_FALSE(f.date->Modified());
    f.Tab();
    EXPECT_EQ(QApplication::focusWidget(), f.next);
    EXPECT_EQ(Dialogs().shown.size(), 1u);
    EXPECT_TRUE(f.form.isVisible()); // Esc never closes the form
}

TEST(MaskEdit, UnchangedResetOrCodeSetFieldsAreNotValidated) {
    DateForm f;
    f.Tab(); // untouched blank date
    f.date->setFocus(Qt::TabFocusReason);
    f.Type(u"12"_qs);
    f.form.ResetEntryFields(); // the "&Limpar" button
    EXPECT_EQ(f.date->Text(), u"  /  /    "_qs);
    EXPECT_FALSE(f.date->Modified());
    f.Tab();
    f.date->SetText(u"1"_qs); // by code
    f.date->setFocus(Qt::TabFocusReason);
    f.Tab();
    EXPECT_TRUE(Dialogs().shown.empty());
    EXPECT_EQ(Dialogs().beeps, 0);
}

TEST(MaskEdit, PastingFillsPositions) {
    DateForm f;
    QGuiApplication::clipboard()->setText(u"25121999"_qs);
    f.date->setCursorPosition(0);
    QTest::keyClick(f.date, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.date->text(), u"25/12/1999"_qs);
    QGuiApplication::clipboard()->setText(u"07/09/1822"_qs);
    f.date->selectAll();
    QTest::keyClick(f.date, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.date->Text(), u"07/09/1822"_qs);
    EXPECT_TRUE(f.date->Modified());
}

// Every editing key at several cursor places in a filled date: the text keeps the mask's shape
// (digits or "_" in the positions, the separators in their place) and reads as it shows.
TEST(MaskEdit, EditingKeysAndPastesKeepTheMasksShape) {
    DateForm f;
    const bool selectionPaste = QGuiApplication::clipboard()->supportsSelection();
    struct Key {
        const char* name;
        Qt::Key key; // Qt::Key_unknown: a middle click
        Qt::KeyboardModifiers mods;
    } keys[] = {
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier},
        {"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier},
        {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier},
        {"Alt+Delete", Qt::Key_Delete, Qt::AltModifier},
        {"Ctrl+K", Qt::Key_K, Qt::ControlModifier},
        {"Ctrl+U", Qt::Key_U, Qt::ControlModifier},
        {"Ctrl+D", Qt::Key_D, Qt::ControlModifier},
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
        {"Insert", Qt::Key_Insert, Qt::NoModifier},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
        {"middle click", Qt::Key_unknown, Qt::NoModifier},
    };
    // What some of them leave, the cursor where the user had it and elsewhere.
    const std::map<std::pair<std::string, int>, QString> shown = {
        {{"Ctrl+Delete", 5}, u"12/05/____"_qs},    {{"Ctrl+Delete", 0}, u"__/05/2020"_qs},
        {{"Ctrl+Backspace", 5}, u"12/__/2020"_qs}, {{"Ctrl+Backspace", 6}, u"12/__/2020"_qs},
        {{"Alt+Backspace", 10}, u"12/05/____"_qs}, {{"Ctrl+K", 3}, u"12/__/____"_qs},
        {{"Ctrl+U", 6}, u"__/__/____"_qs},         {{"Ctrl+D", 3}, u"12/_5/2020"_qs},
        {{"Ctrl+V", 6}, u"12/05/1999"_qs},         {{"Shift+Insert", 0}, u"19/99/2020"_qs},
        {{"Ctrl+Z", 5}, u"12/05/2020"_qs},
    };
    for (const Key& k : keys) {
        for (const int cursor : {0, 2, 3, 5, 6, 9, 10}) {
            SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(cursor));
            f.date->selectAll();
            f.Type(u"12052020"_qs);
            ASSERT_EQ(f.date->text(), u"12/05/2020"_qs);
            f.date->setCursorPosition(cursor);
            QGuiApplication::clipboard()->setText(u"1999"_qs);
            if (selectionPaste)
                QGuiApplication::clipboard()->setText(u"1999"_qs, QClipboard::Selection);
            if (k.key == Qt::Key_unknown) {
                // About where the cursor is (the press moves it to the click).
                const int x =
                    3 + f.date->fontMetrics().horizontalAdvance(f.date->text().left(cursor));
                const QPoint at(x, f.date->height() / 2);
                QTest::mouseClick(f.date, Qt::MiddleButton, {}, at);
            } else {
                QTest::keyClick(f.date, k.key, k.mods);
            }
            const QString text = f.date->text();
            if (text.size() != 10) {
                ADD_FAILURE() << "out of shape: " << text.toStdString();
                continue;
            }
            for (int i = 0; i < 10; ++i) {
                if (i == 2 || i == 5)
                    EXPECT_EQ(text[i], u'/') << text.toStdString();
                else
                    EXPECT_TRUE(text[i].isDigit() || text[i] == u'_') << text.toStdString();
            }
            EXPECT_EQ(f.date->Text(), QString(text).replace(u'_', u' '));
            if (const auto it = shown.find({k.name, cursor}); it != shown.end()) {
                EXPECT_EQ(text, it->second);
            }
            EXPECT_EQ(QApplication::focusWidget(), f.date);
        }
    }
    EXPECT_TRUE(Dialogs().shown.empty());
}

TEST(MaskEdit, WithoutAMaskItIsAPlainFieldAndAPasswordField) {
    TestForm form;
    auto* height = AddControl<TMaskEdit>(&form, 0, u"edtAltura"_qs);
    auto* password = AddControl<TMaskEdit>(&form, 1, u"mskPassword"_qs);
    password->setEchoMode(QLineEdit::Password);
    password->setMaxLength(8);
    form.InitForm(0, 0, 300, 200);
    ShowActive(form);

    height->setFocus();
    QTest::keyClicks(height, u"1,75 m"_qs);
    EXPECT_EQ(height->Text(), u"1,75 m"_qs);
    EXPECT_GT(height->maxLength(), 1'000'000); // no limit

    password->setFocus();
    QTest::keyClicks(password, u"segredo123"_qs);
    EXPECT_EQ(password->Text(), u"segredo1"_qs);
    EXPECT_EQ(password->displayText().size(), 8);
    EXPECT_FALSE(password->displayText().contains(u"segredo"_qs));
    // A paste longer than the room is refused whole: the password is never a part of it.
    password->clear();
    QGuiApplication::clipboard()->setText(u"colado-de-fora"_qs);
    QTest::keyClick(password, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(password->Text(), QString());
    ASSERT_NE(ui::FieldNote(password), nullptr);
    EXPECT_EQ(ui::FieldNote(password)->text(),
              u"Texto não inserido: ele tem 14 caracteres e cabem 8 neste campo."_qs);
    QGuiApplication::clipboard()->setText(u"colado-d"_qs);
    QTest::keyClick(password, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(password->Text(), u"colado-d"_qs);
    EXPECT_EQ(ui::FieldNote(password), nullptr); // the next key press ended the note
    height->setFocus();                          // an unmasked field is never refused
    EXPECT_TRUE(Dialogs().shown.empty());
}

TEST(Edit, LengthLimitStopsTypingRefusesAPasteThatDoesNotFitAndNoLimitMeansNone) {
    TestForm form;
    auto* rg = AddControl<TEdit>(&form, 0, u"edtRGDetento"_qs);
    rg->setMaxLength(7);
    auto* login = AddControl<TEdit>(&form, 1, u"edtLogin"_qs);
    form.InitForm(0, 0, 300, 200);
    ShowActive(form);

    rg->setFocus();
    QTest::keyClicks(rg, u"123456789"_qs);
    EXPECT_EQ(rg->Text(), u"1234567"_qs);
    // A paste goes in whole or not at all; the room left counts, a selection replaced is room.
    struct Case {
        const char* what;
        QString before;
        int selectFrom, selectTo; // the selection the paste replaces
        QString pasted, after;
        qsizetype room; // in the note; -1: no note
    } cases[] = {
        {"too long for an empty field", {}, 0, 0, u"abcdefghij"_qs, {}, 7},
        {"as long as the limit", {}, 0, 0, u"abcdefg"_qs, u"abcdefg"_qs, -1},
        {"one too many for the room left", u"1234"_qs, 4, 4, u"abcd"_qs, u"1234"_qs, 3},
        {"fits in the room left", u"1234"_qs, 4, 4, u"abc"_qs, u"1234abc"_qs, -1},
        {"replaces a selection", u"1234567"_qs, 2, 5, u"xyz"_qs, u"12xyz67"_qs, -1},
        {"an emoji is one character", u"Drag"_qs, 4, 4, u"ão😀"_qs, u"Dragão😀"_qs, -1},
        {"an emoji past the limit", u"Dragão"_qs, 6, 6, u"😀😀"_qs, u"Dragão"_qs, 1},
        // "õ" as "o" and a combining tilde is one character shown, and read as one code point.
        {"a letter with a combining mark is one character",
         {},
         0,
         0,
         u"Drago\u0303es"_qs,
         u"Dragões"_qs,
         -1},
        {"a combining mark past the limit", u"1234"_qs, 4, 4, u"o\u0303o\u0303o\u0303o\u0303"_qs,
         u"1234"_qs, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialogs().Clear();
        rg->setText(c.before);
        rg->setSelection(c.selectFrom, c.selectTo - c.selectFrom);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(rg, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(rg->Text(), c.after);
        EXPECT_EQ(Dialogs().beeps, c.room < 0 ? 0 : 1);
        if (c.room < 0) {
            EXPECT_EQ(ui::FieldNote(rg), nullptr);
        } else {
            ASSERT_NE(ui::FieldNote(rg), nullptr);
            EXPECT_EQ(ui::FieldNote(rg)->text(),
                      u"Texto não inserido: ele tem %1 caracteres e cabem %2 neste campo."_qs
                          .arg(ui::CharacterCount(c.pasted))
                          .arg(c.room));
        }
    }
    // Typing an emoji at the limit is refused whole, never half of its surrogate pair.
    rg->setText(u"Dragão"_qs);
    rg->end(false);
    QTest::sendKeyEvent(QTest::Click, rg, Qt::Key_unknown, u"😀"_qs, Qt::NoModifier);
    EXPECT_EQ(rg->Text(), u"Dragão😀"_qs);
    QTest::sendKeyEvent(QTest::Click, rg, Qt::Key_unknown, u"😀"_qs, Qt::NoModifier);
    EXPECT_EQ(rg->Text(), u"Dragão😀"_qs);
    rg->clear();

    const QString huge = QString(u'x').repeated(40000); // beyond Qt's default of 32767
    QGuiApplication::clipboard()->setText(huge);
    login->setFocus();
    QTest::keyClick(login, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(login, u"yz"_qs);
    EXPECT_EQ(login->Text().size(), 40002);
}

// Every text control, by every way a text arrives from outside: a text holding a control
// character or several lines is refused whole (a beep, a note at the field, the text unchanged),
// one closing line break is dropped, a clean text is taken.
TEST(TextControls, APasteOrDropHoldingAControlCharacterIsRefusedAndOneClosingLineBreakDropped) {
    TestForm form;
    auto* edit = AddControl<TEdit>(&form, 0, u"edtNome"_qs);
    auto* combo = AddControl<TComboBox>(&form, 1, u"cbCabelo1"_qs);
    auto* password = AddControl<TMaskEdit>(&form, 2, u"mskPassword"_qs);
    password->setEchoMode(QLineEdit::Password);
    auto* date = AddControl<TMaskEdit>(&form, 3, u"mskDatNasc"_qs);
    date->setEditMask(u"!99/99/0000;1;_"_qs);
    form.InitForm(0, 0, 300, 200);
    ShowActive(form);

    enum Way { CtrlV, ShiftInsert, Drop, ContextMenu };
    // Keys go where the keyboard goes: to the focused widget (a combo box, not its text line),
    // as a real key press does.
    auto bring = [](QLineEdit* line, Way way, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        switch (way) {
        case CtrlV:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            break;
        case ShiftInsert:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Drop: {
            QMimeData data;
            data.setText(text);
            const QPoint at = line->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(line, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(line, &drop);
            break;
        }
        case ContextMenu: {
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, line->rect().center(),
                                        line->mapToGlobal(line->rect().center()));
            QApplication::sendEvent(line, &menuEvent);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* paste = nullptr;
            for (QAction* a : menu->actions())
                if (a->text().startsWith(u"&Paste"_qs))
                    paste = a;
            ASSERT_NE(paste, nullptr);
            if (paste->isEnabled())
                paste->trigger();
            menu->close();
            break;
        }
        }
    };
    const struct {
        QString text;
        const char16_t* why;
    } refused[] = {
        {u"ab"_qs + QChar(0) + u"cd"_qs, u"um caractere de controle"},
        {u"a\tb"_qs, u"um caractere de controle"},
        {u"x"_qs + QChar(0x7f), u"um caractere de controle"},
        {u"y"_qs + QChar(0x85), u"um caractere de controle"},
        {u"linha\nduas"_qs, u"mais de uma linha"},
        {u"linha\n\n"_qs, u"mais de uma linha"},
        {u"a\r\nb\r\n"_qs, u"mais de uma linha"},
        {u"\nlinha"_qs, u"mais de uma linha"},
    };
    const struct {
        QString text, after;
    } taken[] = {
        {u" e depois"_qs, u"antes e depois"_qs},
        {u" linha\n"_qs, u"antes linha"_qs},
        {u" linha\r\n"_qs, u"antes linha"_qs},
        {u" linha\r"_qs, u"antes linha"_qs},
        {u"\n"_qs, u"antes"_qs},
    };
    for (QLineEdit* line :
         {static_cast<QLineEdit*>(edit), combo->lineEdit(), static_cast<QLineEdit*>(password)}) {
        for (const Way way : {CtrlV, ShiftInsert, Drop, ContextMenu}) {
            SCOPED_TRACE(line->parentWidget()->objectName().toStdString() + "/" +
                         line->objectName().toStdString() + ", way " + std::to_string(way));
            line->setFocus(Qt::OtherFocusReason);
            for (const auto& r : refused) {
                line->setText(u"antes"_qs);
                line->setCursorPosition(5);
                Dialogs().Clear();
                bring(line, way, r.text);
                EXPECT_EQ(line->text(), u"antes"_qs);
                EXPECT_EQ(Dialogs().beeps, 1);
                ASSERT_NE(ui::FieldNote(line), nullptr);
                EXPECT_EQ(ui::FieldNote(line)->text(),
                          u"Texto não inserido: ele tem "_qs + QString::fromUtf16(r.why) + u'.');
                // A tool tip to a screen reader, which announces it, named by its text.
                QAccessibleInterface* note =
                    QAccessible::queryAccessibleInterface(ui::FieldNote(line));
                EXPECT_EQ(note->role(), QAccessible::ToolTip);
                EXPECT_EQ(note->text(QAccessible::Name), ui::FieldNote(line)->text());
            }
            for (const auto& t : taken) {
                line->setText(u"antes"_qs);
                line->setCursorPosition(5);
                // A note of an earlier refusal goes with the text that went in since, by the
                // mouse as by a key.
                ui::ShowFieldNote(line, u"Texto não inserido: ele tem mais de uma linha."_qs);
                Dialogs().Clear();
                bring(line, way, t.text);
                EXPECT_EQ(line->text(), t.after);
                EXPECT_EQ(Dialogs().beeps, 0);
                if (t.after != u"antes"_qs) {
                    EXPECT_EQ(ui::FieldNote(line), nullptr);
                }
            }
        }
    }
    // A date takes a paste through its mask whole or not at all, and says why when not.
    date->setFocus(Qt::OtherFocusReason);
    const struct {
        QString pasted;
        QString shown; // the field afterwards; its text before was "__/__/____"
        QString note;  // empty when the paste went in
    } datePastes[] = {
        {u"12"_qs + QChar(0) + u"052020"_qs, u"__/__/____"_qs,
         u"Texto não inserido: ele tem um caractere de controle."_qs},
        {u"12052020\r\n"_qs, u"12/05/2020"_qs, {}},
        {u"12/05/2020"_qs, u"12/05/2020"_qs, {}},
        {u"1205\n2020"_qs, u"__/__/____"_qs, u"Texto não inserido: ele tem mais de uma linha."_qs},
        {u"Maria\n"_qs, u"__/__/____"_qs,
         u"Texto não inserido: ele não cabe no formato deste campo."_qs},
        {u"120520201"_qs, u"__/__/____"_qs,
         u"Texto não inserido: ele não cabe no formato deste campo."_qs},
        {u"1205a2020"_qs, u"__/__/____"_qs,
         u"Texto não inserido: ele não cabe no formato deste campo."_qs},
    };
    for (const auto& c : datePastes) {
        SCOPED_TRACE(c.pasted.toStdString());
        date->SetText(QString());
        date->setCursorPosition(0);
        const int beeps = Dialogs().beeps;
        bring(date, CtrlV, c.pasted);
        EXPECT_EQ(date->text(), c.shown);
        if (c.note.isEmpty()) {
            EXPECT_EQ(ui::FieldNote(date), nullptr);
            EXPECT_EQ(Dialogs().beeps, beeps);
        } else {
            ASSERT_NE(ui::FieldNote(date), nullptr);
            EXPECT_EQ(ui::FieldNote(date)->text(), c.note);
            EXPECT_EQ(Dialogs().beeps, beeps + 1);
        }
    }
    EXPECT_TRUE(Dialogs().shown.empty());
}

// A combo box as a form declares it: the items of the layout, then CaptureInitialState.
TComboBox* DeclaredCombo(QWidget* parent, const QStringList& items, const QString& initial) {
    auto* box = new TComboBox(parent);
    if (!initial.isNull())
        box->setInitialText(initial);
    for (const QString& item : items)
        box->addItem(item);
    box->CaptureInitialState();
    return box;
}

TEST(ComboBox, TextLineStartsWithTheInitialTextNotTheFirstItem) {
    QWidget parent;
    EXPECT_EQ(DeclaredCombo(&parent, {u"M"_qs, u"F"_qs}, {})->Text(), QString());
    EXPECT_EQ(DeclaredCombo(&parent, {u"Solteiro"_qs}, u"-Selecione-"_qs)->Text(),
              u"-Selecione-"_qs);
    TComboBox* sector = DeclaredCombo(&parent, {}, u"-Selecinone-"_qs);
    EXPECT_EQ(sector->Text(), u"-Selecinone-"_qs);
    EXPECT_EQ(sector->count(), 0); // the initial text is not an item
    EXPECT_TRUE(sector->isEditable());
}

TEST(ComboBox, ListChangesNeverTouchTheTextLine) {
    QWidget parent;
    TComboBox* box = DeclaredCombo(&parent, {}, {});
    box->addItem(u"1"_qs); // Qt would select the first item of an empty list
    box->addItems({u"2"_qs, u"3"_qs});
    EXPECT_EQ(box->Text(), QString());
    box->setCurrentIndex(1); // the user picks "2"
    EXPECT_EQ(box->Text(), u"2"_qs);
    box->removeItem(1); // Qt would show another item
    EXPECT_EQ(box->Text(), u"2"_qs);
    box->clear();
    EXPECT_EQ(box->Text(), u"2"_qs);
}

TEST(ComboBox, LookupFillReplacesItsRowsBehindTheDeclaredItemsInOneStep) {
    QWidget parent;
    TComboBox* cell = DeclaredCombo(&parent, {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs}, {});
    QSignalSpy inserted(cell->model(), &QAbstractItemModel::rowsInserted);
    cell->ReplaceLookupItems({u"10"_qs, u"11"_qs});
    EXPECT_EQ(cell->Items(), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"10"_qs, u"11"_qs}));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(cell->Text(), QString());
    cell->setCurrentIndex(5); // "11" chosen
    cell->ReplaceLookupItems({u"12"_qs});
    EXPECT_EQ(cell->Items(), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"12"_qs}));
    EXPECT_EQ(cell->Text(), u"11"_qs); // kept, though no longer an item
    cell->ReplaceLookupItems({});
    EXPECT_EQ(cell->count(), 4);

    TComboBox* sector = DeclaredCombo(&parent, {}, u"-Selecinone-"_qs);
    sector->ReplaceLookupItems({u"7"_qs});
    EXPECT_EQ(sector->Text(), u"-Selecinone-"_qs);
}

// The rows of a fill are held apart from the declared items: code that changes items in their
// midst, and the search of an item when the box is left, see one list in order.
TEST(ComboBox, ItemsChangedAmongTheLookupRowsStayInOrder) {
    QWidget parent;
    struct Case {
        const char* what;
        std::function<void(TComboBox&)> change;
        QStringList items;
    };
    const Case cases[] = {
        {"remove a row",
         [](TComboBox& b) { b.removeItem(3); },
         {u"S"_qs, u"N"_qs, u"10"_qs, u"12"_qs}},
        {"insert among them",
         [](TComboBox& b) { b.insertItem(3, u"x"_qs); },
         {u"S"_qs, u"N"_qs, u"10"_qs, u"x"_qs, u"11"_qs, u"12"_qs}},
        {"add behind them",
         [](TComboBox& b) { b.addItem(u"x"_qs); },
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs, u"x"_qs}},
        {"rename one",
         [](TComboBox& b) { b.setItemText(4, u"y"_qs); },
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"y"_qs}},
        {"insert before them",
         [](TComboBox& b) { b.insertItem(0, u"x"_qs); },
         {u"x"_qs, u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComboBox* box = DeclaredCombo(&parent, {u"S"_qs, u"N"_qs}, {});
        box->ReplaceLookupItems({u"10"_qs, u"11"_qs, u"12"_qs});
        EXPECT_EQ(box->findText(u"11"_qs), 3);
        EXPECT_EQ(box->findText(u"s"_qs), -1); // case-sensitive
        c.change(*box);
        EXPECT_EQ(box->Items(), c.items);
        EXPECT_EQ(box->findText(c.items.back()), c.items.size() - 1);
        EXPECT_EQ(box->Text(), QString());
        // The next fill replaces every row behind the declared items.
        box->ReplaceLookupItems({u"20"_qs});
        EXPECT_EQ(box->Items().back(), u"20"_qs);
        EXPECT_EQ(box->count(), 3); // the first two rows, whatever they are now, and the fill
    }
}

TEST(ComboBox, EnterNeverInsertsAndResetKeepsTheItems) {
    TestForm form;
    auto* box = AddControl<TComboBox>(&form, 0, u"cbEscolaridade"_qs);
    box->setInitialText(u"-Selecione-"_qs);
    box->addItems({u"Analfabeto"_qs, u"Primário"_qs});
    form.InitForm(0, 0, 300, 200);
    ShowActive(form);
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), u"Doutorado"_qs);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->Text(), u"Doutorado"_qs);
    box->ReplaceLookupItems({u"x"_qs});
    form.ResetEntryFields();
    EXPECT_EQ(box->Text(), u"-Selecione-"_qs);
    EXPECT_EQ(box->count(), 3);
}

// A form with a combo box between two edits and a button, the box holding items that begin
// with what is typed and differ from it in case only.
struct ComboForm {
    TestForm form;
    TEdit* before = AddControl<TEdit>(&form, 0, u"edtAntes"_qs);
    TComboBox* box = AddControl<TComboBox>(&form, 1, u"cbNumLocSetor"_qs);
    TEdit* after = AddControl<TEdit>(&form, 2, u"edtDepois"_qs);
    TButton* button = AddControl<TButton>(&form, 3, u"btnCadastrar"_qs);
    QString sent; // the text line when the button was clicked

    explicit ComboForm(bool boxFirst = false) {
        if (boxFirst)
            before->setProperty("tabNumber", 5);
        box->setInitialText(u"-Selecinone-"_qs);
        box->addItems({u"40"_qs, u"4"_qs, u"S"_qs, u"Sim"_qs});
        before->setGeometry(8, 8, 80, 21);
        box->setGeometry(8, 40, 80, 21);
        after->setGeometry(8, 72, 80, 21);
        button->setGeometry(8, 104, 75, 25);
        button->setText(u"&Cadastrar"_qs);
        form.OnClick(button, [this] { sent = box->Text(); });
        form.InitForm(0, 0, 300, 200);
    }
};

TEST(ComboBox, TheTextLineKeepsWhatWasTypedNoCompletionNoCaseFolding) {
    ComboForm f;
    ShowActive(f.form);
    const QString typed[] = {u"4"_qs, u"s"_qs, u"si"_qs, u"x"_qs};
    for (const QString& text : typed) {
        SCOPED_TRACE(text.toStdString());
        f.box->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.box, text);
        EXPECT_EQ(f.box->Text(), text);
        EXPECT_FALSE(f.box->lineEdit()->hasSelectedText()); // nothing proposed after it
        QTest::keyClick(f.box, Qt::Key_Return);
        QTest::keyClick(f.box, Qt::Key_C, Qt::AltModifier); // the focus stays in the box
        EXPECT_EQ(f.sent, text);
        QTest::mouseClick(f.button, Qt::LeftButton); // the box is left for the button
        EXPECT_EQ(f.sent, text);
        f.box->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.box, text);
        QTest::keyClick(f.box, Qt::Key_Tab);
        EXPECT_EQ(f.box->Text(), text);
        EXPECT_EQ(f.box->count(), 4);
    }
    // The list still lets the user pick an item.
    f.box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.box, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = f.box->view();
    ASSERT_TRUE(list->isVisible());
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(f.box->Text(), u"4"_qs);
}

TEST(ComboBox, EnteredByTabShiftTabCodeOrTheFormsShowingItsWholeTextIsSelected) {
    ComboForm f(/*boxFirst=*/true); // the focus starts in the box when the form is shown
    auto selected = [&] { return f.box->lineEdit()->selectedText(); };
    WhileShown(f.form, [&] {
        ASSERT_EQ(QApplication::focusWidget(), f.box);
        EXPECT_EQ(selected(), u"-Selecinone-"_qs);
        QTest::keyClicks(f.box, u"3"_qs);
        EXPECT_EQ(f.box->Text(), u"3"_qs);

        f.box->SetText(u"-Selecinone-"_qs);
        f.after->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.after, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), f.box);
        EXPECT_EQ(selected(), u"-Selecinone-"_qs);

        f.before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.before, Qt::Key_Tab); // from the last field round to the box
        ASSERT_EQ(QApplication::focusWidget(), f.box);
        EXPECT_EQ(selected(), u"-Selecinone-"_qs);

        f.after->setFocus(Qt::TabFocusReason);
        f.box->setFocus(Qt::OtherFocusReason); // a failed conversion puts the focus there
        EXPECT_EQ(selected(), u"-Selecinone-"_qs);

        // A click puts the cursor where it was clicked.
        f.after->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(f.box->lineEdit(), Qt::LeftButton, {}, QPoint(4, 10));
        ASSERT_EQ(QApplication::focusWidget(), f.box);
        EXPECT_FALSE(f.box->lineEdit()->hasSelectedText());
    });
}

TEST(ComboBox, HundredThousandRowFill) {
    QWidget parent;
    TComboBox* box = DeclaredCombo(&parent, {u""_qs}, {});
    QStringList rows;
    rows.reserve(100'000);
    for (int i = 0; i < 100'000; ++i)
        rows << QString::number(i);
    QSignalSpy inserted(box->model(), &QAbstractItemModel::rowsInserted);
    QElapsedTimer clock;
    clock.start();
    box->ReplaceLookupItems(rows);
    box->ReplaceLookupItems(rows);
    const qint64 ms = clock.elapsed();
    std::printf("two fills of 100,000 rows: %lld ms\n", static_cast<long long>(ms));
    EXPECT_EQ(box->count(), 100'001);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(box->Text(), QString());
}

} // namespace
