#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// The main menu of Orvanto: five buttons in a row, each showing one registration form modally.
class TForm1 : public TForm {
    Q_OBJECT
public:
    explicit TForm1(QWidget* owner = nullptr);

    // The controls of uPrinc.ui (its generated header stays inside app_shell).
    TButton* Button1;
    TButton* Button2;
    TButton* Button3;
    TButton* Button4;
    TButton* Button5;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
};

extern TForm1* Form1;
