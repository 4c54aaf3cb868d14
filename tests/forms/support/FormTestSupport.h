#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QString>

#include <functional>
#include <vector>

// What the programs would have shown: every dialog and beep, recorded instead of blocking.
class DialogRecorder : public DialogSeam {
public:
    void Show(const DialogRequest& request) override { shown.push_back(request); }
    void Beep() override { ++beeps; }
    void Clear()
    {
        shown.clear();
        beeps = 0;
    }
    // The texts shown, in order, each prefixed by its kind: "message: ...", "error: ...",
    // "application error: ..." (compact for assertions).
    std::vector<QString> Texts() const;

    std::vector<DialogRequest> shown;
    int beeps = 0;
};

// The recorder installed by the test main for the whole run.
DialogRecorder& Dialogs();

// Shows the form with ShowModal and runs whileShown inside its modal loop, then closes it.
void WhileShown(TForm& form, const std::function<void()>& whileShown);

// Replaces a text field's or combo box's text as a user would (select all, type); any letters.
void TypeInto(QWidget* field, const QString& text);
