// bench_clients: the command-line halves of scripts/bench's figures. Needs ODBCINI and
// OSTRAVEL_CONFIG as `scripts/devdb env DIR` prints them.
//
//   call [ours|raw] ROUNDS BASE
//                          connect, one spcadlocalizacao call, disconnect, ROUNDS times (numbers
//                          from BASE): by hand (raw, the default) or through the data module
//                          (ours). Prints the median ms.
//   register ours|raw START_MS SECONDS BASE TAG
//                          from the wall-clock time START_MS (ms since the epoch) on, registers
//                          locations BASE, BASE+1, ... named TAG for SECONDS, each a connect, a
//                          call and a disconnect: through the data module (ours) or by hand
//                          (raw). Prints "STORED FAILED".
#include "bench/RawOdbc.h"
#include "data/uDM.h"
#include "platform/db/DBTables.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Call(bool ours, int rounds, int base) {
    std::unique_ptr<Tdmbd2> module;
    if (ours)
        module = std::make_unique<Tdmbd2>(); // as the programs have it: connected per call
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        if (ours) {
            TStoredProc& sp = *module->spCadLocaliz;
            sp.Param(0).SetAsInteger(base + i);
            sp.Param(1).SetAsString(QStringLiteral("bench-call"));
            sp.ExecProc();
        } else {
            RawConnection c;
            RawRegisterLocation(c, base + i, QStringLiteral("bench-raw-call"));
        }
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%.2f\n", ms[ms.size() / 2]);
    return 0;
}

int Register(bool ours, qint64 startMs, int seconds, int base, const QString& tag) {
    std::unique_ptr<Tdmbd2> module;
    if (ours)
        module = std::make_unique<Tdmbd2>(); // as the programs have it: connected per call
    const qint64 wait = startMs - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
    const qint64 end = startMs + qint64(seconds) * 1000;
    long stored = 0, failed = 0;
    for (int n = base; QDateTime::currentMSecsSinceEpoch() < end; ++n) {
        try {
            if (ours) {
                TStoredProc& sp = *module->spCadLocaliz;
                sp.Param(0).SetAsInteger(n);
                sp.Param(1).SetAsString(tag);
                sp.ExecProc();
            } else {
                RawConnection c;
                RawRegisterLocation(c, n, tag);
            }
            ++stored;
        } catch (const Exception& e) {
            if (failed++ == 0)
                std::fprintf(stderr, "bench_clients: %s\n", e.Message().toLocal8Bit().constData());
        } catch (const std::exception& e) {
            if (failed++ == 0)
                std::fprintf(stderr, "bench_clients: %s\n", e.what());
        }
    }
    std::printf("%ld %ld\n", stored, failed);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
    try {
        const QString mode = arg(1);
        if (mode == u"call" && argc == 4)
            return Call(false, arg(2).toInt(), arg(3).toInt());
        if (mode == u"call" && argc == 5 && (arg(2) == u"ours" || arg(2) == u"raw"))
            return Call(arg(2) == u"ours", arg(3).toInt(), arg(4).toInt());
        if (mode == u"register" && argc == 7)
            return Register(arg(2) == u"ours", arg(3).toLongLong(), arg(4).toInt(), arg(5).toInt(),
                            arg(6));
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_clients: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_clients: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_clients call [ours|raw] ROUNDS BASE | register ours|raw "
                         "START_MS SECONDS BASE TAG\n");
    return 2;
}
