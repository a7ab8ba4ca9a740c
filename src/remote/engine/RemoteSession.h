// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/engine/RemoteConfig.h"
#include "remote/engine/RemoteListingParser.h"
#include "remote/engine/RemoteProcess.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

/// One configured server connection. Every operation is one run of /usr/bin/curl (FTP,
/// FTPS) or /usr/bin/sftp (SFTP), blocks until the tool has ended and throws Error (a
/// RemoteError with the tool's message, or the system's reason when the tool cannot be
/// started). Call the operations on pool threads, from several at once if need be.
///
/// Sessions are shared and compared by identity (RemoteSessionPtr): the same object is the
/// same connection. An SFTP session keeps one SSH connection open for its operations (the
/// PAM login is what makes a run slow) and closes it when the session is destroyed or the
/// program exits; when that connection cannot be made, each run logs in on its own.
///
/// ssh is given the host as the user typed it, so a Host of ~/.ssh/config (ProxyJump,
/// IdentityFile, the agent) works as in a terminal; the port, user and key go on the
/// command line only where they differ from what ssh's configuration gives (`ssh -G`).
///
/// A run whose connection turns out to be lost (the shared connection died with a server
/// restart or a network change, an FTP control connection dropped) runs once more on a new
/// connection, with the session's credentials: always for listings and transfers, which
/// give the same result twice, and otherwise only when nothing reached the server. Only a
/// second failure is thrown.
///
/// Remote paths are relative to the login folder, "/" between components, no leading "/";
/// the empty path is the login folder. A path with a line break or a NUL is refused before
/// any tool runs: it would split an FTP command or a batch line in two, or cut it short. So
/// are a user name or password with either.
class RemoteSession
{
public:
    /// `sharedConnection` false makes every SFTP operation log in anew.
    explicit RemoteSession(const RemoteConfig& config, bool sharedConnection = true);
    ~RemoteSession();
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;

    const RemoteConfig config;

    /// Whether a run whose connection was lost may run again: `ifUnsent` for what the server
    /// may have carried out before the connection went (a rename, a deletion, a new folder),
    /// `always` for what gives the same result when done twice (listing, transfers).
    enum class Retry
    {
        ifUnsent,
        always
    };

    // What users see: "sftp://u@h:2222/pub/docs", the path not encoded.
    QString displayURL(const QString& path) const;
    QString ftpURL(const QString& path, bool directory) const;

    // The six operations.
    QList<RemoteEntry> list(const QString& path) const;
    void deleteItem(const QString& path, bool isDirectory) const;
    /// An item to delete and whether it is a folder.
    struct DeleteTarget
    {
        QString path;
        bool isDirectory = false;
    };
    /// Deletes items and everything inside them in few tool runs: the folders are listed
    /// first (with the walk's checks), then one sftp batch, or one curl run of quote
    /// commands, deletes children before their folders. `deleted` is told how many items
    /// went so far, as they go, after `total` said how many there are. One error per item
    /// that stayed or could not be walked; an FTP server's refusal ends the run, and the
    /// items after it stay.
    QList<Error> deleteItems(const QList<DeleteTarget>& targets, const std::function<void(qint64)>& total,
                             const std::function<void(qint64)>& deleted) const;
    /// Writes into a hidden sibling and renames it into place once complete: a failure
    /// leaves the local file as it was (or absent), never a truncated copy under its name.
    void download(const QString& path, const QString& localPath) const;
    void upload(const QString& localPath, const QString& path) const;
    void makeDirectory(const QString& path) const;
    void rename(const QString& path, const QString& to) const;

    /// Logs in ahead of the first operation (SFTP: opens the shared connection), so that a
    /// login that needs a passphrase or a password throws RemoteLoginNeeded before any
    /// listing; nothing for FTP, whose every run logs in.
    void signIn() const;
    /// Whether `passphrase` opens the private key `key` (as ssh names it); nothing when
    /// ssh-keygen cannot tell. The passphrase reaches ssh-keygen through askpass only.
    static std::optional<bool> passphraseOpens(const QString& key, const QString& passphrase);

    // The tool runs the operations are made of.
    QString curl(const QString& url, const QStringList& extraArguments, Retry retry = Retry::ifUnsent) const;
    QString ftpCommands(const QStringList& commands) const;
    QString sftp(const QStringList& batchLines, Retry retry = Retry::ifUnsent) const;

    /// The curl arguments before the extras and the URL.
    QStringList curlArguments() const;
    /// curl's configuration text carrying the credentials: `user = "…"` and a line feed.
    QByteArray curlCredentials() const;
    /// The sftp arguments; with the shared connection's options when it is up.
    QStringList sftpArguments() const;
    /// Our environment plus the askpass hand-over: the login ssh's password prompt must name
    /// (`user@host`, as ssh words it) and the answers the user gave; `askedFile` is where the
    /// askpass program notes ssh's questions. Throws the private temporary folder's error
    /// when a secret cannot be handed over.
    QProcessEnvironment sftpEnvironment(const QString& askedFile = QString()) const;
    /// Runs sftp with a batch; for the batched transfers, which read the outcome per line.
    RemoteProcess::Outcome sftpBatch(const QStringList& batchLines, const RemoteProcess::Options& options,
                                     Retry retry = Retry::ifUnsent) const;
    /// Runs curl with the given configuration text after the credentials line. A run in which
    /// every transfer failed because the connection could not be made or was lost runs again.
    RemoteProcess::Outcome curlBatch(const QStringList& arguments, const QByteArray& config,
                                     const RemoteProcess::Options& options,
                                     Retry retry = Retry::ifUnsent) const;

