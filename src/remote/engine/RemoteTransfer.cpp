// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/engine/RemoteTransfer.h"

#include "core/LocalName.h"
#include "core/Localization.h"
#include "core/SaturatingMath.h"
#include "operations/JobControl.h"
#include "operations/Replacement.h"
#include "platform/FileIdentity.h"
#include "remote/engine/RemoteErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace RemoteTransfer {

namespace {

QString childPath(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + u'/' + name;
}

QString parentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

std::optional<qint64> sizeOnDisk(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_size;
}

/// A text for curl's configuration syntax: quoted, with its escapes.
QByteArray configQuote(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return '"' + escaped.toUtf8() + '"';
}

const QString curlResultFormat = QStringLiteral("%{exitcode}\t%{url_effective}\t%{errormsg}\n");

// curl 7.88 sometimes idles a second before opening a passive data connection when the
// server answers quickly; with a few transfers under way at once the others wake it up.
const QStringList curlBatchArguments{QStringLiteral("--no-progress-meter"),
                                     QStringLiteral("-Z"),
                                     QStringLiteral("--parallel-max"),
                                     QStringLiteral("4"),
                                     QStringLiteral("-w"),
                                     curlResultFormat};

/// The path part of an FTP URL: curl reports the URL it used, without a default port.
QString urlPath(const QString& url)
{
    const qsizetype slash = url.indexOf(u'/', url.indexOf(QStringLiteral("://")) + 3);
    return slash < 0 ? QString() : url.mid(slash);
}

/// What curl reported for one transfer of a run.
struct CurlResult
{
    int code = 0;
    QString message;
};

/// The results of a run by URL path; transfers run side by side, so they finish in any order.
QHash<QString, CurlResult> curlResults(const QByteArray& output)
{
    QHash<QString, CurlResult> results;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3)
            continue;
        bool ok = false;
        const int code = fields[0].toInt(&ok);
        if (!ok)
            continue;
        QString text = RemoteProcess::decode(fields.mid(2).join('\t')).trimmed();
        // The same words curl itself prints for a failed transfer.
        if (code != 0)
            text = text.isEmpty() ? L(u"Operace na serveru selhala (kód %@).", code)
                                  : QStringLiteral("curl: (%1) %2").arg(code).arg(text);
        results.insert(urlPath(QString::fromUtf8(fields[1])), CurlResult{code, text});
    }
    return results;
}

/// The messages sftp printed for each line of a batch, in order: its echo of a line
/// ("sftp> …") starts the part that belongs to that line.
QStringList sftpSections(const QByteArray& output)
{
    QStringList sections;
    bool started = false;
    QStringList current;
    for (const QString& line : RemoteProcess::decode(output).split(u'\n')) {
        if (line.startsWith(QStringLiteral("sftp> "))) {
            if (started)
                sections.append(current.join(u'\n').trimmed());
            started = true;
            current.clear();
        } else if (started) {
            current.append(line);
        }
    }
    if (started)
        sections.append(current.join(u'\n').trimmed());
    return sections;
}

int completedLines(const QByteArray& output, bool sftpBatch)
{
    if (sftpBatch) {
        // The echo of a line appears when sftp starts it, so the one before is finished.
        const int echoes = int(output.count("sftp> "));
        return std::max(0, echoes - 1);
    }
    return int(output.count('\n'));
}

/// The error of a whole run that gave no per-file outcome (login refused, tool missing).
Error runFailure(const RemoteProcess::Outcome& outcome, bool merged)
{
    RemoteProcess::Outcome shown = outcome;
    if (merged)
        shown.errors = outcome.output;
    if (RemoteProcess::decode(shown.errors).trimmed().isEmpty() && outcome.status == 0)
        shown.status = 1;
    return RemoteSession::failure(shown);
}

/// One batch run: an sftp batch, or a curl run of the given configuration lines.
struct BatchRun
{
    RemoteProcess::Outcome outcome;
    std::optional<Error> failure; ///< the run as a whole did not happen (tool missing, login)
};

BatchRun runBatch(const RemoteSession& session, const QStringList& sftpLines, const QByteArray& curlConfig,
                  const QStringList& curlArguments, const RemoteProcess::Options& options)
{
    BatchRun run;
    try {
        // Transfers may run twice on a lost connection: the second run writes the same files.
        run.outcome = session.config.proto == RemoteProtocol::sftp
                          ? session.sftpBatch(sftpLines, options, RemoteSession::Retry::always)
                          : session.curlBatch(curlArguments + curlBatchArguments, curlConfig, options,
                                              RemoteSession::Retry::always);
    } catch (const Error& e) {
        run.failure = e;
    }
    return run;
}

