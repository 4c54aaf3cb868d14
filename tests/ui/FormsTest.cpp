// Forms: declared geometry, tab order from the declared tab numbers, the first focus, modal
// showing and closing, FormShow, accelerators, Enter and Esc, and resetting the entry fields.
#include "tests/ui/UiTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The main menu: five buttons in a row, four of them marking C.
struct MainMenu {
    TestForm form;
    std::vector<TButton*> buttons;
    std::vector<int> clicks = std::vector<int>(5, 0);

    MainMenu() {
        const QString captions[] = {u"&Cadastrar Cela"_qs, u"&Cadastrar Login"_qs,
                                    u"&Cadastrar Localiz"_qs, u"&Setores"_qs,
                                    u"&Cadastrar Detento"_qs};
        const int lefts[] = {8, 128, 248, 384, 480};
        for (int i = 0; i < 5; ++i) {
            auto* b = AddControl<TButton>(&form, i);
            b->setText(captions[i]);
            b->setGeometry(lefts[i], 16, 97, 25);
            form.OnClick(b, [this, i] { ++clicks[i]; });
            buttons.push_back(b);
        }
        form.setWindowTitle(u"Form1"_qs);
        form.InitForm(294, 220, 696, 480);
    }
};

TEST(Form, BuiltHiddenAtItsDeclaredPlaceWithTheClientAreaLessTheFrame) {
    MainMenu menu;
    EXPECT_FALSE(menu.form.isVisible());
    EXPECT_EQ(menu.form.pos(), QPoint(294, 220));
    EXPECT_EQ(menu.form.size(), QSize(696 - 8, 480 - 27));
    EXPECT_EQ(menu.form.windowTitle(), u"Form1"_qs);
    EXPECT_EQ(menu.form.font().pixelSize(), 11);
    EXPECT_TRUE(menu.form.font().families().contains(u"MS Sans Serif"_qs));
    EXPECT_EQ(menu.form.palette().color(QPalette::Window),
              menu.form.palette().color(QPalette::Button));
    EXPECT_EQ(menu.buttons[0]->geometry(), QRect(8, 16, 97, 25));
    EXPECT_EQ(menu.buttons[0]->shortcut(), QKeySequence()); // no Qt mnemonic
    for (TButton* b : menu.buttons)
        EXPECT_FALSE(b->autoDefault() || b->isDefault());
}

TEST(Form, LabelsSizeThemselvesToTheirCaption) {
    TestForm form;
    auto* label = AddControl<TLabel>(&form, 0);
    label->setText(u"Número da Localização"_qs);
    label->setGeometry(16, 16, 20, 13); // narrower than any font draws it
    form.InitForm(0, 0, 300, 200);
    EXPECT_EQ(label->pos(), QPoint(16, 16));
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
}

TEST(Form, PanelAlignedToTheClientAreaFollowsIt) {
    TestForm form;
    auto* panel = AddControl<TPanel>(&form, 0);
    panel->setAlignClient(true);
    panel->setLowered(true);
    auto* fixed = AddControl<TPanel>(&form, 1);
    fixed->setGeometry(0, 0, 100, 50);
    form.InitForm(546, 261, 302, 225);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 294, 198));
    ShowActive(form);
    form.resize(500, 400);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 500, 400));
    EXPECT_EQ(fixed->geometry(), QRect(0, 0, 100, 50));
    EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(fixed->frameShadow(), QFrame::Raised);
}

