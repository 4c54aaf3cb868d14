#include "platform/core/SysUtils.h"

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

// Every conversion reads the text itself, character by character: the C library's conversions
// follow the C locale, which Qt sets from the environment.

namespace {

[[noreturn]] void Fail(const char* pattern, const QString& text) {
    throw EConvertError(QString::fromLatin1(pattern).arg(text));
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Gives -1 for a character that is no hexadecimal digit, which ParseInt takes as a refusal.
int HexValue(QChar c) {
    if (IsDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

std::optional<int> ParseInt(const QString& s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    // The sign has already been taken, so it stands before the prefix: "-$10" gives -16, while
    // "$-10" is refused.
    int base = 10;
    if (i < n && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < n && (s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // The magnitude may reach 2^31 for a negative value only; both bases share the limit.
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    // The limit is checked after each digit, so the 64-bit value cannot overflow however long the
    // text is. Leading zeros cost nothing.
    qint64 value = 0;
    const qsizetype first = i;
    for (; i < n; ++i) {
        const int digit =
            base == 16 ? HexValue(s[i]) : (IsDigit(s[i]) ? s[i].unicode() - u'0' : -1);
        if (digit < 0)
            return std::nullopt; // any trailing character, a blank included
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (i == first)
        return std::nullopt; // no digits: empty text, a lone sign or a lone prefix
    return int(negative ? -value : value);
}

std::optional<double> ParseFloat(const QString& s, QChar decimalSeparator) {
    qsizetype i = 0;
    qsizetype n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    // Trailing blanks are dropped here, whereas ParseInt refuses them.
    while (n > i && s[n - 1] == u' ')
        --n;
    // Rebuilt in the notation std::from_chars reads, which ignores every locale.
    std::string plain;
    // std::from_chars accepts a leading minus but no leading plus, so the plus is skipped and not
    // copied.
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-')
            plain += '-';
        ++i;
    }
    // Counts the digits on both sides of the separator: "5," and ",5" pass with one digit, a lone
    // "," fails with none.
    int digits = 0;
    for (; i < n && IsDigit(s[i]); ++i, ++digits)
        plain += char(s[i].unicode());
    if (i < n && s[i] == decimalSeparator) {
        plain += '.';
        for (++i; i < n && IsDigit(s[i]); ++i, ++digits)
            plain += char(s[i].unicode());
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            plain += char(s[i++].unicode());
        int exponentDigits = 0;
        for (; i < n && IsDigit(s[i]); ++i, ++exponentDigits)
            plain += char(s[i].unicode());
        // An "e" must be followed by digits. Without this check std::from_chars would stop before
        // it.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Whatever is left over refuses the text, such as the point in "1.5" when the separator is a
    // comma.
    if (i != n)
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt; // out of range
    return value;
}

// A reader of date and time texts: numbers and separators, each preceded by any blanks.
struct Scanner {
    // A reference, so the text must outlive the scanner.
    const QString& s;
    qsizetype pos = 0;

    void SkipBlanks() {
        while (pos < s.size() && s[pos] == u' ')
            ++pos;
    }
    bool AtEnd() {
        SkipBlanks();
        return pos >= s.size();
    }
    // Up to four digits, as the platform reads them; the count of digits is kept for the year.
    bool Number(int& value, int* digitCount = nullptr) {
        SkipBlanks();
        const qsizetype start = pos;
        value = 0;
        // Stops after four digits and leaves the rest unread: "20245" gives 2024 with the position
        // on the 5.
        while (pos < s.size() && IsDigit(s[pos]) && pos - start < 4)
            value = value * 10 + (s[pos++].unicode() - u'0');
        if (digitCount)
            *digitCount = int(pos - start);
        return pos > start;
    }
    bool Char(QChar c) {
        SkipBlanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool Word(const QString& w) {
        SkipBlanks();
        // Near the end of the text mid() returns fewer characters, so the comparison fails without
        // a bounds check.
        if (s.mid(pos, w.size()).compare(w, Qt::CaseInsensitive) == 0) {
            pos += w.size();
            return true;
        }
        return false;
    }
};

enum class DateOrder { DMY, MDY, YMD };

// The first d, m or y decides the whole order: "dd/mm/yyyy" gives DMY. A format with none of them
// counts as MDY.
DateOrder OrderOf(const QString& shortDateFormat) {
    for (const QChar c : shortDateFormat) {
        switch (c.toLower().unicode()) {
        case u'd':
            return DateOrder::DMY;
        case u'm':
            return DateOrder::MDY;
        case u'y':
            return DateOrder::YMD;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

// A year of one or two digits falls into the hundred years that end 50 years after this one.
int ExpandYear(int year, int digits) {
    // Goes by the digits typed, not the value: "0024" stays the year 24, while "24" is expanded.
    if (digits > 2)
        return year;
    constexpr int window = 50;
    // If this year is 2025, base is 1975 and the century added is 1900: 75 becomes 1975, and 74
    // becomes 1974, which lies before base and so moves to 2074.
    const int base = QDate::currentDate().year() - window;
    year += base / 100 * 100;
    if (year < base)
        year += 100;
    return year;
}

std::optional<QDate> ScanDate(Scanner& in, const TFormatSettings& f) {
    int n1 = 0, n2 = 0, n3 = 0;
    int d1 = 0, d2 = 0, d3 = 0;
    if (!in.Number(n1, &d1) || !in.Char(f.DateSeparator) || !in.Number(n2, &d2))
        return std::nullopt;
    const DateOrder order = OrderOf(f.ShortDateFormat);
    int day = 0, month = 0, year = 0;
    if (in.Char(f.DateSeparator)) {
        if (!in.Number(n3, &d3))
            return std::nullopt;
        switch (order) {
        case DateOrder::DMY:
            day = n1, month = n2, year = ExpandYear(n3, d3);
            break;
        case DateOrder::MDY:
            month = n1, day = n2, year = ExpandYear(n3, d3);
            break;
        case DateOrder::YMD:
            year = ExpandYear(n1, d1), month = n2, day = n3;
            break;
        }
    } else {
        // Two numbers: day and month of the current year (year first: month and day).
        year = QDate::currentDate().year();
        if (order == DateOrder::MDY || order == DateOrder::YMD)
            month = n1, day = n2;
        else
            day = n1, month = n2;
    }
    const QDate date(year, month, day);
    // Days such as 30 February are refused here, since the numbers were not checked before.
    if (!date.isValid() || year < 1)
        return std::nullopt;
    return date;
}

// h[:mm[:ss[<decimal separator>zzz]]] with an optional AM or PM; ends the text.
std::optional<int> ScanTime(Scanner& in, const TFormatSettings& f) {
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!in.Number(hour))
        return std::nullopt;
    if (in.Char(f.TimeSeparator)) {
        if (!in.Number(minute))
            return std::nullopt;
        if (in.Char(f.TimeSeparator)) {
            if (!in.Number(second))
                return std::nullopt;
            if (in.Char(f.DecimalSeparator) && !in.Number(msec))
                return std::nullopt;
        }
    }
    const bool am = in.Word(QStringLiteral("AM"));
    const bool pm = !am && in.Word(QStringLiteral("PM"));
    if (am || pm) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the afternoon's 12 hours are added: 12 AM is 0, 12
        // PM is 12 and 1 PM is 13.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    // After these checks the result is at most 86399999, the last millisecond of a day, so it
    // always makes a valid QTime.
    if (!in.AtEnd() || hour > 23 || minute > 59 || second > 59 || msec > 999)
        return std::nullopt;
    return ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}

} // namespace

int StrToInt(const QString& text) {
    if (const auto v = ParseInt(text))
        return *v;
    Fail("'%1' is not a valid integer value", text);
}

double StrToFloat(const QString& text) {
    if (const auto v = ParseFloat(text, FormatSettings().DecimalSeparator))
        return *v;
    Fail("'%1' is not a valid floating point value", text);
}

EConvertError core::InvalidDateTime(const QString& text) {
    return EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

TDateTime StrToDateTime(const QString& text) {
    const TFormatSettings& f = FormatSettings();
    Scanner in{text};
    if (const auto date = ScanDate(in, f)) {
        // A time follows after a blank; the platform would read "05/03/20245" as 05:00.
        const bool blank = in.pos < text.size() && text[in.pos] == u' ';
        if (in.AtEnd())
            return TDateTime::FromDate(*date);
        if (const auto msecs = blank ? ScanTime(in, f) : std::nullopt)
            return TDateTime::FromDateAndTime(*date, QTime::fromMSecsSinceStartOfDay(*msecs));
    }
    Scanner timeOnly{text};
    if (const auto msecs = ScanTime(timeOnly, f))
        return TDateTime{*msecs / 86400000.0};
    throw core::InvalidDateTime(text);
}
