// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"
#include "core/Hotlist.h"
#include "location/Location.h"
#include "panel/Command.h"
#include "panel/FilePanelDelegate.h"
#include "panel/Grouping.h"
#include "panel/ListingRunner.h"
#include "panel/PanelBusy.h"
#include "panel/PanelDrops.h"
#include "panel/PanelHistory.h"
#include "panel/PanelMenus.h"
#include "panel/PanelRow.h"
#include "platform/FilesClipboard.h"
#include "remote/RemoteSession.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class BusyOverlayView;
class DirectoryWatcher;
class PanelColumns;
class PanelHeaderBar;
class PanelModel;
class PanelTableView;
class PathBar;
class QLineEdit;
class QMenu;
class QMimeData;
struct Error;
class ProgressTracker;
enum class TransferOperation;
namespace FileOperations {
enum class ProgressUnit;
}

/// One file panel: a place (a local folder, the computer view, a server folder: a Location)
/// in a sortable, groupable table, with its navigation and action buttons above and a busy
/// overlay.
///
/// The panel is the controller that joins its parts: the model (items, rows, sorting,
/// grouping, selection by names), the table, the header bar, the columns, the listings and
/// the jobs. What depends on the kind of place is the location's; the panel asks its
/// capabilities. It is made with the key "panelA" or "panelB", under which it stores its
/// place, grouping and columns, and lists its start place at once. It talks to the main
/// window only through FilePanelDelegate. Every command goes through perform(), which asks
/// the command table whether it may run in the panel's state.
class Job;
class JobStrip;

class FilePanelView : public QWidget
{
    Q_OBJECT
public:
    explicit FilePanelView(const QString& key, QWidget* parent = nullptr);
    /// A panel that starts at `start` (a new tab on another tab's place) instead of its
    /// stored folder.
    FilePanelView(const QString& key, const PanelHistory::Entry& start, QWidget* parent = nullptr);
    ~FilePanelView() override;

    // ---- The main window's link -------------------------------------------------------------
    void setDelegate(FilePanelDelegate* delegate);
    FilePanelDelegate* delegate() const;

    // ---- State --------------------------------------------------------------------------------
    const QString& key() const { return panelKey; }
    /// Where the panel is (not where a listing on its way will take it).
    const Location& location() const { return here; }
    /// The local folder shown; empty when the place is no local folder.
    QUrl currentURL() const;
    bool isComputerView() const;
    /// A folder on an FTP, FTPS or SFTP server is shown.
    bool isRemote() const;
    /// The server session while a server folder is shown, else null.
    RemoteSessionPtr remote() const;
    /// The server folder shown (relative to the login folder, "" for it); empty elsewhere.
    QString remotePath() const;
    /// Every name in the listing shown, the hidden ones that are not shown included: what
    /// an upload or a new name must not replace unasked.
    QSet<QString> listedNames() const;
    QSet<QString> remoteNames() const { return listedNames(); }
    /// The listed entries in their sorted order.
    const QList<FileItemPtr>& items() const;
    /// Where Back and Forward go.
    const PanelHistory& placesVisited() const { return history; }
    /// The places the panel left lately, the latest first (Go › Recent Folders).
    QList<PanelHistory::Entry> recentPlaces() const { return history.recent(15, here); }
    /// Goes to a place the panel was, selecting what was selected there (a recent place).
    void goTo(const PanelHistory::Entry& place);
    /// Where the panel is now, with the names selected there.
    PanelHistory::Entry currentPlace() const { return {here, selectedNames()}; }
    /// The place's title in menus: a folder's path, a server address, the computer view.
    QString placeTitle(const Location& location) const
    {
        return location.isValid() ? location->title() : QString();
    }
    /// The displayed rows: group headers and items.
    const QList<PanelRow>& rows() const;
    Grouping grouping() const;
    const QSet<QString>& expandedGroups() const;

    /// Set by the main window; tints the header bar.
    bool isActive() const { return active; }
    void setActive(bool isActive);
    /// Set by the main window; it calls updateArrowImages afterwards.
    bool otherPanelIsOnRight() const { return otherOnRight; }
    void setOtherPanelIsOnRight(bool onRight) { otherOnRight = onRight; }
    /// Setting a different value lists the panel again in its mode.
    bool showHidden() const { return hiddenShown; }
    void setShowHidden(bool show);

