#include "data/ConnectionSettings.h"
#include "data/uDM.h"
#include "platform/db/DBTables.h"
#include "tests/common/QtPrinters.h"
#include "tests/data/EnvGuard.h"
#include "tests/data/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Mode 0600, with which a file may hold a password.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// The settings' refusal, with what every refusal has (its SQLSTATE, no password in it), or an
// empty text (and a failure) when they were accepted.
QString RefusalMessage() {
    try {
        settings::LoadConnectionSettings();
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), u"28000"_qs);
        EXPECT_FALSE(e.Message().contains(u"secretpw"_qs));
        return e.Message();
    }
    ADD_FAILURE() << "accepted";
    return {};
}

class Settings : public ::testing::Test {
protected:
    // Must stay the first member: home and system below call dir.filePath in their initialisers,
    // and members are initialised in the order of declaration.
    QTemporaryDir dir;
    // No setting of the machine running the tests may leak in.
    EnvGuard config{"OSTRAVEL_CONFIG", std::nullopt};
    EnvGuard user{"OSTRAVEL_DB_USER", std::nullopt};
    EnvGuard password{"OSTRAVEL_DB_PASSWORD", std::nullopt};
    EnvGuard home{"XDG_CONFIG_HOME", dir.filePath(u"home"_qs).toUtf8()};
    EnvGuard system{"XDG_CONFIG_DIRS", dir.filePath(u"etc-xdg"_qs).toUtf8()};
};

TEST_F(Settings, WithoutFileOrEnvironmentTheUserIsTheDefaultAndThereIsNoPassword) {
    const settings::ConnectionSettings s = settings::LoadConnectionSettings();
    EXPECT_EQ(s.userName, u"ulmar42"_qs);
    EXPECT_EQ(s.password, QString());
    EXPECT_EQ(s.sourceFiles, QStringList());
}

TEST_F(Settings, TheFileNamedByTheEnvironmentIsReadLiterally) {
    const QString path = WriteFile(dir.filePath(u"c.ini"_qs),
                                   "; a comment\n[other]\nuser=nobody\n[database]\n"
                                   "user = joana\npassword=a,b;\"c\"=d ção\n",
                                   kOwnerOnly);
    EnvGuard pointAt("OSTRAVEL_CONFIG", path.toUtf8());
    const settings::ConnectionSettings s = settings::LoadConnectionSettings();
    EXPECT_EQ(s.userName, u"joana"_qs);
    EXPECT_EQ(s.password, u"a,b;\"c\"=d ção"_qs);
    EXPECT_EQ(s.sourceFiles, QStringList{path});
}

// A password's blanks at either end are its own, as in OSTRAVEL_DB_PASSWORD; the blanks around
// the user name are not.
TEST_F(Settings, APasswordKeepsTheBlanksAtItsEndsAndTheUserNameDoesNot) {
    struct Case {
        const char* line;
        QString password;
    };
    const Case cases[] = {
        {"password=trail ", u"trail "_qs},     {"password= lead", u" lead"_qs},
        {"password=  both  ", u"  both  "_qs}, {"password =a b", u"a b"_qs},
        {"password=trail \r", u"trail "_qs}, // a file saved with CRLF line ends
    };
    for (const Case& c : cases) {
        const QString path =
            WriteFile(dir.filePath(u"c.ini"_qs),
                      QByteArray("[database]\nuser =  joana  \n") + c.line + "\n", kOwnerOnly);
        EnvGuard pointAt("OSTRAVEL_CONFIG", path.toUtf8());
        const settings::ConnectionSettings s = settings::LoadConnectionSettings();
        EXPECT_EQ(s.password, c.password) << c.line;
        EXPECT_EQ(s.userName, u"joana"_qs) << c.line;
    }
}

