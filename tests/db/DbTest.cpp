// The data engine against the test cluster: values, lookups, errors and transactions.
#include "tests/common/QtPrinters.h"
#include "tests/db/DbTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <optional>

namespace {

// put(k, a varchar, b integer, c float8, d timestamp, e varchar) stores one row of the table
// `stored`; k is the key, so a second call with the same k is refused.
struct Scratch {
    QString table;
    // Both names include the schema, so they resolve whatever the search path is.
    QString function;
};

// The static is initialised on the first call only, so the table and the function are created once
// per run of the program. The tests share the one table, which is why each row takes its key from
// UniqueNumber.
const Scratch& Objects() {
    static const Scratch s = [] {
        const QString schema = ScratchSchema();
        Scratch o{schema + u".stored"_qs, schema + u".put"_qs};
        AdminExec(u"create table %1 (k integer primary key, a varchar, b integer, "
                  u"c double precision, d timestamp, e varchar)"_qs.arg(o.table));
        // With "security definer" the function runs with its owner's rights, so the application's
        // user needs the right to execute it and none on the table. The search path is fixed to
        // pg_catalog, so the insert must name the table with its schema.
        AdminExec(u"create function %1(kp integer, ap varchar, bp integer, cp double precision, "
                  u"dp timestamp, ep varchar) returns void language sql security definer "
                  u"set search_path = pg_catalog as "
                  u"'insert into %2 values (kp, ap, bp, cp, dp, ep)'"_qs.arg(o.function, o.table));
        // The name is appended after arg() has run, so a percent sign in it cannot be taken for a
        // placeholder. The double quotes keep its case.
        AdminExec(u"grant execute on function %1 to \""_qs.arg(o.function) + AppUserName() + u'"');
        return o;
    }();
    return s;
}

// The parameters are in the order of the function's arguments, and the tests address them by that
// index: 0 is the key, 1 to 5 are the columns a to e. The procedure points at db and does not own
// it, so the tests declare db first and it is destroyed last.
std::unique_ptr<TStoredProc> Put(TDatabase& db) {
    auto sp = std::make_unique<TStoredProc>(nullptr, u"spPut"_qs);
    sp->Database = &db;
    sp->StoredProcName = Objects().function;
    sp->AddParam(u"KP"_qs, ftInteger);
    sp->AddParam(u"AP"_qs, ftString);
    sp->AddParam(u"BP"_qs, ftInteger);
    sp->AddParam(u"CP"_qs, ftFloat);
    sp->AddParam(u"DP"_qs, ftDateTime);
    sp->AddParam(u"EP"_qs, ftString);
    return sp;
}

// The stored row as text (NULL as a null QString), or no row.
std::vector<QStringList> Row(int key) {
    // The server turns the values into text, so a comparison shows what was stored and not how the
    // client under test reads it back. The query goes through AdminQuery for the same reason.
    return AdminQuery(
        u"select a, b::text, c::text, d::text, e from %1 where k = ?"_qs.arg(Objects().table),
        {QString::number(key)});
}

TEST(Values, EachKindReachesTheServerAsThatKind) {
    auto db = AppDatabase(false);
    auto put = Put(*db);
    const int key = UniqueNumber();
    // Quotes, a semicolon, a comment mark and backslashes would change the statement if the text
    // were pasted into it. The last character takes two UTF-16 units.
    const QString text =
        u"it's \"quoted\"; DROP TABLE x; -- \\n\\ ção Ελληνικά 日本語 🙂"_qs;
    put->Param(0).SetAsInteger(key);
    put->Param(1).SetAsString(text);
    // The lowest 32-bit integer. It is written as a subtraction because 2147483648 does not fit an
    // int, so its negation would have a wider type.
    put->Param(2).SetAsInteger(-2147483647 - 1);
    // The sum is 0.30000000000000004; sent with 15 digits it would be stored as 0.3.
    put->Param(3).SetAsFloat(0.1 + 0.2); // every bit of the double must arrive
    put->Param(4).SetAsDateTime(TDateTime::FromDateAndTime(QDate(2024, 3, 5), QTime(6, 7, 8, 123)));
    put->Param(5).Clear();
    put->ExecProc();
    ASSERT_EQ(Row(key),
              (std::vector<QStringList>{{text, u"-2147483648"_qs, u"0.30000000000000004"_qs,
                                         u"2024-03-05 06:07:08.123"_qs, QString()}}));

    // A NULL of every declared type, and the empty text, which is no NULL.
    const int nullKey = UniqueNumber();
    // Starts at 1 because the key is the primary key and cannot be NULL. Parameter 5 is cleared
    // here too and then given the empty text.
    for (int i = 1; i < put->ParamCount(); ++i)
        put->Param(i).Clear();
    put->Param(0).SetAsInteger(nullKey);
    put->Param(5).SetAsString(QString());
    put->ExecProc();
    EXPECT_EQ(Row(nullKey),
              (std::vector<QStringList>{{QString(), QString(), QString(), QString(), u""_qs}}));
}

TEST(Values, ADateTimeArrivesAsItsWallClockTimeWhateverTheLocalZone) {
    // Brazil's summer time began at midnight: 04/11/2018 00:00 never happened in Sao Paulo.
    const QByteArray oldTz = qgetenv("TZ");
    // Set before the connection and the value are made, so that every conversion in the test runs
    // under this zone.
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    auto db = AppDatabase(false);
    auto put = Put(*db);
    const int key = UniqueNumber();
    put->Param(0).SetAsInteger(key);
    // The clocks went from 00:00 straight to 01:00 that day, so a conversion through local time
    // could not give back midnight.
    put->Param(4).SetAsDateTime(TDateTime::FromDate(QDate(2018, 11, 4)));
    put->ExecProc();
    // Restored before the ASSERT below, which leaves the test at once when it fails and would
    // carry the zone into the tests after it.
    qputenv("TZ", oldTz);
    tzset();
    ASSERT_EQ(Row(key).size(), 1u);
    EXPECT_EQ(Row(key)[0][3], u"2018-11-04 00:00:00"_qs);
}

TEST(Values, TheServerConvertsAKindThatDiffersFromTheDeclaredOne) {
    // As spCadCela passes the location number as text and spCadSetor a text column as integer.
    // On a connection of its own and three times on one kept open.
    for (const bool keep : {false, true}) {
        auto db = AppDatabase(keep);
        auto put = Put(*db);
        for (int call = 0; call < (keep ? 3 : 1); ++call) {
            // A new key for each call, since the loops write to the same table and a repeated key
            // would be refused.
            const int key = UniqueNumber();
            put->Param(0).SetAsString(QString::number(key));
            put->Param(1).SetAsInteger(42);
            put->Param(2).SetAsString(u"17"_qs);
            put->Param(3).SetAsInteger(3);
            // This date is the value 0 of a Delphi TDateTime, so it is the one most easily
            // mistaken for no date.
            put->Param(4).SetAsDateTime(TDateTime::FromDate(QDate(1899, 12, 30)));
            put->Param(5).SetAsFloat(72.5);
            put->ExecProc();
            EXPECT_EQ(Row(key), (std::vector<QStringList>{{u"42"_qs, u"17"_qs, u"3"_qs,
                                                           u"1899-12-30 00:00:00"_qs, u"72.5"_qs}}))
                << "kept " << keep << ", call " << call;
        }
    }
}

TEST(Errors, ARefusedCallRaisesTheServersSqlstate) {
    struct Case {
        const char* what;
        // Changes the parameters of a call that was accepted before; the integer is the key
        // already stored.
        std::function<void(TStoredProc&, int)> fill;
        const char16_t* sqlState;
    };
    // Both cases set only parameter 0, so the second replaces the bad text left by the first.
    // 22P02 is text that does not parse as the type, 23505 a broken unique constraint.
    const Case cases[] = {
        {"text into an integer", [](TStoredProc& p, int) { p.Param(0).SetAsString(u"abc"_qs); },
         u"22P02"},
        {"duplicate key", [](TStoredProc& p, int key) { p.Param(0).SetAsInteger(key); }, u"23505"},
    };
    auto db = AppDatabase(false);
    auto put = Put(*db);
    const int key = UniqueNumber();
    put->Param(0).SetAsInteger(key);
    put->ExecProc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fill(*put, key);
        try {
            put->ExecProc();
            ADD_FAILURE() << "accepted";
        } catch (const EDBEngineError& e) {
            EXPECT_EQ(e.SqlState(), QString::fromUtf16(c.sqlState));
            EXPECT_FALSE(e.Message().isEmpty());
        }
        // A failed call must release the connection just as a successful one does.
        EXPECT_FALSE(db->Connected());
    }
    // 42883 is the state for an undefined function: the name is looked up by the server when the
    // call is made.
    TStoredProc missing;
    missing.Database = db.get();
    missing.StoredProcName = u"no_such_function_here"_qs;
    try {
        missing.ExecProc();
        ADD_FAILURE() << "accepted";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), u"42883"_qs);
    }
    // The connection is usable again after the errors.
    put->Param(0).SetAsInteger(UniqueNumber());
    EXPECT_NO_THROW(put->ExecProc());
}

