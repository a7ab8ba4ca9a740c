// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TempFolder.h"
#include "support/TestMain.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks where TempFolder puts its private folder and when it refuses to use one, by pointing
// XDG_RUNTIME_DIR and TMPDIR at fresh directories before each case. A case then plants an entry,
// changes an owner or sets the umask, calls TempFolder, and compares the path, the error and the
// mode bits read back from disk. The environment and the umask belong to the whole process, so
// init resets the first and the cases restore the second themselves.
int modeOf(const QString& path)
{
    struct stat st;
    // Looks at the entry itself without following a symbolic link, so a link cannot pass with the
    // mode of its target. The -1 for a failed call equals no real mode.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask keeps the set-id and sticky bits too, so a comparison with 0700 also fails if one
    // of those is set.
    return int(st.st_mode & 07777);
}

} // namespace

class TestTempFolder : public QObject
{
    Q_OBJECT

    QString runtime;
    // Lives as long as the test object; each case works in its own numbered folder inside it.
    QTemporaryDir scratch;

    // Points the runtime and temporary folders at fresh places for one case.
    void useFolders(const QString& runtimeDir, const QString& tmpDir)
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
        qputenv("TMPDIR", QFile::encodeName(tmpDir));
    }

private Q_SLOTS:
    void init()
    {
        // Also runs before each data row, so the four rows of refused get separate folders and
        // never meet an entry planted by an earlier row.
        static int n = 0;
        runtime = scratch.filePath(QStringLiteral("run%1").arg(++n));
        QVERIFY(QDir().mkpath(runtime));
        // The mode given by mkpath depends on the umask, so it is set explicitly.
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
        QVERIFY(QDir().mkpath(runtime + QStringLiteral("-tmp")));
        useFolders(runtime, runtime + QStringLiteral("-tmp"));
    }

    void createdPrivateInRuntimeFolder()
    {
        const mode_t old = ::umask(0); // a permissive umask must not widen the mode
        const auto result = TempFolder::subfolder(QStringLiteral("TandroRemote"));
        ::umask(old);
        QVERIFY2(result.ok(), qPrintable(result.error ? result.error->message : QString()));
        QCOMPARE(result.path, runtime + QStringLiteral("/tandro/TandroRemote"));
        QCOMPARE(modeOf(runtime + QStringLiteral("/tandro")), 0700);
        QCOMPARE(modeOf(result.path), 0700);
        // Used again: the same folder, still accepted.
        QCOMPARE(TempFolder::subfolder(QStringLiteral("TandroRemote")).path, result.path);
    }

    void restrictiveUmaskStillGivesPrivateMode()
    {
        // This mask strips the owner's write bit: a folder requested with 0700 would come out as
        // 0500. Reaching 0700 therefore takes more than the mode passed at creation.
        const mode_t old = ::umask(0277);
        // The mask is put back before the checks, because a failing check returns at once and
        // would leave it in force for later cases.
        const auto result = TempFolder::path();
        ::umask(old);
        QVERIFY(result.ok());
        QCOMPARE(modeOf(result.path), 0700);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("plant"); // what is found at the folder's place
        QTest::newRow("symbolic link to a private folder") << "link";
        QTest::newRow("folder readable by others") << "0755";
        QTest::newRow("folder with group access") << "0770";
        QTest::newRow("plain file") << "file";
    }
    void refused()
    {
        QFETCH(QString, plant);
        // The planted entry takes the place of the parent folder, not of the subfolder that is
        // asked for.
        const QString place = runtime + QStringLiteral("/tandro");
        if (plant == u"link") {
            const QString elsewhere = runtime + QStringLiteral("-elsewhere");
            QVERIFY(QDir().mkpath(elsewhere));
            // The target is private, so being a link is the only thing left to refuse.
            QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0);
            QVERIFY(QFile::link(elsewhere, place));
        } else if (plant == u"file") {
            QFile f(place);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(place));
            // The row's text is read as octal, so "0755" becomes the mode 0755, and chmod applies
            // it regardless of the umask.
            QVERIFY(::chmod(QFile::encodeName(place).constData(), mode_t(plant.toInt(nullptr, 8))) == 0);
        }
        const auto result = TempFolder::subfolder(QStringLiteral("TandroPreview"));
        QVERIFY(!result.ok());
        QVERIFY(result.path.isEmpty());
        QVERIFY(result.error->message.contains(place));
        // Nothing was created through the planted entry.
        QVERIFY(!QFileInfo::exists(place + QStringLiteral("/TandroPreview")));
    }

    void withoutRuntimeFolderUsesTemporaryFolder()
    {
        const QString tmp = runtime + QStringLiteral("-tmp");
        useFolders(QString(), tmp);
        auto result = TempFolder::path();
        QVERIFY(result.ok());
        // The user id in the name keeps users of one temporary folder apart; root gets tandro-0.
        QCOMPARE(result.path, tmp + QStringLiteral("/tandro-") + QString::number(::getuid()));
        QCOMPARE(modeOf(result.path), 0700);

        // A runtime folder that does not exist is passed over too.
        useFolders(runtime + QStringLiteral("-missing"), tmp);
        QCOMPARE(TempFolder::path().path, result.path);
    }

    void runtimeFolderOfAnotherUserIsPassedOver()
    {
        if (::getuid() != 0)
            QSKIP("Handing a folder to another user needs root (CI runs as root).");
        // The mode stays 0700 and root could still write here, so only the owner can be the reason
        // for passing the folder over.
        QVERIFY(::chown(QFile::encodeName(runtime).constData(), 65534, 65534) == 0);
        const auto result = TempFolder::path();
        QVERIFY(result.ok());
        QVERIFY(result.path.startsWith(runtime + QStringLiteral("-tmp/")));
    }

    void plantedFolderInSharedTemporaryFolderIsRefused()
    {
        if (::getuid() != 0)
            QSKIP("Planting a folder owned by another user needs root (CI runs as root).");
        const QString tmp = runtime + QStringLiteral("-tmp");
        useFolders(QString(), tmp);
        const QString place = tmp + QStringLiteral("/tandro-") + QString::number(::getuid());
        QVERIFY(QDir().mkpath(place));
        QVERIFY(::chmod(QFile::encodeName(place).constData(), 0700) == 0);
        // Mode and type are as required and only the owner is wrong. Unlike a foreign runtime
        // folder, this gives an error and no other place is tried.
        QVERIFY(::chown(QFile::encodeName(place).constData(), 65534, 65534) == 0);
        QVERIFY(!TempFolder::path().ok());
    }
};

TANDRO_TEST_MAIN(TestTempFolder)
#include "tst_tempfolder.moc"
