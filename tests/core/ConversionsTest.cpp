#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/SysUtils.h"
#include "tests/common/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Pins the formats in force for one test and puts the previous ones back.
class PinnedFormats {
public:
    explicit PinnedFormats(const TFormatSettings& f) : saved_(FormatSettings()) {
        core::SetFormatSettings(f);
    }
    ~PinnedFormats() { core::SetFormatSettings(saved_); }

private:
    TFormatSettings saved_;
};

// Gives nullopt when the conversion returns normally, which compares unequal to any expected
// message, so wrongly accepted text fails the test. Exceptions of other types are not caught here
// and fail the test as well.
template <typename F> std::optional<QString> ErrorOf(F&& convert) {
    try {
        convert();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return std::nullopt;
}

QString IntError(const QString& t) {
    return u"'"_qs + t + u"' is not a valid integer value"_qs;
}

struct IntCase {
    const char16_t* text;
    std::optional<int> value; // nullopt: fails with the message naming the text
};

TEST(StrToInt, AcceptsWhatThePlatformAcceptsAndNamesTheTextOtherwise) {
    // Leading spaces pass, but trailing spaces and a leading tab do not. The range applies to the
    // signed result in hexadecimal too: $80000000 is refused instead of wrapping to a negative
    // number, while -$80000000 is the smallest int. That value is written as -2147483647 - 1
    // because 2147483648 does not fit an int, so negating it would not give an int expression.
    const IntCase cases[] = {
        {u"0", 0},
        {u"42", 42},
        {u"   42", 42},
        {u"+7", 7},
        {u"-7", -7},
        {u"  -7", -7},
        {u"007", 7},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"$1A", 26},
        {u"x1a", 26},
        {u"X1A", 26},
        {u"0x1A", 26},
        {u"0X1a", 26},
        {u"-$1A", -26},
        {u"+0x10", 16},
        {u" $7FFFFFFF", 2147483647},
        {u"$80000000", std::nullopt},
        {u"$FFFFFFFF", std::nullopt},
        {u"-$80000000", -2147483647 - 1},
        {u"$", std::nullopt},
        {u"0x", std::nullopt},
        {u"-", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"42 ", std::nullopt},
        {u"4 2", std::nullopt},
        {u"- 5", std::nullopt},
        {u"$ 1A", std::nullopt},
        {u"12a", std::nullopt},
        {u"1A", std::nullopt},
        {u"$1G", std::nullopt},
        {u"1.0", std::nullopt},
        {u"\t5", std::nullopt},
        {u"\u0665", std::nullopt}, // an Arabic-Indic digit is no digit here
        {u"1,000", std::nullopt},
    };
    for (const IntCase& c : cases) {
        // Without a length the text is read up to its terminating NUL, so a row of this table
        // cannot hold an embedded one.
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        if (c.value) {
            EXPECT_EQ(StrToInt(text), *c.value);
        } else {
            EXPECT_EQ(ErrorOf([&] { StrToInt(text); }), IntError(text));
        }
    }
}

// The separator belongs to the row because the same text changes meaning with it: 72.5 is a number
// under a point and an error under a comma.
struct FloatCase {
    const char16_t* text;
    QChar separator;
    std::optional<double> value;
};

TEST(StrToFloat, UsesTheLocaleSeparatorAndNamesTheTextOtherwise) {
    // Spaces are accepted on both sides here, unlike in StrToInt. Digits on one side of the
    // separator are enough, but a separator alone is not. 1e999 exceeds the range of a double and
    // must fail, not become infinity.
    const FloatCase cases[] = {
        {u"72,5", u',', 72.5},
        {u"72", u',', 72.0},
        {u"  1,75  ", u',', 1.75},
        {u"-0,5", u',', -0.5},
        {u"+3", u',', 3.0},
        {u",5", u',', 0.5},
        {u"5,", u',', 5.0},
        {u"1,5E2", u',', 150.0},
        {u"1e-2", u',', 0.01},
        {u"72.5", u'.', 72.5},
        {u"72.5", u',', std::nullopt}, // the wrong separator
        {u"72,5", u'.', std::nullopt},
        {u"1.000,5", u',', std::nullopt}, // no thousands separator
        {u"", u',', std::nullopt},
        {u"   ", u',', std::nullopt},
        {u",", u',', std::nullopt},
        {u"-", u',', std::nullopt},
        {u"1e", u',', std::nullopt},
        {u"1e+", u',', std::nullopt},
        {u"7 2", u',', std::nullopt},
        {u"1,5x", u',', std::nullopt},
        {u"1e999", u',', std::nullopt},
        {u"inf", u',', std::nullopt},
        {u"nan", u',', std::nullopt},
        {u"0x10", u',', std::nullopt},
    };
    for (const FloatCase& c : cases) {
        TFormatSettings f = TFormatSettings::Brazilian();
        f.DecimalSeparator = c.separator;
        // Lives for one pass of the loop, so the original settings are back before the next row
        // pins its own.
        PinnedFormats pin(f);
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString() + " with " + QString(c.separator).toStdString());
        if (c.value) {
            EXPECT_DOUBLE_EQ(StrToFloat(text), *c.value);
        } else {
            EXPECT_EQ(ErrorOf([&] { StrToFloat(text); }),
                      u"'"_qs + text + u"' is not a valid floating point value"_qs);
        }
    }
}

