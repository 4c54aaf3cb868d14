#pragma once

#include <QChar>
#include <QString>

class QLocale;

// The locale's formats used by the text conversions. They come from the system locale; under the
// C or POSIX locale the Brazilian formats apply (decimal comma, dd/mm/yyyy).
struct TFormatSettings {
    QChar DecimalSeparator = u',';
    QChar DateSeparator = u'/';
    // Order and widths of the short date, with "/" standing for DateSeparator:
    // d, dd = day; m, mm = month; yy, yyyy = year (e.g. "dd/mm/yyyy").
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QChar TimeSeparator = u':';

    static TFormatSettings Brazilian();
    static TFormatSettings FromSystemLocale();
    // The formats of one locale; the C locale gives the Brazilian ones.
    static TFormatSettings FromLocale(const QLocale& locale);
};

const TFormatSettings& FormatSettings(); // the formats in force

namespace core {

// The order in which a date field (mask 99/99/0000) is read under these formats, as a clerk
// reads it: "dd/mm/aaaa" for the Brazilian formats, "mm/dd/aaaa" for the American ones.
QString DateFieldOrder(const TFormatSettings& f);

void SetFormatSettings(const TFormatSettings& f); // tests pin the formats they check

} // namespace core
