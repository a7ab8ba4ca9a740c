// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// Runs one command-line tool to its end: starts it, feeds its standard input, drains its
/// standard output and standard error at the same time (so neither pipe can fill up and
/// stall the tool) and reaps it. Blocks the calling thread; meant for pool threads.
namespace RemoteProcess {

struct Options
{
    /// Standard error goes into the standard-output pipe, so the tool's messages stay in
    /// order with its echo of batch lines.
    bool mergeErrors = false;
    /// Standard output and error go to this file instead of pipes, and standard input is
    /// empty: for a tool that leaves a background process holding them open.
    QString outputFile;
    /// Called right after the start, with the child's pid.
    std::function<void(qint64 pid)> started;
    /// Called about ten times a second while the tool runs, with its output so far.
    std::function<void(const QByteArray& outputSoFar)> tick;
    /// More output than this (both pipes) ends the tool and throws Error; 0 for no limit.
    qint64 outputLimit = qint64(64) << 20;
};

struct Outcome
{
    int status = 0; ///< exit status; 128 + the signal when the tool was killed
    QByteArray output;
    QByteArray errors;
};

/// Throws Error with the system's reason when the tool cannot be started. `environment`
/// replaces the child's whole environment when given; otherwise it inherits ours.
Outcome execute(const QString& executable, const QStringList& arguments, const QByteArray& input,
                const std::optional<QProcessEnvironment>& environment, const Options& options = {});

/// A tool that takes its input part by part while it runs (sftp reading its batch from
/// standard input): a part is written, then its output read up to a line the caller waits
/// for, before the next part is decided on, so one run serves one step after another.
/// Standard error goes into the output. While it waits it follows the job of the calling
/// thread, as execute does. One thread at a time.
class Conversation
{
public:
    /// Starts the tool; throws Error when it cannot.
    Conversation(const QString& executable, const QStringList& arguments,
                 const std::optional<QProcessEnvironment>& environment);
    /// Ends its input and reaps it; killed when it does not end at once.
    ~Conversation();
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    /// Writes `input`, then reads until a line equal to `endLine` has come `count` times, or
    /// the tool ended; what was read. `tick`: as Options::tick, with this exchange's output.
    /// More output than Options' default limit ends the tool and throws Error, as execute does.
    QByteArray exchange(const QByteArray& input, const QByteArray& endLine, int count,
                        const std::function<void(const QByteArray&)>& tick = {});
    /// False once the tool has ended (its output closed, or it was killed).
    bool running() const { return output >= 0; }
    /// Ends its input: the tool ends once it has done what it was given.
    void endInput();
    /// Ends its input and waits for it; its exit status (as Outcome::status).
    int finish();

private:
    QString program;
    qint64 pid = 0;
    int input = -1;
    int output = -1;
    std::optional<int> status;
};

/// Called with every tool and argument list just before it starts, from the starting
/// thread. Some tools (curl) blank secrets in their own argument memory at once, so only
/// this shows for sure what reached the system. For tests; none by default.
void setLaunchObserver(std::function<void(const QString& executable, const QStringList& arguments)> observer);

/// The tool's text with invalid UTF-8 replaced by U+FFFD.
QString decode(const QByteArray& bytes);

} // namespace RemoteProcess
