/*
 * Checks the stored procedure parameters and the error paths of the database classes without
 * needing a server. The connects tried here either name a data source that does not exist or end
 * in a BeforeConnect hook that throws. Each connection test sets up its own TDatabase, ties a
 * TQuery or TStoredProc to it by pointer or by name, and lets Open or ExecProc start the connect.
 * The caught EDBEngineError then shows by its SQLSTATE or message how far the call got.
 */
#include "platform/db/DBTables.h"
#include "tests/common/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(TStoredProc, TheKindAssignedDecidesTheTypeAndTheCallText) {
    TStoredProc sp(nullptr, u"spX"_qs);
    sp.StoredProcName = u"SPCADX"_qs;
    sp.AddParam(u"A"_qs, ftInteger);
    TParam& b = sp.AddParam(u"B"_qs, ftString);
    sp.AddParam(u"C"_qs, ftMemo);
    EXPECT_EQ(sp.CallText(), u"{CALL SPCADX(?, ?, ?)}"_qs);
    EXPECT_EQ(&b, &sp.Param(1)); // earlier references survive later additions

    // The setter decides the type, not the content: A is declared ftInteger, yet SetAsString turns
    // it into ftString even though "12" would read as a number.
    TParam& a = sp.Param(0);
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(a.DataType(), ftInteger); // NULL keeps the declared type
    a.SetAsString(u"12"_qs);
    EXPECT_EQ(a.DataType(), ftString);
    a.SetAsFloat(1.5);
    EXPECT_EQ(a.DataType(), ftFloat);
    a.SetAsDateTime(TDateTime{1.0});
    EXPECT_EQ(a.DataType(), ftDateTime);
    a.SetAsInteger(3);
    EXPECT_EQ(a.DataType(), ftInteger);
    EXPECT_FALSE(a.IsNull());
    a.Clear();
    EXPECT_TRUE(a.IsNull());

    // The lookup by name ignores case, so "c" finds "C" at index 2. Indexes are zero-based, which
    // makes 3 the first one past the end here.
    EXPECT_EQ(&sp.ParamByName(u"c"_qs), &sp.Param(2));
    EXPECT_THROW(sp.Param(3), Exception);
    EXPECT_THROW(sp.Param(-1), Exception);
    EXPECT_THROW(sp.ParamByName(u"D"_qs), Exception);

    // With no parameters the parentheses stay in the call text, only empty.
    TStoredProc none;
    none.StoredProcName = u"SPNONE"_qs;
    EXPECT_EQ(none.CallText(), u"{CALL SPNONE()}"_qs);
}

TEST(TDatabase, AnUnknownDataSourceIsAnEngineErrorAndNothingStaysOpen) {
    TDatabase db(nullptr, u"db"_qs);
    db.AliasName = u"no_such_data_source_here"_qs;
    db.KeepConnection = false;
    db.Params = {u"USER NAME=u"_qs, u"PASSWORD=secretpw"_qs};
    TQuery q;
    q.Database = &db;
    q.SQL = {u"select 1"_qs};
    try {
        q.Open();
        ADD_FAILURE() << "opened";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), u"IM002"_qs);
        // The password is set in Params, so this guards against connection settings leaking into a
        // message that may be displayed.
        EXPECT_FALSE(e.Message().contains(u"secretpw"_qs));
    }
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(db.Connected());
}

TEST(TDatabase, AFailureOfTheConnectHookFailsTheConnectAsAnEngineError) {
    TDatabase db;
    db.AliasName = u"whatever"_qs;
    int calls = 0;
    // The hook throws a plain Exception while the handler below takes only EDBEngineError, so the
    // connect has to convert the error and keep its message.
    db.BeforeConnect = [&](TDatabase&) {
        ++calls;
        throw Exception(u"no settings"_qs);
    };
    TStoredProc sp;
    sp.Database = &db;
    sp.StoredProcName = u"X"_qs;
    for (int i = 0; i < 2; ++i) { // nothing remembers the failure: the hook runs again
        try {
            sp.ExecProc();
            ADD_FAILURE() << "executed";
        } catch (const EDBEngineError& e) {
            EXPECT_EQ(e.Message(), u"no settings"_qs);
        }
    }
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(db.Connected());
}

TEST(TQuery, FindsItsDatabaseByName) {
    TDatabase db;
    db.DatabaseName = u"ByNameOnly"_qs;
    db.AliasName = u"no_such_data_source_either"_qs;
    TQuery q;
    q.DatabaseName = u"bynameonly"_qs;
    q.SQL = {u"select 1"_qs};
    try {
        q.Open();
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), u"IM002"_qs); // reached the database, failed at the driver
    }
    // A name that matches no database fails with the same exception class as a failed connect, so
    // callers need one handler for both.
    TQuery lost;
    lost.DatabaseName = u"NotThere"_qs;
    EXPECT_THROW(lost.Open(), EDBEngineError);
}

} // namespace

namespace {

// A text that the driver would cut (NUL) or change (a lone surrogate) is refused before any
// connection is tried; a text with whole surrogate pairs goes on to the connect.
TEST(TStoredProc, ATextThatCouldNotBeSentAsGivenIsRefusedBeforeAnythingIsTried) {
    // The lengths are passed explicitly because fromUtf16 would otherwise stop at the first NUL. A
    // reversed pair counts as lone surrogates: the low half comes first, so position 1 is
    // reported.
    struct Case {
        QString text;
        int position; // 1-based; 0: sent
    } cases[] = {
        {QString::fromUtf16(u"ab\0cd", 5), 3},
        {QString::fromUtf16(u"\0", 1), 1},
        {QString::fromUtf16(u"senha\0", 6), 6},
        {QString::fromUtf16(u"a\xD800"
                            u"b",
                            3),
         2},
        {QString::fromUtf16(u"a\xDC00"
                            u"b",
                            3),
         2},
        {QString::fromUtf16(u"ab\xD83D", 3), 3},
        {QString::fromUtf16(u"\xDE42\xD83D", 2), 1},
        {u"🙂 ção 日本"_qs, 0},
        {u"tab\tand\nline"_qs, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toUtf8().toHex().toStdString());
        TDatabase db;
        db.AliasName = u"no_such_data_source_here"_qs;
        int connects = 0;
        db.BeforeConnect = [&](TDatabase&) { ++connects; };
        TStoredProc sp;
        sp.Database = &db;
        sp.StoredProcName = u"SPX"_qs;
        sp.AddParam(u"N"_qs, ftInteger).SetAsInteger(1);
        sp.AddParam(u"SECRET"_qs, ftString).SetAsString(c.text);
        try {
            sp.ExecProc();
            ADD_FAILURE() << "executed";
        } catch (const EDBEngineError& e) {
            if (c.position == 0) {
                EXPECT_EQ(e.SqlState(), u"IM002"_qs) << e.Message().toStdString();
                EXPECT_EQ(connects, 1);
                continue;
            }
            EXPECT_EQ(e.SqlState(), u"22021"_qs) << e.Message().toStdString();
            // The message counts parameters from zero: N is 0 and SECRET is 1.
            EXPECT_TRUE(e.Message().contains(u"parameter 1 (SECRET)"_qs));
            EXPECT_TRUE(e.Message().contains(u"position %1"_qs.arg(c.position)))
                << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(c.text)); // it may be a password
            EXPECT_EQ(connects, 0);
        }
    }
}

} // namespace
