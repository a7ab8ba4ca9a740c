// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/FilePanelView.h"

#include "core/Localization.h"
#include "core/Preferences.h"
#include "core/SaturatingMath.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "panel/BusyOverlayView.h"
#include "panel/JobStrip.h"
#include "panel/ListingRunner.h"
#include "panel/PanelColumns.h"
#include "panel/PanelHeaderBar.h"
#include "panel/PanelItemDelegate.h"
#include "panel/PanelModel.h"
#include "panel/PanelTableView.h"
#include "panel/PathBar.h"
#include "panel/PathEditor.h"
#include "panel/PreviewLink.h"
#include "panel/ThemeIcon.h"
#include "platform/DirectoryWatcher.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString computerMarker = QStringLiteral("::computer");

QByteArray homeFolder()
{
    return NativePath::absolute(QFile::encodeName(QDir::homePath()));
}

} // namespace

FilePanelView::FilePanelView(const QString& key, QWidget* parent) : QWidget(parent), panelKey(key)
{
    setup();
    // The start: the stored folder (or the computer view) when the panel reopens where it
    // was, else the home folder. A stored folder that is gone gives way to the home folder.
    const bool reopenLast = StartupFolders::current() == StartupFolder::last;
    if (reopenLast && storedPath == computerMarker) {
        showComputer();
    } else if (reopenLast && Preferences::panelPath(key)) {
        const QByteArray path = NativePath::absolute(QFile::encodeName(storedPath));
        list(PanelLocation::folder(path),
             PanelListing::folder(path, hiddenShown, PanelListing::Missing::home), std::nullopt);
    } else {
        load(current);
    }
}

FilePanelView::FilePanelView(const QString& key, const PanelHistory::Entry& start, QWidget* parent)
    : QWidget(parent), panelKey(key)
{
    setup();
    listPlace(start.location(), start.selected);
}

void FilePanelView::setup()
{
    ensureIconTheme();
    resize(500, 400);
    current = NativePath::toUrl(homeFolder());
    folderWatcher = new DirectoryWatcher(this);
    jobRefresh.setSingleShot(true);
    jobRefresh.setInterval(500);
    connect(&jobRefresh, &QTimer::timeout, this, &FilePanelView::folderDidChange);
    lister = new ListingRunner(this);
    revealTimer.setSingleShot(true);
    revealTimer.setInterval(overlayDelayMs);
    connect(&revealTimer, &QTimer::timeout, this, &FilePanelView::revealOverlay);
    setupUI();
    // Restoring the mode is not a grouping change: nothing is stored or collapsed.
    rowsModel->restoreGrouping(
        Groupings::fromRaw(Preferences::panelGrouping(panelKey)).value_or(Grouping::none));
    setupMenus();
    connect(folderWatcher, &DirectoryWatcher::changed, this, &FilePanelView::folderDidChange);
    // The first listing already shows what the setting asks for: turning it on afterwards
    // would list the home folder again over the restored one.
    hiddenShown = Preferences::showHidden();
    storedPath = Preferences::panelPath(panelKey).value_or(QString());
}

FilePanelView::~FilePanelView()
{
    // Taking the children apart closes an open rename editor; its end must not reach the
    // members already gone, nor rename anything.
    renaming = false;
    disconnect(table->itemDelegate(), nullptr, this, nullptr);
    disconnect(rowsModel, nullptr, this, nullptr);
}

