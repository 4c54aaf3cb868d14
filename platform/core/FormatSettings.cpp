#include "platform/core/FormatSettings.h"

#include <QLocale>
#include <QStringList>

#include <optional>

namespace {

// Qt's date format ("dd/MM/yyyy", "M/d/yy", "dd.MM.yy") in the platform's notation: the letters
// d, m and y in lower case, and "/" in place of the date separator.
void TakeQtDateFormat(const QString& qtFormat, TFormatSettings& f) {
    QString out;
    std::optional<QChar> separator;
    for (const QChar c : qtFormat) {
        const QChar lower = c.toLower();
        if (lower == u'd' || lower == u'm' || lower == u'y') {
            out += lower;
        } else if (c == u'\'') {
            continue; // Qt's quoting of literal text
        } else {
            if (!separator && !c.isSpace())
                separator = c;
            out += (separator && c == *separator) ? QChar(u'/') : c;
        }
    }
    if (!out.contains(u'd') || !out.contains(u'm') || !out.contains(u'y') || !separator)
        return; // a format without the three parts: keep the defaults
    f.ShortDateFormat = out;
    f.DateSeparator = *separator;
}

TFormatSettings& Current() {
    static TFormatSettings current = TFormatSettings::FromSystemLocale();
    return current;
}

} // namespace

TFormatSettings TFormatSettings::Brazilian() {
    return TFormatSettings{};
}

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale) {
    // A fresh machine runs with the C locale, whose formats ("." and M/d/yy) would suit no user of
    // these Portuguese programs.
    if (locale.language() == QLocale::C)
        return Brazilian();
    TFormatSettings f;
    const QString decimal = locale.decimalPoint();
    if (decimal.size() == 1)
        f.DecimalSeparator = decimal.front();
    TakeQtDateFormat(locale.dateFormat(QLocale::ShortFormat), f);
    const QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    for (const QChar c : timeFormat) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'') {
            f.TimeSeparator = c;
            break;
        }
    }
    return f;
}

TFormatSettings TFormatSettings::FromSystemLocale() {
    return FromLocale(QLocale::system());
}

QString core::DateFieldOrder(const TFormatSettings& f) {
    QStringList parts;
    QString seen;
    for (const QChar c : f.ShortDateFormat) {
        if (seen.contains(c) || (c != u'd' && c != u'm' && c != u'y'))
            continue;
        seen += c;
        parts << (c == u'd' ? u"dd"_qs : c == u'm' ? u"mm"_qs : u"aaaa"_qs);
    }
    return parts.join(f.DateSeparator);
}

const TFormatSettings& FormatSettings() {
    return Current();
}

void core::SetFormatSettings(const TFormatSettings& f) {
    Current() = f;
}
