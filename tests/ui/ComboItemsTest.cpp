// The combo box's item store on its own, without widgets: one list in order whatever mix of rows
// and lookup column it holds, every change announced to views as Qt's model rules require (Qt's
// own model tester watches each case), and its quick search answering as Qt's generic one would.
#include "platform/ui/ComboItems.h"

#include "tests/common/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringListModel>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads through the general model interface, so the same function serves the item store and the Qt
// model it is compared with.
QStringList Texts(const QAbstractItemModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.data(model.index(r, 0), Qt::DisplayRole).toString();
    return out;
}

// Collects what Qt's model tester finds wrong (it reports through warnings).
class ModelRuleBreaks {
public:
    // The list of findings is shared by all instances, so it is emptied here or a test would
    // inherit the breaks of the one before. The message handler is global to the process: while an
    // instance lives, messages are not passed on to the previous handler, which the destructor
    // puts back.
    ModelRuleBreaks() {
        Found().clear();
        previous_ = qInstallMessageHandler(&ModelRuleBreaks::Record);
    }
    ~ModelRuleBreaks() { qInstallMessageHandler(previous_); }
    // Static because Qt's message handler is a plain function and gets no object to write to.
    static QStringList& Found() {
        static QStringList found;
        return found;
    }

private:
    static void Record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Debug and info messages are no rule breaks; warnings and anything graver are kept.
        if (type != QtDebugMsg && type != QtInfoMsg)
            Found() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

// Two declared rows and a lookup fill of three behind them.
struct Store {
    ui::ComboItems items;
    ModelRuleBreaks breaks;
    QAbstractItemModelTester tester{&items,
                                    QAbstractItemModelTester::FailureReportingMode::Warning};
    Store() {
        items.InsertTexts(0, {u"S"_qs, u"N"_qs});
        items.ReplaceFrom(2, core::TextColumn({u"10"_qs, u"11"_qs, u"12"_qs}));
    }
};

TEST(ComboItems, EveryChangeKeepsOneListInOrderAndFollowsTheModelRules) {
    struct Case {
        const char* what;
        std::function<bool(ui::ComboItems&)> change; // false: the change was refused
        bool accepted;
        QStringList texts;
    };
    const QModelIndex none;
    const Case cases[] = {
        {"rename a lookup row",
         [](ui::ComboItems& m) { return m.setData(m.index(3), u"y"_qs, Qt::EditRole); },
         true,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"y"_qs, u"12"_qs}},
        {"rename a declared row",
         [](ui::ComboItems& m) { return m.setData(m.index(0), u"s"_qs, Qt::DisplayRole); },
         true,
         {u"s"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs}},
        {"insert inside the column",
         [&](ui::ComboItems& m) { return m.insertRows(3, 2, none); },
         true,
         {u"S"_qs, u"N"_qs, u"10"_qs, u""_qs, u""_qs, u"11"_qs, u"12"_qs}},
        {"insert at the very end",
         [&](ui::ComboItems& m) { return m.insertRows(5, 1, none); },
         true,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs, u""_qs}},
        {"insert before the column",
         [&](ui::ComboItems& m) { return m.insertRows(2, 1, none); },
         true,
         {u"S"_qs, u"N"_qs, u""_qs, u"10"_qs, u"11"_qs, u"12"_qs}},
        {"texts inside the column",
         [](ui::ComboItems& m) {
             m.InsertTexts(4, {u"a"_qs, u"b"_qs});
             return true;
         },
         true,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"a"_qs, u"b"_qs, u"12"_qs}},
        {"texts far past the end go at the end",
         [](ui::ComboItems& m) {
             m.InsertTexts(99, {u"z"_qs});
             return true;
         },
         true,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs, u"z"_qs}},
        {"remove across declared rows and column",
         [&](ui::ComboItems& m) { return m.removeRows(1, 2, none); },
         true,
         {u"S"_qs, u"11"_qs, u"12"_qs}},
        {"remove inside the column",
         [&](ui::ComboItems& m) { return m.removeRows(3, 1, none); },
         true,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"12"_qs}},
        {"remove the whole column",
         [&](ui::ComboItems& m) { return m.removeRows(2, 3, none); },
         true,
         {u"S"_qs, u"N"_qs}},
        {"remove everything",
         [&](ui::ComboItems& m) { return m.removeRows(0, 5, none); },
         true,
         {}},
        {"a new fill replaces the column",
         [](ui::ComboItems& m) {
             m.ReplaceFrom(2, core::TextColumn({u"20"_qs}));
             return true;
         },
         true,
         {u"S"_qs, u"N"_qs, u"20"_qs}},
        {"a fill from inside the declared rows",
         [](ui::ComboItems& m) {
             m.ReplaceFrom(1, core::TextColumn({u"20"_qs, u"21"_qs}));
             return true;
         },
         true,
         {u"S"_qs, u"20"_qs, u"21"_qs}},
        {"an empty fill leaves the declared rows",
         [](ui::ComboItems& m) {
             m.ReplaceFrom(2, core::TextColumn());
             return true;
         },
         true,
         {u"S"_qs, u"N"_qs}},
        {"a fill behind rows that were the column",
         [](ui::ComboItems& m) {
             m.setData(m.index(4), u"x"_qs, Qt::EditRole); // the column becomes rows
             m.ReplaceFrom(5, core::TextColumn({u"20"_qs}));
             return true;
         },
         true,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"x"_qs, u"20"_qs}},
        {"rename past the end",
         [](ui::ComboItems& m) { return m.setData(m.index(5), u"x"_qs, 0); },
         false,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs}},
        {"rename with another role",
         [](ui::ComboItems& m) { return m.setData(m.index(0), u"x"_qs, Qt::ToolTipRole); },
         false,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs}},
        {"insert past the end",
         [&](ui::ComboItems& m) { return m.insertRows(6, 1, none); },
         false,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs}},
        {"insert no rows",
         [&](ui::ComboItems& m) { return m.insertRows(0, 0, none); },
         false,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs}},
        {"insert under a row",
         [](ui::ComboItems& m) { return m.insertRows(0, 1, m.index(0)); },
         false,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs}},
        {"remove past the end",
         [&](ui::ComboItems& m) { return m.removeRows(4, 2, none); },
         false,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs}},
        {"remove before the start",
         [&](ui::ComboItems& m) { return m.removeRows(-1, 1, none); },
         false,
         {u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store s;
        ASSERT_EQ(Texts(s.items), (QStringList{u"S"_qs, u"N"_qs, u"10"_qs, u"11"_qs, u"12"_qs}));
        EXPECT_EQ(c.change(s.items), c.accepted);
        EXPECT_EQ(Texts(s.items), c.texts);
        EXPECT_EQ(s.items.rowCount(), c.texts.size());
        // The rows after the change behave as rows: a later fill replaces from the third on.
        s.items.ReplaceFrom(2, core::TextColumn({u"30"_qs}));
        EXPECT_EQ(s.items.rowCount(), std::min<qsizetype>(c.texts.size(), 2) + 1);
        EXPECT_EQ(s.items.data(s.items.index(s.items.rowCount() - 1), Qt::EditRole), u"30"_qs);
        EXPECT_EQ(ModelRuleBreaks::Found(), QStringList());
    }
}

