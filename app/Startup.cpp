#include "app/Startup.h"

#include "app/uPrinc.h"
#include "data/uDM.h"
#include "forms/ProgramStart.h"
#include "forms/uCadastrarCela.h"
#include "forms/uCadastrarDetento.h"
#include "forms/uCadastrarLogin.h"
#include "forms/uCadastroLocalizacao.h"
#include "forms/uCadastroSetores.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopIdentity.h"
#include "platform/ui/Forms.h"

namespace app {

void CreateOrvantoObjects() {
    ui::SetDesktopIdentity(u"example.ostravel.Orvanto"_qs, u"ostravel"_qs,
                           u":/ostravel/ostravel-48.png"_qs);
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
    return forms::RunProgram(
        argc, argv,
        {"Orvanto",
         u"The main menu of the prison administration's database: registers locations,\n"
         u"sectors, cells, users and inmates through the ODBC data source\n"
         u"varzelia_odbc_dbgrad. Any other argument is ignored.\n\n"_qs,
         CreateOrvantoObjects});
}

} // namespace app