    /// A tab that is not shown: it keeps its rows, and its folder's changes and every request
    /// to list it again only mark it stale. Waking it lists it once when it is stale.
    bool isDormant() const { return dormant; }
    void setDormant(bool isDormant);
    bool isStale() const { return stale; }

    /// An in-place rename is being edited: folder changes only set reloadPending.
    bool isRenaming() const { return renaming; }
    void setRenaming(bool isRenaming) { renaming = isRenaming; }
    bool reloadPending() const { return pendingReload; }
    void setReloadPending(bool pending) { pendingReload = pending; }
    /// The item's name when the rename being edited began.
    const QString& renamingOriginalName() const { return renamingOriginal; }
    /// The field the new name is typed into while a rename is edited.
    QLineEdit* renameEditor() const;

    // ---- Drag and drop ----------------------------------------------------------------------
    /// What a drop would do (PanelDrops::Proposal).
    using DropProposal = PanelDrops::Proposal;
    /// A drop of `data` onto `row` (-1: between rows or below them), the source allowing
    /// `allowed`, with `modifiers` held (Ctrl asks for a copy).
    DropProposal validateDrop(const QMimeData* data, int row, Qt::DropActions allowed,
                              Qt::KeyboardModifiers modifiers) const;
    /// Whether the panel could take `data` somewhere (it holds local files and the panel is
    /// idle), whatever row it is over now.
    bool takesDropsOf(const QMimeData* data) const;
    /// Carries the drop out as a copy or move job of this panel alone (on a server panel, an
    /// upload); false when refused.
    bool acceptDrop(const QMimeData* data, int row, Qt::DropActions allowed, Qt::KeyboardModifiers modifiers);
    /// What a drag of these rows carries: one file URI per item row; null when nothing can be
    /// dragged from here (the computer view, a server, header rows only).
    QMimeData* dragData(const QList<int>& rows) const;
    /// The drag that started here ended with `action`: a move took items away.
    void dragEnded(Qt::DropAction action);

    // ---- Listing and navigation -------------------------------------------------------------
    /// Lists a place. `selecting` absent keeps the selection by names when the place is the
    /// one shown, and selects nothing elsewhere. A place that is gone: when it is the one
    /// shown (it vanished) the panel moves silently to the nearest existing ancestor;
    /// otherwise the error is shown and nothing changes. `then` runs once the new listing is
    /// shown (not when it failed or was superseded). `followLink`: the place was reached
    /// through a link, whose target is listed.
    void listPlace(const Location& place, const std::optional<QSet<QString>>& selecting = std::nullopt,
                   std::function<void()> then = {}, bool followLink = false);
    /// Lists a local folder, as listPlace() does.
    void load(const QUrl& folder, const std::optional<QSet<QString>>& selecting = std::nullopt);
    /// Shows the mounted volumes and the Network entry, as listPlace() does.
    void showComputer(const std::optional<QSet<QString>>& selecting = std::nullopt);
    /// Lists the place shown again; `selecting` absent keeps the selection by names.
    /// `then` runs once the new listing is shown (not when it failed or was superseded).
    void reloadInPlace(const std::optional<QSet<QString>>& selecting = std::nullopt,
                       std::function<void()> then = {});
    /// A listing has been asked for and has not arrived yet.
    bool isListing() const; ///< a listing runs, or the check of a new server before it
    /// Lists a server folder, as listPlace() does. With `session` this is a new connection that
    /// replaces the panel's (a failure leaves the panel as it was); without it, the panel's
    /// session lists (nothing happens when no server folder is shown).
    void loadRemote(const QString& path, const std::optional<QSet<QString>>& selecting = std::nullopt,
                    RemoteSessionPtr session = nullptr, std::function<void()> then = {});

