// SPDX-License-Identifier: GPL-3.0-or-later
// A panel on a server: connecting, and the jobs between a server folder and this computer
// (uploads, downloads, opening a file of a place whose files are not local) with their
// progress on every panel of the job. Server work runs on pool threads; every change of a
// panel happens on the GUI thread, and a panel that is gone by then is left alone.
#include "panel/FilePanelView.h"

#include "connect/RemoteConnectDialog.h"
#include "core/LocalName.h"
#include "core/Localization.h"
#include "core/NetworkFailure.h"
#include "operations/ConflictPlanner.h"
#include "operations/FileCopy.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "operations/Leftovers.h"
#include "operations/Replacement.h"
#include "panel/PanelTableView.h"
#include "platform/BackgroundPool.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "platform/TempFolder.h"
#include "platform/Trash.h"
#include "platform/Volumes.h"
#include "remote/CertificateTrust.h"
#include "remote/HostKeys.h"
#include "remote/RemoteFolder.h"
#include "remote/RemoteTransfer.h"
#include "remote/SftpNames.h"
#include "remote/SshConfig.h"
#include "widgets/PathBar.h"
#include "widgets/ThemeIcon.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUuid>

#include <sys/stat.h>

namespace {

/// "„a.txt“" for one item, "3 položky" for more.
QString objectText(const QStringList& names)
{
    return names.size() == 1 ? quotedName(names.first()) : itemsPhrase(names.size());
}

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
    connectThroughDialog();
}

void FilePanelView::connectThroughDialog(const std::optional<RemoteConfig>& preset)
{
    // The first listing is the connection: the dialog stays open until it worked (so a
    // mistyped password can be put right there), and the panel then shows what it found.
    struct Found
    {
        Location place;
        std::optional<Listing> listing;
    };
    auto found = std::make_shared<Found>();
    RemoteConnectDialog dialog(window());
    if (preset)
        dialog.preset(*preset);
    QPointer<RemoteConnectDialog> asking(&dialog);
    const bool showHidden = hiddenShown;
    const std::optional<RemoteConfig> config =
        dialog.run([this, asking, found, showHidden](const RemoteConfig& config, auto done) {
            auto fetch = [asking, found, config, showHidden, done](const RemoteSessionPtr& session) {
                const Location place = RemoteFolder::at(session, config.initialPath);
                ListOptions options;
                options.showHidden = showHidden;
                BackgroundPool::run(
                    asking, [place, options] { return place->list(options); },
                    [found, place, done](const Listing& result) {
                        if (result.outcome == Listing::Outcome::failed) {
                            done(result.error);
                            return;
                        }
                        found->place = place;
                        found->listing = result;
                        done(std::nullopt);
                    });
            };
            if (config.proto == RemoteProtocol::ftp) {
                fetch(std::make_shared<RemoteSession>(config));
                return;
            }
            if (config.proto == RemoteProtocol::ftps) {
                checkCertificate(config, asking,
                                 [fetch, done](const std::optional<Error>& refused, const RemoteConfig& checked) {
                                     if (refused)
                                         done(refused);
                                     else
                                         fetch(std::make_shared<RemoteSession>(checked));
                                 });
                return;
            }
            checkHostKey(config, asking, [this, asking, config, fetch, done](const std::optional<Error>& refused) {
                if (refused) {
                    done(refused);
                    return;
                }
                signInToRemote(config, asking, 0,
                               [fetch, done](const std::optional<Error>& failed, const RemoteSessionPtr& session) {
                                   if (failed)
                                       done(failed);
                                   else
                                       fetch(session);
                               });
            });
        });
    if (!config || !found->listing)
        return;
    table->setFocus(Qt::OtherFocusReason);
    // What the connection listed is shown, not listed again.
    showListed(found->place, *found->listing);
}

