// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's commands and menus. Every command comes through perform(), whatever carried it
// (a menu item, a button, a key, the main window); the command table decides whether it runs.
// Commands whose work is not part of the program yet are wired, disabled, and do nothing.
#include "panel/FilePanelView.h"

#include "operations/UndoHistory.h"

#include "core/Error.h"
#include "core/Localization.h"
#include "operations/FileOperations.h"
#include "panel/MenuText.h"
#include "panel/PanelColumns.h"
#include "panel/PanelHeaderBar.h"
#include "panel/PanelModel.h"
#include "panel/PanelTableView.h"
#include "panel/PreviewLink.h"
#include "platform/FilesClipboard.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "platform/Workspace.h"
#include "smb/SMBConnector.h"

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
    s.busyCount = busyLevel;
    s.isComputerView = computerView;
    s.isRemote = isRemote();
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
            s.otherIsComputerView = other->isComputerView();
            s.otherIsRemote = other->isRemote();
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
    switch (Commands::guard(command, state())) {
    case Commands::Guard::run:
        return true;
    case Commands::Guard::beep:
        Prompt::instance().beep();
        return false;
    case Commands::Guard::ignore:
        return false;
    }
    return false;
}

void FilePanelView::perform(Command command, const QVariant& argument)
{
    // A key given while a quick listing runs (often the reload a change caused: Ctrl+Z, or
    // F5 as a job's refresh lists) acts once it ends, on what it listed, as typed keys do.
    if (holdsKeys() && Commands::guard(command, state()) == Commands::Guard::ignore) {
        heldCommands.push_back([this, command, argument] { perform(command, argument); });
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

// ---- Menus -----------------------------------------------------------------------------------------

namespace {

// The keys of the row menu's commands, as the main menu shows them.
QList<QKeySequence> rowMenuKeys(Command command)
{
    switch (command) {
    case Command::openSelected:
        return {QKeySequence(Qt::Key_Return)};
    case Command::quickLook:
        return {QKeySequence(Qt::Key_Space)};
    case Command::revealInFinder:
        return {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)};
    case Command::renameSelected:
        return {QKeySequence(Qt::Key_F2)};
    case Command::moveSelectedToTrash:
        return {QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_Delete)};
    case Command::copyToOtherPanel:
        return {QKeySequence(Qt::Key_F5)};
    case Command::moveToOtherPanel:
        return {QKeySequence(Qt::Key_F6)};
    case Command::copyPath:
        return {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)};
    case Command::newFolder:
        return {QKeySequence(Qt::Key_F7)};
    case Command::refresh:
        return {QKeySequence(Qt::CTRL | Qt::Key_R)};
    default:
        return {};
    }
}

} // namespace

void FilePanelView::setupMenus()
{
    columnMenu = new QMenu(L(u"Sloupce"), this);
    connect(columnMenu, &QMenu::aboutToShow, this, &FilePanelView::buildColumnsMenu);
    groupingMenu = new QMenu(L(u"Seskupit"), this);
    connect(groupingMenu, &QMenu::aboutToShow, this, &FilePanelView::buildGroupMenu);
    tagMenu = new QMenu(L(u"Značky"), this);
    connect(tagMenu, &QMenu::aboutToShow, this, &FilePanelView::buildTagsMenu);

    headerContextMenu = new QMenu(this);
    headerContextMenu->addMenu(columnMenu);
    headerContextMenu->addSeparator();
    QAction* reset = headerContextMenu->addAction(Commands::title(Command::resetColumns));
    connect(reset, &QAction::triggered, this, [this] { perform(Command::resetColumns); });
    QHeaderView* tableHeader = table->horizontalHeader();
    tableHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableHeader, &QWidget::customContextMenuRequested, this, [this, tableHeader](const QPoint& pos) {
        headerContextMenu->popup(tableHeader->mapToGlobal(pos));
    });

    rowContextMenu = new QMenu(this);
    // std::nullopt marks a separator; the two submenus are placed where they stand.
    const std::optional<Command> entries[] = {
        Command::openSelected,
        Command::quickLook,
        Command::revealInFinder,
        std::nullopt,
        Command::renameSelected,
        Command::moveSelectedToTrash,
        std::nullopt,
        Command::setGrouping,
        Command::toggleTag,
        std::nullopt,
        Command::copyToOtherPanel,
        Command::moveToOtherPanel,
        Command::shareSelected,
        std::nullopt,
        Command::copyPath,
        std::nullopt,
        Command::newFolder,
        Command::refresh,
    };
    for (const std::optional<Command>& command : entries) {
        if (!command) {
            rowContextMenu->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (*command == Command::setGrouping) {
            action = rowContextMenu->addMenu(groupingMenu);
        } else if (*command == Command::toggleTag) {
            action = rowContextMenu->addMenu(tagMenu);
        } else {
            action = rowContextMenu->addAction(Commands::title(*command));
            connect(action, &QAction::triggered, this, [this, c = *command] { perform(c); });
            // Shown for the user to learn, as the main menu shows them; the table's keys and
            // the main menu's shortcuts carry them out.
            if (const QList<QKeySequence> keys = rowMenuKeys(*command); !keys.isEmpty())
                MenuText::showKeys(action, keys);
        }
        action->setObjectName(Commands::name(*command));
        action->setData(QVariant::fromValue(static_cast<int>(*command)));
    }
    connect(rowContextMenu, &QMenu::aboutToShow, this, [this] {
        const PanelState now = state();
        for (QAction* action : rowContextMenu->actions())
            if (!action->isSeparator())
                action->setEnabled(Commands::isEnabled(static_cast<Command>(action->data().toInt()), now));
    });
    addVolumeMenuItems();
    MenuText::assignMnemonics(rowContextMenu->actions());
}

