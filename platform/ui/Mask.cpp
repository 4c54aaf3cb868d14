#include "platform/ui/Mask.h"

#include "platform/core/FormatSettings.h"
#include "platform/ui/AppServices.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TextEntry.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <limits>

namespace {

// The keys a masked field leaves to Qt: they move the cursor, select or copy, and edit nothing.
bool MovesOrCopies(QKeyEvent* event) {
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
        QKeySequence::SelectAll,
        QKeySequence::Deselect,
        QKeySequence::Copy,
    };
    for (const auto key : keys)
        if (event->matches(key))
            return true;
    return false;
}

const QString InvalidInputMessage = u"Invalid input value.  Use escape key to abandon changes"_qs;

// Set while FocusWithoutRefusal moves the focus.
bool refusalsHeld = false;

// A refused focus change cannot stop the mouse press that caused it: Qt moves the focus and then
// delivers the press. This filter swallows that one press on the widget that was to receive the
// focus, so the button under the mouse is not clicked; it removes itself on the next turn of the
// event loop.
class PressSwallower : public QObject {
public:
    explicit PressSwallower(QWidget* target) : target_(target) { qApp->installEventFilter(this); }
    void Expire() {
        QTimer::singleShot(0, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && widget &&
            target_ && (widget == target_ || target_->isAncestorOf(widget))) {
            deleteLater();
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> target_;
};

} // namespace

struct TMaskEdit::Private {
    QString maskText;
    ui::EditMask mask;
    bool modified = false;   // changed by the user since the text was last set by code
    QString oldValue;        // the shown text when the field was entered (what Esc goes back to)
    bool reEnter = false;    // the focus comes back after a refusal: keep oldValue
    bool validating = false; // a refusal is in progress (its message box takes the focus)
    QString initialText;     // the text read when the form was built
    bool acceptsBlank = false;
    int limit = std::numeric_limits<int>::max(); // characters, without a mask
};

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent), d(std::make_shared<Private>()) {
    QLineEdit::setMaxLength(std::numeric_limits<int>::max()); // the limit is ours
    ui::GuardTextEntry(
        this, [d = d] { return d->limit; }, [d = d] { return d->mask.IsEmpty(); });
}

int TMaskEdit::maxLength() const {
    return d->limit;
}

void TMaskEdit::setMaxLength(int characters) {
    d->limit = characters > 0 ? characters : std::numeric_limits<int>::max();
}

QString TMaskEdit::EditMaskText() const {
    return d->maskText;
}

void TMaskEdit::setEditMask(const QString& mask) {
    d->maskText = mask;
    d->mask = mask.isEmpty() ? ui::EditMask() : ui::EditMask(mask, FormatSettings().DateSeparator);
    const bool masked = !d->mask.IsEmpty();
    // Paths that would bypass the mask: the context menu's paste and drops.
    setContextMenuPolicy(masked ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    setAcceptDrops(!masked);
    SetText(QString());
}

QString TMaskEdit::Text() const {
    return d->mask.IsEmpty() ? text().normalized(QString::NormalizationForm_C)
                             : d->mask.Read(text());
}

void TMaskEdit::SetText(const QString& t) {
    setText(d->mask.IsEmpty() ? t : d->mask.Display(t));
    if (!d->mask.IsEmpty())
        setCursorPosition(0); // typing starts at the first position, not after the last
    d->modified = false;
    d->oldValue = text();
}

bool TMaskEdit::IsComplete() const {
    return d->mask.IsEmpty() || d->mask.FirstEmpty(text()) < 0;
}

bool TMaskEdit::AcceptsBlank() const {
    return d->acceptsBlank;
}

void TMaskEdit::setAcceptsBlank(bool on) {
    d->acceptsBlank = on;
}

bool TMaskEdit::Modified() const {
    return d->modified || (d->mask.IsEmpty() && isModified());
}

void TMaskEdit::CaptureInitialState() {
    d->initialText = Text();
    if (!d->mask.IsEmpty())
        setText(d->mask.Display(d->initialText)); // a text set before the mask, shown masked
    d->modified = false;
    setModified(false);
    d->oldValue = text();
    if (!d->mask.IsEmpty())
        setCursorPosition(0); // a maxLength set after the mask left it after the last position
}

void TMaskEdit::Reset() {
    SetText(d->initialText);
    setModified(false);
}

void TMaskEdit::ApplyEdit(const ui::EditMask::Edit& edit) {
    if (edit.display != text()) {
        setText(edit.display);
        d->modified = true;
    }
    setCursorPosition(edit.cursor);
    if (edit.rejected)
        ui::CurrentDialogSeam().Beep();
}

void TMaskEdit::TypeText(const QString& chars) {
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    const int to = hasSelectedText() ? selectionEnd() : from;
    ApplyEdit(d->mask.Type(text(), from, to, chars));
}

void TMaskEdit::EraseText(bool backward) {
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    const int to = hasSelectedText() ? selectionEnd() : from;
    ApplyEdit(d->mask.Erase(text(), from, to, backward));
}

void TMaskEdit::keyPressEvent(QKeyEvent* event) {
    if (d->mask.IsEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    ui::RunGuarded([&] {
        const auto mods = event->modifiers() & ~Qt::KeypadModifier;
        if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
            if (!d->modified) {
                event->ignore(); // nothing to abandon: the key goes on (and presses nothing)
                return;
            }
            // Abandon the changes: back to the text before editing, unchanged.
            setText(d->oldValue);
            d->modified = false;
            setCursorPosition(0);
            return;
        }
        if (event == QKeySequence::Paste) {
            PasteText(QGuiApplication::clipboard()->text());
            return;
        }
        if (event == QKeySequence::Cut) {
            if (hasSelectedText()) {
                QGuiApplication::clipboard()->setText(selectedText());
                EraseText(false);
            }
            return;
        }
        // Every key that erases blanks positions through the mask and never removes one (Qt's
        // own editing would delete the separators and shift the digits). With a selection, each
        // erases the selection.
        const int key = event->key();
        const bool word = mods & (Qt::ControlModifier | Qt::AltModifier);
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            if (word && !hasSelectedText())
                EraseWord(key == Qt::Key_Backspace);
            else
                EraseText(key == Qt::Key_Backspace);
            return;
        }
        // Ctrl+D, Ctrl+K and Ctrl+U erase as on X11, on every platform (the same keys everywhere,
        // and tests on the offscreen platform, whose key bindings differ, meet them too).
        const bool ctrlOnly = mods == Qt::ControlModifier;
        if (event == QKeySequence::Delete || (ctrlOnly && key == Qt::Key_D)) {
            EraseText(false);
            return;
        }
        const bool wholeLine =
            event == QKeySequence::DeleteCompleteLine || (ctrlOnly && key == Qt::Key_U);
        if (wholeLine || event == QKeySequence::DeleteEndOfLine || (ctrlOnly && key == Qt::Key_K)) {
            const int from = wholeLine ? 0 : cursorPosition();
            if (!hasSelectedText())
                setSelection(from, d->mask.Length() - from);
            EraseText(false);
            return;
        }
        const QString typed = event->text();
        if (!typed.isEmpty() && typed.at(0).isPrint() &&
            !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            TypeText(typed);
            return;
        }
        // Moving, selecting and copying only; every other key (Qt's undo history knows nothing
        // of the mask, Insert would leave overwriting) goes on to the form.
        if (MovesOrCopies(event))
            QLineEdit::keyPressEvent(event);
        else
            event->ignore();
    });
}

