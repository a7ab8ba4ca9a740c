// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"
#include "panel/FilePanelDelegate.h"
#include "panel/Grouping.h"
#include "panel/PanelItems.h"
#include "panel/PanelRow.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <optional>

class BusyOverlayView;
class DirectoryWatcher;
struct Error;
enum class TransferOperation;
class PanelTableModel;
class PanelTableView;
class PathBar;
class QAbstractButton;
class QAction;
class QMenu;
class QToolButton;

/// One file panel: a local folder or the computer view (disks and network) in a sortable,
/// groupable table, with its navigation and action buttons above and a busy overlay.
///
/// Made with the key "panelA" or "panelB", under which it stores its folder, grouping and
/// columns; it lists its start folder at once. It talks to the main window only through
/// FilePanelDelegate. Everything runs on the GUI thread; listing is synchronous.
class FilePanelView : public QWidget
{
    Q_OBJECT
public:
    explicit FilePanelView(const QString& key, QWidget* parent = nullptr);
    ~FilePanelView() override;

    // ---- The main window's link -------------------------------------------------------------
    void setDelegate(FilePanelDelegate* delegate);
    FilePanelDelegate* delegate() const;

    // ---- State --------------------------------------------------------------------------------
    const QString& key() const { return panelKey; }
    /// The local folder shown; kept while the computer view is shown.
    const QUrl& currentURL() const { return current; }
    bool isComputerView() const { return computerView; }
    /// Remote mode arrives with the remote panel work; until then a panel is never remote.
    bool isRemote() const { return false; }
    /// The listed entries in their sorted order.
    const QList<FileItemPtr>& items() const { return sorted.items(); }
    /// The displayed rows: group headers and items.
    const QList<PanelRow>& rows() const { return panelRows; }
    Grouping grouping() const { return groupingMode; }
    const QSet<QString>& expandedGroups() const { return expanded; }

    /// Set by the main window; tints the header bar.
    bool isActive() const { return active; }
    void setActive(bool isActive);
    /// Set by the main window; it calls updateArrowImages afterwards.
    bool otherPanelIsOnRight() const { return otherOnRight; }
    void setOtherPanelIsOnRight(bool onRight) { otherOnRight = onRight; }
    /// Setting a different value lists the panel again in its mode.
    bool showHidden() const { return hiddenShown; }
    void setShowHidden(bool show);

    /// An in-place rename is being edited: folder changes only set reloadPending.
    bool isRenaming() const { return renaming; }
    void setRenaming(bool isRenaming) { renaming = isRenaming; }
    bool reloadPending() const { return pendingReload; }
    void setReloadPending(bool pending) { pendingReload = pending; }

    // ---- Listing and navigation -------------------------------------------------------------
    /// Lists a local folder. `selecting` absent keeps the current selection by names. A folder
    /// that cannot be read: when it is the one shown (it vanished) the panel moves silently to
    /// the nearest existing ancestor; otherwise the error is shown and nothing changes.
    void load(const QUrl& folder, const std::optional<QSet<QString>>& selecting = std::nullopt);
    /// Shows the mounted volumes and the Network entry. `selecting` absent keeps the selection
    /// by names when the computer view is already shown.
    void showComputer(const std::optional<QSet<QString>>& selecting = std::nullopt);

    // ---- Queries ----------------------------------------------------------------------------
    /// Items of the selected rows, in row order.
    QList<FileItemPtr> selectedItems() const;
    /// Item rows whose name is in `names` (exact), ascending.
    QList<int> rowIndexes(const QSet<QString>& names) const;
    /// The item of an item row; null for a header row or an index outside rows.
    FileItemPtr fileItem(int row) const;
    int selectedRowCount() const;
    /// "3 složky, 12 souborů (4,2 MB) · vybráno: 2"; "Počítač: 4 položky" in the computer view.
    QString statusText() const;
    /// The folder's path, or the computer view's text.
    QString posixPath() const;

    // ---- Grouping and columns ---------------------------------------------------------------
    /// The grouping change: stores the mode and collapses every group (also when the mode is
    /// the one in force), keeping the selection by names.
    void setGrouping(Grouping mode);
    /// Expands or collapses the group of a header row without sorting again.
    void toggleGroup(int row);
    /// Shows or hides a column (never "name") and stores the hidden list.
    void toggleColumn(ColumnID column);
    /// Default order, widths and visibility; stores the hidden list.
    void resetColumns();
    bool isColumnHidden(ColumnID column) const;

    // ---- Busy state -------------------------------------------------------------------------
    /// With a message: enter (or nest) the busy state and show the message. Without: leave
    /// one level; the last leave hides the overlay and gives focus back to the table if the
    /// overlay had it.
    void setBusy(const std::optional<QString>& message);
    int busyCount() const { return busyLevel; }
    /// Progress of the running job on the overlay (ignored while not busy): the bar is hidden
    /// when `fraction` is absent; the detail line shows `detail`.
    void setProgress(std::optional<double> fraction, const QString& detail);

