// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"
#include "panel/Grouping.h"
#include "panel/PanelItems.h"
#include "panel/PanelRow.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QSet>

class QItemSelectionModel;

/// A panel's rows as a table of one column per ColumnID. It owns the listed items (sorted),
/// the rows built from them (group headers and items), the grouping with its expanded
/// groups, the sort column and the selection, which it keeps by names across every rebuild.
/// Views learn of changes through the model's signals; the model knows no widget.
///
/// Icons and last-opened dates are asked for only by painted cells, so only shown rows
/// compute them. Group header rows are not selectable.
class PanelModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit PanelModel(QObject* parent = nullptr);

    static ColumnID columnAt(int column) { return Columns::all()[static_cast<size_t>(column)]; }
    static int columnOf(ColumnID column) { return static_cast<int>(column); }
    /// The font of a column's cells.
    static QFont cellFont(ColumnID column);

    // ---- Content -------------------------------------------------------------------------------
    /// What the model needs to know of the place a listing comes from.
    struct Traits
    {
        bool groupable = true; ///< its rows can be grouped (Capabilities::groups)
        bool ownIcons = false; ///< its items carry icons of their own (Listing::ownIcons)
    };
    /// A fresh listing, its items sorted and its rows built as `arrangement` says (done again
    /// here if the model's arrangement is another by now): exactly the rows named in
    /// `selecting` selected. A new location collapses every group.
    void setListing(PanelItems items, QList<PanelRow> rows, const RowArrangement& arrangement, Traits traits,
                    bool newLocation, const QSet<QString>& selecting);
    /// How the rows are made now.
    RowArrangement arrangement() const;
    /// The listed entries in their sorted order.
    const QList<FileItemPtr>& items() const { return sorted.items(); }
    /// The displayed rows: group headers and items.
    const QList<PanelRow>& rows() const { return panelRows; }
    /// The row, or null for an index outside rows.
    const PanelRow* row(int index) const;
    /// The item of an item row; null for a header row or an index outside rows.
    FileItemPtr fileItem(int index) const;
    /// Whether the rows of the listing shown can be grouped.
    bool isGroupable() const { return listed.groupable; }

    // ---- Sorting and grouping ------------------------------------------------------------------
    /// Sorts by a column (the table's header calls it), keeping the selection by names.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    ColumnID sortColumn() const { return sortBy; }
    Qt::SortOrder sortOrder() const { return order; }
    Grouping grouping() const { return groupingMode; }
    /// The grouping change: collapses every group (also when the mode is the one in force),
    /// keeping the selection by names.
    void setGrouping(Grouping mode);
    /// Takes a stored mode at creation: no grouping change (nothing collapses).
    void restoreGrouping(Grouping mode) { groupingMode = mode; }
    const QSet<QString>& expandedGroups() const { return expanded; }
    /// Expands or collapses the group of a header row without sorting again; selected items of
    /// a group that collapses are no longer selected.
    void toggleGroup(int row);

    // ---- Selection -----------------------------------------------------------------------------
    /// The selection the table shows; owned by the model.
    QItemSelectionModel* selectionModel() const { return selection; }
    /// Selected item rows, ascending; header rows (select all takes them) do not count.
    QList<int> selectedRows() const;
    /// Items of the selected rows, in row order.
    QList<FileItemPtr> selectedItems() const;
    QSet<QString> selectedNames() const;
    /// Item rows whose name is in `names` (exact), ascending.
    QList<int> rowIndexes(const QSet<QString>& names) const;
    /// Replaces the selection; the first row becomes the current one.
    void selectRows(const QList<int>& rows);
    /// The row of the keyboard cursor (-1 when there is none).
    int currentRow() const;
    /// Moves the cursor to a row; an item row becomes the selection, a group header (which
    /// cannot be selected) leaves nothing selected.
    void setCurrentRow(int row);
    /// The group header a row belongs to (the row itself for a header); -1 without grouping.
    int headerOf(int row) const;

    // ---- QAbstractTableModel ------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    /// After every change of the selection: the user's, and every rebuild's, also when a
    /// rebuild left rows out that were selected.
    void selectionChanged();

private:
    /// Rebuilds the rows (sorting first when asked) and selects `names` again; returns the
    /// rows it replaced.
    QList<PanelRow> rebuild(bool sortFirst, const QSet<QString>& names, bool keepCursor = true);
    /// Shows `rows` and selects `names` in them; returns the rows it replaced. The cursor
    /// stays on its row when that row is still shown (`keepCursor`) and is selected or nothing
    /// is; a panel with rows and no cursor gets the first row as its current, selected row.
    QList<PanelRow> install(QList<PanelRow> rows, const QSet<QString>& names, bool keepCursor = true);
    /// Lets go of a listing no longer shown and of its rows; `painted` are its items whose
    /// icon was computed.
    void release(PanelItems items, QList<PanelRow> rows, const QSet<const FileItem*>& painted, bool ownIcons);
    void sortItems();

    PanelItems sorted;
    QList<PanelRow> panelRows;
    QSet<QString> expanded;
    Grouping groupingMode = Grouping::none;
    ColumnID sortBy = ColumnID::name;
    Qt::SortOrder order = Qt::AscendingOrder;
    Traits listed;
    bool rebuilding = false;
    QItemSelectionModel* selection = nullptr;
    // Items of the listing whose icon a painted cell asked for.
    mutable QSet<const FileItem*> withIcon;
};