TEST(Connection, OpensOnDemandAndClosesAfterEachUseUnlessKept) {
    auto db = AppDatabase(false);
    auto put = Put(*db);
    EXPECT_FALSE(db->Connected());
    put->Param(0).SetAsInteger(UniqueNumber());
    put->ExecProc();
    EXPECT_FALSE(db->Connected()); // closed again: no one uses it

    TQuery q;
    q.Database = db.get();
    q.SQL = {u"select 1"_qs};
    q.Open();
    EXPECT_TRUE(db->Connected()); // the open query uses it
    q.Close();
    EXPECT_FALSE(db->Connected());

    auto kept = AppDatabase(true);
    auto putKept = Put(*kept);
    putKept->Param(0).SetAsInteger(UniqueNumber());
    putKept->ExecProc();
    EXPECT_TRUE(kept->Connected());
    putKept->Param(0).SetAsInteger(UniqueNumber());
    putKept->ExecProc(); // the call runs again on the same connection
    kept->Close();
    EXPECT_FALSE(kept->Connected());
}

// A connection's first statement runs once per connection, before its first use, whatever that
// use is (a query carries it in its own exchange, a call or a transaction sends it first, outside
// the transaction); a hold keeps one connection for several queries; a refusal of the first
// statement's value fails that use and drops the connection, held or not.
TEST(Connection, ItsFirstStatementRunsOnceBeforeItsFirstUseAndAHoldKeepsIt) {
    enum class Use { Query, Call, Transaction };
    const struct Case {
        const char* name;
        Use first;
        bool held;
        bool refused;
        int connections; // made for the two queries after the first use
    } cases[] = {
        {"a query, held", Use::Query, true, false, 1},
        {"a query, not held", Use::Query, false, false, 2},
        {"a call, held", Use::Call, true, false, 1},
        {"a transaction rolled back, held", Use::Transaction, true, false, 1},
        {"a query, refused", Use::Query, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = AppDatabase(false);
        db->FirstStatement = [](const TDatabase&) {
            return u"select set_config('ostravel.primeira', pg_backend_pid()::text, false)"_qs;
        };
        QStringList checked; // the first statement's value, once per connection
        db->CheckFirstValue = [&](const QString& value) {
            checked << value;
            if (c.refused)
                throw EDBEngineError(u"refused by the check"_qs, u"0A000"_qs);
        };
        TQuery q;
        q.Database = db.get();
        // The backend's own process id, and what the first statement left in its session.
        q.SQL = {u"select pg_backend_pid()::text || '/' || "
                 u"coalesce(current_setting('ostravel.primeira', true), 'none')"_qs};
        std::optional<engine::ConnectionHold> hold;
        if (c.held)
            hold.emplace(*db);
        if (c.first == Use::Call) {
            auto put = Put(*db);
            put->Param(0).SetAsInteger(UniqueNumber());
            put->ExecProc();
        } else if (c.first == Use::Transaction) {
            db->StartTransaction();
            db->Rollback();
        }
        QStringList seen;
        for (int i = 0; i < 2; ++i) {
            try {
                seen << q.ReadFirstColumn();
                EXPECT_FALSE(c.refused);
            } catch (const EDBEngineError& e) {
                EXPECT_TRUE(c.refused) << e.Message().toStdString();
                EXPECT_EQ(e.Message(), u"refused by the check"_qs);
                EXPECT_FALSE(db->Connected());
            }
        }
        EXPECT_EQ(db->Connected(), c.held && !c.refused);
        hold.reset();
        EXPECT_FALSE(db->Connected());
        EXPECT_EQ(checked.size(), c.connections);
        if (c.refused)
            continue;
        // Each query saw its connection's first statement, run on that same backend.
        ASSERT_EQ(seen.size(), 2);
        for (const QString& row : seen) {
            const QStringList pidAndFirst = row.split(u'/');
            EXPECT_EQ(pidAndFirst.value(0), pidAndFirst.value(1)) << row.toStdString();
            EXPECT_TRUE(checked.contains(pidAndFirst.value(0))) << row.toStdString();
        }
        EXPECT_EQ(seen[0] == seen[1], c.held);
    }
}

TEST(Connection, AWrongPasswordIsAnEngineErrorThatDoesNotShowThePassword) {
    auto db = AppDatabase(false);
    // The separator and the brace make the password one that has to be escaped. The number makes
    // it unique, so finding it in the message could not be chance.
    const QString wrong = u"Wr0ng;pw}"_qs + QString::number(UniqueNumber());
    // Relies on AppDatabase putting the password line last in Params; if that order changes, this
    // overwrites another setting.
    db->Params.last() = u"PASSWORD="_qs + wrong;
    TQuery q;
    q.Database = db.get();
    q.SQL = {u"select 1"_qs};
    try {
        q.Open();
        ADD_FAILURE() << "connected";
    } catch (const EDBEngineError& e) {
        // 08001 says that the client could not establish the connection; the server's own reason
        // must still be in the message.
        EXPECT_EQ(e.SqlState(), u"08001"_qs);
        EXPECT_TRUE(e.Message().contains(u"password authentication failed"_qs))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(wrong));
        // what() is a second way for the text to reach a log, so it is checked as well as
        // Message().
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(wrong));
    }
    EXPECT_FALSE(db->Connected());
}