void FilePanelView::setupUI()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    header = new PanelHeaderBar(this);
    connect(header, &PanelHeaderBar::commandRequested, this, [this](Command command) { perform(command); });
    connect(header->pathBar(), &PathBar::clicked, this, &FilePanelView::pathClicked);
    connect(header->pathBar(), &PathBar::editRequested, this, [this] { perform(Command::editPath); });
    connect(header->pathBar()->editor(), &PathEditor::entered, this, &FilePanelView::openTypedPath);
    connect(header->pathBar()->editor(), &PathEditor::cancelled, this, [this] {
        const bool focused = header->pathBar()->editor()->hasFocus();
        header->pathBar()->endEditing();
        if (focused)
            table->setFocus(Qt::OtherFocusReason);
    });
    outer->addWidget(header);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    outer->addWidget(separator);

    rowsModel = new PanelModel(this);
    table = new PanelTableView(this);
    table->setModel(rowsModel);
    table->setSelectionModel(rowsModel->selectionModel());
    auto* cells = new PanelItemDelegate(table);
    connect(cells, &PanelItemDelegate::toggleRequested, this, [this](int row) {
        // The toggle button waits while the panel is busy; a double-click (below) does not ask.
        if (busyLevel == 0)
            toggleGroup(row);
    });
    table->setItemDelegate(cells);
    setupRename();
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setIconSize(QSize(16, 16));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    // Fixed row heights keep 100 000 rows cheap to lay out.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setHighlightSections(false);
    table->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Files are dragged out and dropped in; PanelTableView decides with the panel.
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDropIndicatorShown(false);
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { doubleClicked(index.row()); });
    connect(rowsModel, &PanelModel::selectionChanged, this, &FilePanelView::selectionDidChange);
    // Rebuilding the rows (sorting, grouping, a refresh) leaves the scroll position alone.
    connect(rowsModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { keptScroll = table->verticalScrollBar()->value(); });
    connect(rowsModel, &QAbstractItemModel::modelReset, this,
            [this] { table->verticalScrollBar()->setValue(keptScroll); });
    outer->addWidget(table, 1);
    setFocusProxy(table);
    jobStrip = new JobStrip(this);
    outer->addWidget(jobStrip);

    columns = new PanelColumns(table, table->horizontalHeader(), panelKey, this);
    // Sorting follows the header's indicator, the restored one included.
    table->setSortingEnabled(true);

    overlay = new BusyOverlayView(this);
    overlay->setGeometry(rect());

    updateArrowImages();
    updateActiveAppearance();
}

void FilePanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    overlay->setGeometry(rect());
}

void FilePanelView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateActiveAppearance();
}

// ---- The main window's link --------------------------------------------------------------------

void FilePanelView::setDelegate(FilePanelDelegate* delegate)
{
    panelDelegate = delegate;
    delegateObject = dynamic_cast<QObject*>(delegate);
    delegateIsObject = delegateObject != nullptr;
}

FilePanelDelegate* FilePanelView::delegate() const
{
    if (delegateIsObject && !delegateObject)
        return nullptr;
    return panelDelegate;
}

void FilePanelView::notifyStateChanged()
{
    if (FilePanelDelegate* d = delegate())
        d->filePanelDidChangeState(this);
}

// ---- Listing -------------------------------------------------------------------------------------

void FilePanelView::load(const QUrl& folder, const std::optional<QSet<QString>>& selecting)
{
    listFolder(NativePath::absolute(NativePath::fromUrl(folder)), selecting, {});
}

void FilePanelView::listFolder(const QByteArray& path, const std::optional<QSet<QString>>& selecting,
                               std::function<void()> then, bool followLink)
{
    // A failing refresh of the shown folder means it vanished: the panel moves up, silently.
    const bool shown = !computerView && !isRemote() && path == currentPath();
    list(PanelLocation::folder(path),
         PanelListing::folder(path, hiddenShown,
                              shown ? PanelListing::Missing::nearestAncestor : PanelListing::Missing::fail,
                              followLink),
         selecting, std::move(then));
}

void FilePanelView::showComputer(const std::optional<QSet<QString>>& selecting)
{
    listComputer(selecting, {});
}

void FilePanelView::listComputer(const std::optional<QSet<QString>>& selecting, std::function<void()> then)
{
    // Entering the computer view selects what it is told to; only a refresh keeps names.
    std::optional<QSet<QString>> names = selecting;
    if (!names && !computerView)
        names = QSet<QString>();
    list(PanelLocation::computer(), PanelListing::computer(themeIcon(QStringLiteral("network-workgroup"))),
         names, std::move(then));
}

void FilePanelView::reloadInPlace(const std::optional<QSet<QString>>& selecting, std::function<void()> then)
{
    if (dormant) {
        // Listed once it is shown again, with what the requests meanwhile asked for.
        stale = true;
        if (selecting)
            staleSelecting = selecting;
        if (then)
            staleThen = [before = std::move(staleThen), then = std::move(then)] {
                if (before)
                    before();
                then();
            };
        return;
    }
    if (isRemote())
        loadRemote(remoteFolder, selecting, nullptr, std::move(then));
    else if (computerView)
        listComputer(selecting, std::move(then));
    else
        listFolder(currentPath(), selecting, std::move(then));
}