void FilePanelView::confirmCertificate(const RemoteConfig& config,
                                       std::function<void(const RemoteConfig&)> then)
{
    // The check talks to the server: off the GUI thread, the panel busy meanwhile.
    busy->enter(L(u"Připojuji k %@…", RemoteSession::displayURL(config, config.initialPath)),
                PanelBusy::Overlay::afterDelay);
    checkingHostKey = true;
    checkCertificate(config, this,
                     [this, then = std::move(then)](const std::optional<Error>& refused, const RemoteConfig& checked) {
                         setBusy(std::nullopt);
                         checkingHostKey = false;
                         // What the user said no to needs no alert.
                         if (refused && refused->code != ECANCELED)
                             FileOperations::showErrors({*refused}, window());
                         else if (!refused)
                             then(checked);
                     });
}

void FilePanelView::checkCertificate(const RemoteConfig& config, QWidget* asking,
                                     std::function<void(const std::optional<Error>&, const RemoteConfig&)> done)
{
    BackgroundPool::run(
        asking, [config] { return CertificateTrust::check(config); },
        [asking, config, done = std::move(done)](const CertificateTrust::Check& check) {
            RemoteConfig checked = config;
            switch (check.state) {
            case CertificateTrust::Check::State::trusted:
                checked.certificatePin = check.pin;
                done(std::nullopt, checked);
                return;
            case CertificateTrust::Check::State::unchecked: // the connection itself says what is wrong
                done(std::nullopt, checked);
                return;
            case CertificateTrust::Check::State::changed: {
                Prompt::Message refusal;
                refusal.style = Prompt::Style::critical;
                refusal.title = L(u"Certifikát serveru %@ se změnil", config.host);
                refusal.text =
                    RemoteSession::changedCertificateText() + u'\n' +
                    L(u"Uložený otisk SHA-256: %@\nNový otisk SHA-256: %@\n\nPokud víte, že server "
                      u"dostal nový certifikát, zapomeňte uložený a připojte se znovu: Tandro se pak "
                      u"zeptá na nový.",
                      check.storedFingerprint, check.presented.fingerprint);
                refusal.buttons = {L(u"Zapomenout uložený certifikát"), L(u"Zrušit")};
                refusal.defaultButton = 1;
                if (Prompt::instance().ask(asking, refusal).button == 0)
                    CertificateTrust::forget(config.host, config.port);
                done(Error(ECANCELED, RemoteSession::changedCertificateText()), checked);
                return;
            }
            case CertificateTrust::Check::State::unknown:
                break;
            }
            Prompt::Message question;
            question.style = Prompt::Style::warning;
            question.title = L(u"Neznámý certifikát serveru %@", config.host);
            question.text =
                L(u"Certifikát, kterým se server prokazuje, nepotvrdila žádná známá certifikační "
                  u"autorita.\nVydán pro: %@\nOtisk SHA-256: %@\n\nPřipojte se, jen pokud otisk "
                  u"souhlasí s tím, který vám dal správce serveru. Certifikát se pak pro tento server "
                  u"uloží a příště se už nebude ptát.",
                  check.presented.subject, check.presented.fingerprint);
            question.buttons = {L(u"Důvěřovat a připojit"), L(u"Zrušit")};
            question.defaultButton = 1; // trusting a stranger must be chosen, never just confirmed
            if (Prompt::instance().ask(asking, question).button != 0) {
                done(Error(ECANCELED, NetworkFailures::text(NetworkFailure::certificate)), checked);
                return;
            }
            CertificateTrust::trust(config.host, config.port, check.presented);
            checked.certificatePin = check.presented.pin;
            done(std::nullopt, checked);
        });
}