// ---- download ----------------------------------------------------------------------------

struct Fetch
{
    QString remote;
    QString local;
    std::optional<qint64> size;
    bool isLink = false;
    QString permissions;
    QString part;
    qsizetype entry = 0;
};

void collectDownload(const RemoteSession& session, const QString& remote, const QString& local,
                     const RemoteEntry& listed, qsizetype index, RemoteWalk& walk, QStringList& folders,
                     QList<Fetch>& files, QList<Error>& errors, DownloadOutcome& outcome)
{
    if (!listed.isDirectory || listed.isLink) {
        files.append(Fetch{remote, local, listed.size, listed.isLink, listed.permissions, QString(), index});
        return;
    }
    folders.append(local);
    QList<RemoteEntry> entries;
    try {
        entries = session.list(remote);
        walk.enter(remote, entries);
    } catch (const Error& e) {
        errors.append(e);
        outcome.failed[index] = true;
        return;
    }
    for (const RemoteEntry& entry : entries) {
        // Every local path is made from a plain name: a listed "../../x" stays on the server.
        QString childLocal;
        try {
            childLocal = LocalName::child(local, entry.name);
        } catch (const Error& e) {
            errors.append(e);
            continue;
        }
        collectDownload(session, childPath(remote, entry.name), childLocal, entry, index, walk, folders, files,
                        errors, outcome);
    }
    walk.leave();
}

/// The mode bits of a listing's "-rw-r-----"; nothing when the listing did not tell them
/// (the layout of Windows servers shows none).
std::optional<mode_t> listedMode(const QString& permissions)
{
    if (permissions.size() < 10 || permissions.mid(1, 9) == u"---------")
        return std::nullopt;
    static const char16_t granted[9] = {u'r', u'w', u'x', u'r', u'w', u'x', u'r', u'w', u'x'};
    mode_t mode = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = permissions[i + 1];
        // "s" and "t" stand for an execute bit with a special bit; the special bits never come along.
        const bool set = c == QChar(granted[i]) || ((i == 2 || i == 5) && c == u's') || (i == 8 && c == u't');
        if (set)
            mode |= mode_t(0400) >> i;
    }
    return mode;
}

mode_t processUmask()
{
    // umask() cannot be read without setting it, which would race with other threads.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    return 022;
}

QString partFileFor(const QString& localPath)
{
    return QFile::decodeName(Staging::partPath(QFile::encodeName(QFileInfo(localPath).path())));
}

/// Creates the hidden file a download is written into, readable by the user alone: the
/// tools keep the mode of a file that exists, so nothing is ever wider than the server showed.
void createPart(const QString& part)
{
    const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error::fromErrno(errno, part);
    ::close(fd);
}

// Never over an item that appeared while the file arrived: that one waits for the user.
void putInPlace(const Fetch& f, QList<Error>& errors, DownloadOutcome& result)
{
    if (!QFileInfo::exists(f.part)) {
        QFile empty(f.part);
        if (!empty.open(QIODevice::WriteOnly)) {
            errors.append(Error::fromErrno(errno, f.local));
            result.failed[f.entry] = true;
            return;
        }
    }
    const int err = FileIdentity::renameNoReplace(QFile::encodeName(f.part), QFile::encodeName(f.local));
    if (err == EEXIST) {
        result.taken.append(DownloadOutcome::Taken{f.part, f.local, f.entry});
    } else if (err != 0) {
        errors.append(Error::fromErrno(err, f.local));
        result.failed[f.entry] = true;
        QFile::remove(f.part);
    }
}

