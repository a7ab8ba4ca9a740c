// SPDX-License-Identifier: GPL-3.0-or-later
// A panel's remote mode: connecting, the server folder's path bar and navigation, and the
// remote jobs (uploads, downloads, opening a server file, deleting on the server) with their
// progress on every panel of the job. Server work runs on pool threads; every change of a
// panel happens on the GUI thread, and a panel that is gone by then is left alone.
#include "panel/FilePanelView.h"

#include "core/Localization.h"
#include "operations/FileCopy.h"
#include "operations/FileOperations.h"
#include "panel/PanelTableView.h"
#include "panel/PathBar.h"
#include "panel/ThemeIcon.h"
#include "platform/BackgroundPool.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "platform/TempFolder.h"
#include "platform/Trash.h"
#include "platform/Volumes.h"
#include "remote/RemoteConnectDialog.h"
#include "remote/engine/RemoteTransfer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QThreadPool>
#include <QUuid>

#include <sys/stat.h>

namespace {

/// "„a.txt“" for one item, "3 položky" for more.
QString objectText(const QStringList& names)
{
    // Callers return early on an empty plan, so there is at least one name here.
    return names.size() == 1 ? quotedName(names.first()) : itemsPhrase(names.size());
}

/// `name` inside the server folder `folder` ("" is the login folder).
QString childPath(const QString& folder, const QString& name)
{
    // Without the special case an item of the login folder would get a leading slash, "/a.txt"
    // instead of "a.txt", and no longer be relative to that folder.
    return folder.isEmpty() ? name : folder + u'/' + name;
}

/// The work of a job of one server call, counted as one item.
FilePanelView::RemoteWork oneItem(std::function<void()> call)
{
    // The call runs on a pool thread, so its Error is caught here and returned as a list for
    // runRemoteJob() to show. The item counts as done even after a failure, which brings the
    // progress to 1 of 1.
    return [call = std::move(call)](ProgressTracker& tracker) {
        tracker.setTotal(1);
        QList<Error> errors;
        try {
            call();
        } catch (const Error& error) {
            errors.append(error);
        }
        tracker.addDone(1);
        return errors;
    };
}

// A QPointer turns null when its panel is destroyed, which is how a job finds out later that a
// panel is gone. Null entries are dropped here, so right after this call every pointer can be used
// unchecked.
QList<QPointer<FilePanelView>> held(const QList<FilePanelView*>& panels)
{
    QList<QPointer<FilePanelView>> list;
    for (FilePanelView* panel : panels)
        if (panel)
            list.append(panel);
    return list;
}

} // namespace

// ---- Connecting and listing ------------------------------------------------------------------------

void FilePanelView::connectFTP()
{
    if (!mayRun(Command::connectFTP))
        return;
    RemoteConnectDialog dialog(window());
    const std::optional<RemoteConfig> config = dialog.run();
    if (!config)
        return;
    // The new session is handed to loadRemote() and not stored here. The empty set means that
    // nothing is to be selected.
    loadRemote(config->initialPath, QSet<QString>(), std::make_shared<RemoteSession>(*config));
    table->setFocus(Qt::OtherFocusReason);
}

// Lists a server folder with the given session or, when that is null, with the panel's own. With
// neither it returns at once and `then` is never called.
void FilePanelView::loadRemote(const QString& path, const std::optional<QSet<QString>>& selecting,
                               RemoteSessionPtr session, std::function<void()> then)
{
    RemoteSessionPtr s = session ? std::move(session) : remoteSession;
    if (!s)
        return;
    // The location and the listing share one session object, so the folder is read over the same
    // session that the panel is told it shows.
    list(PanelLocation::remote(s, path), PanelListing::remote(s, path, hiddenShown), selecting,
         std::move(then));
}

// The text shown while a location loads. The local kinds return inside the switch; only a remote
// one gets past it.
QString FilePanelView::listingMessage(const PanelLocation& location) const
{
    switch (location.kind) {
    case PanelLocation::Kind::computer:
        return L(u"Načítám %@…", L(u"Počítač"));
    case PanelLocation::Kind::folder:
        return L(u"Načítám %@…", Volumes::displayPath(NativePath::display(location.path)));
    case PanelLocation::Kind::remote:
        break;
    }
    const QString address = location.session->displayURL(location.remotePath);
    // Sessions are compared by pointer. connectFTP() makes a new object each time, so it shows the
    // connecting text even for a server the panel is already on.
    return location.session != remoteSession ? L(u"Připojuji k %@…", address) : L(u"Načítám %@…", address);
}

