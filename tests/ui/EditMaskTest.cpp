// The edit-mask engine on its own: what a masked field shows and reads, which positions it
// requires, and how typing and erasing move over the literals.
#include "platform/ui/EditMask.h"
#include "tests/common/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The mask gives ten positions, numbered from 0: digits at 0-1, 3-4 and 6-9, separators at 2 and
// 5. The cases below rely on these indexes. A "9" may stay empty while a "0" must be filled, so
// only the year is required. The "1" keeps the separators in the text read, and "_" is what an
// empty position shows.
const QString DateMask = u"!99/99/0000;1;_"_qs;

TEST(EditMask, DateMaskShowsAndReadsItsPositions) {
    struct Case {
        QChar separator;
        QString read;    // the text read
        QString display; // what the field shows for it
    };
    const Case cases[] = {
        {u'/', u"  /  /    "_qs, u"__/__/____"_qs},
        {u'/', u"12/03/2024"_qs, u"12/03/2024"_qs},
        {u'/', u"1 / 3/20 4"_qs, u"1_/_3/20_4"_qs},
        {u'.', u"  .  .    "_qs, u"__.__.____"_qs}, // the locale's separator stands for "/"
        {u'-', u"07-09-1822"_qs, u"07-09-1822"_qs},
    };
    for (const Case& c : cases) {
        const ui::EditMask mask(DateMask, c.separator);
        EXPECT_EQ(mask.Length(), 10);
        EXPECT_EQ(mask.Display(c.read), c.display) << c.read.toStdString();
        EXPECT_EQ(mask.Read(c.display), c.read) << c.display.toStdString();
    }
    // An empty text shows the blank date and reads as the blank date.
    const ui::EditMask mask(DateMask);
    EXPECT_EQ(mask.Read(mask.Display(QString())), u"  /  /    "_qs);
}

TEST(EditMask, LiteralsDroppedFromTheTextReadWhenNotKept) {
    const ui::EditMask mask(u"99/99;0;*"_qs);
    EXPECT_EQ(mask.Display(u"1234"_qs), u"12/34"_qs);
    EXPECT_EQ(mask.Display(u"1"_qs), u"1*/**"_qs);
    EXPECT_EQ(mask.Read(u"1*/3*"_qs), u"1 3 "_qs);
    EXPECT_EQ(mask.BlankChar(), u'*');
}

TEST(EditMask, OnlyRequiredPositionsMustBeFilled) {
    const ui::EditMask mask(DateMask);
    struct Case {
        QString display;
        int firstEmptyRequired;
        int firstEmpty; // of any kind
    };
    const Case cases[] = {
        {u"__/__/____"_qs, 6, 0},  {u"12/03/____"_qs, 6, 6},  {u"12/03/20_4"_qs, 8, 8},
        {u"12/03/202_"_qs, 9, 9},  {u"__/__/2024"_qs, -1, 0}, {u"12/03/2024"_qs, -1, -1},
        {u"1_/03/2024"_qs, -1, 1}, {u"12/0 /2024"_qs, -1, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mask.FirstEmptyRequired(c.display), c.firstEmptyRequired)
            << c.display.toStdString();
        EXPECT_EQ(mask.FirstEmpty(c.display), c.firstEmpty) << c.display.toStdString();
    }
}