void fetchChunk(const RemoteSession& session, QList<Fetch> chunk, ProgressTracker& tracker,
                QList<Error>& errors, DownloadOutcome& result)
{
    // Names no tool line can carry are refused one by one; they still count as done.
    QList<Fetch> batch;
    for (Fetch& f : chunk) {
        try {
            RemoteSession::requireSingleLine(f.remote);
            RemoteSession::requireSingleLine(f.local);
            f.part = partFileFor(f.local);
            createPart(f.part);
            batch.append(f);
        } catch (const Error& e) {
            errors.append(e);
            result.failed[f.entry] = true;
            tracker.addDone(f.size.value_or(0));
        }
    }
    if (batch.isEmpty())
        return;

    const bool sftpSession = session.config.proto == RemoteProtocol::sftp;
    const mode_t mask = processUmask();
    // Progress: the file being written is the one the display watches grow; a file is
    // finished once the tool reports it or has moved on to the next.
    qsizetype current = 0;
    tracker.beginFile(batch[0].part, batch[0].size.value_or(0));
    const auto advanceTo = [&](qsizetype finished) {
        finished = std::min(finished, batch.size());
        while (current < finished) {
            tracker.endFile();
            if (++current < batch.size())
                tracker.beginFile(batch[current].part, batch[current].size.value_or(0));
        }
    };
    RemoteProcess::Options options;
    options.tick = [&](const QByteArray& output) { advanceTo(completedLines(output, sftpSession)); };

    QStringList lines;
    QByteArray config;
    for (const Fetch& f : batch) {
        // -p keeps the server's modification time (the mode is set from the listing below).
        if (sftpSession)
            lines.append(QStringLiteral("-get -p ") + RemoteSession::batchPattern(f.remote) + u' ' +
                         RemoteSession::batchQuote(f.part));
        else
            config += "url = " + configQuote(session.ftpURL(f.remote, false)) +
                      "\noutput = " + configQuote(f.part) + '\n';
    }
    // -R: curl asks for each file's time (MDTM) and gives it to the file that arrived.
    const BatchRun run = runBatch(session, lines, config, {QStringLiteral("--remote-time")}, options);
    const RemoteProcess::Outcome& outcome = run.outcome;
    const std::optional<Error>& runError = run.failure;
    advanceTo(batch.size());

    const QStringList sections = sftpSession ? sftpSections(outcome.output) : QStringList();
    const QHash<QString, CurlResult> results =
        sftpSession ? QHash<QString, CurlResult>() : curlResults(outcome.output);
    // An ended sftp run finished only the lines before the one it had started.
    const bool cancelled = JobControl::isCancelled();
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const Fetch& f = batch[i];
        std::optional<Error> failure;
        if (cancelled && sftpSession && i >= sections.size() - 1) {
            failure = RemoteError(L(u"Soubor „%@“ se nepodařilo stáhnout.", f.remote));
        } else if (runError) {
            failure = *runError;
        } else if (sftpSession) {
            const QString said = i < sections.size() ? sections[i] : QString();
            const std::optional<qint64> got = sizeOnDisk(f.part);
            // The listing told the size; what arrived must have it (a link's target may differ).
            const bool complete = got && (f.isLink ? said.isEmpty() : (!f.size || *got == *f.size));
            if (!complete)
                failure = !said.isEmpty()        ? RemoteErrors::forItem(f.remote, said)
                          : i >= sections.size() ? runFailure(outcome, true)
                          : got ? RemoteError(L(u"Soubor „%@“ se nepodařilo stáhnout celý.", f.remote))
                                : RemoteError(L(u"Soubor „%@“ se nepodařilo stáhnout.", f.remote));
        } else if (const auto r = results.constFind(urlPath(session.ftpURL(f.remote, false)));
                   r == results.constEnd()) {
            failure = runFailure(outcome, false);
        } else if (r->code != 0) {
            failure = RemoteErrors::forItem(f.remote, r->message);
        }
        if (failure) {
            QFile::remove(f.part);
            // A file the job's cancel cut short is no failure to report.
            if (JobControl::isCancelled())
                failure->code = ECANCELED;
            errors.append(*failure);
            result.failed[f.entry] = true;
        } else {
            const std::optional<mode_t> mode = listedMode(f.permissions);
            ::chmod(QFile::encodeName(f.part).constData(), mode ? *mode & ~mask : 0600);
            putInPlace(f, errors, result);
        }
    }
}

// ---- upload ------------------------------------------------------------------------------

struct Send
{
    QString local;
    QString remote;
    qint64 size = 0;
};

struct FolderId
{
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId&) const = default;
};

