#include "app/Startup.h"

#include "app/uPrinc.h"
#include "data/uDM.h"
#include "forms/uCadastrarCela.h"
#include "forms/uCadastrarDetento.h"
#include "forms/uCadastrarLogin.h"
#include "forms/uCadastroLocalizacao.h"
#include "forms/uCadastroSetores.h"
#include "platform/core/CoreDumps.h"
#include "platform/ui/Forms.h"

void CreateOrvantoObjects() {
    Application->Initialize();
    Application->CreateForm(Form1); // the first form: the main window
    Application->CreateForm(frmCadastroCelas);
    Application->CreateForm(dmbd2);
    Application->CreateForm(frmCadastrarUsuario);
    Application->CreateForm(frmCadastrarDetento);
    Application->CreateForm(frmCadastrolocalizacao);
    Application->CreateForm(frmCadastroSetores);
}

int RunOrvanto(int argc, char** argv) {
    DisableCoreDumps(); // before any password is read
    TApplication application(argc, argv);
    CreateOrvantoObjects();
    return Application->Run();
}
