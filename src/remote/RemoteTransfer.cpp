// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteTransfer.h"

#include "core/LocalName.h"
#include "core/Localization.h"
#include "core/SaturatingMath.h"
#include "operations/JobControl.h"
#include "operations/Replacement.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"
#include "remote/RemoteErrors.h"
#include "remote/RemoteTreeWalk.h"
#include "remote/SftpNames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace RemoteTransfer {

namespace {

QString parentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// Local paths are held as text in which the bytes of a server name that is no UTF-8 are
// kept (SftpNames): the file system gets those bytes back, never U+FFFD, so two such names
// never become one.
QByteArray native(const QString& path)
{
    return SftpNames::encode(path);
}

QString fromNative(const QByteArray& path)
{
    return SftpNames::decode(path);
}

/// A local path for a message.
QString shown(const QString& path)
{
    return NativePath::display(native(path));
}

std::optional<qint64> sizeOnDisk(const QString& path)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_size;
}

/// A text for curl's configuration syntax: quoted, with its escapes; a local path's held
/// bytes as themselves.
QByteArray configQuote(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return '"' + native(escaped) + '"';
}

const QString curlResultFormat = QStringLiteral("%{exitcode}\t%{url_effective}\t%{errormsg}\n");

// curl 7.88 sometimes idles a second before opening a passive data connection when the
// server answers quickly; with a few transfers under way at once the others wake it up.
QStringList curlBatchArguments(int streams)
{
    return {QStringLiteral("--no-progress-meter"),
            QStringLiteral("-Z"),
            QStringLiteral("--parallel-max"),
            QString::number(streams),
            QStringLiteral("-w"),
            curlResultFormat};
}

constexpr int maxStreams = curlTransfersAtOnce;

/// Runs the pieces side by side, each on a thread of its own (the first on this one), all
/// for this thread's job; returns once every piece has ended. The pieces never throw.
void sideBySide(const std::vector<std::function<void()>>& pieces)
{
    JobControl* control = JobControl::current();
    std::vector<std::thread> threads;
    for (size_t i = 1; i < pieces.size(); ++i)
        threads.emplace_back([control, &piece = pieces[i]] {
            // The job outlives its pieces: the control is only borrowed.
            JobControl::Scope scope(std::shared_ptr<JobControl>(std::shared_ptr<JobControl>(), control));
            try {
                piece();
            } catch (...) {
                // Never through a thread's end: that would end the program.
            }
        });
    if (!pieces.empty()) {
        try {
            pieces[0]();
        } catch (...) {
        }
    }
    for (std::thread& t : threads)
        t.join();
}

/// Splits files into up to `streams` groups of about equal work, each keeping their order;
/// a file costs its size plus what a round trip for it costs in bytes.
template <typename T>
QList<QList<T>> spread(const QList<T>& files, int streams, const std::function<qint64(const T&)>& size)
{
    constexpr qint64 perFile = 64 * 1024;
    constexpr qsizetype fewestPerStream = 8;
    const int count =
        int(std::clamp<qsizetype>((files.size() + fewestPerStream - 1) / fewestPerStream, 1, streams));
    QList<QList<T>> groups(count);
    QList<qint64> load(count, 0);
    for (const T& f : files) {
        const qsizetype least = std::min_element(load.begin(), load.end()) - load.begin();
        groups[least].append(f);
        load[least] = saturatingAdd(load[least], saturatingAdd(std::max<qint64>(0, size(f)), perFile));
    }
    return groups;
}

/// How many sftp runs may share the job: side by side only over the shared connection, or
/// each would log in on its own.
int sftpStreams(const RemoteSession& session, int wanted)
{
    try {
        session.ensureConnection();
    } catch (const Error&) {
        return 1; // the run itself reports the refused login
    }
    return session.hasSharedConnection() ? wanted : 1;
}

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
        // curl's own words, which the caller puts in ours with the file's name.
        if (code != 0) {
            const RemoteError failure = RemoteSession::curlFailure(code, text);
            text = failure.detail.isEmpty() ? failure.message : failure.detail;
        }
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
                  const QStringList& curlArguments, const RemoteProcess::Options& options, int curlStreams)
{
    BatchRun run;
    try {
        // Transfers may run twice on a lost connection: the second run writes the same files.
        run.outcome = session.config.proto == RemoteProtocol::sftp
                          ? session.sftpBatch(sftpLines, options, RemoteSession::Retry::always)
                          : session.curlBatch(curlArguments + curlBatchArguments(curlStreams), curlConfig,
                                              options, RemoteSession::Retry::always);
    } catch (const Error& e) {
        run.failure = e;
    }
    return run;
}

// ---- download ----------------------------------------------------------------------------

