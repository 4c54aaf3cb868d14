#include "platform/db/ConnectionString.h"
#include "platform/db/DBTables.h"
#include "tests/common/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QStringList kModuleParams = {
    u"DATABASE NAME="_qs,
    u"USER NAME=ulmar42"_qs,
    u"ODBC DSN=varzelia_odbc_dbgrad"_qs,
    u"OPEN MODE=READ/WRITE"_qs,
    u"SCHEMA CACHE SIZE=8"_qs,
    u"SQLQRYMODE="_qs,
    u"LANGDRIVER="_qs,
    u"SQLPASSTHRU MODE=SHARED AUTOCOMMIT"_qs,
    u"SCHEMA CACHE TIME=-1"_qs,
    u"MAX ROWS=-1"_qs,
    u"BATCH COUNT=200"_qs,
    u"ENABLE SCHEMA CACHE=FALSE"_qs,
    u"SCHEMA CACHE DIR="_qs,
    u"ENABLE BCD=FALSE"_qs,
    u"ROWSET SIZE=20"_qs,
    u"BLOBS TO CACHE=64"_qs,
    u"PASSWORD=abcdefg"_qs,
};

TEST(ConnectionOptions, TheLinesThatCarryBehaviourMapOntoOdbc) {
    const engine::ConnectionOptions o =
        engine::ReadConnectionOptions(u"some_alias"_qs, kModuleParams);
    EXPECT_EQ(o.dataSource, u"varzelia_odbc_dbgrad"_qs);
    EXPECT_EQ(o.databaseName, QString());
    EXPECT_EQ(o.userName, u"ulmar42"_qs);
    EXPECT_EQ(o.password, u"abcdefg"_qs);
    EXPECT_FALSE(o.readOnly);
    EXPECT_TRUE(o.autoCommit);
    EXPECT_EQ(o.maxRows, 0u); // -1: no limit
    EXPECT_EQ(o.rowsetSize, 20);
    EXPECT_EQ(
        engine::BuildConnectionString(o),
        u"DSN=varzelia_odbc_dbgrad;UID=ulmar42;PWD={abcdefg};CommLog=0;Debug=0;Protocol=7.4-1;"_qs);
}

TEST(ConnectionOptions, OtherValuesOfTheSameLines) {
    const engine::ConnectionOptions o = engine::ReadConnectionOptions(
        u"alias_only"_qs, {u"open mode=READ ONLY"_qs, u"SQLPASSTHRU MODE=SHARED NOAUTOCOMMIT"_qs,
                           u"MAX ROWS=50"_qs, u"DATABASE NAME=ostravel"_qs, u"ODBC DSN="_qs,
                           u"PASSWORD= two blanks "_qs, u"no equals sign"_qs});
    EXPECT_EQ(o.dataSource, u"alias_only"_qs); // an empty ODBC DSN line leaves the alias
    EXPECT_TRUE(o.readOnly);
    EXPECT_FALSE(o.autoCommit);
    EXPECT_EQ(o.maxRows, 50u);
    EXPECT_EQ(o.password, u" two blanks "_qs);
    EXPECT_EQ(
        engine::BuildConnectionString(o),
        u"DSN=alias_only;DATABASE=ostravel;UID=;PWD={ two blanks };CommLog=0;Debug=0;Protocol=7.4-1;"_qs);
}

struct PasswordCase {
    const char16_t* password;
    // The value expected after PWD=, with its enclosing braces.
    const char16_t* written;
};

TEST(ConnectionString, APasswordCannotEndItsValueOrAddAKey) {
    const PasswordCase cases[] = {
        {u"abcdefg", u"{abcdefg}"},         {u"", u"{}"},
        {u"a;UID=admin", u"{a;UID=admin}"}, {u"p}", u"{p}}}"},
        {u"a;b}c{d=e", u"{a;b}}c{d=e}"},    {u"}};DSN=x;{", u"{}}}};DSN=x;{}"},
        {u"senhação", u"{senhação}"},
    };
    for (const PasswordCase& c : cases) {
        engine::ConnectionOptions o;
        o.dataSource = u"dsn"_qs;
        o.userName = u"u"_qs;
        o.password = QString::fromUtf16(c.password);
        SCOPED_TRACE(o.password.toStdString());
        EXPECT_EQ(engine::BuildConnectionString(o), u"DSN=dsn;UID=u;PWD="_qs +
                                                        QString::fromUtf16(c.written) +
                                                        u";CommLog=0;Debug=0;Protocol=7.4-1;"_qs);
    }
}

