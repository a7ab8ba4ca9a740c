// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's commands and menus. Every command comes through perform(), whatever carried it
// (a menu item, a button, a key, the main window); the command table decides whether it runs.
// Commands whose work is not part of the program yet are wired, disabled, and do nothing.
#include "panel/FilePanelView.h"

#include "operations/UndoHistory.h"

#include "connect/SMBConnector.h"
#include "core/Error.h"
#include "core/Localization.h"
#include "operations/FileOperations.h"
#include "panel/PanelColumns.h"
#include "panel/PanelHeaderBar.h"
#include "panel/PanelModel.h"
#include "panel/PanelTableView.h"
#include "panel/PreviewLink.h"
#include "platform/FilesClipboard.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "platform/Workspace.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>

PanelState FilePanelView::state() const
{
    PanelState s;
    s.busyCount = busyCount();
    s.place = here->capabilities();
    s.canGoUp = here->hasParent();
    s.selectedRows = selectedRowCount();
    s.clipboardHasFiles = FilesClipboard::hasFiles();
    s.canUndo = UndoHistory::shared().undoKind().has_value();
    s.canRedo = UndoHistory::shared().redoKind().has_value();
    s.canGoBack = history.canGo(PanelHistory::Step::back);
    s.canGoForward = history.canGo(PanelHistory::Step::forward);
    const PreviewLink* preview = PreviewLink::installed();
    s.previewShown = preview && preview->isShown();
    if (FilePanelDelegate* d = delegate()) {
        if (FilePanelView* other = d->otherPanel(const_cast<FilePanelView*>(this))) {
            s.hasOtherPanel = true;
            s.otherPlace = other->location()->capabilities();
        }
    }
    return s;
}

bool FilePanelView::isEnabled(Command command) const
{
    PanelState s = state();
    // Undo and Redo wait for a quick listing (a reload after the change) instead of being lost.
    if ((command == Command::undo || command == Command::redo) && holdsKeys())
        s.busyCount = 0;
    return Commands::isEnabled(command, s);
}

bool FilePanelView::mayRun(Command command) const
{
    // Takes a fresh snapshot, because the panel may have become busy or lost its selection since
    // the menu or button was last updated. Beep and ignore both refuse the command and differ only
    // in the sound.
    switch (Commands::guard(command, state())) {
    case Commands::Guard::run:
        return true;
    case Commands::Guard::beep:
        Prompt::instance().beep();
        return false;
    case Commands::Guard::ignore:
        return false;
    }
    // Reached only by a value outside the three guards, and then the command is refused.
    return false;
}

void FilePanelView::perform(Command command, const QVariant& argument)
{
    // A key given while a quick listing runs (often the reload a change caused: Ctrl+Z, or
    // F5 as a job's refresh lists) acts once it ends, on what it listed, as typed keys do.
    if (holdsKeys() && Commands::guard(command, state()) == Commands::Guard::ignore) {
        busy->hold([this, command, argument] { perform(command, argument); });
        return;
    }
    switch (command) {
    case Command::goUp:
        return goUp();
    case Command::goHome:
        return goHome();
    case Command::goComputer:
        return goComputer();
    case Command::goBack:
        return goBack();
    case Command::goForward:
        return goForward();
    case Command::refresh:
        return refresh();
    case Command::openSelected:
        return openSelected();
    case Command::quickLook:
        return quickLook();
    case Command::revealInFinder:
        return revealInFinder();
    case Command::copyPath:
        return copyPath();
    case Command::shareSelected:
        return shareSelected();
    case Command::newFolder:
        return newFolder();
    case Command::renameSelected:
        return renameSelected();
    case Command::copyToOtherPanel:
        return copyToOtherPanel();
    case Command::moveToOtherPanel:
        return moveToOtherPanel();
    case Command::queueCopyToOtherPanel:
        return transferQueued(TransferOperation::copy);
    case Command::queueMoveToOtherPanel:
        return transferQueued(TransferOperation::move);
    case Command::moveSelectedToTrash:
        return moveSelectedToTrash();
    case Command::connectToServer:
        return connectToServer();
    case Command::connectFTP:
        return connectFTP();
    case Command::editPath:
        return editPath();
    case Command::addToHotlist:
        return addToHotlist();
    case Command::manageHotlist:
        return manageHotlist();
    case Command::setGrouping:
        if (const std::optional<Grouping> mode = Groupings::fromRaw(argument.toString());
            mode && mayRun(command))
            setGrouping(*mode);
        return;
    case Command::toggleColumn:
        if (const std::optional<ColumnID> column = Columns::fromRaw(argument.toString());
            column && mayRun(command))
            toggleColumn(*column);
        return;
    case Command::resetColumns:
        if (mayRun(command))
            resetColumns();
        return;
    case Command::cut:
        return putFilesOnClipboard(command, FilesClipboard::Operation::cut);
    case Command::copy:
        return putFilesOnClipboard(command, FilesClipboard::Operation::copy);
    case Command::paste:
        return pasteFiles();
    case Command::undo:
        return undoLastChange(false);
    case Command::redo:
        return undoLastChange(true);
    case Command::toggleTag:
        return toggleTag(argument.toString());
    case Command::addTag:
        return addTag();
    case Command::editTags:
        return editTags();
    case Command::removeAllTags:
        return removeAllTags();
    default:
        // Not a panel's command: the main window or the application carries it out.
        return;
    }
}