/// A local folder a download made, with the mode its listing showed.
struct Folder
{
    QString local;
    QString permissions;
    qsizetype entry = 0;
};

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

/// What fetching some files did; merged into the download's outcome by its own thread.
struct FetchResult
{
    QList<Error> errors;
    QList<qsizetype> failed; ///< entries something of which did not arrive
    QList<DownloadOutcome::Taken> taken;

    void fail(const Fetch& f, const Error& e)
    {
        errors.append(e);
        failed.append(f.entry);
    }
    void add(FetchResult&& other)
    {
        errors += std::move(other.errors);
        failed += std::move(other.failed);
        taken += std::move(other.taken);
    }
};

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
    return fromNative(Staging::partPath(FileIdentity::folderOf(native(localPath))));
}

/// Creates the hidden file a download is written into, readable by the user alone: the
/// tools keep the mode of a file that exists, so nothing is ever wider than the server showed.
void createPart(const QString& part)
{
    const int fd = ::open(native(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error::fromErrno(errno, shown(part));
    ::close(fd);
}

// Never over an item that appeared while the file arrived: that one waits for the user.
void putInPlace(const Fetch& f, FetchResult& result)
{
    const QByteArray part = native(f.part);
    const QByteArray local = native(f.local);
    if (!FileIdentity::exists(part)) {
        const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            result.fail(f, Error::fromErrno(errno, shown(f.local)));
            return;
        }
        ::close(fd);
    }
    const int err = FileIdentity::renameNoReplace(part, local);
    if (err == EEXIST) {
        result.taken.append(DownloadOutcome::Taken{part, local, f.entry});
    } else if (err != 0) {
        result.fail(f, Error::fromErrno(err, shown(f.local)));
        ::unlink(part.constData());
    }
}

/// One tool run for `batch`, whose hidden files exist. `watched`: the progress display
/// follows the file being written (one run of a job at most; the others count files).
void fetchRun(const RemoteSession& session, const QList<Fetch>& batch, ProgressTracker& tracker, bool watched,
              int curlStreams, RemoteProcess::Conversation* sftpRun, FetchResult& result)
{
    const bool sftpSession = session.config.proto == RemoteProtocol::sftp;
    const mode_t mask = processUmask();
    // Progress: the file being written is the one the display watches grow; a file is
    // finished once the tool reports it or has moved on to the next.
    qsizetype current = 0;
    if (watched)
        tracker.beginFile(batch[0].part, batch[0].size.value_or(0));
    const auto advanceTo = [&](qsizetype finished) {
        finished = std::min(finished, batch.size());
        while (current < finished) {
            if (watched) {
                tracker.endFile();
                if (current + 1 < batch.size())
                    tracker.beginFile(batch[current + 1].part, batch[current + 1].size.value_or(0));
            } else {
                tracker.addDone(batch[current].size.value_or(0));
            }
            ++current;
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
    BatchRun run;
    if (sftpSession && sftpRun && sftpRun->running()) {
        // The run waiting for work takes this part; the echo of the closing mark is no
        // file's, and goes.
        const QString end = RemoteSession::sectionEnd();
        try {
            run.outcome = session.sftpBatch(lines + QStringList{end}, end, 1, sftpRun,
                                            RemoteSession::Retry::always, options.tick);
        } catch (const Error& e) {
            run.failure = e;
        }
        const QByteArray echo = "sftp> " + end.toUtf8();
        if (const qsizetype at = run.outcome.output.lastIndexOf(echo); at >= 0)
            run.outcome.output.truncate(at);
    } else {
        // -R: curl asks for each file's time (MDTM) and gives it to the file that arrived.
        run = runBatch(session, lines, config, {QStringLiteral("--remote-time")}, options, curlStreams);
    }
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
        } else if (const std::optional<qint64> got = sizeOnDisk(f.part);
                   !f.isLink && f.size && got != f.size) {
            // A server may end the transfer early and still report it done: the listing
            // told the size, and what arrived must have it, as over SFTP.
            failure = RemoteError(L(u"Soubor „%@“ se nepodařilo stáhnout celý.", f.remote));
        }
        if (failure) {
            ::unlink(native(f.part).constData());
            // A file the job's cancel cut short is no failure to report.
            if (cancelled)
                failure->code = ECANCELED;
            result.fail(f, *failure);
        } else {
            // A listed link shows the link's own "rwxrwxrwx", not the mode of what arrives.
            const std::optional<mode_t> mode = f.isLink ? std::nullopt : listedMode(f.permissions);
            ::chmod(native(f.part).constData(), mode ? *mode & ~mask : 0600);
            putInPlace(f, result);
        }
    }
}

/// Fetches up to a chunk of files: curl's transfers side by side in one run, or sftp runs
/// side by side over the shared connection (those in `sftpRuns` while they run).
FetchResult fetchChunk(const RemoteSession& session, QList<Fetch> chunk, ProgressTracker& tracker,
                       int streams, const std::vector<std::unique_ptr<RemoteProcess::Conversation>>& sftpRuns)
{
    FetchResult result;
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
            result.fail(f, e);
            tracker.addDone(f.size.value_or(0));
        }
    }
    if (batch.isEmpty())
        return result;
    if (session.config.proto != RemoteProtocol::sftp) {
        fetchRun(session, batch, tracker, true, streams, nullptr, result);
        return result;
    }
    const int runs = sftpRuns.empty() ? sftpStreams(session, sftpRunsAtOnce) : int(sftpRuns.size());
    const QList<QList<Fetch>> groups =
        spread<Fetch>(batch, runs, [](const Fetch& f) { return f.size.value_or(0); });
    QList<FetchResult> results(groups.size());
    std::vector<std::function<void()>> pieces;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        RemoteProcess::Conversation* run = size_t(g) < sftpRuns.size() ? sftpRuns[size_t(g)].get() : nullptr;
        pieces.push_back([&, g, run] { fetchRun(session, groups[g], tracker, g == 0, 1, run, results[g]); });
    }
    sideBySide(pieces);
    for (FetchResult& r : results)
        result.add(std::move(r));
    return result;
}