void TMaskEdit::EraseWord(bool backward) {
    const auto [from, to] = d->mask.WordAt(cursorPosition(), backward);
    if (from != to)
        ApplyEdit(d->mask.Erase(text(), from, to, backward));
}

// A paste goes through the mask whole or not at all, as into any other field: one closing line
// break is dropped; more lines, a control character, or a character a position refuses leave the
// field as it was, with a beep and a note saying why.
void TMaskEdit::PasteText(const QString& pasted) {
    const ui::PasteArrival arrival =
        ui::ExaminePaste(pasted, std::numeric_limits<qsizetype>::max());
    QString why = arrival.refusal;
    ui::EditMask::Edit edit;
    if (why.isEmpty()) {
        const int from = hasSelectedText() ? selectionStart() : cursorPosition();
        const int to = hasSelectedText() ? selectionEnd() : from;
        edit = d->mask.Type(text(), from, to, arrival.text);
        if (edit.rejected)
            why = u"Texto não inserido: ele não cabe no formato deste campo."_qs;
    }
    if (!why.isEmpty()) {
        ui::CurrentDialogSeam().Beep();
        ui::ShowFieldNote(this, why);
        return;
    }
    ApplyEdit(edit);
}

void TMaskEdit::mouseReleaseEvent(QMouseEvent* event) {
    // Qt pastes the X11 selection on a middle click straight into the text.
    if (d->mask.IsEmpty() || event->button() != Qt::MiddleButton) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    ui::RunGuarded([&] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection() && rect().contains(event->position().toPoint())) {
            deselect();
            PasteText(clipboard->text(QClipboard::Selection));
        }
        event->accept();
    });
}

void TMaskEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (d->mask.IsEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    ui::RunGuarded([&] {
        if (!event->commitString().isEmpty())
            TypeText(event->commitString());
        event->accept();
    });
}

void TMaskEdit::focusInEvent(QFocusEvent* event) {
    // Entering the field (not the return of the focus after a refusal, nor the form becoming
    // the active window again) starts an edit that Esc can abandon.
    const auto reason = event->reason();
    const bool windowReturn = reason == Qt::ActiveWindowFocusReason ||
                              reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
    if (!d->reEnter && !windowReturn)
        d->oldValue = text();
    d->reEnter = false;
    QLineEdit::focusInEvent(event);
    // Entered by the keyboard or by code, a masked field selects its text, so typing starts
    // over it (not on a return from another window, which keeps the cursor where it was).
    if (!d->mask.IsEmpty() && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                               reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason))
        selectAll();
}

void TMaskEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    ui::RunGuarded([&] { ValidateOnExit(event->reason()); });
}

void TMaskEdit::FocusWithoutRefusal(QWidget* field) {
    const bool held = refusalsHeld;
    refusalsHeld = true;
    field->setFocus(Qt::OtherFocusReason);
    refusalsHeld = held;
}

void TMaskEdit::ValidateOnExit(Qt::FocusReason reason) {
    if (d->mask.IsEmpty() || d->validating || !d->modified || refusalsHeld)
        return;
    // Only a move of the focus within the form leaves the field; another window taking the
    // focus (the message box of a refusal above all) does not.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::MenuBarFocusReason)
        return;
    QWidget* next = QApplication::focusWidget();
    if (!next || next == this || next->window() != window())
        return;
    const int empty = d->mask.FirstEmptyRequired(text());
    if (empty < 0 || (d->acceptsBlank && text() == d->mask.Display(QString())))
        return;

    d->validating = true;
    auto* swallower = new PressSwallower(next);
    ui::CurrentDialogSeam().Beep();
    // Qt cannot refuse the change: the focus goes back at once (Qt then withholds the focus-in
    // from the widget that was to get it), the cursor at the first empty required position.
    d->reEnter = true;
    setFocus(Qt::OtherFocusReason);
    d->reEnter = false;
    setCursorPosition(empty);
    ui::ShowApplicationException(InvalidInputMessage);
    swallower->Expire();
    d->validating = false;
}
