// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/HotlistDialog.h"

#include "core/Localization.h"
#include "widgets/ThemeIcon.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// Shows the list from Hotlist::entries() for opening, renaming, reordering and deleting. The
// entries member is what gets edited, and tree row n stands for entries[n], so indices pass freely
// between the two. Moving and removing change entries first, then store it, then rebuild the rows
// with fill; a rename arrives from the tree's itemChanged signal and is stored from there. Edits
// are written out at once, so closing the dialog takes none of them back. Opening an entry leaves
// it in chosenEntry and accepts the dialog.
HotlistDialog::HotlistDialog(QWidget* parent) : QDialog(parent), entries(Hotlist::entries())
{
    setWindowTitle(L(u"Oblíbené složky"));
    setObjectName(QStringLiteral("hotlistDialog"));
    setModal(true);

    entriesView = new QTreeWidget(this);
    entriesView->setObjectName(QStringLiteral("hotlistEntries"));
    entriesView->setColumnCount(2);
    entriesView->setHeaderLabels({L(u"Název"), L(u"Umístění")});
    entriesView->setRootIsDecorated(false);
    entriesView->setUniformRowHeights(true);
    entriesView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Leaves double click out of the edit triggers, because itemDoubleClicked is connected to open
    // below.
    entriesView->setEditTriggers(QAbstractItemView::EditKeyPressed);
    entriesView->header()->setStretchLastSection(true);
    entriesView->setMinimumSize(520, 260);
    entriesView->setColumnWidth(0, 180);

    openEntry = new QPushButton(L(u"Otevřít"), this);
    renameEntry = new QPushButton(L(u"Přejmenovat"), this);
    moveUp = new QPushButton(L(u"Posunout nahoru"), this);
    moveDown = new QPushButton(L(u"Posunout dolů"), this);
    removeEntry = new QPushButton(L(u"Odstranit"), this);
    openEntry->setDefault(true);
    // Buttons in a dialog are auto-default by default and would take over Enter when focused;
    // switching that off keeps Enter with the open button.
    for (QPushButton* button : {renameEntry, moveUp, moveDown, removeEntry})
        button->setAutoDefault(false);
    moveUp->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Up).toString(QKeySequence::NativeText));
    moveDown->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Down).toString(QKeySequence::NativeText));
    renameEntry->setToolTip(QKeySequence(Qt::Key_F2).toString(QKeySequence::NativeText));
    removeEntry->setToolTip(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText));

    auto* side = new QVBoxLayout;
    for (QPushButton* button : {openEntry, renameEntry, moveUp, moveDown, removeEntry})
        side->addWidget(button);
    side->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(entriesView, 1);
    row->addLayout(side);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(L(u"Zavřít"), QDialogButtonBox::RejectRole)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* hint =
        new QLabel(L(u"Složku přidáte do seznamu klávesou Ctrl+D v panelu, který ji ukazuje."), this);
    hint->setWordWrap(true);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(row, 1);
    outer->addWidget(hint);
    outer->addWidget(buttons);

    connect(openEntry, &QPushButton::clicked, this, &HotlistDialog::open);
    connect(renameEntry, &QPushButton::clicked, this, &HotlistDialog::rename);
    connect(moveUp, &QPushButton::clicked, this, [this] { move(-1); });
    connect(moveDown, &QPushButton::clicked, this, [this] { move(1); });
    connect(removeEntry, &QPushButton::clicked, this, &HotlistDialog::remove);
    connect(entriesView, &QTreeWidget::itemDoubleClicked, this, &HotlistDialog::open);
    connect(entriesView, &QTreeWidget::itemChanged, this, &HotlistDialog::renamed);
    connect(entriesView, &QTreeWidget::currentItemChanged, this, &HotlistDialog::updateButtons);

    entriesView->installEventFilter(this);
    // Has to come after the buttons are created, since fill ends in updateButtons, which touches
    // them.
    fill(0);
    entriesView->setFocus();
}

