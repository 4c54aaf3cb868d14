#include "platform/ui/Application.h"

#include "platform/core/Exception.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QKeyEvent>

#include <exception>

TApplication* Application = nullptr;

namespace {

// No exception may travel through Qt's event loop. Every entry point of the programs' code runs
// in the application's guard already; this is the net under all of them.
class GuardedQApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const Exception& e) {
            if (Application)
                Application->ShowException(e.Message());
        } catch (const std::exception& e) {
            if (Application)
                Application->ShowException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
        }
        return false;
    }
};

} // namespace

// Alt with a letter never reaches a control as text: it goes to the accelerators of the form
// whose control has the focus (Qt's own mnemonic shortcuts are removed by InitForm); Ctrl+Z after
// a form's ResetEntryFields puts back what it cleared.
class TApplication::KeyFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::KeyPress &&
               TForm::FilterApplicationKey(watched, static_cast<QKeyEvent*>(event));
    }
};

TApplication::TApplication(int& argc, char** argv) {
    // Qt reads options such as -style or -reverse from its arguments: it gets the program's name
    // only (the programs take no arguments).
    static int qtArgc = 1;
    static char programName[] = "program";
    static char* qtArgv[] = {programName, nullptr};
    if (argc > 0 && argv && argv[0])
        qtArgv[0] = argv[0];
    qapp_ = std::make_unique<GuardedQApplication>(qtArgc, qtArgv);
    ui::InstallAccessibility();
    QApplication::setQuitOnLastWindowClosed(false); // the main window's closing ends the loop
    auto* keyFilter = new KeyFilter;
    keyFilter->setParent(qapp_.get());
    qapp_->installEventFilter(keyFilter);
    Application = this;
    ui::SetApplicationServices(this);
    title_ = ui::TitleFromExecutable(QCoreApplication::applicationFilePath());
    // The taskbar text (the window class on X11). Not the display name: Qt would append that
    // to every window caption.
    QCoreApplication::setApplicationName(title_);
}

TApplication::~TApplication() {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        delete *it;
    owned_.clear();
    ui::SetApplicationServices(nullptr);
    Application = nullptr;
    qapp_.reset();
}

void TApplication::Initialize() {}

int TApplication::Run() {
    if (!mainForm_)
        return 0;
    mainForm_->RunFormShow();
    mainForm_->ShowForm();
    return qapp_->exec();
}

void TApplication::ShowException(const QString& message) {
    ui::CurrentDialogSeam().Show(
        {ui::DialogRequest::Kind::ApplicationError, title_, ui::WithFinalPeriod(message)});
}

void TApplication::Guard(const std::function<void()>& f) noexcept {
    try {
        try {
            f();
        } catch (const Exception& e) {
            ShowException(e.Message());
        } catch (const std::exception& e) {
            ShowException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            ShowException(u"Unknown exception"_qs);
        }
    } catch (...) {
        // The error display itself failed: nothing more can be shown.
    }
}

void TApplication::Adopt(QObject* object) {
    owned_.push_back(object);
    if (auto* form = qobject_cast<TForm*>(object); form && !mainForm_)
        mainForm_ = form;
}