/// Fetches the files a walk finds while the walk goes on: a thread of its own takes a chunk
/// as soon as the walk has found one, so in a large tree the first files arrive while the
/// folders below are still being listed. Fewer files wait for the walk to end: a run of its
/// own for them would cost logins and gain nothing.
class Fetcher
{
public:
    Fetcher(const RemoteSession& session, ProgressTracker& tracker)
        : session(session), tracker(tracker), control(JobControl::current()), worker([this] { work(); })
    {
    }
    ~Fetcher() { finish(); }

    void add(const QList<Fetch>& files)
    {
        if (files.isEmpty())
            return;
        std::lock_guard guard(lock);
        pending += files;
        wake.notify_one();
    }

    /// A walk begins: over SFTP the runs that will fetch start now, so that they are ready
    /// (logged in through the shared connection, their sessions open) when its files are.
    void prepare()
    {
        if (session.config.proto != RemoteProtocol::sftp)
            return;
        std::lock_guard guard(lock);
        runsWanted = true;
        wake.notify_one();
    }

    /// No more files come: waits until every file given has been dealt with.
    FetchResult finish()
    {
        {
            std::lock_guard guard(lock);
            walking = false;
            wake.notify_one();
        }
        if (worker.joinable())
            worker.join();
        return std::move(result);
    }

private:
    void work()
    {
        JobControl::Scope scope(std::shared_ptr<JobControl>(std::shared_ptr<JobControl>(), control));
        // A last run may be somewhat longer: a run of a few files costs its logins.
        const qsizetype run = filesPerRun(session.config.proto);
        const qsizetype longest = run + run / 2;
        for (;;) {
            QList<Fetch> chunk;
            int streams = maxStreams;
            bool openRuns = false;
            {
                std::unique_lock guard(lock);
                wake.wait(guard, [&] {
                    return pending.size() >= longest || !walking || (runsWanted && !runsOpened);
                });
                if (runsWanted && !runsOpened) {
                    runsOpened = openRuns = true;
                } else {
                    if (pending.isEmpty())
                        break;
                    chunk = pending.mid(0, walking || pending.size() > longest ? run : longest);
                    pending.remove(0, chunk.size());
                    if (walking)
                        --streams;
                }
            }
            if (openRuns) {
                open();
                continue;
            }
            // A cancelled job fetches nothing more; what was not fetched never counts as arrived.
            if (!JobControl::keepGoing()) {
                for (const Fetch& f : chunk)
                    result.failed.append(f.entry);
                continue;
            }
            try {
                result.add(fetchChunk(session, chunk, tracker, streams, sftpRuns));
            } catch (...) {
                for (const Fetch& f : chunk)
                    result.fail(f, RemoteError(L(u"Soubor „%@“ se nepodařilo stáhnout.", f.remote)));
            }
        }
        // All of them end at once rather than one after another.
        for (const auto& run : sftpRuns)
            run->endInput();
        sftpRuns.clear();
    }

    void open()
    {
        try {
            session.ensureConnection();
            // Without the shared connection each run would log in on its own.
            if (!session.hasSharedConnection())
                return;
            for (int i = 0; i < sftpRunsAtOnce; ++i)
                sftpRuns.push_back(session.openSftp());
        } catch (const Error&) {
            // Whatever did not start, the runs of each chunk stand in for.
        }
    }

