#pragma once

#include "platform/ui/AppServices.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QApplication;
class TForm;

// The application object: owns every form and the data module, created through CreateForm,
// destroyed at the end of Run's caller in reverse creation order. It provides the application's
// services (AppServices.h) while it exists, and sends Alt with a letter to the accelerators of
// the form whose control has the focus.
class TApplication final : public ui::ApplicationServices {
public:
    // Qt gets a fixed argument list (the program's own arguments are ignored).
    TApplication(int& argc, char** argv);
    ~TApplication();

    void Initialize();

    // Creates T (constructor T(nullptr) or T()), stores it in ref, takes ownership. The first
    // TForm created becomes the main window.
    template <class T> void CreateForm(T*& ref) {
        creatingLaterForm_ = mainForm_ != nullptr;
        T* object = new T(nullptr);
        creatingLaterForm_ = false;
        ref = object;
        Adopt(object);
    }
    // True while CreateForm constructs an object after the main window.
    bool CreatingLaterForm() const { return creatingLaterForm_; }

    // Shows the main window and runs the message loop until it closes. Returns the exit code.
    int Run();

    // The executable's file name (TitleFromExecutable).
    QString Title() const override { return title_; }
    static QString TitleFromExecutable(const QString& path) {
        return ui::TitleFromExecutable(path);
    }

    // The default error display: caption = Title, stop icon, one OK, the message with a final
    // period appended when it is not empty and its last character's code is greater than '.'.
    void ShowException(const QString& message) override;
    static QString WithFinalPeriod(const QString& message) { return ui::WithFinalPeriod(message); }

    // Runs f; whatever it throws ends there and goes to the default error display.
    void Guard(const std::function<void()>& f) noexcept override;

    TForm* MainForm() const { return mainForm_; }

private:
    class KeyFilter; // Alt with a letter: the accelerators
    void Adopt(QObject* object);
    std::unique_ptr<QApplication> qapp_;
    std::vector<QObject*> owned_; // creation order
    TForm* mainForm_ = nullptr;
    bool creatingLaterForm_ = false;
    QString title_;
};

extern TApplication* Application;
