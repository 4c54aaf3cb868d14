#include "tests/app/StartupProbe.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr char kProbeVariable[] = "OSTRAVEL_STARTUP_PROBE";

QStringList& Lines() {
    static QStringList lines;
    return lines;
}

void (*loopStart)() = nullptr;

// Runs as the application object creates QApplication, before the program creates its objects.
void ArmLoopStart() {
    QTimer::singleShot(0, [] { loopStart(); });
}

} // namespace

bool InProbe() {
    return qEnvironmentVariableIsSet(kProbeVariable);
}

int ProbeMain(int (*run)(int, char**), void (*atLoopStart)(), int argc, char** argv) {
    SetDialogSeam(&Dialogs());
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
    return QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
}
