#include "forms/ProgramStart.h"

#include "data/ConnectionSettings.h"
#include "data/FormatLocale.h"
#include "data/ProgramEnd.h"
#include "platform/core/CoreDumps.h"
#include "platform/core/ProgramInfo.h"
#include "platform/ui/Application.h"

#include <optional>

namespace forms {

int RunProgram(int argc, char** argv, const ProgramStart& program) {
    const QString name = QString::fromLatin1(program.name);
    if (const std::optional<int> answered = core::AnswerVersionOrHelp(
            argc, argv, program.name,
            u"usage: "_qs + name + u" [--help | --version]\n\n"_qs + program.description +
                u"  --help     print this help and exit\n"
                u"  --version  print the version and exit\n\n"_qs +
                settings::SettingsHelp() + u"See "_qs + name + u"(1).\n"_qs))
        return *answered;
    core::DisableCoreDumps();             // before any password is read
    settings::ApplyFormatLocaleSetting(); // before the forms' date fields are built
    TApplication application(argc, argv);
    program.createObjects();
    return registration::EndProgram(Application->Run());
}

} // namespace forms