void FilePanelView::setDormant(bool isDormant)
{
    dormant = isDormant;
    if (dormant || !stale)
        return;
    stale = false;
    reloadInPlace(std::exchange(staleSelecting, std::nullopt), std::exchange(staleThen, {}));
}

PanelLocation FilePanelView::shownLocation() const
{
    if (isRemote())
        return PanelLocation::remote(remoteSession, remoteFolder);
    if (computerView)
        return PanelLocation::computer();
    return PanelLocation::folder(currentPath());
}

bool FilePanelView::isListing() const
{
    return lister->isRunning() || checkingHostKey;
}

void FilePanelView::list(const PanelLocation& location, ListingWork work,
                         std::optional<QSet<QString>> selecting, std::function<void()> then)
{
    listingTarget = location;
    // The panel is busy from the request to the result; a quick listing never shows it.
    const QString message = listingMessage(location);
    if (lister->isRunning())
        overlay->setMessage(message);
    else
        enterBusy(message, BusyOverlay::afterDelay);
    const PanelLocation shown = shownLocation();
    lister->start(
        std::move(work), shown, rowsModel->arrangement(),
        [this, selecting = std::move(selecting), then = std::move(then)](ListingRunner::Prepared prepared) {
            setBusy(std::nullopt);
            const bool listedOk = prepared.result.outcome == ListingResult::Outcome::listed;
            applyListing(std::move(prepared), selecting);
            if (listedOk && then)
                then();
        });
}

void FilePanelView::applyListing(ListingRunner::Prepared prepared,
                                 const std::optional<QSet<QString>>& selecting)
{
    ListingResult& result = prepared.result;
    recordInHistory(result);
    switch (result.outcome) {
    case ListingResult::Outcome::unchanged:
        return;
    case ListingResult::Outcome::failed:
        // The panel keeps showing what it showed before.
        FileOperations::showErrors({*result.error}, window());
        return;
    case ListingResult::Outcome::listed:
        break;
    }

    const PanelLocation& location = result.location;
    const bool toComputer = location.kind == PanelLocation::Kind::computer;
    const bool toRemote = location.kind == PanelLocation::Kind::remote;
    const QSet<QString> names = selecting ? *selecting : selectedNames();
    shownOnce = true;
    computerView = toComputer;
    if (toRemote) {
        // The last local folder stays in currentURL: leaving remote mode returns there.
        remoteSession = location.session;
        remoteFolder = location.remotePath;
        remoteFolderNames = std::move(result.hiddenNames);
        for (const FileItemPtr& item : prepared.sorted.items())
            remoteFolderNames.insert(item->name);
    } else {
        // Another listing ends remote mode and releases the session.
        remoteSession.reset();
        remoteFolderNames.clear();
        if (!toComputer)
            current = NativePath::toUrl(location.path);
    }

    // One report for the whole listing, not one for its selection as well.
    applying = true;
    rowsModel->setListing(std::move(prepared.sorted), std::move(prepared.rows), prepared.arrangement,
                          toComputer, prepared.newLocation, names);
    applying = false;
    const QList<int> selected = rowsModel->selectedRows();
    if (!toComputer) {
        if (!selected.isEmpty())
            table->scrollTo(rowsModel->index(selected.first(), 0));
        else if (prepared.newLocation)
            table->scrollToTop();
    }

    if (toRemote) {
        // A server folder is not watched, and never becomes the start folder.
        updateRemotePathControl();
        folderWatcher->stop();
    } else if (toComputer) {
        header->pathBar()->setSingleItem(L(u"Počítač"), themeIcon(QStringLiteral("computer")));
        folderWatcher->watchMountTable();
        storePath(computerMarker);
    } else {
        const QString shownPath = NativePath::display(location.path);
        header->pathBar()->setPath(shownPath);
        folderWatcher->adopt(result.watch ? std::move(*result.watch) : FolderWatch(), shownPath);
        storePath(shownPath);
    }
    previewSelectionChanged();
    updateActionButtons();
    notifyStateChanged();
    Q_EMIT listed();
}

void FilePanelView::storePath(const QString& path)
{
    // Written to disk at once; a refresh of the same folder has nothing new to store.
    if (storedPath == path)
        return;
    storedPath = path;
    Preferences::setPanelPath(panelKey, path);
}

