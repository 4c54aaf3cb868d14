// The edit-mask engine, with the programs' date mask or a mask made of the input: whatever it
// accepts as typed into an empty field reads back as typed (literals kept where the mask keeps
// them), typed at once or character by character; and under any sequence of typing, Backspace
// and Delete over any selection the shown text keeps the mask's shape (its length, every
// literal in place, every other position blank or holding a character it accepts), the cursor
// stays inside, and the text read shows back as itself.

#include "fuzz/FuzzSupport.h"
#include "platform/ui/EditMask.h"

namespace {

// The characters that are literals somewhere in the mask (as shown in an empty field).
QString LiteralChars(const ui::EditMask& mask) {
    const QString empty = mask.Display(QString());
    QString chars;
    for (int i = 0; i < mask.Length(); ++i)
        if (mask.IsLiteral(i))
            chars += empty.at(i);
    return chars;
}

void CheckShape(const ui::EditMask& mask, const QString& masktext, const ui::EditMask::Edit& e,
                const QString& before) {
    const QString empty = mask.Display(QString());
    const auto broken = [&](const char* property) {
        fuzz::Broken(property, e.display,
                     u"mask "_qs + masktext + u", before "_qs + before + u", cursor "_qs +
                         QString::number(e.cursor));
    };
    if (e.display.size() != mask.Length())
        broken("the shown text has the mask's length");
    if (e.cursor < 0 || e.cursor > mask.Length())
        broken("the cursor stays inside the field");
    for (int i = 0; i < mask.Length(); ++i) {
        const QChar c = e.display.at(i);
        if (mask.IsLiteral(i) ? c != empty.at(i) : (c != mask.BlankChar() && !mask.Accepts(i, c)))
            broken("every position holds its literal, a blank or a character it accepts");
    }
    const QString read = mask.Read(e.display);
    if (mask.Read(mask.Display(read)) != read)
        broken("the text read shows back as itself");
}

// One character for every editable position, each accepted there and none a literal of the
// mask or its blank; typed into an empty field, they must read back as typed.
void CheckTypedReadsBack(const ui::EditMask& mask, const QString& masktext, fuzz::Input& in) {
    const QString literals = LiteralChars(mask);
    const auto usable = [&](int pos, QChar c) {
        // A blank reads as an empty position, so it is not typed here.
        return mask.Accepts(pos, c) && c != mask.BlankChar() && c != u' ' && !literals.contains(c);
    };
    const QString empty = mask.Display(QString());
    QString typed;
    QString expected;
    QString expectedWithLiterals;
    for (int i = 0; i < mask.Length(); ++i) {
        if (mask.IsLiteral(i)) {
            expectedWithLiterals += empty.at(i);
            continue;
        }
        QChar c = QChar(char16_t(in.Byte()));
        if (!usable(i, c)) {
            for (const QChar fallback : {u'5', u'a', u'Z', u'#'}) {
                if (usable(i, fallback)) {
                    c = fallback;
                    break;
                }
            }
            if (!usable(i, c))
                return; // a mask whose blank or literals take every stand-in
        }
        typed += c;
        expected += c;
        expectedWithLiterals += c;
    }
    const ui::EditMask::Edit atOnce = mask.Type(empty, 0, 0, typed);
    const QString read = mask.Read(atOnce.display);
    const QString readDisplay = mask.Display(read);
    // A mask that keeps its literals reads one character for every position.
    const bool keepsLiterals = mask.Read(empty).size() == mask.Length();
    if (atOnce.rejected || read != (keepsLiterals ? expectedWithLiterals : expected) ||
        readDisplay != atOnce.display)
        fuzz::Broken("what the mask accepts reads back as typed", typed,
                     u"mask "_qs + masktext + u", read "_qs + read);
    ui::EditMask::Edit oneByOne{empty, 0, false};
    for (const QChar c : typed) {
        oneByOne = mask.Type(oneByOne.display, oneByOne.cursor, oneByOne.cursor, QString(c));
        if (oneByOne.rejected)
            fuzz::Broken("a character the mask accepts is not refused", typed,
                         u"mask "_qs + masktext);
    }
    if (oneByOne.display != atOnce.display)
        fuzz::Broken("typing one by one shows what typing at once does", typed,
                     u"mask "_qs + masktext + u": "_qs + oneByOne.display + u" vs "_qs +
                         atOnce.display);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t choice = in.Byte();
    const QString masktext = in.MaskText(choice);
    const ui::EditMask mask(masktext, (choice & 2) ? u'.' : u'/');
    if (mask.IsEmpty())
        return 0;
    CheckTypedReadsBack(mask, masktext, in);

    // Editing: each step types a few characters, or presses Backspace or Delete, over a
    // selection inside the field.
    ui::EditMask::Edit e{mask.Display(QString()), 0, false};
    for (int step = 0; step < 64 && !in.AtEnd(); ++step) {
        const uint8_t op = in.Byte();
        int from = in.Byte() % (mask.Length() + 1);
        int to = from + in.Byte() % (mask.Length() + 1 - from + 1);
        to = qMin(to, mask.Length());
        if (op & 0x80)
            to = from; // no selection
        const QString before = e.display;
        switch (op % 3) {
        case 0: {
            e = mask.Type(e.display, from, to, in.Chars(8));
            break;
        }
        case 1:
            e = mask.Erase(e.display, from, to, true);
            break;
        default:
            e = mask.Erase(e.display, from, to, false);
            break;
        }
        CheckShape(mask, masktext, e, before);
    }
    return 0;
}
