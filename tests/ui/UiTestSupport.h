#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "tests/common/QtPrinters.h"

#include <QString>

#include <functional>
#include <vector>

// Every dialog and beep, recorded instead of shown.
class DialogRecorder : public ui::DialogSeam {
public:
    void Show(const ui::DialogRequest& request) override {
        shown.push_back(request);
        if (onShow)
            onShow(request);
    }
    void Beep() override { ++beeps; }
    // The texts shown, in order, each prefixed by its kind: "message: ...", "error: ...",
    // "application error: ..." (compact for assertions).
    std::vector<QString> Texts() const;
    void Clear() {
        shown.clear();
        beeps = 0;
        onShow = nullptr;
    }

    std::vector<ui::DialogRequest> shown;
    int beeps = 0;
    std::function<void(const ui::DialogRequest&)> onShow; // e.g. to move the focus as a box would
};

// The recorder installed by the test main for the whole run.
DialogRecorder& Dialogs();

// A form built in code as a Designer layout would build it; its protected operations opened.
class TestForm : public TForm {
public:
    explicit TestForm(QWidget* owner = nullptr) : TForm(owner) {}
    using TForm::FocusField;
    using TForm::InitForm;
    using TForm::OnClick;
    using TForm::ResetEntryFields;
    int formShows = 0;
    std::function<void()> onFormShow;

protected:
    void FormShow() override {
        ++formShows;
        if (onFormShow)
            onFormShow();
    }
};

// Creates a child control with its declared tab number.
template <class T> T* AddControl(QWidget* parent, int tabNumber, const QString& name = {}) {
    auto* w = new T(parent);
    w->setProperty("tabNumber", tabNumber);
    w->setObjectName(name);
    return w;
}

// Shows the form non-modally and makes it the active window (focus events need that).
void ShowActive(QWidget& form);

// Shows the form with ShowModal, makes it the active window and runs whileShown inside its
// modal loop, then closes it.
// A failure inside is rethrown after ShowModal returns.
void WhileShown(TForm& form, const std::function<void()>& whileShown);