void HotlistDialog::fill(int current)
{
    // Setting the icon, tooltip or flags of an item already in the tree emits itemChanged; without
    // this guard renamed would store the list while it is still being built.
    filling = true;
    entriesView->clear();
    const QIcon folder = themeIcon(QStringLiteral("folder"));
    const QIcon server = themeIcon(QStringLiteral("network-workgroup"));
    for (const HotlistEntry& entry : std::as_const(entries)) {
        auto* item = new QTreeWidgetItem(entriesView, {entry.title, entry.placeText()});
        item->setIcon(0, entry.isServer() ? server : folder);
        item->setToolTip(1, entry.placeText());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    filling = false;
    // The clamp serves removal of the last row: with three entries, removing row 2 calls fill(2),
    // two remain, and row 1 becomes current.
    if (QTreeWidgetItem* item = entriesView->topLevelItem(std::clamp(current, 0, int(entries.size()) - 1)))
        entriesView->setCurrentItem(item);
    updateButtons();
}

void HotlistDialog::store()
{
    Hotlist::setEntries(entries);
}

void HotlistDialog::updateButtons()
{
    const int row =
        entriesView->currentItem() ? entriesView->indexOfTopLevelItem(entriesView->currentItem()) : -1;
    const bool any = row >= 0;
    openEntry->setEnabled(any);
    renameEntry->setEnabled(any);
    removeEntry->setEnabled(any);
    moveUp->setEnabled(row > 0);
    // With three entries, row 2 gives 3 < 3, so the last row cannot move down.
    moveDown->setEnabled(any && row + 1 < entries.size());
}

void HotlistDialog::open()
{
    const int row = entriesView->indexOfTopLevelItem(entriesView->currentItem());
    if (row < 0 || row >= entries.size())
        return;
    // Set before accept, so the choice is already in place when the dialog finishes.
    chosenEntry = entries.at(row);
    accept();
}

// Only opens the in-place editor; the new text comes back through itemChanged to renamed.
void HotlistDialog::rename()
{
    if (QTreeWidgetItem* item = entriesView->currentItem())
        entriesView->editItem(item, 0);
}

void HotlistDialog::renamed(QTreeWidgetItem* item)
{
    if (filling)
        return;
    const int row = entriesView->indexOfTopLevelItem(item);
    if (row < 0 || row >= entries.size())
        return;
    // An emptied name gives the entry its place as its name.
    QString title = item->text(0).trimmed();
    if (title.isEmpty())
        title = entries.at(row).placeText();
    entries[row].title = title;
    store();
    // The row is rewritten when trimming or the fallback changed the text, for example " Work " to
    // "Work". The guard is needed because setText emits itemChanged again, which would store the
    // list a second time.
    if (item->text(0) != title) {
        filling = true;
        item->setText(0, title);
        filling = false;
    }
}

void HotlistDialog::move(int by)
{
    const int row = entriesView->indexOfTopLevelItem(entriesView->currentItem());
    const int to = row + by;
    // The row needs its own test: with nothing current it is -1, and moving down would give a
    // target of 0, which passes the other checks. The keyboard shortcuts get here even when the
    // buttons are disabled.
    if (row < 0 || to < 0 || to >= entries.size())
        return;
    entries.move(row, to);
    store();
    // Selects the entry at its new place, so repeated presses keep moving the same one.
    fill(to);
}

void HotlistDialog::remove()
{
    const int row = entriesView->indexOfTopLevelItem(entriesView->currentItem());
    if (row < 0 || row >= entries.size())
        return;
    entries.removeAt(row);
    store();
    // The entry that slid into the gap becomes current, so several can be deleted in a row.
    fill(row);
}

bool HotlistDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The list's keys, before the list moves its cursor with them; a name being edited (its
    // field is another widget) keeps its own.
    if (watched == entriesView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Modifiers are compared exactly, so Ctrl+Shift+Up goes on to the list as usual.
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Up) {
            move(-1);
            // Swallowed even when move did nothing, as on the top row, so the list never acts on
            // the key as well.
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Down) {
            move(1);
            return true;
        }
        if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Delete) {
            remove();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
