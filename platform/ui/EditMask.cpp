#include "platform/ui/EditMask.h"

#include <QStringList>

namespace ui {

EditMask::EditMask(const QString& mask, QChar dateSeparator) {
    // "<positions>;<keep literals>;<blank>": the last two fields are optional and split from the
    // end, so a literal ";" may stand (escaped) among the positions.
    QString positions = mask;
    const auto fields = mask.split(u';');
    if (fields.size() >= 3) {
        // Joining puts back the separators that split removed: "00\;00;1;_" gives four fields, and
        // the first two become "00\;00" again.
        positions = fields.mid(0, fields.size() - 2).join(u';');
        // Only an exact "0" drops the literals; an empty field keeps them, as the default does.
        keepLiterals_ = fields.at(fields.size() - 2) != u"0"_qs;
        if (!fields.last().isEmpty())
            blank_ = fields.last().at(0);
    } else if (fields.size() == 2) {
        positions = fields.at(0);
        keepLiterals_ = fields.at(1) != u"0"_qs;
    }

    for (qsizetype i = 0; i < positions.size(); ++i) {
        const QChar c = positions.at(i);
        switch (c.unicode()) {
        case u'!': // trimming flag: positions are unaffected
        case u'>': // case conversion: not used by the programs' masks
        case u'<':
            continue;
        case u'0':
            slots_.push_back({Slot::Digit, true, {}});
            break;
        case u'9':
            slots_.push_back({Slot::Digit, false, {}});
            break;
        case u'L':
            slots_.push_back({Slot::Letter, true, {}});
            break;
        case u'l':
            slots_.push_back({Slot::Letter, false, {}});
            break;
        case u'A':
            slots_.push_back({Slot::AlphaNum, true, {}});
            break;
        case u'a':
            slots_.push_back({Slot::AlphaNum, false, {}});
            break;
        case u'C':
            slots_.push_back({Slot::Any, true, {}});
            break;
        case u'c':
            slots_.push_back({Slot::Any, false, {}});
            break;
        case u'/':
            slots_.push_back({Slot::Literal, false, dateSeparator});
            break;
        case u':':
            slots_.push_back({Slot::Literal, false, u':'});
            break;
        case u'\\':
            // The escaped character is consumed here, so it is not read as a mask code; a
            // backslash at the very end adds no slot.
            if (i + 1 < positions.size())
                slots_.push_back({Slot::Literal, false, positions.at(++i)});
            break;
        default:
            slots_.push_back({Slot::Literal, false, c});
            break;
        }
    }
}

bool EditMask::IsLiteral(int pos) const {
    return pos >= 0 && pos < Length() && slots_[pos].kind == Slot::Literal;
}

bool EditMask::Accepts(int pos, QChar c) const {
    if (pos < 0 || pos >= Length())
        return false;
    switch (slots_[pos].kind) {
    case Slot::Literal:
        return c == slots_[pos].literal;
    case Slot::Digit:
        // The range admits ASCII digits only; QChar::isDigit would also take digits of other
        // scripts.
        return c >= u'0' && c <= u'9';
    case Slot::Letter:
        return c.isLetter();
    case Slot::AlphaNum:
        return c.isLetterOrNumber();
    case Slot::Any:
        // The blank character is refused because Read would turn it into a space and the position
        // would count as empty.
        return c.isPrint() && c != blank_;
    }
    return false;
}

QString EditMask::Display(const QString& value) const {
    QString out;
    out.reserve(Length());
    qsizetype next = 0; // the next character of value to place
    for (const Slot& slot : slots_) {
        if (slot.kind == Slot::Literal) {
            out += slot.literal;
            // The value has its own character for this literal, stepped over unchecked. For
            // "00/00" the value is "12/05" with literals kept and "1205" with them dropped.
            if (keepLiterals_)
                ++next;
            continue;
        }
        // A short value is padded: "1" in "00/00" with literals kept shows as "1_/__". Characters
        // beyond the last slot are ignored.
        const QChar c = next < value.size() ? value.at(next) : QChar(u' ');
        ++next;
        out += (c == u' ' || c == blank_) ? blank_ : c;
    }
    return out;
}

QString EditMask::Read(const QString& display) const {
    QString out;
    out.reserve(Length());
    for (int i = 0; i < Length(); ++i) {
        const Slot& slot = slots_[i];
        if (slot.kind == Slot::Literal) {
            if (keepLiterals_)
                out += slot.literal;
            continue;
        }
        const QChar c = i < display.size() ? display.at(i) : blank_;
        out += c == blank_ ? QChar(u' ') : c;
    }
    return out;
}

namespace {
template <class Counts>
int FirstEmptyOf(const QString& display, int length, QChar blank, Counts counts) {
    for (int i = 0; i < length; ++i) {
        if (!counts(i))
            continue;
        const QChar c = i < display.size() ? display.at(i) : blank;
        // A space counts as empty too, although an Any position accepts one, because Display shows
        // it as the blank.
        if (c == blank || c == u' ')
            return i;
    }
    return -1;
}
} // namespace

int EditMask::FirstEmptyRequired(const QString& display) const {
    return FirstEmptyOf(display, Length(), blank_, [&](int i) { return slots_[i].required; });
}

int EditMask::FirstEmpty(const QString& display) const {
    return FirstEmptyOf(display, Length(), blank_,
                        [&](int i) { return slots_[i].kind != Slot::Literal; });
}

namespace {
QString Blanked(const EditMask& mask, QString display, int from, int to) {
    // Callers index the result by slot, so a text of another length is rebuilt to exactly Length()
    // characters.
    if (display.size() != mask.Length())
        display = mask.Display(mask.Read(display));
    for (int i = qMax(from, 0); i < qMin(to, int(display.size())); ++i)
        if (!mask.IsLiteral(i))
            display[i] = mask.BlankChar();
    return display;
}
} // namespace

EditMask::Edit EditMask::Type(const QString& display, int from, int to,
                              const QString& chars) const {
    Edit e{Blanked(*this, display, from, to), qBound(0, from, Length()), false};
    for (QChar c : chars) {
        // Typing a literal's own character at it moves past it; just past it (where typing
        // the position before left the cursor) it is taken as typed.
        if (IsLiteral(e.cursor) && c == slots_[e.cursor].literal) {
            ++e.cursor;
            continue;
        }
        if (IsLiteral(e.cursor - 1) && c == slots_[e.cursor - 1].literal)
            continue;
        while (IsLiteral(e.cursor))
            ++e.cursor;
        if (e.cursor < Length() && !Accepts(e.cursor, c)) {
            // The next literal's own character moves past it (a short day or month).
            int literal = e.cursor;
            // Typing "1/" into "00/00": the slash is refused at 1, the search finds the literal at
            // 2, and the cursor goes to 3 with position 1 left blank.
            while (literal < Length() && !IsLiteral(literal))
                ++literal;
            if (literal < Length() && c == slots_[literal].literal) {
                e.cursor = literal + 1;
                continue;
            }
        }
        if (e.cursor >= Length() || !Accepts(e.cursor, c)) {
            // Characters placed before the refused one stay and the rest are dropped; typing past
            // the last position also ends here.
            e.rejected = true;
            break;
        }
        e.display[e.cursor] = c;
        ++e.cursor;
        // After "12" in "00/00" the cursor rests at 3, so a slash typed next meets the check of
        // cursor - 1 above.
        while (IsLiteral(e.cursor))
            ++e.cursor;
    }
    return e;
}

// In "00/00/0000", backward from 6 skips the slash at 5, then 4 and 3, giving {3, 6}; forward from
// 2 gives {2, 5}. Literals inside the range survive, since Blanked skips them.
std::pair<int, int> EditMask::WordAt(int cursor, bool backward) const {
    int pos = qBound(0, cursor, Length());
    if (backward) {
        while (pos > 0 && IsLiteral(pos - 1))
            --pos;
        while (pos > 0 && !IsLiteral(pos - 1))
            --pos;
        return {pos, qBound(0, cursor, Length())};
    }
    while (pos < Length() && IsLiteral(pos))
        ++pos;
    while (pos < Length() && !IsLiteral(pos))
        ++pos;
    return {qBound(0, cursor, Length()), pos};
}

EditMask::Edit EditMask::Erase(const QString& display, int from, int to, bool backward) const {
    if (from != to)
        return {Blanked(*this, display, from, to), qBound(0, from, Length()), false};
    // The empty range blanks nothing; the call only brings the text to Length() characters for the
    // indexing below.
    Edit e{Blanked(*this, display, 0, 0), qBound(0, from, Length()), false};
    if (backward) {
        int pos = e.cursor - 1;
        while (pos >= 0 && IsLiteral(pos))
            --pos;
        if (pos < 0)
            return e;
        // Later characters do not shift, so each keeps its slot. Backspace at 3 in "12/05" blanks
        // the 2 at position 1 and leaves the cursor there.
        e.display[pos] = blank_;
        e.cursor = pos;
    } else if (e.cursor < Length() && !IsLiteral(e.cursor)) {
        e.display[e.cursor] = blank_;
    }
    return e;
}

} // namespace ui