TEST(ComboItems, AFillIsOneRemovalAndOneInsertion) {
    Store s;
    QSignalSpy removed(&s.items, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&s.items, &QAbstractItemModel::rowsInserted);
    s.items.ReplaceFrom(2, core::TextColumn({u"20"_qs, u"21"_qs, u"22"_qs, u"23"_qs}));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(removed[0][2].toInt(), 4);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_EQ(inserted[0][2].toInt(), 5);
    EXPECT_EQ(ModelRuleBreaks::Found(), QStringList());
}

TEST(ComboItems, OnlyRowsInRangeHaveTextsAndFlags) {
    Store s;
    EXPECT_EQ(s.items.data(s.items.index(4), Qt::DisplayRole), u"12"_qs);
    EXPECT_FALSE(s.items.data(s.items.index(4), Qt::ToolTipRole).isValid());
    // The list has five rows, so 4 is the last valid index and 5 is just past it.
    EXPECT_FALSE(s.items.data(s.items.index(5), Qt::DisplayRole).isValid());
    EXPECT_FALSE(s.items.data(QModelIndex(), Qt::DisplayRole).isValid());
    // Rows are not flagged as editable, although setData renames them: the flag tells views
    // whether to offer editing.
    EXPECT_EQ(s.items.flags(s.items.index(2)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    EXPECT_EQ(s.items.flags(s.items.index(5)), Qt::NoItemFlags);
    EXPECT_EQ(s.items.rowCount(s.items.index(0)), 0); // a list: no row has rows under it
}

// The quick search compares in place; it must find what Qt's generic search of the same list
// finds, for the searches it takes over and for those it hands back.
TEST(ComboItems, SearchFindsWhatQtsGenericSearchFinds) {
    Store s;
    s.items.InsertTexts(5, {u"n"_qs, u"11"_qs}); // rows of their own behind the column
    s.items.ReplaceFrom(7, core::TextColumn({u"N"_qs, u"Ñ"_qs}));
    QStringListModel oracle(Texts(s.items));
    struct Search {
        QVariant value;
        int start;
        int hits;
        Qt::MatchFlags flags;
    };
    const Search searches[] = {
        {u"11"_qs, 0, 1, Qt::MatchExactly},
        {u"11"_qs, 0, -1, Qt::MatchExactly},
        {u"11"_qs, 4, -1, Qt::MatchExactly},
        {u"n"_qs, 0, -1, Qt::MatchExactly},
        {u"n"_qs, 0, -1, Qt::MatchFixedString},
        {u"n"_qs, 2, 2, Qt::MatchFixedString},
        {u"n"_qs, 0, -1, Qt::MatchFixedString | Qt::MatchCaseSensitive},
        {u"ñ"_qs, 0, -1, Qt::MatchFixedString},
        {u"1"_qs, 0, -1, Qt::MatchStartsWith},
        {u"10"_qs, 3, -1, Qt::MatchExactly | Qt::MatchWrap},
        {u"absent"_qs, 0, -1, Qt::MatchExactly},
        {u""_qs, 0, -1, Qt::MatchExactly},
        {10, 0, -1, Qt::MatchExactly},
    };
    const auto rows = [](const QModelIndexList& found) {
        QList<int> out;
        for (const QModelIndex& i : found)
            out << i.row();
        return out;
    };
    for (const Search& q : searches) {
        SCOPED_TRACE(q.value.toString().toStdString() + " from " + std::to_string(q.start));
        EXPECT_EQ(
            rows(s.items.match(s.items.index(q.start), Qt::DisplayRole, q.value, q.hits, q.flags)),
            rows(oracle.match(oracle.index(q.start), Qt::DisplayRole, q.value, q.hits, q.flags)));
    }
}

} // namespace
