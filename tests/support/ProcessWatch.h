// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

#include <unistd.h>

namespace testsupport {

/// The processes below this one, read from /proc: what a test sees of the tools it starts.
class ProcessWatch
{
public:
    struct Seen
    {
        QList<QByteArray> arguments;
        QByteArray environment;
    };

    /// The live descendants of `root`, by pid.
    static QList<int> descendants(int root = ::getpid())
    {
        QHash<int, QList<int>> children;
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& name : pids) {
            bool ok = false;
            const int pid = name.toInt(&ok);
            if (!ok)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // "pid (command) state ppid ...": the command may hold spaces and parentheses.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1)
                children[fields[1].toInt()].append(pid);
        }
        QList<int> found;
        QList<int> queue{root};
        while (!queue.isEmpty()) {
            const QList<int> next = children.value(queue.takeFirst());
            found += next;
            queue += next;
        }
        return found;
    }

    static QList<QByteArray> arguments(int pid)
    {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray all = file.readAll();
        if (all.endsWith('\0'))
            all.chop(1);
        return all.isEmpty() ? QList<QByteArray>() : all.split('\0');
    }

    /// Records every descendant seen with its arguments and environment; call it often.
    void poll()
    {
        for (int pid : descendants()) {
            const QList<QByteArray> args = arguments(pid);
            if (args.isEmpty())
                continue;
            QFile env(QStringLiteral("/proc/%1/environ").arg(pid));
            Seen& s = seen[pid];
            s.arguments = args;
            if (env.open(QIODevice::ReadOnly))
                s.environment = env.readAll();
        }
    }

    QHash<int, Seen> seen;
};

} // namespace testsupport
