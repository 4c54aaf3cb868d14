// Quelbrin: the user form alone, as the main window, with the data module.

#include "data/uDM.h"
#include "forms/uCadastrarLogin.h"
#include "platform/ui/Forms.h"

namespace {

// Quelbrin never registers inmates: its data module is built without spCadFichaPsico.
// CreateForm constructs with the owner alone, so this type fixes the second argument.
class TLoginDataModule : public Tdmbd2 {
public:
    explicit TLoginDataModule(QObject* owner) : Tdmbd2(owner, false) {}
};

} // namespace

int main(int argc, char** argv) {
    TApplication application(argc, argv); // the arguments are ignored
    Application->Initialize();
    Application->CreateForm(frmCadastrarUsuario); // the first form: the main window
    TLoginDataModule* module = nullptr;
    Application->CreateForm(module);
    dmbd2 = module;
    return Application->Run();
}
