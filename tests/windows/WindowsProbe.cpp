// windows_probe log PROGRAM | settings: what a program leaves to Windows. "log": one engine
// error logged under the program's name as the programs log it. "settings": "ok" or "refused: " and
// the reason, for the settings files as the programs read them.
#include "data/ConnectionSettings.h"
#include "platform/db/EngineLog.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == u"log") {
        QCoreApplication::setApplicationName(args.value(2));
        engine::LogEngineError(EDBEngineError(u"connection refused, PWD=segredo"_qs, u"08001"_qs),
                               u"probe"_qs, u"segredo"_qs);
        return 0;
    }
    if (args.value(1) == u"settings") {
        try {
            settings::LoadConnectionSettings();
            std::puts("ok");
        } catch (const EDBEngineError& e) {
            std::printf("refused: %s\n", e.Message().toUtf8().constData());
        }
        return 0;
    }
    return 2;
}
