// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelTableModel.h"

#include "core/Localization.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>

namespace {

// Presents a list of PanelRow held elsewhere as a Qt table with one column per ColumnID. The model
// keeps only a pointer to the list, so counts and cells reflect its current content, and changes
// to it have to be announced through the model's signals for views to follow. Group headers are
// split off before item cells are answered from the FileItem and the font and colour helpers.
// Titles, widths and default visibility come from one static table, and sorting is handed to a
// callback.
struct ColumnSpec
{
    const char16_t* title;
    int width;
    int minimum;
    bool visible;
};

// Indexed by the numeric value of ColumnID without a bounds check, so the entries must keep the
// enum's order and a new column needs one at its place. Value 1, for example, gives a width of 80
// and a minimum of 50.
const ColumnSpec specs[] = {
    {u"Název", 260, 120, true}, {u"Velikost", 80, 50, true},   {u"Datum změny", 130, 50, true},
    {u"Práva", 90, 50, true},   {u"Značky", 120, 50, true},    {u"Datum vytvoření", 130, 50, false},
    {u"Druh", 120, 50, false},  {u"Otevřeno", 130, 50, false},
};

const ColumnSpec& columnSpec(ColumnID column)
{
    return specs[static_cast<int>(column)];
}

QFont cellFont(ColumnID column)
{
    // A fixed-pitch font lines the permission characters up from row to row.
    if (column == ColumnID::permissions) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(11);
        return font;
    }
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return font;
}

// Secondary text: the text colour, faded, so it follows light and dark palettes.
QColor secondaryText()
{
    QColor color = QApplication::palette().color(QPalette::Text);
    color.setAlphaF(0.62f);
    return color;
}

} // namespace

// The list is dereferenced without a null check and must outlive the model.
PanelTableModel::PanelTableModel(const QList<PanelRow>* rows, QObject* parent)
    : QAbstractTableModel(parent), rows(rows)
{
}

QString PanelTableModel::title(ColumnID column)
{
    return L(columnSpec(column).title);
}
int PanelTableModel::defaultWidth(ColumnID column)
{
    return columnSpec(column).width;
}
int PanelTableModel::minimumWidth(ColumnID column)
{
    return columnSpec(column).minimum;
}
bool PanelTableModel::visibleByDefault(ColumnID column)
{
    return columnSpec(column).visible;
}

int PanelTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children; a count for a valid parent would make the table look like a tree.
    return parent.isValid() ? 0 : static_cast<int>(rows->size());
}

int PanelTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Columns::all().size());
}

QVariant PanelTableModel::data(const QModelIndex& index, int role) const
{
    // An index made before the list shrank can still be valid, so its row is checked against the
    // current size.
    if (!index.isValid() || index.row() >= rows->size())
        return {};
    const PanelRow& row = (*rows)[index.row()];
    // Answered for headers and items alike. The pointer leads into the list's own storage, so it
    // must not be kept across a change of the list.
    if (role == RowRole)
        return QVariant::fromValue(static_cast<const void*>(&row));
    const ColumnID column = columnAt(index.column());
    // A header's item is null, so this branch has to return before the dereference below.
    if (row.isGroup()) {
        // The delegate paints the header across the row; the text is there for accessibility.
        if (role == Qt::DisplayRole && index.column() == 0)
            return row.title;
        return {};
    }
    const FileItem& item = *row.item;
    switch (role) {
    case Qt::DisplayRole:
        // The tags cell is painted as coloured dots by the delegate.
        return column == ColumnID::tags ? QVariant() : QVariant(item.text(column));
    // Gives the tags as text too, which the display role withholds.
    case Qt::AccessibleTextRole:
        return item.text(column);
    case Qt::DecorationRole:
        if (column == ColumnID::name)
            return item.icon();
        return {};
    case Qt::ToolTipRole:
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
        if (column == ColumnID::name)
            return QApplication::palette().color(QPalette::Text);
        return secondaryText();
    default:
        return {};
    }
}

QVariant PanelTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Keeps columnAt to sections from 0 to columnCount() - 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColumnID column = columnAt(section);
    switch (role) {
    case Qt::DisplayRole:
        return title(column);
    case Qt::TextAlignmentRole:
        // Matches the cells' alignment in data(), so the title stands over its values.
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

Qt::ItemFlags PanelTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rows->size())
        return Qt::NoItemFlags;
    // Enabled but not selectable, so a header stays out of the user's selection.
    if ((*rows)[index.row()].isGroup())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void PanelTableModel::sort(int, Qt::SortOrder)
{
    // Column and order are not passed on, so the callback has to get them elsewhere; with no
    // callback set, a sort request does nothing.
    if (onSort)
        onSort();
}
