#pragma once

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace ui {

// The length of a text as the user counts it: the characters shown (grapheme clusters), so "õ"
// is one whether it came as one code point or as "o" and a combining tilde, and a surrogate pair
// is one.
qsizetype CharacterCount(const QString& text);

// A note next to a field, in the manner of a tool tip that needs no mouse: shown just below the
// field until the field gets its next key press, its text changes, it loses the focus or is
// hidden, or another note replaces it.
void ShowFieldNote(QWidget* field, const QString& text);
// The note shown now at the field, or null.
QLabel* FieldNote(const QWidget* field);

// What a text from outside (a paste, a drop) puts into a field: the text without one closing line
// break (CR, LF or CRLF), or why it does not go in at all (the note's text, in Portuguese): more
// than one line, a control character, more characters than `room`.
struct PasteArrival {
    QString text;
    QString refusal; // empty when the text goes in
};
PasteArrival ExaminePaste(const QString& incoming, qsizetype room);

// Guards what reaches a text line from the keyboard and from outside. limit() gives the most
// characters the line may hold (CharacterCount). Typing past it is refused as the platform does
// it (the key does nothing). A paste (Ctrl+V, Shift+Insert, the context menu, the middle click of
// the X11 selection) or a drop arrives whole or not at all: one line break at its end (CR, LF or
// CRLF, as a spreadsheet cell copies) is dropped; a text of several lines, with another control
// character, or longer than the room left is refused with a beep and a note at the field saying
// why, and the field keeps its text. While applies() says no, the line is left alone (a masked
// edit with a mask takes a paste through its mask, whole or not at all: TMaskEdit::PasteText).
void GuardTextEntry(QLineEdit* line, std::function<int()> limit,
                    std::function<bool()> applies = {});

} // namespace ui
