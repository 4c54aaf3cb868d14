#pragma once

#include "platform/ui/EditMask.h"

#include <QLineEdit>

#include <memory>

// A masked edit. Without a mask it behaves as a plain text field (maxLength in characters,
// password echo through Qt's echoMode; text arrives as GuardTextEntry lets it). With a mask (e.g.
// "!99/99/0000;1;_") it shows the literals and "_" for empty positions; Text() returns the text
// read (literals kept, empty positions as blanks). A changed text with an empty required position
// refuses to be left: beep, focus and cursor back at the first empty required position, and
// "Invalid input value.  Use escape key to abandon changes" through the default error display. Esc
// abandons the changes. A field that accepts the blank (AcceptsBlank) may also be left with every
// position empty, as it was when the form was first shown. Text set by code leaves the field
// unchanged, so it is not validated. Every edit goes through the mask, so the text always has its
// shape: typing and pasting (Ctrl+V, Shift+Insert, the middle click) overwrite positions, the
// erasing keys blank them (Backspace and Delete one, with Ctrl or Alt the group of positions next
// to the cursor, Ctrl+K those up to the end, Ctrl+U all); other editing keys, drops and the context
// menu do nothing.
class TMaskEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString editMask READ EditMaskText WRITE setEditMask)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    int maxLength() const;
    void setMaxLength(int characters); // called by the Designer layout; a mask has its own

    QString EditMaskText() const;
    void setEditMask(const QString& mask); // called by the Designer layout
    QString Text() const;                  // the text read (without a mask as TEdit::Text)
    void SetText(const QString& text);     // by code: unchanged afterwards
    bool Modified() const;
    // Every position of the mask holds a character (always true without a mask).
    bool IsComplete() const;
    // Left with every position empty, the field does not refuse (a date that may stay unknown).
    bool AcceptsBlank() const;
    void setAcceptsBlank(bool on);
    void CaptureInitialState();
    void Reset(); // back to the initial text, unchanged

    // Moves the focus to field (by code) without the refusal of the masked edit it leaves.
    static void FocusWithoutRefusal(QWidget* field);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplyEdit(const ui::EditMask::Edit& edit);
    void TypeText(const QString& chars);
    void EraseText(bool backward);
    void EraseWord(bool backward);
    void PasteText(const QString& pasted);
    void ValidateOnExit(Qt::FocusReason reason);
    struct Private;
    std::shared_ptr<Private> d;
};
