// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelModel.h"

#include "core/ServerName.h"
#include "panel/PanelColumns.h"
#include "platform/BackgroundPool.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QPalette>
#include <QThreadPool>

#include <optional>
#include <utility>

QFont PanelModel::cellFont(ColumnID column)
{
    if (column == ColumnID::permissions) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(11);
        return font;
    }
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return font;
}

namespace {

// Secondary text: the text colour, faded, so it follows light and dark palettes.
QColor secondaryText()
{
    QColor color = QApplication::palette().color(QPalette::Text);
    color.setAlphaF(0.62f);
    return color;
}

} // namespace

PanelModel::PanelModel(QObject* parent)
    : QAbstractTableModel(parent), selection(new QItemSelectionModel(this, this))
{
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!rebuilding)
            Q_EMIT selectionChanged();
    });
}

// ---- Content ---------------------------------------------------------------------------------

void PanelModel::setListing(PanelItems items, QList<PanelRow> rows, const RowArrangement& builtWith,
                            Traits traits, bool newLocation, const QSet<QString>& selecting)
{
    if (newLocation)
        expanded.clear();
    const Traits was = std::exchange(listed, traits);
    PanelItems previous = std::exchange(sorted, std::move(items));
    // Taken before the new rows are shown: any cell asked for from here on is a new item's.
    QSet<const FileItem*> painted = std::exchange(withIcon, {});
    // The user may have sorted or grouped while the listing ran.
    const RowArrangement now = arrangement();
    QList<PanelRow> previousRows =
        builtWith == now ? install(std::move(rows), selecting, !newLocation)
                         : rebuild(builtWith.column != now.column || builtWith.ascending != now.ascending,
                                   selecting, !newLocation);
    release(std::move(previous), std::move(previousRows), painted, was.ownIcons);
}

void PanelModel::release(PanelItems items, QList<PanelRow> rows, const QSet<const FileItem*>& painted,
                         bool ownIcons)
{
    // Items with icons of their own (the computer view's) stay on the GUI thread, as do
    // listings small enough to free in no time.
    if (ownIcons || items.size() < 2000)
        return;
    // Freeing 100 000 items holds a thread for a tenth of a second: a background one does it.
    // A QIcon may only be destroyed on the GUI thread, and icons are computed only for painted
    // rows, so those few are dropped here first. Nothing paints these items again (this model
    // let go of them), so no icon comes back before the items are freed, whichever holder of
    // an item (a job, the selection of a command) lets go of it last.
    for (const FileItem* item : painted)
        item->forgetIcon();
    BackgroundPool::instance()->start([items = std::move(items), rows = std::move(rows)]() mutable {
        rows = {};
        items = {};
    });
}

RowArrangement PanelModel::arrangement() const
{
    return RowArrangement{sortBy, order == Qt::AscendingOrder, groupingMode, expanded};
}

const PanelRow* PanelModel::row(int index) const
{
    return index >= 0 && index < panelRows.size() ? &panelRows[index] : nullptr;
}

FileItemPtr PanelModel::fileItem(int index) const
{
    const PanelRow* r = row(index);
    return r ? r->item : nullptr;
}

QList<PanelRow> PanelModel::rebuild(bool sortFirst, const QSet<QString>& names, bool keepCursor)
{
    if (sortFirst)
        sortItems();
    return install(sorted.buildRows(groupingMode, !listed.groupable, expanded, QDateTime::currentDateTime()),
                   names, keepCursor);
}

namespace {

// What identifies a row across rebuilds: an item's name, or a header's title.
struct RowKey
{
    bool group = false;
    QString text;
};

std::optional<RowKey> keyOf(const PanelRow* row)
{
    if (!row)
        return std::nullopt;
    return row->isGroup() ? RowKey{true, row->title} : RowKey{false, row->item->name};
}

} // namespace

QList<PanelRow> PanelModel::install(QList<PanelRow> rows, const QSet<QString>& names, bool keepCursor)
{
    const std::optional<RowKey> cursor = keepCursor ? keyOf(row(currentRow())) : std::nullopt;
    // A reset drops the selection without telling anyone; the one signal at the end does.
    rebuilding = true;
    beginResetModel();
    panelRows.swap(rows);
    endResetModel();
    const QList<int> selected = rowIndexes(names);
    selectRows(selected);
    if (cursor) {
        for (int r = 0; r < panelRows.size(); ++r) {
            const PanelRow& each = panelRows[r];
            const bool same = cursor->group ? each.isGroup() && each.title == cursor->text
                                            : !each.isGroup() && each.item->name == cursor->text;
            if (same && (cursor->group || selected.isEmpty() || selected.contains(r))) {
                selection->setCurrentIndex(index(r, 0), QItemSelectionModel::NoUpdate);
                break;
            }
        }
    }
    // Two-pane keys act on the row under the cursor at once: there always is one.
    if (!selection->currentIndex().isValid() && !panelRows.isEmpty())
        setCurrentRow(0);
    rebuilding = false;
    Q_EMIT selectionChanged();
    return rows;
}

void PanelModel::sortItems()
{
    sorted.sort(sortBy, order == Qt::AscendingOrder);
}

// ---- Sorting and grouping ------------------------------------------------------------------------

void PanelModel::sort(int column, Qt::SortOrder sortOrder)
{
    sortBy = column >= 0 && column < columnCount() ? columnAt(column) : ColumnID::name;
    order = sortOrder;
    rebuild(true, selectedNames());
}