    const RemoteSession& session;
    ProgressTracker& tracker;
    JobControl* control;
    std::mutex lock;
    std::condition_variable wake;
    QList<Fetch> pending;
    bool walking = true;
    bool runsWanted = false;
    bool runsOpened = false;
    std::vector<std::unique_ptr<RemoteProcess::Conversation>> sftpRuns; ///< the worker's
    FetchResult result; ///< the worker's alone until it has ended
    std::thread worker;
};

// ---- upload ------------------------------------------------------------------------------

struct Send
{
    QString local;
    QString remote;
    qint64 size = 0;
    bool replaces = false;
    QString hidden; ///< where it is written until it arrived whole; empty: at its name
    QString target() const { return hidden.isEmpty() ? remote : hidden; }
};

// Local paths are read as the file system's bytes (held as text the way SftpNames holds a
// server's): a name that is no UTF-8 is found again, never sent as U+FFFD or as another file.
void collectUpload(const QString& local, const QString& remote, bool replaces, bool textNames,
                   FileIdentity::WalkChain& ancestors, QStringList& folders, QList<Send>& files,
                   QList<Error>& errors)
{
    // FTP takes names as text: such a name would arrive as another one.
    if (textNames && SftpNames::holdsBytes(remote)) {
        errors.append(Error::withMessage(L(u"„%@“ nelze nahrát na server FTP: název obsahuje bajty, které "
                                           u"nejsou platné UTF-8, a server by dostal jiný název.",
                                           shown(local))));
        return;
    }
    const QByteArray path = native(local);
    struct stat st;
    const bool found = ::stat(path.constData(), &st) == 0;
    if (!found || !S_ISDIR(st.st_mode)) { // a link to a folder is the folder
        files.append(Send{local, remote, found ? qint64(st.st_size) : 0, replaces, QString()});
        return;
    }
    // A link back up the tree would be followed forever, and a share's link shown as a new
    // folder at every level (GVfs) too.
    switch (ancestors.enter(st)) {
    case FileIdentity::WalkChain::Step::entered:
        break;
    case FileIdentity::WalkChain::Step::loop:
        errors.append(
            Error::withMessage(L(u"„%@“ odkazuje na složku, ve které leží; přeskočeno.", shown(local))));
        return;
    case FileIdentity::WalkChain::Step::tooDeep:
        errors.append(
            Error::withMessage(L(u"Složka „%@“ je vnořená příliš hluboko (víc než %@ úrovní); přeskočeno.",
                                 shown(local), FileIdentity::WalkChain::maxDepth)));
        return;
    }
    const auto left = qScopeGuard([&] { ancestors.leave(); });
    folders.append(remote);
    DIR* dir = ::opendir(path.constData());
    if (!dir) {
        // Sent as an empty folder, but never silently: a move would delete the original.
        errors.append(Error::fromErrno(errno, shown(local)));
        return;
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    ::closedir(dir);
    for (const QByteArray& name : names) {
        const QString held = fromNative(name);
        collectUpload(local + u'/' + held, remote + u'/' + held, replaces, textNames, ancestors, folders,
                      files, errors);
    }
}

void createFolders(const RemoteSession& session, const QStringList& folders)
{
    // Errors are ignored: the folder may exist already; a file whose folder really is
    // missing fails on its own.
    const qsizetype run = filesPerRun(session.config.proto);
    for (qsizetype start = 0; start < folders.size(); start += run) {
        const QStringList chunk = folders.mid(start, run);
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
    const QList<RemoteSession::FolderListing> listings = session.listFolders(folders);
    QHash<QString, RemoteEntry> found;
    for (qsizetype i = 0; i < listings.size(); ++i)
        for (const RemoteEntry& e : listings[i].entries)
            found.insert(RemoteSession::childPath(folders[i], e.name), e);
    return found;
}

/// A hidden name beside `remote` for the file while it arrives.
QString hiddenBeside(const QString& remote)
{
    quint32 random[2];
    QRandomGenerator::system()->fillRange(random);
    const QString hex = QStringLiteral("%1%2")
                            .arg(random[0], 8, 16, QLatin1Char('0'))
                            .arg(random[1], 8, 16, QLatin1Char('0'));
    return RemoteSession::childPath(parentPath(remote), QStringLiteral(".tandro-part-") + hex);
}

/// Removes files the server may hold under their hidden names; false when the server
/// could not be asked (a file never made counts as removed).
bool removeHidden(const RemoteSession& session, const QStringList& hidden)
{
    if (hidden.isEmpty())
        return true;
    try {
        if (session.config.proto == RemoteProtocol::sftp) {
            QStringList lines;
            for (const QString& h : hidden)
                lines.append(QStringLiteral("-rm ") + RemoteSession::batchPattern(h));
            // "-": a file never made is no failure; only a run that did not get through is.
            if (session.sftpBatch(lines, {}).status != 0)
                return false;
        } else {
            QStringList commands;
            // "*": go on when a file was never made.
            for (const QString& h : hidden)
                commands.append(QStringLiteral("*DELE ") + h);
            session.ftpCommands(commands);
        }
    } catch (const Error&) {
        return false;
    }
    return true;
}

/// Gives files that arrived whole under their hidden names their own names, over what the
/// server held there. A rename that does not replace (an SFTP server without posix-rename,
/// an FTP server that refuses RNTO onto a file) is tried again after deleting the old file:
/// the new one is complete by then. One that still fails keeps the new file, hidden, and
/// says where it is.
void placeHidden(const RemoteSession& session, QList<Send> arrived, QList<Error>& errors)
{
    arrived.removeIf([](const Send& s) { return s.hidden.isEmpty(); });
    if (arrived.isEmpty())
        return;
    const bool sftpSession = session.config.proto == RemoteProtocol::sftp;
    QList<Send> refused;
    if (sftpSession) {
        QStringList lines;
        for (const Send& s : arrived)
            lines.append(QStringLiteral("-rename ") + RemoteSession::batchQuote(s.hidden) + u' ' +
                         RemoteSession::batchQuote(s.remote));
        try {
            const QStringList sections = sftpSections(session.sftpBatch(lines, {}).output);
            for (qsizetype i = 0; i < arrived.size(); ++i)
                if (i >= sections.size() || !sections[i].isEmpty())
                    refused.append(arrived[i]);
        } catch (const Error&) {
            refused = arrived;
        }
    } else {
        // One run; it stops at the first refused command, and the rest are tried one by one.
        QStringList commands;
        for (const Send& s : arrived)
            commands << QStringLiteral("RNFR ") + s.hidden << QStringLiteral("RNTO ") + s.remote;
        try {
            session.ftpCommands(commands);
        } catch (const Error&) {
            for (const Send& s : arrived) {
                if (arrived.size() == 1) {
                    refused = arrived;
                    break;
                }
                try {
                    session.ftpCommands(
                        {QStringLiteral("RNFR ") + s.hidden, QStringLiteral("RNTO ") + s.remote});
                } catch (const Error&) {
                    refused.append(s);
                }
            }
        }
    }
    // The old file goes only while the new one is still there under its hidden name (a
    // rename reported refused may have happened after all, on a connection that broke): the
    // first command checks that, and a failed one ends the run.
    for (const Send& s : refused) {
        try {
            if (sftpSession) {
                const QStringList sections = sftpSections(
                    session
                        .sftpBatch({QStringLiteral("ls ") + RemoteSession::batchPattern(s.hidden),
                                    QStringLiteral("-rm ") + RemoteSession::batchPattern(s.remote),
                                    QStringLiteral("rename ") + RemoteSession::batchQuote(s.hidden) + u' ' +
                                        RemoteSession::batchQuote(s.remote)},
                                   {})
                        .output);
                if (sections.size() < 3 || !sections[2].isEmpty())
                    throw RemoteError(sections.value(2));
            } else {
                session.ftpCommands({QStringLiteral("SIZE ") + s.hidden, QStringLiteral("*DELE ") + s.remote,
                                     QStringLiteral("RNFR ") + s.hidden, QStringLiteral("RNTO ") + s.remote});
            }
        } catch (const Error&) {
            errors.append(
                RemoteError(L(u"Soubor „%@“ se na serveru nepodařilo přejmenovat; nahraný soubor je tam "
                              u"pod skrytým názvem „%@“.",
                              s.remote, s.hidden)));
        }
    }
}

// curl's "upload failed": the server refused the STOR before any byte was sent.
constexpr int curlUploadRefused = 25;

/// Whether an upload was refused before anything of it was written: what the server holds
/// at its name (a file the plan did not know of) is none of the upload's to remove.
bool refusedAtOpen(const QString& sftpSaid)
{
    return sftpSaid.startsWith(u"dest open ") || sftpSaid.startsWith(u"remote open(");
}

/// One tool run of uploads and what it said.
struct SendRun
{
    QList<Send> batch;
    BatchRun run;
};

void sendRun(const RemoteSession& session, SendRun& send, ProgressTracker& tracker, int curlStreams)
{
    const QList<Send>& batch = send.batch;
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
                         RemoteSession::batchQuote(s.target()));
        else
            config += "upload-file = " + configQuote(s.local) +
                      "\nurl = " + configQuote(session.ftpURL(s.target(), false)) + '\n';
    }
    send.run = runBatch(session, lines, config, {QStringLiteral("--ftp-create-dirs")}, options, curlStreams);
    countTo(batch.size());
}

