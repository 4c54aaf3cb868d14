#pragma once

#include <QChar>
#include <QString>

#include <vector>

// The edit-mask engine, pure logic (no widgets). Mask syntax: "<positions>;<keep literals>;<blank>"
// "!" (trailing blanks trimmed on reading: leave as a flag), "0" required digit, "9" optional
// digit, "L" required letter, "l" optional letter, "A"/"a" letter or digit, "C"/"c" any character,
// "/" the locale's date separator, ":" the time separator, "\" the next character as a literal,
// any other character a literal. Keep literals "1": literals are part of the text read.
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