// Builds the path bar from the server's address, whose empty path stands for the login folder, and
// one item for each part of the current folder.
void FilePanelView::updateRemotePathControl()
{
    if (!remoteSession)
        return;
    QList<PathBar::Item> items{
        {remoteSession->displayURL(QString()), QString(), themeIcon(QStringLiteral("network-workgroup"))}};
    const QIcon folder = themeIcon(QStringLiteral("folder"));
    QString walked;
    // `walked` collects the path that each item leads to: "pub/linux" gives "pub" with path "pub",
    // then "linux" with path "pub/linux".
    for (const QString& part : remoteFolder.split(u'/', Qt::SkipEmptyParts)) {
        walked = walked.isEmpty() ? part : walked + u'/' + part;
        items.append({part, walked, folder});
    }
    pathBar()->setItems(items);
}

// ---- Jobs ------------------------------------------------------------------------------------------

void FilePanelView::runRemoteJob(const QString& title, const QList<FilePanelView*>& panels,
                                 FileOperations::ProgressUnit unit, RemoteWork work)
{
    // The job keeps guarded pointers, since a panel can be closed while the server is still
    // working. Each setBusy(title) here is matched by one setBusy(std::nullopt) when the job ends.
    const QList<QPointer<FilePanelView>> jobPanels = held(panels);
    for (const QPointer<FilePanelView>& panel : jobPanels)
        panel->setBusy(title);

    // Shared by the worker, which reports to it, and the timer, which reads it; shared ownership
    // keeps it alive for whichever lasts longer.
    auto tracker = std::make_shared<ProgressTracker>();
    ProgressTimer* timer = FileOperations::startProgressTimer(
        tracker, unit, [jobPanels](std::optional<double> fraction, const QString& text) {
            // The pointers are checked on every tick, because a panel may have gone since the last
            // one. A panel that is no longer busy gets no progress.
            for (const QPointer<FilePanelView>& panel : jobPanels)
                if (panel && panel->busyCount() > 0)
                    panel->setProgress(fraction, text);
        });

    const QPointer<FilePanelView> starter(this);
    // A server that stops answering holds its pool thread, never the window.
    BackgroundPool::instance()->start([work = std::move(work), tracker, timer, jobPanels, starter] {
        // Work hands its errors back as a list instead of throwing, so the cleanup below is
        // reached after a failed transfer too.
        QList<Error> errors = work(*tracker);
        // Queued to qApp, so it runs on the GUI thread. The application is the context rather than
        // a panel: the timer must stop and the other panels must be released even when the
        // starting panel is gone.
        QMetaObject::invokeMethod(
            qApp,
            [errors = std::move(errors), timer, jobPanels, starter] {
                // The timer stops before the panels are released, so no later tick can report
                // progress for a finished job.
                timer->stop();
                for (const QPointer<FilePanelView>& panel : jobPanels)
                    if (panel)
                        panel->setBusy(std::nullopt);
                // The error dialog needs this panel's window and the notification its delegate, so
                // neither can happen without it.
                if (!starter)
                    return;
                FileOperations::showErrors(errors, starter->window());
                // Panels reload after errors as well, because a failed job may have done part of
                // its work.
                for (const QPointer<FilePanelView>& panel : jobPanels)
                    if (panel)
                        panel->reloadInPlace();
                if (FilePanelDelegate* d = starter->delegate())
                    d->filePanelDidModifyFiles(starter);
            },
            Qt::QueuedConnection);
    });
}

