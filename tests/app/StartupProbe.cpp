#include "tests/app/StartupProbe.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

constexpr char kProbeVariable[] = "OSTRAVEL_STARTUP_PROBE";

QStringList& Lines() {
    static QStringList lines;
    return lines;
}

void (*loopStart)() = nullptr;

// What the kernel would dump of this process: the core size limits as /proc shows them
// ("Max core file size  <soft>  <hard>  bytes") and whether it is dumpable at all.
void ReportCoreDumps() {
    QFile limits(u"/proc/self/limits"_qs);
    QString core = u"unknown"_qs;
    if (limits.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(limits.readAll()).split(u'\n'))
            if (line.startsWith(u"Max core file size"_qs))
                core = line.mid(18).simplified();
    Report(u"core limit="_qs + core);
#ifdef Q_OS_LINUX
    Report(u"dumpable=%1"_qs.arg(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)));
#endif
}

// Runs as the application object creates QApplication, before the program creates its objects.
// With PROBE_CORE_DUMPS set the probe reports only what a crash would leave, and ends.
void ArmLoopStart() {
    QTimer::singleShot(0, [] {
        if (qEnvironmentVariableIsSet("PROBE_CORE_DUMPS")) {
            ReportCoreDumps();
            QCoreApplication::exit(0);
            return;
        }
        loopStart();
    });
}

} // namespace

bool InProbe() {
    return qEnvironmentVariableIsSet(kProbeVariable);
}

int ProbeMain(int (*run)(int, char**), void (*atLoopStart)(), int argc, char** argv) {
    ui::SetDialogSeam(&Dialogs());
    loopStart = atLoopStart;
    qAddPreRoutine(ArmLoopStart);
    const int rc = run(argc, argv);
    Report(u"exit=%1"_qs.arg(rc));
    std::fputs(Lines().join(u'\n').toUtf8().constData(), stdout);
    return 0;
}

void Report(const QString& line) {
    Lines() << line;
}

QString VisibleWindows() {
    QStringList visible;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            visible << w->objectName();
    return visible.join(u',');
}

void ReportDestruction(const QList<QObject*>& objects) {
    for (QObject* o : objects) {
        const QString name = QString::fromLatin1(o->metaObject()->className());
        QObject::connect(o, &QObject::destroyed, [name] { Report(u"destroyed="_qs + name); });
    }
}

QStringList CoreDumpsReport() {
#ifdef Q_OS_UNIX
    // The child starts with core dumps allowed, as after "ulimit -c unlimited" in a shell.
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max;
    EXPECT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_NE(core.rlim_cur, rlim_t{0}) << "the test runs with a hard core limit of 0";
#endif
    return RunProbe({u"PROBE_CORE_DUMPS=1"_qs});
}

QStringList NoCoreDumps() {
#ifdef Q_OS_LINUX
    return {u"core limit=0 0 bytes"_qs, u"dumpable=0"_qs, u"exit=0"_qs};
#else
    return {u"core limit=0 0 bytes"_qs, u"exit=0"_qs};
#endif
}

QStringList RunProbe(const QStringList& environment, const QStringList& arguments) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kProbeVariable), u"1"_qs);
    for (const QString& kv : environment)
        env.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    // A Windows program's standard output ends its lines with "\r\n" (text mode).
    return QString::fromUtf8(child.readAllStandardOutput())
        .replace(u"\r\n"_qs, u"\n"_qs)
        .split(u'\n');
}
