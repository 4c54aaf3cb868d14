/*
 * Runs a PostgreSQL server of the test's own in a temporary folder, so that it can be stopped,
 * frozen or killed without disturbing others. The constructor has the devdb program set it up and
 * start it; after that Stop and Start use pg_ctl, while Pause, Resume and Crash signal the process
 * named in postmaster.pid. The flags running_ and paused_ record the state for the destructor.
 * Call UseInThisProcess before connecting, since it works by changing environment variables.
 */
#include "tests/common/OwnCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

// Throws when the program cannot start, takes longer than 240 seconds, crashes or returns a
// non-zero code. Its error output goes straight to the test's own.
void RunOrThrow(const QString& program, const QStringList& args, const QString& folder = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(qPrintable(u"failed: "_qs + program + u' ' + args.join(u' ')));
}

QString ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(qPrintable(u"cannot read "_qs + path));
    return QString::fromUtf8(f.readAll());
}

QString BinDir() {
    const QString fromEnv = qEnvironmentVariable("OSTRAVEL_PG_BINDIR");
    return fromEnv.isEmpty() ? u"/usr/lib/postgresql/15/bin"_qs : fromEnv;
}

} // namespace

OwnCluster::OwnCluster(bool durable) : dir_(QDir::tempPath() + u"/ostravel-own-XXXXXX"_qs) {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder for the cluster");
    // The server's user must be able to enter the folder.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
    const QString devdb = qEnvironmentVariable("OSTRAVEL_DEVDB");
    if (devdb.isEmpty())
        throw std::runtime_error("OSTRAVEL_DEVDB is not set");
    QStringList args{u"start"_qs};
    if (!durable)
        args << u"--throwaway"_qs;
    RunOrThrow(devdb, args << dir_.path());
    // Set only after a successful start. If the constructor throws, the destructor does not run,
    // but dir_ still removes the folder.
    running_ = true;
}

OwnCluster::~OwnCluster() {
    try {
        // A stopped process does not act on a shutdown request, so it has to be continued first.
        // After Stop or Crash running_ is false and devdb is not called.
        if (paused_)
            Resume();
        if (running_)
            RunOrThrow(qEnvironmentVariable("OSTRAVEL_DEVDB"), {u"stop"_qs, dir_.path()});
    } catch (const std::exception&) {
        // the folder goes anyway; a server left behind stops when its folder is gone
    }
}

QString OwnCluster::File(const QString& name) const {
    return QDir(dir_.path()).filePath(name);
}

// Works on a copy, leaving connection.ini as it was. The extra lines land in whichever section is
// last in that file, unless they open one of their own.
void OwnCluster::UseInThisProcess(const QString& extraSettings) {
    const QString settings = File(u"test-connection.ini"_qs);
    QFile out(settings);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the test settings file");
    // Narrowed before anything is written, because the copy contains the role's password.
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QString text = ReadFile(File(u"connection.ini"_qs));
    // Without this the first extra setting would be glued to the last line of the file.
    if (!text.endsWith(u'\n'))
        text += u'\n';
    out.write((text + extraSettings + u'\n').toUtf8());
    out.close();
    setenv("ODBCINI", qPrintable(File(u"odbc.ini"_qs)), 1);
    setenv("ODBCSYSINI", qPrintable(dir_.path()), 1);
    setenv("OSTRAVEL_CONFIG", qPrintable(settings), 1);
    setenv("OSTRAVEL_TEST_DBDIR", qPrintable(dir_.path()), 1);
}

// Read afresh each time, as every restart brings a new pid. Zero and negative numbers are refused
// because kill would take them for process groups.
long OwnCluster::PostmasterPid() const {
    const QString text = ReadFile(File(u"data/postmaster.pid"_qs));
    bool ok = false;
    const long pid = text.section(u'\n', 0, 0).trimmed().toLong(&ok);
    if (!ok || pid <= 0)
        throw std::runtime_error("no postmaster pid");
    return pid;
}

void OwnCluster::PgCtl(const QStringList& args) const {
    const QString pgCtl = BinDir() + u"/pg_ctl"_qs;
    QStringList all = QStringList{u"-D"_qs, File(u"data"_qs)} + args;
    if (geteuid() == 0) // the server's programs refuse root: as devdb, run them as postgres
        RunOrThrow(u"runuser"_qs, QStringList{u"-u"_qs, u"postgres"_qs, u"--"_qs, pgCtl} + all,
                   dir_.path());
    else
        RunOrThrow(pgCtl, all, dir_.path());
}

// Fast mode disconnects clients and rolls back their transactions instead of waiting for them to
// leave. If it fails, running_ stays true and the destructor tries again.
void OwnCluster::Stop() {
    PgCtl({u"stop"_qs, u"-m"_qs, u"fast"_qs, u"-w"_qs, u"-t"_qs, u"60"_qs});
    running_ = false;
}

void OwnCluster::Start() {
    // Reusing the recorded port keeps the connection settings already handed out valid after a
    // restart.
    const QString port = ReadFile(File(u"port"_qs)).trimmed();
    // After a crash the old server's children may hold its shared memory for a moment.
    for (int attempt = 1;; ++attempt) {
        try {
            PgCtl({u"start"_qs, u"-w"_qs, u"-t"_qs, u"60"_qs, u"-l"_qs, File(u"server.log"_qs),
                   u"-o"_qs, u"-p "_qs + port});
            break;
        } catch (const std::runtime_error&) {
            // Up to 40 attempts with 250 ms between them, so the pauses add up to 9.75 seconds
            // before the last error is passed on.
            if (attempt == 40)
                throw;
            QThread::msleep(250);
        }
    }
    running_ = true;
}

// Only the postmaster is frozen: new connections get no answer, while sessions already open have
// processes of their own and carry on.
void OwnCluster::Pause() {
    if (kill(pid_t(PostmasterPid()), SIGSTOP) != 0)
        throw std::runtime_error("SIGSTOP failed");
    paused_ = true;
}

void OwnCluster::Resume() {
    if (kill(pid_t(PostmasterPid()), SIGCONT) != 0)
        throw std::runtime_error("SIGCONT failed");
    paused_ = false;
}

// SIGKILL leaves no time for a shutdown checkpoint, so the next Start has to recover from the
// write-ahead log.
void OwnCluster::Crash() {
    const pid_t pid = pid_t(PostmasterPid());
    if (kill(pid, SIGKILL) != 0)
        throw std::runtime_error("SIGKILL failed");
    // Gone once reaped: until then the new server would take the zombie for a running one.
    while (QFile::exists(u"/proc/%1"_qs.arg(pid)))
        QThread::msleep(20);
    running_ = false;
}