// ---- Opening -----------------------------------------------------------------------------------------

void FilePanelView::open(const FileItemPtr& item)
{
    if (!item)
        return;
    // A server's "../x" is neither entered nor fetched.
    if (usableItems({item}).isEmpty())
        return;
    // A folder is entered, a link to one as the folder it leads to.
    if (const std::optional<Location> inside = here->opened(*item)) {
        listPlace(*inside, QSet<QString>(), {}, item->isSymlink);
        return;
    }
    openInApplications({item});
}

QList<FileItemPtr> FilePanelView::usableItems(const QList<FileItemPtr>& items)
{
    QList<FileItemPtr> usable;
    QList<Error> refused;
    for (const FileItemPtr& item : items) {
        if (!item)
            continue;
        if (std::optional<Error> error = here.isValid() ? here->refusesItem(*item) : std::nullopt)
            refused.append(*error);
        else
            usable.append(item);
    }
    FileOperations::showErrors(refused, window());
    return usable;
}

void FilePanelView::openInApplications(const QList<FileItemPtr>& files)
{
    // A file that is not on this computer is fetched first, one at a time.
    if (!here->capabilities().localFiles) {
        if (files.size() == 1)
            fetchAndOpen(files.first());
        return;
    }
    // The desktop's launcher starts the application; without one nothing would happen.
    QList<Error> errors;
    for (const FileItemPtr& file : files)
        if (!Workspace::open(file->nativePath()))
            errors.append(Error::withMessage(
                L(u"„%@“ nelze otevřít: v systému není aplikace, která by ho otevřela.", file->name)));
    FileOperations::showErrors(errors, window());
}

void FilePanelView::openSelected()
{
    if (!mayRun(Command::openSelected))
        return;
    const QList<FileItemPtr> selection = selectedItems();
    if (selection.size() == 1) {
        open(selection.first());
        return;
    }
    QList<FileItemPtr> files;
    if (selection.size() > 1 && here->capabilities().localFiles)
        for (const FileItemPtr& item : selection)
            if (!item->isFolderLike)
                files.append(item);
    openInApplications(files);
}

void FilePanelView::doubleClicked(int row)
{
    // A click that hits no row gives null and is ignored. The clicked row decides what happens,
    // not the selection: a group row folds or unfolds, any other opens its item.
    const PanelRow* r = rowsModel->row(row);
    if (!r)
        return;
    if (r->isGroup())
        toggleGroup(row);
    else
        open(r->item);
}