// The cell form's shape: a panel first (tab 0) holding fields and buttons with their own tab
// numbers, then two combo boxes on the form itself (tabs 1 and 2).
TEST(Form, TabOrderFollowsTheDeclaredNumbersWithinEachContainer) {
    TestForm form;
    // Created out of tab order on purpose.
    auto* bottomRight = AddControl<TComboBox>(&form, 2, u"cbLocalizacaoCela"_qs);
    auto* panel = AddControl<TPanel>(&form, 0, u"pnCadastroCelas"_qs);
    panel->setAlignClient(true);
    auto* bottomLeft = AddControl<TComboBox>(&form, 1, u"cbRGResp"_qs);
    auto* exit = AddControl<TButton>(panel, 5, u"btnSair"_qs);
    auto* capacity = AddControl<TEdit>(panel, 1, u"edtCapacidadeCela"_qs);
    auto* number = AddControl<TEdit>(panel, 0, u"edtnumCela"_qs);
    auto* special = AddControl<TComboBox>(panel, 2, u"cbCelaEspecial"_qs);
    auto* label = AddControl<TLabel>(panel, 0, u"lbNumCela"_qs);
    auto* registerButton = AddControl<TButton>(panel, 3, u"btnCadastrar"_qs);
    auto* clear = AddControl<TButton>(panel, 4, u"btnLimpar"_qs);
    panel->lower(); // the combo boxes lie over the panel
    label->setText(u"Número"_qs);
    form.InitForm(473, -17, 381, 223);

    const std::vector<QWidget*> expected = {
        number, capacity,   special,     registerButton, clear,
        exit,   bottomLeft, bottomRight, number /* back to the first */};
    WhileShown(form, [&] {
        QApplication::setActiveWindow(&form);
        std::vector<QWidget*> seen;
        for (size_t i = 0; i < expected.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            // A combo box's text line holds the focus for it.
            if (focus && qobject_cast<QComboBox*>(focus->parentWidget()))
                focus = focus->parentWidget();
            seen.push_back(focus);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(seen, expected);
    });
}

TEST(Form, ShowModalBlocksTheOwnerAndCloseHidesWithoutDestroying) {
    MainMenu menu;
    ShowActive(menu.form);
    auto* form = new TestForm;
    QPointer<TestForm> alive(form);
    auto* field = AddControl<TEdit>(form, 0);
    auto* other = AddControl<TEdit>(form, 1);
    form->InitForm(10, 10, 300, 200);

    WhileShown(*form, [&] {
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), form);
        EXPECT_EQ(form->formShows, 1);
        EXPECT_EQ(form->focusWidget(), field); // the first control in tab order
        QTest::keyClicks(field, u"guardado"_qs);
        other->setFocus();
        menu.form.close(); // the owner's close box does nothing meanwhile
        EXPECT_TRUE(menu.form.isVisible());
    });
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->isModal());

    // The close box ends the showing as Close does; the form keeps its fields and focus.
    int result = -1;
    QTimer::singleShot(0, form, [&] {
        EXPECT_EQ(form->formShows, 2);
        EXPECT_EQ(field->text(), u"guardado"_qs);
        EXPECT_EQ(form->focusWidget(), other);
        // Restoring from minimised is no new showing.
        form->showMinimized();
        form->showNormal();
        form->close();
    });
    result = form->ShowModal();
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(form->formShows, 2);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(alive);
    EXPECT_TRUE(menu.form.isVisible()); // the main window is still there
    delete form;
}

TEST(Form, ErrorInFormShowIsShownAndTheFormOpensAllTheSame) {
    TestForm form;
    form.InitForm(0, 0, 200, 100);
    form.onFormShow = [] { throw Exception(u"fill failed"_qs); };
    bool visible = false;
    WhileShown(form, [&] { visible = form.isVisible(); });
    EXPECT_TRUE(visible);
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    EXPECT_EQ(Dialogs().shown[0].text, u"fill failed."_qs);
}

