// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs on real files: a cancelled copy or move (also across volumes) leaves no partial item
// and loses no source, keeps what was complete; pause holds the copy where it is; the queue
// keeps its order and lets one device's jobs run one after another.
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "platform/NativePath.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/TreeFixture.h"

#include <QDirIterator>
#include <QElapsedTimer>

#include <thread>

namespace {

constexpr qint64 bigSize = qint64(96) << 20;

bool writeBig(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, 'x');
    for (qint64 i = 0; i < bigSize / block.size(); ++i) {
        block[0] = char(i);
        if (f.write(block) != block.size())
            return false;
    }
    return true;
}

qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

/// Hidden partial or staged items anywhere below `root`.
QStringList leftovers(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(u".tandro-"_qs))
            found.append(it.filePath());
    }
    return found;
}

struct Run
{
    Job* job = nullptr;
    bool done = false;
    QList<Error> errors;
};

std::shared_ptr<Run> start(const QStringList& sources, const QString& destination, TransferOperation operation)
{
    auto run = std::make_shared<Run>();
    QList<QUrl> urls;
    for (const QString& s : sources)
        urls.append(QUrl::fromLocalFile(s));
    run->job = FileOperations::transfer(urls, QUrl::fromLocalFile(destination), operation, nullptr, nullptr,
                                        [run](const QList<Error>& errors) {
                                            run->errors = errors;
                                            run->done = true;
                                        });
    return run;
}

/// Pauses the job as soon as its worker writes a file whose path contains `part` (without
/// letting the event loop run, so the worker is caught inside that file).
bool pauseInside(Job* job, const QString& part)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        const auto current = job->tracker()->snapshot().currentFile;
        if (current && current->contains(part)) {
            job->pause();
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

/// A job of the queue's own tests: it runs until the test ends it.
Job* heldJob(const QString& title, const QStringList& places)
{
    return new Job(title, FileOperations::ProgressUnit::items, places, [](Job&) {});
}

} // namespace