void FilePanelView::buildColumnsMenu()
{
    columnMenu->clear();
    for (ColumnID column : Columns::all()) {
        QAction* action = columnMenu->addAction(PanelColumns::title(column));
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(column));
        action->setEnabled(column != ColumnID::name);
        action->setData(Columns::rawValue(column));
        connect(action, &QAction::triggered, this,
                [this, column] { perform(Command::toggleColumn, Columns::rawValue(column)); });
    }
}

void FilePanelView::buildGroupMenu()
{
    groupingMenu->clear();
    const bool enabled = isEnabled(Command::setGrouping);
    for (Grouping mode : Groupings::all()) {
        QAction* action = groupingMenu->addAction(Groupings::title(mode));
        action->setCheckable(true);
        action->setChecked(mode == grouping());
        action->setEnabled(enabled);
        action->setData(Groupings::rawValue(mode));
        connect(action, &QAction::triggered, this,
                [this, mode] { perform(Command::setGrouping, Groupings::rawValue(mode)); });
        if (mode == Grouping::none)
            groupingMenu->addSeparator();
    }
    MenuText::assignMnemonics(groupingMenu->actions());
}

// ---- Opening -----------------------------------------------------------------------------------------

void FilePanelView::open(const FileItemPtr& item)
{
    if (!item)
        return;
    if (isRemote()) {
        // A server folder is entered; a file is downloaded and opened.
        if (item->isFolderLike && item->remotePath)
            loadRemote(*item->remotePath, QSet<QString>());
        else
            downloadAndOpen(item);
        return;
    }
    if (!item->isFolderLike) {
        openInApplications({item});
        return;
    }
    // A link is entered as the folder it leads to.
    listFolder(NativePath::absolute(item->nativePath()), QSet<QString>(), nullptr, item->isSymlink);
}

void FilePanelView::openInApplications(const QList<FileItemPtr>& files)
{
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
    if (selection.size() > 1 && !isRemote())
        for (const FileItemPtr& item : selection)
            if (!item->isFolderLike)
                files.append(item);
    openInApplications(files);
}

void FilePanelView::doubleClicked(int row)
{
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
    for (const FileItemPtr& item : selectedItems()) {
        if (isRemote()) {
            if (item->remotePath)
                paths.append(remote()->displayURL(*item->remotePath));
        } else {
            paths.append(item->path());
        }
    }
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
    if (paths.isEmpty())
        paths.append(currentPath());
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
    if (selectedItems().isEmpty() || computerView || isRemote())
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
    if (!table->hasFocus())
        table->setFocus(Qt::OtherFocusReason);
    if (PreviewLink* preview = PreviewLink::installed())
        preview->toggle(this);
}

// ---- Commands whose work comes later -----------------------------------------------------------

void FilePanelView::connectToServer()
{
    if (!mayRun(Command::connectToServer))
        return;
    // The connection outlives nothing of ours: once the panel is gone its answers go nowhere.
    QPointer<FilePanelView> self(this);
    SMBConnector::connect(
        window(),
        [self](const std::optional<QString>& message) {
            if (self)
                self->setBusy(message);
        },
        [self](const QString& folder) {
            if (!self)
                return;
            self->load(QUrl::fromLocalFile(QDir::cleanPath(folder)), QSet<QString>());
            self->table->setFocus();
        });
}
