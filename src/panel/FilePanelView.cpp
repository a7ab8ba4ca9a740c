// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/FilePanelView.h"

#include "core/Localization.h"
#include "core/Preferences.h"
#include "core/SaturatingMath.h"
#include "location/ComputerView.h"
#include "location/LocalFolder.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "panel/JobStrip.h"
#include "panel/ListingRunner.h"
#include "panel/PanelColumns.h"
#include "panel/PanelHeaderBar.h"
#include "panel/PanelItemDelegate.h"
#include "panel/PanelModel.h"
#include "panel/PanelTableView.h"
#include "panel/PreviewLink.h"
#include "platform/DirectoryWatcher.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "remote/RemoteFolder.h"
#include "widgets/BusyOverlayView.h"
#include "widgets/PathBar.h"
#include "widgets/PathEditor.h"
#include "widgets/ThemeIcon.h"

#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace {

QByteArray homeFolder()
{
    return NativePath::absolute(QFile::encodeName(QDir::homePath()));
}

} // namespace

FilePanelView::FilePanelView(const QString& key, QWidget* parent) : QWidget(parent), panelKey(key)
{
    setup();
    // The start: the stored place when the panel reopens where it was, else the home folder.
    // A stored folder that is gone gives way to the home folder.
    const std::optional<QString> stored = Preferences::panelPath(key);
    const bool reopenLast = StartupFolders::current() == StartupFolder::last;
    ListOptions options;
    options.showHidden = hiddenShown;
    options.missing = ListOptions::Missing::home;
    list(reopenLast && stored ? Location::restored(*stored) : LocalFolder::at(homeFolder()), options,
         std::nullopt);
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
    ComputerView::setNetworkIcon(themeIcon(QStringLiteral("network-workgroup")));
    resize(500, 400);
    // Where the panel counts as being until its first listing arrives.
    here = LocalFolder::at(homeFolder());
    folderWatcher = new DirectoryWatcher(this);
    jobRefresh.setSingleShot(true);
    jobRefresh.setInterval(500);
    connect(&jobRefresh, &QTimer::timeout, this, &FilePanelView::folderDidChange);
    lister = new ListingRunner(this);
    // A listing that takes a while says how far it has got, as its items arrive.
    listingCount.setInterval(250);
    connect(&listingCount, &QTimer::timeout, this, [this] {
        if (const qint64 read = lister->itemsRead(); read > 0 && lister->isRunning())
            setProgress(std::nullopt, czechPlural(read, QStringLiteral("položka"), QStringLiteral("položky"),
                                                  QStringLiteral("položek")));
    });
    setupUI();
    // Restoring the mode is not a grouping change: nothing is stored or collapsed.
    rowsModel->restoreGrouping(
        Groupings::fromRaw(Preferences::panelGrouping(panelKey)).value_or(Grouping::none));
    menus = new PanelMenus(this);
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
    // QWidget's destructor deletes the child widgets after this class's own members are destroyed,
    // but connections to this object are cut only later, in QObject's. Hence the two senders are
    // disconnected by hand.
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
    // Asked for by every state change, the first ones while the table is set up.
    overlay = new BusyOverlayView(this);
    busy = new PanelBusy(this, overlay, table);
    table->setModel(rowsModel);
    table->setSelectionModel(rowsModel->selectionModel());
    auto* cells = new PanelItemDelegate(table);
    connect(cells, &PanelItemDelegate::toggleRequested, this, [this](int row) {
        // The toggle button waits while the panel is busy; a double-click (below) does not ask.
        if (busyCount() == 0)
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
    // Tells apart two cases that both leave the QPointer null: a delegate that never was a
    // QObject, which stays usable, and one that was and has been destroyed.
    delegateIsObject = delegateObject != nullptr;
}

// Null without a delegate, or once a QObject delegate is gone, so callers test the result and ask
// again each time. The destruction of a delegate that is no QObject goes unnoticed: it must be
// unset before it dies.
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

void FilePanelView::listPlace(const Location& place, const std::optional<QSet<QString>>& selecting,
                              std::function<void()> then, bool followLink)
{
    if (!place.isValid())
        return;
    ListOptions options;
    options.showHidden = hiddenShown;
    options.followLink = followLink;
    // A failing refresh of the place shown means it vanished: the panel moves up, silently.
    const bool refresh = place == here;
    options.missing = refresh ? ListOptions::Missing::nearestAncestor : ListOptions::Missing::fail;
    // Only a refresh keeps the selection by names; elsewhere those names mean other items.
    std::optional<QSet<QString>> names = selecting;
    if (!names && !refresh)
        names = QSet<QString>();
    list(place, options, std::move(names), std::move(then));
}

void FilePanelView::load(const QUrl& folder, const std::optional<QSet<QString>>& selecting)
{
    listPlace(LocalFolder::at(NativePath::absolute(NativePath::fromUrl(folder))), selecting);
}

void FilePanelView::showComputer(const std::optional<QSet<QString>>& selecting)
{
    listPlace(ComputerView::at(), selecting);
}

void FilePanelView::loadRemote(const QString& path, const std::optional<QSet<QString>>& selecting,
                               RemoteSessionPtr session, std::function<void()> then)
{
    RemoteSessionPtr s = session ? std::move(session) : remote();
    if (s)
        listPlace(RemoteFolder::at(s, path), selecting, std::move(then));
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
    listPlace(here, selecting, std::move(then));
}

void FilePanelView::setDormant(bool isDormant)
{
    dormant = isDormant;
    if (dormant || !stale)
        return;
    stale = false;
    reloadInPlace(std::exchange(staleSelecting, std::nullopt), std::exchange(staleThen, {}));
}

bool FilePanelView::isListing() const
{
    return lister->isRunning() || checkingHostKey;
}

void FilePanelView::list(const Location& place, const ListOptions& options,
                         std::optional<QSet<QString>> selecting, std::function<void()> then)
{
    startListing(
        place, [place, options](const BatchSink& batches) { return place->list(options, batches); },
        std::move(selecting), std::move(then));
}

void FilePanelView::showListed(const Location& place, Listing listing)
{
    // Sorted and applied as a listing of its own, with nothing selected.
    startListing(
        place, [listing = std::move(listing)](const BatchSink&) { return listing; }, QSet<QString>(), {});
}

void FilePanelView::startListing(const Location& place, ListingRunner::Work work,
                                 std::optional<QSet<QString>> selecting, std::function<void()> then)
{
    listingTarget = place;
    // The panel is busy from the request to the result; a quick listing never shows it.
    const QString message = place->listingMessage(here);
    if (lister->isRunning())
        busy->setMessage(message);
    else
        busy->enter(message, PanelBusy::Overlay::afterDelay);
    if (!listingCount.isActive())
        listingCount.start();
    lister->start(
        std::move(work), here, rowsModel->arrangement(),
        [this, selecting = std::move(selecting), then = std::move(then)](ListingRunner::Prepared prepared) {
            listingCount.stop();
            setBusy(std::nullopt);
            const bool listedOk = prepared.result.outcome == Listing::Outcome::listed;
            applyListing(std::move(prepared), selecting);
            if (listedOk && then)
                then();
        });
}

void FilePanelView::applyListing(ListingRunner::Prepared prepared,
                                 const std::optional<QSet<QString>>& selecting)
{
    Listing& result = prepared.result;
    recordInHistory(result);
    switch (result.outcome) {
    case Listing::Outcome::unchanged:
        return;
    case Listing::Outcome::failed:
        // The panel keeps showing what it showed before.
        FileOperations::showErrors({*result.error}, window());
        return;
    case Listing::Outcome::listed:
        break;
    }

    const QSet<QString> names = selecting ? *selecting : selectedNames();
    shownOnce = true;
    // The place left lets go of what it held (a server's session).
    here = result.location;
    hiddenNames = std::move(result.hiddenNames);

    // One report for the whole listing, not one for its selection as well.
    applying = true;
    rowsModel->setListing(std::move(prepared.sorted), std::move(prepared.rows), prepared.arrangement,
                          PanelModel::Traits{here->capabilities().groups, result.ownIcons},
                          prepared.newLocation, names);
    applying = false;
    const QList<int> selected = rowsModel->selectedRows();
    if (!selected.isEmpty())
        table->scrollTo(rowsModel->index(selected.first(), 0));
    else if (prepared.newLocation)
        table->scrollToTop();

    showCrumbs();
    here->watch(*folderWatcher, result);
    // A place that cannot be one (a server folder) never becomes the start place.
    if (const QString stored = here->storedForm(); !stored.isEmpty())
        storePath(stored);
    previewSelectionChanged();
    updateActionButtons();
    notifyStateChanged();
    Q_EMIT listed();
}

void FilePanelView::showCrumbs()
{
    crumbs = here->crumbs();
    QList<PathBar::Item> items;
    for (const Crumb& crumb : std::as_const(crumbs))
        items.append(
            {crumb.title, crumb.path, crumb.iconName.isEmpty() ? QIcon() : themeIcon(crumb.iconName)});
    header->pathBar()->setItems(items);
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
    // A place that reports no changes of its own: the job's progress says when to look again.
    if (!here->capabilities().canWatch)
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
    if ((lister->isRunning() && !(listingTarget == here)) || checkingHostKey)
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
    // Set before the reload, because listFolder() reads it when it builds the work of the listing.
    hiddenShown = show;
    reloadInPlace();
}

// ---- Navigation ----------------------------------------------------------------------------------

void FilePanelView::goUp()
{
    if (!mayRun(Command::goUp))
        return;
    // Going up selects the folder left.
    if (const std::optional<QPair<Location, QString>> up = here->parent())
        listPlace(up->first, QSet<QString>{up->second});
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::goComputer()
{
    if (!mayRun(Command::goComputer))
        return;
    const Location computer = ComputerView::at();
    if (!(here == computer)) {
        QSet<QString> names;
        if (const QString entry = ComputerView::entryFor(here); !entry.isEmpty())
            names.insert(entry);
        listPlace(computer, names);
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
    const Location target = place->location();
    historyStep = std::make_pair(direction, target);
    listPlace(target, place->selected);
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::goTo(const PanelHistory::Entry& place)
{
    if (busyCount() > 0)
        return;
    historyStep.reset();
    listPlace(place.location(), place.selected);
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::recordInHistory(const Listing& result)
{
    std::optional<PanelHistory::Step> direction;
    if (historyStep && historyStep->second == result.location) {
        direction = historyStep->first;
        historyStep.reset();
    }
    if (result.outcome == Listing::Outcome::failed) {
        // A place that cannot be listed any more (deleted, unmounted) is not offered again.
        if (direction)
            history.dropNext(*direction);
        return;
    }
    if (result.outcome != Listing::Outcome::listed || !shownOnce || result.location == here)
        return;
    PanelHistory::Entry left{here, selectedNames()};
    if (direction)
        history.stepped(*direction, std::move(left));
    else
        history.visited(std::move(left));
}

void FilePanelView::goHome()
{
    if (!mayRun(Command::goHome))
        return;
    // The empty set starts without a selection; leaving the argument out would carry over the
    // names selected in the folder being left.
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
    // The path bar's components stand for their places; the computer view's goes nowhere.
    for (const Crumb& crumb : std::as_const(crumbs)) {
        if (crumb.path != path || !crumb.target.isValid())
            continue;
        listPlace(crumb.target, QSet<QString>());
        table->setFocus(Qt::OtherFocusReason);
        return;
    }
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
    return here->summary(rowsModel->items(), selectedRowCount());
}

QString FilePanelView::posixPath() const
{
    return here->displayPath();
}

QByteArray FilePanelView::currentPath() const
{
    return here->localFolder();
}

QUrl FilePanelView::currentURL() const
{
    const QByteArray folder = here->localFolder();
    return folder.isEmpty() ? QUrl() : NativePath::toUrl(folder);
}

bool FilePanelView::isComputerView() const
{
    return here.as<ComputerView>() != nullptr;
}

bool FilePanelView::isRemote() const
{
    return here.as<RemoteFolder>() != nullptr;
}

RemoteSessionPtr FilePanelView::remote() const
{
    const RemoteFolder* server = here.as<RemoteFolder>();
    return server ? server->session() : nullptr;
}

QString FilePanelView::remotePath() const
{
    const RemoteFolder* server = here.as<RemoteFolder>();
    return server ? server->path() : QString();
}

QSet<QString> FilePanelView::listedNames() const
{
    QSet<QString> names = hiddenNames;
    for (const FileItemPtr& item : rowsModel->items())
        names.insert(item->name);
    return names;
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
        // The preview is handed to this panel first and told of the selection second, so that the
        // report comes from the panel it now serves.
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
    // Only this copy is changed; state() still reports the panel as busy to those who ask. As the
    // buttons look the same either way, setBusy() has no need to update them.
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
    if (message)
        busy->enter(*message, PanelBusy::Overlay::now);
    else
        busy->leave();
}

int FilePanelView::busyCount() const
{
    return busy->level();
}

bool FilePanelView::holdsKeys() const
{
    return busy->holdsKeys();
}

void FilePanelView::setProgress(std::optional<double> fraction, const QString& detail)
{
    busy->setProgress(fraction, detail);
}