TEST(Connection, APasswordWithSeparatorsAndBracesLogsIn) {
    // Roles belong to the whole cluster and not to a schema, so the name must be unique across
    // runs.
    const QString role = u"odd_pw_"_qs + QString::number(UniqueNumber());
    const QString password = u"a;b}c{d=e' \\ ç"_qs;
    // replace() changes the string in place, hence the copy: the login below needs the password as
    // it is. Quotes are doubled for the SQL literal.
    AdminExec(u"create role "_qs + role + u" login password '"_qs +
              QString(password).replace(u'\'', u"''"_qs) + u'\'');
    // Only the installation's group may connect to its database; this login needs no more.
    AdminExec(u"grant connect on database ostravel to "_qs + role);
    auto db = AppDatabase(false);
    db->Params = {u"USER NAME="_qs + role, u"PASSWORD="_qs + password};
    TQuery q;
    q.Database = db.get();
    q.SQL = {u"select current_user"_qs};
    // An EXPECT and not an ASSERT, so that a wrong answer still reaches the clean-up below.
    EXPECT_EQ(q.ReadFirstColumn(), QStringList{role});
    // PostgreSQL refuses to drop a role that still holds privileges, so the revoke comes first.
    AdminExec(u"revoke connect on database ostravel from "_qs + role);
    AdminExec(u"drop role "_qs + role);
}

