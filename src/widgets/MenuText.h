// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>

class QAction;

/// What menus show beside their titles, the same in the main menu and a panel's menus: the
/// keys of a command and a mnemonic for each item.
namespace MenuText {

/// Keys the panel's table handles itself, shown in the menu's shortcut column. They are not
/// the item's shortcuts: as shortcuts of the window they would take Space, Tab and Delete
/// from the text fields.
void showKeys(QAction* item, const QList<QKeySequence>& keys);

/// Gives every title a mnemonic (Alt+letter) of its own within its menu: the first free
/// letter that starts a word, else any free letter. Computed, so both languages get them.
/// Submenus get theirs too.
void assignMnemonics(const QList<QAction*>& items);

} // namespace MenuText