    // ---- Controls ---------------------------------------------------------------------------
    void updateActionButtons();
    void updateArrowImages();
    void updateActiveAppearance();
    /// Called by the table when it takes the focus.
    void becameActive();

    PanelTableView* tableView() const { return table; }
    BusyOverlayView* busyOverlay() const { return overlay; }
    DirectoryWatcher* watcher() const { return folderWatcher; }
    PathBar* pathBar() const { return pathControl; }
    QMenu* rowMenu() const { return rowContextMenu; }
    QMenu* headerMenu() const { return headerContextMenu; }
    QMenu* groupMenu() const { return groupingMenu; }
    QMenu* columnsMenu() const { return columnMenu; }
    QMenu* tagsMenu() const { return tagMenu; }
    QAbstractButton* copyButton() const;
    QAbstractButton* moveButton() const;
    QAbstractButton* deleteButton() const;
    QAbstractButton* renameButton() const;
    QAbstractButton* shareButton() const;
    /// Whether a row menu action may run now (busy, selection and mode rules).
    bool validateAction(QAction* action) const;
    /// The same rules for a main-menu command named by its action ("renameSelected", ...);
    /// a name the panel does not know is enabled.
    bool validateCommand(const QString& actionName) const;

public Q_SLOTS:
    void goUp();
    void goHome();
    void goComputer();
    void refresh();

    // Commands. Those whose work arrives with later parts of the program are wired and safe
    // to call; see FilePanelCommands.cpp.
    void openSelected();
    void doubleClicked(int row);
    void quickLook();
    void revealInFinder();
    void copyPath();
    void shareSelected();
    void newFolder();
    void renameSelected();
    void copyToOtherPanel();
    void moveToOtherPanel();
    void moveSelectedToTrash();
    void connectToServer();
    void connectFTP();

Q_SIGNALS:
    /// After every successful listing (local folder or computer view).
    void listed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class PanelTableView;

    /// The row menu's commands; each action carries one in its data.
    enum class Command
    {
        openSelected,
        quickLook,
        revealInFinder,
        renameSelected,
        moveSelectedToTrash,
        groupBy,
        tags,
        copyToOtherPanel,
        moveToOtherPanel,
        shareSelected,
        copyPath,
        newFolder,
        refresh,
    };
    /// False for commands whose work has not arrived yet: their entries stay disabled.
    static bool commandIsAvailable(Command command);
    void pathClicked(const QString& path);
    void toggleGroupFromButton(int row);

    // FilePanelLayout.cpp
    void setupUI();
    QToolButton* makeButton(const QString& iconName, const QString& toolTip, void (FilePanelView::*action)());

    // FilePanelColumns.cpp
    void setupColumns();
    void setupMenus();
    void buildColumnsMenu();
    void buildGroupMenu();
    void buildTagsMenu();
    void saveHiddenColumns();
    void saveColumnState();
    void sortDescriptorsDidChange();

    // FilePanelTransfers.cpp
    void transferToOtherPanel(TransferOperation operation);
    static QString transferMessage(const QList<QUrl>& urls, const QUrl& destination, TransferOperation operation);
    void didRecycle(const QList<Error>& errors, int nextRow);
    /// Lists the panel again in its mode after a job, keeping the selection by names.
    void reloadAfterJob();

    // FilePanelView.cpp
    void sortItems();
    void buildRows();
    void reloadTable();
    void selectRows(const QList<int>& rows);
    void selectionDidChange();
    void folderDidChange();
    void notifyStateChanged();
    QSet<QString> selectedNames() const;
    QList<int> selectedRows() const;
    void open(const FileItemPtr& item);

    QString panelKey;
    QPointer<QObject> delegateObject; // notices the delegate's destruction when it is a QObject
    FilePanelDelegate* panelDelegate = nullptr;
    QUrl current;
    PanelItems sorted;
    QList<PanelRow> panelRows;
    QSet<QString> expanded;
    Grouping groupingMode = Grouping::none;
    bool computerView = false;
    bool hiddenShown = false;
    bool active = false;
    bool otherOnRight = true;
    bool renaming = false;
    bool pendingReload = false;
    bool buildingColumns = false;
    bool listingInProgress = false;
    bool delegateIsObject = false;
    int busyLevel = 0;

    PanelTableModel* model = nullptr;
    PanelTableView* table = nullptr;
    QWidget* headerBar = nullptr;
    PathBar* pathControl = nullptr;
    BusyOverlayView* overlay = nullptr;
    DirectoryWatcher* folderWatcher = nullptr;
    QMenu* rowContextMenu = nullptr;
    QMenu* headerContextMenu = nullptr;
    QMenu* groupingMenu = nullptr;
    QMenu* columnMenu = nullptr;
    QMenu* tagMenu = nullptr;
    QToolButton* copyBtn = nullptr;
    QToolButton* moveBtn = nullptr;
    QToolButton* deleteBtn = nullptr;
    QToolButton* renameBtn = nullptr;
    QToolButton* shareBtn = nullptr;
};