    // ---- Remote jobs (the panel's remote mode) ------------------------------------------------
    /// The work of a remote job, run on a pool thread; the errors it collected.
    using RemoteWork = std::function<QList<Error>(ProgressTracker& tracker)>;
    /// Runs `work` in the background with `panels` busy under `title` and the progress on all
    /// of them; at the end shows the errors in one alert, lists the panels again and reports
    /// the change to the delegate. `then`, when given, runs first on the GUI thread; when it
    /// answers true it has started more work, which shows the errors at its own end.
    Job* runRemoteJob(const QString& title, const QList<FilePanelView*>& panels,
                      FileOperations::ProgressUnit unit, RemoteWork work, std::function<bool()> then = {});
    /// Uploads local items into a server folder; conflicts with `existingNames` are asked
    /// about first. A move deletes the local items only after everything arrived.
    void uploadToRemote(const QList<QUrl>& urls, const RemoteSessionPtr& session, const QString& folder,
                        const QSet<QString>& existingNames, bool move, const QList<FilePanelView*>& panels);
    /// Downloads server items into a local folder; conflicts are asked about first. A move
    /// deletes the server items only after everything arrived.
    void downloadFromRemote(const QList<FileItemPtr>& items, const RemoteSessionPtr& session,
                            const QUrl& folder, bool move, const QList<FilePanelView*>& panels);
    /// What comes after a phase of a download: the questions about what waits, then the next
    /// phase (false when nothing waits).
    std::function<bool()> continueDownload(const std::shared_ptr<void>& state, const QString& title,
                                           const QList<FilePanelView*>& panels);
    /// Fetches a file of a place whose items are not local into a fresh folder of the private
    /// temporary folder and opens it with the desktop's application for it.
    void fetchAndOpen(const FileItemPtr& item);
    /// The items a command may act on (Place::refusesItem): a server's entry named "../x"
    /// would act on another item than its row shows. Such items are left out and said in one
    /// alert, each by name; the others go on.
    QList<FileItemPtr> usableItems(const QList<FileItemPtr>& items);
    /// Uploads local items into a server folder of this panel (a drop on the panel or on one
    /// of its folder rows). A folder the panel has not listed is listed first, so that its
    /// items, hidden ones too, are asked about before any is replaced.
    void uploadIntoRemoteFolder(const QList<QUrl>& urls, const QString& folder);

    // ---- Queries ----------------------------------------------------------------------------
    /// The items the Tags submenu edits: the selected ones of a writable local place.
    QList<FileItemPtr> tagTargets() const;
    /// The mount point of the one selected row when it is a mounted volume GIO can remove.
    std::optional<QString> selectedVolume() const;
    /// The root of the volume whose folder the panel shows, when GIO can remove it.
    std::optional<QString> shownVolume() const;
    /// What Unmount and Eject act on: the selected volume, else the one the panel shows.
    struct RemovableVolume
    {
        QString root;
        QString name;          ///< a share's title, else the volume's label or folder name
        bool selected = false; ///< the selected row's, not the panel's own
    };
    std::optional<RemovableVolume> removableVolume() const;
    /// Items of the selected rows, in row order.
    QList<FileItemPtr> selectedItems() const;
    /// Item rows whose name is in `names` (exact), ascending.
    QList<int> rowIndexes(const QSet<QString>& names) const;
    /// The item of an item row; null for a header row or an index outside rows.
    FileItemPtr fileItem(int row) const;
    int selectedRowCount() const;
    /// "3 složky, 12 souborů (4,2 MB) · vybráno: 2"; "Počítač: 4 položky" in the computer view.
    QString statusText() const;
    /// The place's path as the status bar shows it (Place::displayPath).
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

    // ---- Commands ---------------------------------------------------------------------------
    /// Runs a command of this panel if the command table lets it run in the panel's state
    /// (a refused command does nothing, some with the system beep). `argument` carries the
    /// grouping mode, column or tag name of the commands that take one.
    void perform(Command command, const QVariant& argument = {});
    /// Whether the panel's menu item or button of a command is enabled now.
    bool isEnabled(Command command) const;
    /// What decides the panel's commands at this moment.
    PanelState state() const;

