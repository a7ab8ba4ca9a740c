// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's side of copy (F5), move (F6) and the Trash (Delete): the checks, the busy
// state of one or both panels, progress on the overlays, the one error report and the
// reload and selection afterwards. The work itself is FileOperations'.
#include "panel/FilePanelView.h"

#include "core/Error.h"
#include "core/Localization.h"
#include "location/LocalFolder.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "operations/UndoHistory.h"
#include "panel/PanelModel.h"
#include "panel/PanelTableView.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "remote/RemoteFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>

#include <algorithm>

namespace {

QString shownName(const QUrl& url)
{
    return LocalFolder::shownName(NativePath::fromUrl(url));
}

} // namespace

void FilePanelView::copyToOtherPanel()
{
    if (!mayRun(Command::copyToOtherPanel))
        return;
    transferToOtherPanel(TransferOperation::copy);
}

void FilePanelView::moveToOtherPanel()
{
    if (!mayRun(Command::moveToOtherPanel))
        return;
    transferToOtherPanel(TransferOperation::move);
}

void FilePanelView::transferQueued(TransferOperation operation)
{
    if (!mayRun(operation == TransferOperation::copy ? Command::copyToOtherPanel : Command::moveToOtherPanel))
        return;
    queuePaused = true;
    transferToOtherPanel(operation);
    queuePaused = false;
}

void FilePanelView::transferToOtherPanel(TransferOperation operation)
{
    FilePanelDelegate* d = delegate();
    FilePanelView* other = d ? d->otherPanel(this) : nullptr;
    // Volumes are not copied, and nothing goes into a place that takes no items.
    if (!other || !here->capabilities().copiesOut || !other->location()->capabilities().writable) {
        Prompt::instance().beep();
        return;
    }
    if (!here->capabilities().localFiles && !other->location()->capabilities().localFiles) {
        FileOperations::showErrors({Error::withMessage(L(u"Kopírování přímo mezi dvěma servery zatím není "
                                                         u"podporováno. Zkopírujte soubory nejdřív do místní "
                                                         u"složky."))},
                                   window());
        return;
    }

    const RemoteFolder* source = here.as<RemoteFolder>();
    const RemoteFolder* target = other->location().as<RemoteFolder>();
    if (source || target) {
        const QList<FileItemPtr> selection = selectedItems();
        if (selection.isEmpty())
            return;
        const bool move = operation == TransferOperation::move;
        if (move && !confirmTouchingJobs(selection))
            return;
        if (source) {
            downloadFromRemote(selection, source->session(), other->currentURL(), move, {this, other});
        } else {
            QList<QUrl> urls;
            for (const FileItemPtr& item : selection)
                urls.append(item->url());
            // Every name on the server counts, the hidden ones too: none is overwritten unasked.
            uploadToRemote(urls, target->session(), target->path(), other->listedNames(), move,
                           {this, other});
        }
        return;
    }

    if (operation == TransferOperation::move && !confirmTouchingJobs(selectedItems()))
        return;
    QList<QUrl> urls;
    for (const FileItemPtr& item : selectedItems())
        urls.append(item->url());
    if (urls.isEmpty())
        return;

    const QUrl destination = other->currentURL();
    QList<QByteArray> paths;
    for (const QUrl& url : urls)
        paths.append(NativePath::fromUrl(url));
    if (refusesIntoItself(paths, NativePath::fromUrl(destination)))
        return;

    // Both panels stay usable: the job shows in their strips and runs in the background.
    const QPointer<FilePanelView> otherPanel(other);
    FileOperations::JobOptions options;
    options.title = transferMessage(urls, destination, operation);
    options.paused = queuePaused;
    // What moved, under the name it got, can be moved back by Undo.
    options.placed = std::make_shared<QList<QPair<QByteArray, QByteArray>>>();
    queuePaused = false;
    Job* job = FileOperations::transfer(
        urls, destination, operation, this, nullptr,
        [this, otherPanel, operation, placed = options.placed](const QList<Error>& errors) {
            if (operation == TransferOperation::move)
                UndoHistory::shared().recordMove(*placed);
            FileOperations::showErrors(errors, window());
            reloadInPlace();
            if (otherPanel)
                otherPanel->reloadInPlace();
            if (FilePanelDelegate* d = delegate())
                d->filePanelDidModifyFiles(this);
        },
        options);
    showJob(job, false);
    other->showJob(job, true);
}

