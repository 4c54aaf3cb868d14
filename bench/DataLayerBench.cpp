// The data layer's cost over raw ODBC, each measured against a floor taken in the same run:
//   1. a lookup of N rows through TQuery vs. a raw ODBC fetch of the same rows;
//   2. one ExecProc on an open connection (inside a transaction) vs. a raw SQLExecDirect of the
//      same call with the same bound parameters.
// Needs a devdb cluster: ODBCINI and OSTRAVEL_CONFIG as `scripts/devdb env DIR` prints them.
#include "bench/RawOdbc.h"
#include "data/uDM.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a and b alternately `rounds` times; returns the median milliseconds of each.
std::pair<double, double> Alternate(int rounds, const std::function<void()>& a,
                                    const std::function<void()>& b) {
    std::vector<double> ta, tb;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        a();
        ta.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        b();
        tb.push_back(t.nsecsElapsed() / 1e6);
    }
    return {Median(ta), Median(tb)};
}

int Arg(int argc, char** argv, int i, int fallback) {
    return argc > i ? std::max(1, std::atoi(argv[i])) : fallback;
}

} // namespace

int main(int argc, char** argv) {
    const int rows = Arg(argc, argv, 1, 100000);
    const int calls = Arg(argc, argv, 2, 2000);
    const int rounds = Arg(argc, argv, 3, 7);
    try {
        Tdmbd2 module;
        module.dm->KeepConnection = true; // measure the layer, not the connection set-up
        RawConnection raw;

        // 1. Lookup.
        TQuery q;
        q.Database = module.dm;
        q.SQL = {QStringLiteral("select g from generate_series(1, %1) g").arg(rows)};
        qsizetype layerRows = 0, rawRows = 0, raw1000Rows = 0;
        const auto [layerMs, rawMs] = Alternate(
            rounds, [&] { layerRows = q.ReadFirstColumn().size(); },
            [&] { rawRows = RawLookup(raw, q.SQL.front(), 20).size(); });
        const auto [layerMs2, raw1000Ms] = Alternate(
            rounds, [&] { layerRows = q.ReadFirstColumn().size(); },
            [&] { raw1000Rows = RawLookup(raw, q.SQL.front(), 1000).size(); });
        Q_UNUSED(layerMs2);
        if (layerRows != rows || rawRows != rows || raw1000Rows != rows)
            throw std::runtime_error("the lookups read different row counts");
        std::printf("lookup of %d rows (median of %d):\n", rows, rounds);
        std::printf("  TQuery, blocks of 20          %8.2f ms\n", layerMs);
        std::printf("  raw ODBC, blocks of 20 (floor) %7.2f ms   ratio %.2f\n", rawMs,
                    layerMs / rawMs);
        std::printf("  raw ODBC, blocks of 1000       %7.2f ms   ratio %.2f\n", raw1000Ms,
                    layerMs / raw1000Ms);

        // 2. One call on an open connection, inside a transaction that is rolled back.
        const int base = 1000000000 + int(QDateTime::currentMSecsSinceEpoch() % 100000000);
        int next = base;
        TStoredProc& sp = *module.spCadLocaliz;
        module.dm->StartTransaction();
        SQLSetConnectAttr(raw.dbc, SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_OFF), 0);
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, raw.dbc, &st);
        std::u16string call = Wide(sp.CallText());
        SQLINTEGER number = 0;
        std::u16string name = u"Bench";
        SQLLEN nameLen = SQLLEN(name.size() * 2);
        SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &number, 0,
                         nullptr);
        SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, name.size(), 0,
                         name.data(), nameLen, &nameLen);
        const auto [execMs, rawExecMs] = Alternate(
            rounds,
            [&] {
                for (int i = 0; i < calls; ++i) {
                    sp.Param(0).SetAsInteger(next++);
                    sp.Param(1).SetAsString(QStringLiteral("Bench"));
                    sp.ExecProc();
                }
            },
            [&] {
                for (int i = 0; i < calls; ++i) {
                    number = next++;
                    Ok(SQLExecDirectW(st, reinterpret_cast<SQLWCHAR*>(call.data()), SQL_NTS),
                       SQL_HANDLE_STMT, st, "raw execute");
                    SQLFreeStmt(st, SQL_CLOSE);
                }
            });
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLEndTran(SQL_HANDLE_DBC, raw.dbc, SQL_ROLLBACK);
        module.dm->Rollback();
        std::printf("one spcadlocalizacao call in a transaction (median of %d, %d calls each):\n",
                    rounds, calls);
        std::printf("  ExecProc                     %8.1f us\n", execMs * 1000 / calls);
        std::printf("  raw SQLExecDirect (floor)    %8.1f us   ratio %.2f\n",
                    rawExecMs * 1000 / calls, execMs / rawExecMs);
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