/// After a cancelled run: what it finished (`arrived`) and the files it was writing (`cut`).
void sortCancelled(const RemoteSession& session, const SendRun& send, int curlStreams, QList<Send>& arrived,
                   QStringList& cut)
{
    const bool sftpSession = session.config.proto == RemoteProtocol::sftp;
    const QByteArray& output = send.run.outcome.output;
    const QStringList sections = sftpSections(output);
    const QHash<QString, CurlResult> results =
        sftpSession ? QHash<QString, CurlResult>() : curlResults(output);
    // curl runs a few transfers at once, in order: the first of those without a result.
    int unfinished = 0;
    for (qsizetype i = 0; i < send.batch.size(); ++i) {
        const Send& s = send.batch[i];
        if (sftpSession) {
            if (i < sections.size() - 1 && sections[i].isEmpty())
                arrived.append(s);
            else if (i == sections.size() - 1)
                cut.append(s.target());
            continue;
        }
        const auto r = results.constFind(urlPath(session.ftpURL(s.target(), false)));
        if (r != results.constEnd() && r->code == 0)
            arrived.append(s);
        else if (r != results.constEnd() ? r->code != curlUploadRefused : unfinished++ < curlStreams)
            cut.append(s.target());
    }
}

/// What the server holds of the sent files, by path; nothing when it cannot be asked.
std::optional<QHash<QString, RemoteEntry>> onServer(const RemoteSession& session, const QList<Send>& sent)
{
    QStringList targets;
    for (const Send& s : sent)
        if (!targets.contains(parentPath(s.remote)))
            targets.append(parentPath(s.remote));
    try {
        return listFolders(session, targets);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// A file that replaces one goes to a hidden name beside it and takes the name only once it
// arrived whole: a cancelled or failed upload never leaves a cut file where the old one was.
void sendChunk(const RemoteSession& session, const QList<Send>& chunk, ProgressTracker& tracker,
               QList<Error>& errors, QList<Send>& sent)
{
    QList<Send> batch;
    for (const Send& s : chunk) {
        try {
            RemoteSession::requireSingleLine(s.remote);
            RemoteSession::requireSingleLine(s.local);
            // curl gives up the whole run at a file it cannot open: such files never go in.
            const int fd = ::open(native(s.local).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw Error::fromErrno(errno, shown(s.local));
            ::close(fd);
            batch.append(s);
            if (s.replaces)
                batch.last().hidden = hiddenBeside(s.remote);
        } catch (const Error& e) {
            errors.append(e);
            tracker.addDone(s.size);
        }
    }
    if (batch.isEmpty())
        return;

    // curl's transfers side by side in one run; sftp runs side by side over the shared connection.
    const bool sftpSession = session.config.proto == RemoteProtocol::sftp;
    QList<SendRun> runs;
    if (sftpSession)
        for (const QList<Send>& group :
             spread<Send>(batch, sftpStreams(session, sftpRunsAtOnce), [](const Send& s) { return s.size; }))
            runs.append(SendRun{group, {}});
    else
        runs.append(SendRun{batch, {}});
    std::vector<std::function<void()>> pieces;
    for (SendRun& run : runs)
        pieces.push_back([&] { sendRun(session, run, tracker, maxStreams); });
    sideBySide(pieces);

    if (JobControl::isCancelled()) {
        // What arrived whole takes its name; the files the ended runs were writing go. Not
        // forever: a server that stopped answering must not hold the cancelled job.
        JobControl::Scope cleanup(JobControl::withTimeLimit(std::chrono::seconds(1)));
        QList<Send> arrived;
        QStringList cut;
        for (const SendRun& run : runs)
            sortCancelled(session, run, maxStreams, arrived, cut);
        // What sftp finished is checked as after a whole run; and a file the tool had sent
        // whole without saying so yet (curl's transfers end side by side) is no part.
        QList<Send> unsure = sftpSession ? arrived : QList<Send>();
        for (const SendRun& run : runs)
            for (const Send& s : run.batch)
                if (cut.contains(s.target()))
                    unsure.append(s);
        if (!unsure.isEmpty()) {
            const std::optional<QHash<QString, RemoteEntry>> held = onServer(session, unsure);
            if (sftpSession)
                arrived.clear();
            cut.clear();
            for (const Send& s : unsure) {
                const auto found =
                    held ? held->constFind(s.target()) : QHash<QString, RemoteEntry>::const_iterator();
                if (held && found != held->constEnd() && !found->isDirectory && found->size == s.size)
                    arrived.append(s);
                else
                    cut.append(s.target());
            }
        }
        if (!removeHidden(session, cut))
            for (const SendRun& run : runs)
                for (const Send& s : run.batch)
                    if (cut.contains(s.target()))
                        errors.append(
                            Error::withMessage(L(u"Soubor „%@“ mohl na serveru zůstat nedokončený.", s.remote)));
        placeHidden(session, arrived, errors);
        return;
    }

    QList<Send> arrived;
    QStringList failed;
    if (!sftpSession) {
        const RemoteProcess::Outcome& outcome = runs[0].run.outcome;
        if (runs[0].run.failure) {
            for (qsizetype i = 0; i < batch.size(); ++i)
                errors.append(*runs[0].run.failure);
            return;
        }
        const QHash<QString, CurlResult> results = curlResults(outcome.output);
        for (const Send& s : batch) {
            const auto r = results.constFind(urlPath(session.ftpURL(s.target(), false)));
            if (r != results.constEnd() && r->code == 0) {
                arrived.append(s);
                continue;
            }
            errors.append(r == results.constEnd() ? runFailure(outcome, false)
                                                  : RemoteErrors::forItem(s.remote, r->message));
            if (r == results.constEnd() || r->code != curlUploadRefused)
                failed.append(s.target());
        }
    } else {
        // sftp goes on after a failed line; what arrived is checked against one listing.
        const std::optional<QHash<QString, RemoteEntry>> held = onServer(session, batch);
        for (const SendRun& run : runs) {
            if (run.run.failure) {
                for (qsizetype i = 0; i < run.batch.size(); ++i)
                    errors.append(*run.run.failure);
                continue;
            }
            const QStringList sections = sftpSections(run.run.outcome.output);
            for (qsizetype i = 0; i < run.batch.size(); ++i) {
                const Send& s = run.batch[i];
                const QString said = i < sections.size() ? sections[i] : QString();
                bool complete = said.isEmpty() && i < sections.size();
                // What the server holds at the name is not the upload's when sftp could not open it.
                if (held && !refusedAtOpen(said)) {
                    const auto found = held->constFind(s.target());
                    complete = found != held->constEnd() && !found->isDirectory && found->size == s.size;
                }
                if (complete) {
                    arrived.append(s);
                    continue;
                }
                errors.append(!said.isEmpty() ? RemoteErrors::forItem(s.remote, said)
                              : i >= sections.size()
                                  ? runFailure(run.run.outcome, true)
                                  : RemoteError(L(u"Soubor „%@“ se nepodařilo nahrát celý.", s.remote)));
                if (!refusedAtOpen(said))
                    failed.append(s.target());
            }
        }
    }
    removeHidden(session, failed);
    placeHidden(session, arrived, errors);
    sent += arrived;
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
            if (::stat(native(s.local).constData(), &st) != 0)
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

} // namespace

QList<Error> download(const QList<DownloadEntry>& entries, const RemoteSession& session, const QUrl& to,
                      ProgressTracker& tracker, DownloadOutcome* given)
{
    DownloadOutcome own;
    DownloadOutcome& outcome = given ? *given : own;
    outcome.failed = QList<bool>(entries.size(), false);
    outcome.taken.clear();
    QList<Error> errors;
    const QString destination = fromNative(NativePath::fromUrl(to));

    // The total grows as the walk finds files; the first ones are fetched meanwhile.
    qint64 total = 0;
    tracker.setTotal(0);
    Fetcher fetcher(session, tracker);
    const auto found = [&](const QList<Fetch>& files) {
        for (const Fetch& f : files)
            total = saturatingAdd(total, f.size.value_or(0));
        tracker.setTotal(total);
        fetcher.add(files);
    };
    // Parents come before their children; mkdir, never mkpath: every folder is one level
    // below one made or checked before it, so nothing is created anywhere else. Private
    // until its contents are in; its listed mode comes last. A folder that can be neither
    // made nor used is not walked into: nothing goes into it.
    QList<Folder> made;
    const auto makeFolder = [&](const QString& folder, const QString& permissions, qsizetype entry) {
        const QByteArray path = native(folder);
        if (::mkdir(path.constData(), 0700) == 0) {
            made.append(Folder{folder, permissions, entry});
            return true;
        }
        const int err = errno;
        struct stat st;
        // Only a real folder of the user's own is written into: in a shared folder such as
        // /tmp another user may have put a link, or a folder of theirs, at the name first.
        if (err == EEXIST && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::geteuid())
            return true;
        errors.append(err == EEXIST ? Error{err, L(u"Složku „%@“ nelze vytvořit: na jejím místě už je něco "
                                                   u"jiného než vaše vlastní složka (například odkaz).",
                                                   shown(folder))}
                                    : Error::fromErrno(err, shown(folder)));
        outcome.failed[entry] = true;
        return false;
    };

    RemoteTreeWalk walk(session);
    QHash<qsizetype, QString> localFolder; ///< by walk number
    QHash<qsizetype, qsizetype> entryOf;   ///< the entry of each walk root
    QList<Fetch> files;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const DownloadEntry& entry = entries[i];
        QString local;
        try {
            local = LocalName::child(destination, entry.name);
        } catch (const Error& e) {
            errors.append(e);
            outcome.failed[i] = true;
            continue;
        }
        if (entry.isDirectory && !entry.isLink) {
            if (!makeFolder(local, entry.permissions, i))
                continue;
            const qsizetype folder = walk.add(entry.path);
            localFolder.insert(folder, local);
            entryOf.insert(folder, i);
        } else {
            files.append(Fetch{entry.path, local, entry.size, entry.isLink, entry.permissions, QString(), i});
        }
    }
    found(files);
    if (!entryOf.isEmpty())
        fetcher.prepare();

    // One run per level of the trees, however many folders it holds.
    for (;;) {
        if (JobControl::isCancelled()) {
            // Trees not walked whole did not arrive whole.
            for (auto it = entryOf.cbegin(); it != entryOf.cend(); ++it)
                outcome.failed[it.value()] = true;
            break;
        }
        QList<RemoteTreeWalk::Listed> level;
        try {
            level = walk.next();
        } catch (const Error& e) {
            for (auto it = entryOf.cbegin(); it != entryOf.cend(); ++it)
                outcome.failed[it.value()] = true;
            errors.append(e);
            break;
        }
        if (level.isEmpty())
            break;
        files.clear();
        for (const RemoteTreeWalk::Listed& listed : level) {
            const qsizetype index = entryOf.value(walk.root(listed.folder));
            if (listed.error) {
                errors.append(*listed.error);
                outcome.failed[index] = true;
                continue;
            }
            const QString local = localFolder.value(listed.folder);
            for (const RemoteEntry& entry : listed.entries) {
                // Every local path is made from a plain name: a listed "../../x" stays on the server.
                QString childLocal;
                try {
                    childLocal = LocalName::child(local, entry.name);
                } catch (const Error& e) {
                    // The folder does not arrive whole: it never replaces an old one.
                    errors.append(e);
                    outcome.failed[index] = true;
                    continue;
                }
                const QString remote = RemoteSession::childPath(walk.path(listed.folder), entry.name);
                if (entry.isDirectory && !entry.isLink) {
                    if (makeFolder(childLocal, entry.permissions, index))
                        localFolder.insert(walk.add(remote, listed.folder), childLocal);
                } else {
                    files.append(Fetch{remote, childLocal, entry.size, entry.isLink, entry.permissions,
                                       QString(), index});
                }
            }
        }
        found(files);
    }

    FetchResult fetched = fetcher.finish();
    walk.close();
    errors += fetched.errors;
    for (qsizetype entry : fetched.failed)
        outcome.failed[entry] = true;
    outcome.taken = fetched.taken;
    // Children before their folders, so a folder listed without "w" or "x" for its owner
    // takes its mode after everything inside it did. What did not arrive whole stays
    // private and removable.
    const mode_t mask = processUmask();
    for (auto it = made.crbegin(); it != made.crend(); ++it) {
        if (outcome.failed[it->entry])
            continue;
        const std::optional<mode_t> mode = listedMode(it->permissions);
        if (mode && (*mode & ~mask) != 0700)
            ::chmod(native(it->local).constData(), *mode & ~mask);
    }
    // Nobody to ask: a name taken meanwhile keeps its item, and the new file is not kept.
    if (!given) {
        for (const DownloadOutcome::Taken& t : outcome.taken) {
            errors.append(Error::fromErrno(EEXIST, NativePath::display(t.local)));
            ::unlink(t.part.constData());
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
        FileIdentity::WalkChain ancestors;
        collectUpload(fromNative(NativePath::fromUrl(entry.local)), RemoteSession::childPath(to, entry.remoteName),
                      entry.replaces, session.config.proto != RemoteProtocol::sftp, ancestors, folders, files,
                      errors);
    }

    qint64 total = 0;
    for (const Send& s : files)
        total = saturatingAdd(total, s.size);
    tracker.setTotal(total);

    createFolders(session, folders);
    const qsizetype run = filesPerRun(session.config.proto);
    QList<Send> sent;
    for (qsizetype start = 0; start < files.size(); start += run) {
        if (!JobControl::keepGoing())
            break;
        sendChunk(session, files.mid(start, run), tracker, errors, sent);
    }
    if (session.config.proto != RemoteProtocol::sftp)
        keepTimes(session, sent);
    return errors;
}

} // namespace RemoteTransfer