QString FilePanelView::transferMessage(const QList<QUrl>& urls, const QUrl& destination,
                                       TransferOperation operation)
{
    const QString verb = operation == TransferOperation::copy ? L(u"Kopíruji") : L(u"Přesouvám");
    const QString object = urls.size() == 1 ? quotedName(shownName(urls.first())) : itemsPhrase(urls.size());
    return L(u"%@ %@ do „%@“…", verb, object, shownName(destination));
}

bool FilePanelView::confirmTouchingJobs(const QList<FileItemPtr>& items)
{
    // Jobs know the local items they touch; a server's are not among them.
    if (!here->capabilities().localFiles)
        return true;
    QList<QByteArray> paths;
    for (const FileItemPtr& item : items)
        if (item)
            paths.append(item->nativePath());
    return confirmTouchingJobs(paths);
}

bool FilePanelView::confirmTouchingJobs(const QList<QByteArray>& paths)
{
    const Job* job = nullptr;
    QString name;
    for (const QByteArray& path : paths)
        if ((job = JobQueue::shared().jobTouching({NativePath::absolute(path)}))) {
            name = NativePath::display(NativePath::fileName(NativePath::absolute(path)));
            break;
        }
    if (!job)
        return true;
    // The job's items would vanish or change under it: only with the user's word.
    Prompt::Message question;
    question.style = Prompt::Style::warning;
    question.title = L(u"S položkou „%@“ právě pracuje probíhající operace.", name);
    question.text = L(u"%@\n\nPokud budete pokračovat, operace může skončit chybou.", job->title());
    question.buttons = {L(u"Přesto pokračovat"), L(u"Zrušit")};
    question.defaultButton = 1;
    return Prompt::instance().ask(window(), question).button == 0;
}

void FilePanelView::moveSelectedToTrash()
{
    if (!mayRun(Command::moveSelectedToTrash))
        return;
    // A server's "../x" would be deleted outside the folder shown.
    const QList<FileItemPtr> selection = usableItems(selectedItems());
    if (selection.isEmpty() || !confirmTouchingJobs(selection))
        return;
    // Where nothing goes to a Trash, the user says so first.
    if (const std::optional<Prompt::Message> question = here->removalQuestion(selection);
        question && Prompt::instance().ask(this, *question).button != 0)
        return;

    // The table's own lowest selected row, header rows included (select all takes them).
    int nextRow = -1;
    for (const QItemSelectionRange& range : rowsModel->selectionModel()->selection())
        if (nextRow < 0 || range.top() < nextRow)
            nextRow = range.top();
    nextRow = std::max(nextRow, 0);

    const Location place = here;
    auto undo = std::make_shared<std::optional<UndoHistory::Change>>();
    Job* job = startJob(place->removalTitle(selection), {this}, FileOperations::ProgressUnit::items,
                        [work = place->remove(selection), undo](ProgressTracker& tracker) {
                            return work(tracker, undo.get());
                        });
    // The local items it works on: a rename or move of one of them asks first.
    if (place->capabilities().localFiles) {
        QList<QByteArray> paths;
        for (const FileItemPtr& item : selection)
            paths.append(NativePath::absolute(item->nativePath()));
        job->setPaths(std::move(paths));
    }
    connect(job, &Job::finished, this, [this, nextRow, undo](const QList<Error>& errors) {
        if (*undo)
            UndoHistory::shared().record(**undo);
        didRecycle(errors, nextRow);
    });
}

void FilePanelView::didRecycle(const QList<Error>& errors, int nextRow)
{
    FileOperations::showErrors(errors, window());
    // The item that followed the deleted ones now sits at their index; after deleting at the
    // end, the new last item. A header there gives way to the nearest item above it.
    reloadInPlace(std::nullopt, [this, nextRow] {
        for (int row = std::min(nextRow, static_cast<int>(rows().size()) - 1); row >= 0; --row) {
            if (rows()[row].isGroup())
                continue;
            rowsModel->selectRows({row});
            table->scrollTo(rowsModel->index(row, 0));
            break;
        }
    });
    if (FilePanelDelegate* d = delegate())
        d->filePanelDidModifyFiles(this);
}
