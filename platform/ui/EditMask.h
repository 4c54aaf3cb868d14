#pragma once

#include <QChar>
#include <QString>

#include <utility>
#include <vector>

namespace ui {

// The edit-mask engine, pure logic (no widgets). Mask syntax: "<positions>;<keep literals>;<blank>"
// "!" accepted and ignored (the text read keeps a blank for every empty position, so an untouched
// date reads "  /  /    "), "0" required digit, "9" optional
// digit, "L" required letter, "l" optional letter, "A"/"a" letter or digit, "C"/"c" any character,
// "/" the locale's date separator, ":" the time separator, "\" the next character as a literal,
// any other character a literal. Keep literals "1": literals are part of the text read. The blank
// ("_") shows an empty position; it reads as a blank.
class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString& mask, QChar dateSeparator = u'/');

    bool IsEmpty() const { return slots_.empty(); }
    int Length() const { return static_cast<int>(slots_.size()); }
    QChar BlankChar() const { return blank_; }

    // The text shown for a text read (empty positions as the blank char).
    QString Display(const QString& value) const;
    // The text read for what is shown (empty positions as blanks, literals kept or dropped).
    QString Read(const QString& display) const;
    bool IsLiteral(int pos) const;
    bool Accepts(int pos, QChar c) const;
    // -1 when every required position is filled, else the first empty required one.
    int FirstEmptyRequired(const QString& display) const;
    // -1 when every position that takes a character is filled, else the first empty one.
    int FirstEmpty(const QString& display) const;

    // Editing a shown text. The selection [from, to) is blanked first (from == to: none).
    struct Edit {
        QString display;
        int cursor = 0;
        bool rejected = false; // a character the position does not take (the caller beeps)
    };
    // Types chars at the cursor: each overwrites a position; literals are skipped (typing the
    // literal itself moves past it); a character the position refuses stops the typing.
    Edit Type(const QString& display, int from, int to, const QString& chars) const;
    // Backspace (backward) blanks the editable position before the cursor, Delete the one at it.
    Edit Erase(const QString& display, int from, int to, bool backward) const;
    // The positions that erasing a word at the cursor blanks, [from, to): the literals next to
    // the cursor and the group of positions beyond them, up to the next literal (day, month or
    // year of a date).
    std::pair<int, int> WordAt(int cursor, bool backward) const;

private:
    struct Slot {
        enum Kind { Literal, Digit, Letter, AlphaNum, Any } kind;
        bool required;
        QChar literal;
    };
    std::vector<Slot> slots_;
    bool keepLiterals_ = true;
    QChar blank_ = u'_';
};

} // namespace ui