void FilePanelView::copyPath()
{
    if (!mayRun(Command::copyPath))
        return;
    QStringList paths;
    for (const FileItemPtr& item : selectedItems())
        if (const QString address = here->itemAddress(*item); !address.isEmpty())
            paths.append(address);
    if (paths.isEmpty())
        paths.append(posixPath());
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

void FilePanelView::revealInFinder()
{
    if (!mayRun(Command::revealInFinder))
        return;
    QList<QByteArray> paths;
    for (const FileItemPtr& item : selectedItems())
        paths.append(item->nativePath());
    if (paths.isEmpty() && !currentPath().isEmpty())
        paths.append(currentPath());
    if (paths.isEmpty())
        return;
    QPointer<QWidget> window = this->window();
    Workspace::reveal(paths, [window] {
        Prompt::instance().alert(
            window,
            Prompt::Message::notice(Prompt::Style::warning, L(u"Položky nelze zobrazit ve správci souborů"),
                                    L(u"V systému není správce souborů, který by je ukázal.")));
    });
}

void FilePanelView::shareSelected()
{
    if (!mayRun(Command::shareSelected))
        return;
    // Only this computer's files are handed on, and never whole volumes.
    const Capabilities can = here->capabilities();
    if (selectedItems().isEmpty() || !can.localFiles || !can.copiesOut)
        return;
    showShareMenu();
}

void FilePanelView::showShareMenu()
{
    // The desktop's ways of passing files on: a new e-mail with them attached (files only,
    // as mail programs take no folders) and the clipboard, for any other application.
    QList<QByteArray> all;
    QList<QByteArray> files;
    for (const FileItemPtr& item : selectedItems()) {
        all.append(item->nativePath());
        if (!item->isDirectory)
            files.append(item->nativePath());
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("shareMenu"));
    QAction* mail = menu->addAction(L(u"Poslat e-mailem"));
    mail->setObjectName(QStringLiteral("shareByEmail"));
    mail->setEnabled(!files.isEmpty());
    connect(mail, &QAction::triggered, this, [this, files] {
        if (!Workspace::email(files))
            Prompt::instance().alert(
                window(),
                Prompt::Message::notice(Prompt::Style::warning, L(u"Soubory nelze poslat e-mailem"),
                                        L(u"V systému není poštovní program, který by je poslal.")));
    });
    QAction* clipboard = menu->addAction(L(u"Kopírovat soubory do schránky"));
    clipboard->setObjectName(QStringLiteral("shareToClipboard"));
    connect(clipboard, &QAction::triggered, this,
            [all] { FilesClipboard::put(all, FilesClipboard::Operation::copy); });
    // Below the panel's Share button, as the button's own menu would open.
    QWidget* anchor = header->button(Command::shareSelected);
    const QPoint at = anchor && anchor->isVisible() ? anchor->mapToGlobal(QPoint(0, anchor->height()))
                                                    : table->mapToGlobal(QPoint(0, 0));
    menu->popup(at);
}

void FilePanelView::putFilesOnClipboard(Command command, FilesClipboard::Operation operation)
{
    // The guard is asked for the command actually given, while the operation decides whether a
    // later paste moves or copies the files.
    if (!mayRun(command))
        return;
    QList<QByteArray> paths;
    for (const FileItemPtr& item : selectedItems())
        paths.append(item->nativePath());
    FilesClipboard::put(paths, operation);
}

void FilePanelView::quickLook()
{
    if (!mayRun(Command::quickLook))
        return;
    // The command may come from a button, which can hold the focus; the table gets it back before
    // the preview is toggled.
    if (!table->hasFocus())
        table->setFocus(Qt::OtherFocusReason);
    // With no preview installed, the focus change above is all that happens.
    if (PreviewLink* preview = PreviewLink::installed())
        preview->toggle(this);
}

// ---- Commands whose work comes later -----------------------------------------------------------

void FilePanelView::connectToServer()
{
    if (!mayRun(Command::connectToServer))
        return;
    SMBConnector::connect(window(), shareBusy(), shareOpened());
}

// The connection outlives nothing of ours: once the panel is gone its answers go nowhere.
std::function<void(const std::optional<QString>&)> FilePanelView::shareBusy()
{
    return [self = QPointer<FilePanelView>(this)](const std::optional<QString>& message) {
        if (self)
            self->setBusy(message);
    };
}

std::function<void(const QString& folder)> FilePanelView::shareOpened()
{
    return [self = QPointer<FilePanelView>(this)](const QString& folder) {
        if (!self)
            return;
        self->load(QUrl::fromLocalFile(QDir::cleanPath(folder)), QSet<QString>());
        self->table->setFocus();
    };
}
