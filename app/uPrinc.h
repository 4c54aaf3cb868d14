#pragma once

#include "platform/ui/Forms.h"

#include "ui_uPrinc.h"

// The main menu of Orvanto: five buttons in a row, each showing one registration form modally.
class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* owner = nullptr);

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
};

extern TForm1* Form1;