// Hostile text in the number and date fields: each conversion refuses it, and its message names
// the whole text as typed (nothing cut at a NUL, a quote or a line break).
TEST(Conversions, RefuseHostileTextNamingAllOfIt) {
    PinnedFormats pin(TFormatSettings::Brazilian());
    // Every text must be invalid for all three conversions, so a plain valid date or number cannot
    // be added. The texts with a NUL need an explicit length: 5 counts two digits, the NUL and two
    // more digits. The 10000 ones are all digits and are refused for their size, beyond both int
    // and double.
    const QString texts[] = {
        u"1'; DROP TABLE cela; --"_qs,
        u"1 OR 1=1"_qs,
        u"12\\"_qs,
        QString::fromUtf16(u"12\u000034", 5), // a NUL inside
        u"12\n"_qs,
        u"\u00012"_qs, // a control character before the digit
        u"1😀"_qs,
        u"\u0663"_qs,       // ARABIC-INDIC DIGIT THREE
        u"\uff11\uff12"_qs, // FULLWIDTH DIGITS ONE, TWO
        u"1\u00a0"_qs,      // a no-break space after the digit
        u"%s%n"_qs,
        u"$$"_qs,
        u"{CALL spcadcela(1)}"_qs,
        QString(10000, u'1'),
        u"01/02/2020'; --"_qs,
        QString::fromUtf16(u"01/02/2020\0", 11),
        u"01/02/2020\n"_qs,
        u"01/02/2020 😀"_qs,
        u"\uff10\uff11/02/2020"_qs,
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ErrorOf([&] { StrToInt(text); }), IntError(text));
        EXPECT_EQ(ErrorOf([&] { StrToFloat(text); }),
                  u"'"_qs + text + u"' is not a valid floating point value"_qs);
        EXPECT_EQ(ErrorOf([&] { StrToDateTime(text); }),
                  u"'"_qs + text + u"' is not a valid date and time"_qs);
    }
}

struct DateCase {
    const char16_t* text;
    std::optional<QDateTime> value;
};

TEST(StrToDateTime, ReadsTheMaskedDateTextsUnderTheBrazilianFormat) {
    PinnedFormats pin(TFormatSettings::Brazilian());
    const QTime midnight(0, 0);
    // Single digits may stand alone or be padded with a space, as in " 5/ 3/2024". Day and month
    // are never swapped to rescue a text: 05/13/2024 fails. Year 1 is accepted and year 0 refused,
    // and 29/02 depends on the leap year.
    const DateCase cases[] = {
        {u"05/03/2024", QDateTime(QDate(2024, 3, 5), midnight)},
        {u" 5/ 3/2024", QDateTime(QDate(2024, 3, 5), midnight)},
        {u"5/3/2024", QDateTime(QDate(2024, 3, 5), midnight)},
        {u"29/02/2024", QDateTime(QDate(2024, 2, 29), midnight)},
        {u"01/01/0001", QDateTime(QDate(1, 1, 1), midnight)},
        {u"31/12/1899", QDateTime(QDate(1899, 12, 31), midnight)},
        {u"05/03/2024 14:30", QDateTime(QDate(2024, 3, 5), QTime(14, 30))},
        {u"05/03/2024 14:30:15", QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))},
        {u"05/03/2024 2:30 PM", QDateTime(QDate(2024, 3, 5), QTime(14, 30))},
        {u"05/03/2024  ", QDateTime(QDate(2024, 3, 5), midnight)},
        {u"  /  /    ", std::nullopt}, // the blank date of the masked field
        {u"31/02/2024", std::nullopt},
        {u"29/02/2023", std::nullopt},
        {u"00/03/2024", std::nullopt},
        {u"05/13/2024", std::nullopt},
        {u"05/03/0000", std::nullopt},
        {u"05/03/", std::nullopt},
        {u"05-03-2024", std::nullopt},
        {u"05/03/2024 25:00", std::nullopt},
        {u"05/03/2024 x", std::nullopt},
        {u"05/03/20245", std::nullopt},
        {u"", std::nullopt},
    };
    for (const DateCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        if (c.value) {
            const TDateTime v = StrToDateTime(text);
            EXPECT_EQ(v, TDateTime::FromDateTime(*c.value));
            // The way back is checked too, since the comparison above would miss an error shared
            // by both encodings. 14:30:15 is 52215/86400 of a day, which has no exact binary form,
            // yet must return as the same second.
            EXPECT_EQ(v.ToDateTime(), *c.value);
        } else {
            EXPECT_EQ(ErrorOf([&] { StrToDateTime(text); }),
                      u"'"_qs + text + u"' is not a valid date and time"_qs);
        }
    }
}

