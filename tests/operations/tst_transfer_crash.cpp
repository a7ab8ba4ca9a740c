// SPDX-License-Identifier: GPL-3.0-or-later
// A Replace killed with SIGKILL at each of its steps, on one volume and onto another, for
// copies and moves: after the next start's recovery, the old item is at its name or in the
// Trash and the new one whole at its name (or still at its source, for a move), nothing
// hidden is left and the Trash holds no record without its item.
#include "operations/Leftovers.h"
#include "platform/Trash.h"
#include "support/TestMain.h"
#include "support/TreeFixture.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString probe()
{
    return QCoreApplication::applicationDirPath() + u"/tandro_crash_probe"_qs;
}

struct Run
{
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString output;
};

Run runProbe(const QStringList& arguments, const QString& crashAt)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!crashAt.isEmpty())
        environment.insert(u"TANDRO_CRASH_AT"_qs, crashAt);
    process.setProcessEnvironment(environment);
    process.start(probe(), arguments);
    if (!process.waitForFinished(60000))
        qFatal("the probe did not finish");
    return Run{process.exitStatus(),
               QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The contents of a tree in one text: a file's bytes, or a folder's entries with theirs.
QString contents(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return u"<missing>"_qs;
    if (!info.isDir())
        return QString::fromUtf8(read(path));
    return tree::list(path).join(u',');
}

// Every item of a trash folder and whether each record has its item (and each item its record).
QStringList trashContents(const QString& trash, bool* consistent)
{
    QStringList items;
    const QStringList files =
        QDir(trash + u"/files"_qs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList records = QDir(trash + u"/info"_qs).entryList(QDir::Files | QDir::Hidden);
    for (const QString& record : records)
        if (!files.contains(record.chopped(10)))
            *consistent = false;
    for (const QString& file : files) {
        if (!records.contains(file + u".trashinfo"_qs))
            *consistent = false;
        items.append(contents(trash + u"/files/"_qs + file));
    }
    return items;
}

QStringList hiddenLeftovers(const QString& folder)
{
    return QDir(folder).entryList({u".tandro-*"_qs}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

class TestTransferCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFileInfo::exists(probe()), qPrintable(probe())); }
    void init() { QDir(Trash::homeTrash()).removeRecursively(); }

    void killedReplaceLosesNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("otherVolume");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<bool>("restored"); // the recovery puts the new item at its name
        const QStringList copySteps{u"copying"_qs,        u"copied"_qs,  u"complete"_qs,
                                    u"trash-recorded"_qs, u"trashed"_qs, u"placed"_qs};
        for (const QString& operation : {u"copy"_qs, u"move"_qs}) {
            for (const bool otherVolume : {false, true}) {
                const bool rename = operation == u"move" && !otherVolume;
                for (const bool folder : {false, true}) {
                    for (const QString& step : copySteps) {
                        // A move within one volume copies nothing: it renames its source.
                        const bool reached = !rename || step == u"trash-recorded" || step == u"trashed";
                        const QString name = u"%1, %2, %3, killed at %4"_qs.arg(
                            operation, otherVolume ? u"other volume"_qs : u"one volume"_qs,
                            folder ? u"folder"_qs : u"file"_qs, step);
                        QTest::newRow(qPrintable(name)) << operation << otherVolume << folder << step
                                                        << reached << (!rename && step == u"trashed");
                    }
                }
            }
        }
        QTest::newRow("copy, not killed") << u"copy"_qs << true << false << QString() << false << false;
    }

    void killedReplaceLosesNothing()
    {
        QFETCH(QString, operation);
        QFETCH(bool, otherVolume);
        QFETCH(bool, folder);
        QFETCH(QString, step);
        QFETCH(bool, reached);
        QFETCH(bool, restored);
        std::optional<ScratchVolume> volume;
        if (otherVolume) {
            volume.emplace("16m");
            REQUIRE_VOLUME(*volume);
        }
        QTemporaryDir root;
        const QString destination = (otherVolume ? volume->path() : root.path()) + u"/dest"_qs;
        const QString sources = root.filePath(u"src"_qs);
        const QStringList oldItem =
            folder ? QStringList{u"docs/"_qs, u"docs/a=old"_qs, u"docs/o=O"_qs} : QStringList{u"docs=old"_qs};
        const QStringList newItem = folder ? QStringList{u"docs/"_qs, u"docs/a=new"_qs, u"docs/sub/n=N"_qs}
                                           : QStringList{u"docs=new"_qs};
        QVERIFY(QDir().mkpath(destination) && tree::make(destination, oldItem));
        QVERIFY(QDir().mkpath(sources) && tree::make(sources, newItem));
        const QString target = destination + u"/docs"_qs;
        const QString source = sources + u"/docs"_qs;
        const QString oldText = contents(target);
        const QString newText = contents(source);

        const Run transfer = runProbe({operation, destination, source}, step);
        QCOMPARE(transfer.status == QProcess::CrashExit, reached);
        const Run recovery = runProbe({u"recover"_qs}, QString());
        QCOMPARE(recovery.status, QProcess::NormalExit);
        QCOMPARE(recovery.output.contains(u"restored "_qs + target), restored);

        QCOMPARE(hiddenLeftovers(destination), QStringList());
        QCOMPARE(hiddenLeftovers(sources), QStringList());
        bool consistent = true;
        QStringList trashed = trashContents(Trash::homeTrash(), &consistent);
        if (otherVolume)
            trashed +=
                trashContents(volume->path() + u"/.Trash-"_qs + QString::number(::geteuid()), &consistent);
        QVERIFY2(consistent, "a Trash record without its item, or an item without its record");

        // The name holds a whole item, the old or the new one; only a move within one volume,
        // which keeps its source in place until the old item is in the Trash, may leave it
        // empty for that moment.
        const QString atName = contents(target);
        const bool rename = operation == u"move" && !otherVolume;
        QVERIFY2(atName == oldText || atName == newText || (rename && atName == u"<missing>"),
                 qPrintable(atName));
        // Neither is lost: the old one at its name or in the Trash, the new one at its name
        // or (a move not done) at its source.
        QVERIFY(atName == oldText || trashed.contains(oldText));
        QVERIFY(atName == newText || contents(source) == newText);
        if (operation == u"copy")
            QCOMPARE(contents(source), newText);
        // The Trash holds nothing else.
        for (const QString& item : trashed)
            QCOMPARE(item, oldText);
    }

    // Leftovers of a process that still runs are its live work: never touched. Those of an
    // ended one are set right, at the next start (through the folders it noted) and by a
    // transfer into their folder, each reported once.
    void onlyLeftoversOfEndedProcessesAreTouched_data()
    {
        QTest::addColumn<bool>("atStart"); // else a transfer into the folder finds them
        QTest::newRow("at start") << true;
        QTest::newRow("before a transfer into the folder") << false;
    }

    void onlyLeftoversOfEndedProcessesAreTouched()
    {
        QFETCH(bool, atStart);
        QProcess running;
        running.start(u"sleep"_qs, {u"60"_qs});
        QVERIFY(running.waitForStarted());
        QProcess ended;
        ended.start(u"sleep"_qs, {u"0"_qs});
        QVERIFY(ended.waitForStarted());
        const QString gone = QString::number(ended.processId());
        QVERIFY(ended.waitForFinished());
        const QString live = QString::number(running.processId());
        const QString id = u"-00000000000000ab"_qs;

        QTemporaryDir root;
        const QString folder = root.filePath(u"dest"_qs);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(tree::make(folder, {u".tandro-part-"_qs + live + id + u"=writing"_qs,
                                    u".tandro-replace-"_qs + live + id + u"-live.txt=waiting"_qs,
                                    u".tandro-part-"_qs + gone + id + u"/half=h"_qs,
                                    u".tandro-replace-"_qs + gone + id + u"-report.txt=complete"_qs,
                                    u".tandro-replace-"_qs + gone + id + u"-kept.txt=unneeded"_qs,
                                    u"kept.txt=old"_qs, u".tandro-other=not ours"_qs}));
        if (atStart) {
            // The ended process noted the folder, as every process writing hidden items does.
            const QString registry =
                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Tandro/staging"_qs;
            QVERIFY(QDir().mkpath(registry));
            QFile note(registry + u'/' + gone + u"-1"_qs);
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write(QFile::encodeName(folder) + '\n');
        }

        const QStringList expected{u".tandro-other=not ours"_qs,
                                   u".tandro-part-"_qs + live + id + u"=writing"_qs,
                                   u".tandro-replace-"_qs + live + id + u"-live.txt=waiting"_qs,
                                   u"kept.txt=old"_qs, u"report.txt=complete"_qs};
        Run run;
        if (atStart) {
            run = runProbe({u"recover"_qs}, QString());
            QVERIFY2(run.output.contains(u"restored "_qs + folder + u"/report.txt"_qs),
                     qPrintable(run.output));
            QVERIFY2(run.output.contains(u"removed 2"_qs), qPrintable(run.output));
        } else {
            QVERIFY(tree::make(root.path(), {u"new.txt=new"_qs}));
            run = runProbe({u"copy"_qs, folder, root.filePath(u"new.txt"_qs)}, QString());
            QVERIFY2(run.output.contains(u"report.txt"_qs), qPrintable(run.output));
        }
        QStringList after = tree::list(folder);
        after.removeAll(u"new.txt=new"_qs);
        QCOMPARE(after, expected);
        running.kill();
        running.waitForFinished();
    }
};

TANDRO_TEST_MAIN(TestTransferCrash)
#include "tst_transfer_crash.moc"
