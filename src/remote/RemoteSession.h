// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/RemoteConfig.h"
#include "remote/RemoteListingParser.h"
#include "remote/RemoteProcess.h"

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
    QString displayURL(const QString& path) const { return displayURL(config, path); }
    static QString displayURL(const RemoteConfig& server, const QString& path);
    /// `name` inside the server folder `folder` ("" is the login folder).
    static QString childPath(const QString& folder, const QString& name);
    QString ftpURL(const QString& path, bool directory) const;

    // The six operations.
    QList<RemoteEntry> list(const QString& path) const;
    /// The listing of one of several folders, or why it could not be listed.
    struct FolderListing
    {
        QList<RemoteEntry> entries;
        std::optional<Error> error;
    };
    /// Lists several folders in one tool run: one curl run of many URLs over one login, one
    /// sftp batch. One result per path, in order; throws only when no tool could run.
    QList<FolderListing> listFolders(const QStringList& paths) const;
    /// The same through an sftp run kept open (openSftp), when it still runs.
    QList<FolderListing> listFolders(const QStringList& paths, RemoteProcess::Conversation* sftpRun) const;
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
    /// An item at `localPath` is never replaced: that fails with EEXIST. Bytes of `localPath`
    /// that are no UTF-8 are held as SftpNames holds them (a server's name that is none).
    /// `size`, the listed one: a file that arrived with another size did not arrive whole,
    /// whatever the server reported.
    void download(const QString& path, const QString& localPath,
                  std::optional<qint64> size = std::nullopt) const;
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
    /// A text for curl's configuration syntax: quoted, with its escapes.
    static QByteArray configQuote(const QString& text);
    /// An sftp run kept open for batches given one after another, over the shared connection
    /// when there is one; throws when it cannot start.
    std::unique_ptr<RemoteProcess::Conversation> openSftp() const;
    /// Runs the batch lines through `sftpRun` while it runs, else as one run of their own;
    /// `end` (see sectionEnd) must close the lines, and comes `ends` times among them. A kept
    /// run that ends early (its connection lost) leaves the lines to a run of their own, as
    /// `retry` allows.
    RemoteProcess::Outcome sftpBatch(const QStringList& batchLines, const QString& end, int ends,
                                     RemoteProcess::Conversation* sftpRun, Retry retry,
                                     const std::function<void(const QByteArray&)>& tick = {}) const;
    /// Runs curl with the given configuration text after the credentials line. A run in which
    /// every transfer failed because the connection could not be made or was lost runs again.
    RemoteProcess::Outcome curlBatch(const QStringList& arguments, const QByteArray& config,
                                     const RemoteProcess::Options& options,
                                     Retry retry = Retry::ifUnsent) const;

    /// Opens the shared SSH connection unless it is open (nothing for FTP, or when it cannot
    /// be made: each run then logs in on its own); throws a refused login, RemoteLoginNeeded
    /// when an answer is missing.
    void ensureConnection() const;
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
    /// Writes the askpass script into the private temporary folder and gives its path;
    /// throws the folder's error, or why the script could not be written.
    static QString askpassScript();
    /// Throws RemoteError when the path holds a line break or a NUL.
    static void requireSingleLine(const QString& path);
    /// Throws RemoteError when the user name or password holds a line break or a NUL, or
    /// an SFTP user name or host starts with "-".
    void requireUsableCredentials() const;
    /// Turns a failed tool run into its RemoteError, in our words where there are any; one
    /// whose tool a job's cancel ended has the code ECANCELED.
    static RemoteError failure(const RemoteProcess::Outcome& outcome);
    /// Our words for a server whose certificate is not the one the user trusted for it.
    static QString changedCertificateText();
    /// The error of one transfer of a curl run, as curl reported it ("curl: (9) …").
    static RemoteError curlFailure(int code, const QString& message);
    /// A batch line that ends the part of sftp's output belonging to the lines before it: a
    /// comment with a random mark, echoed by sftp but never sent to the server, so nothing a
    /// server lists can pass for it.
    static QString sectionEnd();
    /// What sftp printed for each line followed by `end` (see sectionEnd), without its echo
    /// of the line; as many parts as `end` lines were reached.
    static QStringList batchSections(const QByteArray& output, const QString& end);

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
    QList<FolderListing> listFtpFolders(const QStringList& paths) const;
    QList<FolderListing> listSftpFolders(const QStringList& paths,
                                         RemoteProcess::Conversation* sftpRun) const;
    /// sftp prints a byte that is no UTF-8 as "\ooo", and a name that really holds "\377" the
    /// same way: only asking for the name as printed tells the two apart. One batch for all.
    void resolveEscapedNames(const QStringList& folders, QList<QList<RemoteEntry>*> listings,
                             RemoteProcess::Conversation* sftpRun = nullptr) const;
    /// The items of each target, children before their folder, from one walk of all their
    /// trees; a target whose tree cannot be walked whole gets its error instead.
    struct DeletionPlan
    {
        QList<DeleteTarget> order;
        QList<DeleteTarget> walked; ///< the targets whose whole tree is in `order`
        QList<qsizetype> ends;      ///< per walked target: where its items end in `order`
        QList<Error> errors;
    };
    DeletionPlan planDeletion(const QList<DeleteTarget>& targets) const;
    QStringList sshOptions() const;

    const bool sharedConnection;
    mutable std::mutex connectionLock;
    mutable QString controlPath; ///< the shared connection's socket; empty when none
    mutable std::mutex targetLock;
    mutable std::optional<SshTarget> target; ///< asked of ssh once per session
};

using RemoteSessionPtr = std::shared_ptr<RemoteSession>;
