// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/FilePanelView.h"

#include "core/Localization.h"
#include "core/Preferences.h"
#include "operations/FileOperations.h"
#include "panel/BusyOverlayView.h"
#include "panel/PanelTableModel.h"
#include "panel/PanelTableView.h"
#include "panel/PathBar.h"
#include "panel/ThemeIcon.h"
#include "platform/DirectoryWatcher.h"
#include "platform/FolderListing.h"
#include "platform/NativePath.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

namespace {

const QString computerMarker = QStringLiteral("::computer");

QString standardized(const QUrl& url)
{
    return QDir::cleanPath(url.toLocalFile());
}

QString parentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

FilePanelView::FilePanelView(const QString& key, QWidget* parent) : QWidget(parent), panelKey(key)
{
    const std::optional<QString> stored = Preferences::panelPath(key);
    const bool reopenLast = StartupFolders::current() == StartupFolder::last;
    current = QUrl::fromLocalFile(QDir::cleanPath(QDir::homePath()));
    if (reopenLast && stored && *stored != computerMarker && QFileInfo::exists(*stored))
        current = QUrl::fromLocalFile(QDir::cleanPath(*stored));

    ensureIconTheme();
    resize(500, 400);
    folderWatcher = new DirectoryWatcher(this);
    setupUI();
    setupColumns();
    // Restoring the mode is not a grouping change: nothing is stored or collapsed.
    groupingMode = Groupings::fromRaw(Preferences::panelGrouping(key)).value_or(Grouping::none);
    setupMenus();
    connect(folderWatcher, &DirectoryWatcher::changed, this, &FilePanelView::folderDidChange);

    if (reopenLast && stored && *stored == computerMarker)
        showComputer();
    else
        load(current);
}

FilePanelView::~FilePanelView()
{
    // The table and its model read the rows this panel owns: they go before the rows do.
    folderWatcher->disconnect(this);
    delete table;
    table = nullptr;
    delete model;
    model = nullptr;
}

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

// ---- Listing -------------------------------------------------------------------------------

void FilePanelView::load(const QUrl& folder, const std::optional<QSet<QString>>& selecting)
{
    const QString path = standardized(folder);
    // The bytes of the path, so folders whose names are no valid UTF-8 can be listed too.
    const QByteArray native = NativePath::clean(NativePath::fromUrl(folder));
    FolderListing listing = FolderListing::read(native, hiddenShown);
    if (listing.error) {
        if (!computerView && path == standardized(current)) {
            // The shown folder vanished: move to the nearest existing ancestor, silently.
            QString up = parentPath(path);
            while (up != QLatin1String("/") && !QFileInfo::exists(up))
                up = parentPath(up);
            if (up != path)
                load(QUrl::fromLocalFile(up));
            return;
        }
        FileOperations::showErrors({*listing.error}, window());
        return;
    }

    const QSet<QString> names = selecting ? *selecting : selectedNames();
    const bool folderChanged = computerView || path != standardized(current);
    if (folderChanged)
        expanded.clear();
    computerView = false;
    current = NativePath::toUrl(native);

    listingInProgress = true;
    sorted.assign(std::move(listing.items));
    sortItems();
    const QList<int> rowsToSelect = rowIndexes(names);
    selectRows(rowsToSelect);
    if (!rowsToSelect.isEmpty())
        table->scrollTo(model->index(rowsToSelect.first(), 0));
    else if (folderChanged)
        table->scrollToTop();
    listingInProgress = false;

    pathControl->setPath(path);
    folderWatcher->watch(path);
    Preferences::setPanelPath(panelKey, path);
    updateActionButtons();
    notifyStateChanged();
    Q_EMIT listed();
}

void FilePanelView::showComputer(const std::optional<QSet<QString>>& selecting)
{
    QList<FileItemPtr> volumes;
    for (const Volume& volume : Volumes::mounted())
        volumes.append(std::make_shared<const FileItem>(
            QUrl::fromLocalFile(volume.mountPoint), volume.name,
            volume.isNetwork ? L(u"Síťový svazek") : QStringLiteral("Disk"), volume.capacity));
    if (const std::optional<QString> network = Volumes::networkFolder())
        volumes.append(std::make_shared<const FileItem>(QUrl::fromLocalFile(*network), L(u"Síť"), L(u"Síť"),
                                                        std::nullopt,
                                                        themeIcon(QStringLiteral("network-workgroup"))));

    const QSet<QString> names = selecting ? *selecting : (computerView ? selectedNames() : QSet<QString>());
    computerView = true;
    listingInProgress = true;
    sorted.assign(std::move(volumes));
    sortItems();
    selectRows(rowIndexes(names));
    listingInProgress = false;

    pathControl->setSingleItem(L(u"Počítač"), themeIcon(QStringLiteral("computer")));
    folderWatcher->watchMountTable();
    Preferences::setPanelPath(panelKey, computerMarker);
    updateActionButtons();
    notifyStateChanged();
    Q_EMIT listed();
}

void FilePanelView::folderDidChange()
{
    if (renaming) {
        pendingReload = true;
        return;
    }
    if (computerView)
        showComputer();
    else
        load(current);
}

// ---- Navigation ----------------------------------------------------------------------------

void FilePanelView::goUp()
{
    if (busyLevel > 0 || computerView)
        return;
    const QString path = standardized(current);
    if (path == QLatin1String("/")) {
        goComputer();
        return;
    }
    load(QUrl::fromLocalFile(parentPath(path)), QSet<QString>{QFileInfo(path).fileName()});
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::goComputer()
{
    if (busyLevel > 0)
        return;
    if (!computerView) {
        QSet<QString> names;
        if (const std::optional<Volume> volume = Volumes::holding(standardized(current)))
            names.insert(volume->name);
        showComputer(names);
    }
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::goHome()
{
    if (busyLevel > 0)
        return;
    load(QUrl::fromLocalFile(QDir::cleanPath(QDir::homePath())), QSet<QString>());
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::refresh()
{
    if (busyLevel > 0)
        return;
    if (computerView)
        showComputer();
    else
        load(current);
}

void FilePanelView::pathClicked(const QString& path)
{
    if (computerView || path.isEmpty())
        return;
    load(QUrl::fromLocalFile(QDir::cleanPath(path)), QSet<QString>());
    table->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::setShowHidden(bool show)
{
    if (show == hiddenShown)
        return;
    hiddenShown = show;
    if (computerView)
        showComputer();
    else
        load(current);
}

// ---- Sorting, rows and selection ----------------------------------------------------------

void FilePanelView::sortItems()
{
    const QHeaderView* header = table->horizontalHeader();
    const int section = header->sortIndicatorSection();
    const ColumnID column =
        section >= 0 && section < model->columnCount() ? PanelTableModel::columnAt(section) : ColumnID::name;
    sorted.sort(column, header->sortIndicatorOrder() == Qt::AscendingOrder);
    buildRows();
}

void FilePanelView::buildRows()
{
    QList<PanelRow> fresh =
        sorted.buildRows(groupingMode, computerView, expanded, QDateTime::currentDateTime());
    model->beginReset();
    panelRows.swap(fresh);
    model->endReset();
}

void FilePanelView::selectRows(const QList<int>& rowList)
{
    QItemSelection selection;
    const int lastColumn = model->columnCount() - 1;
    for (int i = 0; i < rowList.size();) {
        int j = i;
        while (j + 1 < rowList.size() && rowList[j + 1] == rowList[j] + 1)
            ++j;
        selection.select(model->index(rowList[i], 0), model->index(rowList[j], lastColumn));
        i = j + 1;
    }
    QItemSelectionModel* selectionModel = table->selectionModel();
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rowList.isEmpty())
        selectionModel->setCurrentIndex(model->index(rowList.first(), 0), QItemSelectionModel::NoUpdate);
}

QList<int> FilePanelView::selectedRows() const
{
    // Ranges can include header rows (select all): only item rows count.
    std::vector<char> marked(panelRows.size(), 0);
    for (const QItemSelectionRange& range : table->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row >= 0 && row < panelRows.size() && !panelRows[row].isGroup())
                marked[row] = 1;
    QList<int> rowList;
    for (int row = 0; row < static_cast<int>(marked.size()); ++row)
        if (marked[row])
            rowList.append(row);
    return rowList;
}

int FilePanelView::selectedRowCount() const
{
    return static_cast<int>(selectedRows().size());
}

QList<FileItemPtr> FilePanelView::selectedItems() const
{
    QList<FileItemPtr> list;
    for (int row : selectedRows())
        list.append(panelRows[row].item);
    return list;
}

QSet<QString> FilePanelView::selectedNames() const
{
    QSet<QString> names;
    for (int row : selectedRows())
        names.insert(panelRows[row].item->name);
    return names;
}

QList<int> FilePanelView::rowIndexes(const QSet<QString>& names) const
{
    QList<int> indexes;
    if (names.isEmpty())
        return indexes;
    for (int row = 0; row < panelRows.size(); ++row)
        if (const FileItemPtr& item = panelRows[row].item; item && names.contains(item->name))
            indexes.append(row);
    return indexes;
}

FileItemPtr FilePanelView::fileItem(int row) const
{
    if (row < 0 || row >= panelRows.size())
        return nullptr;
    return panelRows[row].item;
}

void FilePanelView::selectionDidChange()
{
    if (listingInProgress)
        return;
    updateActionButtons();
    notifyStateChanged();
}

void FilePanelView::sortDescriptorsDidChange()
{
    if (buildingColumns)
        return;
    const QSet<QString> names = selectedNames();
    const int scroll = table->verticalScrollBar()->value();
    sortItems();
    selectRows(rowIndexes(names));
    table->verticalScrollBar()->setValue(scroll);
    saveColumnState();
}

// ---- Grouping --------------------------------------------------------------------------------

void FilePanelView::setGrouping(Grouping mode)
{
    groupingMode = mode;
    expanded.clear();
    Preferences::setPanelGrouping(panelKey, Groupings::rawValue(mode));
    const QSet<QString> names = selectedNames();
    sortItems();
    selectRows(rowIndexes(names));
}

void FilePanelView::toggleGroup(int row)
{
    if (row < 0 || row >= panelRows.size() || !panelRows[row].isGroup())
        return;
    const QString title = panelRows[row].title;
    const QSet<QString> names = selectedNames();
    if (expanded.contains(title))
        expanded.remove(title);
    else
        expanded.insert(title);
    const int scroll = table->verticalScrollBar()->value();
    buildRows();
    selectRows(rowIndexes(names));
    table->verticalScrollBar()->setValue(scroll);
}

void FilePanelView::toggleGroupFromButton(int row)
{
    if (busyLevel > 0)
        return;
    toggleGroup(row);
}

// ---- Status ----------------------------------------------------------------------------------

QString FilePanelView::statusText() const
{
    const QList<FileItemPtr>& list = sorted.items();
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
            bytes += item->size.value_or(0);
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
    if (computerView)
        return L(u"Počítač  (disky a síť)");
    return standardized(current);
}

void FilePanelView::becameActive()
{
    if (FilePanelDelegate* d = delegate())
        d->filePanelDidBecomeActive(this);
}
