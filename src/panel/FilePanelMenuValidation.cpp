// SPDX-License-Identifier: GPL-3.0-or-later
// The main window asks the panel about its menu items by action name; the panel answers
// with the rules of its own row menu.
#include "panel/FilePanelView.h"

#include <QAction>
#include <QHash>

bool FilePanelView::validateCommand(const QString& actionName) const
{
    static const QHash<QString, Command> byName = {
        {u"openSelected"_qs, Command::openSelected},
        {u"quickLook"_qs, Command::quickLook},
        {u"revealInFinder"_qs, Command::revealInFinder},
        {u"renameSelected"_qs, Command::renameSelected},
        {u"moveSelectedToTrash"_qs, Command::moveSelectedToTrash},
        {u"copyToOtherPanel"_qs, Command::copyToOtherPanel},
        {u"moveToOtherPanel"_qs, Command::moveToOtherPanel},
        {u"shareSelected"_qs, Command::shareSelected},
        {u"copyPath"_qs, Command::copyPath},
        {u"newFolder"_qs, Command::newFolder},
        {u"refresh"_qs, Command::refresh},
    };
    const auto command = byName.constFind(actionName);
    if (command == byName.constEnd())
        return true;
    QAction probe;
    probe.setData(int(command.value()));
    return validateAction(&probe);
}
