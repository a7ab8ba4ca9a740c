// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/FileOperations.h"
#include "platform/Trash.h"
#include "support/ScriptedPrompt.h"
#include "support/TreeFixture.h"
#include "support/TestMain.h"

#include <QRegularExpression>

namespace {

// Trashes real files and folders, then checks both halves of the result: the item under "files"
// and its ".trashinfo" record under "info". Most tests call Trash::moveToTrash directly, where an
// absent error means success, and the last one runs the asynchronous FileOperations::trash job and
// its alert. The home trash is shared by all tests, so it is emptied before each one and whole
// listings can be compared. A record that cannot be opened reads as an empty string, which makes
// the caller's comparison fail.
QString readRecord(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// "[Trash Info]", the escaped original path and the local deletion time.
void checkRecord(const QString& record, const QString& path)
{
    // The dot does not match a newline, so the captured path must stay on one line. The date is
    // checked by shape only, since its value depends on when the test runs.
    const QRegularExpression form(u"^\\[Trash Info\\]\\nPath=(.*)\\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\n$"_qs);
    const auto match = form.match(record);
    // A failed check here marks the test as failed but returns only from this helper, so the
    // caller carries on with its next line.
    QVERIFY2(match.hasMatch(), qPrintable(record));
    QCOMPARE(match.captured(1), path);
}

} // namespace

class TestTrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and before each row of a data-driven one, so
    // leftovers cannot change names such as "notes 2.txt".
    void init() { QDir(Trash::homeTrash()).removeRecursively(); }

    // Items on the home's volume go to the home trash; the record holds the escaped path,
    // so a name with "%" or spaces comes back right.
    void homeTrash()
    {
        QTemporaryDir root;
        // The name combines a non-ASCII letter, a space and a percent sign, three kinds of
        // character that the record has to escape.
        const QString name = u"Zpráva 100%.txt"_qs;
        QVERIFY(tree::make(root.path(), {name + u"=x"_qs, u"folder/inner=y"_qs}));
        QString trashed;
        QVERIFY(!Trash::moveToTrash(root.filePath(name), &trashed));
        QVERIFY(!Trash::moveToTrash(root.filePath(u"folder"_qs)));
        QCOMPARE(trashed, Trash::homeTrash() + u"/files/"_qs + name);
        QCOMPARE(tree::list(root.path()), QStringList{});
        QCOMPARE(tree::list(Trash::homeTrash() + u"/files"_qs),
                 (QStringList{u"Zpráva 100%.txt=x"_qs, u"folder/"_qs, u"folder/inner=y"_qs}));
        // The temporary folder may be reached through a link; the record is expected to hold the
        // resolved path, so the comparison starts from that.
        const QString canonical = QFileInfo(root.path()).canonicalFilePath();
        checkRecord(readRecord(Trash::homeTrash() + u"/info/"_qs + name + u".trashinfo"_qs),
                    QString::fromLatin1(QUrl::toPercentEncoding(canonical + u'/' + name, "/")));
        // The expected text is spelled out, apart from Qt's own encoder: "á" is the UTF-8 bytes C3
        // A1, the space becomes %20 and the percent sign %25.
        QVERIFY(readRecord(Trash::homeTrash() + u"/info/"_qs + name + u".trashinfo"_qs)
                    .contains(u"Zpr%C3%A1va%20100%25.txt"_qs));
    }

