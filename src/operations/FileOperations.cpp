// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/FileOperations.h"

#include "core/Localization.h"
#include "operations/ConflictPlanner.h"
#include "operations/Job.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace {

// "name 2.ext", "name 3.ext"… for the first n from 2 up that `isFree` accepts.
template <typename Text, typename Free> Text numberedName(const Text& name, Free isFree)
{
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf('.');
    // Both bounds matter: a dot at index 0 starts a hidden name and a dot at the end has nothing
    // after it, so neither splits the name. ".profile" becomes ".profile 2" and "notes." becomes
    // "notes. 2", while "a.tar.gz" splits at its last dot and becomes "a.tar 2.gz".
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const Text base = hasExtension ? name.left(dot) : name;
    const Text ext = hasExtension ? name.mid(dot + 1) : Text();
    // There is no upper bound: the loop ends only when `isFree` accepts a candidate, so a
    // predicate that refuses every name would hang the calling thread.
    for (qint64 n = 2;; ++n) {
        Text candidate = base;
        candidate += ' ';
        candidate += Text::number(n);
        if (hasExtension) {
            candidate += '.';
            candidate += ext;
        }
        if (isFree(candidate))
            return candidate;
    }
}

// A path counts as occupied when it is on the disk or in `taken`, which holds full paths, not bare
// names. Nothing is created or reserved, so the answer holds only until somebody else takes the
// name.
QByteArray uniquePath(const QByteArray& path, const QSet<QByteArray>& taken)
{
    if (!FileIdentity::exists(path) && !taken.contains(path))
        return path;
    const QByteArray folder = FileIdentity::folderOf(path);
    const QByteArray name = numberedName(NativePath::fileName(path), [&](const QByteArray& candidate) {
        // The numbering works on bare names, but the disk and `taken` are asked about whole paths,
        // so each candidate is put back into the folder first.
        const QByteArray candidatePath = NativePath::child(folder, candidate);
        return !FileIdentity::exists(candidatePath) && !taken.contains(candidatePath);
    });
    return NativePath::child(folder, name);
}

QList<QByteArray> nativePaths(const QList<QUrl>& urls)
{
    QList<QByteArray> paths;
    paths.reserve(urls.size());
    for (const QUrl& url : urls)
        paths.append(NativePath::fromUrl(url));
    return paths;
}

// Progress and completion reach the caller while `context` lives (always without one).
void connectCaller(Job* job, QObject* context, FileOperations::ProgressCallback progress,
                   FileOperations::CompletionCallback completion)
{
    // Qt drops a connection when its receiver is destroyed, which is what silences the callbacks
    // once `context` is gone. Without a context the job is its own receiver, so they last as long
    // as it does.
    QObject* receiver = context ? context : job;
    if (progress)
        QObject::connect(job, &Job::changed, receiver, [job, progress = std::move(progress)] {
            // `changed` is also ignored while the job has not started or is no longer active, so
            // the caller gets no progress from a waiting job or a finished one.
            if (job->isActive() && job->hasStarted())
                progress(job->fraction(), job->progressText());
        });
    // `progress` may be empty, but `completion` is called without a check and must hold a
    // function.
    QObject::connect(
        job, &Job::finished, receiver,
        [completion = std::move(completion)](const QList<Error>& errors) { completion(errors); });
}

QString shownName(const QByteArray& path)
{
    return NativePath::display(NativePath::fileName(NativePath::absolute(path)));
}

// Runs the transfer's steps on the pool; when the Trash refuses an item being replaced, asks
// on the GUI thread (the worker waits meanwhile) and goes on with the answer.
struct TransferRun
{
    // Null until the job starts: the start function in transferSteps creates it, because it needs
    // the job's tracker.
    std::shared_ptr<TransferJob> work;
    std::shared_ptr<ConflictPlanner> conflicts;
    FileOperations::PlacedPaths placed;

    // One round of the transfer. The work runs on the pool until it ends or the Trash refuses an
    // item; the callback then either completes the job or records the user's answer and starts the
    // next round. The lambdas share ownership of `run`, so the state outlives each call although
    // nothing else holds it.
    static void proceed(Job* job, std::shared_ptr<TransferRun> run)
    {
        job->runStep([work = run->work] { return work->proceed(); },
                     [job, run](std::optional<TransferJob::RefusedTrash> refusal) {
                         if (!refusal || job->cancelRequested()) {
                             // The list is filled before complete(), so a completion callback that
                             // reads it for Undo finds it ready.
                             if (run->placed)
                                 *run->placed = run->work->placedItems();
                             job->complete(run->work->errors());
                             return;
                         }
                         const RefusedTrashChoice choice = run->conflicts->refusedTrash(refusal->name, refusal->reason);
                         // The waiting item is skipped (its copy removed) before the job ends.
                         if (choice == RefusedTrashChoice::cancel)
                             job->cancel();
                         // The answer has to be stored before the next round starts, since that
                         // round goes on from the refused item with it. This holds for cancel as
                         // well, which is why the job is not completed here.
                         run->work->answer(choice);
                         proceed(job, run);
                     });
    }
};

} // namespace