namespace {

/// What came of a login made ahead of the first listing.
struct SignInResult
{
    std::optional<RemoteLoginNeeded> need;
    std::optional<Error> error;
};

// Enough for a key's passphrase and then the password; a login that still lacks an answer
// after that says why.
constexpr int signInRounds = 3;

// The user said no to a question of the connection: nothing more to say about it.
Error declined()
{
    return Error(ECANCELED, QString());
}

/// Whether the user trusts the SFTP server showing `key`, asked over `asking`.
bool askToTrust(QObject* asking, const RemoteConfig& config, const HostKeys::Key& key)
{
    Prompt::Message question;
    question.style = Prompt::Style::warning;
    question.title = L(u"Neznámý server %@", config.host);
    question.text = L(u"Klíč, kterým se server prokazuje, zatím neznáte.\nTyp klíče: %@\nOtisk: %@\n\n"
                      u"Připojte se, jen pokud otisk souhlasí s tím, který vám dal správce serveru. Klíč "
                      u"se pak uloží a příště se už nebude ptát.",
                      key.type, key.fingerprint);
    question.buttons = {L(u"Důvěřovat a připojit"), L(u"Zrušit")};
    question.defaultButton = 1; // trusting a stranger must be chosen, never just confirmed
    return Prompt::instance().ask(asking, question).button == 0;
}

} // namespace

void FilePanelView::signInToRemote(const RemoteConfig& config, QWidget* asking, int round,
                                   std::function<void(const std::optional<Error>&, RemoteSessionPtr)> done)
{
    auto session = std::make_shared<RemoteSession>(config);
    BackgroundPool::run(
        asking,
        [session] {
            SignInResult result;
            try {
                session->signIn();
            } catch (const RemoteLoginNeeded& need) {
                result.need = need;
            } catch (const Error& error) {
                result.error = error;
            }
            return result;
        },
        [this, asking, session, config, round, done](const SignInResult& result) {
            if (result.error) {
                done(result.error, nullptr);
                return;
            }
            if (!result.need) {
                done(std::nullopt, session);
                return;
            }
            if (round + 1 >= signInRounds) {
                done(*result.need, nullptr);
                return;
            }
            const RemoteLoginNeeded& need = *result.need;
            Prompt::Message question;
            question.style = Prompt::Style::informational;
            question.buttons = {L(u"Připojit"), L(u"Zrušit")};
            const QString key = SshConfig::homeAbbreviated(need.key);
            if (need.kind == RemoteLoginNeeded::Kind::passphrase) {
                question.title = L(u"Heslo ke klíči „%@“", key);
                question.text = L(u"Klíč SSH „%@“ je chráněný heslem. Zadejte heslo ke klíči, ne heslo "
                                  u"k serveru %@.",
                                  key, config.host);
            } else {
                question.title = L(u"Heslo pro %@", config.user + u'@' + config.host);
                question.text = L(u"Server %@ se ptá na heslo uživatele %@.", config.host, config.user);
            }
            const std::optional<QString> answer = Prompt::instance().askSecret(asking, question);
            if (!answer || answer->isEmpty()) {
                done(declined(), nullptr);
                return;
            }
            RemoteConfig next = config;
            if (need.kind == RemoteLoginNeeded::Kind::password) {
                next.password = *answer;
                signInToRemote(next, asking, round + 1, done);
                return;
            }
            next.passphrase = *answer;
            next.passphraseKey = need.key;
            // A wrong passphrase is said as such, not as a refused login.
            BackgroundPool::run(
                asking, [next] { return RemoteSession::passphraseOpens(next.passphraseKey, next.passphrase); },
                [this, asking, next, round, key, done](std::optional<bool> opens) {
                    if (opens == false) {
                        done(Error::withMessage(L(u"Heslo ke klíči „%@“ není správné.", key)), nullptr);
                        return;
                    }
                    signInToRemote(next, asking, round + 1, done);
                });
        });
}