    // The same name trashed twice keeps both, each with its own record.
    void sameNameTwice()
    {
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"a/notes.txt=1"_qs, u"b/notes.txt=2"_qs}));
        QVERIFY(!Trash::moveToTrash(root.filePath(u"a/notes.txt"_qs)));
        QVERIFY(!Trash::moveToTrash(root.filePath(u"b/notes.txt"_qs)));
        // The second item gets its number before the extension. It is listed first because a space
        // sorts before a dot.
        QCOMPARE(tree::list(Trash::homeTrash() + u"/files"_qs), (QStringList{u"notes 2.txt=2"_qs, u"notes.txt=1"_qs}));
        // The record's file name follows the new name in the trash, while its Path keeps the
        // original name, which is what a restore needs.
        QVERIFY(readRecord(Trash::homeTrash() + u"/info/notes 2.txt.trashinfo"_qs).contains(u"/b/notes.txt\n"_qs));
        QVERIFY(readRecord(Trash::homeTrash() + u"/info/notes.txt.trashinfo"_qs).contains(u"/a/notes.txt\n"_qs));
    }

    // Moving the link must not touch what it points to: the target stays in the folder, and the
    // trash receives a link with the same text.
    void linkItselfIsTrashed()
    {
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"target=t"_qs, u"link->target"_qs}));
        QVERIFY(!Trash::moveToTrash(root.filePath(u"link"_qs)));
        QCOMPARE(tree::list(root.path()), QStringList{u"target=t"_qs});
        QCOMPARE(tree::list(Trash::homeTrash() + u"/files"_qs), QStringList{u"link->target"_qs});
    }

    // Items on another volume use that volume's own trash folder, with paths relative to
    // the volume; an administrator's ".Trash" counts only with its sticky bit; a trash
    // folder that is a link is never followed.
    void volumeTrash_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("expectedTrash"); // relative to the volume; empty: refused
        const QString uid = QString::number(::geteuid());
        // The empty "prepare" value matches none of the branches in the test, so the volume starts
        // without a trash folder.
        QTest::newRow("own trash made on first use") << QString() << u".Trash-"_qs + uid;
        QTest::newRow("shared trash with sticky bit") << u"sticky"_qs << u".Trash/"_qs + uid;
        // Without the sticky bit the shared folder is passed over and the user's own one is made
        // instead; this is not an error.
        QTest::newRow("shared trash without sticky bit") << u"plain"_qs << u".Trash-"_qs + uid;
        QTest::newRow("own trash is a link") << u"link"_qs << QString();
    }
    void volumeTrash()
    {
        QFETCH(QString, prepare);
        QFETCH(QString, expectedTrash);
        ScratchVolume volume("4m");
        REQUIRE_VOLUME(volume);
        QTemporaryDir elsewhere;
        const QByteArray top = QFile::encodeName(volume.path());
        if (prepare == u"sticky") {
            // mkdir's mode is cut by the umask, so chmod sets it again in full: 01000 is the
            // sticky bit and 0777 lets everyone write.
            QVERIFY(::mkdir(top + "/.Trash", 01777) == 0 && ::chmod(top + "/.Trash", 01777) == 0);
        } else if (prepare == u"plain") {
            QVERIFY(::mkdir(top + "/.Trash", 0777) == 0);
        } else if (prepare == u"link") {
            // The link leads to a real, writable folder. Following it would therefore succeed, and
            // the item would turn up in the "elsewhere" listing checked below.
            const QByteArray own = top + "/.Trash-" + QByteArray::number(::geteuid());
            QVERIFY(::symlink(QFile::encodeName(elsewhere.path()).constData(), own.constData()) == 0);
        }
        QVERIFY(tree::make(volume.path(), {u"work/plan b.txt=p"_qs}));

        const auto error = Trash::moveToTrash(volume.path() + u"/work/plan b.txt"_qs);
        if (expectedTrash.isEmpty()) {
            QVERIFY(error);
            QCOMPARE(error->message, u"„plan b.txt“ nelze přesunout do koše: tento svazek nemá koš"_qs);
            // A refused item must stay where it was, content included.
            QCOMPARE(tree::list(volume.path() + u"/work"_qs), QStringList{u"plan b.txt=p"_qs});
            QCOMPARE(tree::list(elsewhere.path()), QStringList{});
            return;
        }
        QVERIFY2(!error, error ? qPrintable(error->message) : "");
        const QString trash = volume.path() + u'/' + expectedTrash;
        QCOMPARE(tree::list(trash + u"/files"_qs), QStringList{u"plan b.txt=p"_qs});
        // The recorded path starts at the volume's top, so it has no leading slash and does not
        // contain the mount point.
        checkRecord(readRecord(trash + u"/info/plan b.txt.trashinfo"_qs), u"work/plan%20b.txt"_qs);
        struct stat st;
        // lstat looks at the trash folder itself, so a link in its place would not pass with its
        // target's mode.
        QVERIFY(::lstat(QFile::encodeName(trash).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        // Nothing may have been put into the home trash as a fallback.
        QCOMPARE(tree::list(Trash::homeTrash()), QStringList{});
    }

    // The Trash command: five items, two of which fail; one alert shows the first failure
    // and the count of the others.
    void trashJobWithFailures()
    {
        QTemporaryDir root;
        // Files 2 and 4 are left out, so the five addresses made below include two that cannot be
        // trashed.
        QVERIFY(tree::make(root.path(), {u"1=a"_qs, u"3=c"_qs, u"5=e"_qs}));
        QList<QUrl> urls;
        for (int i = 1; i <= 5; ++i)
            urls.append(QUrl::fromLocalFile(root.filePath(QString::number(i))));
        QStringList texts;
        bool done = false;
        QList<Error> errors;
        QObject window;
        FileOperations::trash(
            urls, &window, [&](std::optional<double>, const QString& t) { texts.append(t); },
            [&](const QList<Error>& e) {
                errors = e;
                done = true;
            });
        // This is checked before the event loop runs again, so the one text must have been
        // reported during the call to trash() itself.
        QCOMPARE(texts, QStringList{u"Připravuji…"_qs});
        QTRY_VERIFY(done);
        QCOMPARE(tree::list(root.path()), QStringList{});
        QCOMPARE(tree::list(Trash::homeTrash() + u"/files"_qs), (QStringList{u"1=a"_qs, u"3=c"_qs, u"5=e"_qs}));
        QCOMPARE(errors.size(), 2);
        // The errors come in the order of the addresses: 2 first, then 4.
        QVERIFY2(errors[0].message.startsWith(u"„2“ nelze přesunout do koše: "_qs), qPrintable(errors[0].message));
        QVERIFY(errors[1].message.startsWith(u"„4“"_qs));

        // The prompt has to exist before showErrors is called, so that it can record the alert.
        ScriptedPrompt prompt;
        FileOperations::showErrors(errors, &window);
        QCOMPARE(prompt.alerts.size(), 1);
        QCOMPARE(prompt.alerts[0].title, errors[0].message);
        // Two errors minus the one in the title leaves 1 for the count.
        QCOMPARE(prompt.alerts[0].text, u"\n\n(a další chyby: 1)"_qs);
    }
};

TANDRO_TEST_MAIN(TestTrash)
#include "tst_trash.moc"