namespace FileOperations {

QByteArray uniquePath(const QByteArray& path)
{
    return ::uniquePath(path, {});
}

QString uniqueName(const QString& name, const QSet<QString>& existing)
{
    // Compares names only and does not look at the disk, so it also serves listings of folders
    // that are not local.
    if (!existing.contains(name))
        return name;
    return ::numberedName(name, [&](const QString& candidate) { return !existing.contains(candidate); });
}

QUrl uniqueURL(const QUrl& url)
{
    // "Photos/" names the folder itself: its free name lies beside it.
    return NativePath::toUrl(::uniquePath(NativePath::clean(NativePath::fromUrl(url)), {}));
}

ConflictChoice askConflict(const QString& name, std::optional<ConflictChoice>& remembered, QObject* window,
                           const Prompt::ConflictItems& items)
{
    const Prompt::ConflictAnswer answer = Prompt::instance().askConflict(window, name, items);
    // Cancel is not remembered even with "apply to all", as it ends the whole operation.
    // `remembered` is only written here: a caller has to look at it before asking again.
    if (answer.applyToAll && answer.choice != ConflictChoice::cancel)
        remembered = answer.choice;
    return answer.choice;
}

namespace {

// The question shows the item in the way and the one arriving; nothing about an item that
// exists only as an earlier step's destination.
Prompt::ConflictItems conflictItems(const QByteArray& existing, const QByteArray& incoming)
{
    if (!FileIdentity::exists(existing))
        return {};
    return {std::make_shared<const FileItem>(existing), std::make_shared<const FileItem>(incoming)};
}

} // namespace

QByteArray numberedName(const QByteArray& name, const std::function<bool(const QByteArray&)>& isFree)
{
    // The leading :: is needed: without it the name would resolve to this very function, which
    // would call itself without end.
    return ::numberedName(name, isFree);
}

// Only decides and asks; no item is touched. An absent result means the user cancelled, while an
// empty list means that nothing is left to do. Steps keep the order of `sources`.
std::optional<QList<TransferStep>> plan(const QList<QByteArray>& sources, const QByteArray& destinationFolder,
                                        TransferOperation operation, ConflictPlanner& conflicts)
{
    QList<TransferStep> steps;
    const QByteArray folder = NativePath::absolute(destinationFolder);
    // Sees only the disk, which planning does not change: for /a/x and /b/x going to an empty
    // folder it answers false for "x" both times.
    const ConflictPlanner::Taken taken = [&](const QByteArray& name) {
        return FileIdentity::exists(NativePath::child(folder, name));
    };
    for (const QByteArray& given : sources) {
        const QByteArray source = NativePath::absolute(given);
        const QByteArray name = NativePath::fileName(source);
        const QByteArray target = NativePath::child(folder, name);

        // The same folder may be reached by another path (a bind mount, a link).
        if (source == target || FileIdentity::sameFolder(FileIdentity::folderOf(source), folder)) {
            // Already in the destination folder: a copy gets a free name, a move does nothing.
            if (operation == TransferOperation::copy)
                steps.append({source, NativePath::child(folder, conflicts.freeName(name, taken)), false});
            // A move within the folder adds no step. When that is true of every source the list
            // stays empty, and transfer completes without making a job.
            continue;
        }
        const std::optional<ConflictPlanner::Placement> placed =
            conflicts.place(name, taken, [&] { return conflictItems(target, source); });
        // The steps gathered so far are dropped too, so Cancel at the third conflict also gives up
        // the first two items.
        if (!placed)
            return std::nullopt;
        switch (placed->kind) {
        case ConflictPlanner::Placement::Kind::free:
        // Both kinds use the name the planner returned, which for Keep Both differs from the
        // source's own.
        case ConflictPlanner::Placement::Kind::keepBoth:
            steps.append({source, NativePath::child(folder, placed->name), false});
            break;
        case ConflictPlanner::Placement::Kind::replace:
            steps.append({source, target, true});
            break;
        case ConflictPlanner::Placement::Kind::skip:
            break;
        }
    }
    return steps;
}

Job* transfer(const QList<QUrl>& sources, const QUrl& destinationFolder, TransferOperation operation,
              QObject* context, ProgressCallback progress, CompletionCallback completion,
              const JobOptions& options)
{
    return transfer(nativePaths(sources), NativePath::fromUrl(destinationFolder), operation, context,
                    std::move(progress), std::move(completion), options);
}

Job* transfer(const QList<QByteArray>& sources, const QByteArray& destinationFolder,
              TransferOperation operation, QObject* context, ProgressCallback progress,
              CompletionCallback completion, const JobOptions& options)
{
    // One planner for the whole job: the questions of the planning and those of the Trash.
    auto conflicts = std::make_shared<ConflictPlanner>(context);
    // Runs within the caller's call, before any job exists, so the conflict questions come before
    // anything is queued.
    const std::optional<QList<TransferStep>> steps = plan(sources, destinationFolder, operation, *conflicts);
    // Cancelled, or nothing to do: done at once, without a progress report.
    if (!steps || steps->isEmpty()) {
        completion({});
        return nullptr;
    }
    JobOptions named = options;
    // The title counts the sources, not the steps: with three sources of which one is skipped it
    // still speaks of three. It is set here because transferSteps would count only the steps.
    if (named.title.isEmpty()) {
        const QString verb = operation == TransferOperation::copy ? L(u"Kopíruji") : L(u"Přesouvám");
        const QString object =
            sources.size() == 1 ? quotedName(shownName(sources.first())) : itemsPhrase(sources.size());
        named.title = L(u"%@ %@ do „%@“…", verb, object, shownName(destinationFolder));
    }
    named.places << Job::localPlace(NativePath::absolute(destinationFolder));
    // Replaces any planner passed in `options`, so that the job asks through the one that holds
    // the answers given during planning.
    named.conflicts = conflicts;
    return transferSteps(*steps, operation, context, std::move(progress), std::move(completion), named);
}

Job* transferSteps(const QList<TransferStep>& steps, TransferOperation operation, QObject* context,
                   ProgressCallback progress, CompletionCallback completion, const JobOptions& options)
{
    if (steps.isEmpty()) {
        completion({});
        return nullptr;
    }
    QString title = options.title;
    if (title.isEmpty()) {
        const QString verb = operation == TransferOperation::copy ? L(u"Kopíruji") : L(u"Přesouvám");
        const QString object =
            steps.size() == 1 ? quotedName(shownName(steps.first().src)) : itemsPhrase(steps.size());
        // The folder is taken from the first step alone, even if later steps lead elsewhere.
        title = L(u"%@ %@ do „%@“…", verb, object, shownName(FileIdentity::folderOf(steps.first().dst)));
    }
    QStringList places = options.places;
    for (const TransferStep& step : steps)
        places << Job::localPlace(FileIdentity::folderOf(NativePath::absolute(step.dst)))
               << Job::localPlace(step.src);
    // Each step adds two places, so many items from one place would otherwise repeat the same
    // entries.
    places.removeDuplicates();
    auto run = std::make_shared<TransferRun>();
    run->conflicts = options.conflicts ? options.conflicts : std::make_shared<ConflictPlanner>(context);
    run->placed = options.placed;
    // The steps are captured by value, as the job may start long after this call has returned.
    auto* job = new Job(title, ProgressUnit::bytes, places, [run, steps, operation](Job& job) {
        run->work = std::make_shared<TransferJob>(steps, operation, *job.tracker());
        TransferRun::proceed(&job, run);
    });
    QList<QByteArray> touched;
    for (const TransferStep& step : steps)
        touched << NativePath::absolute(step.src) << NativePath::absolute(step.dst);
    job->setPaths(std::move(touched));
    // The paths and the callbacks are attached before the job enters the queue, so no signal of
    // its start can be missed.
    connectCaller(job, context, std::move(progress), std::move(completion));
    JobQueue::shared().add(job, options.paused);
    return job;
}

Job* trash(const QList<QUrl>& urls, QObject* context, ProgressCallback progress,
           CompletionCallback completion, TrashedPaths trashed, const JobOptions& options)
{
    return trash(nativePaths(urls), context, std::move(progress), std::move(completion), std::move(trashed),
                 options);
}

QList<Error> trashItems(const QList<QByteArray>& paths, ProgressTracker& tracker,
                        QList<QPair<QByteArray, QByteArray>>* trashed)
{
    QList<Error> errors;
    for (const QByteArray& path : paths) {
        // Checked between items: when the job is stopped, items already moved stay in the Trash,
        // and those not reached appear neither in the errors nor in `trashed`.
        if (!JobControl::keepGoing())
            break;
        QByteArray inTrash;
        if (auto error = Trash::moveToTrash(path, &inTrash))
            errors.append(*error);
        else if (trashed)
            trashed->append({NativePath::absolute(path), inTrash});
        // A failed item is counted as well, so the progress still reaches its total: three paths
        // with one failure end at 3 of 3.
        tracker.addDone(1);
    }
    return errors;
}

QString trashTitle(const QList<QByteArray>& paths)
{
    return paths.size() == 1 ? L(u"Přesouvám „%@“ do koše…", shownName(paths.first()))
                             : L(u"Přesouvám %@ do koše…", itemsPhrase(paths.size()));
}

Job* trash(const QList<QByteArray>& paths, QObject* context, ProgressCallback progress,
           CompletionCallback completion, TrashedPaths trashed, const JobOptions& options)
{
    QString title = options.title;
    if (title.isEmpty())
        title = trashTitle(paths);
    QStringList places = options.places;
    for (const QByteArray& path : paths)
        places << Job::localPlace(path);
    places.removeDuplicates();
    // Unlike transfer, an empty list still gives a queued job, and completion then arrives through
    // it.
    auto* job = new Job(title, ProgressUnit::items, places, [paths, trashed](Job& job) {
        auto tracker = job.tracker();
        // The count is known at once, so the display never says the size is being measured.
        tracker->setTotal(paths.size());
        // The worker gets a bare pointer to the list, which stays valid because the lambda itself
        // holds the shared pointer.
        job.runStep([paths, tracker, trashed] { return trashItems(paths, *tracker, trashed.get()); },
                    [job = &job](const QList<Error>& errors) { job->complete(errors); });
    });
    QList<QByteArray> touched;
    for (const QByteArray& path : paths)
        touched << NativePath::absolute(path);
    job->setPaths(std::move(touched));
    connectCaller(job, context, std::move(progress), std::move(completion));
    JobQueue::shared().add(job, options.paused);
    return job;
}

QString formatRemaining(double seconds)
{
    // Infinity and NaN have no integer value and converting them is undefined, so they become 0
    // and show as the shortest text.
    if (!std::isfinite(seconds))
        seconds = 0;
    // std::round rounds halves away from zero.
    const qint64 s = qint64(std::round(seconds));
    // The limits apply to the rounded value: 4.4 gives 4 and this text, 4.5 gives 5 and "asi 5 s".
    // A negative duration ends up here too.
    if (s <= 4)
        return L(u"méně než 5 s");
    if (s <= 59)
        return L(u"asi %@ s", s);
    // Rounded from the original seconds, not from `s`, to avoid rounding twice: 89.6 s is 1.49 min
    // and gives 1, whereas `s` = 90 would give 2. From 59.5 s up the text is already in minutes.
    const qint64 m = qint64(std::round(seconds / 60.0));
    if (m < 60)
        return L(u"asi %@ min", m);
    // Hours come from the rounded minutes, so the remainder stays within 0 to 59: 5460 s is 91
    // min, "asi 1 h 31 min", and 3570 s rounds up to 60 min, "asi 1 h".
    const qint64 h = m / 60;
    const qint64 r = m % 60;
    if (r == 0)
        return L(u"asi %@ h", h);
    return L(u"asi %@ h %@ min", h, r);
}

void showErrors(const QList<Error>& errors, QObject* window)
{
    if (errors.isEmpty())
        return;
    Prompt::Message message;
    message.style = Prompt::Style::warning;
    message.title = errors.first().message;
    if (errors.size() > 1)
        message.text += L(u"\n\n(a další chyby: %@)", qint64(errors.size() - 1));
    // Every error, each with what the failing tool said, in a scrolling list the user can
    // open and copy.
    const bool toolsSaid =
        std::any_of(errors.begin(), errors.end(), [](const Error& error) { return !error.detail.isEmpty(); });
    // A single error without tool output gets no details, since the title already says everything.
    if (errors.size() > 1 || toolsSaid) {
        QStringList all;
        for (const Error& error : errors) {
            all.append(error.message);
            // Tool output is indented under its message so that the errors stay apart in the flat
            // list; blank lines are dropped.
            for (const QString& line : error.detail.split(u'\n', Qt::SkipEmptyParts))
                all.append(u"    "_qs + line);
        }
        message.details = all.join(u'\n');
    }
    if (window)
        Prompt::instance().alert(window, message);
    else
        Prompt::instance().ask(nullptr, message);
}

} // namespace FileOperations
