// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/FileOperations.h"
#include "operations/ProgressTracker.h"
#include "operations/TransferWorker.h"
#include "support/TreeFixture.h"
#include "support/TestMain.h"

#include <QThreadPool>

#include <grp.h>
#include <sys/wait.h>
#include <sys/xattr.h>

namespace {

// Moves and copies real files between temporary folders and small mounted volumes, then compares
// tree listings, inodes, modes and error texts with what is expected. Work enters in two ways:
// runTransfer goes through FileOperations::transfer and waits for its callback, while other tests
// hand ready-made steps straight to TransferWorker::run, which returns its errors directly. The
// tests that need real permission checks send those steps through runAsNobody, because root passes
// ordinary mode bits. Listings of a source are taken before the job, since a successful move
// removes it.
QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Makes the callback job look synchronous. The null argument means there is no window to ask, and
// progress is dropped. Success is an empty list, so callers can test isEmpty(); a timeout comes
// back as one made-up error so that it cannot pass for success.
QList<Error> runTransfer(const QList<QUrl>& sources, const QString& destination, TransferOperation operation)
{
    // A flag of its own is needed because an empty error list is a valid final result and cannot
    // tell "finished" from "still running".
    bool done = false;
    QList<Error> errors;
    FileOperations::transfer(sources, QUrl::fromLocalFile(destination), operation, nullptr,
                             [](std::optional<double>, const QString&) {},
                             [&](const QList<Error>& e) {
                                 errors = e;
                                 done = true;
                             });
    // qWaitFor keeps the event loop turning, so a completion delivered through it can arrive while
    // this function waits.
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        return {Error::withMessage(u"the job did not finish"_qs)};
    return errors;
}

// The worker run by "nobody" in a child process; returns the error texts, or absent when
// the child could not drop its privileges.
std::optional<QStringList> runAsNobody(const QList<TransferStep>& steps, TransferOperation operation)
{
    // After the fork the child has its own copy of memory, so its error list can reach the parent
    // only as bytes through this pipe.
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    // The privileges are dropped in a child because the change cannot be undone; the test process
    // stays root for its later checks and cleanup.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The groups go first: once the user id is no longer 0, the process may not change them.
        // Setting the real, effective and saved ids together leaves no way back to root. Exit code
        // 3 reaches the caller as an absent result.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0
            || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        // The worker is called directly, since only the forking thread exists in the child and a
        // job handed to a thread pool would have no threads to run on.
        ProgressTracker tracker;
        const QList<Error> errors = TransferWorker::run(steps, operation, tracker);
        // Messages are joined with one newline after each, which is the separator the parent
        // splits on.
        QByteArray out;
        for (const Error& e : errors)
            out += e.message.toUtf8() + '\n';
        ::write(fds[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    ssize_t n;
    // The parent has closed its own write end, so read returns 0 once the child is gone. Reading
    // before waitpid matters: a child blocked on a full pipe would not exit, and both would wait
    // for each other.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    // The text "x\n" splits into "x" and an empty piece, which is skipped, giving a list of one. A
    // run without errors gives an empty list, which is different from an absent one.
    QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

} // namespace

class TestTransferVolumes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A move to another volume copies everything with its metadata, then removes the source.
    void crossVolumeMove()
    {
        ScratchVolume volume("16m");
        REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        const QString src = root.filePath(u"Project"_qs);
        // The link's text is relative and leads out of "sub", so the listing can show whether the
        // link itself was carried over.
        QVERIFY(tree::make(src, {u"a.txt=A"_qs, u"sub/"_qs, u"sub/b.txt=B"_qs, u"sub/link->../a.txt"_qs}));
        // The length 3 covers "Red" without a terminating zero; the same 3 is expected back from
        // the copy.
        QVERIFY(::lsetxattr(native(src + u"/a.txt"_qs).constData(), "user.xdg.tags", "Red", 3, 0) == 0);
        // 0710 is a mode that a plain mkdir would hardly give (a umask of 022 yields 0755), so a
        // match below means the mode was carried over.
        QVERIFY(::chmod(native(src + u"/sub"_qs).constData(), 0710) == 0);
        const QStringList before = tree::list(src);

        QVERIFY(runTransfer({QUrl::fromLocalFile(src)}, volume.path(), TransferOperation::move).isEmpty());
        const QString moved = volume.path() + u"/Project"_qs;
        QVERIFY(!QFileInfo::exists(src));
        QCOMPARE(tree::list(moved), before);
        char tag[16] = {};
        QCOMPARE(::lgetxattr(native(moved + u"/a.txt"_qs).constData(), "user.xdg.tags", tag, sizeof tag), 3);
        struct stat st;
        QVERIFY(::stat(native(moved + u"/sub"_qs).constData(), &st) == 0);
        // The mask removes the file type bits: 040710 & 07777 is 0710.
        QCOMPARE(st.st_mode & 07777, 0710u);
    }

    // Within one volume a move is a rename: the same inode, nothing copied.
    void sameVolumeMoveIsARename()
    {
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"src/big/a=1"_qs, u"dst/"_qs}));
        struct stat before;
        QVERIFY(::stat(native(root.filePath(u"src/big"_qs)).constData(), &before) == 0);
        ProgressTracker tracker;
        const QList<TransferStep> steps{{native(root.filePath(u"src/big"_qs)),
                                         native(root.filePath(u"dst/big"_qs)), false}};
        // The call runs on this thread and has finished when it returns, so the tracker can be
        // read right after it.
        QVERIFY(TransferWorker::run(steps, TransferOperation::move, tracker).isEmpty());
        struct stat after;
        QVERIFY(::stat(native(root.filePath(u"dst/big"_qs)).constData(), &after) == 0);
        // A copy made while the source still exists would have to get another inode on the same
        // volume, so equal numbers prove a rename.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(tracker.snapshot().total, 0);
    }

    // The destination fills up part-way: the source stays complete, the error is reported,
    // and no truncated file is left looking like a copy.
    void fullDestinationKeepsTheSource()
    {
        ScratchVolume volume("1m");
        REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        const QString src = root.filePath(u"Album"_qs);
        QVERIFY(tree::make(src, {u"one.txt=1"_qs, u"two.txt=2"_qs}));
        QFile big(src + u"/big.bin"_qs);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 3 MiB cannot fit on a 1 MiB volume, so the write must run out of space wherever in the
        // folder's order this file comes.
        QVERIFY(big.write(QByteArray(3 * 1024 * 1024, 'x')) == 3 * 1024 * 1024);
        // Closing flushes QFile's buffer, so the listing and the transfer see the full size.
        big.close();
        const QStringList before = tree::list(src);

        const QList<Error> errors = runTransfer({QUrl::fromLocalFile(src)}, volume.path(), TransferOperation::move);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().code, ENOSPC);
        QCOMPARE(tree::list(src), before);
        QVERIFY(QFileInfo(volume.path() + u"/Album"_qs).isDir());
        // The folder itself may remain at the destination, but the file that did not fit must be
        // gone, not cut short.
        QVERIFY(!QFileInfo::exists(volume.path() + u"/Album/big.bin"_qs));
    }

    // One file the user may not read: the source folder stays complete, the readable part
    // was copied, one error names the file.
    void unreadableFileKeepsTheSource()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run the move as the unprivileged user nobody");
        ScratchVolume volume("16m");
        REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        // QTemporaryDir makes its folder with mode 0700; without this, nobody could not even reach
        // the source inside it.
        QVERIFY(::chmod(native(root.path()).constData(), 0755) == 0);
        const QString src = root.filePath(u"Letters"_qs);
        QVERIFY(tree::make(src, {u"a.txt=A"_qs, u"secret.txt=S"_qs, u"z.txt=Z"_qs}));
        // The file stays root's, so with 0600 the unprivileged child cannot open it, while its two
        // neighbours stay readable.
        QVERIFY(::chmod(native(src + u"/secret.txt"_qs).constData(), 0600) == 0);
        // nobody may remove entries here, as an owner of the folder could.
        QVERIFY(::chown(native(src).constData(), 65534, 65534) == 0);
        const QStringList before = tree::list(src);

        const QList<TransferStep> steps{
            {native(src), native(volume.path() + u"/Letters"_qs), false}};
        const std::optional<QStringList> errors = runAsNobody(steps, TransferOperation::move);
        if (!errors)
            QSKIP("could not switch to the user nobody");
        QCOMPARE(errors->size(), 1);
        QVERIFY2(errors->first().contains(u"„secret.txt“"_qs), qPrintable(errors->first()));
        QCOMPARE(tree::list(src), before);
        QVERIFY(QFileInfo(volume.path() + u"/Letters"_qs).isDir());
    }

    // As nobody on a volume whose root belongs to root, no ".Trash-<uid>" can be made. With no
    // one to ask, the old item stays, the new one is kept beside it, and the error says so.
    void replaceAsNobodyWithoutATrash()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run the copy as the unprivileged user nobody");
        Ext4Volume volume(8);
        REQUIRE_VOLUME(volume);
        const QString docs = volume.path() + u"/docs"_qs;
        QVERIFY(tree::make(docs, {u"a.txt=old"_qs}));
        // nobody can write inside "docs" but not at the volume's root, so the replacement can be
        // stored although a trash folder cannot be made.
        QVERIFY(::chown(native(docs).constData(), 65534, 65534) == 0);
        QVERIFY(::chown(native(docs + u"/a.txt"_qs).constData(), 65534, 65534) == 0);
        QTemporaryDir root;
        QVERIFY(::chmod(native(root.path()).constData(), 0755) == 0);
        QVERIFY(tree::make(root.path(), {u"a.txt=new"_qs}));

        // The last field is true here because the target already exists and is to be replaced; the
        // plain moves above pass false.
        const QList<TransferStep> steps{{native(root.filePath(u"a.txt"_qs)), native(docs + u"/a.txt"_qs), true}};
        const std::optional<QStringList> errors = runAsNobody(steps, TransferOperation::copy);
        if (!errors)
            QSKIP("could not switch to the user nobody");
        QCOMPARE(*errors, QStringList{u"Položku „a.txt“ nelze přesunout do koše, a tak byla nová položka uložena "
                                      u"jako „a 2.txt“."_qs});
        QCOMPARE(tree::list(docs), (QStringList{u"a 2.txt=new"_qs, u"a.txt=old"_qs}));
    }

    // Replace on another volume: the old item goes to that volume's own Trash, with its
    // record.
    void replaceOnSecondVolumeUsesItsTrash()
    {
        ScratchVolume volume("4m");
        REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"a.txt=new"_qs}));
        QVERIFY(tree::make(volume.path(), {u"docs/a.txt=old"_qs}));
        // The per-user trash folder carries the user id in its name, so the expected path is built
        // from the id this process runs with.
        const QString trash = volume.path() + u"/.Trash-"_qs + QString::number(::geteuid());
        ProgressTracker tracker;
        const QList<TransferStep> steps{{native(root.filePath(u"a.txt"_qs)),
                                         native(volume.path() + u"/docs/a.txt"_qs), true}};
        QVERIFY(TransferWorker::run(steps, TransferOperation::copy, tracker).isEmpty());
        QCOMPARE(tree::list(volume.path() + u"/docs"_qs), QStringList{u"a.txt=new"_qs});
        QCOMPARE(tree::list(trash + u"/files"_qs), QStringList{u"a.txt=old"_qs});
        QFile info(trash + u"/info/a.txt.trashinfo"_qs);
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QString record = QString::fromUtf8(info.readAll());
        // The path is relative to the volume's top, not absolute. Only the start is compared
        // because the deletion time differs on each run.
        QVERIFY2(record.startsWith(u"[Trash Info]\nPath=docs/a.txt\nDeletionDate="_qs), qPrintable(record));
    }
};

TANDRO_TEST_MAIN(TestTransferVolumes)
#include "tst_transfer_volumes.moc"
