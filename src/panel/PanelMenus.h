// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class FilePanelView;
class QMenu;

/// The menus of one panel: the row menu (with its Group and Tags submenus, and Unmount and
/// Eject on a volume's row) and the column header's menu (with its Columns submenu). Their
/// items carry a Command, are enabled from the command table when a menu opens, and are
/// carried out through the panel's perform(); the submenus are filled as they open. The
/// hotlist's menu is filled the same way for the main window's Go menu.
class PanelMenus : public QObject
{
    Q_OBJECT
public:
    explicit PanelMenus(FilePanelView* panel);

    QMenu* rowMenu() const { return row; }
    QMenu* headerMenu() const { return header; }
    QMenu* groupMenu() const { return grouping; }
    QMenu* columnsMenu() const { return columns; }
    QMenu* tagsMenu() const { return tags; }

    /// Puts the hotlist's entries into `menu`, each opening in `panel`.
    static void fillHotlist(QMenu* menu, FilePanelView* panel);

private:
    void buildRowMenu();
    void addVolumeItems();
    void buildColumns();
    void buildGrouping();
    void buildTags();

    FilePanelView* panel;
    QMenu* row = nullptr;
    QMenu* header = nullptr;
    QMenu* grouping = nullptr;
    QMenu* columns = nullptr;
    QMenu* tags = nullptr;
};
