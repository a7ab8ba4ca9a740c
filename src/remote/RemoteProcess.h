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

/// Called with every tool and argument list just before it starts, from the starting
/// thread. Some tools (curl) blank secrets in their own argument memory at once, so only
/// this shows for sure what reached the system. For tests; none by default.
void setLaunchObserver(std::function<void(const QString& executable, const QStringList& arguments)> observer);

/// The tool's text with invalid UTF-8 replaced by U+FFFD.
QString decode(const QByteArray& bytes);

} // namespace RemoteProcess
