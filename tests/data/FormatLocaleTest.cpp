// The formats fixed by the settings files' [formats] locale, over the workstation's own.
#include "data/FormatLocale.h"
#include "platform/core/FormatSettings.h"
#include "tests/common/QtPrinters.h"
#include "tests/data/EnvGuard.h"
#include "tests/data/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FormatLocale, TheSettingsFilesLocaleGivesBothProgramsItsFormats) {
    // The workstation's formats, as a machine started with LANG=en_US.UTF-8 has them.
    const TFormatSettings workstation = TFormatSettings::FromLocale(QLocale(u"en_US"_qs));
    struct Case {
        const char* file;
        QString dateFormat;
        QChar decimal;
        QString order; // as a date field shows it
    } cases[] = {
        {"[formats]\nlocale = pt_BR\n", u"dd/mm/yyyy"_qs, u',', u"dd/mm/aaaa"_qs},
        {"[Formats]\nLocale=de_DE\n", u"dd/mm/yy"_qs, u',', u"dd.mm.aaaa"_qs},
        {"[formats]\nlocale = ja_JP\n", u"yyyy/mm/dd"_qs, u'.', u"aaaa/mm/dd"_qs},
        // Kept: no key, an empty one, a name no locale has, the key in another section.
        {"[database]\nuser=ulmar42\n", u"m/d/yy"_qs, u'.', u"mm/dd/aaaa"_qs},
        {"[formats]\nlocale =\n", u"m/d/yy"_qs, u'.', u"mm/dd/aaaa"_qs},
        {"[formats]\nlocale = xx_YY\n", u"m/d/yy"_qs, u'.', u"mm/dd/aaaa"_qs},
        {"[database]\nlocale = pt_BR\n", u"m/d/yy"_qs, u'.', u"mm/dd/aaaa"_qs},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = WriteFile(dir.filePath(u"connection.ini"_qs), c.file,
                                       QFile::ReadOwner | QFile::WriteOwner);
        EnvGuard config("OSTRAVEL_CONFIG", path.toLocal8Bit());
        core::SetFormatSettings(workstation);
        settings::ApplyFormatLocaleSetting();
        EXPECT_EQ(FormatSettings().ShortDateFormat, c.dateFormat);
        EXPECT_EQ(FormatSettings().DecimalSeparator, c.decimal);
        EXPECT_EQ(core::DateFieldOrder(FormatSettings()), c.order);
    }
    // A settings file refused for its mode is the first connection's to report: the formats stay.
    const QString open = WriteFile(dir.filePath(u"open.ini"_qs), "[formats]\nlocale = pt_BR\n",
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
    EnvGuard config("OSTRAVEL_CONFIG", open.toLocal8Bit());
    core::SetFormatSettings(workstation);
    EXPECT_NO_THROW(settings::ApplyFormatLocaleSetting());
    EXPECT_EQ(FormatSettings().ShortDateFormat, u"m/d/yy"_qs);
    core::SetFormatSettings(TFormatSettings::Brazilian());
}

} // namespace
