#include "platform/ui/TextEntry.h"

#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace ui {

qsizetype CharacterCount(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (graphemes.toNextBoundary() > 0)
        ++n;
    return n;
}

namespace {

const char* const kNoteName = "fieldNote";

// The note of one field: a tool-tip window of the field's form, hidden by what ends it.
class Note : public QLabel {
public:
    explicit Note(QWidget* field)
        : QLabel(field->window(), Qt::ToolTip | Qt::FramelessWindowHint), field_(field) {
        setObjectName(QString::fromLatin1(kNoteName));
        setProperty("noteOf", QVariant::fromValue<QObject*>(field));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        setFrameShape(QFrame::Box);
        setMargin(3);
        field->installEventFilter(this);
        // A text that went in since (a paste by the mouse, which is no key press) ends it too.
        if (auto* line = qobject_cast<QLineEdit*>(field))
            connect(line, &QLineEdit::textChanged, this, &QWidget::hide);
    }

    void Show(const QString& text) {
        setText(text);
        adjustSize();
        // A tool tip is a window, so it is placed in screen coordinates.
        move(field_->mapToGlobal(QPoint(0, field_->height() + 1)));
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && isVisible()) {
            switch (event->type()) {
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                // Qt's key codes from Key_Shift to Key_ScrollLock are the modifier and lock keys:
                // pressing Ctrl leaves the note up, the V that follows hides it.
                if (key < Qt::Key_Shift || key > Qt::Key_ScrollLock) // not a modifier alone
                    hide();
                break;
            }
            case QEvent::FocusOut:
            case QEvent::Hide:
                hide();
                break;
            default:
                break;
            }
        }
        // The note only watches; the field still gets the event.
        return false;
    }

private:
    QPointer<QWidget> field_;
};

Note* NoteOf(const QWidget* field) {
    if (!field || !field->window())
        return nullptr;
    for (QObject* child : field->window()->children()) {
        auto* note = dynamic_cast<Note*>(child);
        if (note && note->property("noteOf").value<QObject*>() == field)
            return note;
    }
    return nullptr;
}

bool IsLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

class EntryGuard : public QObject {
public:
    EntryGuard(QLineEdit* line, std::function<int()> limit, std::function<bool()> applies)
        : QObject(line), line_(line), limit_(std::move(limit)), applies_(std::move(applies)) {
        line->installEventFilter(this);
        // A combo box holds the focus for its text line and hands it the keys and the input
        // method's text by calling its event() directly, past the line's filters: they are
        // watched on the box.
        if (auto* box = qobject_cast<QComboBox*>(line->parentWidget());
            box && box->lineEdit() == line) {
            box_ = box;
            box->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool fromBox = watched == box_ && (event->type() == QEvent::KeyPress ||
                                                 event->type() == QEvent::InputMethod);
        if ((watched != line_ && !fromBox) || forwarding_ || (applies_ && !applies_()) ||
            line_->isReadOnly())
            return false;
        QClipboard* clipboard = QGuiApplication::clipboard();
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste))
                return Paste(clipboard->text(), true);
            return Typed(key->text(), key->modifiers());
        }
        case QEvent::InputMethod: {
            const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
            return !commit.isEmpty() && CharacterCount(commit) > Room(true);
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::MiddleButton || !clipboard->supportsSelection() ||
                !line_->rect().contains(mouse->position().toPoint()))
                return false;
            line_->deselect(); // as Qt does before it inserts the selection
            return Paste(clipboard->text(QClipboard::Selection), false);
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return Dropped(static_cast<QDropEvent*>(event));
        case QEvent::ContextMenu:
            return ContextMenu(static_cast<QContextMenuEvent*>(event));
        default:
            return false;
        }
    }

