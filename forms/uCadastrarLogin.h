#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

// The user form: registers one login (login, name, password) per click through spCadLogin.
// A modal form of Orvanto's main menu and the main window of Quelbrin. Created after the data
// module in both programs, but the constructor does not touch it.
class TfrmCadastrarUsuario : public TForm {
    Q_OBJECT
public:
    explicit TfrmCadastrarUsuario(QWidget* owner = nullptr);

    // The controls of uCadastrarLogin.ui, in its order (its generated header stays inside forms/).
    TPanel* pnCadastrarUsuario;
    TLabel* lbLogin;
    TLabel* Label1;
    TLabel* lbPassword;
    TEdit* edtLogin;
    TEdit* edtNome;
    TMaskEdit* mskPassword;
    TButton* bntCadastrar;
    TButton* brnLimpar;
    TButton* btnSair;

    void bntCadastrarClick();
    void btnSairClick();
};

extern TfrmCadastrarUsuario* frmCadastrarUsuario;
