// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"
#include "operations/ProgressTracker.h"
#include "remote/RemoteSession.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

/// Copies whole selections, folders with everything below them, between a local folder and
/// a server folder, with byte progress. Runs entirely on the calling (pool) thread and
/// returns one error per failed file or folder instead of stopping at the first.
///
/// The files go in batches: one tool run per chunk of files (a login costs far more than a
/// small file), each file's outcome read back on its own, so a failed file never hides the
/// others and never counts as transferred.
///
/// From a panel (GUI thread), as a job on a pool thread:
///
///     auto tracker = std::make_shared<ProgressTracker>();
///     ProgressTimer* timer = FileOperations::startProgressTimer(tracker, ProgressUnit::bytes, progress);
///     QtConcurrent::run([session, plan, folder, tracker, panel = QPointer(this), timer] {
///         const QList<Error> errors = RemoteTransfer::download(plan, *session, folder, *tracker);
///         QMetaObject::invokeMethod(qApp, [=] {
///             timer->stop();
///             if (panel) { /* leave busy, FileOperations::showErrors(errors, ...), reload */ }
///         }, Qt::QueuedConnection);
///     });
///
/// `session` is the panel's RemoteSessionPtr, held by the job until it ends.
namespace RemoteTransfer {

struct DownloadEntry
{
    QString path; ///< remote path
    QString name; ///< local name to create; refused unless it is a plain name; bytes that are
                  ///< no UTF-8 held as SftpNames holds them
    bool isDirectory = false;
    std::optional<qint64> size;
    bool isLink = false; ///< a link's listed size is not the size of what arrives
    QString permissions; ///< as listed ("-rw-r-----"); the file arrives with no more than these
};

struct UploadEntry
{
    QUrl local;
    QString remoteName;
    /// The server holds an item at the name (Replace): every file of it is written under a
    /// hidden name and takes its own once it arrived whole, so the old one is never lost.
    /// A new name is written directly (servers for uploads only may refuse renames).
    bool replaces = false;
};

/// Files per tool run: an sftp run shares its part with the runs beside it; a curl run
/// takes more, as each run logs in anew.
constexpr int chunkSize = 200;
constexpr int ftpChunkSize = 1000;
inline int filesPerRun(RemoteProtocol protocol)
{
    return protocol == RemoteProtocol::sftp ? chunkSize : ftpChunkSize;
}
/// Transfers under way at once: curl's side-by-side transfers (each its own FTP login; many
/// servers allow few connections per address, and while a walk lists beside the transfers
/// they take one less), or sftp runs side by side, sessions of the one shared SSH connection
/// (sshd allows ten by default) that share its single login.
constexpr int curlTransfersAtOnce = 4;
constexpr int sftpRunsAtOnce = 6;

/// What a download did with each entry, for the caller's replacements and a move's deletions.
struct DownloadOutcome
{
    /// A complete file whose name was taken while it arrived: it waits under its hidden
    /// name until the caller asks the user (it never replaces what appeared).
    struct Taken
    {
        QByteArray part;  ///< the complete file (native path)
        QByteArray local; ///< the name it was to take
        qsizetype entry = 0;
    };
    QList<bool> failed; ///< per entry: something of it did not arrive
    QList<Taken> taken;
};

QList<Error> download(const QList<DownloadEntry>& entries, const RemoteSession& session, const QUrl& to,
                      ProgressTracker& tracker, DownloadOutcome* outcome = nullptr);
QList<Error> upload(const QList<UploadEntry>& entries, const RemoteSession& session, const QString& to,
                    ProgressTracker& tracker);

} // namespace RemoteTransfer