void FilePanelView::confirmHostKey(const RemoteConfig& config, std::function<void()> then)
{
    // The check talks to the server: off the GUI thread, the panel busy meanwhile.
    busy->enter(L(u"Připojuji k %@…", RemoteSession::displayURL(config, config.initialPath)),
                PanelBusy::Overlay::afterDelay);
    checkingHostKey = true;
    checkHostKey(config, this, [this, then = std::move(then)](const std::optional<Error>& refused) {
        setBusy(std::nullopt);
        checkingHostKey = false;
        // What the user said no to needs no alert.
        if (refused && refused->code != ECANCELED)
            FileOperations::showErrors({*refused}, window());
        else if (!refused)
            then();
    });
}

void FilePanelView::checkHostKey(const RemoteConfig& config, QWidget* asking,
                                 std::function<void(const std::optional<Error>&)> done)
{
    // The check talks to the server: off the GUI thread.
    BackgroundPool::run(
        asking, [config] { return HostKeys::check(config); },
        [asking, config, done = std::move(done)](const HostKeys::Check& check) {
            switch (check.state) {
            case HostKeys::Check::State::known:
            case HostKeys::Check::State::unchecked: // the connection itself says what is wrong
                done(std::nullopt);
                return;
            case HostKeys::Check::State::changed:
                done(Error::withMessage(check.message));
                return;
            case HostKeys::Check::State::unknown:
                break;
            }
            if (!askToTrust(asking, config, check.key)) {
                done(Error(ECANCELED,
                           L(u"Klíč serveru není známý a nebyl potvrzen, proto se Tandro nepřipojí.")));
                return;
            }
            try {
                HostKeys::trust(config, check.key);
            } catch (const Error& error) {
                done(error);
                return;
            }
            done(std::nullopt);
        });
}

// ---- Jobs ------------------------------------------------------------------------------------------

Job* FilePanelView::startJob(const QString& title, const QList<FilePanelView*>& panels,
                             FileOperations::ProgressUnit unit, RemoteWork work)
{
    // The places the job works on (a server, the local devices): another job there waits.
    QStringList places;
    for (FilePanelView* panel : panels)
        if (panel)
            places += panel->location()->jobPlaces();
    places.removeDuplicates();

    // A server that stops answering holds a pool thread, never the window; Cancel ends the tool.
    auto* job = new Job(title, unit, places, [work = std::move(work)](Job& job) {
        job.runStep([work, tracker = job.tracker()] { return work(*tracker); },
                    [job = &job](QList<Error> errors) {
                        // What the ended tool said is no news to the user who ended it; what
                        // its clean-up could not set right is.
                        if (job->cancelRequested())
                            errors.removeIf([](const Error& error) { return error.code == ECANCELED; });
                        job->complete(errors);
                    });
    });
    JobQueue::shared().add(job, std::exchange(queuePaused, false));
    for (FilePanelView* panel : panels)
        if (panel)
            panel->showJob(job, true);
    return job;
}

Job* FilePanelView::runRemoteJob(const QString& title, const QList<FilePanelView*>& panels,
                                 FileOperations::ProgressUnit unit, RemoteWork work,
                                 std::function<bool()> then)
{
    const QList<QPointer<FilePanelView>> jobPanels = held(panels);
    Job* job = startJob(title, panels, unit, std::move(work));
    const QPointer<FilePanelView> starter(this);
    connect(job, &Job::finished, qApp, [job, jobPanels, starter, then](const QList<Error>& errors) {
        // On the program's way out nothing is listed again (no tool is started) or reported.
        if (!starter || JobQueue::shared().isEnding())
            return;
        if (!job->cancelRequested() && then && then())
            return;
        FileOperations::showErrors(errors, starter->window());
        for (const QPointer<FilePanelView>& panel : jobPanels)
            if (panel)
                panel->reloadInPlace();
        if (FilePanelDelegate* d = starter->delegate())
            d->filePanelDidModifyFiles(starter);
    });
    return job;
}

