// SPDX-License-Identifier: GPL-3.0-or-later
// Names that are not valid UTF-8 keep their bytes from the listing to every system call.
#include "support/ScriptedPrompt.h"
#include "support/TreeFixture.h"
#include "core/FileItem.h"
#include "operations/FileCopy.h"
#include "operations/FileOperations.h"
#include "platform/FolderListing.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"
#include "support/TestMain.h"

#include <dirent.h>
#include <fcntl.h>

namespace {

// 0xE9 opens a three-byte sequence in UTF-8, but a dot follows instead of a continuation byte, so
// the name cannot be decoded.
const QByteArray latin1File("caf\xe9.txt");
// 0xFF occurs nowhere in valid UTF-8.
const QByteArray badFolder("dir\xff");

// Works on the path's bytes without a QString in between. O_EXCL makes an existing file a failure,
// so a fixture cannot silently overwrite another one.
bool writeFile(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    // close() stands first in the expression, so the descriptor is released even after a short
    // write, and an error from close() counts as a failure too.
    return ::close(fd) == 0 && ok;
}

// A file that cannot be opened gives the text "<missing>", which keeps it apart from an empty one
// in a comparison.
QByteArray readFile(const QByteArray& path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    ::close(fd);
    return out;
}

// The raw names in a folder, sorted.
QList<QByteArray> names(const QByteArray& folder)
{
    QList<QByteArray> out;
    DIR* dir = ::opendir(folder.constData());
    // A marker instead of an empty list, so that a folder that is not there cannot pass for an
    // empty one.
    if (!dir)
        return {"<no folder>"};
    while (const dirent* e = ::readdir(dir))
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
            out.append(e->d_name);
    ::closedir(dir);
    // readdir() promises no order, so the expected lists below are written in byte order: a space
    // (0x20) sorts before a dot (0x2E), which puts "caf\xe9 2.txt" ahead of "caf\xe9.txt".
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Takes items with undecodable names from the listing through copy, move and trash, and compares
// the raw bytes that end up on disk. init() builds a source with one such file and one such
// folder, which holds a second file. The tests find an item by its bytes with listed(), pass its
// URL to the command, wait for the callback and then read the folders with the POSIX helpers
// above, so a byte lost in a conversion shows up as a different name.
class TestTransferNames : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    // Encoded paths without a trailing slash; names are joined to them with '/'.
    QByteArray src;
    QByteArray dst;

    // The listed item of that raw name.
    FileItemPtr listed(const QByteArray& name)
    {
        // Reads the folder afresh on each call and compares whole paths as bytes. The display name
        // would not do, since different bytes can show as the same replacement character. Null
        // when nothing matches.
        for (const FileItemPtr& item : FolderListing::read(src, true).items)
            if (item->nativePath() == src + '/' + name)
                return item;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        QDir(Trash::homeTrash()).removeRecursively();
        tmp = std::make_unique<QTemporaryDir>();
        const QByteArray root = QFile::encodeName(tmp->path());
        src = root + "/src";
        dst = root + "/dst";
        QVERIFY(QDir().mkpath(QFile::decodeName(src)) && QDir().mkpath(QFile::decodeName(dst)));
        QVERIFY(writeFile(src + '/' + latin1File, "coffee"));
        QVERIFY(::mkdir((src + '/' + badFolder).constData(), 0755) == 0);
        QVERIFY(writeFile(src + '/' + badFolder + '/' + latin1File, "inner"));
    }

    // QTemporaryDir cannot remove names it cannot encode.
    void cleanup()
    {
        QByteArray failed;
        FileCopy::removeTree(QFile::encodeName(tmp->path()), &failed);
        // The trash row leaves the same undecodable names in the home trash, so that folder is
        // removed in the same way.
        FileCopy::removeTree(QFile::encodeName(Trash::homeTrash()), &failed);
    }

    // The listing reads such entries fully; the name shows with replacement characters.
    void listedWithTheirAttributes()
    {
        const FileItemPtr file = listed(latin1File);
        const FileItemPtr folder = listed(badFolder);
        QVERIFY(file && folder);
        QCOMPARE(file->name, u"caf\uFFFD.txt"_qs);
        QCOMPARE(file->size, 6);
        QVERIFY(file->modified.isValid());
        // The file is created with 0644, so this expects a umask that leaves those bits alone,
        // such as 022.
        QCOMPARE(file->permissions, u"-rw-r--r--"_qs);
        QVERIFY(folder->isFolderLike);
        QCOMPARE(folder->text(ColumnID::size), u"--"_qs);
        // The URL has to carry the byte 0xFF there and back; a path rebuilt from the displayed
        // name would point to nothing.
        QCOMPARE(NativePath::fromUrl(folder->url()), src + '/' + badFolder);
        // A folder listed through its item's URL lists its own entries.
        const FolderListing inside = FolderListing::read(NativePath::fromUrl(folder->url()), true);
        QVERIFY(!inside.error);
        QCOMPARE(inside.items.size(), 1);
        QCOMPARE(inside.items.first()->size, 5);
    }

    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("copy") << u"copy"_qs;
        QTest::newRow("move") << u"move"_qs;
        QTest::newRow("copy beside itself") << u"copyHere"_qs;
        QTest::newRow("keep both") << u"keepBoth"_qs;
        QTest::newRow("trash") << u"trash"_qs;
    }

