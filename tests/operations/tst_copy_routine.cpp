// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/FileOperations.h"
#include "operations/ProgressTracker.h"
#include "operations/TransferWorker.h"
#include "support/TreeFixture.h"
#include "support/TestMain.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/xattr.h>

namespace {

// Both times carry a nanosecond part, so a copy that keeps whole seconds or microseconds fails:
// 123456789 ns cut to microseconds would come back as 123456000. The two also differ from each
// other, which shows up a swap of access and modification time.
const struct timespec atimeSet = {1000000000, 123456789};
const struct timespec mtimeSet = {1200000000, 987654321};
// A binary tag list as the tag editor writes it, NUL bytes included.
const QByteArray tagPlist = QByteArray("bplist00\xa1\x01_\x10\x0bImportant\n6\x08\x0a\x00\x00", 29);

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Works on the path itself through AT_SYMLINK_NOFOLLOW, so a link gets its own times and the file
// it points to keeps its own. In the array utimensat takes, the access time comes first and the
// modification time second.
bool setTimes(const QString& path)
{
    const struct timespec times[2] = {atimeSet, mtimeSet};
    return ::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Uses lstat, so a link is reported as a link and S_ISLNK can be checked. The result of the call
// is not looked at; the zeroed struct keeps indeterminate values out of the comparisons if the
// path is not there.
struct stat statOf(const QString& path)
{
    struct stat st {};
    ::lstat(native(path).constData(), &st);
    return st;
}

// Reads at most 4096 bytes and cuts the buffer to the length the system returned, so NUL bytes
// inside a value survive the comparison. An absent attribute and a value that does not fit both
// give an empty array.
QByteArray xattr(const QString& path, const char* name)
{
    QByteArray value(4096, 0);
    const ssize_t n = ::lgetxattr(native(path).constData(), name, value.data(), value.size());
    return n < 0 ? QByteArray() : value.left(n);
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// Each test builds a small tree in a temporary folder of its own, described by strings such as
// "a=1" (file and content), "sub/" (folder) and "link->doc.txt". It then calls the worker
// directly, or FileOperations where the whole job matters, and compares the tree listing
// afterwards. The tests share no state.
class TestCopyRoutine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Mode, owner, times and every extended attribute survive, for files, folders (set after
    // their contents), links and FIFOs.
    void copyKeepsMetadata()
    {
        QTemporaryDir root;
        const QString src = root.filePath(u"src"_qs);
        QVERIFY(tree::make(src, {u"doc.txt=hello"_qs, u"sub/"_qs, u"sub/inner.bin=12345"_qs, u"link->doc.txt"_qs}));
        QVERIFY(::mkfifo(native(src + u"/pipe"_qs).constData(), 0620) == 0);
        const QString doc = src + u"/doc.txt"_qs;
        const QString sub = src + u"/sub"_qs;
        // This first attribute also probes the file system: if it cannot be stored, the test is
        // skipped. The size is passed explicitly because the value contains NUL bytes, at which a
        // string length would stop.
        if (::lsetxattr(native(doc).constData(), "user.com.apple.metadata:_kMDItemUserTags", tagPlist.constData(),
                        size_t(tagPlist.size()), 0)
            != 0)
            QSKIP("this file system keeps no user extended attributes");
        QVERIFY(::lsetxattr(native(doc).constData(), "user.xdg.tags", "Important", 9, 0) == 0);
        QVERIFY(::lsetxattr(native(sub).constData(), "user.xdg.tags", "Work", 4, 0) == 0);
        QVERIFY(::chmod(native(doc).constData(), 0640) == 0);
        QVERIFY(::chmod(native(sub).constData(), 0751) == 0);
        // Giving a file to another owner needs root, so the foreign owner 65534 is set and checked
        // in that case alone. Otherwise the loop below still compares the owners of source and
        // copy.
        const bool root_ = ::geteuid() == 0;
        if (root_)
            QVERIFY(::lchown(native(doc).constData(), 65534, 65534) == 0);
        // Times are set after all entries exist, since creating an entry in a folder moves that
        // folder's modification time.
        for (const QString& p : {doc, src + u"/sub/inner.bin"_qs, src + u"/link"_qs, src + u"/pipe"_qs, sub, src})
            QVERIFY(setTimes(p));

        const QString dst = root.filePath(u"copy"_qs);
        ProgressTracker tracker;
        const auto error = TransferWorker::copyTree(native(src), native(dst), tracker);
        QVERIFY2(!error, error ? qPrintable(error->message) : "");
        // "hello" and "12345" are five bytes each.
        QCOMPARE(tracker.snapshot().done, 5 + 5); // the link and the FIFO count nothing

        // The empty name at the end stands for the top folder itself: the path becomes "src/",
        // which lstat resolves to that folder.
        for (const QString& rel : {u"doc.txt"_qs, u"sub"_qs, u"sub/inner.bin"_qs, u"link"_qs, u"pipe"_qs, QString()}) {
            const struct stat s = statOf(src + u'/' + rel);
            const struct stat d = statOf(dst + u'/' + rel);
            // Compared with the constants and not with the source, whose access time may have
            // moved when the copy read it.
            QVERIFY2(sameTime(d.st_mtim, mtimeSet), qPrintable(rel));
            QVERIFY2(sameTime(d.st_atim, atimeSet), qPrintable(rel));
            QCOMPARE(d.st_mode, s.st_mode);
            QCOMPARE(d.st_uid, s.st_uid);
            QCOMPARE(d.st_gid, s.st_gid);
        }
        QVERIFY(S_ISFIFO(statOf(dst + u"/pipe"_qs).st_mode));
        QVERIFY(S_ISLNK(statOf(dst + u"/link"_qs).st_mode));
        QCOMPARE(xattr(dst + u"/doc.txt"_qs, "user.com.apple.metadata:_kMDItemUserTags"), tagPlist);
        QCOMPARE(xattr(dst + u"/doc.txt"_qs, "user.xdg.tags"), QByteArray("Important"));
        QCOMPARE(xattr(dst + u"/sub"_qs, "user.xdg.tags"), QByteArray("Work"));
        if (root_)
            QCOMPARE(statOf(dst + u"/doc.txt"_qs).st_uid, 65534u);
        QCOMPARE(tree::list(dst), tree::list(src)); // reading last: it moves access times
    }

    // A folder without write permission still receives its contents; its mode comes last.
    void readOnlyFolderIsFilled()
    {
        QTemporaryDir root;
        const QString src = root.filePath(u"ro"_qs);
        QVERIFY(tree::make(src, {u"a=1"_qs, u"inner/"_qs, u"inner/b=2"_qs}));
        // Both folders stay readable and searchable but refuse new entries. Write permission is
        // given back at the end, on source and copy, because removing the entries of a folder
        // needs it too.
        QVERIFY(::chmod(native(src + u"/inner"_qs).constData(), 0555) == 0);
        QVERIFY(::chmod(native(src).constData(), 0555) == 0);
        ProgressTracker tracker;
        const QString dst = root.filePath(u"copy"_qs);
        QVERIFY(!TransferWorker::copyTree(native(src), native(dst), tracker));
        QCOMPARE(tree::list(dst), tree::list(src));
        // The mask drops the file type bits and leaves the permissions with setuid, setgid and
        // sticky.
        QCOMPARE(statOf(dst).st_mode & 07777, 0555u);
        ::chmod(native(src).constData(), 0755);
        ::chmod(native(src + u"/inner"_qs).constData(), 0755);
        ::chmod(native(dst).constData(), 0755);
        ::chmod(native(dst + u"/inner"_qs).constData(), 0755);
    }

    // Calls copyTree straight on a taken name. The copy must fail with EEXIST and leave both files
    // with their contents, so replacing has to be arranged by the caller.
    void anExistingDestinationIsNeverOverwritten()
    {
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"a=new"_qs, u"b=old"_qs}));
        ProgressTracker tracker;
        const auto error = TransferWorker::copyTree(native(root.filePath(u"a"_qs)),
                                                    native(root.filePath(u"b"_qs)), tracker);
        QVERIFY(error);
        QCOMPARE(error->code, EEXIST);
        QCOMPARE(tree::list(root.path()), (QStringList{u"a=new"_qs, u"b=old"_qs}));
    }