TEST_F(Settings, AFileNamedByTheEnvironmentThatIsMissingFailsTheConnectWithItsName) {
    const QString path = dir.filePath(u"missing.ini"_qs);
    EnvGuard pointAt("OSTRAVEL_CONFIG", path.toUtf8());
    try {
        settings::LoadConnectionSettings();
        ADD_FAILURE() << "no error for a missing settings file";
    } catch (const EDBEngineError& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
}

TEST_F(Settings, TheUsersFolderComesBeforeTheSystemOneAndTheEnvironmentOverBoth) {
    const QString systemFile = WriteFile(dir.filePath(u"etc-xdg/ostravel/connection.ini"_qs),
                                         "[database]\nuser=sys\npassword=syspass\n",
                                         kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
    // The system-wide file alone: readable by all, so it may not hold a password.
    EXPECT_THROW(settings::LoadConnectionSettings(), EDBEngineError);
    WriteFile(dir.filePath(u"etc-xdg/ostravel/connection.ini"_qs), "[database]\nuser=sys\n",
              kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(settings::LoadConnectionSettings().userName, u"sys"_qs);

    const QString mine = WriteFile(dir.filePath(u"home/ostravel/connection.ini"_qs),
                                   "[database]\nuser=me\npassword=mypass\n", kOwnerOnly);
    settings::ConnectionSettings s = settings::LoadConnectionSettings();
    EXPECT_EQ(s.userName, u"me"_qs);
    EXPECT_EQ(s.password, u"mypass"_qs);
    EXPECT_EQ(s.sourceFiles, (QStringList{systemFile, mine}));

    EnvGuard envUser("OSTRAVEL_DB_USER", QByteArray("fromenv"));
    EnvGuard envPassword("OSTRAVEL_DB_PASSWORD", QByteArray("envpass"));
    s = settings::LoadConnectionSettings();
    EXPECT_EQ(s.userName, u"fromenv"_qs);
    EXPECT_EQ(s.password, u"envpass"_qs);
}

TEST_F(Settings, AFileWithAPasswordThatOthersCanReadIsRefusedWithTheFix) {
    const QString path =
        WriteFile(dir.filePath(u"open.ini"_qs), "[database]\nuser=u\npassword=secretpw\n",
                  kOwnerOnly | QFile::ReadGroup);
    EnvGuard pointAt("OSTRAVEL_CONFIG", path.toUtf8());
    // Catch what goes to standard error while a registration needs the connection.
    fflush(stderr);
    const int saved = dup(2);
    const QString errPath = dir.filePath(u"stderr.txt"_qs);
    FILE* err = fopen(errPath.toUtf8().constData(), "w");
    dup2(fileno(err), 2);
    std::optional<EDBEngineError> error;
    try {
        Tdmbd2 m;
        m.spCadLocaliz->Param(0).SetAsInteger(1);
        m.spCadLocaliz->ExecProc();
    } catch (const EDBEngineError& e) {
        error = e;
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(err);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->Message().contains(path));
    EXPECT_TRUE(error->Message().contains(u"chmod 600 "_qs + path))
        << error->Message().toStdString();
    EXPECT_FALSE(error->Message().contains(u"secretpw"_qs));
    QFile captured(errPath);
    ASSERT_TRUE(captured.open(QIODevice::ReadOnly));
    // One line, under the settings category, naming the call, with the message and the fix.
    const QString line = QString::fromLocal8Bit(captured.readAll());
    EXPECT_EQ(line.count(u'\n'), 1) << line.toStdString();
    EXPECT_TRUE(line.startsWith(u"test_data_settings[%1]: ostravel.settings: "_qs.arg(getpid())))
        << line.toStdString();
    EXPECT_TRUE(line.contains(u"spCadLocaliz (SPCADLOCALIZACAO): SQLSTATE 28000"_qs))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(error->Message() + u'\n')) << line.toStdString();

    // The same file without a password, or restricted to its owner, is fine.
    QFile(path).setPermissions(kOwnerOnly);
    EXPECT_EQ(settings::LoadConnectionSettings().password, u"secretpw"_qs);
    WriteFile(path, "[database]\nuser=u\n", kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(settings::LoadConnectionSettings().userName, u"u"_qs);
}

TEST_F(Settings, AFileOpenToItsGroupOrOthersIsRefusedWithTheChmodThatFixesIt) {
    struct Case {
        int mode;
        bool password;
        const char* fix; // nullptr: accepted
    } cases[] = {
        {0600, true, nullptr},       {0400, true, nullptr},       {0700, true, nullptr},
        {0640, true, "chmod 600"},   {0604, true, "chmod 600"},   {0602, true, "chmod 600"},
        {0620, true, "chmod 600"},   {0622, true, "chmod 600"},   {0660, true, "chmod 600"},
        {0601, true, "chmod 600"},   {0610, true, "chmod 600"},   {0644, true, "chmod 600"},
        {0644, false, nullptr},      {0444, false, nullptr},      {0640, false, nullptr},
        {0755, false, nullptr},      {0664, false, "chmod go-w"}, {0646, false, "chmod go-w"},
        {0602, false, "chmod go-w"}, {0666, false, "chmod go-w"},
    };
    const QString path = dir.filePath(u"modes.ini"_qs);
    EnvGuard pointAt("OSTRAVEL_CONFIG", path.toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.mode, 8).toStdString() + (c.password ? " password" : ""));
        WriteFile(path,
                  c.password ? "[database]\nuser=u\npassword=secretpw\n" : "[database]\nuser=u\n",
                  kOwnerOnly);
        ASSERT_EQ(chmod(path.toUtf8().constData(), static_cast<mode_t>(c.mode)), 0);
        if (!c.fix) {
            EXPECT_EQ(settings::LoadConnectionSettings().userName, u"u"_qs);
            continue;
        }
        const QString message = RefusalMessage();
        const QString mode = u"(mode 0%1)"_qs.arg(c.mode, 3, 8, QChar(u'0'));
        EXPECT_TRUE(message.contains(mode)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QString::fromLatin1(c.fix) + u' ' + path))
            << message.toStdString();
    }
    // A group-writable system-wide file is refused under a user's good file too.
    EnvGuard searched("OSTRAVEL_CONFIG", std::nullopt);
    const QString shared = WriteFile(dir.filePath(u"etc-xdg/ostravel/connection.ini"_qs),
                                     "[database]\nuser=sys\n", kOwnerOnly);
    ASSERT_EQ(chmod(shared.toUtf8().constData(), 0664), 0);
    WriteFile(dir.filePath(u"home/ostravel/connection.ini"_qs), "[database]\npassword=pw\n",
              kOwnerOnly);
    try {
        settings::LoadConnectionSettings();
        ADD_FAILURE() << "accepted";
    } catch (const EDBEngineError& e) {
        EXPECT_TRUE(e.Message().endsWith(u"chmod go-w "_qs + shared)) << e.Message().toStdString();
    }
}

