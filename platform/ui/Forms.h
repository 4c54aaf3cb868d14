#pragma once

#include "platform/core/Exception.h"
#include "platform/ui/AppServices.h"
#include "platform/ui/ModalResult.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class TApplication;

// A top-level window built hidden from its declared layout.
//
// A derived form calls setupUi(this) (its Qt Designer layout; custom controls of StdCtrls.h and
// Mask.h; each control carries the dynamic int property "tabNumber" = its declared tab number
// within its container) and then InitForm(declared outer Left, Top, Width, Height), the one
// place of a form's outer geometry (its .ui declares none). InitForm: places the window (client
// area = outer size less a frame of 8 x 27; 96 ppi design units are Qt's device-independent pixels,
// scaled to the screen by Qt), sets font "MS Sans Serif" height -11 (sans-serif fallback) and the
// button-face colour, sizes labels to their captions, builds the tab order from the tabNumber
// properties (containers in their own place), removes Qt's own mnemonic shortcuts and default
// buttons, and snapshots every entry control's initial state for ResetEntryFields.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* owner = nullptr);
    ~TForm() override;

    // Shows the form modally (the other windows cannot be used meanwhile), runs FormShow, and
    // returns when the form is closed, hidden and not destroyed. Returns the modal result.
    int ShowModal();
    // Ends the modal showing (mrCancel) and hides the form; on the main window it ends the program.
    void Close();

    // Puts the focus on a field whose text failed, scrolls it into view on a scrolled form and
    // selects its text (before the failure is shown). A masked edit left by this move does not
    // refuse to be left: one mistake, one box.
    static void FocusField(QWidget* field);

    // Shown or not, the form's widgets exist from here on (they may be built late: BuildWidgets).
    void setVisible(bool visible) override;

protected:
    // A derived form's constructor hands the building of its widgets (setupUi, InitForm, its
    // handlers) to this. A form that the application creates after its main window builds them
    // when it is first shown, so start-up does not pay for forms that are not shown yet; the form
    // object itself is created at start-up all the same. Any other form builds them at once.
    void BuildWidgets(std::function<void()> build);

    void InitForm(int left, int top, int width, int height);

    // The OnShow handler: runs (guarded) each time ShowModal or the main window's first showing
    // really shows the form; not on a restore from minimised.
    virtual void FormShow() {}

    // Connects a button's click to a handler that runs inside the application's guard.
    void OnClick(QAbstractButton* button, std::function<void()> handler);

    // Every entry control back to its initial state: declared text (date fields to the blank
    // date), unchanged; combo boxes to their initial text, their items kept. The form's next
    // Ctrl+Z, wherever the focus is, puts back what it cleared, unless a field was edited since;
    // a reset that changes no field keeps what the last one cleared for Ctrl+Z.
    void ResetEntryFields();

    // The fields' texts now are registered (a form calls it when its registration is stored).
    // While any field holds a text that is neither its initial one nor the registered one, or
    // Ctrl+Z would bring such a text back, the main window does not close by a button pressed
    // with its letter alone (Sair in a program whose one window is this form): it beeps. Alt with
    // the letter, a click and the close box still close it.
    void FieldsRegistered();
    bool HoldsUnregisteredText() const;

    void keyPressEvent(QKeyEvent* event) override; // accelerators
    void closeEvent(QCloseEvent* event) override;  // the close box: as Close()

private:
    friend class TApplication;
    void RunFormShow();
    void BuildNow(); // the widgets handed to BuildWidgets, if not built yet
    void ShowForm(); // shows; the focus on the first control in tab order at the first showing
    void HideForm();
    // At the declared place when the window is on the screen there; else moved onto the
    // screen's available area, title bar first, and made scrollable when larger than it.
    void PlaceOnScreen();
    void MakeScrollable(); // the controls into a scrolled area that fills the form
    // Ctrl+Z after ResetEntryFields: the texts it cleared come back; false (and nothing done)
    // when there is nothing to put back or a field changed since.
    bool UndoReset();
    bool CanUndoReset() const;
    // Clicks the first button, in creation order, whose "&" letter matches the key; true if
    // one matched.
    bool DispatchAccelerator(QKeyEvent* event);
    // The application's key filter (Application.cpp) hands every key press here: Ctrl+Z goes to
    // UndoReset, Alt with a letter to the accelerators of the form whose control has the focus
    // (or whose combo box's list is open). True when the key was taken.
    static bool FilterApplicationKey(QObject* watched, QKeyEvent* key);
    struct Private;
    std::unique_ptr<Private> d;
    int modalResult_ = mrNone;
};
