// The application object owns what CreateForm made and destroys it, in reverse creation order,
// when it goes (its own process: one application object per program).
#include "platform/ui/Forms.h"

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
    explicit Menu(QWidget* owner = nullptr) : TForm(owner) {}
    ~Menu() override { destructions.push_back("menu"); }
};

struct Registration : TForm {
    explicit Registration(QWidget* owner = nullptr) : TForm(owner) {}
    ~Registration() override { destructions.push_back("registration"); }
};

TEST(ApplicationLifetime, OwnsWhatItCreatedAndDestroysItInReverseOrder) {
    int argc = 1;
    char name[] = "Orvanto";
    char* argv[] = {name, nullptr};
    {
        TApplication app(argc, argv);
        EXPECT_EQ(Application, &app);
        Application->Initialize();
        Menu* menu = nullptr;
        Module* module = nullptr;
        Registration* registration = nullptr;
        Application->CreateForm(menu);
        Application->CreateForm(module);
        Application->CreateForm(registration);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Application->MainForm(), menu);
        EXPECT_TRUE(destructions.empty());
    }
    EXPECT_EQ(Application, nullptr);
    EXPECT_EQ(destructions, (std::vector<std::string>{"registration", "module", "menu"}));
}

} // namespace
