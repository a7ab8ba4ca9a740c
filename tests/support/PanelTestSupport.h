// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/FilePanelView.h"
#include "panel/PanelTableView.h"
#include "panel/PathBar.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTest>

#include <algorithm>

namespace paneltest {

/// Stands in for the main window: records the calls and links two panels.
class RecordingDelegate : public QObject, public FilePanelDelegate
{
public:
    FilePanelView* other = nullptr;
    int stateChanges = 0;
    int becameActive = 0;
    int focusSwitches = 0;

    void filePanelDidBecomeActive(FilePanelView*) override { ++becameActive; }
    void filePanelDidChangeState(FilePanelView*) override { ++stateChanges; }
    FilePanelView* otherPanel(FilePanelView*) override { return other; }
    void filePanelDidModifyFiles(FilePanelView*) override {}
    void filePanelSetOtherPanelProgress(FilePanelView*, std::optional<double>, const QString&) override {}
    void filePanelRequestsFocusSwitch(FilePanelView*) override { ++focusSwitches; }
};

inline void touch(const QString& path, qint64 size = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    f.resize(size);
}

inline QStringList itemNames(const FilePanelView& panel)
{
    QStringList names;
    for (const FileItemPtr& item : panel.items())
        names.append(item->name);
    return names;
}

inline QStringList selectedNames(const FilePanelView& panel)
{
    QStringList names;
    for (const FileItemPtr& item : panel.selectedItems())
        names.append(item->name);
    return names;
}

/// Selects item rows by name as a user's clicks would leave them.
inline void select(FilePanelView& panel, const QStringList& names)
{
    QItemSelectionModel* selection = panel.tableView()->selectionModel();
    selection->clearSelection();
    const QList<int> rows = panel.rowIndexes(QSet<QString>(names.begin(), names.end()));
    for (int row : rows)
        selection->select(panel.tableView()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

inline QString localPath(const FilePanelView& panel)
{
    return QDir::cleanPath(panel.currentURL().toLocalFile());
}

} // namespace paneltest
