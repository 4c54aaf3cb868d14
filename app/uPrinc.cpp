#include "app/uPrinc.h"

#include "ui_uPrinc.h"

#include "forms/uCadastrarCela.h"
#include "forms/uCadastrarDetento.h"
#include "forms/uCadastrarLogin.h"
#include "forms/uCadastroLocalizacao.h"
#include "forms/uCadastroSetores.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* owner) : TForm(owner) {
    setObjectName(u"Form1"_qs); // a form is named as the variable that holds it
    Ui::TForm1 ui;
    ui.setupUi(this);
    Button1 = ui.Button1;
    Button2 = ui.Button2;
    Button3 = ui.Button3;
    Button4 = ui.Button4;
    Button5 = ui.Button5;
    InitForm(294, 220, 696, 480);
    OnClick(Button1, [this] { Button1Click(); });
    OnClick(Button2, [this] { Button2Click(); });
    OnClick(Button3, [this] { Button3Click(); });
    OnClick(Button4, [this] { Button4Click(); });
    OnClick(Button5, [this] { Button5Click(); });
}

// Each handler shows its form on the one instance created at start-up and ignores the result.
void TForm1::Button1Click() {
    frmCadastroCelas->ShowModal();
}

void TForm1::Button2Click() {
    frmCadastrarUsuario->ShowModal();
}

void TForm1::Button3Click() {
    frmCadastrolocalizacao->ShowModal();
}

void TForm1::Button4Click() {
    frmCadastroSetores->ShowModal();
}

void TForm1::Button5Click() {
    frmCadastrarDetento->ShowModal();
}