    void commands()
    {
        QFETCH(QString, command);
        ScriptedPrompt prompt;
        // The URLs come from the listing and are not built here, so each row covers the whole way
        // from directory entry to finished command.
        QList<QUrl> urls{listed(latin1File)->url(), listed(badFolder)->url()};
        std::optional<QList<Error>> errors;
        const auto done = [&](const QList<Error>& e) { errors = e; };
        const auto progress = [](std::optional<double>, const QString&) {};
        if (command == u"trash") {
            FileOperations::trash(urls, nullptr, progress, done);
        } else if (command == u"copyHere") {
            // The items go into the folder they already lie in, so both need a new name, and no
            // answer is scripted for that.
            FileOperations::transfer(urls, NativePath::toUrl(src), TransferOperation::copy, nullptr, progress,
                                     done);
        } else {
            if (command == u"keepBoth") {
                // Only the file meets an older one in dst. The folder arrives without a clash, so
                // one answer is enough.
                QVERIFY(writeFile(dst + '/' + latin1File, "old"));
                prompt.conflictAnswers = {{ConflictChoice::keepBoth, false}};
            }
            FileOperations::transfer(urls, NativePath::toUrl(dst),
                                     command == u"move" ? TransferOperation::move : TransferOperation::copy,
                                     nullptr, progress, done);
        }
        QVERIFY(QTest::qWaitFor([&] { return errors.has_value(); }, 20000));
        // The condition keeps first() away from an empty list, as the description may be evaluated
        // even when the check passes.
        QVERIFY2(errors->isEmpty(), errors->isEmpty() ? "" : qPrintable(errors->first().message));

        // The number goes before a file's extension but at the end of a folder's name, and the odd
        // byte in front of it has to survive.
        const QByteArray latin1Copy("caf\xe9 2.txt");
        const QByteArray folderCopy("dir\xff 2");
        if (command == u"trash") {
            QCOMPARE(names(src), QList<QByteArray>{});
            const QByteArray files = QFile::encodeName(Trash::homeTrash()) + "/files";
            QCOMPARE(names(files), (QList<QByteArray>{latin1File, badFolder}));
            QCOMPARE(readFile(files + '/' + badFolder + '/' + latin1File), QByteArray("inner"));
            const QByteArray record =
                readFile(QFile::encodeName(Trash::homeTrash()) + "/info/" + latin1File + ".trashinfo");
            // The record holds the path percent-encoded, byte by byte: 0xE9 becomes %E9. Had the
            // name passed through a replacement character, %EF%BF%BD would stand there instead.
            QVERIFY2(record.contains("/caf%E9.txt\n"), record.constData());
        } else if (command == u"copyHere") {
            QCOMPARE(names(src), (QList<QByteArray>{latin1Copy, latin1File, badFolder, folderCopy}));
            QCOMPARE(readFile(src + '/' + latin1Copy), QByteArray("coffee"));
            QCOMPARE(readFile(src + '/' + folderCopy + '/' + latin1File), QByteArray("inner"));
        } else if (command == u"keepBoth") {
            QCOMPARE(names(dst), (QList<QByteArray>{latin1Copy, latin1File, badFolder}));
            QCOMPARE(readFile(dst + '/' + latin1File), QByteArray("old"));
            QCOMPARE(readFile(dst + '/' + latin1Copy), QByteArray("coffee"));
        } else {
            QCOMPARE(names(dst), (QList<QByteArray>{latin1File, badFolder}));
            QCOMPARE(readFile(dst + '/' + latin1File), QByteArray("coffee"));
            QCOMPARE(readFile(dst + '/' + badFolder + '/' + latin1File), QByteArray("inner"));
            // Copy and move share the checks on dst and differ only here: a move leaves src empty,
            // a copy leaves both items in place.
            QCOMPARE(names(src),
                     (command == u"move" ? QList<QByteArray>{} : QList<QByteArray>{latin1File, badFolder}));
        }
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included after it.
TANDRO_TEST_MAIN(TestTransferNames)
#include "tst_transfer_names.moc"