TEST(Form, AcceleratorClicksTheFirstButtonWhoseLetterMatches) {
    MainMenu menu;
    ShowActive(menu.form);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicked; // index, or -1 for none
    };
    const Case cases[] = {
        {Qt::Key_C, Qt::NoModifier, 0},       {Qt::Key_C, Qt::AltModifier, 0},
        {Qt::Key_C, Qt::ShiftModifier, 0},    {Qt::Key_S, Qt::NoModifier, 3},
        {Qt::Key_S, Qt::AltModifier, 3},      {Qt::Key_L, Qt::NoModifier, -1},
        {Qt::Key_C, Qt::ControlModifier, -1}, {Qt::Key_Return, Qt::NoModifier, -1},
        {Qt::Key_Enter, Qt::NoModifier, -1},  {Qt::Key_Escape, Qt::NoModifier, -1},
    };
    for (const Case& c : cases) {
        menu.clicks.assign(5, 0);
        menu.buttons[2]->setFocus(); // whichever button has the focus
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(menu.clicks[i], i == c.clicked ? 1 : 0)
                << "key " << c.key << " modifiers " << c.modifiers << " button " << i;
        // The focus stays where it was.
        EXPECT_EQ(QApplication::focusWidget(), menu.buttons[2]);
    }
    EXPECT_TRUE(menu.form.isVisible()); // Esc closed nothing
}

TEST(Form, InATextFieldALetterIsTextAndAltWithItClicks) {
    TestForm form;
    auto* panel = AddControl<TPanel>(&form, 0);
    panel->setAlignClient(true);
    auto* login = AddControl<TEdit>(panel, 0);
    auto* choice = AddControl<TComboBox>(panel, 1);
    auto* date = AddControl<TMaskEdit>(panel, 2);
    date->setEditMask(u"!99/99/0000;1;_"_qs);
    auto* registerButton = AddControl<TButton>(panel, 3);
    registerButton->setText(u"&Cadastrar"_qs);
    auto* exit = AddControl<TButton>(panel, 5);
    exit->setText(u"&Sair"_qs);
    int registers = 0, exits = 0;
    form.OnClick(registerButton, [&] { ++registers; });
    form.OnClick(exit, [&] { ++exits; });
    form.InitForm(0, 0, 400, 200);
    ShowActive(form);

    login->setFocus();
    QTest::keyClicks(login, u"cs"_qs);
    EXPECT_EQ(login->text(), u"cs"_qs);
    QTest::keyClick(login, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(registers, 1);
    QTest::keyClick(login, Qt::Key_X, Qt::AltModifier); // no button marks X: still no text
    QTest::keyClick(login, Qt::Key_Return);
    QTest::keyClick(login, Qt::Key_Escape);
    EXPECT_EQ(registers, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(login->text(), u"cs"_qs);

    choice->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), u"S"_qs);
    EXPECT_EQ(choice->Text(), u"S"_qs);
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(QApplication::focusWidget(), focused); // the focus stays

    // An accelerator does not leave a date field: no refusal, the click is made.
    date->setFocus();
    date->setCursorPosition(0);
    QTest::keyClicks(date, u"1"_qs);
    QTest::keyClick(date, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(registers, 2);
    EXPECT_EQ(QApplication::focusWidget(), date);
    EXPECT_TRUE(Dialogs().shown.empty());
    QTest::keyClick(date, Qt::Key_C); // not a digit: refused, and no accelerator either
    EXPECT_EQ(registers, 2);
    EXPECT_EQ(date->text(), u"1_/__/____"_qs);
    EXPECT_EQ(Dialogs().beeps, 1);
}

TEST(Form, ResetPutsEveryEntryFieldBackToItsDeclaredState) {
    TestForm form;
    auto* name = AddControl<TEdit>(&form, 0);
    name->setText(u"declarado"_qs);
    auto* date = AddControl<TMaskEdit>(&form, 1);
    date->setEditMask(u"!99/99/0000;1;_"_qs);
    auto* sex = AddControl<TComboBox>(&form, 2);
    sex->addItems({u"M"_qs, u"F"_qs});
    auto* schooling = AddControl<TComboBox>(&form, 3);
    schooling->setInitialText(u"-Selecione-"_qs);
    schooling->addItems({u"Primário"_qs});
    form.InitForm(0, 0, 300, 200);

    name->setText(u"outro"_qs);
    date->SetText(u"01/02/2003"_qs);
    sex->setCurrentIndex(1);
    schooling->setEditText(u"x"_qs);
    schooling->ReplaceLookupItems({u"a"_qs});
    form.ResetEntryFields();
    EXPECT_EQ(name->text(), u"declarado"_qs);
    EXPECT_EQ(date->Text(), u"  /  /    "_qs);
    EXPECT_FALSE(date->Modified());
    EXPECT_EQ(sex->Text(), QString());
    EXPECT_EQ(sex->count(), 2);
    EXPECT_EQ(schooling->Text(), u"-Selecione-"_qs);
    EXPECT_EQ(schooling->count(), 2);
}

TEST(Form, FocusFieldSelectsTheFieldsText) {
    TestForm form;
    auto* first = AddControl<TEdit>(&form, 0);
    auto* number = AddControl<TEdit>(&form, 1);
    number->setText(u"12x"_qs);
    auto* combo = AddControl<TComboBox>(&form, 2);
    form.InitForm(0, 0, 300, 200);
    combo->setEditText(u"-Selecinone-"_qs);
    ShowActive(form);
    first->setFocus();
    TestForm::FocusField(number);
    EXPECT_EQ(QApplication::focusWidget(), number);
    EXPECT_EQ(number->selectedText(), u"12x"_qs);
    TestForm::FocusField(combo);
    EXPECT_EQ(combo->lineEdit()->selectedText(), u"-Selecinone-"_qs);
}

// The focus moved to a field that failed leaves a changed, incomplete date without its refusal;
// leaving the date by the keyboard afterwards is refused as before.
TEST(Form, FocusFieldLeavesAnIncompleteDateWithoutItsRefusal) {
    TestForm form;
    auto* date = AddControl<TMaskEdit>(&form, 0, u"mskDatSaida"_qs);
    date->setEditMask(u"!99/99/0000;1;_"_qs);
    auto* number = AddControl<TEdit>(&form, 1);
    form.InitForm(0, 0, 300, 200);
    ShowActive(form);
    Dialogs().Clear();
    date->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(date, u"3112"_qs);
    TestForm::FocusField(number);
    EXPECT_EQ(QApplication::focusWidget(), number);
    EXPECT_TRUE(Dialogs().shown.empty());
    EXPECT_EQ(Dialogs().beeps, 0);
    date->setFocus(Qt::TabFocusReason);
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), date);
    EXPECT_EQ(Dialogs().shown.size(), 1u);
}

} // namespace

