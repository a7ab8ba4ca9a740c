// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteProcess.h"

#include "core/Error.h"
#include "core/Localization.h"
#include "operations/JobControl.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

// Runs command-line tools as child processes and talks to them over pipes. A one-shot run feeds
// all input, collects the output and reaps the child; a conversation keeps the child and its two
// pipe ends open across exchanges until it is finished. Both start through the same spawn step
// and, while they talk, follow the current job, so pausing or cancelling it reaches the tool as a
// signal. Descriptors are non-blocking and driven by poll, since a blocking write could deadlock
// against a tool that is itself blocked on its output.
extern char** environ;

namespace RemoteProcess {

namespace {

// Owns one descriptor and closes it on destruction; -1 means it holds none. Taking the number out
// with std::exchange(fd, -1) hands the ownership on.
struct Fd
{
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// Both ends are close-on-exec, so the child keeps only the copies made by dup2, which clears that
// flag. A child that inherited the write end of its own input would never see that input end.
struct Pipe
{
    Fd read, write;
    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read.fd = fds[0];
        write.fd = fds[1];
        return true;
    }
};

// Writing to a tool that has already exited must not kill us with SIGPIPE: the signal is
// blocked on this thread while we talk to the child, and a pending one is swallowed.
class SigpipeBlock
{
public:
    SigpipeBlock()
    {
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
    }
    ~SigpipeBlock()
    {
        sigset_t pending;
        sigpending(&pending);
        // The signal is swallowed only if this object was what blocked it; one the caller had
        // blocked already stays pending for the caller. This has to precede restoring the mask,
        // which would deliver the signal.
        if (sigismember(&pending, SIGPIPE) && !sigismember(&previous, SIGPIPE)) {
            // A zero timeout takes the pending signal without waiting.
            const timespec zero{0, 0};
            sigtimedwait(&pipeSet, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

private:
    sigset_t pipeSet;
    sigset_t previous;
};

std::vector<QByteArray> encodeAll(const QStringList& texts)
{
    std::vector<QByteArray> out;
    out.reserve(texts.size());
    for (const QString& t : texts)
        out.push_back(t.toUtf8());
    return out;
}

// Builds the null-terminated array that exec expects. The pointers lead into the byte arrays of
// `texts`, which must therefore outlive the result and stay unchanged while it is used.
std::vector<char*> pointers(std::vector<QByteArray>& texts)
{
    std::vector<char*> out;
    for (QByteArray& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Follows the shell's convention: exit code 3 gives 3, death by SIGKILL (9) gives 128 + 9 = 137.
// Anything else gives 255.
int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return 255;
}

// Blocks until the child ends and starts the wait again when a signal interrupts it. Call it once
// per child: afterwards the pid may belong to another process.
int reap(pid_t pid)
{
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    return statusOf(ws);
}

/// Follows the job the tool works for: a paused job stops the tool, a resumed one lets it go
/// on, a cancelled one ends it at once. True once the tool was ended.
struct JobFollower
{
    // Taken from the thread that creates the follower; when null, follow() does nothing.
    JobControl* control = JobControl::current();
    pid_t pid = 0;
    // The state last signalled to the tool, so a signal goes out only when the job's state
    // changes.
    bool stopped = false;
    bool ended = false;

    bool follow()
    {
        if (!control || ended)
            return ended;
        // Checked before the pause, and SIGKILL ends even a stopped tool, so a paused job can be
        // cancelled.
        if (control->cancelled()) {
            // A tool waiting on a server that stopped answering would not heed a polite signal.
            ::kill(pid, SIGKILL);
            ended = true;
            return true;
        }
        if (control->paused() != stopped) {
            stopped = control->paused();
            ::kill(pid, stopped ? SIGSTOP : SIGCONT);
        }
        return false;
    }
};

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Guards launchObserver and is held while the observer runs, so an observer must not set another
// one or start a tool itself: the mutex is not recursive.
std::mutex observerLock;
std::function<void(const QString&, const QStringList&)> launchObserver;

} // namespace

void setLaunchObserver(std::function<void(const QString& executable, const QStringList& arguments)> observer)
{
    std::lock_guard guard(observerLock);
    launchObserver = std::move(observer);
}

QString decode(const QByteArray& bytes)
{
    // Bytes that are not valid UTF-8 become replacement characters instead of failing the call.
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

namespace {

/// Starts the tool with the given descriptors as its standard input, output and error
/// (-1: /dev/null), its SIGPIPE at the default and no signal blocked; throws Error when
/// it cannot start. Tells the launch observer first.
pid_t spawn(const QString& executable, const QStringList& arguments,
            const std::optional<QProcessEnvironment>& environment, int input, int output, int errors)
{
    {
        std::lock_guard guard(observerLock);
        if (launchObserver)
            launchObserver(executable, arguments);
    }
    const QByteArray program = QFile::encodeName(executable);
    // The executable's name comes first, as argv[0]. These texts own the bytes that argv points
    // to, so they have to live until posix_spawn returns.
    std::vector<QByteArray> argTexts = encodeAll(QStringList{executable} + arguments);
    std::vector<char*> argv = pointers(argTexts);
    std::vector<QByteArray> envTexts;
    std::vector<char*> envp;
    // Without an environment of its own the tool inherits this process's.
    if (environment) {
        envTexts = encodeAll(environment->toStringList());
        envp = pointers(envTexts);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const auto attach = [&](int fd, int target, int mode) {
        if (fd < 0)
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", mode, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, fd, target);
    };
    attach(input, 0, O_RDONLY);
    attach(output, 1, O_WRONLY);
    attach(errors, 2, O_WRONLY);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE is set back to its default
    // explicitly.
    sigaddset(&defaults, SIGPIPE);
    // The signal mask is inherited too, and the caller in execute() has SIGPIPE blocked at this
    // point.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int spawnError = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(),
                                         environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number instead of setting errno.
    if (spawnError != 0)
        throw Error::fromErrno(spawnError, executable);
    return pid;
}

} // namespace

// Runs the tool to its end in one of two ways. With an output file, the tool's standard error goes
// to that file, input and output are /dev/null, and the file is read back afterwards. Otherwise a
// poll loop feeds `input` and collects the output until the pipes close, the job is cancelled or
// the limit is passed.
Outcome execute(const QString& executable, const QStringList& arguments, const QByteArray& input,
                const std::optional<QProcessEnvironment>& environment, const Options& options)
{
    const bool toFile = !options.outputFile.isEmpty();
    Pipe in, out, err;
    Fd fileOut;
    if (toFile) {
        // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link; a newly
        // created file is readable by its owner only.
        fileOut.fd = ::open(QFile::encodeName(options.outputFile).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fileOut.fd < 0)
            throw Error::fromErrno(errno, options.outputFile);
    } else if (!in.open() || !out.open() || (!options.mergeErrors && !err.open())) {
        // With merged errors the err pipe stays unopened; its -1 descriptors are skipped from here
        // on.
        throw Error::fromErrno(errno, executable);
    }

    SigpipeBlock noSigpipe;
    const pid_t pid = toFile ? spawn(executable, arguments, environment, -1, -1, fileOut.fd)
                             : spawn(executable, arguments, environment, in.read.fd, out.write.fd,
                                     options.mergeErrors ? out.write.fd : err.write.fd);
    if (options.started)
        options.started(pid);

    Outcome outcome;
    JobFollower job;
    job.pid = pid;
    if (toFile) {
        if (job.control) {
            int ws = 0;
            for (;;) {
                // Waiting without blocking leaves room to follow the job between checks. After a
                // cancel the loop goes on until the killed tool is collected.
                const pid_t done = ::waitpid(pid, &ws, WNOHANG);
                if (done == pid || (done < 0 && errno != EINTR))
                    break;
                job.follow();
                ::usleep(50000);
            }
            outcome.status = statusOf(ws);
        } else {
            outcome.status = reap(pid);
        }
        QFile file(options.outputFile);
        if (file.open(QIODevice::ReadOnly))
            outcome.errors = file.readAll();
        return outcome;
    }

    // The child has its own copies of these ends. While this process held a write end open,
    // reading would never reach the end of the output.
    in.read.close();
    out.write.close();
    err.write.close();
    // Non-blocking, so a large input is written only as far as the pipe takes it, and the loop
    // gets back to reading.
    setNonBlocking(in.write.fd);
    setNonBlocking(out.read.fd);
    if (err.read.fd >= 0)
        setNonBlocking(err.read.fd);

    qsizetype written = 0;
    // With nothing to send, the tool sees the end of its input at once.
    if (input.isEmpty())
        in.write.close();
    char buffer[65536];
    bool overLimit = false;
    while (!overLimit && (out.read.fd >= 0 || err.read.fd >= 0)) {
        // A tool's own children may hold its pipes open after it ended: stop reading then.
        if (job.follow())
            break;
        pollfd fds[3];
        int count = 0;
        const auto watch = [&](Fd& fd, short events) {
            // Closed descriptors are left out, so positions in `fds` shift; results are matched by
            // descriptor number below.
            if (fd.fd >= 0)
                fds[count++] = pollfd{fd.fd, events, 0};
        };
        watch(in.write, POLLOUT);
        watch(out.read, POLLIN);
        watch(err.read, POLLIN);
        // The timeout bounds how long a pause or cancel goes unnoticed while the tool is silent.
        const int ready = ::poll(fds, count, job.control ? 50 : 100);
        if (ready < 0 && errno != EINTR)
            break;
        // Nothing is ready after a timeout or an interruption, so `revents` is not looked at.
        if (ready <= 0) {
            if (options.tick)
                options.tick(outcome.output);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in.write.fd) {
                // Writes from where the last write stopped; a short write just moves `written` on.
                const ssize_t n = ::write(in.write.fd, input.constData() + written, input.size() - written);
                if (n > 0)
                    written += n;
                // A tool that stopped reading (or exited) simply gets no more input.
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                    in.write.close();
                continue;
            }
            Fd& source = fds[i].fd == out.read.fd ? out.read : err.read;
            QByteArray& sink = &source == &out.read ? outcome.output : outcome.errors;
            const ssize_t n = ::read(source.fd, buffer, sizeof buffer);
            if (n > 0)
                sink.append(buffer, n);
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                source.close();
            // A server can send a listing without end: what a tool prints never fills the memory.
            if (options.outputLimit > 0 &&
                outcome.output.size() + outcome.errors.size() > options.outputLimit) {
                // Ends both loops; the tool is killed and collected below, before the error is
                // thrown.
                overLimit = true;
                break;
            }
        }
        if (options.tick && ready > 0) {
            // Busy output must not starve the progress poll.
            static thread_local qint64 lastTick = 0;
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            const qint64 ms = now.tv_sec * 1000 + now.tv_nsec / 1000000;
            // At most one tick in 100 ms: after one at 1000, output at 1060 passes without a tick
            // and output at 1100 gets one.
            if (ms - lastTick >= 100) {
                lastTick = ms;
                options.tick(outcome.output);
            }
        }
    }
    // Input may still be open here. Closing it before the wait lets a tool that reads to the end
    // of its input finish.
    in.write.close();
    if (overLimit) {
        ::kill(pid, SIGKILL);
        // Collected before throwing, so no zombie is left.
        reap(pid);
        throw Error::withMessage(L(u"Program „%@“ vypsal víc než %@ MB, a proto byl ukončen.",
                                   QFileInfo(executable).fileName(), options.outputLimit >> 20));
    }
    outcome.status = reap(pid);
    return outcome;
}

// ---- Conversation ----------------------------------------------------------------------

Conversation::Conversation(const QString& executable, const QStringList& arguments,
                           const std::optional<QProcessEnvironment>& environment)
{
    Pipe in, out;
    if (!in.open() || !out.open())
        throw Error::fromErrno(errno, executable);
    // Output and errors share one pipe, so a reader gets both in the order they were written.
    pid = spawn(executable, arguments, environment, in.read.fd, out.write.fd, out.write.fd);
    program = QFileInfo(executable).fileName();
    setNonBlocking(in.write.fd);
    setNonBlocking(out.read.fd);
    // Moves the two parent ends out of their pipes, which would close them on return. The child's
    // ends stay behind and are closed there, so the output can reach its end once the tool exits.
    input = std::exchange(in.write.fd, -1);
    output = std::exchange(out.read.fd, -1);
}

// May wait for the tool, as finish() does, if nobody has finished the conversation before.
Conversation::~Conversation()
{
    finish();
}

// Closing the pipe is what tells the tool that no more commands come. Calling it again does
// nothing.
void Conversation::endInput()
{
    if (input >= 0)
        ::close(std::exchange(input, -1));
}

// Closes the input, drains the output, then collects the tool and keeps its status. Later calls
// return that status without waiting again on a pid that may have been reused.
int Conversation::finish()
{
    if (status)
        return *status;
    endInput();
    // The tool ends at the end of its input and closes its output then; one that does not
    // within a while is ended.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // One budget of 2000 ms covers both draining the output and waiting for the exit.
    const qint64 deadline = now.tv_sec * 1000 + now.tv_nsec / 1000000 + 2000;
    const auto left = [&] {
        clock_gettime(CLOCK_MONOTONIC, &now);
        return deadline - (now.tv_sec * 1000 + now.tv_nsec / 1000000);
    };
    char buffer[4096];
    // What is read here is thrown away; reading it keeps a tool blocked on a full pipe from never
    // reaching its exit.
    while (output >= 0 && left() > 0) {
        pollfd fd{output, POLLIN, 0};
        if (::poll(&fd, 1, int(left())) < 0 && errno != EINTR)
            break;
        const ssize_t r = ::read(output, buffer, sizeof buffer);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
            ::close(std::exchange(output, -1));
    }
    int ws = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid_t(pid), &ws, WNOHANG)) == 0 && left() > 0)
        ::usleep(1000);
    // Zero means the tool is still running when the time is up.
    if (done == 0) {
        ::kill(pid_t(pid), SIGKILL);
        status = reap(pid_t(pid));
    } else {
        status = done == pid_t(pid) ? statusOf(ws) : 255;
    }
    if (output >= 0)
        ::close(std::exchange(output, -1));
    return *status;
}

// Sends `text` and reads until `count` whole lines equal to `endLine` have come, or the output
// ends. Returns all that was read, the end lines included; fewer of them means that the tool
// stopped or the job was cancelled.
QByteArray Conversation::exchange(const QByteArray& text, const QByteArray& endLine, int count,
                                  const std::function<void(const QByteArray&)>& tick)
{
    QByteArray read;
    if (output < 0)
        return read;
    SigpipeBlock noSigpipe;
    JobFollower job;
    job.pid = pid_t(pid);
    qsizetype written = 0;
    int seen = 0;
    qsizetype scanned = 0; ///< lines before this offset have been counted
    char buffer[65536];
    while (output >= 0 && seen < count) {
        // Closing the output after a cancel makes later exchanges return empty at once.
        if (job.follow()) {
            ::close(std::exchange(output, -1));
            break;
        }
        pollfd fds[2];
        int n = 0;
        fds[n++] = pollfd{output, POLLIN, 0};
        // The input is polled only while text remains: an idle pipe is nearly always writable and
        // would make the loop spin.
        const bool writing = input >= 0 && written < text.size();
        if (writing)
            fds[n++] = pollfd{input, POLLOUT, 0};
        const int ready = ::poll(fds, n, job.control ? 50 : 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0) {
            if (tick)
                tick(read);
            continue;
        }
        if (writing && fds[1].revents) {
            const ssize_t w = ::write(input, text.constData() + written, size_t(text.size() - written));
            if (w > 0)
                written += w;
            else if (w < 0 && errno != EAGAIN && errno != EINTR)
                ::close(std::exchange(input, -1)); // the tool stopped reading
        }
        if (fds[0].revents) {
            const ssize_t r = ::read(output, buffer, sizeof buffer);
            if (r > 0) {
                read.append(buffer, r);
                // A server can send a listing without end: what a tool prints never fills the memory.
                if (const qint64 limit = Options().outputLimit; limit > 0 && read.size() > limit) {
                    ::kill(pid_t(pid), SIGKILL);
                    ::close(std::exchange(output, -1));
                    // Collects the killed tool and stores its status, so the destructor has
                    // nothing left to wait for.
                    finish();
                    throw Error::withMessage(
                        L(u"Program „%@“ vypsal víc než %@ MB, a proto byl ukončen.", program, limit >> 20));
                }
                // Count the whole lines that came.
                for (qsizetype end = read.indexOf('\n', scanned); end >= 0;
                     end = read.indexOf('\n', scanned)) {
                    // Only complete lines are compared. After "ab\ncd" the line "ab" is checked
                    // and `scanned` becomes 3; "cd" waits until its line break arrives in a later
                    // read.
                    QByteArrayView line(read.constData() + scanned, end - scanned);
                    // A line ending in "\r\n" matches too.
                    if (line.endsWith('\r'))
                        line.chop(1);
                    if (line == endLine)
                        ++seen;
                    scanned = end + 1;
                }
                if (tick)
                    tick(read);
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(std::exchange(output, -1));
            }
        }
    }
    // A paused job may have stopped the tool just as its part ended.
    if (job.stopped && output >= 0)
        ::kill(pid_t(pid), SIGCONT);
    return read;
}

} // namespace RemoteProcess
