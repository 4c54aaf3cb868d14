/*
 * Drives devdb clusters, PostgreSQL's own programs and registration_worker processes from the
 * tests, and compares what a server holds with what the workers reported. Setup calls turn a
 * failed program into an exception carrying its output, while RunProgram hands back an exit code.
 * A Worker starts waiting; Go releases it, Stored polls its output while it runs, and Finish
 * collects the rest. Both feed the same sets of stored keys, which CheckStored reads, so it needs
 * the workers finished first to see every reported registration.
 */
#include "tests/cluster/ClusterSupport.h"

#include <QFile>
#include <QMap>
#include <QStandardPaths>

#include <stdexcept>
#include <unistd.h>

namespace {

// Trimmed because the text goes straight into a connection string, where a final newline would not
// belong.
QString ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(f.readAll()).trimmed();
}

// The search path comes first; the fallback is not checked for existence, so an absent program
// shows up as a failed start in the caller.
QString PgProgram(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? u"/usr/lib/postgresql/15/bin/"_qs + name : found;
}

} // namespace

int RunProgram(const QString& program, const QStringList& args, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Also false when the program could not be started, so that case ends as -1 too.
    const bool finished = p.waitForFinished(240000);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    // The output was read before the kill, so the caller still gets what a hanging program printed
    // until then.
    if (!finished) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void Devdb(const QString& action, const QString& dir) {
    QString out;
    if (RunProgram(QStringLiteral(OSTRAVEL_DEVDB), {action, dir}, &out) != 0)
        throw std::runtime_error(("devdb " + action + " failed: " + out).toStdString());
}

QString Server::Port() const {
    return ReadFile(Home() + u"/port"_qs);
}

// The host and port given beside the service name override those in the service file, so the same
// service reaches the primary or the standby depending on Home(). Unaligned, tuples-only output
// leaves bare rows that callers can split on newlines and "|".
QString ServerSql(const Server& server, const QString& sql) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PGSERVICEFILE"_qs, server.dir + u"/pg_service.conf"_qs);
    env.insert(u"PGPASSFILE"_qs, server.dir + u"/pgpass"_qs);
    env.insert(u"PGCONNECT_TIMEOUT"_qs, u"30"_qs);
    p.setProcessEnvironment(env);
    // The administrator's service, on this server's socket.
    p.start(PgProgram(u"psql"_qs),
            {u"-X"_qs, u"-q"_qs, u"-A"_qs, u"-t"_qs, u"-v"_qs, u"ON_ERROR_STOP=1"_qs, u"-d"_qs,
             u"service=admin host="_qs + server.Home() + u"/run port="_qs + server.Port(), u"-c"_qs,
             sql});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(
            ("psql failed on [" + sql + "]: " + QString::fromUtf8(p.readAllStandardError()))
                .toStdString());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void StopImmediately(const Server& server) {
    QStringList args{
        PgProgram(u"pg_ctl"_qs), u"stop"_qs, u"-D"_qs, server.Home() + u"/data"_qs, u"-m"_qs,
        u"immediate"_qs,         u"-w"_qs};
    QString program = args.takeFirst();
    // pg_ctl refuses to run as root. The command becomes runuser -u postgres -- pg_ctl stop ...,
    // the program taken off the list above going back in after the "--".
    if (getuid() == 0) { // the server's programs run as its own user
        args = QStringList{u"-u"_qs, u"postgres"_qs, u"--"_qs, program} + args;
        program = u"runuser"_qs;
    }
    QString out;
    if (RunProgram(program, args, &out) != 0)
        throw std::runtime_error(("pg_ctl stop -m immediate failed: " + out).toStdString());
}

// Standard error goes to a file rather than a pipe, so it needs no reading while the worker runs.
// The file must be open first, since its name exists from then on, and stderr_ is declared before
// process_ so that it outlives the process.
Worker::Worker(const QStringList& args, const QProcessEnvironment& env)
    : stderr_(std::make_unique<QTemporaryFile>()), process_(std::make_unique<QProcess>()) {
    if (!stderr_->open())
        throw std::runtime_error("no file for registration_worker's standard error");
    process_->setProcessEnvironment(env);
    // Recognised as the first argument alone; it decides how ReadLines takes failed lines apart.
    ids_ = args.value(0) == u"--ids"_qs;
    process_->setStandardErrorFile(stderr_->fileName());
    process_->start(QStringLiteral(OSTRAVEL_REGISTRATION_WORKER), args);
    if (!process_->waitForStarted(60000))
        throw std::runtime_error("registration_worker does not start");
}

Worker::~Worker() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished();
    }
}

void Worker::Go() {
    process_->write("go\n");
    process_->waitForBytesWritten(10000);
}

