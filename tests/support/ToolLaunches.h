// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/RemoteProcess.h"

#include <QList>
#include <QStringList>

#include <mutex>

namespace testsupport {

/// Records every ssh, sftp and curl run of the remote engine, with its arguments, while it
/// exists (the runs start on pool threads).
class ToolLaunches
{
public:
    ToolLaunches()
    {
        RemoteProcess::setLaunchObserver([this](const QString& tool, const QStringList& args) {
            const QString name = tool.section(u'/', -1);
            if (name != u"ssh" && name != u"sftp" && name != u"curl")
                return;
            std::lock_guard guard(lock);
            runs.append(QStringList{name} + args);
        });
    }
    ~ToolLaunches() { RemoteProcess::setLaunchObserver(nullptr); }
    ToolLaunches(const ToolLaunches&) = delete;
    ToolLaunches& operator=(const ToolLaunches&) = delete;

    /// Each run: the tool's name, then its arguments.
    QList<QStringList> all()
    {
        std::lock_guard guard(lock);
        return runs;
    }
    /// The runs that log in to a server: sftp, ssh opening a shared connection, curl.
    QList<QStringList> logins()
    {
        QList<QStringList> found;
        for (const QStringList& run : all())
            if (run.first() != u"ssh" || run.contains(QStringLiteral("-M")))
                found.append(run);
        return found;
    }
    void clear()
    {
        std::lock_guard guard(lock);
        runs.clear();
    }

private:
    std::mutex lock;
    QList<QStringList> runs;
};

} // namespace testsupport