private:
    int Limit() const { return limit_ ? limit_() : std::numeric_limits<int>::max(); }

    // The characters that still fit, the selection counted as free when it is to be replaced.
    qsizetype Room(bool replacesSelection) const {
        // With a limit of 10, 8 characters in the line and 3 of them selected, the room is 10 - (8
        // - 3) = 5 for typing and 2 for a drop. It is negative when code has set a text longer
        // than the limit.
        const int limit = Limit();
        if (limit == std::numeric_limits<int>::max())
            return std::numeric_limits<qsizetype>::max();
        qsizetype used = CharacterCount(line_->text());
        if (replacesSelection)
            used -= CharacterCount(line_->selectedText());
        return limit - used;
    }

    bool Typed(const QString& text, Qt::KeyboardModifiers mods) const {
        // Shortcuts and keys such as Backspace or Enter, whose text is a control character, must
        // reach Qt even when the line is full.
        if (text.isEmpty() || (mods & (Qt::ControlModifier | Qt::AltModifier)) ||
            std::any_of(text.begin(), text.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; }))
            return false;
        return CharacterCount(text) > Room(true); // refused without a word, as the platform does
    }

    void Refuse(const QString& why) const {
        CurrentDialogSeam().Beep();
        ShowFieldNote(line_, why);
    }

    // True when the paste is handled here (refused, or inserted without its line break).
    bool Paste(const QString& incoming, bool replacesSelection) {
        if (incoming.isEmpty())
            return false;
        const PasteArrival a = ExaminePaste(incoming, Room(replacesSelection));
        if (!a.refusal.isEmpty()) {
            Refuse(a.refusal);
            return true;
        }
        // ExaminePaste only cuts from the end, so an equal size means an unchanged text.
        if (a.text.size() == incoming.size())
            return false; // Qt inserts it as it is
        line_->insert(a.text);
        return true;
    }

    bool Dropped(QDropEvent* drop) {
        const QMimeData* data = drop->mimeData();
        if (!data || !data->hasText())
            return false;
        // Moved inside the field itself: the length stays.
        if (drop->source() == line_ && drop->dropAction() == Qt::MoveAction)
            return false;
        // A drop goes in at the drop point and does not replace the selection, so the selected
        // characters still count as used.
        const PasteArrival a = ExaminePaste(data->text(), Room(false));
        if (!a.refusal.isEmpty()) {
            if (drop->type() == QEvent::DragEnter)
                Refuse(a.refusal); // once, when it arrives; the drop cursor says no meanwhile
            drop->ignore();
            return true;
        }
        if (drop->type() != QEvent::Drop || a.text.size() == data->text().size())
            return false;
        // Qt's own drop, with the text without its line break.
        QMimeData trimmed;
        trimmed.setText(a.text);
        QDropEvent copy(drop->position(), drop->possibleActions(), &trimmed, drop->buttons(),
                        drop->modifiers());
        // sendEvent returns after the line has handled the copy, so the local event and its data
        // live long enough. The result is then copied back, as the drag's source learns it from
        // the original event.
        forwarding_ = true;
        QCoreApplication::sendEvent(line_, &copy);
        forwarding_ = false;
        drop->setDropAction(copy.dropAction());
        drop->setAccepted(copy.isAccepted());
        return true;
    }

    bool ContextMenu(QContextMenuEvent* event) {
        // Qt's own menu, its Paste going through the same checks. Qt names none of its actions:
        // Paste is known by its caption, "&Paste" as Qt translates it, before the tab that leads
        // its shortcut.
        const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
        QMenu* menu = line_->createStandardContextMenu();
        for (QAction* action : menu->actions()) {
            if (action->text().section(u'\t', 0, 0) != paste)
                continue;
            // Qt's paste() would insert it unchecked.
            disconnect(action, &QAction::triggered, line_, nullptr);
            // False from Paste means that Qt may insert the text as it is. Here no event is left
            // to pass on, so paste() is called directly.
            connect(action, &QAction::triggered, this, [this] {
                if (!Paste(QGuiApplication::clipboard()->text(), true))
                    line_->paste();
            });
        }
        // popup() returns at once and the menu belongs to the caller, so it deletes itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return true;
    }

    QLineEdit* line_;
    QPointer<QComboBox> box_; // the combo box whose text line it is, if any
    std::function<int()> limit_;
    std::function<bool()> applies_;
    bool forwarding_ = false;
};

} // namespace

void ShowFieldNote(QWidget* field, const QString& text) {
    Note* note = NoteOf(field);
    // A hidden note is kept and used again, so a field does not gather one window per refusal.
    if (!note)
        note = new Note(field);
    note->Show(text);
}

QLabel* FieldNote(const QWidget* field) {
    Note* note = NoteOf(field);
    return note && note->isVisible() ? note : nullptr;
}

void GuardTextEntry(QLineEdit* line, std::function<int()> limit, std::function<bool()> applies) {
    new EntryGuard(line, std::move(limit), std::move(applies));
}

PasteArrival ExaminePaste(const QString& incoming, qsizetype room) {
    PasteArrival a{incoming, {}};
    // CRLF is tried first: cutting only the LF would leave a CR, and "12\r\n" would be refused as
    // several lines. Just one break goes, so "12\n\n" is still refused.
    if (a.text.endsWith(u"\r\n"_qs))
        a.text.chop(2);
    else if (!a.text.isEmpty() && IsLineBreak(a.text.back()))
        a.text.chop(1);
    // Line breaks are tested before control characters, because CR and LF are both and would
    // otherwise get the wrong message. A tab inside the text is refused as a control character.
    if (std::any_of(a.text.begin(), a.text.end(), IsLineBreak)) {
        a.refusal = u"Texto não inserido: ele tem mais de uma linha."_qs;
    } else if (std::any_of(a.text.begin(), a.text.end(),
                           [](QChar c) { return c.category() == QChar::Other_Control; })) {
        a.refusal = u"Texto não inserido: ele tem um caractere de controle."_qs;
    } else if (CharacterCount(a.text) > room) {
        // Five characters pasted where 2 fit are reported as 5 and 2; a negative room is shown as
        // 0.
        a.refusal = u"Texto não inserido: ele tem %1 caracteres e cabem %2 neste campo."_qs
                        .arg(CharacterCount(a.text))
                        .arg(std::max<qsizetype>(room, 0));
    }
    return a;
}

} // namespace ui
