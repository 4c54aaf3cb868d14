// Every failure of a registration or a lookup leaves one line on standard error, through the
// logging categories, with its SQLSTATE and never a password. The programs' own data module runs
// in a child process (log_probe), so what is read is its real standard error.
#include "tests/common/AdminDb.h"
#include "tests/common/QtPrinters.h"
#include "tests/data/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QStringList lines; // standard error, line by line
    qint64 pid = 0;
};

Outcome RunProbe(const QStringList& arguments, const QStringList& environment) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_LOGGING_RULES"_qs);
    env.remove(u"QT_MESSAGE_PATTERN"_qs);
    for (const QString& kv : environment) {
        const qsizetype eq = kv.indexOf(u'=');
        env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LOG_PROBE), arguments);
    Outcome o;
    o.pid = p.processId();
    EXPECT_TRUE(p.waitForFinished(120000)) << "log_probe did not finish";
    o.exitCode = p.exitCode();
    o.lines = QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return o;
}

struct Case {
    const char* what;
    QStringList arguments;
    QStringList environment;
    const char* category;
    const char* where; // the call or lookup named in the line
    const char* state;
    QString wrongPassword; // tried and refused: must not appear either
};

TEST(EngineLog, EveryFailureGivesOneLineWithItsStateAndNoPassword) {
    QTemporaryDir dir;
    // No data source at all: the user's and the system's odbc.ini both empty, the driver kept.
    const QString noSources = dir.filePath(u"nosources"_qs);
    QDir().mkpath(noSources);
    WriteFile(noSources + u"/odbc.ini"_qs, "", QFile::ReadOwner | QFile::WriteOwner);
    QFile::copy(qEnvironmentVariable("ODBCSYSINI") + u"/odbcinst.ini"_qs,
                noSources + u"/odbcinst.ini"_qs);
    // A settings file with the right password that others may read.
    const QString openIni = WriteFile(
        dir.filePath(u"open.ini"_qs),
        (u"[database]\nuser="_qs + AppUserName() + u"\npassword="_qs + AppPassword() + u"\n"_qs)
            .toUtf8(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString number = QString::number(UniqueNumber());
    // The first registration of the number is stored and logs nothing.
    const Outcome first = RunProbe({u"location"_qs, number}, {});
    ASSERT_EQ(first.exitCode, 0) << first.lines.join(u'\n').toStdString();
    EXPECT_EQ(first.lines, QStringList());

    const QString wrong = u"zqxjkvw"_qs;
    const std::vector<Case> cases = {
        {"missing data source",
         {u"location"_qs, number},
         {u"ODBCINI="_qs + noSources + u"/odbc.ini"_qs, u"ODBCSYSINI="_qs + noSources},
         "ostravel.db",
         "spCadLocaliz (SPCADLOCALIZACAO)",
         "IM002",
         {}},
        {"wrong password, registration",
         {u"location"_qs, QString::number(UniqueNumber())},
         {u"OSTRAVEL_DB_PASSWORD="_qs + wrong},
         "ostravel.db",
         "spCadLocaliz (SPCADLOCALIZACAO)",
         "08001",
         wrong},
        {"wrong password, lookup",
         {u"lookup"_qs},
         {u"OSTRAVEL_DB_PASSWORD="_qs + wrong},
         "ostravel.db",
         "qinsereCela (select numcela from cela)",
         "08001",
         wrong},
        {"server refusal (the number again)",
         {u"location"_qs, number},
         {},
         "ostravel.db",
         "spCadLocaliz (SPCADLOCALIZACAO)",
         "23505",
         {}},
        {"settings file readable by others",
         {u"location"_qs, QString::number(UniqueNumber())},
         {u"OSTRAVEL_CONFIG="_qs + openIni},
         "ostravel.settings",
         "spCadLocaliz (SPCADLOCALIZACAO)",
         "28000",
         {}},
    };
    // 2026-12-24T11:40:01.123Z
    const QRegularExpression stamp(
        uR"(^[^ ]+\[\d+\]: \S+: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )"_qs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = RunProbe(c.arguments, c.environment);
        EXPECT_EQ(o.exitCode, 3);
        ASSERT_EQ(o.lines.size(), 1) << o.lines.join(u'\n').toStdString();
        const QString& line = o.lines.first();
        // The program and its process id first: a desktop session's error file mixes many.
        EXPECT_TRUE(line.startsWith(
            u"test_data_log_probe[%1]: %2: "_qs.arg(o.pid).arg(QString::fromUtf8(c.category))))
            << line.toStdString();
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        EXPECT_TRUE(line.contains(QString::fromUtf8(c.where) + u": SQLSTATE "_qs +
                                  QString::fromUtf8(c.state) + u", native "_qs))
            << line.toStdString();
        EXPECT_FALSE(line.contains(AppPassword())) << line.toStdString();
        if (!c.wrongPassword.isEmpty()) {
            EXPECT_FALSE(line.contains(c.wrongPassword)) << line.toStdString();
        }

        // The same failure with the categories silenced leaves standard error empty.
        QStringList silenced = c.environment;
        silenced << u"QT_LOGGING_RULES=ostravel.*=false"_qs;
        QStringList arguments = c.arguments;
        const Outcome quiet = RunProbe(arguments, silenced);
        EXPECT_EQ(quiet.exitCode, 3);
        EXPECT_EQ(quiet.lines, QStringList());
    }
    // The refused call stored nothing new: still the one location of the first registration.
    EXPECT_EQ(AdminScalar(u"select count(*)::text from ostravel.localizacao where numlocaliz = "
                          u"?::integer"_qs,
                          {number}),
              u"1"_qs);
}

} // namespace