    // ---- Typed paths and the folder hotlist (FilePanelPlaces.cpp) ------------------------------
    /// The path bar becomes a text field holding the place shown (Ctrl+L).
    void editPath();
    /// Opens what was typed into the path bar: a folder (a relative path from the folder shown,
    /// or in the computer view from the last one; on a server, a server folder), "~" expanded;
    /// a file's folder with the file selected (file:// addresses too); an ftp://, ftps://,
    /// sftp:// or smb:// address through its connect dialog, filled in. A path that does not
    /// exist is said in an alert and the panel stays where it is. The file system is asked
    /// off the GUI thread.
    void openTypedPath(const QString& text);
    /// The place shown as a hotlist entry: a local folder, a folder of an SMB share as its
    /// smb:// address, a server folder as its address; nothing in the computer view.
    std::optional<HotlistEntry> hotlistEntry() const;
    /// Adds the place shown to the hotlist (Ctrl+D); beeps when it is there already.
    void addToHotlist();
    /// The hotlist dialog: entries to open, rename, reorder and remove (Ctrl+Shift+D).
    void manageHotlist();
    /// Opens a hotlist entry here: a folder at once; a server with the session a panel has
    /// there, else with the key ring's password when one is stored (or no password needed),
    /// else through the connect dialog, filled in; an SMB share mounted as its address says.
    void openHotlistEntry(const HotlistEntry& entry);
    /// Puts the hotlist's entries into `menu`, each opening in this panel.
    void fillHotlistMenu(QMenu* menu);

    // ---- Jobs -------------------------------------------------------------------------------
    /// Shows a job in the strip at the panel's bottom. `writesHere`: the job writes into the
    /// folder shown, which lists again while it runs, at most twice a second.
    void showJob(Job* job, bool writesHere);
    JobStrip* jobStripView() const { return jobStrip; }
    /// Copy or move to the other panel as a job that waits, paused, until the user resumes it.
    void transferQueued(TransferOperation operation);

    // ---- Busy state -------------------------------------------------------------------------
    /// With a message: enter (or nest) the busy state and show the message. Without: leave
    /// one level; the last leave hides the overlay and gives focus back to the table if the
    /// overlay had it.
    void setBusy(const std::optional<QString>& message);
    int busyCount() const;
    /// How long a listing runs before the busy overlay shows.
    static constexpr int overlayDelayMs = PanelBusy::overlayDelayMs;
    /// Busy, with the overlay not shown yet: the table keeps the keys typed meanwhile and
    /// replays them when the panel is idle again, as if the listing had been instant.
    bool holdsKeys() const;
    /// Progress of the running job on the overlay (ignored while not busy): the bar is hidden
    /// when `fraction` is absent; the detail line shows `detail`.
    void setProgress(std::optional<double> fraction, const QString& detail);

    // ---- Controls ---------------------------------------------------------------------------
    void updateActionButtons();
    void updateArrowImages();
    void updateActiveAppearance();
    /// Called by the table when it takes the focus.
    void becameActive();

    // ---- Parts --------------------------------------------------------------------------------
    PanelModel* model() const { return rowsModel; }
    PanelTableView* tableView() const { return table; }
    PanelHeaderBar* headerBar() const { return header; }
    PathBar* pathBar() const;
    BusyOverlayView* busyOverlay() const { return overlay; }
    DirectoryWatcher* watcher() const { return folderWatcher; }
    QMenu* rowMenu() const { return menus->rowMenu(); }
    QMenu* headerMenu() const { return menus->headerMenu(); }
    QMenu* groupMenu() const { return menus->groupMenu(); }
    QMenu* columnsMenu() const { return menus->columnsMenu(); }
    QMenu* tagsMenu() const { return menus->tagsMenu(); }

public Q_SLOTS:
    void goUp();
    void goHome();
    void goComputer();
    void goBack();
    void goForward();
    void refresh();
    void pathClicked(const QString& path);