// Any password line makes a file its owner's alone: an earlier "password=secret" is still in
// a file whose last password line is empty, and an empty one says the file is meant for one.
TEST_F(Settings, AnyPasswordLineWhateverItsValueOrPlaceRefusesAFileOthersMayRead) {
    struct Case {
        const char* text;
        bool password; // whether the file holds a password line
    } cases[] = {
        {"[database]\npassword=secretpw\nuser=u\n", true},
        {"[database]\nuser=u\npassword=secretpw\n", true},
        {"[database]\nuser=u\npassword=secretpw\npassword=\n", true},
        {"[database]\nuser=u\npassword=\npassword=secretpw\n", true},
        {"[database]\nuser=u\npassword=\n", true},
        {"[database]\nuser=u\npassword = \n", true},
        {"[database]\nuser=u\n  PassWord  =  secretpw \n", true},
        {"[database]\nuser=u\n[other]\npassword=secretpw\n", true},
        {"password=secretpw\n[database]\nuser=u\n", true},
        {"[database]\nuser=u\n[database]\npassword=secretpw\n[database]\npassword=\n", true},
        {"[database]\nuser=u\n", false},
        {"[database]\nuser=u\nlogin_timeout=5\n", false},
    };
    const QString path = dir.filePath(u"lines.ini"_qs);
    EnvGuard pointAt("OSTRAVEL_CONFIG", path.toUtf8());
    for (const Case& c : cases) {
        for (const int mode : {0600, 0640, 0644}) {
            SCOPED_TRACE(QString::number(mode, 8).toStdString() + " " + c.text);
            WriteFile(path, c.text, kOwnerOnly);
            ASSERT_EQ(chmod(path.toUtf8().constData(), static_cast<mode_t>(mode)), 0);
            if (mode == 0600 || !c.password) {
                EXPECT_EQ(settings::LoadConnectionSettings().userName, u"u"_qs);
                continue;
            }
            const QString message = RefusalMessage();
            EXPECT_TRUE(message.endsWith(u"chmod 600 "_qs + path)) << message.toStdString();
        }
    }
}