void FilePanelView::showJob(Job* job, bool writesHere)
{
    if (!job || !job->isActive())
        return;
    jobStrip->addJob(job);
    if (!writesHere)
        return;
    ++jobsWritingHere;
    // A server folder has no watcher: the job's progress says when to look again.
    if (isRemote())
        connect(job, &Job::changed, this, [this] {
            if (!jobRefresh.isActive())
                jobRefresh.start();
        });
    connect(job, &Job::finished, this, [this] { --jobsWritingHere; });
}

void FilePanelView::folderDidChange()
{
    // A job writing here changes the folder all the time: list it at most twice a second.
    if (jobsWritingHere > 0 && sender() != &jobRefresh) {
        if (!jobRefresh.isActive())
            jobRefresh.start();
        return;
    }
    // A listing of another place is on its way (a folder being entered, a server being
    // connected to, its key being checked): listing the place it leaves again would drop it.
    if ((lister->isRunning() && !(listingTarget == shownLocation())) || checkingHostKey)
        return;
    if (renaming) {
        pendingReload = true;
        return;
    }
    reloadInPlace();
}

void FilePanelView::setShowHidden(bool show)
{
    if (show == hiddenShown)
        return;
    hiddenShown = show;
    reloadInPlace();
}

// ---- Navigation ----------------------------------------------------------------------------------