    void openSelected();
    void doubleClicked(int row);
    void quickLook();
    void revealInFinder();
    /// Unmounts, or ejects, the selected volume, else the one the panel shows a folder of
    /// (FilePanelVolumes.cpp).
    void unmountSelected(bool eject);
    void copyPath();
    void shareSelected();
    void newFolder();
    void renameSelected();
    void copyToOtherPanel();
    void moveToOtherPanel();
    void moveSelectedToTrash();
    void connectToServer();
    void connectFTP();
    /// Asks whether to trust an SFTP server whose key is not on record yet, and refuses one
    /// whose key changed, the panel busy meanwhile; `then` connects once the key is trusted.
    void confirmHostKey(const RemoteConfig& config, std::function<void()> then);
    /// The clipboard's files copied (or, after a Cut, moved) into the panel's folder.
    void pasteFiles();
    /// Edit › Undo (`again` false) or Redo of the last file change, in whichever folder it was.
    void undoLastChange(bool again);
    /// Adds the tag to every selected item, or removes it from all when all carry it.
    void toggleTag(const QString& name);
    void addTag();
    void editTags();
    void removeAllTags();

Q_SIGNALS:
    /// After every successful listing (local folder or computer view).
    void listed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// The panel's side of an SMB connection (busy state, the mounted share listed), for a
    /// panel that may be gone by the time they are called.
    std::function<void(const std::optional<QString>&)> shareBusy();
    std::function<void(const QString& folder)> shareOpened();
    /// The connect dialog (filled in from `preset` when given), open until a connection
    /// worked or the user cancelled; the panel then shows the server folder it found.
    void connectThroughDialog(const std::optional<RemoteConfig>& preset = std::nullopt);
    /// Asks (over `asking`) whether to trust an SFTP server whose key is not on record yet,
    /// and refuses one whose key changed; `done` follows with nothing once the key is
    /// trusted, else with the reason not to connect (ECANCELED: the user said no). Nothing
    /// follows once `asking` is gone.
    void checkHostKey(const RemoteConfig& config, QWidget* asking,
                      std::function<void(const std::optional<Error>&)> done);
    /// Logs in to a new SFTP server before its first listing, asking (over `asking`) for the
    /// key's passphrase or the password when ssh asks for one the configuration lacks;
    /// `done` follows with the signed-in session, or with why there is none.
    void signInToRemote(const RemoteConfig& config, QWidget* asking, int round,
                        std::function<void(const std::optional<Error>&, RemoteSessionPtr)> done);
    /// FTPS: a certificate nobody vouches for is asked about with its fingerprint, a pinned one
    /// that changed is refused, the panel busy meanwhile; `then` gets the configuration with
    /// the pin to check.
    void confirmCertificate(const RemoteConfig& config, std::function<void(const RemoteConfig&)> then);
    /// The same, asked over `asking`; `done` follows with the configuration to connect with,
    /// or with the reason not to (ECANCELED: the user said no).
    void checkCertificate(const RemoteConfig& config, QWidget* asking,
                          std::function<void(const std::optional<Error>&, const RemoteConfig&)> done);

    // FilePanelView.cpp
    void setupUI();
    /// What both constructors share, before the first listing.
    void setup();
    void step(PanelHistory::Step direction);
    /// Notes a listing's result in the history: a move to another place, or a step that failed.
    void recordInHistory(const Listing& result);
    /// Starts a listing of `place` with `options`; its result is applied with `selecting`
    /// (absent: the selection by names at that moment), then `then` runs.
    void list(const Location& place, const ListOptions& options, std::optional<QSet<QString>> selecting,
              std::function<void()> then = {});
    /// Shows what a listing of `place` made elsewhere found (a connection's first listing).
    void showListed(const Location& place, Listing listing);
    void startListing(const Location& place, ListingRunner::Work work, std::optional<QSet<QString>> selecting,
                      std::function<void()> then);
    /// The shown local folder in the file system's bytes; empty when no local folder is shown.
    QByteArray currentPath() const;
    void applyListing(ListingRunner::Prepared prepared, const std::optional<QSet<QString>>& selecting);
    /// The path bar of the place shown.
    void showCrumbs();
    /// A change of the place shown (Place::makeFolder, rename): made at once, or as a job of
    /// this panel titled `jobTitle` when the place's changes are jobs; `done` gets what it
    /// did, or the errors.
    using Made = std::function<void(const std::optional<Change>& made, const QList<Error>& errors)>;
    void runChange(const QString& jobTitle, std::function<Change()> change, Made done);
    /// Starts a job of the given panels (their strips show it, the job waits for others on the
    /// same places); its end is the caller's.
    Job* startJob(const QString& title, const QList<FilePanelView*>& panels,
                  FileOperations::ProgressUnit unit, RemoteWork work);
    /// Remembers the folder shown (or the computer view) for the next start.
    void storePath(const QString& path);
    void folderDidChange();
    void selectionDidChange();
    /// Tells the preview, when it serves this panel, that the selection may have changed.
    void previewSelectionChanged();
    void notifyStateChanged();
    QSet<QString> selectedNames() const;