// Settles every name conflict first, on the GUI thread, and only then starts one job with the
// finished plan. `existingNames` must be the names in `folder`, which need not be the folder the
// panel shows. Cancel returns before anything is sent.
void FilePanelView::uploadToRemote(const QList<QUrl>& urls, const RemoteSessionPtr& session,
                                   const QString& folder, const QSet<QString>& existingNames, bool move,
                                   const QList<FilePanelView*>& panels)
{
    if (!session)
        return;
    // Declared outside the loop so that each askConflict() call sees what an earlier one left in
    // it.
    std::optional<ConflictChoice> remembered;
    // Starts with the server's names and grows with each planned one, so "keep both" also avoids
    // names this batch has already used. With "a.txt" on the server and "b.txt" planned, a new
    // name must differ from both.
    QSet<QString> taken = existingNames;
    QList<RemoteTransfer::UploadEntry> plan;
    QStringList names;
    for (const QUrl& url : urls) {
        const QByteArray path = NativePath::absolute(NativePath::fromUrl(url));
        QString name = NativePath::display(NativePath::fileName(path));
        if (existingNames.contains(name)) {
            switch (FileOperations::askConflict(name, remembered, window())) {
            case ConflictChoice::replace:
                // The name stays as it is, and nothing is deleted on the server beforehand; the
                // upload goes to that same name.
                break;
            case ConflictChoice::keepBoth:
                name = FileOperations::uniqueName(name, taken);
                break;
            case ConflictChoice::skip:
                continue;
            case ConflictChoice::cancel:
                return;
            }
        }
        taken.insert(name);
        plan.append({NativePath::toUrl(path), name});
        names.append(name);
    }
    if (plan.isEmpty())
        return;

    const QString object = objectText(names);
    const QString title = move ? L(u"Přesouvám %@ na server…", object) : L(u"Nahrávám %@ na server…", object);
    // The job captures copies and the shared session but not the panel, so it can finish after the
    // panel is closed or has moved to another server.
    runRemoteJob(title, panels, FileOperations::ProgressUnit::bytes,
                 [session, plan, folder, move](ProgressTracker& tracker) {
                     QList<Error> errors = RemoteTransfer::upload(plan, *session, folder, tracker);
                     // One error anywhere keeps all the local originals of a move, including those
                     // that did arrive.
                     if (!move || !errors.isEmpty())
                         return errors;
                     // Everything arrived: only now do the local items go, for good.
                     for (const RemoteTransfer::UploadEntry& entry : plan) {
                         const QByteArray path = NativePath::fromUrl(entry.local);
                         QByteArray failed;
                         // removeTree() gives 0 on success, otherwise an error number, with the
                         // path it failed on in `failed`. The loop goes on, so one stubborn item
                         // does not keep the others from being removed.
                         if (const int err = FileCopy::removeTree(path, &failed))
                             errors.append(Error::withMessage(L(
                                 u"„%@“ nelze smazat: %@", NativePath::display(failed), Error::reason(err))));
                     }
                     return errors;
                 });
}

// Builds the plan on the GUI thread, asking about each name that is taken, then runs one job.
// Unlike an upload it has no list of names to compare with and looks at the disk for each target.
void FilePanelView::downloadFromRemote(const QList<FileItemPtr>& items, const RemoteSessionPtr& session,
                                       const QUrl& folder, bool move, const QList<FilePanelView*>& panels)
{
    if (!session)
        return;
    const QByteArray destination = NativePath::absolute(NativePath::fromUrl(folder));
    std::optional<ConflictChoice> remembered;
    std::optional<RefusedTrashChoice> rememberedRefusal;
    QList<RemoteTransfer::DownloadEntry> plan;
    QStringList names;
    for (const FileItemPtr& item : items) {
        // Only items with a server path can be downloaded; others are passed over silently.
        if (!item || !item->remotePath)
            continue;
        QByteArray target = NativePath::child(destination, QFile::encodeName(item->name));
        if (FileIdentity::exists(target)) {
            switch (FileOperations::askConflict(item->name, remembered, window())) {
            case ConflictChoice::replace:
                // Into the Trash at once; a Trash that refuses it is never a reason to delete
                // the item for good without asking.
                if (const std::optional<Error> refused = Trash::moveToTrash(target)) {
                    RefusedTrashChoice choice;
                    // The answer about a refusing Trash is remembered apart from the conflict
                    // answer: "replace all" alone never agrees to permanent deletion.
                    if (rememberedRefusal) {
                        choice = *rememberedRefusal;
                    } else {
                        const Prompt::RefusedTrashAnswer answer = Prompt::instance().askRefusedTrash(
                            window(), item->name, Trash::refusalReason(*refused));
                        choice = answer.choice;
                        if (answer.applyToAll)
                            rememberedRefusal = choice;
                    }
                    if (choice == RefusedTrashChoice::skip)
                        continue;
                    // "Keep both" leaves the old item alone and downloads under a free name. The
                    // choice that remains after this is to delete the old item for good.
                    if (choice == RefusedTrashChoice::keepBoth) {
                        target = FileOperations::uniquePath(target);
                    } else if (QByteArray failed; const int err = FileCopy::removeTree(target, &failed)) {
                        // Never download into what is left of a half-deleted item.
                        FileOperations::showErrors(
                            {Error::withMessage(L(u"„%@“ nelze smazat: %@", NativePath::display(failed),
                                                  Error::reason(err)))},
                            window());
                        // Only this item drops out of the plan; the rest are still asked about and
                        // downloaded.
                        continue;
                    }
                }
                break;
            case ConflictChoice::keepBoth:
                target = FileOperations::uniquePath(target);
                break;
            case ConflictChoice::skip:
                continue;
            case ConflictChoice::cancel:
                return;
            }
        }
        // Taken from the target and not from the item, because "keep both" may have changed it.
        // The entry pairs the unchanged server path with this local name.
        const QString name = NativePath::display(NativePath::fileName(target));
        plan.append({*item->remotePath, name, item->isFolderLike, item->size, item->isSymlink});
        names.append(name);
    }
    if (plan.isEmpty())
        return;

    const QString object = objectText(names);
    const QString title =
        move ? L(u"Přesouvám %@ ze serveru…", object) : L(u"Stahuji %@ ze serveru…", object);
    const QUrl to = NativePath::toUrl(destination);
    runRemoteJob(title, panels, FileOperations::ProgressUnit::bytes,
                 [session, plan, to, move](ProgressTracker& tracker) {
                     QList<Error> errors = RemoteTransfer::download(plan, *session, to, tracker);
                     // As with uploads, a single failed download leaves every item of a move on
                     // the server.
                     if (!move || !errors.isEmpty())
                         return errors;
                     // Everything arrived: only now are the server's items deleted.
                     for (const RemoteTransfer::DownloadEntry& entry : plan) {
                         try {
                             session->deleteItem(entry.path, entry.isDirectory);
                         } catch (const Error& error) {
                             errors.append(error);
                         }
                     }
                     return errors;
                 });
}

