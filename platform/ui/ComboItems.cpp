#include "platform/ui/ComboItems.h"

#include <algorithm>

namespace ui {

int ComboItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size() + lookup_.size());
}

QVariant ComboItems::data(const QModelIndex& index, int role) const {
    if (!Valid(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return Text(index.row());
}

Qt::ItemFlags ComboItems::flags(const QModelIndex& index) const {
    return Valid(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool ComboItems::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!Valid(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // Unpacks even when the row is already in items_, so one edit gives up the compact column.
    Unpack();
    items_[index.row()] = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool ComboItems::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || row > rowCount() || count <= 0)
        return false;
    // With 2 own rows and 5 looked-up ones, inserting at 2 goes between the stores and keeps the
    // column; inserting at 3 falls inside it and unpacks first.
    if (row > items_.size())
        Unpack();
    beginInsertRows(QModelIndex(), row, row + count - 1);
    items_.insert(row, count, QString());
    endInsertRows();
    return true;
}

bool ComboItems::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    if (row == items_.size() && row + count == rowCount()) {
        lookup_.clear(); // the whole column: one free, nothing per row
    } else {
        // A range reaching into the column without being exactly the column needs all its rows in
        // items_.
        if (row + count > items_.size())
            Unpack();
        items_.remove(row, count);
    }
    endRemoveRows();
    return true;
}

void ComboItems::InsertTexts(int row, const QStringList& texts) {
    if (texts.isEmpty())
        return;
    // An out-of-range row is moved to the nearest end, where insertRows() would refuse it.
    row = std::clamp(row, 0, rowCount());
    if (row > items_.size())
        Unpack();
    beginInsertRows(QModelIndex(), row, row + int(texts.size()) - 1);
    for (qsizetype i = 0; i < texts.size(); ++i)
        items_.insert(row + i, texts[i]);
    endInsertRows();
}

void ComboItems::ReplaceFrom(int first, core::TextColumn column) {
    if (first < rowCount())
        removeRows(first, rowCount() - first, QModelIndex());
    if (first > items_.size())
        Unpack();
    if (column.isEmpty())
        return;
    beginInsertRows(QModelIndex(), rowCount(), rowCount() + int(column.size()) - 1);
    if (lookup_.isEmpty())
        lookup_ = std::move(column);
    else // rows of their own before it
        for (qsizetype i = 0; i < column.size(); ++i)
            items_ << column.at(i);
    endInsertRows();
}

QModelIndexList ComboItems::match(const QModelIndex& start, int role, const QVariant& value,
                                  int hits, Qt::MatchFlags flags) const {
    const int type = int(flags & Qt::MatchTypeMask);
    // Only whole-text comparisons from the start row down are handled here; wrapping, recursion,
    // other roles and other match types go to Qt's general search.
    if ((role != Qt::DisplayRole && role != Qt::EditRole) ||
        (type != Qt::MatchExactly && type != Qt::MatchFixedString) ||
        (flags & (Qt::MatchWrap | Qt::MatchRecursive)) || start.parent().isValid() ||
        value.userType() != QMetaType::QString)
        return QAbstractListModel::match(start, role, value, hits, flags);
    const QString wanted = value.toString();
    // MatchFixedString ignores case unless MatchCaseSensitive is also set; MatchExactly always
    // respects it.
    const Qt::CaseSensitivity cs = type == Qt::MatchExactly || (flags & Qt::MatchCaseSensitive)
                                       ? Qt::CaseSensitive
                                       : Qt::CaseInsensitive;
    QModelIndexList out;
    // A negative `hits` means no limit, as in Qt's own match().
    for (int r = std::max(0, start.row()); r < rowCount() && (hits < 0 || out.size() < hits); ++r)
        if (View(r).compare(wanted, cs) == 0)
            out << index(r);
    return out;
}

bool ComboItems::Valid(const QModelIndex& index) const {
    return index.isValid() && !index.parent().isValid() && index.row() < rowCount();
}

QStringView ComboItems::View(int row) const {
    return row < items_.size() ? QStringView(items_[row]) : lookup_.view(row - items_.size());
}

QString ComboItems::Text(int row) const {
    return row < items_.size() ? items_[row] : lookup_.at(row - items_.size());
}

void ComboItems::Unpack() {
    if (lookup_.isEmpty())
        return;
    items_ << lookup_.toStringList();
    lookup_.clear();
}

} // namespace ui
