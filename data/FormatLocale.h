#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace settings {

// The locale whose formats (decimal separator, date order and separator) both programs use, when
// the administrator fixes it in the settings files:
//
//   [formats]
//   locale = pt_BR
//
// in place of the workstation's own (LANG, LC_ALL). Read once at start-up, before any form is
// built. No key or an empty value keeps the workstation's; a name that no locale has is logged
// under ostravel.settings and ignored; a settings file refused for its permissions is left for
// the first connection to report.
void ApplyFormatLocaleSetting();

// The locale of a setting's value ("pt_BR", "en_US", "de"), or none when no locale has that name.
std::optional<QLocale> FormatLocaleNamed(const QString& name);

} // namespace settings