namespace {

// A form with a name, a date and a list, and the buttons "&Cadastrar" and "&Limpar".
struct ClearableForm {
    TestForm form;
    TEdit* name = AddControl<TEdit>(&form, 0, u"edtNome"_qs);
    TMaskEdit* date = AddControl<TMaskEdit>(&form, 1, u"mskData"_qs);
    TComboBox* list = AddControl<TComboBox>(&form, 2, u"cbLista"_qs);
    TButton* cadastrar = AddControl<TButton>(&form, 3, u"btnCadastrar"_qs);
    TButton* limpar = AddControl<TButton>(&form, 4, u"btnLimpar"_qs);
    ClearableForm() {
        date->setEditMask(u"!99/99/0000;1;_"_qs);
        list->addItems({u"Casado"_qs, u"Solteiro"_qs});
        cadastrar->setText(u"&Cadastrar"_qs);
        limpar->setText(u"&Limpar"_qs);
        form.InitForm(0, 0, 400, 200);
        form.OnClick(limpar, [this] { form.ResetEntryFields(); });
    }
    QStringList Texts() const { return {name->Text(), date->Text(), list->Text()}; }
    void Fill() {
        name->setFocus();
        QTest::keyClicks(name, u"Lobo Mau"_qs);
        date->setFocus();
        date->setCursorPosition(0);
        QTest::keyClicks(date, u"01021990"_qs);
        list->setFocus();
        QTest::keyClicks(list->lineEdit(), u"Outro"_qs);
    }
};

TEST(Form, LimparIsUndoneByTheFormsNextCtrlZWhereverTheFocusIsUntilTheNextEdit) {
    const QStringList filled{u"Lobo Mau"_qs, u"01/02/1990"_qs, u"Outro"_qs};
    const QStringList empty{QString(), u"  /  /    "_qs, QString()};
    struct Case {
        const char* what;
        bool focusOnButton; // else in the name field, when Ctrl+Z is pressed
        bool editBetween;   // a letter typed into the name between Limpar and Ctrl+Z
        int presses;        // of "&Limpar": the second over the fields the first cleared
    } cases[] = {{"focus on a button", true, false, 1},
                 {"focus in a field", false, false, 1},
                 {"an edit in between", false, true, 1},
                 {"a second Limpar by its letter", true, false, 2},
                 {"two clicks on Limpar", false, false, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearableForm f;
        ShowActive(f.form);
        f.Fill();
        ASSERT_EQ(f.Texts(), filled);
        // A stray "L" typed with the focus on a button presses "&Limpar" (as "Lula" does twice),
        // or the mouse.
        f.cadastrar->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < std::abs(c.presses); ++i) {
            if (c.presses < 0)
                QTest::mouseClick(f.limpar, Qt::LeftButton);
            else
                QTest::keyClick(f.cadastrar, Qt::Key_L);
        }
        EXPECT_EQ(f.Texts(), empty);
        QWidget* at = c.focusOnButton ? static_cast<QWidget*>(f.cadastrar) : f.name;
        at->setFocus(Qt::MouseFocusReason);
        if (c.editBetween)
            QTest::keyClick(f.name, Qt::Key_X);
        QTest::keyClick(at, Qt::Key_Z, Qt::ControlModifier);
        if (c.editBetween) {
            EXPECT_EQ(f.Texts(), empty); // the field's own undo took back the "x"
        } else {
            EXPECT_EQ(f.Texts(), filled);
            // One Ctrl+Z puts back one clearing; the next has nothing of it.
            QTest::keyClick(f.cadastrar, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(f.Texts(), filled);
        }
        EXPECT_TRUE(Dialogs().shown.empty());
    }
}

TEST(Form, TheFocusedButtonShowsItsFocusFrameFromTheFirstShowing) {
    ClearableForm f;
    f.cadastrar->setProperty("tabNumber", -1); // the first stop: the focus starts on it
    f.form.InitForm(0, 0, 400, 200);
    WhileShown(f.form, [&] {
        EXPECT_EQ(QApplication::focusWidget(), f.cadastrar);
        EXPECT_TRUE(f.form.testAttribute(Qt::WA_KeyboardFocusChange));
        // Still after the mouse moved the focus.
        QTest::mouseClick(f.name, Qt::LeftButton);
        QTest::mouseClick(f.limpar, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), f.limpar);
        EXPECT_TRUE(f.form.testAttribute(Qt::WA_KeyboardFocusChange));
    });
}

TEST(Form, AFormShownAgainSelectsTheTextOfTheControlThatGetsTheFocusBack) {
    ClearableForm f;
    for (QWidget* field : {static_cast<QWidget*>(f.name), static_cast<QWidget*>(f.list)}) {
        SCOPED_TRACE(field->objectName().toStdString());
        QLineEdit* line = field == f.name ? static_cast<QLineEdit*>(f.name) : f.list->lineEdit();
        WhileShown(f.form, [&] {
            QTest::mouseClick(line, Qt::LeftButton); // the cursor in the text, nothing selected
            QTest::keyClicks(line, u"Norte"_qs);
        });
        WhileShown(f.form, [&] {
            QTest::keyClicks(QApplication::focusWidget(), u"52"_qs);
            EXPECT_EQ(field == f.name ? f.name->Text() : f.list->Text(), u"52"_qs);
        });
    }
}

} // namespace

