// SPDX-License-Identifier: GPL-3.0-or-later
// A transfer in a process of its own, for tests that kill it at a chosen step
// (TANDRO_CRASH_AT) and then look at the disk; and the recovery a next start runs.
//
//   tandro_crash_probe copy|move <destination folder> <source>...
//   tandro_crash_probe recover
#include "operations/Leftovers.h"
#include "operations/ProgressTracker.h"
#include "operations/TransferWorker.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"recover") {
        const Leftovers::Report report = Leftovers::cleanAtStart();
        for (const QString& path : report.restored)
            std::printf("restored %s\n", qPrintable(path));
        std::printf("removed %d\nrecords %d\n", report.removed, report.records);
        return 0;
    }
    if (args.size() < 3 || (args[0] != u"copy" && args[0] != u"move"))
        return 2;
    const QByteArray folder = QFile::encodeName(args[1]);
    QList<TransferStep> steps;
    for (const QString& source : args.mid(2)) {
        const QByteArray src = QFile::encodeName(source);
        const QByteArray dst = NativePath::child(folder, NativePath::fileName(src));
        steps.append({src, dst, FileIdentity::exists(dst)});
    }
    ProgressTracker tracker;
    const QList<Error> errors = TransferWorker::run(
        steps, args[0] == u"copy" ? TransferOperation::copy : TransferOperation::move, tracker);
    for (const Error& error : errors)
        std::fprintf(stderr, "%s\n", qPrintable(error.message));
    return errors.isEmpty() ? 0 : 1;
}
