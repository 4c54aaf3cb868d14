#include "app/Startup.h"

#include "app/uPrinc.h"
#include "data/ConnectionSettings.h"
#include "data/FormatLocale.h"
#include "data/ProgramEnd.h"
#include "data/uDM.h"
#include "forms/uCadastrarCela.h"
#include "forms/uCadastrarDetento.h"
#include "forms/uCadastrarLogin.h"
#include "forms/uCadastroLocalizacao.h"
#include "forms/uCadastroSetores.h"
#include "platform/core/CoreDumps.h"
#include "platform/core/ProgramInfo.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopIdentity.h"
#include "platform/ui/Forms.h"

void CreateOrvantoObjects() {
    SetDesktopIdentity(u"example.ostravel.Orvanto"_qs, u"ostravel"_qs,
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
    if (const std::optional<int> answered = core::AnswerVersionOrHelp(
            argc, argv, "Orvanto",
            u"usage: Orvanto [--help | --version]\n\n"
            u"The main menu of the prison administration's database: registers locations,\n"
            u"sectors, cells, users and inmates through the ODBC data source\n"
            u"varzelia_odbc_dbgrad. Any other argument is ignored.\n\n"
            u"  --help     print this help and exit\n"
            u"  --version  print the version and exit\n\n"_qs +
                SettingsHelp() + u"See Orvanto(1).\n"_qs))
        return *answered;
    core::DisableCoreDumps();   // before any password is read
    ApplyFormatLocaleSetting(); // before the forms' date fields are built
    TApplication application(argc, argv);
    CreateOrvantoObjects();
    return EndProgram(Application->Run());
}
