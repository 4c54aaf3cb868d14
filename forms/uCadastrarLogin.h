#pragma once

#include "platform/ui/Forms.h"

#include "ui_uCadastrarLogin.h"

// The user form: registers one login (login, name, password) per click through spCadLogin.
// A modal form of Orvanto's main menu and the main window of Quelbrin. Created after the data
// module in both programs, but the constructor does not touch it.
class TfrmCadastrarUsuario : public TForm, public Ui::TfrmCadastrarUsuario {
    Q_OBJECT
public:
    explicit TfrmCadastrarUsuario(QWidget* owner = nullptr);

    void bntCadastrarClick();
    void btnSairClick();
};

extern TfrmCadastrarUsuario* frmCadastrarUsuario;