void FilePanelView::goUp()
{
    if (!mayRun(Command::goUp))
        return;
    if (isRemote()) {
        // The login folder is the top; going up selects the folder left.
        if (remoteFolder.isEmpty())
            return;
        const qsizetype slash = remoteFolder.lastIndexOf(u'/');
        loadRemote(slash < 0 ? QString() : remoteFolder.left(slash),
                   QSet<QString>{remoteFolder.mid(slash + 1)});
        table->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QByteArray path = currentPath();
    if (path == "/") {
        goComputer();
        return;
    }
    load(NativePath::toUrl(FileIdentity::folderOf(path)),
         QSet<QString>{NativePath::display(NativePath::fileName(path))});
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::goComputer()
{
    if (!mayRun(Command::goComputer))
        return;
    if (!computerView) {
        QSet<QString> names;
        if (const std::optional<Volume> volume = Volumes::holding(NativePath::display(currentPath())))
            names.insert(volume->name);
        showComputer(names);
    }
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::goBack()
{
    step(PanelHistory::Step::back);
}

void FilePanelView::goForward()
{
    step(PanelHistory::Step::forward);
}

void FilePanelView::step(PanelHistory::Step direction)
{
    if (!mayRun(direction == PanelHistory::Step::back ? Command::goBack : Command::goForward))
        return;
    const PanelHistory::Entry* place = history.peek(direction);
    if (!place) {
        Prompt::instance().beep();
        return;
    }
    const PanelLocation location = place->location();
    historyStep = std::make_pair(direction, location);
    listPlace(location, place->selected);
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::goTo(const PanelHistory::Entry& place)
{
    if (busyLevel > 0)
        return;
    historyStep.reset();
    listPlace(place.location(), place.selected);
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::listPlace(const PanelLocation& location, const QSet<QString>& selected)
{
    switch (location.kind) {
    case PanelLocation::Kind::computer:
        return showComputer(selected);
    case PanelLocation::Kind::remote:
        return loadRemote(location.remotePath, selected, location.session);
    case PanelLocation::Kind::folder:
        return listFolder(location.path, selected, {});
    }
}

void FilePanelView::recordInHistory(const ListingResult& result)
{
    std::optional<PanelHistory::Step> direction;
    if (historyStep && historyStep->second == result.location) {
        direction = historyStep->first;
        historyStep.reset();
    }
    if (result.outcome == ListingResult::Outcome::failed) {
        // A place that cannot be listed any more (deleted, unmounted) is not offered again.
        if (direction)
            history.dropNext(*direction);
        return;
    }
    if (result.outcome != ListingResult::Outcome::listed || !shownOnce || result.location == shownLocation())
        return;
    PanelHistory::Entry left{shownLocation(), selectedNames()};
    if (direction)
        history.stepped(*direction, std::move(left));
    else
        history.visited(std::move(left));
}

QString FilePanelView::placeTitle(const PanelLocation& location) const
{
    switch (location.kind) {
    case PanelLocation::Kind::computer:
        return L(u"Počítač");
    case PanelLocation::Kind::remote:
        return location.session ? location.session->displayURL(location.remotePath) : QString();
    case PanelLocation::Kind::folder:
        break;
    }
    return Volumes::displayPath(NativePath::display(location.path));
}

void FilePanelView::goHome()
{
    if (!mayRun(Command::goHome))
        return;
    load(NativePath::toUrl(homeFolder()), QSet<QString>());
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::refresh()
{
    if (!mayRun(Command::refresh))
        return;
    reloadInPlace();
}

void FilePanelView::pathClicked(const QString& path)
{
    if (isRemote()) {
        // The path bar's items give their server folder; the first is the login folder ("").
        loadRemote(path);
        table->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (computerView || path.isEmpty())
        return;
    load(QUrl::fromLocalFile(path), QSet<QString>());
    table->setFocus(Qt::OtherFocusReason);
}

// ---- Rows, grouping and selection ------------------------------------------------------------------

const QList<FileItemPtr>& FilePanelView::items() const
{
    return rowsModel->items();
}

const QList<PanelRow>& FilePanelView::rows() const
{
    return rowsModel->rows();
}

Grouping FilePanelView::grouping() const
{
    return rowsModel->grouping();
}

const QSet<QString>& FilePanelView::expandedGroups() const
{
    return rowsModel->expandedGroups();
}

QList<FileItemPtr> FilePanelView::selectedItems() const
{
    return rowsModel->selectedItems();
}

QSet<QString> FilePanelView::selectedNames() const
{
    return rowsModel->selectedNames();
}

QList<int> FilePanelView::rowIndexes(const QSet<QString>& names) const
{
    return rowsModel->rowIndexes(names);
}

FileItemPtr FilePanelView::fileItem(int row) const
{
    return rowsModel->fileItem(row);
}

int FilePanelView::selectedRowCount() const
{
    return static_cast<int>(rowsModel->selectedRows().size());
}

void FilePanelView::selectionDidChange()
{
    if (applying)
        return;
    previewSelectionChanged();
    updateActionButtons();
    notifyStateChanged();
}

void FilePanelView::setGrouping(Grouping mode)
{
    Preferences::setPanelGrouping(panelKey, Groupings::rawValue(mode));
    rowsModel->setGrouping(mode);
}

void FilePanelView::toggleGroup(int row)
{
    rowsModel->toggleGroup(row);
}

void FilePanelView::toggleColumn(ColumnID column)
{
    columns->toggle(column);
}

void FilePanelView::resetColumns()
{
    columns->reset();
}

bool FilePanelView::isColumnHidden(ColumnID column) const
{
    return columns->isHidden(column);
}

// ---- Status ----------------------------------------------------------------------------------------

QString FilePanelView::statusText() const
{
    const QList<FileItemPtr>& list = rowsModel->items();
    if (computerView)
        return L(u"Počítač: ") + czechPlural(list.size(), QStringLiteral("položka"),
                                             QStringLiteral("položky"), QStringLiteral("položek"));
    qint64 folders = 0;
    qint64 files = 0;
    qint64 bytes = 0;
    for (const FileItemPtr& item : list) {
        if (item->isFolderLike) {
            ++folders;
        } else {
            ++files;
            bytes = saturatingAdd(bytes, item->size.value_or(0));
        }
    }
    QString text =
        czechPlural(folders, QStringLiteral("složka"), QStringLiteral("složky"), QStringLiteral("složek")) +
        QStringLiteral(", ") +
        czechPlural(files, QStringLiteral("soubor"), QStringLiteral("soubory"), QStringLiteral("souborů"));
    if (files > 0)
        text += QStringLiteral(" (") + FileItem::sizeFormatter().string(bytes) + QLatin1Char(')');
    if (const int selected = selectedRowCount(); selected > 0)
        text += L(u" · vybráno: %@", selected);
    return text;
}

QString FilePanelView::posixPath() const
{
    if (isRemote())
        return remoteSession->displayURL(remoteFolder);
    if (computerView)
        return L(u"Počítač  (disky a síť)");
    return NativePath::display(currentPath());
}

QByteArray FilePanelView::currentPath() const
{
    return NativePath::absolute(NativePath::fromUrl(current));
}

// ---- Controls -----------------------------------------------------------------------------------

PathBar* FilePanelView::pathBar() const
{
    return header->pathBar();
}

void FilePanelView::becameActive()
{
    if (FilePanelDelegate* d = delegate())
        d->filePanelDidBecomeActive(this);
    // A shown preview follows the active panel.
    if (PreviewLink* preview = PreviewLink::installed();
        preview && preview->isShown() && preview->servedPanel() != this) {
        preview->beginControl(this);
        preview->selectionChanged(this);
    }
}

void FilePanelView::previewSelectionChanged()
{
    if (PreviewLink* preview = PreviewLink::installed())
        preview->selectionChanged(this);
}

void FilePanelView::setActive(bool isActive)
{
    active = isActive;
    updateActiveAppearance();
}

void FilePanelView::updateActiveAppearance()
{
    if (header)
        header->setActiveTint(active);
    if (!table)
        return;
    // A palette whose inactive selection looks like the active one (some styles' own) gets a
    // muted one, or the two panels would look alike.
    QPalette colours = palette();
    const QColor highlight = colours.color(QPalette::Active, QPalette::Highlight);
    if (colours.color(QPalette::Inactive, QPalette::Highlight) == highlight) {
        const QColor window = colours.color(QPalette::Active, QPalette::Window);
        colours.setColor(QPalette::Inactive, QPalette::Highlight,
                         QColor::fromRgbF((highlight.redF() + window.redF() * 2) / 3,
                                          (highlight.greenF() + window.greenF() * 2) / 3,
                                          (highlight.blueF() + window.blueF() * 2) / 3));
        colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         colours.color(QPalette::Active, QPalette::Text));
    }
    table->setPalette(colours);
    table->viewport()->update();
}

void FilePanelView::updateActionButtons()
{
    // The overlay keeps a busy panel's buttons out of reach; they keep their look meanwhile.
    PanelState idle = state();
    idle.busyCount = 0;
    header->updateButtons([&idle](Command command) { return Commands::isEnabled(command, idle); });
}

void FilePanelView::updateArrowImages()
{
    header->setArrows(otherOnRight);
}

// ---- Busy state ----------------------------------------------------------------------------------

void FilePanelView::setBusy(const std::optional<QString>& message)
{
    if (message) {
        enterBusy(*message, BusyOverlay::now);
        return;
    }
    if (busyLevel < 1)
        return;
    if (--busyLevel > 0)
        return;
    revealTimer.stop();
    if (!overlay->isHidden()) {
        overlay->stopSpinner();
        // Give the focus back before hiding, or Qt would pass it to the next widget in the chain.
        if (window()->focusWidget() == overlay)
            table->setFocus(Qt::OtherFocusReason);
        overlay->hide();
    }
    // Keys typed while a quick listing ran act now, on what it listed.
    table->replayHeldKeys();
    for (std::function<void()>& command : heldCommands)
        QMetaObject::invokeMethod(this, std::move(command), Qt::QueuedConnection);
    heldCommands.clear();
}

void FilePanelView::enterBusy(const QString& message, BusyOverlay overlayShows)
{
    overlay->setMessage(message);
    ++busyLevel;
    if (!overlay->isHidden())
        return;
    if (overlayShows == BusyOverlay::now)
        revealOverlay();
    else if (!revealTimer.isActive())
        revealTimer.start();
}

void FilePanelView::revealOverlay()
{
    revealTimer.stop();
    if (busyLevel == 0 || !overlay->isHidden())
        return;
    overlay->setGeometry(rect());
    overlay->raise();
    overlay->show();
    overlay->startSpinner();
    overlay->resetProgress();
    // Keys typed on the busy panel must reach the overlay, which beeps.
    QWidget* focus = window()->focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        overlay->setFocus(Qt::OtherFocusReason);
    // Shown before the caller goes on with its work.
    if (isVisible())
        repaint();
}

bool FilePanelView::holdsKeys() const
{
    return busyLevel > 0 && overlay->isHidden();
}

void FilePanelView::setProgress(std::optional<double> fraction, const QString& detail)
{
    if (busyLevel == 0)
        return;
    overlay->setFraction(fraction);
    overlay->setDetail(detail);
}
