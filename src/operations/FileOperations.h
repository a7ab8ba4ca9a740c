// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Local copy, move and Trash jobs, their progress display and the one error report.
//
// How a panel uses it. Everything is called, and calls back, on the GUI thread; `this`
// (the panel) is the context: the conflict questions belong to its window, and once it is
// gone no callback runs. Every command is a Job in the JobQueue (see Job.h): it can be
// cancelled and paused, and calls back exactly once.
//
//   F5 / F6 (and drops):
//       FileOperations::transfer(nativePaths, otherPanelFolder, TransferOperation::copy, this,
//           [this](std::optional<double> fraction, const QString& text) {
//               // busy overlay: hide the bar when fraction is absent, detail label = text
//           },
//           [this](const QList<Error>& errors) {
//               // leave the busy state, then:
//               FileOperations::showErrors(errors, window());
//               // reload both panels
//           });
//     Planning (and its questions) happens inside the call; when nothing is left to do
//     (all skipped, Cancel, a move within the same folder) the completion runs before the
//     call returns, without any progress report.
//
//   Delete:
//       FileOperations::trash(nativePaths, this, progress, completion);   // same callbacks
//
//   Paths are the file system's bytes (FileItem::nativePath(), NativePath::fromUrl()), so
//   names that are not valid UTF-8 work; the QUrl overloads decode URLs byte-exactly.
//
//   Error report after any command:
//       FileOperations::showErrors(errors, window());   // nothing when the list is empty
//
//   Progress of a job of your own (remote jobs): make a shared ProgressTracker, call
//   startProgressTimer(tracker, unit, progress) before the work starts (it reports
//   "Připravuji…" at once, then every 0.5 s), update the tracker from the worker, and call
//   stop() on the returned timer on the GUI thread before reporting completion.

#include "core/Error.h"
#include "operations/ProgressTracker.h"
#include "operations/TransferWorker.h"
#include "platform/Prompt.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ConflictPlanner;
class Job;

namespace FileOperations {

/// (source, where it went) of the items a job placed, filled before its completion.
using PlacedPaths = std::shared_ptr<QList<QPair<QByteArray, QByteArray>>>;

/// How a job is put in the queue.
struct JobOptions
{
    QString title;       ///< empty: a title naming the items and the destination
    QStringList places;  ///< places besides the local ones it reads and writes
    bool paused = false; ///< waits until the user resumes it
    PlacedPaths placed;  ///< a transfer: where each item landed, for Undo
    /// A transfer: the planner that planned its steps, whose answers for all hold on in the
    /// job; a new one when none.
    std::shared_ptr<ConflictPlanner> conflicts;
};

using CompletionCallback = std::function<void(const QList<Error>& errors)>;

/// Copies or moves local items into a local folder: asks about name conflicts on the GUI
/// thread, then runs the steps on a pool thread with progress reports. A replaced item
/// goes to the Trash only once its replacement is complete; when the Trash refuses it,
/// the job waits while the user is asked (Delete Permanently / Keep Both / Skip; Skip when
/// `context` is gone). `completion` is called exactly once, with the errors in step order.
/// Returns the queued job, or null when nothing is left to do (completion already called).
Job* transfer(const QList<QByteArray>& sources, const QByteArray& destinationFolder,
              TransferOperation operation, QObject* context, ProgressCallback progress,
              CompletionCallback completion, const JobOptions& options = {});
/// The same for file URLs (a drop); their paths' bytes are taken exactly.
Job* transfer(const QList<QUrl>& sources, const QUrl& destinationFolder, TransferOperation operation,
              QObject* context, ProgressCallback progress, CompletionCallback completion,
              const JobOptions& options = {});

/// Runs steps planned already (each destination free), as transfer runs its plan: Undo
/// carrying items back to another volume.
Job* transferSteps(const QList<TransferStep>& steps, TransferOperation operation, QObject* context,
                   ProgressCallback progress, CompletionCallback completion, const JobOptions& options = {});

/// The steps of a transfer: each source paired with its destination, conflicts asked
/// about through `conflicts`. Absent when the user cancelled.
std::optional<QList<TransferStep>> plan(const QList<QByteArray>& sources, const QByteArray& destinationFolder,
                                        TransferOperation operation, ConflictPlanner& conflicts);

/// Asks what to do about one name conflict. An answer given with "apply to all" is stored
/// in `remembered` for the rest of the job.
/// `items` describes the existing and the arriving item in the question.
ConflictChoice askConflict(const QString& name, std::optional<ConflictChoice>& remembered,
                           QObject* window = nullptr, const Prompt::ConflictItems& items = {});

/// The URL itself when nothing is there, else the first free "name 2.ext", "name 3.ext"…
/// in the same folder (beside a folder given as "name/", never inside it).
QUrl uniqueURL(const QUrl& url);

/// The name itself when it is not in `existing`, else the first free "name 2.ext",
/// "name 3.ext"… (exact, case-sensitive): the naming of uniqueURL for a list of names,
/// as a server folder's listing.
QString uniqueName(const QString& name, const QSet<QString>& existing);

/// The path itself when nothing is there, else the first free "name 2.ext"… beside it.
QByteArray uniquePath(const QByteArray& path);

/// The first of "name 2.ext", "name 3.ext"… that `isFree` accepts (a leading dot starts a
/// hidden name, not an extension): the naming of Keep Both everywhere.
QByteArray numberedName(const QByteArray& name, const std::function<bool(const QByteArray&)>& isFree);

/// Where each item went: (original path, path in the Trash), filled before the completion.
using TrashedPaths = PlacedPaths;
/// Moves items to the Trash on a pool thread, counting items; same callbacks as transfer.
/// `trashed`, when given, receives where each item went, for Undo.
Job* trash(const QList<QByteArray>& paths, QObject* context, ProgressCallback progress,
           CompletionCallback completion, TrashedPaths trashed = nullptr, const JobOptions& options = {});
Job* trash(const QList<QUrl>& urls, QObject* context, ProgressCallback progress,
           CompletionCallback completion, TrashedPaths trashed = nullptr, const JobOptions& options = {});
/// The work of a Trash job, on the job's thread: the items one after another, each counted
/// on `tracker`, for as long as the job goes on; (original path, path in the Trash) of each
/// item that went into `trashed`. One error per item that stayed.
QList<Error> trashItems(const QList<QByteArray>& paths, ProgressTracker& tracker,
                        QList<QPair<QByteArray, QByteArray>>* trashed);
/// "Přesouvám „a.txt“ do koše…", "Přesouvám 3 položky do koše…".
QString trashTitle(const QList<QByteArray>& paths);

/// Starts reporting a job's progress: "Připravuji…" at once, then a report from the
/// tracker every 0.5 s. The caller stops the returned timer when the job ends.
ProgressTimer* startProgressTimer(std::shared_ptr<ProgressTracker> tracker, ProgressUnit unit,
                                  ProgressCallback callback,
                                  std::shared_ptr<const ProgressClock> clock = nullptr);

/// "méně než 5 s", "asi 40 s", "asi 2 min", "asi 1 h 31 min" for a duration in seconds.
QString formatRemaining(double seconds);

/// One alert for a command's failures: the first in full, the number of the others after
/// it, and behind Show Details every error with what its tool said (Error::detail).
/// Window-modal on `window` without waiting; modal when there is no window. Nothing
/// happens for an empty list.
void showErrors(const QList<Error>& errors, QObject* window);

} // namespace FileOperations