TEST(Lookup, ReadsEveryRowWithNullAsEmptyTextAndIntegersAsDigits) {
    const QString table = ScratchSchema() + u".lookup_"_qs + QString::number(UniqueNumber());
    AdminExec(u"create table %1 (n serial, i integer, v varchar)"_qs.arg(table));
    AdminExec(u"grant select on %1 to \""_qs.arg(table) + AppUserName() + u'"');
    // 45 rows cross the blocks of 20; a long unbounded varchar is longer than the size that
    // psqlODBC reports for it (255).
    AdminExec(u"insert into %1 (i, v) select case when g = 7 then null else g * 1000 - 1 end, "
              u"case when g = 8 then null when g = 30 then repeat('ç', 300) "
              u"else 'v' || g end from generate_series(1, 45) g"_qs.arg(table));
    // A separate insert, so that its serial number puts it after the 45 rows. The integer has the
    // longest text of its type, 11 characters with the sign.
    AdminExec(u"insert into %1 (i, v) values (-2147483648, 'última')"_qs.arg(table));

    auto db = AppDatabase(false);
    TQuery q;
    q.Database = db.get();
    q.SQL = {u"select i, v from %1 order by n"_qs.arg(table)};
    q.Open();
    QStringList ints, texts;
    // Eof is tested before the first read, so an empty result would give no turn of the loop.
    for (; !q.Eof(); q.Next()) {
        ints << q.FieldAsString(0);
        texts << q.FieldAsString(1);
    }
    q.Close();
    ASSERT_EQ(ints.size(), 46);
    EXPECT_EQ(ints[0], u"999"_qs);
    EXPECT_EQ(ints[6], u""_qs);
    // A NULL is read as empty text that is not a null QString, so callers need no case of their
    // own for it.
    EXPECT_FALSE(ints[6].isNull());
    EXPECT_EQ(ints[44], u"44999"_qs);
    EXPECT_EQ(ints[45], u"-2147483648"_qs);
    EXPECT_EQ(texts[7], u""_qs);
    EXPECT_EQ(texts[29], QString(300, u'ç'));
    EXPECT_EQ(texts[44], u"v45"_qs);
    EXPECT_EQ(texts[45], u"última"_qs);

    q.SQL = {u"select i from %1 where false"_qs.arg(table)};
    EXPECT_EQ(q.ReadFirstColumn(), QStringList());
    q.SQL = {u"select v from no_such_table_anywhere"_qs};
    // ReadFirstColumn opens the query itself; when that fails, the query must be left inactive and
    // the connection released, as the next two lines check.
    EXPECT_THROW(q.ReadFirstColumn(), EDBEngineError);
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(db->Connected());
}