class TestJobs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { JobQueue::shared().setRunAtOnceForTests(std::nullopt); }

    // Each row: what is transferred, how, and where it is when the job is cancelled.
    void cancelKeepsEverythingWhole_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("crossVolume");
        QTest::addColumn<QString>("shape");
        // A move within one volume renames and writes nothing: nothing to catch.
        for (const bool move : {false, true})
            for (const QString& shape : {u"file"_qs, u"files"_qs, u"folder"_qs})
                QTest::addRow("%s %s", move ? "move across volumes" : "copy", qPrintable(shape))
                    << move << move << shape;
        QTest::addRow("copy replacing") << false << false << u"replace"_qs;
    }

    void cancelKeepsEverythingWhole()
    {
        QFETCH(bool, move);
        QFETCH(bool, crossVolume);
        QFETCH(QString, shape);
        ScratchVolume volume("400m");
        if (crossVolume)
            REQUIRE_VOLUME(volume);
        QTemporaryDir root;
        const QString from = (crossVolume ? volume.path() : root.path()) + u"/from"_qs;
        const QString to = root.path() + u"/to"_qs;
        QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
        QStringList sources;
        ScriptedPrompt prompt;
        if (shape == u"file" || shape == u"replace") {
            QVERIFY(writeBig(from + u"/big"_qs));
            sources = {from + u"/big"_qs};
            if (shape == u"replace") {
                QVERIFY(tree::make(to, {u"big=old"_qs}));
                prompt.conflictAnswers = {{ConflictChoice::replace, false}};
            }
        } else if (shape == u"files") {
            QVERIFY(tree::make(from, {u"one=1"_qs, u"three=3"_qs}));
            QVERIFY(writeBig(from + u"/big"_qs));
            sources = {from + u"/one"_qs, from + u"/big"_qs, from + u"/three"_qs};
        } else {
            QVERIFY(tree::make(from, {u"tree/a=a"_qs, u"tree/sub/c=c"_qs}));
            QVERIFY(writeBig(from + u"/tree/big"_qs));
            sources = {from + u"/tree"_qs};
        }

        const auto run = start(sources, to, move ? TransferOperation::move : TransferOperation::copy);
        QVERIFY(run->job);
        QVERIFY(pauseInside(run->job, shape == u"replace" ? u".tandro-part-"_qs : u"/big"_qs));
        // Caught inside the large file: part of it is written, not all.
        QTRY_COMPARE(run->job->state(), Job::State::paused);
        QElapsedTimer clock;
        clock.start();
        run->job->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(run->done, 5000);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(run->errors.isEmpty(), qPrintable(run->errors.value(0).message));

        QCOMPARE(leftovers(to), QStringList());
        // Every source whose copy did not complete is still there, whole.
        if (shape == u"folder") {
            QCOMPARE(tree::list(to), QStringList());
            QCOMPARE(sizeOf(from + u"/tree/big"_qs), bigSize);
            QCOMPARE(sizeOf(from + u"/tree/sub/c"_qs), 1);
        } else {
            QCOMPARE(sizeOf(from + u"/big"_qs), bigSize);
        }
        if (shape == u"file")
            QCOMPARE(tree::list(to), QStringList());
        if (shape == u"replace")
            QCOMPARE(tree::list(to), QStringList{u"big=old"_qs});
        if (shape == u"files") {
            // The item finished before the cancel stays complete; a move took it along.
            QCOMPARE(tree::list(to), QStringList{u"one=1"_qs});
            QCOMPARE(QFileInfo::exists(from + u"/one"_qs), !move);
            QCOMPARE(sizeOf(from + u"/three"_qs), 1);
        }
    }

    // A cancelled Trash job stops between items: what went is in the Trash with its record,
    // the rest is where it was, nothing lost on the way.
    void cancelledTrashStopsBetweenItems()
    {
        QTemporaryDir root;
        const int count = 2000;
        QList<QByteArray> paths;
        for (int i = 0; i < count; ++i) {
            const QString path = root.filePath(u"f%1"_qs.arg(i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            paths.append(QFile::encodeName(path));
        }
        bool done = false;
        QList<Error> errors;
        Job* job = FileOperations::trash(paths, nullptr, nullptr, [&](const QList<Error>& e) {
            errors = e;
            done = true;
        });
        QVERIFY(job);
        // Caught after the first items went, without letting the event loop run meanwhile.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && job->tracker()->snapshot().done == 0)
            std::this_thread::yield();
        job->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(errors.isEmpty());
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + u"/Trash"_qs;
        const int left = int(QDir(root.path()).entryList(QDir::Files).size());
        const QStringList trashed = QDir(trash + u"/files"_qs).entryList(QDir::Files).filter(u"f"_qs);
        QVERIFY2(left > 0 && left < count, qPrintable(QString::number(left)));
        QCOMPARE(left + trashed.size(), count);
        for (const QString& name : trashed)
            QVERIFY2(QFile::exists(trash + u"/info/"_qs + name + u".trashinfo"_qs), qPrintable(name));
        QDir(trash).removeRecursively();
    }

    void pauseHoldsAndResumeGoesOn()
    {
        QTemporaryDir root;
        QVERIFY(writeBig(root.filePath(u"from/big"_qs)));
        QVERIFY(QDir().mkpath(root.filePath(u"to"_qs)));
        const auto run = start({root.filePath(u"from/big"_qs)}, root.filePath(u"to"_qs), TransferOperation::copy);
        QVERIFY(pauseInside(run->job, u"/big"_qs));
        QTest::qWait(150);
        const qint64 held = sizeOf(root.filePath(u"to/big"_qs));
        QVERIFY2(held < bigSize, qPrintable(QString::number(held)));
        QTest::qWait(300);
        QCOMPARE(sizeOf(root.filePath(u"to/big"_qs)), held);
        QCOMPARE(run->job->state(), Job::State::paused);
        QVERIFY(!run->done);
        run->job->resume();
        QCOMPARE(run->job->state(), Job::State::running);
        QTRY_VERIFY_WITH_TIMEOUT(run->done, 20000);
        QVERIFY(run->errors.isEmpty());
        QCOMPARE(sizeOf(root.filePath(u"to/big"_qs)), bigSize);
        QCOMPARE(leftovers(root.path()), QStringList());
    }

    void queueRunsOneDeviceAtATime()
    {
        JobQueue& queue = JobQueue::shared();
        queue.setRunAtOnceForTests(false);
        QPointer<Job> a = heldJob(u"a"_qs, {u"dev:1"_qs});
        QPointer<Job> b = heldJob(u"b"_qs, {u"dev:1"_qs});
        QPointer<Job> c = heldJob(u"c"_qs, {u"dev:1"_qs, u"server:x"_qs});
        QPointer<Job> other = heldJob(u"other"_qs, {u"dev:2"_qs});
        queue.add(a);
        queue.add(b);
        queue.add(c);
        queue.add(other);
        QCOMPARE(a->state(), Job::State::running);
        QCOMPARE(b->state(), Job::State::queued);
        QCOMPARE(c->state(), Job::State::queued);
        // Another device does not wait.
        QCOMPARE(other->state(), Job::State::running);
        QCOMPARE(queue.runningCount(), 2);

        // A paused running job still holds its device.
        a->pause();
        QCOMPARE(b->state(), Job::State::queued);
        queue.moveUp(c);
        QCOMPARE(queue.jobs(), (QList<Job*>{a, c, b, other}));
        queue.moveUp(c); // never ahead of a job that started
        QCOMPARE(queue.jobs(), (QList<Job*>{a, c, b, other}));

        a->complete({});
        QTRY_COMPARE(c->state(), Job::State::running);
        QCOMPARE(b->state(), Job::State::queued);
        // Cancelling a waiting job ends it at once, with one completion.
        int finished = 0;
        connect(b, &Job::finished, this, [&] { ++finished; });
        b->cancel();
        QCOMPARE(b->state(), Job::State::cancelled);
        QCOMPARE(finished, 1);
        c->complete({});
        other->complete({});
        QTRY_COMPARE(queue.activeCount(), 0);
        QTRY_VERIFY(!a && !b && !c);
    }

    void queuedPausedWaitsAndRunAtOnce()
    {
        JobQueue& queue = JobQueue::shared();
        queue.setRunAtOnceForTests(true);
        QPointer<Job> a = heldJob(u"a"_qs, {u"dev:1"_qs});
        QPointer<Job> b = heldJob(u"b"_qs, {u"dev:1"_qs});
        QPointer<Job> held = heldJob(u"held"_qs, {u"dev:3"_qs});
        queue.add(a);
        queue.add(b);
        queue.add(held, true);
        // At once: one device, both running.
        QCOMPARE(a->state(), Job::State::running);
        QCOMPARE(b->state(), Job::State::running);
        // Added paused: nothing starts until the user resumes it.
        QCOMPARE(held->state(), Job::State::paused);
        QVERIFY(!held->hasStarted());
        held->resume();
        QCOMPARE(held->state(), Job::State::running);
        // Cancel of a started job waits for its work to end; then exactly one completion.
        int finished = 0;
        connect(a, &Job::finished, this, [&] { ++finished; });
        a->cancel();
        QVERIFY(a->isActive());
        a->complete({});
        a->complete({});
        QCOMPARE(finished, 1);
        QCOMPARE(a->state(), Job::State::cancelled);
        b->complete({});
        held->complete({});
        QTRY_COMPARE(queue.activeCount(), 0);
    }
};

TANDRO_TEST_MAIN(TestJobs)
#include "tst_jobs.moc"
