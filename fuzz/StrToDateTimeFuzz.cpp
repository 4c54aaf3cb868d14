// StrToDateTime under several locales' formats: every text either converts or fails with the
// conversion's own message; what it accepts is a real date and time of day, and written back
// in the locale's short date format with the time to the millisecond it converts to the same
// value; every date from year 1 to 9999 with any time of day written so converts to itself.

#include "fuzz/FuzzSupport.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/SysUtils.h"

#include <QDate>
#include <QTime>

#include <optional>

namespace {

struct Locale {
    QChar dateSeparator;
    const char* shortDate; // "/" stands for the date separator
    QChar decimalSeparator;
    const char* written; // the same order for QDate::toString
};

// Brazil, the United States, an ISO-like year-first one, Germany.
const Locale kLocales[] = {
    {u'/', "dd/mm/yyyy", u',', "dd/MM/yyyy"},
    {u'/', "m/d/yyyy", u'.', "M/d/yyyy"},
    {u'-', "yyyy/mm/dd", u'.', "yyyy-MM-dd"},
    {u'.', "dd/mm/yyyy", u',', "dd.MM.yyyy"},
};

std::optional<TDateTime> Converted(const QString& text) {
    return fuzz::Converted(StrToDateTime, text, "'%1' is not a valid date and time");
}

QString Written(QDate date, QTime time, const Locale& l) {
    QString year = QString::number(date.year()).rightJustified(4, u'0');
    QString s = date.toString(QString::fromLatin1(l.written).replace(u"yyyy"_qs, u"'#'"_qs));
    s.replace(u'#', year); // QDate writes years below 1000 with fewer digits
    return s + u' ' + time.toString(u"hh:mm:ss"_qs) + l.decimalSeparator + time.toString(u"zzz"_qs);
}

void CheckWrittenBack(const QString& text, TDateTime value, const Locale& l) {
    const QDate date = value.Date();
    const QTime time = value.Time();
    if (!date.isValid() || !time.isValid() || date.year() < 1 || date.year() > 9999)
        fuzz::Broken("an accepted text is a date from year 1 to 9999 and a time of day", text,
                     QString::number(value.Value, 'g', 17));
    const QString written = Written(date, time, l);
    const auto back = Converted(written);
    if (!back || !(*back == value))
        fuzz::Broken("an accepted date written back converts to itself", text,
                     written + u" -> "_qs +
                         (back ? QString::number(back->Value, 'g', 17) : u"refused"_qs) +
                         u", was "_qs + QString::number(value.Value, 'g', 17));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t choice = in.Byte();
    const Locale& l = kLocales[choice % std::size(kLocales)];
    TFormatSettings f;
    f.DateSeparator = l.dateSeparator;
    f.ShortDateFormat = QString::fromLatin1(l.shortDate);
    f.DecimalSeparator = l.decimalSeparator;
    f.TimeSeparator = u':';
    core::SetFormatSettings(f);

    const QDate date = QDate(1, 1, 1).addDays(in.Word32() % QDate(1, 1, 1).daysTo({9999, 12, 31}));
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(in.Word32() % 86400000));
    const QString written = Written(date, time, l);
    const auto back = Converted(written);
    if (!back || !(*back == TDateTime::FromDateAndTime(date, time)))
        fuzz::Broken("a date and time written out converts back to itself", written,
                     back ? back->Date().toString(Qt::ISODate) + u' ' +
                                back->Time().toString(Qt::ISODateWithMs)
                          : u"refused"_qs);

    fuzz::Input whole(data, size);
    whole.Byte();
    const QString text = whole.RestAsText(choice & 0x80);
    if (const auto v = Converted(text))
        CheckWrittenBack(text, *v, l);
    return 0;
}