    /// Closes the shared SSH connection, if one is open.
    void closeConnection() const;
    /// Whether the shared SSH connection is open (tests, benchmark).
    bool hasSharedConnection() const;

    /// Runs a tool; its standard output, or RemoteError with its trimmed standard error
    /// ("Operace na serveru selhala (kód %@)." when it wrote none) when it exits non-zero.
    static QString run(const QString& executable, const QStringList& arguments, const QString& input,
                       const std::optional<QProcessEnvironment>& environment,
                       const RemoteProcess::Options& options = {});
    /// A path quoted for an sftp batch line, where the command takes it as it is (mkdir,
    /// rmdir, rename, the target of get and put); "-x" is written "./-x".
    static QString batchQuote(const QString& path);
    /// The same for a place where sftp expands patterns (ls, rm, the source of get and put):
    /// braces are protected too.
    static QString batchPattern(const QString& path);
    /// Writes the askpass script into the private temporary folder; its path, or nothing.
    static std::optional<QString> askpassScript();
    /// Throws RemoteError when the path holds a line break or a NUL.
    static void requireSingleLine(const QString& path);
    /// Throws RemoteError when the user name or password holds a line break or a NUL, or
    /// an SFTP user name or host starts with "-".
    void requireUsableCredentials() const;
    /// Turns a failed tool run into its RemoteError; one whose tool a job's cancel ended
    /// has the code ECANCELED.
    static RemoteError failure(const RemoteProcess::Outcome& outcome);

    static QString curlPath();
    static QString sftpPath();
    static QString sshPath();

    /// Whether a failed curl run (its exit status) lost its connection in a way `retry` allows
    /// to run again: it could not connect (nothing was sent), or it lost the server midway.
    static bool curlMayRetry(int status, Retry retry);
    /// The same for a failed sftp run, from what it printed (standard error included).
    static bool sftpMayRetry(const QString& said, Retry retry);

    /// How ssh is told about the server: the port and key where they differ from what its
    /// configuration gives, the destination (the host, with the user when that differs),
    /// and the login its password prompt names ("user@hostname"). Asked of ssh once.
    struct SshTarget
    {
        std::optional<qint64> port;
        QString key;
        QString destination;
        QString login;
    };
    const SshTarget& sshTarget() const;

private:
    static RemoteError describedFailure(const RemoteProcess::Outcome& outcome);
    /// What one deletion run did: how many of its items went, and the refused ones by index.
    struct Deletion
    {
        qint64 gone = 0;
        QList<std::pair<qsizetype, RemoteError>> refusals;
        std::optional<qsizetype> stoppedAt; ///< curl: the refused item it ended at
    };
    /// Deletes `order` as it stands in one tool run; `stopAtFirst` ends an sftp batch at
    /// its first refusal too (curl always stops there).
    Deletion deleteInOrder(const QList<DeleteTarget>& order, bool stopAtFirst,
                           const std::function<void(qint64)>& deleted) const;
    RemoteProcess::Outcome runSftp(const QStringList& batchLines, const RemoteProcess::Options& options,
                                   Retry retry) const;
    RemoteProcess::Outcome runCurl(const QStringList& arguments, const QByteArray& input,
                                   const RemoteProcess::Options& options, Retry retry) const;
    void ensureConnection() const;
    /// The paths below and at `path`, children before their folder (folders flagged).
    void collectDeletion(const QString& path, bool isDirectory, class RemoteWalk& walk,
                         QList<DeleteTarget>& order) const;
    QStringList sshOptions() const;

    const bool sharedConnection;
    mutable std::mutex connectionLock;
    mutable QString controlPath; ///< the shared connection's socket; empty when none
    mutable std::mutex targetLock;
    mutable std::optional<SshTarget> target; ///< asked of ssh once per session
};

using RemoteSessionPtr = std::shared_ptr<RemoteSession>;

/// The folders a recursive walk of a server tree is inside, outermost first. A server may
/// show a link to a folder as a folder, or list a folder inside itself: such a walk would go
/// deeper forever. A folder whose name and whole listing repeat one of the chain is taken
/// for that folder again, and no walk goes deeper than `maxDepth`.
class RemoteWalk
{
public:
    static constexpr int maxDepth = 100;
    /// Adds the folder `path` with its listing; throws RemoteError when it repeats a folder
    /// of the chain or lies too deep. Call leave() after each enter() that returned.
    void enter(const QString& path, const QList<RemoteEntry>& entries);
    void leave();

private:
    QList<QByteArray> chain;
};
