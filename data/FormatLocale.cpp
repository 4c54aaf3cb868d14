#include "data/FormatLocale.h"

#include "data/ConnectionSettings.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/EngineError.h"
#include "platform/db/EngineLog.h"

namespace settings {

std::optional<QLocale> FormatLocaleNamed(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // "C" and "POSIX" are the two names for which the C locale is a real answer; the test below
    // lets them through.
    const QLocale locale(trimmed);
    // Qt answers a name it does not know with the C locale.
    if (locale.language() == QLocale::C && trimmed != u"C" && trimmed != u"POSIX")
        return std::nullopt;
    return locale;
}

void ApplyFormatLocaleSetting() {
    QString value, file;
    try {
        const SettingsFiles files = SettingsFiles::Read();
        value = files.NonEmptyValue(u"formats"_qs, u"locale"_qs);
        file = files.FileOf(u"formats"_qs, u"locale"_qs);
    } catch (const EDBEngineError&) {
        return; // the first connection reads the files again and reports it
    }
    if (value.isEmpty())
        return;
    if (const std::optional<QLocale> locale = FormatLocaleNamed(value)) {
        core::SetFormatSettings(TFormatSettings::FromLocale(*locale));
        return;
    }
    qCWarning(engine::lcSettings).noquote()
        << u"%1: [formats] locale = %2 names no locale; the workstation's formats apply"_qs.arg(
               file, value);
}

} // namespace settings