void collectUpload(const QString& local, const QString& remote, QList<FolderId>& ancestors,
                   QStringList& folders, QList<Send>& files, QList<Error>& errors)
{
    const QFileInfo info(local);
    if (!info.isDir()) { // follows links: a link to a folder is sent as the folder
        files.append(Send{local, remote, info.exists() ? info.size() : 0});
        return;
    }
    struct stat st;
    if (::stat(QFile::encodeName(local).constData(), &st) != 0) {
        errors.append(Error::fromErrno(errno, local));
        return;
    }
    const FolderId id{st.st_dev, st.st_ino};
    if (ancestors.contains(id)) {
        // A link back up the tree would be followed forever.
        errors.append(Error::withMessage(L(u"„%@“ odkazuje na složku, ve které leží; přeskočeno.", local)));
        return;
    }
    folders.append(remote);
    QDir dir(local);
    if (!dir.isReadable()) {
        // Sent as an empty folder, but never silently: a move would delete the original.
        errors.append(Error::fromErrno(EACCES, local));
        return;
    }
    ancestors.append(id);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names)
        collectUpload(local + u'/' + name, remote + u'/' + name, ancestors, folders, files, errors);
    ancestors.removeLast();
}

void createFolders(const RemoteSession& session, const QStringList& folders)
{
    // Errors are ignored: the folder may exist already; a file whose folder really is
    // missing fails on its own.
    for (qsizetype start = 0; start < folders.size(); start += chunkSize) {
        const QStringList chunk = folders.mid(start, chunkSize);
        try {
            if (session.config.proto == RemoteProtocol::sftp) {
                QStringList lines;
                for (const QString& f : chunk) {
                    RemoteSession::requireSingleLine(f);
                    lines.append(QStringLiteral("-mkdir ") + RemoteSession::batchQuote(f));
                }
                session.sftpBatch(lines, {}, RemoteSession::Retry::always);
            } else {
                QStringList args{QStringLiteral("-l")};
                for (const QString& f : chunk) {
                    RemoteSession::requireSingleLine(f);
                    // "*": go on with the next command when the server refuses one.
                    args << QStringLiteral("-Q") << QStringLiteral("*MKD ") + f;
                }
                session.curl(session.ftpURL(QString(), true), args, RemoteSession::Retry::always);
            }
        } catch (const Error&) {
        }
    }
}

/// Sizes of what the server holds in the given folders, by path; for checking sent files.
QHash<QString, RemoteEntry> listFolders(const RemoteSession& session, const QStringList& folders)
{
    QStringList lines;
    for (const QString& f : folders)
        lines.append(QStringLiteral("-ls -la ") + RemoteSession::batchPattern(f.isEmpty() ? u"."_qs : f));
    const RemoteProcess::Outcome outcome = session.sftpBatch(lines, {}, RemoteSession::Retry::always);
    const QStringList sections = sftpSections(outcome.output);
    QHash<QString, RemoteEntry> found;
    for (qsizetype i = 0; i < sections.size() && i < folders.size(); ++i)
        for (const RemoteEntry& e : RemoteListingParser::parseSftp(sections[i]))
            found.insert(childPath(folders[i], e.name), e);
    return found;
}

/// Whether the FTP server lists MFMT among its features: curl shows FEAT's reply only in its
/// verbose output (which also holds the password, so it goes nowhere else).
bool offersModifyTime(const RemoteSession& session)
{
    RemoteProcess::Outcome outcome;
    try {
        outcome = session.curlBatch({QStringLiteral("-v"), QStringLiteral("-I"), QStringLiteral("--max-time"),
                                     QStringLiteral("120"), QStringLiteral("-Q"), QStringLiteral("FEAT")},
                                    "url = " + configQuote(session.ftpURL(QString(), true)) + '\n', {});
    } catch (const Error&) {
        return false;
    }
    for (const QByteArray& line : outcome.errors.split('\n'))
        if (line.startsWith("< ") && line.mid(2).trimmed().toUpper().startsWith("MFMT"))
            return true;
    return false;
}

/// FTP sends no file times: MFMT sets them afterwards where the server offers it. Where it
/// does not, nothing is said: the files themselves arrived whole.
void keepTimes(const RemoteSession& session, const QList<Send>& sent)
{
    if (sent.isEmpty() || !JobControl::keepGoing() || !offersModifyTime(session))
        return;
    for (qsizetype start = 0; start < sent.size(); start += chunkSize) {
        QStringList args{QStringLiteral("-I")};
        for (const Send& s : sent.mid(start, chunkSize)) {
            struct stat st;
            if (::stat(QFile::encodeName(s.local).constData(), &st) != 0)
                continue;
            const QString stamp = QDateTime::fromSecsSinceEpoch(st.st_mtime, Qt::UTC)
                                      .toString(QStringLiteral("yyyyMMddHHmmss"));
            // "*": a refused one does not keep the others from being set.
            args << QStringLiteral("-Q") << QStringLiteral("*MFMT ") + stamp + u' ' + s.remote;
        }
        if (args.size() == 1 || !JobControl::keepGoing())
            continue;
        try {
            session.curl(session.ftpURL(QString(), true), args);
        } catch (const Error&) {
        }
    }
}

