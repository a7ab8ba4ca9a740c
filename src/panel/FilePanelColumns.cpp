// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's columns (visibility, order, widths, sorting) and its menus.
#include "panel/FilePanelView.h"
#include "panel/PanelTableModel.h"
#include "panel/PanelTableView.h"

#include "core/Localization.h"
#include "core/Preferences.h"

#include <QHeaderView>
#include <QMenu>

// Lays out the table's columns and fills the menus opened from its header and rows. Three layers
// build the layout: built-in defaults, the header state stored under panelKey, then the stored
// list of hidden columns, which has the last word on visibility. User changes flow back through
// saveColumnState() and saveHiddenColumns(), while buildingColumns holds back the first of them
// during changes made by code. The submenus are created once in setupMenus() and refilled when
// they open, so their check marks follow the current state. setupColumns() connects the header's
// signals, so a second call on the same table would connect them twice.
void FilePanelView::setupColumns()
{
    buildingColumns = true;
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(true);
    // A floor for all sections; the higher minimum of a single column is enforced by the
    // sectionResized handler below.
    header->setMinimumSectionSize(50);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (ColumnID column : Columns::all()) {
        const int section = PanelTableModel::columnOf(column);
        header->resizeSection(section, PanelTableModel::defaultWidth(column));
        header->setSectionHidden(section, !PanelTableModel::visibleByDefault(column));
    }
    // Section -1 means no sort column, so the check further down can tell whether the restored
    // state brought one.
    header->setSortIndicator(-1, Qt::AscendingOrder);

    // The user's order, widths and sort column over the defaults.
    const QByteArray state = Preferences::panelColumnState(panelKey);
    // With nothing stored the defaults set above stay in force.
    if (!state.isEmpty())
        header->restoreState(state);

    // No value means no list was ever stored, and the visibility set so far stands; an empty list
    // shows all columns. This must follow restoreState(), because the header state carries
    // visibility too and would override the list.
    if (const std::optional<QStringList> hidden = Preferences::panelHiddenColumns(panelKey))
        for (ColumnID column : Columns::all())
            header->setSectionHidden(PanelTableModel::columnOf(column),
                                     column != ColumnID::name && hidden->contains(Columns::rawValue(column)));
    header->setSectionHidden(PanelTableModel::columnOf(ColumnID::name), false);

    const int sortSection = header->sortIndicatorSection();
    // A stored index may not fit the present model: with 5 columns, 4 is kept, while 5 or -1 falls
    // back to the name, ascending.
    if (sortSection < 0 || sortSection >= model->columnCount())
        header->setSortIndicator(PanelTableModel::columnOf(ColumnID::name), Qt::AscendingOrder);
    // Enabling sorting sorts at once by the current indicator, so the indicator has to be settled
    // first.
    table->setSortingEnabled(true);

    // Connected only after the layout is restored. The inner resizeSection() emits this signal
    // again: with a minimum of 80, a drag to 60 sets 80, the nested call finds 80 acceptable and
    // saves it, and the outer call returns without a second save. Hidden sections and size 0 are
    // not corrected, or hiding a column would be taken for a drag that is too narrow.
    connect(header, &QHeaderView::sectionResized, this, [this, header](int section, int, int size) {
        const int minimum = PanelTableModel::minimumWidth(PanelTableModel::columnAt(section));
        if (!header->isSectionHidden(section) && size > 0 && size < minimum) {
            header->resizeSection(section, minimum);
            return;
        }
        saveColumnState();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] { saveColumnState(); });
    buildingColumns = false;
}

void FilePanelView::saveColumnState()
{
    // Code that changes several sections sets the flag, so half-finished layouts do not replace
    // the stored one.
    if (buildingColumns)
        return;
    Preferences::setPanelColumnState(panelKey, table->horizontalHeader()->saveState());
}

bool FilePanelView::isColumnHidden(ColumnID column) const
{
    return table->horizontalHeader()->isSectionHidden(PanelTableModel::columnOf(column));
}

