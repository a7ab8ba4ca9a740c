// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing is lost on real volumes: Replace when the Trash refuses, metadata that does not
// arrive, a folder that changes during a move, and the parts of cp -a that keep data
// (holes, hard links, a file that grows while it is read).
#include "operations/FileCopy.h"
#include "operations/FileOperations.h"
#include "operations/ProgressTracker.h"
#include "operations/TransferWorker.h"
#include "platform/Trash.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/TreeFixture.h"

#include <fcntl.h>
#include <sys/xattr.h>

#include <limits>

Q_DECLARE_METATYPE(TransferOperation)
Q_DECLARE_METATYPE(RefusedTrashChoice)

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QStringList messages(const QList<Error>& errors)
{
    QStringList out;
    for (const Error& e : errors)
        out.append(e.message);
    return out;
}

QList<Error> runTransfer(const QStringList& sources, const QString& destination, TransferOperation operation)
{
    QList<QUrl> urls;
    for (const QString& source : sources)
        urls.append(QUrl::fromLocalFile(source));
    std::optional<QList<Error>> result;
    FileOperations::transfer(
        urls, QUrl::fromLocalFile(destination), operation, nullptr,
        [](std::optional<double>, const QString&) {}, [&](const QList<Error>& e) { result = e; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 60000))
        return {Error::withMessage(u"the job did not finish"_qs)};
    return *result;
}

QList<Error> runTransfer(const QString& source, const QString& destination, TransferOperation operation)
{
    return runTransfer(QStringList{source}, destination, operation);
}

bool writeAt(const QString& path, qint64 offset, const QByteArray& data)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT, 0644);
    const bool ok = fd >= 0 && ::pwrite(fd, data.constData(), size_t(data.size()), offset) == data.size();
    return ::close(fd) == 0 && ok;
}

QByteArray xattr(const QString& path, const char* name)
{
    QByteArray value(65536, 0);
    const ssize_t n = ::lgetxattr(native(path).constData(), name, value.data(), size_t(value.size()));
    return n < 0 ? QByteArray() : value.left(n);
}

struct stat statOf(const QString& path)
{
    struct stat st
    {
    };
    ::lstat(native(path).constData(), &st);
    return st;
}

const char tagsAttribute[] = "user.com.apple.metadata:_kMDItemUserTags";

} // namespace

class TestTransferSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QDir(Trash::homeTrash()).removeRecursively(); }
    void cleanup() { FileCopy::metadataFaultForTests = nullptr; }

    // The destination volume has no usable trash (its ".Trash-0" is a plain file). After
    // Replace the user decides; the old item is never gone unless they agreed, and nothing
    // hidden is left behind.
    void replaceWhenTheTrashRefuses_data()
    {
        QTest::addColumn<TransferOperation>("operation");
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("docs");
        QTest::addColumn<QList<RefusedTrashChoice>>("answers");
        QTest::addColumn<QStringList>("docsAfter");
        QTest::addColumn<bool>("sourceKept");
        QTest::addColumn<int>("questions");
        using L = QStringList;
        using A = QList<RefusedTrashChoice>;
        const auto copy = TransferOperation::copy;
        const auto move = TransferOperation::move;
        const auto remove = RefusedTrashChoice::deletePermanently;
        const auto both = RefusedTrashChoice::keepBoth;
        const auto skip = RefusedTrashChoice::skip;

        QTest::newRow("copy, delete permanently") << copy << L{u"a.txt=new"_qs} << L{u"a.txt=old"_qs}
                                                  << A{remove} << L{u"a.txt=new"_qs} << true << 2;
        QTest::newRow("copy, keep both") << copy << L{u"a.txt=new"_qs} << L{u"a.txt=old"_qs} << A{both}
                                         << L{u"a 2.txt=new"_qs, u"a.txt=old"_qs} << true << 2;
        QTest::newRow("copy, skip") << copy << L{u"a.txt=new"_qs} << L{u"a.txt=old"_qs} << A{skip}
                                    << L{u"a.txt=old"_qs} << true << 2;
        QTest::newRow("move, delete permanently") << move << L{u"a.txt=new"_qs} << L{u"a.txt=old"_qs}
                                                  << A{remove} << L{u"a.txt=new"_qs} << false << 2;
        QTest::newRow("move, skip") << move << L{u"a.txt=new"_qs} << L{u"a.txt=old"_qs} << A{skip}
                                    << L{u"a.txt=old"_qs} << true << 2;
        QTest::newRow("no answer skips")
            << move << L{u"a.txt=new"_qs} << L{u"a.txt=old"_qs} << A{} << L{u"a.txt=old"_qs} << true << 2;
        QTest::newRow("a folder replacing a folder, delete permanently")
            << copy << L{u"a.txt/"_qs, u"a.txt/n=N"_qs} << L{u"a.txt/"_qs, u"a.txt/o=O"_qs} << A{remove}
            << L{u"a.txt/"_qs, u"a.txt/n=N"_qs} << true << 2;
        QTest::newRow("a folder replacing a folder, keep both")
            << move << L{u"a.txt/"_qs, u"a.txt/n=N"_qs} << L{u"a.txt/"_qs, u"a.txt/o=O"_qs} << A{both}
            << L{u"a 2.txt/"_qs, u"a 2.txt/n=N"_qs, u"a.txt/"_qs, u"a.txt/o=O"_qs} << false << 2;
    }

    void replaceWhenTheTrashRefuses()
    {
        QFETCH(TransferOperation, operation);
        QFETCH(QStringList, source);
        QFETCH(QStringList, docs);
        QFETCH(QList<RefusedTrashChoice>, answers);
        QFETCH(QStringList, docsAfter);
        QFETCH(bool, sourceKept);
        QFETCH(int, questions);

        ScratchVolume volume("8m");
        REQUIRE_VOLUME(volume);
        QVERIFY(
            tree::make(volume.path(), {u".Trash-"_qs + QString::number(::geteuid()) + u"=not a folder"_qs}));
        const QString docsPath = volume.path() + u"/docs"_qs;
        QVERIFY(QDir().mkpath(docsPath) && tree::make(docsPath, docs));
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), source));
        const QStringList sourceBefore = tree::list(root.path());

        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::replace, false}};
        for (RefusedTrashChoice answer : answers)
            prompt.refusedTrashAnswers.append({answer, false});
        const QList<Error> errors = runTransfer(root.filePath(u"a.txt"_qs), docsPath, operation);

        QCOMPARE(messages(errors), QStringList{});
        QCOMPARE(prompt.questions.size(), questions);
        QCOMPARE(prompt.questions.last().title, u"Položku „a.txt“ nelze přesunout do koše."_qs);
        QVERIFY(prompt.questions.last().text.startsWith(u"Důvod: tento svazek nemá koš\n\n"_qs));
        QCOMPARE(tree::list(docsPath), docsAfter);
        QCOMPARE(tree::list(root.path()), sourceKept ? sourceBefore : QStringList{});
    }

    // Cancel in the refused-Trash question: the old item stays, nothing of the new one is left
    // (not even hidden), and the items after it are not transferred.
    void cancelWhenTheTrashRefusesEndsTheJob()
    {
        ScratchVolume volume("8m");
        REQUIRE_VOLUME(volume);
        QVERIFY(
            tree::make(volume.path(), {u".Trash-"_qs + QString::number(::geteuid()) + u"=not a folder"_qs}));
        const QString docsPath = volume.path() + u"/docs"_qs;
        QVERIFY(QDir().mkpath(docsPath) && tree::make(docsPath, {u"a.txt=old"_qs}));
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"a.txt=new"_qs, u"b.txt=B"_qs}));
        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::replace, false}};
        prompt.refusedTrashAnswers = {{RefusedTrashChoice::cancel, false}};
        const QList<Error> errors = runTransfer({root.filePath(u"a.txt"_qs), root.filePath(u"b.txt"_qs)},
                                                docsPath, TransferOperation::move);
        QCOMPARE(messages(errors), QStringList{});
        QCOMPARE(prompt.questions.size(), 2);
        QCOMPARE(tree::list(docsPath), QStringList{u"a.txt=old"_qs});
        QCOMPARE(tree::list(root.path()), (QStringList{u"a.txt=new"_qs, u"b.txt=B"_qs}));
    }

    // The new item does not fit: the old one stays untouched, the error says why, and the
    // Trash was never asked.
    void replacementThatDoesNotFitKeepsTheOldItem()
    {
        ScratchVolume volume("1m");
        REQUIRE_VOLUME(volume);
        QVERIFY(tree::make(volume.path(), {u"a.bin=old"_qs}));
        QTemporaryDir root;
        QVERIFY(writeAt(root.filePath(u"a.bin"_qs), 0, QByteArray(3 << 20, 'n')));
        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::replace, false}};
        const QList<Error> errors =
            runTransfer(root.filePath(u"a.bin"_qs), volume.path(), TransferOperation::move);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().code, ENOSPC);
        QCOMPARE(prompt.questions.size(), 1);
        QCOMPARE(tree::list(volume.path()), QStringList{u"a.bin=old"_qs});
        QCOMPARE(statOf(root.filePath(u"a.bin"_qs)).st_size, 3 << 20);
    }

    // Extended attributes that do not fit (an ext4 with one 1 KiB block for them): an error
    // for the item, and a move keeps its source with its tags. Mode, owner and times failing
    // (a seam: root can always set them) are reported and a move goes on, as mv does; a
    // volume that has no modes, owners or times at all (GVfs, FUSE) is no failure of the item.
    void metadataFailures_data()
    {
        QTest::addColumn<TransferOperation>("operation");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("errnum");
        QTest::addColumn<QString>("error"); // empty: none
        QTest::addColumn<bool>("sourceKept");
        const QString tags = u"Štítky a další rozšířené atributy položky „report.odt“ nelze zkopírovat: "_qs;
        const QString modes = u"Oprávnění, vlastníka nebo data položky „report.odt“ nelze zachovat: "_qs;
        const auto copy = TransferOperation::copy;
        const auto move = TransferOperation::move;
        QTest::newRow("copy, tags too large") << copy << u"xattr"_qs << 0 << tags << true;
        QTest::newRow("move, tags too large") << move << u"xattr"_qs << 0 << tags << true;
        QTest::newRow("move, mode refused") << move << u"chmod"_qs << EPERM << modes << false;
        QTest::newRow("copy, times refused") << copy << u"utimens"_qs << EPERM << modes << true;
        QTest::newRow("copy, owner refused") << copy << u"chown"_qs << EPERM << modes << true;
        QTest::newRow("copy, times lost to a failing disk") << copy << u"utimens"_qs << EIO << modes << true;
        QTest::newRow("copy, a volume without modes") << copy << u"chmod"_qs << ENOTSUP << QString() << true;
        QTest::newRow("move, a volume without times")
            << move << u"utimens"_qs << EOPNOTSUPP << QString() << false;
        QTest::newRow("move, a volume without owners") << move << u"chown"_qs << ENOSYS << QString() << false;
    }

    void metadataFailures()
    {
        QFETCH(TransferOperation, operation);
        QFETCH(QString, fault);
        QFETCH(int, errnum);
        QFETCH(QString, error);
        QFETCH(bool, sourceKept);
        Ext4Volume volume(8, {u"-b"_qs, u"1024"_qs, u"-I"_qs, u"128"_qs});
        REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        const QString folder = root.filePath(u"Work"_qs);
        QVERIFY(tree::make(folder, {u"report.odt=content"_qs}));
        const QString file = folder + u"/report.odt"_qs;
        const QByteArray big(2000, 't');
        if (fault == u"xattr") {
            if (::lsetxattr(native(file).constData(), tagsAttribute, big.constData(), size_t(big.size()),
                            0) != 0)
                QSKIP("the temporary folder keeps no large extended attributes");
        } else {
            // Only a file of someone else is given away to its owner.
            if (fault == u"chown")
                QCOMPARE(::lchown(native(file).constData(), 65534, 65534), 0);
            const QByteArray call = fault.toLatin1();
            FileCopy::metadataFaultForTests = [call, errnum](const char* c, const QByteArray&) {
                return call == c ? errnum : 0;
            };
        }

        const QList<Error> errors = runTransfer(folder, volume.path(), operation);
        if (error.isEmpty()) {
            QCOMPARE(messages(errors), QStringList());
        } else {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().message.startsWith(error), qPrintable(errors.first().message));
        }
        QCOMPARE(tree::list(volume.path() + u"/Work"_qs), QStringList{u"report.odt=content"_qs});
        QCOMPARE(QFileInfo::exists(file), sourceKept);
        if (sourceKept && fault == u"xattr")
            QCOMPARE(xattr(file, tagsAttribute), big);
    }

    // A file created in a folder while the folder is moved to another volume is not deleted
    // unseen: only what was copied goes, the folder stays with an error naming it, and
    // everything else that was copied is removed.
    void moveRemovesOnlyWhatItCopied()
    {
        ScratchVolume volume("8m");
        REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        const QString folder = root.filePath(u"Inbox"_qs);
        QVERIFY(tree::make(folder, {u"a=1"_qs, u"sub/b=2"_qs, u"z/c=3"_qs}));
        // Another program writes into "sub" once its contents were copied (the seam tells
        // when: the copy of "sub" gets its mode after its contents).
        bool written = false;
        FileCopy::metadataFaultForTests = [&](const char* call, const QByteArray& path) {
            if (!written && qstrcmp(call, "chmod") == 0 && path.endsWith("/Inbox/sub"))
                written = tree::make(folder, {u"sub/late.txt=L"_qs});
            return 0;
        };
        const QList<Error> errors = runTransfer(folder, volume.path(), TransferOperation::move);
        QVERIFY(written);
        QCOMPARE(messages(errors),
                 QStringList{u"Složka „sub“ zůstala na původním místě, protože obsahuje položky, "
                             u"které se nepřesunuly."_qs});
        QCOMPARE(tree::list(folder), (QStringList{u"sub/"_qs, u"sub/late.txt=L"_qs}));
        QCOMPARE(tree::list(volume.path() + u"/Inbox"_qs),
                 (QStringList{u"a=1"_qs, u"sub/"_qs, u"sub/b=2"_qs, u"z/"_qs, u"z/c=3"_qs}));
    }

    // 64 MiB with 2 MiB of data fits on a 16 MiB volume, as with cp -a; the bytes match.
    void sparseFilesStaySparse()
    {
        ScratchVolume volume("16m");
        REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        const QString file = root.filePath(u"disk.img"_qs);
        QVERIFY(writeAt(file, 0, QByteArray(1 << 20, 'a')));
        QVERIFY(writeAt(file, 40 << 20, QByteArray(1 << 20, 'b')));
        QVERIFY(::truncate(native(file).constData(), 64 << 20) == 0);
        if (qint64(statOf(file).st_blocks) * 512 >= (64 << 20))
            QSKIP("the temporary folder's file system keeps no holes");

        QCOMPARE(messages(runTransfer(file, volume.path(), TransferOperation::copy)), QStringList{});
        const QString copy = volume.path() + u"/disk.img"_qs;
        QCOMPARE(statOf(copy).st_size, 64 << 20);
        QVERIFY(qint64(statOf(copy).st_blocks) * 512 <= (3 << 20));
        QFile a(file), b(copy);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        while (!a.atEnd())
            QVERIFY(a.read(1 << 20) == b.read(1 << 20));
    }

    // Hard links inside a copied tree stay one file with several names.
    void hardLinksStayLinked()
    {
        ScratchVolume volume("8m");
        REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        const QString tree = root.filePath(u"Photos"_qs);
        QVERIFY(tree::make(tree, {u"a.jpg=A"_qs, u"sub/"_qs, u"single=S"_qs}));
        QVERIFY(::link(native(tree + u"/a.jpg"_qs).constData(), native(tree + u"/b.jpg"_qs).constData()) ==
                0);
        QVERIFY(::link(native(tree + u"/a.jpg"_qs).constData(),
                       native(tree + u"/sub/c.jpg"_qs).constData()) == 0);

        QCOMPARE(messages(runTransfer(tree, volume.path(), TransferOperation::copy)), QStringList{});
        const QString copy = volume.path() + u"/Photos"_qs;
        QCOMPARE(tree::list(copy), tree::list(tree));
        const struct stat a = statOf(copy + u"/a.jpg"_qs);
        QCOMPARE(a.st_nlink, nlink_t(3));
        QCOMPARE(statOf(copy + u"/b.jpg"_qs).st_ino, a.st_ino);
        QCOMPARE(statOf(copy + u"/sub/c.jpg"_qs).st_ino, a.st_ino);
        QCOMPARE(statOf(copy + u"/single"_qs).st_nlink, nlink_t(1));
    }

    // Two selected names of one file, and a third inside a selected folder, arrive as one
    // file with three names, as with cp -a; also when one of them replaces an item, and in
    // a move to another volume (as mv), where the first name is gone before the second goes.
    void selectedHardLinksStayLinked_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<TransferOperation>("operation");
        QTest::newRow("new names") << false << TransferOperation::copy;
        QTest::newRow("one name replaces an item") << true << TransferOperation::copy;
        QTest::newRow("move to another volume") << false << TransferOperation::move;
        QTest::newRow("move, one name replaces an item") << true << TransferOperation::move;
    }

    void selectedHardLinksStayLinked()
    {
        QFETCH(bool, replacing);
        QFETCH(TransferOperation, operation);
        ScratchVolume volume("8m");
        REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"a.jpg=A"_qs, u"dir/"_qs}));
        QVERIFY(::link(native(root.filePath(u"a.jpg"_qs)).constData(),
                       native(root.filePath(u"b.jpg"_qs)).constData()) == 0);
        QVERIFY(::link(native(root.filePath(u"a.jpg"_qs)).constData(),
                       native(root.filePath(u"dir/c.jpg"_qs)).constData()) == 0);
        if (replacing)
            QVERIFY(tree::make(volume.path(), {u"b.jpg=old"_qs}));
        ScriptedPrompt prompt;
        prompt.conflictAnswers = {{ConflictChoice::replace, false}};

        const QList<Error> errors =
            runTransfer({root.filePath(u"a.jpg"_qs), root.filePath(u"b.jpg"_qs), root.filePath(u"dir"_qs)},
                        volume.path(), operation);
        QCOMPARE(messages(errors), QStringList{});
        const struct stat a = statOf(volume.path() + u"/a.jpg"_qs);
        QCOMPARE(a.st_nlink, nlink_t(3));
        QCOMPARE(statOf(volume.path() + u"/b.jpg"_qs).st_ino, a.st_ino);
        QCOMPARE(statOf(volume.path() + u"/dir/c.jpg"_qs).st_ino, a.st_ino);
        if (operation == TransferOperation::move)
            QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{});
    }

    // A file that grows after its size was read is copied to its end, as cp does; on the
    // same volume and onto another one.
    void growingFileIsReadToItsEnd_data()
    {
        QTest::addColumn<bool>("otherVolume");
        QTest::newRow("same volume") << false;
        QTest::newRow("other volume") << true;
    }

    void growingFileIsReadToItsEnd()
    {
        QFETCH(bool, otherVolume);
        ScratchVolume volume("8m");
        REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        const QString file = root.filePath(u"log.txt"_qs);
        QVERIFY(writeAt(file, 0, QByteArray(100000, 'x')));
        const QString copy = (otherVolume ? volume.path() : root.path()) + u"/copy.txt"_qs;
        const FileCopy::Result result =
            FileCopy::copyRegularFile(native(file), native(copy), [&](const struct stat& st) {
                // The size is read; the file grows before its first byte is copied.
                return st.st_size == 100000 && writeAt(file, st.st_size, QByteArray(5000, 'y'));
            });
        QCOMPARE(result.error, 0);
        QCOMPARE(statOf(copy).st_size, 105000);
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(100000, 'x') + QByteArray(5000, 'y'));
    }

    // Sizes on a mounted share may be anything: two sparse files of 2^63 − 1 bytes (tmpfs
    // allows them) make a folder's size and a job's total the largest value, never a wrap.
    void hugeSizesSaturate()
    {
        ScratchVolume volume("8m");
        REQUIRE_VOLUME(volume);
        constexpr qint64 largest = std::numeric_limits<qint64>::max();
        const QString folder = volume.path() + u"/huge"_qs;
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : {u"a.bin"_qs, u"b.bin"_qs, u"../c.bin"_qs}) {
            QFile f(folder + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(largest));
        }
        QCOMPARE(TransferWorker::treeSize(native(folder)), largest);

        // The copy itself fails at once (no such destination): only the measuring matters.
        ProgressTracker tracker;
        const QByteArray missing = native(volume.path() + u"/missing"_qs);
        TransferJob job({{native(folder), missing + "/huge", false},
                         {native(volume.path() + u"/c.bin"_qs), missing + "/c.bin", false}},
                        TransferOperation::copy, tracker);
        QVERIFY(!job.proceed());
        QCOMPARE(tracker.snapshot().total, largest);
        QCOMPARE(job.errors().size(), 2);
    }
};

TANDRO_TEST_MAIN(TestTransferSafety)
#include "tst_transfer_safety.moc"