void sendChunk(const RemoteSession& session, const QList<Send>& chunk, ProgressTracker& tracker,
               QList<Error>& errors, QList<Send>& sent)
{
    QList<Send> batch;
    for (const Send& s : chunk) {
        try {
            RemoteSession::requireSingleLine(s.remote);
            RemoteSession::requireSingleLine(s.local);
            // curl gives up the whole run at a file it cannot open: such files never go in.
            const int fd = ::open(QFile::encodeName(s.local).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw Error::fromErrno(errno, s.local);
            ::close(fd);
            batch.append(s);
        } catch (const Error& e) {
            errors.append(e);
            tracker.addDone(s.size);
        }
    }
    if (batch.isEmpty())
        return;

    const bool sftpSession = session.config.proto == RemoteProtocol::sftp;
    // Nothing grows locally during an upload: the progress moves as each file is finished.
    qsizetype counted = 0;
    const auto countTo = [&](qsizetype finished) {
        finished = std::min(finished, batch.size());
        for (; counted < finished; ++counted)
            tracker.addDone(batch[counted].size);
    };
    RemoteProcess::Options options;
    options.tick = [&](const QByteArray& output) { countTo(completedLines(output, sftpSession)); };

    QStringList lines;
    QByteArray config;
    for (const Send& s : batch) {
        if (sftpSession)
            lines.append(QStringLiteral("-put -p ") + RemoteSession::batchPattern(s.local) + u' ' +
                         RemoteSession::batchQuote(s.remote));
        else
            config += "upload-file = " + configQuote(s.local) +
                      "\nurl = " + configQuote(session.ftpURL(s.remote, false)) + '\n';
    }
    const BatchRun run = runBatch(session, lines, config, {QStringLiteral("--ftp-create-dirs")}, options);
    const RemoteProcess::Outcome& outcome = run.outcome;
    const std::optional<Error>& runError = run.failure;
    countTo(batch.size());

    if (JobControl::isCancelled()) {
        // The file the ended run was writing is incomplete on the server: it goes.
        const QStringList sections = sftpSession ? sftpSections(outcome.output) : QStringList();
        const QHash<QString, CurlResult> results =
            sftpSession ? QHash<QString, CurlResult>() : curlResults(outcome.output);
        // Not forever: a server that stopped answering must not hold the cancelled job.
        JobControl::Scope cleanup(JobControl::withTimeLimit(std::chrono::seconds(1)));
        // curl runs up to four transfers at once, in order: the first four without a result.
        int unfinished = 0;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const Send& s = batch[i];
            const bool started = sftpSession ? i == sections.size() - 1
                                             : !results.contains(urlPath(session.ftpURL(s.remote, false))) &&
                                                   unfinished++ < 4;
            if (!started)
                continue;
            try {
                // What is not there needs no removing; what arrived whole stays.
                const QString name = s.remote.section(u'/', -1);
                const QList<RemoteEntry> there = session.list(parentPath(s.remote));
                const auto found = std::find_if(there.begin(), there.end(),
                                                [&](const RemoteEntry& e) { return e.name == name; });
                if (found == there.end() || (!found->isDirectory && found->size == s.size))
                    continue;
                session.deleteItem(s.remote, false);
            } catch (const Error&) {
                errors.append(Error::withMessage(L(u"Soubor „%@“ mohl na serveru zůstat nedokončený.", s.remote)));
            }
        }
        return;
    }

    if (runError) {
        for (qsizetype i = 0; i < batch.size(); ++i)
            errors.append(*runError);
        return;
    }
    if (!sftpSession) {
        const QHash<QString, CurlResult> results = curlResults(outcome.output);
        for (const Send& s : batch) {
            const auto r = results.constFind(urlPath(session.ftpURL(s.remote, false)));
            if (r == results.constEnd())
                errors.append(runFailure(outcome, false));
            else if (r->code != 0)
                errors.append(RemoteErrors::forItem(s.remote, r->message));
            else
                sent.append(s);
        }
        return;
    }

    // sftp goes on after a failed line; what arrived is checked against a listing.
    const QStringList sections = sftpSections(outcome.output);
    QStringList targets;
    for (const Send& s : batch)
        if (!targets.contains(parentPath(s.remote)))
            targets.append(parentPath(s.remote));
    std::optional<QHash<QString, RemoteEntry>> onServer;
    try {
        onServer = listFolders(session, targets);
    } catch (const Error&) {
    }
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const Send& s = batch[i];
        const QString said = i < sections.size() ? sections[i] : QString();
        bool complete = said.isEmpty() && i < sections.size();
        if (onServer) {
            const auto found = onServer->constFind(s.remote);
            complete = found != onServer->constEnd() && !found->isDirectory && found->size == s.size;
        }
        if (complete)
            continue;
        errors.append(!said.isEmpty() ? RemoteErrors::forItem(s.remote, said)
                      : i >= sections.size()
                          ? runFailure(outcome, true)
                          : RemoteError(L(u"Soubor „%@“ se nepodařilo nahrát celý.", s.remote)));
    }
}

} // namespace

