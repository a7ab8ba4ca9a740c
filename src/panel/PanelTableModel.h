// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"
#include "panel/PanelRow.h"

#include <QAbstractTableModel>

#include <functional>

/// Presents a panel's rows to its table: one column per ColumnID, in ColumnID order. Group
/// header rows are not selectable. Icons and last-opened dates are asked for only by painted
/// cells, so only shown rows compute them.
class PanelTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    /// The rows live in the panel; the model reads them.
    explicit PanelTableModel(const QList<PanelRow>* rows, QObject* parent = nullptr);

    /// data() for this role gives the row itself (a const PanelRow* in a const void*).
    static constexpr int RowRole = Qt::UserRole + 1;

    /// Called by a header click (the table's sort) with the new column and order.
    std::function<void()> onSort;

    /// The panel replaces its rows between these two calls.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

    static ColumnID columnAt(int column) { return Columns::all()[static_cast<size_t>(column)]; }
    static int columnOf(ColumnID column) { return static_cast<int>(column); }
    static QString title(ColumnID column);
    static int defaultWidth(ColumnID column);
    static int minimumWidth(ColumnID column);
    static bool visibleByDefault(ColumnID column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    const QList<PanelRow>* rows;
};
