// The settings files on Windows, under Wine: %PROGRAMDATA% below %APPDATA% below the
// environment, key by key.
#include "data/ConnectionSettings.h"
#include "platform/db/EngineError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Sets or removes environment variables for a test and puts the old values back.
class Environment {
public:
    void Set(const char* name, const std::optional<QByteArray>& value) {
        saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved_;
};

void Write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

class WindowsSettings : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        machine = dir.filePath(u"ProgramData/ostravel/connection.ini"_qs);
        user = dir.filePath(u"AppData/Roaming/ostravel/connection.ini"_qs);
        env.Set("PROGRAMDATA", QDir::toNativeSeparators(dir.filePath(u"ProgramData"_qs)).toUtf8());
        env.Set("APPDATA", QDir::toNativeSeparators(dir.filePath(u"AppData/Roaming"_qs)).toUtf8());
        for (const char* name : {"OSTRAVEL_CONFIG", "OSTRAVEL_DB_USER", "OSTRAVEL_DB_PASSWORD"})
            env.Set(name, std::nullopt);
    }
    QTemporaryDir dir;
    QString machine, user;
    Environment env;
};

TEST_F(WindowsSettings, TheUsersFileOverTheMachinesKeyByKeyAndTheEnvironmentOverBoth) {
    // Wine keeps a file's rights as its Unix mode (0644 here: everyone may read), so the files
    // hold no password; the ACL's cases are platform.sh's.
    Write(machine, "[database]\nuser=sistema\nlogin_timeout=20\nstatement_timeout=40\n");
    Write(user, "[Database]\nUser=balcao\nstatement_timeout=50\n");
    env.Set("OSTRAVEL_DB_PASSWORD", QByteArray("s3gredo;{x}"));

    settings::ConnectionSettings s = settings::LoadConnectionSettings();
    EXPECT_EQ(s.sourceFiles,
              (QStringList{QDir::toNativeSeparators(machine), QDir::toNativeSeparators(user)}));
    EXPECT_EQ(s.userName, u"balcao"_qs);
    EXPECT_EQ(s.password, u"s3gredo;{x}"_qs);
    EXPECT_TRUE(s.missingPassword.isEmpty());
    EXPECT_EQ(s.loginTimeout, 20);     // only the machine's file has it
    EXPECT_EQ(s.statementTimeout, 50); // the user's file wins

    env.Set("OSTRAVEL_DB_USER", QByteArray("ambiente"));
    env.Set("OSTRAVEL_DB_PASSWORD", QByteArray("outra"));
    s = settings::LoadConnectionSettings();
    EXPECT_EQ(s.userName, u"ambiente"_qs);
    EXPECT_EQ(s.password, u"outra"_qs);

    // Without the user's file the machine's alone; without either, none and no password.
    QFile::remove(user);
    env.Set("OSTRAVEL_DB_USER", std::nullopt);
    env.Set("OSTRAVEL_DB_PASSWORD", std::nullopt);
    s = settings::LoadConnectionSettings();
    EXPECT_EQ(s.userName, u"sistema"_qs);
    EXPECT_EQ(s.statementTimeout, 40);
    QFile::remove(machine);
    s = settings::LoadConnectionSettings();
    EXPECT_TRUE(s.sourceFiles.isEmpty());
    EXPECT_TRUE(s.password.isEmpty());
    EXPECT_TRUE(s.missingPassword.contains(QDir::toNativeSeparators(user)))
        << s.missingPassword.toStdString();
}

} // namespace