    // A socket cannot be copied (a move within the volume renames it, which is fine): one
    // error for that step, and the job goes on.
    void socketGivesAnErrorAndTheJobGoesOn()
    {
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"src/after.txt=A"_qs, u"dst/"_qs}));
        const QString socketPath = root.filePath(u"src/sock"_qs);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray sp = native(socketPath);
        // The path must be shorter than sun_path, so that at least one byte of the zeroed struct
        // remains behind it as the terminating NUL.
        if (sp.size() >= int(sizeof address.sun_path))
            QSKIP("temporary path too long for a socket");
        std::memcpy(address.sun_path, sp.constData(), size_t(sp.size()));
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);

        // The socket goes first: if its failure ended the job, after.txt would be missing from the
        // destination.
        const QList<TransferStep> steps{
            {native(socketPath), native(root.filePath(u"dst/sock"_qs)), false},
            {native(root.filePath(u"src/after.txt"_qs)),
             native(root.filePath(u"dst/after.txt"_qs)), false}};
        ProgressTracker tracker;
        const QList<Error> errors = TransferWorker::run(steps, TransferOperation::copy, tracker);
        ::close(fd);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().message.contains(u"„sock“"_qs));
        // The listing also proves that the failed step left no entry named "sock" behind.
        QCOMPARE(tree::list(root.filePath(u"dst"_qs)), QStringList{u"after.txt=A"_qs});
    }

    // A folder into itself or its own sub-folder would copy forever.
    void folderIntoItselfIsRefused()
    {
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"Photos/a=1"_qs, u"Photos/sub/"_qs, u"Photos 2/"_qs}));
        // Copies "Photos" into a folder of the fixture and waits for the job's errors (none
        // when it never finished; the result outlives a timed-out wait).
        const auto copyPhotosInto = [&root](const QString& destination) {
            auto result = std::make_shared<std::optional<QList<Error>>>();
            FileOperations::transfer({QUrl::fromLocalFile(root.filePath(u"Photos"_qs))},
                                     QUrl::fromLocalFile(root.filePath(destination)), TransferOperation::copy,
                                     nullptr, [](std::optional<double>, const QString&) {},
                                     [result](const QList<Error>& e) { *result = e; });
            (void)QTest::qWaitFor([&] { return result->has_value(); }, 10000);
            // Empty if ten seconds passed without the callback, which the callers tell apart from
            // a finished job with an empty error list.
            return *result;
        };
        auto errors = copyPhotosInto(u"Photos/sub"_qs);
        QVERIFY(errors);
        QCOMPARE(errors->size(), 1);
        QCOMPARE(errors->first().message, u"Složku „Photos“ nelze vložit samu do sebe."_qs);
        QCOMPARE(tree::list(root.filePath(u"Photos"_qs)), (QStringList{u"a=1"_qs, u"sub/"_qs}));

        // Reached through a link to a folder inside it.
        QVERIFY(tree::make(root.path(), {u"shortcut->Photos/sub"_qs}));
        // The path "shortcut" does not contain "Photos" as a parent, so comparing the paths as
        // written would let this through. The refusal depends on where the link leads.
        errors = copyPhotosInto(u"shortcut"_qs);
        QVERIFY(errors);
        QCOMPARE(errors->size(), 1);
        QCOMPARE(tree::list(root.filePath(u"Photos"_qs)), (QStringList{u"a=1"_qs, u"sub/"_qs}));

        // A sibling whose name merely starts the same is fine.
        errors = copyPhotosInto(u"Photos 2"_qs);
        QVERIFY(errors);
        QVERIFY(errors->isEmpty());
        // "Photos 2" begins with "Photos", so a bare prefix comparison would refuse this copy. The
        // contents arrive one level down, in a new "Photos" folder.
        QCOMPARE(tree::list(root.filePath(u"Photos 2"_qs)), (QStringList{u"Photos/"_qs, u"Photos/a=1"_qs, u"Photos/sub/"_qs}));
    }

    void treeSizeCountsRegularFilesOnly()
    {
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"f/a=12345"_qs, u"f/.h=12"_qs, u"f/deep/er/b=1234567890"_qs,
                                         u"big="_qs + QString(5000, u'x'), u"f/link->../big"_qs}));
        // 5 + 2 + 10 = 17 bytes: the hidden file counts, and the link adds nothing although it
        // leads to a file of 5000 bytes.
        QCOMPARE(TransferWorker::treeSize(native(root.filePath(u"f"_qs))), 17);
        QCOMPARE(TransferWorker::treeSize(native(root.filePath(u"f/link"_qs))), 0);
        QCOMPARE(TransferWorker::treeSize(native(root.filePath(u"big"_qs))), 5000);
        // A missing path measures as zero and reports no error.
        QCOMPARE(TransferWorker::treeSize(native(root.filePath(u"missing"_qs))), 0);
    }

    // The byte total is known before the first byte and matches what is done at the end.
    void bytesAreMeasuredFirst()
    {
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"src/a="_qs + QString(3000, u'a'), u"src/f/b="_qs + QString(700, u'b'),
                                         u"src/l->a"_qs, u"dst/"_qs}));
        ProgressTracker tracker;
        const QList<TransferStep> steps{
            {native(root.filePath(u"src/a"_qs)), native(root.filePath(u"dst/a"_qs)), false},
            {native(root.filePath(u"src/f"_qs)), native(root.filePath(u"dst/f"_qs)), false},
            {native(root.filePath(u"src/l"_qs)), native(root.filePath(u"dst/l"_qs)), false}};
        QVERIFY(TransferWorker::run(steps, TransferOperation::copy, tracker).isEmpty());
        const auto s = tracker.snapshot();
        // 3000 bytes from "a" plus 700 from "f/b"; the link "l" adds nothing to either number.
        QCOMPARE(s.total, 3700);
        QCOMPARE(s.done, 3700);
        // Once the run is over, the tracker names no current file.
        QCOMPARE(s.currentFile, std::nullopt);
    }
};

// The class is declared in a source file, so the moc output has to be included after it for the
// code behind Q_OBJECT to be built.
TANDRO_TEST_MAIN(TestCopyRoutine)
#include "tst_copy_routine.moc"