void FilePanelView::toggleColumn(ColumnID column)
{
    // The name column cannot be hidden; the menu disables its entry as well, but this check also
    // covers calls from elsewhere.
    if (column == ColumnID::name)
        return;
    QHeaderView* header = table->horizontalHeader();
    const int section = PanelTableModel::columnOf(column);
    header->setSectionHidden(section, !header->isSectionHidden(section));
    // A column may return with a width below its minimum. With a minimum of 60 and a default of
    // 90, a width of 40 becomes 90, while 70 is kept.
    if (!header->isSectionHidden(section) &&
        header->sectionSize(section) < PanelTableModel::minimumWidth(column))
        header->resizeSection(section, PanelTableModel::defaultWidth(column));
    // Both records are written, since setupColumns() lets the hidden list override the header
    // state: an old list would undo the change at the next start.
    saveHiddenColumns();
    saveColumnState();
}

void FilePanelView::saveHiddenColumns()
{
    const QHeaderView* header = table->horizontalHeader();
    QStringList hidden;
    // Walks the columns in display order and translates each position to its model section. The
    // list holds raw column values, not positions, so moving columns does not affect its meaning.
    // The buildingColumns flag is not consulted here.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (header->isSectionHidden(section))
            hidden.append(Columns::rawValue(PanelTableModel::columnAt(section)));
    }
    Preferences::setPanelHiddenColumns(panelKey, hidden);
}

void FilePanelView::resetColumns()
{
    QHeaderView* header = table->horizontalHeader();
    // The moves and resizes below emit the signals connected in setupColumns(); the flag turns
    // many saves into a single one at the end. The sort column is left as it is.
    buildingColumns = true;
    for (ColumnID column : Columns::all()) {
        const int section = PanelTableModel::columnOf(column);
        // moveSection() takes display positions, and a move shifts the neighbours, so the position
        // is read afresh each time. Sections shown as 2, 0, 1 become 0, 2, 1 once 0 is placed, and
        // 0, 1, 2 once 1 is placed.
        const int visual = header->visualIndex(section);
        if (visual != section)
            header->moveSection(visual, section);
    }
    for (ColumnID column : Columns::all()) {
        const int section = PanelTableModel::columnOf(column);
        header->setSectionHidden(section, !PanelTableModel::visibleByDefault(column));
        header->resizeSection(section, PanelTableModel::defaultWidth(column));
    }
    // Has to be cleared before saving, or saveColumnState() would return without writing anything.
    buildingColumns = false;
    saveHiddenColumns();
    saveColumnState();
}

// ---- Menus -----------------------------------------------------------------------------------

void FilePanelView::setupMenus()
{
    columnMenu = new QMenu(L(u"Sloupce"), this);
    connect(columnMenu, &QMenu::aboutToShow, this, &FilePanelView::buildColumnsMenu);
    groupingMenu = new QMenu(L(u"Seskupit"), this);
    connect(groupingMenu, &QMenu::aboutToShow, this, &FilePanelView::buildGroupMenu);
    tagMenu = new QMenu(L(u"Značky"), this);
    connect(tagMenu, &QMenu::aboutToShow, this, &FilePanelView::buildTagsMenu);

    headerContextMenu = new QMenu(this);
    headerContextMenu->addMenu(columnMenu);
    headerContextMenu->addSeparator();
    headerContextMenu->addAction(L(u"Obnovit výchozí sloupce"), this, &FilePanelView::resetColumns);
    QHeaderView* header = table->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in header coordinates, while popup() expects screen coordinates.
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& pos) { headerContextMenu->popup(header->mapToGlobal(pos)); });

    rowContextMenu = new QMenu(this);
    auto add = [this](const QString& title, Command command, void (FilePanelView::*slot)()) {
        QAction* action = rowContextMenu->addAction(title, this, slot);
        // validateAction() reads the command back from this number whenever the menu opens.
        action->setData(static_cast<int>(command));
    };
    add(L(u"Otevřít"), Command::openSelected, &FilePanelView::openSelected);
    add(L(u"Rychlý náhled"), Command::quickLook, &FilePanelView::quickLook);
    add(L(u"Zobrazit ve správci souborů"), Command::revealInFinder, &FilePanelView::revealInFinder);
    rowContextMenu->addSeparator();
    add(L(u"Přejmenovat"), Command::renameSelected, &FilePanelView::renameSelected);
    add(L(u"Přesunout do koše"), Command::moveSelectedToTrash, &FilePanelView::moveSelectedToTrash);
    rowContextMenu->addSeparator();
    QAction* groupBy = rowContextMenu->addMenu(groupingMenu);
    groupBy->setText(L(u"Seskupit"));
    // The submenu's own entry carries a command too, so the whole submenu can be disabled like a
    // plain item.
    groupBy->setData(static_cast<int>(Command::groupBy));
    QAction* tags = rowContextMenu->addMenu(tagMenu);
    tags->setText(L(u"Značky"));
    tags->setData(static_cast<int>(Command::tags));
    rowContextMenu->addSeparator();
    add(L(u"Kopírovat do druhého panelu"), Command::copyToOtherPanel, &FilePanelView::copyToOtherPanel);
    add(L(u"Přesunout do druhého panelu"), Command::moveToOtherPanel, &FilePanelView::moveToOtherPanel);
    add(L(u"Sdílet…"), Command::shareSelected, &FilePanelView::shareSelected);
    rowContextMenu->addSeparator();
    add(L(u"Kopírovat cestu"), Command::copyPath, &FilePanelView::copyPath);
    rowContextMenu->addSeparator();
    add(L(u"Nová složka"), Command::newFolder, &FilePanelView::newFolder);
    add(L(u"Obnovit"), Command::refresh, &FilePanelView::refresh);
    connect(rowContextMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* action : rowContextMenu->actions())
            if (!action->isSeparator())
                action->setEnabled(validateAction(action));
    });
}

