// bench_bare_window [--connect]: the floor of Orvanto's start-up and memory. A bare Qt Widgets
// window of the main menu's size and caption; with --connect it first connects once through the
// data source (and disconnects), as the programs do for their first registration or lookup.
#include "bench/RawOdbc.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--connect") == 0) {
        try {
            RawConnection c;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_bare_window: %s\n", e.what());
            return 1;
        }
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.move(294, 220);
    window.resize(696 - 8, 480 - 27); // the main menu's client area
    window.show();
    return app.exec();
}
