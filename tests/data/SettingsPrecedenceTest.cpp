// Which user name and password reach the server when the system-wide settings file, the user's
// own file and the environment each give some of them: every combination, logged in for real.
#include "data/ConnectionSettings.h"
#include "data/uDM.h"
#include "tests/common/AdminDb.h"
#include "tests/common/QtPrinters.h"
#include "tests/data/EnvGuard.h"
#include "tests/data/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// What one source gives: nothing at all (no file, or no variable), or some of the two keys.
struct Source {
    // No value means the key is not written or the variable not set, which differs from a key
    // given with an empty value.
    std::optional<QString> user;
    std::optional<QString> password;
    // Separates a file that exists with neither key from no file at all; the error text for a
    // missing password depends on it. For the environment it only serves the trace, since the two
    // optionals decide what is set.
    bool present = false;
};

// The section header is written even when both keys are absent, so a present source is never an
// empty file.
QByteArray FileText(const Source& s) {
    QByteArray text = "[database]\n";
    if (s.user)
        text += "user=" + s.user->toUtf8() + '\n';
    if (s.password)
        text += "password=" + s.password->toUtf8() + '\n';
    return text;
}

QString Describe(const char* name, const Source& s) {
    if (!s.present)
        return QString::fromLatin1(name) + u": none"_qs;
    return u"%1: %2 %3"_qs.arg(QLatin1String(name), s.user ? u"user"_qs : u"-"_qs,
                               s.password ? u"password"_qs : u"-"_qs);
}

TEST(SettingsPrecedence, TheUsersFileWinsOverTheSystemsKeyByKeyAndTheEnvironmentOverBoth) {
    QTemporaryDir dir;
    EnvGuard config{"OSTRAVEL_CONFIG", std::nullopt};
    EnvGuard envUserOff{"OSTRAVEL_DB_USER", std::nullopt};
    EnvGuard envPasswordOff{"OSTRAVEL_DB_PASSWORD", std::nullopt};
    EnvGuard home{"XDG_CONFIG_HOME", dir.filePath(u"home"_qs).toUtf8()};
    EnvGuard system{"XDG_CONFIG_DIRS", dir.filePath(u"etc-xdg"_qs).toUtf8()};
    const QString systemFile = dir.filePath(u"etc-xdg/ostravel/connection.ini"_qs);
    const QString homeFile = dir.filePath(u"home/ostravel/connection.ini"_qs);

    const QString n = QString::number(UniqueNumber());
    const QString sysUser = u"prec_s_"_qs + n, homeUser = u"prec_h_"_qs + n,
                  envUser = u"prec_e_"_qs + n;
    // Only the installation's group may connect to its database; these logins need no more.
    for (const QString& role : {sysUser, homeUser, envUser}) {
        AdminExec(u"create role %1 login password 'unused-%2'"_qs.arg(role, n));
        AdminExec(u"grant connect on database ostravel to %1"_qs.arg(role));
    }
    const QString sysPw = u"Pw-sys;1"_qs, homePw = u"Pw-home}2"_qs, envPw = u"Pw env 3"_qs;

    // Each file: absent, present with neither key, with one, with both. The environment: each
    // variable set or not.
    const auto fileChoices = [](const QString& user, const QString& password) {
        return std::vector<Source>{{std::nullopt, std::nullopt, false},
                                   {std::nullopt, std::nullopt, true},
                                   {user, std::nullopt, true},
                                   {std::nullopt, password, true},
                                   {user, password, true}};
    };
    const std::vector<Source> envChoices = {{std::nullopt, std::nullopt, false},
                                            {envUser, std::nullopt, true},
                                            {std::nullopt, envPw, true},
                                            {envUser, envPw, true}};
    Tdmbd2 module(nullptr, false);
    TQuery whoAmI;
    whoAmI.Database = module.dm;
    whoAmI.SQL = {u"select current_user"_qs};
    int logins = 0;
    for (const Source& sys : fileChoices(sysUser, sysPw)) {
        for (const Source& mine : fileChoices(homeUser, homePw)) {
            for (const Source& env : envChoices) {
                SCOPED_TRACE((Describe("system", sys) + u", "_qs + Describe("user", mine) +
                              u", "_qs + Describe("environment", env))
                                 .toStdString());
                QFile::remove(systemFile);
                QFile::remove(homeFile);
                const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
                // A shared file without a password is readable by all, as an administrator
                // installs it; a file with a password is its owner's alone.
                if (sys.present)
                    WriteFile(systemFile, FileText(sys),
                              sys.password ? ownerOnly
                                           : ownerOnly | QFile::ReadGroup | QFile::ReadOther);
                if (mine.present)
                    WriteFile(homeFile, FileText(mine), ownerOnly);
                std::optional<EnvGuard> u, p;
                if (env.user)
                    u.emplace("OSTRAVEL_DB_USER", env.user->toUtf8());
                if (env.password)
                    p.emplace("OSTRAVEL_DB_PASSWORD", env.password->toUtf8());

                const QString user =
                    env.user.value_or(mine.user.value_or(sys.user.value_or(u"ulmar42"_qs)));
                const std::optional<QString> password = env.password    ? env.password
                                                        : mine.password ? mine.password
                                                                        : sys.password;
                QStringList files;
                if (sys.present)
                    files << systemFile;
                if (mine.present)
                    files << homeFile;

                const settings::ConnectionSettings s = settings::LoadConnectionSettings();
                EXPECT_EQ(s.userName, user);
                EXPECT_EQ(s.password, password.value_or(QString()));
                EXPECT_EQ(s.sourceFiles, files);

                if (password && user != u"ulmar42"_qs) {
                    // Only the expected password is the role's: any other one is refused.
                    AdminExec(u"alter role %1 password '%2'"_qs.arg(
                        user, QString(*password).replace(u'\'', u"''"_qs)));
                    EXPECT_EQ(whoAmI.ReadFirstColumn(), QStringList{user});
                    ++logins;
                    continue;
                }
                try {
                    whoAmI.ReadFirstColumn();
                    ADD_FAILURE() << "logged in";
                } catch (const EDBEngineError& e) {
                    const std::string text = e.Message().toStdString();
                    EXPECT_EQ(e.SqlState(), u"08001"_qs) << text;
                    if (password) {
                        // The default user with a password of another role.
                        EXPECT_TRUE(e.Message().contains(
                            u"password authentication failed for user \"ulmar42\""_qs))
                            << text;
                        continue;
                    }
                    EXPECT_TRUE(e.Message().contains(u"no password supplied"_qs)) << text;
                    if (files.isEmpty()) {
                        EXPECT_TRUE(e.Message().contains(
                            u"no password was given: no settings file was found (looked for %1, "
                            u"%2) and OSTRAVEL_DB_PASSWORD is not set"_qs.arg(homeFile,
                                                                              systemFile)))
                            << text;
                    } else {
                        EXPECT_TRUE(e.Message().contains(
                            u"no password was given: the settings files read (%1) have no "
                            u"password in [database] and OSTRAVEL_DB_PASSWORD is not set"_qs.arg(
                                QStringList(files.crbegin(), files.crend()).join(u", "_qs))))
                            << text;
                    }
                }
            }
        }
    }
    EXPECT_EQ(logins, 68); // every case with a password and a user of the table's own
    for (const QString& role : {sysUser, homeUser, envUser}) {
        AdminExec(u"revoke connect on database ostravel from "_qs + role);
        AdminExec(u"drop role "_qs + role);
    }
}

} // namespace
