// The kind an engine error gets from the diagnostics psqlODBC gives (texts as seen from the
// driver, the server in English or Portuguese), and whether a call under way is then in doubt.
#include "platform/db/EngineError.h"
#include "tests/common/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using engine::ErrorKind;
using engine::Origin;

TEST(ErrorKind, EachDiagnosticHasOneKindAndTheCallsDoubtFollowsIt) {
    struct Case {
        const char16_t* state;
        const char16_t* text;
        Origin origin;
        ErrorKind kind;
        bool inDoubt;
    } cases[] = {
        {u"23514", u"ERROR: A capacidade da cela deve ser maior que zero.", Origin::Statement,
         ErrorKind::Refused, false},
        {u"23505", u"ERROR: duplicate key value violates unique constraint", Origin::Statement,
         ErrorKind::Refused, false},
        {u"40001", u"ERROR: could not serialize access", Origin::Statement, ErrorKind::Refused,
         false},
        {u"42501", u"ERROR: permission denied for function spcadcela", Origin::Statement,
         ErrorKind::Refused, false},
        {u"57014", u"ERROR: canceling statement due to statement timeout;", Origin::Statement,
         ErrorKind::TimedOut, true},
        {u"HYT00", u"Timeout expired", Origin::Statement, ErrorKind::TimedOut, true},
        {u"08001", u"timeout expired", Origin::Connect, ErrorKind::TimedOut, true},
        {u"08001", u"tempo limite expirou", Origin::Connect, ErrorKind::TimedOut, true},
        // A pooler's query limit ends the call with its word for it.
        {u"08S01", u"ERROR: query_timeout\nThe connection has been lost", Origin::Statement,
         ErrorKind::TimedOut, true},
        {u"HY000", u"server closed the connection unexpectedly: query_timeout", Origin::Statement,
         ErrorKind::TimedOut, true},
        {u"HY000", u"server closed the connection unexpectedly: query_timeout", Origin::Connect,
         ErrorKind::Lost, true},
        {u"08S01", u"could not receive data from server: Tempo esgotado para conexão",
         Origin::Statement, ErrorKind::Lost, true},
        {u"08S01", u"FATAL: terminating connection due to administrator command", Origin::Statement,
         ErrorKind::Lost, true},
        {u"57P01", u"FATAL: terminating connection due to administrator command", Origin::Statement,
         ErrorKind::Lost, true},
        {u"08001",
         u"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password "
         u"authentication failed for user \"ulmar42\"",
         Origin::Connect, ErrorKind::LoginRefused, false},
        {u"28P01", u"FATAL: password authentication failed", Origin::Connect,
         ErrorKind::LoginRefused, false},
        {u"08001", u"connection to server at \"127.0.0.1\", port 5432 failed: Connection refused",
         Origin::Connect, ErrorKind::Unreachable, true},
        {u"57P03", u"FATAL: the database system is starting up", Origin::Connect,
         ErrorKind::Unreachable, true},
        {u"IM002",
         u"[unixODBC][Driver Manager]Data source name not found and no default driver specified",
         Origin::Connect, ErrorKind::NoDataSource, false},
        {u"HY000", u"The ODBC driver reported an error without a message", Origin::Statement,
         ErrorKind::InDoubt, true},
        {u"XX000", u"ERROR: internal error", Origin::Statement, ErrorKind::InDoubt, true},
        // A commit answered with a warning: its wait for the synchronous copy was cancelled.
        {u"01000",
         u"WARNING: canceling wait for synchronous replication due to user request\nDETAIL: The "
         u"transaction has already committed locally, but might not have been replicated to the "
         u"standby.",
         Origin::Statement, ErrorKind::InDoubt, true},
        {u"", u"The ODBC driver reported an error without a message", Origin::Statement,
         ErrorKind::InDoubt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EDBEngineError e(QString::fromUtf16(c.text), QString::fromUtf16(c.state), 1,
                         Origin::Statement);
        if (c.origin == Origin::Connect)
            e.MarkWhileConnecting();
        EXPECT_EQ(int(e.Kind()), int(c.kind));
        EXPECT_EQ(engine::LeavesInDoubt(e.Kind()), c.inDoubt);
        // A note of the settings' on a failed connect changes nothing of that.
        EXPECT_EQ(int(e.WithNote(u"A senha não está nas configurações."_qs).Kind()), int(c.kind));
    }
}

TEST(ErrorKind, SettingsThatCannotBeReadAndAValueThatCannotBeSentAreKindsOfTheirOwn) {
    EDBEngineError settings(u"cannot read /etc/ostravel/connection.ini"_qs);
    settings.MarkSettingsProblem();
    settings.MarkWhileConnecting();
    EXPECT_EQ(int(settings.Kind()), int(ErrorKind::Settings));
    EXPECT_TRUE(settings.SettingsProblem());
    EXPECT_FALSE(engine::LeavesInDoubt(settings.Kind()));

    const EDBEngineError unsendable =
        EDBEngineError::UnsendableValue(u"a NUL in parameter 1"_qs, u"NOMEP"_qs);
    EXPECT_EQ(int(unsendable.Kind()), int(ErrorKind::Refused));
    EXPECT_EQ(unsendable.UnsendableParameter(), u"NOMEP"_qs);
    EXPECT_FALSE(unsendable.SettingsProblem());
}

} // namespace