void PanelModel::setGrouping(Grouping mode)
{
    groupingMode = mode;
    expanded.clear();
    rebuild(true, selectedNames());
}

void PanelModel::toggleGroup(int index)
{
    const PanelRow* header = row(index);
    if (!header || !header->isGroup())
        return;
    const QString title = header->title;
    const QSet<QString> names = selectedNames();
    if (expanded.contains(title))
        expanded.remove(title);
    else
        expanded.insert(title);
    rebuild(false, names);
}

// ---- Selection -----------------------------------------------------------------------------------

QList<int> PanelModel::selectedRows() const
{
    std::vector<char> marked(panelRows.size(), 0);
    for (const QItemSelectionRange& range : selection->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (r >= 0 && r < panelRows.size() && !panelRows[r].isGroup())
                marked[r] = 1;
    QList<int> list;
    for (int r = 0; r < static_cast<int>(marked.size()); ++r)
        if (marked[r])
            list.append(r);
    return list;
}

QList<FileItemPtr> PanelModel::selectedItems() const
{
    QList<FileItemPtr> list;
    for (int r : selectedRows())
        list.append(panelRows[r].item);
    return list;
}

QSet<QString> PanelModel::selectedNames() const
{
    QSet<QString> names;
    for (int r : selectedRows())
        names.insert(panelRows[r].item->name);
    return names;
}

QList<int> PanelModel::rowIndexes(const QSet<QString>& names) const
{
    QList<int> indexes;
    if (names.isEmpty())
        return indexes;
    for (int r = 0; r < panelRows.size(); ++r)
        if (const FileItemPtr& item = panelRows[r].item; item && names.contains(item->name))
            indexes.append(r);
    return indexes;
}

int PanelModel::currentRow() const
{
    const QModelIndex current = selection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void PanelModel::setCurrentRow(int r)
{
    const PanelRow* target = row(r);
    if (!target)
        return;
    if (target->isGroup()) {
        selection->clearSelection();
        selection->setCurrentIndex(index(r, 0), QItemSelectionModel::NoUpdate);
    } else {
        selectRows({r});
    }
}

int PanelModel::headerOf(int r) const
{
    for (int each = std::min(r, int(panelRows.size()) - 1); each >= 0; --each)
        if (panelRows[each].isGroup())
            return each;
    return -1;
}

void PanelModel::selectRows(const QList<int>& list)
{
    QItemSelection ranges;
    const int lastColumn = columnCount() - 1;
    for (int i = 0; i < list.size();) {
        int j = i;
        while (j + 1 < list.size() && list[j + 1] == list[j] + 1)
            ++j;
        ranges.select(index(list[i], 0), index(list[j], lastColumn));
        i = j + 1;
    }
    selection->select(ranges, QItemSelectionModel::ClearAndSelect);
    if (!list.isEmpty())
        selection->setCurrentIndex(index(list.first(), 0), QItemSelectionModel::NoUpdate);
}

// ---- QAbstractTableModel ---------------------------------------------------------------------------

int PanelModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(panelRows.size());
}

int PanelModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Columns::all().size());
}

QVariant PanelModel::data(const QModelIndex& index, int role) const
{
    const PanelRow* r = index.isValid() ? row(index.row()) : nullptr;
    if (!r)
        return {};
    const ColumnID column = columnAt(index.column());
    if (r->isGroup()) {
        // The delegate paints the header across the row; the text is there for accessibility.
        if (role == Qt::DisplayRole && index.column() == 0)
            return r->title;
        return {};
    }
    const FileItem& item = *r->item;
    switch (role) {
    case Qt::DisplayRole:
        // The tags cell is painted as coloured dots by the delegate.
        return column == ColumnID::tags ? QVariant() : QVariant(item.text(column));
    case Qt::AccessibleTextRole:
        return item.text(column);
    case Qt::DecorationRole:
        if (column == ColumnID::name) {
            withIcon.insert(&item);
            return item.icon();
        }
        return {};
    case Qt::ToolTipRole:
        // A server's entry no command acts on ("../x"): said why.
        if (const std::optional<Error> refused = ServerName::refusal(item))
            return refused->message;
        if (column == ColumnID::name)
            return item.remotePath ? *item.remotePath : item.path();
        if (column == ColumnID::tags && !item.tags.isEmpty())
            return item.text(ColumnID::tags);
        return {};
    case Qt::TextAlignmentRole:
        if (column == ColumnID::size)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        return cellFont(column);
    case Qt::ForegroundRole:
        if (ServerName::refusal(item))
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        if (column == ColumnID::name)
            return QApplication::palette().color(QPalette::Text);
        return secondaryText();
    default:
        return {};
    }
}

QVariant PanelModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColumnID column = columnAt(section);
    switch (role) {
    case Qt::DisplayRole:
        return PanelColumns::title(column);
    case Qt::TextAlignmentRole:
        if (column == ColumnID::size)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::InitialSortOrderRole:
        // A click on another column sorts ascending; a second click reverses.
        return static_cast<int>(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags PanelModel::flags(const QModelIndex& index) const
{
    const PanelRow* r = index.isValid() ? row(index.row()) : nullptr;
    if (!r)
        return Qt::NoItemFlags;
    if (r->isGroup())
        return Qt::ItemIsEnabled;
    // Names are edited only when the panel opens a rename; the table has no edit triggers.
    const Qt::ItemFlags editable =
        columnAt(index.column()) == ColumnID::name ? Qt::ItemIsEditable : Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | editable;
}
