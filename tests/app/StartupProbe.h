#pragma once

// Runs a program's whole start-up (its Run... function with its own application object) in a
// child process of the test executable: the child reports what it saw as lines "key=value" on
// standard output, the parent compares them.

#include "platform/ui/Dialogs.h"
#include "tests/ui/UiTestSupport.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

// ---- in the child ----
bool InProbe(); // this process is the child
// Installs the dialog recorder (Dialogs()), arranges atLoopStart to run once the program's message
// loop runs, calls run, then prints the report and the exit code ("exit=N"). Returns 0.
int ProbeMain(int (*run)(int, char**), void (*atLoopStart)(), int argc, char** argv);
void Report(const QString& line);
QString VisibleWindows(); // object names of the visible top-level windows
void ReportDestruction(const QList<QObject*>& objects); // "destroyed=<class>" as each goes

// ---- in the parent ----
// Runs this executable as the child with extra environment ("NAME=value") and arguments.
QStringList RunProbe(const QStringList& environment, const QStringList& arguments = {});
// What a started program would leave in a core dump, as RunProbe's report: nothing, as expected.
QStringList CoreDumpsReport();
QStringList NoCoreDumps();