// Downloads one server file into a temporary folder of its own and opens it with the default
// application. It does not use runRemoteJob(): there is no measured progress and no panel to
// reload, since nothing on the server changes.
void FilePanelView::downloadAndOpen(const FileItemPtr& item)
{
    if (!remoteSession || !item || !item->remotePath)
        return;
    // Copied on the GUI thread, so the worker never touches the panel or the item, and a change of
    // server meanwhile does not redirect the download.
    const RemoteSessionPtr session = remoteSession;
    const QString remotePath = *item->remotePath;
    const QString name = item->name;
    // A fresh folder for each opening keeps the file's real name and still separates two files
    // that are both called "report.pdf", or the same file opened twice.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    setBusy(L(u"Stahuji „%@“…", name));
    const QPointer<FilePanelView> panel(this);
    BackgroundPool::instance()->start([session, remotePath, name, uuid, panel] {
        std::optional<Error> error;
        QString local;
        const TempFolder::Result downloads = TempFolder::subfolder(QStringLiteral("TandroRemote"));
        if (!downloads.ok()) {
            error = downloads.error;
        } else {
            const QString folder = downloads.path + u'/' + uuid;
            local = folder + u'/' + name;
            // Mode 0700 lets only the user into the folder. An existing folder is an error too, so
            // the download starts in an empty one.
            if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
                error = Error::fromErrno(errno, folder);
            } else {
                try {
                    session->download(remotePath, local);
                } catch (const Error& e) {
                    error = e;
                }
            }
        }
        QMetaObject::invokeMethod(
            qApp,
            [panel, error, local] {
                // If the panel was closed during the download, the file is not opened and no error
                // is shown.
                if (!panel)
                    return;
                panel->setBusy(std::nullopt);
                if (error)
                    FileOperations::showErrors({*error}, panel->window());
                else
                    QDesktopServices::openUrl(QUrl::fromLocalFile(local));
            },
            Qt::QueuedConnection);
    });
}

