// bench_plain_forms [--connect]: the floor of Orvanto's start-up, memory and lookups. The same
// main menu and five forms, from the same .ui files compiled against plain Qt widgets
// (PlainUi.cmake), with no platform layer: each button shows its form as a modal dialog, built
// at its first showing and kept; a form with lookups fills its combo boxes on every showing
// through raw ODBC (a connect, the rows of each of its lookups fetched into QStrings in turn, a
// disconnect), as the programs' forms do, into a list model of strings. It sets the programs'
// desktop identity (their window icon). With --connect it first connects once (and disconnects).
#include "bench/RawOdbc.h"

#include "ui_uCadastrarCela.h"
#include "ui_uCadastrarDetento.h"
#include "ui_uCadastrarLogin.h"
#include "ui_uCadastroLocalizacao.h"
#include "ui_uCadastroSetores.h"
#include "ui_uPrinc.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QStringListModel>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

void Fill(RawConnection& c, QComboBox* box, const char* sql) {
    const QStringList rows = RawLookup(c, QString::fromLatin1(sql), 20);
    // A list model over the strings: the cheapest way plain Qt has to give a combo box its rows.
    auto* model = qobject_cast<QStringListModel*>(box->model());
    if (!model) {
        model = new QStringListModel(box);
        box->setModel(model);
    }
    model->setStringList(rows);
}

// A form: its dialog, built at the first showing; `show` fills its lookups before each one.
template <class Ui> struct Form {
    std::unique_ptr<QDialog> dialog;
    Ui ui;
    void Show(QWidget* owner, const std::function<void(Ui&)>& fill = {}) {
        if (!dialog) {
            dialog = std::make_unique<QDialog>(owner);
            ui.setupUi(dialog.get());
        }
        if (fill)
            fill(ui);
        dialog->exec();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The programs' desktop identity, as they set it first thing: the window icon from the icon
    // theme, else the built-in copy, which X then gets with every window.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.ostravel.Orvanto"));
    QApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("ostravel"), QIcon(QStringLiteral(":/ostravel/ostravel-48.png"))));
    try {
        if (argc > 1 && std::strcmp(argv[1], "--connect") == 0)
            RawConnection c;
        QWidget menu;
        Ui::TForm1 ui;
        ui.setupUi(&menu);
        menu.move(294, 220);
        menu.resize(696 - 8, 480 - 27); // the main menu's client area
        Form<Ui::TfrmCadastroCelas> cell;
        Form<Ui::TfrmCadastrarUsuario> login;
        Form<Ui::TfrmCadastrolocalizacao> location;
        Form<Ui::TfrmCadastroSetores> sector;
        Form<Ui::TfrmCadastrarDetento> inmate;
        QObject::connect(ui.Button1, &QPushButton::clicked, [&] {
            cell.Show(&menu, [](Ui::TfrmCadastroCelas& f) {
                RawConnection c;
                Fill(c, f.cbRGResp, "select rg from funcionario");
                Fill(c, f.cbLocalizacaoCela, "select numlocaliz from localizacao");
            });
        });
        QObject::connect(ui.Button2, &QPushButton::clicked, [&] { login.Show(&menu); });
        QObject::connect(ui.Button3, &QPushButton::clicked, [&] { location.Show(&menu); });
        QObject::connect(ui.Button4, &QPushButton::clicked, [&] {
            sector.Show(&menu, [](Ui::TfrmCadastroSetores& f) {
                RawConnection c;
                Fill(c, f.cbNumLocSetor, "select numlocaliz from localizacao");
            });
        });
        QObject::connect(ui.Button5, &QPushButton::clicked, [&] {
            inmate.Show(&menu, [](Ui::TfrmCadastrarDetento& f) {
                RawConnection c;
                Fill(c, f.cbCela, "select numcela from cela");
            });
        });
        menu.show();
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_plain_forms: %s\n", e.what());
        return 1;
    }
}
