// The program's life with its own application object (one per process): CreateForm makes the
// first form the main window (a data module cannot be), Run shows it and ends when it closes,
// and the application destroys what it created, in reverse creation order. An application object
// made after an earlier one is gone works as the first did.
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/common/QtPrinters.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> destructions;

struct Module : QObject {
    explicit Module(QObject* owner = nullptr) : QObject(owner) {}
    ~Module() override { destructions.push_back("module"); }
};

struct Menu : TForm {
    explicit Menu(QWidget* owner = nullptr) : TForm(owner) { InitForm(294, 220, 696, 480); }
    ~Menu() override { destructions.push_back("menu"); }
    int formShows = 0;

protected:
    void FormShow() override { ++formShows; }
};

struct Registration : TForm {
    explicit Registration(QWidget* owner = nullptr) : TForm(owner) { InitForm(10, 10, 100, 100); }
    ~Registration() override { destructions.push_back("registration"); }
};

TEST(ProgramLife, MainWindowRunsTheLoopAndEverythingIsDestroyedInReverseOrder) {
    int argc = 1;
    char name[] = "Orvanto";
    char* argv[] = {name, nullptr};
    {
        TApplication app(argc, argv);
        EXPECT_EQ(Application, &app);
        Application->Initialize();
        Module* module = nullptr;
        Menu* menu = nullptr;
        Registration* registration = nullptr;
        Application->CreateForm(module);
        Application->CreateForm(menu);
        Application->CreateForm(registration);
        EXPECT_EQ(Application->MainForm(), menu);
        EXPECT_FALSE(menu->isVisible()); // built hidden

        bool onlyTheMenuShown = false;
        int showsWhileRunning = 0;
        QTimer::singleShot(0, menu, [&] {
            onlyTheMenuShown = menu->isVisible() && !registration->isVisible();
            showsWhileRunning = menu->formShows;
            menu->close(); // the close box
        });
        EXPECT_EQ(Application->Run(), 0);
        EXPECT_TRUE(onlyTheMenuShown);
        EXPECT_EQ(showsWhileRunning, 1);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_TRUE(destructions.empty()); // nothing is freed before the end
    }
    EXPECT_EQ(Application, nullptr);
    EXPECT_EQ(destructions, (std::vector<std::string>{"registration", "menu", "module"}));
}

// A text field with the focus and a button "&Cadastrar".
struct Entry : TForm {
    explicit Entry(QWidget* owner = nullptr) : TForm(owner) {
        field->setProperty("tabNumber", 0);
        button->setProperty("tabNumber", 1);
        button->setText(u"&Cadastrar"_qs);
        InitForm(10, 10, 200, 100);
        OnClick(button, [this] { ++clicks; });
    }
    TEdit* field = new TEdit(this);
    TButton* button = new TButton(this);
    int clicks = 0;
};

TEST(ProgramLife, EveryApplicationObjectInTurnSendsAltWithALetterToTheButtonNotTheField) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        int argc = 1;
        char name[] = "Orvanto";
        char* argv[] = {name, nullptr};
        TApplication app(argc, argv);
        Entry* entry = nullptr;
        Application->CreateForm(entry);
        entry->show();
        QApplication::setActiveWindow(entry);
        entry->field->setFocus();
        QTest::keyClick(entry->field, Qt::Key_C, Qt::AltModifier);
        EXPECT_EQ(entry->clicks, 1);
        EXPECT_EQ(entry->field->text(), QString());
    }
}

} // namespace
