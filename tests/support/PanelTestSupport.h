// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "operations/Job.h"
#include "panel/FilePanelView.h"
#include "panel/JobStrip.h"
#include "panel/PanelTableView.h"
#include "widgets/PathBar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace paneltest {

/// The texts of one kind ("jobTitle", "jobDetail") in the rows of a panel's job strip.
inline QStringList jobStripTexts(FilePanelView& panel, const QString& name)
{
    QStringList texts;
    for (const QLabel* label : panel.jobStripView()->findChildren<QLabel*>(name))
        if (!label->parentWidget()->isHidden())
            texts.append(label->text());
    return texts;
}
inline QStringList jobTitles(FilePanelView& panel)
{
    return jobStripTexts(panel, QStringLiteral("jobTitle"));
}

/// No job waits or runs.
inline bool noJobs()
{
    return JobQueue::shared().activeCount() == 0;
}

/// Stands in for the main window for the panels `a` and `b`: each is the other's other panel;
/// after a change the other one lists again and progress is mirrored on it, as the window
/// does; every call is recorded.
class RecordingDelegate : public QObject, public FilePanelDelegate
{
public:
    FilePanelView* a = nullptr;
    FilePanelView* b = nullptr;
    int stateChanges = 0;
    int becameActive = 0;
    int focusSwitches = 0;
    int modified = 0;

    void filePanelDidBecomeActive(FilePanelView*) override { ++becameActive; }
    void filePanelDidChangeState(FilePanelView*) override { ++stateChanges; }
    FilePanelView* otherPanel(FilePanelView* panel) override { return panel == a ? b : a; }
    void filePanelDidModifyFiles(FilePanelView* panel) override
    {
        ++modified;
        if (FilePanelView* other = otherPanel(panel))
            other->reloadInPlace();
    }
    void filePanelRequestsFocusSwitch(FilePanelView*) override { ++focusSwitches; }
};

/// Waits until the panel shows what it was last asked to list (or has reported why not).
[[nodiscard]] inline bool listed(const FilePanelView& panel, int timeout = 10000)
{
    return QTest::qWaitFor([&] { return !panel.isListing(); }, timeout);
}

/// Lists a folder in the panel and waits for it.
[[nodiscard]] inline bool load(FilePanelView& panel, const QString& folder,
                               const std::optional<QSet<QString>>& selecting = std::nullopt)
{
    panel.load(QUrl::fromLocalFile(folder), selecting);
    return listed(panel);
}

/// Shows the computer view and waits for it.
[[nodiscard]] inline bool showComputer(FilePanelView& panel)
{
    panel.showComputer();
    return listed(panel);
}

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

/// Renames the item `name` as the user does: F2 on its row, the new name typed over the old one,
/// Return. False when no editor opened.
[[nodiscard]] inline bool renameTo(FilePanelView& panel, const QString& name, const QString& entered)
{
    select(panel, {name});
    QTest::keyClick(panel.tableView(), Qt::Key_F2);
    QLineEdit* editor = panel.renameEditor();
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, entered);
    QTest::keyClick(editor, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !panel.isRenaming() || panel.renameEditor() != editor; });
}

inline QString localPath(const FilePanelView& panel)
{
    return QDir::cleanPath(panel.currentURL().toLocalFile());
}

/// A menu item's title as the user reads it: without the mnemonic's marker and the keys.
inline QString shownTitle(const QAction* item)
{
    QString text = item->text();
    text = text.left(text.indexOf(u'\t') < 0 ? text.size() : text.indexOf(u'\t'));
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    return text;
}

/// Whether a cell's text fits the room the style gives it, margins included (else it is
/// painted cut with "…").
inline bool cellShowsWhole(const QTableView* table, const QModelIndex& cell)
{
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.rect = table->visualRect(cell);
    option.text = cell.data().toString();
    option.font = cell.data(Qt::FontRole).value<QFont>();
    option.features |= QStyleOptionViewItem::HasDisplay;
    const QRect textRect = table->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, table);
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    return QFontMetrics(option.font).horizontalAdvance(option.text) <= textRect.width() - 2 * margin;
}

} // namespace paneltest