namespace {

// F4 opens a combo box's list, a window of its own above the form; Alt with a button's letter
// closes it, leaves the typed text as it was and presses the button.
TEST(Form, AltWithALetterClosesAnOpenListAndPressesTheButton) {
    ClearableForm f;
    int registered = 0;
    f.form.OnClick(f.cadastrar, [&] { ++registered; });
    WhileShown(f.form, [&] {
        f.list->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.list->lineEdit(), u"Cas"_qs);
        QTest::keyClick(f.list, Qt::Key_F4);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << "F4 opened no list";
        QWidget* inList = popup->focusWidget() ? popup->focusWidget() : popup;
        QTest::keyClick(inList, Qt::Key_C, Qt::AltModifier);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(registered, 1);
        EXPECT_EQ(f.list->Text(), u"Cas"_qs);
    });
}

} // namespace

namespace {

// A form opens at its declared place when the window lies on the screen there; else it is moved
// onto the available area, title bar first; one larger than the screen scrolls, so that every
// control can be reached.
TEST(Form, AFormOffTheScreenIsMovedOntoItAndOneLargerThanTheScreenScrolls) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QRect declared; // outer: left, top, width, height
        QPoint placed;
        bool scrolls;
    } cases[] = {
        {"on the screen",
         {area.left() + 10, area.top() + 10, 300, 200},
         {area.left() + 10, area.top() + 10},
         false},
        {"title bar above the screen",
         {area.left() + 40, area.top() - 17, 300, 200},
         {area.left() + 40, area.top()},
         false},
        {"past the right edge",
         {area.right() - 100, area.top() + 10, 300, 200},
         {area.right() + 1 - 300, area.top() + 10},
         false},
        {"wider and taller than the screen",
         {area.left() + 32, area.top() + 134, area.width() + 200, area.height() + 22},
         area.topLeft(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestForm form;
        auto* first = AddControl<TEdit>(&form, 0, u"edtPrimeiro"_qs);
        auto* last = AddControl<TButton>(&form, 1, u"btnUltimo"_qs);
        last->setText(u"&Sair"_qs);
        // The last control at the declared form's far corner.
        last->setGeometry(c.declared.width() - 8 - 80, c.declared.height() - 27 - 30, 75, 25);
        form.InitForm(c.declared.x(), c.declared.y(), c.declared.width(), c.declared.height());
        WhileShown(form, [&] {
            EXPECT_EQ(form.pos(), c.placed);
            EXPECT_LE(form.width() + 8, std::max(area.width(), c.declared.width()));
            auto* scroller = form.findChild<QScrollArea*>();
            EXPECT_EQ(scroller != nullptr, c.scrolls);
            if (!c.scrolls)
                return;
            EXPECT_LE(form.width() + 8, area.width());
            EXPECT_LE(form.height() + 27, area.height());
            // Tab reaches the far corner's button, and the form scrolls to show it.
            EXPECT_EQ(QApplication::focusWidget(), first);
            QTest::keyClick(first, Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), last);
            const QRect shown(last->mapTo(scroller->viewport(), QPoint()), last->size());
            EXPECT_TRUE(scroller->viewport()->rect().contains(shown));
            // The focus put back on the first field by code (a refusal that names it) scrolls
            // back to it.
            TForm::FocusField(first);
            EXPECT_EQ(QApplication::focusWidget(), first);
            const QRect back(first->mapTo(scroller->viewport(), QPoint()), first->size());
            EXPECT_TRUE(scroller->viewport()->rect().contains(back));
            // And its accelerator still presses it from anywhere in the form.
            int pressed = 0;
            QObject::connect(last, &QAbstractButton::clicked, [&] { ++pressed; });
            QTest::keyClick(first, Qt::Key_S, Qt::AltModifier);
            EXPECT_EQ(pressed, 1);
        });
    }
}

} // namespace