// Deletes the selected server items after a confirmation. The session comes from the caller, while
// the items come from this panel's selection, so the two must belong together.
void FilePanelView::deleteOnRemote(const RemoteSessionPtr& session)
{
    if (!session)
        return;
    QList<FileItemPtr> targets;
    for (const FileItemPtr& item : selectedItems())
        if (item->remotePath)
            targets.append(item);
    if (targets.isEmpty())
        return;

    Prompt::Message question;
    question.style = Prompt::Style::warning;
    question.title = targets.size() == 1
                         ? L(u"Opravdu trvale smazat „%@“ ze serveru?", targets.first()->name)
                         : L(u"Opravdu trvale smazat %@ ze serveru?", itemsPhrase(targets.size()));
    question.text = L(u"Na serveru není koš, smazání nejde vrátit.");
    question.buttons = {L(u"Smazat"), L(u"Zrušit")};
    // Nothing on a server can be undone: Return must not delete.
    question.defaultButton = 1;
    // Button 0 is "Smazat"; any other answer deletes nothing.
    if (Prompt::instance().ask(this, question).button != 0)
        return;

    // A plain copy of what the worker needs, taken before the job starts, so that it does not use
    // the panel's item objects from another thread.
    struct Target
    {
        QString path;
        bool isDirectory;
    };
    QList<Target> work;
    for (const FileItemPtr& item : targets)
        work.append({*item->remotePath, item->isFolderLike});
    runRemoteJob(L(u"Mažu ze serveru…"), {this}, FileOperations::ProgressUnit::items,
                 [session, work](ProgressTracker& tracker) {
                     tracker.setTotal(work.size());
                     QList<Error> errors;
                     // Each failure is collected and the loop goes on. Failed items count as done
                     // as well, so with three items and one error the progress still ends at 3 of
                     // 3.
                     for (const Target& target : work) {
                         try {
                             session->deleteItem(target.path, target.isDirectory);
                         } catch (const Error& error) {
                             errors.append(error);
                         }
                         tracker.addDone(1);
                     }
                     return errors;
                 });
}

// Uploads copies into the shown folder or another one on the same server. For another folder the
// names must be fetched first, as uploadToRemote() can only ask about conflicts it is told of.
void FilePanelView::uploadIntoRemoteFolder(const QList<QUrl>& urls, const QString& folder)
{
    if (!remoteSession || urls.isEmpty())
        return;
    // The panel already holds the names of its own folder, which saves a trip to the server.
    if (folder == remoteFolder) {
        uploadToRemote(urls, remoteSession, folder, remoteFolderNames, false, {this});
        return;
    }
    // Held for both steps, so listing and upload use the same server even if the panel switches in
    // between.
    const RemoteSessionPtr session = remoteSession;
    setBusy(L(u"Načítám %@…", session->displayURL(folder)));
    const QPointer<FilePanelView> panel(this);
    BackgroundPool::instance()->start([session, folder, urls, panel] {
        std::optional<Error> error;
        QSet<QString> names;
        try {
            for (const RemoteEntry& entry : session->list(folder))
                names.insert(entry.name);
        } catch (const Error& e) {
            error = e;
        }
        QMetaObject::invokeMethod(
            qApp,
            [session, folder, urls, panel, error, names] {
                if (!panel)
                    return;
                // Released before the upload begins, because uploadToRemote() may first ask about
                // conflicts and then sets a busy title of its own.
                panel->setBusy(std::nullopt);
                // A folder that could not be listed gets no upload: with an empty set of names,
                // existing items would go unnoticed.
                if (error)
                    FileOperations::showErrors({*error}, panel->window());
                else
                    panel->uploadToRemote(urls, session, folder, names, false, {panel.data()});
            },
            Qt::QueuedConnection);
    });
}

// Creates a folder in the current server folder under a name free among those the panel holds. The
// job reloads the panel afterwards, which makes the new folder appear.
void FilePanelView::newFolderOnRemote()
{
    if (!remoteSession)
        return;
    const QString name = FileOperations::uniqueName(L(u"Nová složka"), remoteFolderNames);
    const QString path = childPath(remoteFolder, name);
    runRemoteJob(L(u"Vytvářím složku „%@“…", name), {this}, FileOperations::ProgressUnit::items,
                 oneItem([session = remoteSession, path] { session->makeDirectory(path); }));
}

// Renames an item within the current server folder; both paths are built from that same folder.
void FilePanelView::renameOnRemote(const QString& previous, const QString& entered)
{
    if (!remoteSession)
        return;
    // The panel's names include the item's own, so an unchanged name must be let through or it
    // would clash with itself. The check uses the names already loaded and does not ask the
    // server.
    if (entered != previous && remoteFolderNames.contains(entered)) {
        FileOperations::showErrors(
            {Error{EEXIST, L(u"Název „%@“ je již použit. Zvolte jiný název.", entered)}}, window());
        return;
    }
    const QString from = childPath(remoteFolder, previous);
    const QString to = childPath(remoteFolder, entered);
    runRemoteJob(L(u"Přejmenovávám…"), {this}, FileOperations::ProgressUnit::items,
                 oneItem([session = remoteSession, from, to] { session->rename(from, to); }));
}