void FilePanelView::uploadToRemote(const QList<QUrl>& urls, const RemoteSessionPtr& session,
                                   const QString& folder, const QSet<QString>& existingNames, bool move,
                                   const QList<FilePanelView*>& panels)
{
    if (!session)
        return;
    ConflictPlanner conflicts(window());
    const ConflictPlanner::Taken taken = [&](const QByteArray& name) {
        return existingNames.contains(SftpNames::decode(name));
    };
    QList<RemoteTransfer::UploadEntry> plan;
    QStringList names;
    for (const QUrl& url : urls) {
        const QByteArray path = NativePath::absolute(NativePath::fromUrl(url));
        const QByteArray bytes = NativePath::fileName(path);
        // Bytes that are no UTF-8 are kept (SFTP takes them; FTP refuses such a name).
        const QString name = SftpNames::decode(bytes);
        const auto items = [&]() -> Prompt::ConflictItems {
            // The server's item, when a panel lists the folder it is in.
            FileItemPtr existing;
            for (const FilePanelView* panel : panels)
                if (panel && panel->location() == RemoteFolder::at(session, folder))
                    for (const FileItemPtr& item : panel->items())
                        if (item->name == name)
                            existing = item;
            return {existing, existing ? std::make_shared<const FileItem>(path) : nullptr};
        };
        const std::optional<ConflictPlanner::Placement> placed = conflicts.place(bytes, taken, items);
        if (!placed)
            return;
        if (placed->kind == ConflictPlanner::Placement::Kind::skip)
            continue;
        // Replace keeps the name: the upload puts the new file in place of the server's.
        const QString arriving = SftpNames::decode(placed->name);
        plan.append({NativePath::toUrl(path), arriving, placed->kind == ConflictPlanner::Placement::Kind::replace});
        names.append(NativePath::display(placed->name));
    }
    if (plan.isEmpty())
        return;

    const QString object = objectText(names);
    const QString title = move ? L(u"Přesouvám %@ na server…", object) : L(u"Nahrávám %@ na server…", object);
    QList<QByteArray> sources;
    for (const RemoteTransfer::UploadEntry& entry : plan)
        sources.append(NativePath::absolute(NativePath::fromUrl(entry.local)));
    Job* job = runRemoteJob(
        title, panels, FileOperations::ProgressUnit::bytes,
        [session, plan, folder, move](ProgressTracker& tracker) {
            QList<Error> errors = RemoteTransfer::upload(plan, *session, folder, tracker);
            if (!move || !errors.isEmpty() || JobControl::isCancelled())
                return errors;
            // Everything arrived: only now do the local items go, for good.
            for (const RemoteTransfer::UploadEntry& entry : plan) {
                const QByteArray path = NativePath::fromUrl(entry.local);
                QByteArray failed;
                if (const int err = FileCopy::removeTree(path, &failed))
                    errors.append(Error::withMessage(
                        L(u"„%@“ nelze smazat: %@", NativePath::display(failed), Error::reason(err))));
            }
            return errors;
        });
    job->setPaths(sources);
}

namespace {

/// A download into a local folder, from its plan to its end; its phases run on pool threads
/// one after another, with the questions between them on the GUI thread.
struct DownloadJob
{
    /// A complete item that waits for the user's word: the Trash refused the item it is to
    /// replace, or its name was taken while it arrived.
    struct Waiting
    {
        ReplaceStep::Staged staged;
        qsizetype entry = 0;
        bool nameTaken = false; ///< else the Trash refused the old item (`reason` says why)
        QString reason;
        std::optional<ConflictChoice> conflictAnswer;
        std::optional<RefusedTrashChoice> trashAnswer;
        QByteArray keepBothTarget; ///< where Keep Both puts it
    };

    RemoteSessionPtr session;
    /// The questions of the whole job, from its planning to its last answer.
    std::shared_ptr<ConflictPlanner> conflicts;
    QByteArray destination;
    bool move = false;
    QList<RemoteTransfer::DownloadEntry> plan; ///< replaced items arrive under a hidden name
    QList<QByteArray> targets;                 ///< per entry: the name it is to have
    QList<bool> replaces;                      ///< per entry: the item at its name goes to the Trash
    QList<bool> incomplete;                    ///< per entry: something of it failed or was skipped
    QList<Waiting> waiting;
    QList<Error> errors;