TEST_F(Settings, OtherSectionsMergeKeyByKeyAndEmptyValuesLeaveTheFileBelow) {
    const QString shared = WriteFile(dir.filePath(u"etc-xdg/ostravel/connection.ini"_qs),
                                     "[database]\nuser=treino01\nlogin_timeout=7\n"
                                     "[Other]\nkey=system\nonly=system\n",
                                     kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
    const QString mine =
        WriteFile(dir.filePath(u"home/ostravel/connection.ini"_qs),
                  "[database]\nUser=\npassword=pw\n[other]\nKEY = mine\n", kOwnerOnly);
    const settings::SettingsFiles files = settings::SettingsFiles::Read();
    EXPECT_EQ(files.read, (QStringList{shared, mine}));
    EXPECT_EQ(files.Value(u"other"_qs, u"key"_qs), u"mine"_qs);
    EXPECT_EQ(files.FileOf(u"OTHER"_qs, u"key"_qs), mine);
    EXPECT_EQ(files.Value(u"other"_qs, u"only"_qs), u"system"_qs);
    EXPECT_EQ(files.Value(u"other"_qs, u"none"_qs), std::nullopt);
    EXPECT_EQ(files.Value(u"database"_qs, u"user"_qs), QString());
    const settings::ConnectionSettings s = settings::LoadConnectionSettings();
    EXPECT_EQ(s.userName, u"treino01"_qs);
    EXPECT_EQ(s.password, u"pw"_qs);
    EXPECT_EQ(s.loginTimeout, 7);
    EXPECT_EQ(s.missingPassword, QString());
}

} // namespace

TEST_F(Settings, TimeLimitsComeFromTheFileInWholeSecondsWithSoundDefaults) {
    struct Case {
        const char* lines;
        int login;     // 0: refused
        int statement; // 0: refused
    } cases[] = {
        {"", 10, 30},
        {"login_timeout=3\nstatement_timeout=45\n", 3, 45},
        {"Statement_Timeout = 1\n", 10, 1},
        {"login_timeout=3600\n", 3600, 30},
        {"login_timeout=0\n", 0, 0},
        {"statement_timeout=-5\n", 0, 0},
        {"statement_timeout=3601\n", 0, 0},
        {"login_timeout=2.5\n", 0, 0},
        {"statement_timeout=30s\n", 0, 0},
        {"login_timeout=\n", 0, 0},
    };
    const QString path = dir.filePath(u"limits.ini"_qs);
    EnvGuard pointAt("OSTRAVEL_CONFIG", path.toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        WriteFile(path, QByteArray("[database]\nuser=u\npassword=secretpw\n") + c.lines,
                  kOwnerOnly);
        if (c.login == 0) {
            try {
                settings::LoadConnectionSettings();
                ADD_FAILURE() << "accepted";
            } catch (const EDBEngineError& e) {
                EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(u"_timeout"_qs)) << e.Message().toStdString();
                EXPECT_FALSE(e.Message().contains(u"secretpw"_qs));
            }
            continue;
        }
        const settings::ConnectionSettings s = settings::LoadConnectionSettings();
        EXPECT_EQ(s.loginTimeout, c.login);
        EXPECT_EQ(s.statementTimeout, c.statement);
        EXPECT_EQ(s.password, u"secretpw"_qs);
    }
}
