// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelMenus.h"

#include "core/Hotlist.h"
#include "core/Localization.h"
#include "panel/Command.h"
#include "panel/FilePanelView.h"
#include "panel/PanelColumns.h"
#include "panel/PanelTableView.h"
#include "platform/Volumes.h"
#include "widgets/MenuText.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <algorithm>

namespace {

// The keys of the row menu's commands, as the main menu shows them.
QList<QKeySequence> rowMenuKeys(Command command)
{
    // A command without a case gets an empty list, which buildRowMenu takes as no keys to show;
    // shareSelected is one.
    switch (command) {
    case Command::openSelected:
        return {QKeySequence(Qt::Key_Return)};
    case Command::quickLook:
        return {QKeySequence(Qt::Key_Space)};
    case Command::revealInFinder:
        return {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)};
    case Command::renameSelected:
        return {QKeySequence(Qt::Key_F2)};
    case Command::moveSelectedToTrash:
        return {QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_Delete)};
    case Command::copyToOtherPanel:
        return {QKeySequence(Qt::Key_F5)};
    case Command::moveToOtherPanel:
        return {QKeySequence(Qt::Key_F6)};
    case Command::copyPath:
        return {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)};
    case Command::newFolder:
        return {QKeySequence(Qt::Key_F7)};
    case Command::refresh:
        return {QKeySequence(Qt::CTRL | Qt::Key_R)};
    default:
        return {};
    }
}

// How many of the target items carry a tag: none, all or only some. buildTags also stores the
// value as an int in each action's "tagState" property, so reordering the enumerators changes
// those numbers.
enum class TagState
{
    off,
    on,
    mixed,
};