    void replace(const ReplaceStep::Staged& staged, qsizetype entry)
    {
        QByteArray at;
        if (auto refused = ReplaceStep::replace(staged, errors, &at))
            waiting.append(Waiting{staged, entry, false, Trash::refusalReason(*refused), {}, {}, {}});
        else if (at.isEmpty())
            incomplete[entry] = true;
    }

    /// The download itself, then every replacement it can finish without asking.
    void fetch(ProgressTracker& tracker)
    {
        Leftovers::Report report;
        Leftovers::cleanFolder(destination, report);
        errors += Leftovers::describe(report);
        QList<QByteArray> parts(plan.size());
        for (qsizetype i = 0; i < plan.size(); ++i) {
            if (!replaces[i])
                continue;
            parts[i] = Staging::partPath(destination);
            plan[i].name = QFile::decodeName(NativePath::fileName(parts[i]));
        }
        RemoteTransfer::DownloadOutcome outcome;
        errors += RemoteTransfer::download(plan, *session, NativePath::toUrl(destination), tracker, &outcome);
        for (qsizetype i = 0; i < plan.size(); ++i) {
            incomplete[i] = outcome.failed[i];
            if (!replaces[i])
                continue;
            QByteArray failed;
            // Not all of it arrived: the old item stays as it is.
            if (outcome.failed[i]) {
                FileCopy::removeTree(parts[i], &failed);
                continue;
            }
            int err = 0;
            const std::optional<QByteArray> complete = Staging::markComplete(parts[i], targets[i], &err);
            if (!complete) {
                errors.append(Error::fromErrno(err, NativePath::display(targets[i])));
                FileCopy::removeTree(parts[i], &failed);
                incomplete[i] = true;
                continue;
            }
            replace(ReplaceStep::Staged{*complete, targets[i], false}, i);
        }
        for (const RemoteTransfer::DownloadOutcome::Taken& t : outcome.taken) {
            waiting.append(
                Waiting{ReplaceStep::Staged{t.part, t.local, false}, t.entry, true, QString(), {}, {}, {}});
        }
    }

    /// Carries out the answers; what the Trash refuses now waits for the next question.
    void settle()
    {
        const QList<Waiting> answered = std::exchange(waiting, {});
        for (const Waiting& w : answered) {
            QByteArray at;
            if (!w.nameTaken) {
                ReplaceStep::answer(w.staged, *w.trashAnswer, false, errors, &at);
            } else if (*w.conflictAnswer == ConflictChoice::replace) {
                int err = 0;
                if (const auto complete = Staging::markComplete(w.staged.item, w.staged.target, &err)) {
                    replace(ReplaceStep::Staged{*complete, w.staged.target, false}, w.entry);
                    continue;
                }
                errors.append(Error::fromErrno(err, NativePath::display(w.staged.target)));
                ReplaceStep::discard(w.staged, errors);
            } else if (*w.conflictAnswer == ConflictChoice::keepBoth) {
                if (const int err = ReplaceStep::place(w.staged, w.keepBothTarget, &at))
                    errors.append(Error::fromErrno(err, NativePath::display(w.staged.target)));
            } else {
                ReplaceStep::discard(w.staged, errors);
            }
            if (at.isEmpty())
                incomplete[w.entry] = true;
        }
    }

    /// A move deletes on the server only once everything arrived whole at its place.
    void deleteMoved()
    {
        if (!move || incomplete.contains(true) || JobControl::isCancelled())
            return;
        // One walk and one run for all of them, as a delete on the server.
        QList<RemoteSession::DeleteTarget> targets;
        for (const RemoteTransfer::DownloadEntry& entry : plan)
            targets.append({entry.path, entry.isDirectory && !entry.isLink});
        errors += session->deleteItems(
            targets, [](qint64) {}, [](qint64) {});
    }
};

} // namespace