// Output arrives in arbitrary pieces: "stored loca" stays in pending_ until "tion 5001" and its
// newline follow. Cutting at the newline before decoding keeps a multi-byte character whole.
void Worker::ReadLines() {
    pending_ += process_->readAllStandardOutput();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        // stored location|inmate KEY [ID MS], or failed [ID MS] SQLSTATE MESSAGE
        // (registration_worker
        // --ids gives the ids and times)
        const QStringList f = line.split(u' ');
        Attempt a;
        if (f.value(0) == u"stored"_qs) {
            // "stored location 5001 7 1200" gives id 7, time 1200 and key 5001. Without --ids the
            // fields 3 and 4 are absent, and value() yields an empty id and time 0.
            a = {f.value(3), f.value(4).toLongLong(), true, f.value(1) == u"inmate"_qs, f.value(2)};
            (a.inmate ? storedInmates : storedLocations).insert(a.key);
        } else if (ids_) {
            // Fields 1 and 2 are the id and time; section from 3 keeps the SQLSTATE and the whole
            // message, spaces included.
            a = {f.value(1), f.value(2).toLongLong(), false, false, QString()};
            failures << line.section(u' ', 3);
        } else {
            // Skips the 7 characters of "failed ", so both forms leave the same "SQLSTATE message"
            // text.
            failures << line.mid(7);
        }
        attempts.push_back(a);
    }
}

int Worker::Stored() {
    // Waits up to 100 ms for new output, which also lets QProcess read the pipe without an event
    // loop; a caller may poll this in a loop.
    process_->waitForReadyRead(100);
    ReadLines();
    return static_cast<int>(storedLocations.size() + storedInmates.size());
}

bool Worker::Finish() {
    const bool ended = process_->waitForFinished(300000);
    // After the wait, so that lines printed just before the end are counted, also when the worker
    // failed or timed out. A worker still running is killed by the destructor.
    ReadLines();
    if (ended && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0)
        return true;
    ending = !ended ? "still running after 5 minutes"
             : process_->exitStatus() == QProcess::NormalExit
                 ? "exit code " + std::to_string(process_->exitCode())
                 : "crashed";
    ending += ", standard error: " + stderr_->readAll().toStdString();
    return false;
}

QStringList CheckStored(const Server& server, const std::vector<std::unique_ptr<Worker>>& workers,
                        bool exact) {
    QSet<QString> locations, inmates;
    for (const auto& w : workers) {
        locations += w->storedLocations;
        inmates += w->storedInmates;
    }
    QStringList problems;
    QMap<QString, int> stored;
    for (const QString& n : ServerSql(server, u"select numlocaliz from ostravel.localizacao"_qs)
                                .split(u'\n', Qt::SkipEmptyParts))
        ++stored[n];
    // value() is 0 for a number the server lacks, so this catches both a lost location (0 times)
    // and a doubled one (2 times).
    for (const QString& n : locations)
        if (stored.value(n) != 1)
            problems << u"location %1 stored %2 times"_qs.arg(n).arg(stored.value(n));
    // Every inmate with the record linked to it, whose observations name the inmate it was sent
    // with; and the records that no inmate links to.
    QMap<QString, QString> recordOf;
    // The left join keeps inmates without a record: their second column is empty, which differs
    // from their rg and is reported below.
    for (const QString& row :
         ServerSql(server, u"select d.rg, f.obs_medicas from ostravel.detento d "
                           "left join ostravel.ficha_psico f using (idficha)"_qs)
             .split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList cols = row.split(u'|');
        recordOf.insert(cols.value(0), cols.value(1));
    }
    for (const QString& rg : inmates) {
        if (!recordOf.contains(rg))
            problems << u"inmate %1 missing"_qs.arg(rg);
        else if (recordOf.value(rg) != rg)
            problems << u"inmate %1 linked to the record of %2"_qs.arg(rg, recordOf.value(rg));
    }
    // Suited to runs where every commit was reported. When a server stops midway, a row may be
    // committed without its worker hearing of it, and these counts would differ.
    if (exact) {
        // With 40 locations reported the server must hold 43 distinct numbers. Inmates get no such
        // deduction below, so the check expects none beyond the workers' own.
        if (stored.size() - 3 != locations.size()) // the 3 locations that devdb seeds
            problems << u"%1 locations stored, %2 reported"_qs.arg(stored.size() - 3)
                            .arg(locations.size());
        if (recordOf.size() != inmates.size())
            problems
                << u"%1 inmates stored, %2 reported"_qs.arg(recordOf.size()).arg(inmates.size());
        const QString orphans =
            ServerSql(server, u"select count(*) from ostravel.ficha_psico f where not exists "
                              "(select 1 from ostravel.detento d where d.idficha = f.idficha)"_qs);
        if (orphans != u"0"_qs)
            problems << orphans + u" records without their inmate"_qs;
    }
    return problems;
}