QList<Error> download(const QList<DownloadEntry>& entries, const RemoteSession& session, const QUrl& to,
                      ProgressTracker& tracker, DownloadOutcome* given)
{
    DownloadOutcome own;
    DownloadOutcome& outcome = given ? *given : own;
    outcome.failed = QList<bool>(entries.size(), false);
    outcome.taken.clear();
    QList<Error> errors;
    QStringList folders;
    QList<Fetch> files;
    const QString destination = to.toLocalFile();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const DownloadEntry& entry = entries[i];
        RemoteEntry listed;
        listed.isDirectory = entry.isDirectory && !entry.isLink;
        listed.isLink = entry.isLink;
        listed.size = entry.size;
        listed.permissions = entry.permissions;
        RemoteWalk walk;
        try {
            collectDownload(session, entry.path, LocalName::child(destination, entry.name), listed, i, walk,
                            folders, files, errors, outcome);
        } catch (const Error& e) {
            errors.append(e);
            outcome.failed[i] = true;
        }
    }

    qint64 total = 0;
    for (const Fetch& f : files)
        total = saturatingAdd(total, f.size.value_or(0));
    tracker.setTotal(total);

    // Parents come before their children; mkdir, never mkpath: every folder is one level
    // below one made or checked before it, so nothing is created anywhere else.
    for (const QString& folder : folders)
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
            errors.append(Error::fromErrno(errno, folder));

    for (qsizetype start = 0; start < files.size(); start += chunkSize) {
        // A cancelled job fetches nothing more; what was not fetched never counts as arrived.
        if (!JobControl::keepGoing()) {
            for (qsizetype i = start; i < files.size(); ++i)
                outcome.failed[files[i].entry] = true;
            break;
        }
        fetchChunk(session, files.mid(start, chunkSize), tracker, errors, outcome);
    }
    // Nobody to ask: a name taken meanwhile keeps its item, and the new file is not kept.
    if (!given) {
        for (const DownloadOutcome::Taken& t : outcome.taken) {
            errors.append(Error::fromErrno(EEXIST, t.local));
            QFile::remove(t.part);
        }
    }
    return errors;
}

QList<Error> upload(const QList<UploadEntry>& entries, const RemoteSession& session, const QString& to,
                    ProgressTracker& tracker)
{
    QList<Error> errors;
    QStringList folders;
    QList<Send> files;
    for (const UploadEntry& entry : entries) {
        QList<FolderId> ancestors;
        collectUpload(entry.local.toLocalFile(), childPath(to, entry.remoteName), ancestors, folders, files,
                      errors);
    }

    qint64 total = 0;
    for (const Send& s : files)
        total = saturatingAdd(total, s.size);
    tracker.setTotal(total);

    createFolders(session, folders);
    QList<Send> sent;
    for (qsizetype start = 0; start < files.size(); start += chunkSize) {
        if (!JobControl::keepGoing())
            break;
        sendChunk(session, files.mid(start, chunkSize), tracker, errors, sent);
    }
    if (session.config.proto != RemoteProtocol::sftp)
        keepTimes(session, sent);
    return errors;
}

} // namespace RemoteTransfer