TEST(Lookup, AQueryStillOpenWhenItsConnectionIsDestroyedIsClosedFirst) {
    // A data module destroys its connection before its queries.
    auto db = AppDatabase(false);
    // Held by pointer, as db is, so that the test chooses the order in which they are destroyed.
    auto q = std::make_unique<TQuery>();
    q->Database = db.get();
    q->SQL = {u"select generate_series(1, 100)"_qs};
    q->Open();
    ASSERT_TRUE(q->Active());
    // The connection must close the queries that still use it; otherwise the query would keep a
    // statement of a connection that is gone.
    db.reset();
    EXPECT_FALSE(q->Active());
    q.reset(); // must not touch the destroyed connection
}

TEST(Transactions, OnlyACommitStores) {
    auto db = AppDatabase(false);
    auto put = Put(*db);
    const int rolledBack = UniqueNumber(), guarded = UniqueNumber(), committed = UniqueNumber();

    db->StartTransaction();
    EXPECT_TRUE(db->Connected()); // held open whatever KeepConnection says
    put->Param(0).SetAsInteger(rolledBack);
    put->ExecProc();
    EXPECT_TRUE(db->Connected());
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_FALSE(db->Connected());

    {
        engine::TransactionGuard t(*db);
        put->Param(0).SetAsInteger(guarded);
        put->ExecProc();
    } // destroyed without commit

    {
        engine::TransactionGuard t(*db);
        put->Param(0).SetAsInteger(committed);
        put->ExecProc();
        t.Commit();
    }
    EXPECT_TRUE(Row(rolledBack).empty());
    EXPECT_TRUE(Row(guarded).empty());
    EXPECT_EQ(Row(committed).size(), 1u);
    EXPECT_FALSE(db->Connected());
}

TEST(Transactions, AnErrorInsideRollsBackTheWholeTransaction) {
    auto db = AppDatabase(false);
    auto put = Put(*db);
    const int first = UniqueNumber();
    engine::TransactionGuard t(*db);
    put->Param(0).SetAsInteger(first);
    put->ExecProc();
    put->Param(0).SetAsString(u"not a number"_qs);
    EXPECT_THROW(put->ExecProc(), EDBEngineError);
    EXPECT_FALSE(db->InTransaction()); // over: rolled back by the layer
    EXPECT_THROW(t.Commit(), EDBEngineError);
    EXPECT_TRUE(Row(first).empty());

    // Each statement commits by itself again.
    const int after = UniqueNumber();
    put->Param(0).SetAsInteger(after);
    put->ExecProc();
    EXPECT_EQ(Row(after).size(), 1u);
    EXPECT_FALSE(db->Connected());
}

} // namespace
