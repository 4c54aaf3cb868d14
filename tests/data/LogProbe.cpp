// log_probe location NUMBER | lookup: one registration of a location or one fill of the cell
// list through the data module, as a form does it. Exit code 0 on success, 3 on an engine error;
// whatever the data layer logs goes to standard error as in the programs.
#include "data/uDM.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Tdmbd2 m;
    try {
        if (args.value(1) == u"location") {
            m.spCadLocaliz->Param(0).SetAsInteger(args.value(2).toInt());
            m.spCadLocaliz->Param(1).SetAsString(u"Ala do registro"_qs);
            m.spCadLocaliz->ExecProc();
        } else if (args.value(1) == u"lookup") {
            m.qinsereCela->ReadFirstColumn();
        } else {
            std::fprintf(stdout, "usage: log_probe location NUMBER | lookup\n");
            return 2;
        }
    } catch (const EDBEngineError&) {
        return 3;
    }
    return 0;
}