void FilePanelView::buildColumnsMenu()
{
    // clear() deletes the actions the menu owns, and their connections with them, so reopening
    // does not pile up entries.
    columnMenu->clear();
    for (ColumnID column : Columns::all()) {
        QAction* action = columnMenu->addAction(PanelTableModel::title(column));
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(column));
        action->setEnabled(column != ColumnID::name);
        action->setData(Columns::rawValue(column));
        connect(action, &QAction::triggered, this, [this, column] { toggleColumn(column); });
    }
}

void FilePanelView::buildGroupMenu()
{
    groupingMenu->clear();
    for (Grouping mode : Groupings::all()) {
        QAction* action = groupingMenu->addAction(Groupings::title(mode));
        action->setCheckable(true);
        action->setChecked(mode == groupingMode);
        // In the computer view the modes stay visible with the current one checked, but cannot be
        // chosen.
        action->setEnabled(!computerView);
        action->setData(Groupings::rawValue(mode));
        connect(action, &QAction::triggered, this, [this, mode] { setGrouping(mode); });
        if (mode == Grouping::none)
            groupingMenu->addSeparator();
    }
}

bool FilePanelView::validateAction(QAction* action) const
{
    // A busy panel disables all entries, even those without a command.
    if (busyLevel > 0)
        return false;
    bool ok = false;
    const auto command = static_cast<Command>(action->data().toInt(&ok));
    // Data that is not a number names no command, so such an action stays enabled.
    if (!ok)
        return true;
    if (!commandIsAvailable(command))
        return false;
    const int selected = selectedRowCount();
    // The view is judged before the selection: renaming in the computer view is refused even with
    // exactly one row selected.
    switch (command) {
    case Command::moveSelectedToTrash:
    case Command::renameSelected:
    case Command::newFolder:
        if (computerView)
            return false;
        break;
    default:
        break;
    }
    switch (command) {
    case Command::quickLook:
        return selected > 0;
    case Command::openSelected:
    case Command::moveSelectedToTrash:
        return selected > 0;
    case Command::renameSelected:
        return selected == 1;
    case Command::copyToOtherPanel:
    case Command::moveToOtherPanel: {
        FilePanelDelegate* d = delegate();
        FilePanelView* other = d ? d->otherPanel(const_cast<FilePanelView*>(this)) : nullptr;
        // Needs a selection and neither panel in the computer view. One side may be a server, so
        // local to server and server to local both pass, but server to server does not. The
        // const_cast is there because otherPanel() takes a non-const panel.
        return d && selected > 0 && !computerView && !(other && other->isComputerView()) &&
               !(isRemote() && other && other->isRemote());
    }
    case Command::shareSelected:
        return selected > 0 && !computerView && !isRemote();
    case Command::revealInFinder:
        return !isRemote();
    default:
        return true;
    }
}