void FilePanelView::downloadFromRemote(const QList<FileItemPtr>& items, const RemoteSessionPtr& session,
                                       const QUrl& folder, bool move, const QList<FilePanelView*>& panels)
{
    if (!session)
        return;
    auto job = std::make_shared<DownloadJob>();
    job->session = session;
    job->destination = NativePath::absolute(NativePath::fromUrl(folder));
    job->move = move;
    job->conflicts = std::make_shared<ConflictPlanner>(window());
    const ConflictPlanner::Taken taken = [&](const QByteArray& name) {
        return FileIdentity::exists(NativePath::child(job->destination, name));
    };
    QStringList names;
    // Nothing local changes while planning: a replaced item goes to the Trash only once its
    // replacement has arrived whole. A name that is no plain name never becomes a local path.
    for (const FileItemPtr& item : usableItems(items)) {
        if (!item->remotePath)
            continue;
        // A server name that is no UTF-8 keeps its bytes (SFTP).
        const QByteArray own = SftpNames::encode(item->name);
        const QByteArray existing = NativePath::child(job->destination, own);
        const std::optional<ConflictPlanner::Placement> placed = job->conflicts->place(
            own, taken, [&]() -> Prompt::ConflictItems { return {std::make_shared<const FileItem>(existing), item}; });
        if (!placed)
            return;
        if (placed->kind == ConflictPlanner::Placement::Kind::skip)
            continue;
        const QByteArray target = NativePath::child(job->destination, placed->name);
        job->plan.append({*item->remotePath, SftpNames::decode(placed->name), item->isFolderLike, item->size,
                          item->isSymlink, item->permissions});
        job->targets.append(target);
        job->replaces.append(placed->kind == ConflictPlanner::Placement::Kind::replace);
        names.append(NativePath::display(placed->name));
    }
    if (job->plan.isEmpty())
        return;
    job->incomplete = QList<bool>(job->plan.size(), false);

    const QString object = objectText(names);
    const QString title =
        move ? L(u"Přesouvám %@ ze serveru…", object) : L(u"Stahuji %@ ze serveru…", object);
    runRemoteJob(
        title, panels, FileOperations::ProgressUnit::bytes,
        [job](ProgressTracker& tracker) {
            job->fetch(tracker);
            if (job->waiting.isEmpty())
                job->deleteMoved();
            return job->errors;
        },
        continueDownload(job, title, panels))
        ->setPaths(job->targets);
}

std::function<bool()> FilePanelView::continueDownload(const std::shared_ptr<void>& state,
                                                      const QString& title,
                                                      const QList<FilePanelView*>& panels)
{
    const QPointer<FilePanelView> self(this);
    const QList<QPointer<FilePanelView>> jobPanels = held(panels);
    return [self, state, title, jobPanels] {
        auto job = std::static_pointer_cast<DownloadJob>(state);
        if (job->waiting.isEmpty() || !self)
            return false;
        // The planning's planner: an answer given there for all holds here too.
        ConflictPlanner& conflicts = *job->conflicts;
        bool cancelled = false;
        for (DownloadJob::Waiting& w : job->waiting) {
            const QByteArray own = NativePath::fileName(w.staged.target);
            const QString name = NativePath::display(own);
            if (w.nameTaken) {
                // A name taken while the file arrived: never replaced without the user's word.
                // Cancel keeps the old items for the rest: what waits is not placed.
                ConflictChoice choice = cancelled ? ConflictChoice::skip : conflicts.choose(name);
                if (choice == ConflictChoice::cancel) {
                    choice = ConflictChoice::skip;
                    cancelled = true;
                }
                if (choice == ConflictChoice::keepBoth) {
                    const QByteArray folder = FileIdentity::folderOf(w.staged.target);
                    w.keepBothTarget = NativePath::child(
                        folder, conflicts.freeName(own, [&](const QByteArray& candidate) {
                            return FileIdentity::exists(NativePath::child(folder, candidate));
                        }));
                }
                w.conflictAnswer = choice;
            } else if (cancelled) {
                w.trashAnswer = RefusedTrashChoice::skip;
            } else {
                w.trashAnswer = conflicts.refusedTrash(name, w.reason);
                cancelled = *w.trashAnswer == RefusedTrashChoice::cancel;
            }
        }
        QList<FilePanelView*> panels;
        for (const QPointer<FilePanelView>& panel : jobPanels)
            if (panel)
                panels.append(panel);
        self->runRemoteJob(
            title, panels, FileOperations::ProgressUnit::items,
            [job](ProgressTracker& tracker) {
                const qsizetype count = job->waiting.size();
                tracker.setTotal(count);
                job->settle();
                tracker.addDone(count);
                if (job->waiting.isEmpty())
                    job->deleteMoved();
                return job->errors;
            },
            self->continueDownload(job, title, panels));
        return true;
    };
}