// The dot in the tag's colour; a mixed state has a dash across it, as a check box shows one.
QIcon tagIcon(const FinderTag& tag, TagState state)
{
    QImage image = FinderTag::dotImage(tag.color(), 2.0);
    if (state == TagState::mixed) {
        // The painter lives only inside this block, so it has finished with the image before the
        // pixmap is made from it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // A tag without a colour gets a gray dash instead of a white one. The round caps add half
        // the pen width at each end, so the dash from 3.5 to 8.5 covers 2.7 to 9.3.
        painter.setPen(
            QPen(tag.color() ? QColor(Qt::white) : QColor(Qt::gray), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

// The three submenus are made first because the header menu and buildRowMenu insert them. The
// panel's table view must already exist, as its header is hooked up here. The panel is the parent
// of this object and of the menus, so they are destroyed with it.
PanelMenus::PanelMenus(FilePanelView* panel) : QObject(panel), panel(panel)
{
    columns = new QMenu(L(u"Sloupce"), panel);
    connect(columns, &QMenu::aboutToShow, this, &PanelMenus::buildColumns);
    grouping = new QMenu(L(u"Seskupit"), panel);
    connect(grouping, &QMenu::aboutToShow, this, &PanelMenus::buildGrouping);
    tags = new QMenu(L(u"Značky"), panel);
    connect(tags, &QMenu::aboutToShow, this, &PanelMenus::buildTags);

    header = new QMenu(panel);
    header->addMenu(columns);
    header->addSeparator();
    QAction* reset = header->addAction(Commands::title(Command::resetColumns));
    // Inside the constructor the parameter hides the member of the same name; this-> reaches the
    // member, which outlives the call.
    connect(reset, &QAction::triggered, this, [this] { this->panel->perform(Command::resetColumns); });
    QHeaderView* tableHeader = panel->tableView()->horizontalHeader();
    // Only under this policy does the header emit customContextMenuRequested; without it the menu
    // would not open.
    tableHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableHeader, &QWidget::customContextMenuRequested, this,
            [this, tableHeader](const QPoint& pos) { header->popup(tableHeader->mapToGlobal(pos)); });

    // The order matters: buildRowMenu creates the menu that addVolumeItems appends to, and
    // mnemonics are assigned once all the entries are there, so Unmount and Eject get theirs along
    // with the commands.
    buildRowMenu();
    addVolumeItems();
    MenuText::assignMnemonics(row->actions());
}

void PanelMenus::buildRowMenu()
{
    row = new QMenu(panel);
    // std::nullopt marks a separator; the two submenus are placed where they stand.
    const std::optional<Command> entries[] = {
        Command::openSelected,
        Command::quickLook,
        Command::revealInFinder,
        std::nullopt,
        Command::renameSelected,
        Command::moveSelectedToTrash,
        std::nullopt,
        Command::setGrouping,
        Command::toggleTag,
        std::nullopt,
        Command::copyToOtherPanel,
        Command::moveToOtherPanel,
        Command::shareSelected,
        std::nullopt,
        Command::copyPath,
        std::nullopt,
        Command::newFolder,
        Command::refresh,
    };
    for (const std::optional<Command>& command : entries) {
        if (!command) {
            row->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        // The two submenu entries get no triggered handler: the items inside them call perform()
        // with a grouping or a tag name as argument. They still carry their command below, so the
        // whole submenu is enabled or disabled by it.
        if (*command == Command::setGrouping) {
            action = row->addMenu(grouping);
        } else if (*command == Command::toggleTag) {
            action = row->addMenu(tags);
        } else {
            action = row->addAction(Commands::title(*command));
            // The command is copied into the handler, because the reference points into a local
            // array that is gone when the menu is used.
            connect(action, &QAction::triggered, this, [this, c = *command] { panel->perform(c); });
            // Shown for the user to learn, as the main menu shows them; the table's keys and
            // the main menu's shortcuts carry them out.
            if (const QList<QKeySequence> keys = rowMenuKeys(*command); !keys.isEmpty())
                MenuText::showKeys(action, keys);
        }
        action->setObjectName(Commands::name(*command));
        // The aboutToShow handler below reads the command back from here to decide whether the
        // entry is enabled.
        action->setData(QVariant::fromValue(static_cast<int>(*command)));
    }
    connect(row, &QMenu::aboutToShow, this, [this] {
        const PanelState now = panel->state();
        // Unmount and Eject carry no command, so toInt() gives 0 and they are judged here as the
        // command with that value. The handler connected later in addVolumeItems sets them again;
        // slots run in the order they were connected, so it must stay second.
        for (QAction* action : row->actions())
            if (!action->isSeparator())
                action->setEnabled(Commands::isEnabled(static_cast<Command>(action->data().toInt()), now));
    });
}

void PanelMenus::addVolumeItems()
{
    QAction* separator = row->addSeparator();
    QAction* unmount = row->addAction(L(u"Odpojit"));
    unmount->setObjectName(QStringLiteral("unmountVolume"));
    connect(unmount, &QAction::triggered, this, [this] { panel->unmountSelected(false); });
    QAction* eject = row->addAction(L(u"Vysunout"));
    eject->setObjectName(QStringLiteral("ejectVolume"));
    connect(eject, &QAction::triggered, this, [this] { panel->unmountSelected(true); });
    // Shown for a volume's row, else for the volume the panel shows, named then; decided
    // after the command entries are.
    connect(row, &QMenu::aboutToShow, this, [this, separator, unmount, eject] {
        // While the panel is busy no volume is looked up, so both entries and their separator are
        // hidden.
        const std::optional<FilePanelView::RemovableVolume> volume =
            panel->busyCount() == 0 ? panel->removableVolume() : std::nullopt;
        // A selected volume row needs no name in the title, so this stays empty for it. Otherwise
        // an ampersand in the name is doubled, or Qt would take it for a mnemonic marker: "R&D"
        // goes in as "R&&D" and shows as "R&D".
        const QString named = volume && !volume->selected
                                  ? u' ' + quotedName(volume->name).replace(u'&', QStringLiteral("&&"))
                                  : QString();
        const bool ejectable = volume && Volumes::removal(volume->root).canEject;
        for (QAction* item : {unmount, eject}) {
            // The title with its mnemonic, as the menu got it.
            if (!item->property("menuTitle").isValid())
                item->setProperty("menuTitle", item->text());
            // Built from the stored title each time; appending to the current text would add
            // another name at every opening. The title is stored at the first opening rather than
            // at creation because the constructor assigns mnemonics after this method returns.
            item->setText(item->property("menuTitle").toString() + named);
        }
        separator->setVisible(volume.has_value());
        unmount->setVisible(volume.has_value());
        unmount->setEnabled(volume.has_value());
        eject->setVisible(ejectable);
        eject->setEnabled(ejectable);
    });
}

void PanelMenus::buildColumns()
{
    // Clearing deletes the actions the menu owns and their connections with them, so reopening
    // does not pile up entries or handlers.
    columns->clear();
    for (ColumnID column : Columns::all()) {
        QAction* action = columns->addAction(PanelColumns::title(column));
        action->setCheckable(true);
        action->setChecked(!panel->isColumnHidden(column));
        // The name column can't be switched off from this menu.
        action->setEnabled(column != ColumnID::name);
        action->setData(Columns::rawValue(column));
        connect(action, &QAction::triggered, this,
                [this, column] { panel->perform(Command::toggleColumn, Columns::rawValue(column)); });
    }
}

void PanelMenus::buildGrouping()
{
    grouping->clear();
    const bool enabled = panel->isEnabled(Command::setGrouping);
    for (Grouping mode : Groupings::all()) {
        QAction* action = grouping->addAction(Groupings::title(mode));
        action->setCheckable(true);
        action->setChecked(mode == panel->grouping());
        action->setEnabled(enabled);
        action->setData(Groupings::rawValue(mode));
        connect(action, &QAction::triggered, this,
                [this, mode] { panel->perform(Command::setGrouping, Groupings::rawValue(mode)); });
        // The entry for no grouping is set apart from the modes that follow it.
        if (mode == Grouping::none)
            grouping->addSeparator();
    }
    // The actions are new at each opening, so their mnemonics have to be assigned again.
    MenuText::assignMnemonics(grouping->actions());
}

void PanelMenus::buildTags()
{
    tags->clear();
    const QList<FileItemPtr> targets = panel->tagTargets();
    // With nothing to tag, the menu holds one disabled hint. Past this point there is at least one
    // target.
    if (targets.isEmpty()) {
        tags->addAction(L(u"Vyberte soubor nebo složku"))->setEnabled(false);
        return;
    }

    // Tags outside the standard set that the targets carry, each name once in the order first met.
    // If two items have the same name with different colours, the first one found supplies the
    // dot.
    QList<FinderTag> extra;
    bool anyTagged = false;
    for (const FileItemPtr& item : targets) {
        anyTagged = anyTagged || !item->tags.isEmpty();
        for (const FinderTag& tag : item->tags)
            if (!FinderTag::isAmong(tag.name, FinderTag::standard()) && !FinderTag::isAmong(tag.name, extra))
                extra.append(tag);
    }

    const bool busy = panel->busyCount() > 0;
    auto addTagItem = [&](const FinderTag& tag) {
        const auto count = std::count_if(targets.begin(), targets.end(), [&](const FileItemPtr& item) {
            return FinderTag::isAmong(tag.name, item->tags);
        });
        // With three targets, a tag on none of them is off, on all three it is on, and on one or
        // two it is mixed.
        const TagState state = count == 0                ? TagState::off
                               : count == targets.size() ? TagState::on
                                                         : TagState::mixed;
        QAction* action = tags->addAction(tagIcon(tag, state), tag.name);
        action->setCheckable(true);
        // A mixed tag counts as unchecked; the dash in its icon and the "tagState" property tell
        // it from one that is off.
        action->setChecked(state == TagState::on);
        action->setData(tag.name);
        action->setProperty("tagState", int(state));
        action->setEnabled(!busy);
        // Only the name is sent, not the state shown here, so the panel works out what toggling
        // means for its targets.
        connect(action, &QAction::triggered, this,
                [this, name = tag.name] { panel->perform(Command::toggleTag, name); });
    };
    for (const FinderTag& tag : FinderTag::standard())
        addTagItem(tag);
    if (!extra.isEmpty()) {
        tags->addSeparator();
        for (const FinderTag& tag : extra)
            addTagItem(tag);
    }
    tags->addSeparator();
    // The flag is each command's own condition, combined below with the panel not being busy:
    // removing all tags needs at least one target that has a tag.
    const std::pair<Command, bool> commands[] = {
        {Command::addTag, true}, {Command::editTags, true}, {Command::removeAllTags, anyTagged}};
    for (const auto& [command, enabled] : commands) {
        QAction* action = tags->addAction(Commands::title(command));
        action->setObjectName(Commands::name(command));
        action->setEnabled(enabled && !busy);
        connect(action, &QAction::triggered, this, [this, command] { panel->perform(command); });
    }
    MenuText::assignMnemonics(tags->actions());
}

// The menu belongs to the caller and is emptied first, so this can be called again to refresh it.
void PanelMenus::fillHotlist(QMenu* menu, FilePanelView* panel)
{
    menu->clear();
    // QMenu does not show its actions' tooltips unless told to.
    menu->setToolTipsVisible(true);
    const QList<HotlistEntry> entries = Hotlist::entries();
    const QPointer<FilePanelView> target(panel);
    for (const HotlistEntry& entry : entries) {
        // replace() changes the string in place, so it works on a copy and the entry handed to the
        // panel keeps its real title.
        QString title = entry.title;
        QAction* item = menu->addAction(title.replace(u'&', QStringLiteral("&&")));
        item->setToolTip(entry.placeText());
        // The handler holds its own copy of the entry, since the list is local. The panel is also
        // the connection's context, so the connection ends when the panel is destroyed.
        QObject::connect(item, &QAction::triggered, panel, [target, entry] {
            if (target)
                target->openHotlistEntry(entry);
        });
    }
    // An empty hotlist still gives the menu one line, disabled, instead of opening blank.
    if (entries.isEmpty())
        menu->addAction(L(u"Žádné oblíbené složky"))->setEnabled(false);
}