// A word is a group of positions between literals: erasing one at the cursor takes the
// literals next to it and the group beyond them, never a literal alone.
TEST(EditMask, AWordIsTheGroupOfPositionsNextToTheCursor) {
    const ui::EditMask mask(DateMask);
    struct Case {
        int cursor;
        bool backward;
        std::pair<int, int> word;
    };
    const Case cases[] = {
        {0, false, {0, 2}},    {1, false, {1, 2}},  {2, false, {2, 5}}, {5, false, {5, 10}},
        {10, false, {10, 10}}, {10, true, {6, 10}}, {6, true, {3, 6}},  {5, true, {3, 5}},
        {3, true, {0, 3}},     {1, true, {0, 1}},   {0, true, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mask.WordAt(c.cursor, c.backward), c.word)
            << c.cursor << (c.backward ? " backward" : " forward");
}

TEST(EditMask, PositionsTakeTheirKindOfCharacter) {
    const ui::EditMask mask(u"09Ll-Aa\\0Cc;1;_"_qs);
    struct Case {
        int pos;
        QChar c;
        bool accepted;
    };
    const Case cases[] = {
        {0, u'7', true},  {0, u'x', false},  {1, u'0', true}, {1, u' ', false}, {2, u'ç', true},
        {2, u'1', false}, {3, u'Q', true},   {4, u'-', true}, {4, u'x', false}, {5, u'x', true},
        {5, u'5', true},  {6, u'!', false},  {7, u'0', true}, {7, u'1', false}, {8, u'!', true},
        {9, u'_', false}, {10, u'1', false}, // past the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(mask.Accepts(c.pos, c.c), c.accepted)
            << c.pos << " " << QString(c.c).toStdString();
    EXPECT_TRUE(mask.IsLiteral(4));
    EXPECT_TRUE(mask.IsLiteral(7)); // "\0" is the literal zero
    EXPECT_FALSE(mask.IsLiteral(0));
}

TEST(EditMask, TypingOverwritesAndSkipsLiterals) {
    const ui::EditMask mask(DateMask);
    struct Case {
        const char* what;
        QString display;
        int from, to;
        QString typed;
        QString after;
        int cursor;
        bool rejected;
    };
    const Case cases[] = {
        {"a whole date", u"__/__/____"_qs, 0, 0, u"12032024"_qs, u"12/03/2024"_qs, 10, false},
        {"over a literal", u"__/__/____"_qs, 2, 2, u"5"_qs, u"__/5_/____"_qs, 4, false},
        {"the literal itself", u"__/__/____"_qs, 2, 2, u"/"_qs, u"__/__/____"_qs, 3, false},
        {"short day and month", u"__/__/____"_qs, 0, 0, u"1/2/2024"_qs, u"1_/2_/2024"_qs, 10,
         false},
        {"overwriting", u"12/03/2024"_qs, 6, 6, u"19"_qs, u"12/03/1924"_qs, 8, false},
        {"a letter", u"12/__/____"_qs, 3, 3, u"x"_qs, u"12/__/____"_qs, 3, true},
        {"stops at a refused one", u"__/__/____"_qs, 0, 0, u"1x2"_qs, u"1_/__/____"_qs, 1, true},
        {"a date with its separators", u"__/__/____"_qs, 0, 0, u"07/09/1822"_qs, u"07/09/1822"_qs,
         10, false},
        {"a separator after a skipped one", u"12/__/____"_qs, 3, 3, u"/03"_qs, u"12/03/____"_qs, 6,
         false},
        {"past the end", u"12/03/2024"_qs, 10, 10, u"1"_qs, u"12/03/2024"_qs, 10, true},
        {"over a selection", u"12/03/2024"_qs, 0, 5, u"7"_qs, u"7_/__/2024"_qs, 1, false},
    };
    for (const Case& c : cases) {
        const ui::EditMask::Edit e = mask.Type(c.display, c.from, c.to, c.typed);
        EXPECT_EQ(e.display, c.after) << c.what;
        EXPECT_EQ(e.cursor, c.cursor) << c.what;
        EXPECT_EQ(e.rejected, c.rejected) << c.what;
    }
}

TEST(EditMask, ErasingBlanksPositionsAndKeepsLiterals) {
    const ui::EditMask mask(DateMask);
    struct Case {
        const char* what;
        QString display;
        int from, to;
        bool backward;
        QString after;
        int cursor;
    };
    const Case cases[] = {
        {"backspace", u"12/03/2024"_qs, 2, 2, true, u"1_/03/2024"_qs, 1},
        {"backspace over a literal", u"12/03/2024"_qs, 3, 3, true, u"1_/03/2024"_qs, 1},
        {"backspace at the start", u"12/03/2024"_qs, 0, 0, true, u"12/03/2024"_qs, 0},
        {"delete", u"12/03/2024"_qs, 6, 6, false, u"12/03/_024"_qs, 6},
        {"delete on a literal", u"12/03/2024"_qs, 2, 2, false, u"12/03/2024"_qs, 2},
        {"a selection", u"12/03/2024"_qs, 1, 7, true, u"1_/__/_024"_qs, 1},
        {"all", u"12/03/2024"_qs, 0, 10, false, u"__/__/____"_qs, 0},
    };
    for (const Case& c : cases) {
        const ui::EditMask::Edit e = mask.Erase(c.display, c.from, c.to, c.backward);
        EXPECT_EQ(e.display, c.after) << c.what;
        EXPECT_EQ(e.cursor, c.cursor) << c.what;
    }
}

} // namespace