TEST(ConnectionString, AValueThatWouldBeCutOrChangedIsRefusedWithoutShowingThePassword) {
    const QString bad[] = {QString::fromUtf16(u"ab\0cd", 5),
                           QString::fromUtf16(u"a\xD800"
                                              u"b",
                                              3),
                           QString::fromUtf16(u"ab\xDC00", 3)};
    for (const QString& value : bad) {
        SCOPED_TRACE(value.toUtf8().toHex().toStdString());
        for (QString engine::ConnectionOptions::*field :
             {&engine::ConnectionOptions::password, &engine::ConnectionOptions::userName,
              &engine::ConnectionOptions::dataSource, &engine::ConnectionOptions::databaseName}) {
            engine::ConnectionOptions o;
            o.dataSource = u"dsn"_qs;
            o.userName = u"u"_qs;
            o.password = u"p"_qs;
            o.*field = value;
            try {
                engine::BuildConnectionString(o);
                ADD_FAILURE() << "built";
            } catch (const EDBEngineError& e) {
                EXPECT_EQ(e.SqlState(), u"HY024"_qs);
                if (field == &engine::ConnectionOptions::password) {
                    EXPECT_FALSE(e.Message().contains(value.left(2))) << e.Message().toStdString();
                }
            }
        }
    }
}

TEST(ConnectionString, AStatementLimitKeepsTheDriverFromIgnoringItAndSetsKeepalives) {
    // Keepalives: KeepaliveTime of silence, then 9 probes KeepaliveInterval apart (Linux), all
    // inside the statement's limit.
    struct Case {
        int statementTimeout;
        const char16_t* keys;
    } cases[] = {
        {0, u""},
        {30, u"IgnoreTimeout=0;KeepaliveTime=10;KeepaliveInterval=2;"},
        {1, u"IgnoreTimeout=0;KeepaliveTime=1;KeepaliveInterval=1;"},
        {3600, u"IgnoreTimeout=0;KeepaliveTime=1200;KeepaliveInterval=266;"},
    };
    for (const Case& c : cases) {
        engine::ConnectionOptions o;
        o.dataSource = u"dsn"_qs;
        o.userName = u"u"_qs;
        o.password = u"p;IgnoreTimeout=1"_qs;
        o.loginTimeout = 10; // an ODBC attribute, not a key
        o.statementTimeout = c.statementTimeout;
        EXPECT_EQ(engine::BuildConnectionString(o), u"DSN=dsn;UID=u;PWD={p;IgnoreTimeout=1};"_qs +
                                                        QString::fromUtf16(c.keys) +
                                                        u"CommLog=0;Debug=0;Protocol=7.4-1;"_qs);
    }
}

TEST(ConnectionString, NamesThatTheDriverReadsUnbracedRefuseSeparators) {
    for (const QString& bad : {u"a;UID=admin"_qs, u"{x}"_qs, u"x}"_qs}) {
        engine::ConnectionOptions o;
        o.dataSource = u"dsn"_qs;
        o.userName = bad;
        SCOPED_TRACE(bad.toStdString());
        try {
            engine::BuildConnectionString(o);
            ADD_FAILURE() << "accepted";
        } catch (const EDBEngineError& e) {
            EXPECT_EQ(e.SqlState(), u"HY024"_qs);
            EXPECT_TRUE(e.Message().contains(u"user name"_qs)) << e.Message().toStdString();
        }
        o.userName = u"u"_qs;
        o.dataSource = bad;
        EXPECT_THROW(engine::BuildConnectionString(o), EDBEngineError);
    }
}

} // namespace

namespace {

struct ScrubCase {
    const char16_t* text;
    const char16_t* secret;
    const char16_t* shown;
};

TEST(ErrorText, NeverShowsThePassword) {
    const ScrubCase cases[] = {
        {u"failed for user \"u\"", u"abcdefg", u"failed for user \"u\""},
        {u"bad string DSN=x;UID=u;PWD={a;b}}c};X=1", u"a;b}c",
         u"bad string DSN=x;UID=u;PWD=********;X=1"},
        {u"pwd = plain;next", u"plain", u"PWD=********;next"},
        {u"the password abcdefg was wrong", u"abcdefg", u"the password ******** was wrong"},
        {u"nothing to hide", u"", u"nothing to hide"},
    };
    for (const ScrubCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(engine::ScrubSecret(QString::fromUtf16(c.text), QString::fromUtf16(c.secret)),
                  QString::fromUtf16(c.shown));
    }
}

} // namespace