void FilePanelView::fetchAndOpen(const FileItemPtr& item)
{
    if (!item)
        return;
    // The name becomes a local path: "/../../x" would be written anywhere and opened.
    if (usableItems({item}).isEmpty())
        return;
    const Place::FetchWork fetch = here->fetch(*item);
    const QString name = item->name;
    const qint64 size = item->size.value_or(0);
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Where the file arrived; empty until it did.
    auto arrived = std::make_shared<QString>();
    // A job like any download: its strip shows it, and Cancel ends it without a partial file.
    runRemoteJob(
        L(u"Stahuji „%@“…", name), {this}, FileOperations::ProgressUnit::bytes,
        [fetch, name, size, uuid, arrived](ProgressTracker& tracker) {
            tracker.setTotal(size);
            const TempFolder::Result downloads = TempFolder::subfolder(QStringLiteral("TandroRemote"));
            if (!downloads.ok())
                return QList<Error>{*downloads.error};
            const QString folder = downloads.path + u'/' + uuid;
            if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
                return QList<Error>{Error::fromErrno(errno, folder)};
            const QString local = LocalName::child(folder, name);
            try {
                fetch(local);
            } catch (const Error& e) {
                QDir(folder).removeRecursively();
                return QList<Error>{e};
            }
            tracker.addDone(size);
            *arrived = local;
            return QList<Error>();
        },
        [arrived] {
            // Opening changes nothing in the panel: nothing to list again.
            if (arrived->isEmpty())
                return false;
            // By its bytes: a server name that is no UTF-8 has no text of its own.
            QDesktopServices::openUrl(NativePath::toUrl(SftpNames::encode(*arrived)));
            return true;
        });
}

void FilePanelView::uploadIntoRemoteFolder(const QList<QUrl>& urls, const QString& folder)
{
    const RemoteSessionPtr session = remote();
    if (!session || urls.isEmpty())
        return;
    if (folder == remotePath()) {
        uploadToRemote(urls, session, folder, listedNames(), false, {this});
        return;
    }
    setBusy(L(u"Načítám %@…", session->displayURL(folder)));
    BackgroundPool::run(
        this,
        [session, folder] {
            std::pair<std::optional<Error>, QSet<QString>> result;
            try {
                for (const RemoteEntry& entry : session->list(folder))
                    result.second.insert(entry.name);
            } catch (const Error& e) {
                result.first = e;
            }
            return result;
        },
        [this, session, folder, urls](const std::pair<std::optional<Error>, QSet<QString>>& result) {
            setBusy(std::nullopt);
            if (result.first)
                FileOperations::showErrors({*result.first}, window());
            else
                uploadToRemote(urls, session, folder, result.second, false, {this});
        });
}