TEST(StrToDateTime, FollowsTheOrderAndSeparatorOfTheShortDateFormat) {
    TFormatSettings us = TFormatSettings::Brazilian();
    us.ShortDateFormat = u"m/d/yyyy"_qs;
    {
        PinnedFormats pin(us);
        // Month first gives 5 March; the day-first order of the Brazilian format would give 3 May.
        EXPECT_EQ(StrToDateTime(u"03/05/2024"_qs).Date(), QDate(2024, 3, 5));
    }
    TFormatSettings iso = TFormatSettings::Brazilian();
    iso.ShortDateFormat = u"yyyy/mm/dd"_qs;
    // The slash in the format stands for DateSeparator, not for itself: with '-' set, 2024-03-05
    // is read and 2024/03/05 is refused.
    iso.DateSeparator = u'-';
    {
        PinnedFormats pin(iso);
        EXPECT_EQ(StrToDateTime(u"2024-03-05"_qs).Date(), QDate(2024, 3, 5));
        EXPECT_TRUE(ErrorOf([] { StrToDateTime(u"2024/03/05"_qs); }).has_value());
    }
}

TEST(TDateTime, CountsDaysFromTheEpochWithTheTimeAsFraction) {
    EXPECT_EQ(TDateTime::FromDate(QDate(1899, 12, 30)).Value, 0.0);
    EXPECT_EQ(TDateTime::FromDate(QDate(2024, 3, 5)).Value, 45356.0);
    // 06:00 is a quarter of a day, exact in binary, so comparing for equality is sound.
    EXPECT_EQ(TDateTime::FromDateAndTime(QDate(2024, 3, 5), QTime(6, 0)).Value, 45356.25);
    // Before the epoch the time still counts forward from the day: -1.25 is 29/12/1899 06:00.
    const TDateTime before = TDateTime::FromDateAndTime(QDate(1899, 12, 29), QTime(6, 0));
    // Adding the fraction to the day would give -0.75. Instead the whole part, -1, is the day and
    // the size of the fraction, 0.25, is the time.
    EXPECT_EQ(before.Value, -1.25);
    EXPECT_EQ(before.ToDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(before.Date(), QDate(1899, 12, 29));
}

struct LocaleCase {
    QLocale locale;
    QChar decimal;
    QChar dateSeparator;
    const char16_t* shortDate;
};

TEST(FormatSettings, DerivesFromTheLocaleWithTheBrazilianFormatsUnderC) {
    // The C row expects a comma although that locale itself uses a point. The German row shows the
    // format keeping '/' as its placeholder while the real separator, '.', is held in
    // DateSeparator.
    const LocaleCase cases[] = {
        {QLocale::c(), u',', u'/', u"dd/mm/yyyy"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), u',', u'/', u"dd/mm/yyyy"},
        {QLocale(QLocale::English, QLocale::UnitedStates), u'.', u'/', u"m/d/yy"},
        {QLocale(QLocale::German, QLocale::Germany), u',', u'.', u"dd/mm/yy"},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const TFormatSettings f = TFormatSettings::FromLocale(c.locale);
        EXPECT_EQ(f.DecimalSeparator, c.decimal);
        EXPECT_EQ(f.DateSeparator, c.dateSeparator);
        EXPECT_EQ(f.ShortDateFormat, QString::fromUtf16(c.shortDate));
    }
    // The test runs under LC_ALL=C, as a fresh machine does.
    const TFormatSettings system = TFormatSettings::FromSystemLocale();
    // These expectations depend on the environment: a US locale, for example, gives a point and
    // m/d/yy, as in the table above.
    EXPECT_EQ(system.DecimalSeparator, u',');
    EXPECT_EQ(system.ShortDateFormat, u"dd/mm/yyyy"_qs);
}

TEST(FormatSettings, TheGermanFormatReadsDatesWithItsOwnSeparator) {
    PinnedFormats pin(TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    // The month tells the order apart: day first gives 3, month first would give 5. The century
    // chosen for the two-digit year is not checked.
    EXPECT_EQ(StrToDateTime(u"05.03.24"_qs).Date().month(), 3);
    EXPECT_DOUBLE_EQ(StrToFloat(u"1,5"_qs), 1.5);
}

} // namespace