    // FilePanelCommands.cpp
    /// Asks the command table whether `command` may run now; beeps when it says so.
    bool mayRun(Command command) const;
    void open(const FileItemPtr& item);
    /// Opens files in the applications the desktop associates with them; one alert for the
    /// files that could not be opened.
    void openInApplications(const QList<FileItemPtr>& files);
    void showShareMenu();
    /// The selected files on the clipboard, for this or another file manager to paste.
    void putFilesOnClipboard(Command command, FilesClipboard::Operation operation);

    // FilePanelRename.cpp
    void setupRename();
    /// Opens the name of an item row for editing; `typed` puts that text in, all selected.
    void beginRename(int row, const std::optional<QString>& typed = std::nullopt);
    /// After the taken-name alert: the item's name opened again with what the user typed.
    void renameAgain(const QString& previous, const QString& typed);
    /// The rename editor closed with `text` in it.
    void renameDidEnd(const QString& text);

    // FilePanelTags.cpp
    FinderTag knownTag(const QString& name) const;
    void modifyTags(const std::function<void(QList<FinderTag>&)>& change);

    // FilePanelDrops.cpp
    /// Copies or moves items into a folder as a job of this panel alone, selecting them after.
    void transferHere(const QList<QByteArray>& paths, const QByteArray& destination,
                      TransferOperation operation, std::function<void()> done = {});
    /// When a running job reads or writes one of `items` (or inside it), asks whether to go
    /// on anyway (Cancel the default); true when nothing runs there or the user agreed.
    bool confirmTouchingJobs(const QList<FileItemPtr>& items);
    bool confirmTouchingJobs(const QList<QByteArray>& paths);
    /// A folder would be put into itself: the alert, and true.
    bool refusesIntoItself(const QList<QByteArray>& paths, const QByteArray& destination);

    // FilePanelTransfers.cpp
    void transferToOtherPanel(TransferOperation operation);
    static QString transferMessage(const QList<QUrl>& urls, const QUrl& destination,
                                   TransferOperation operation);
    void didRecycle(const QList<Error>& errors, int nextRow);

    QString panelKey;
    QPointer<QObject> delegateObject; // notices the delegate's destruction when it is a QObject
    FilePanelDelegate* panelDelegate = nullptr;
    bool delegateIsObject = false;
    bool hiddenShown = false;
    bool active = false;
    bool otherOnRight = true;
    bool renaming = false;
    bool pendingReload = false;
    bool dormant = false;
    bool stale = false;
    /// What the listings asked for while dormant want: a selection and what runs after.
    std::optional<QSet<QString>> staleSelecting;
    std::function<void()> staleThen;
    QString renamingOriginal;
    FileItemPtr renamingItem;
    QPersistentModelIndex renamingIndex;
    int keptScroll = 0;
    QString storedPath;
    bool applying = false;
    bool checkingHostKey = false; ///< a new server's key or certificate is being checked: part of its listing
    Location here;                ///< the place shown
    QSet<QString> hiddenNames;    ///< the names its listing left out
    QList<Crumb> crumbs;          ///< its path bar's
    Location listingTarget;       ///< where the latest listing goes
    PanelHistory history;
    /// A Back or Forward under way, with the place it goes to.
    std::optional<std::pair<PanelHistory::Step, Location>> historyStep;
    bool shownOnce = false; ///< a first listing was shown: later ones are moves in history

    PanelModel* rowsModel = nullptr;
    PanelTableView* table = nullptr;
    PanelHeaderBar* header = nullptr;
    PanelColumns* columns = nullptr;
    ListingRunner* lister = nullptr;
    QTimer listingCount; ///< the count of items read, on the overlay while a listing runs
    BusyOverlayView* overlay = nullptr;
    PanelBusy* busy = nullptr;
    JobStrip* jobStrip = nullptr;
    QTimer jobRefresh; ///< the next listing while jobs write into the folder shown
    int jobsWritingHere = 0;
    bool queuePaused = false; ///< the next job this panel starts waits, paused
    DirectoryWatcher* folderWatcher = nullptr;
    PanelMenus* menus = nullptr;
};
