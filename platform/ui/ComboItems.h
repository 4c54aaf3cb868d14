#pragma once

#include "platform/core/TextColumn.h"

#include <QAbstractListModel>
#include <QStringList>

namespace ui {

// A combo box's items: the first rows (declared, or added by code) one text each, then the rows
// of the last lookup fill as one compact column, removed and put in place in one step each.
// Any other change inside the column first turns it into rows of their own. Every change is
// announced to the views as Qt's item models require.
class ComboItems : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool insertRows(int row, int count, const QModelIndex& parent) override;
    bool removeRows(int row, int count, const QModelIndex& parent) override;

    // Rows with their texts, in one insertion (QComboBox's own insertItem adds an empty row and
    // sets its text afterwards, and then makes the first item of an empty list current).
    void InsertTexts(int row, const QStringList& texts);

    // Every row from `first` on is replaced by the rows of `column`.
    void ReplaceFrom(int first, core::TextColumn column);

    // QComboBox::findText asks for the first item equal to a text: compared in place, without
    // one QString per row.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

private:
    bool Valid(const QModelIndex& index) const;
    QStringView View(int row) const;
    QString Text(int row) const;
    void Unpack();

    QStringList items_;
    core::TextColumn lookup_;
};

} // namespace ui
