// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/ConflictPlanner.h"
#include "operations/FileOperations.h"
#include "platform/BackgroundPool.h"
#include "platform/Trash.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/TreeFixture.h"

#include <QThreadPool>

#include <utime.h>

namespace {

// Sets the access time along with the modification time. utimbuf counts whole seconds, so
// fractions are lost.
void setModified(const QString& path, const QDateTime& time)
{
    const utimbuf times{time.toSecsSinceEpoch(), time.toSecsSinceEpoch()};
    ::utime(QFile::encodeName(path).constData(), &times);
}

} // namespace

// Needed for the "operation" column. It must be at global scope, hence the break between the two
// anonymous namespaces.
Q_DECLARE_METATYPE(TransferOperation)

namespace {

// Turns a word of the data table into a scripted answer. A star at the end means "for all":
// "keepBoth*" gives keepBoth with true, "skip" gives skip with false.
Prompt::ConflictAnswer answerFor(QString word)
{
    const bool all = word.endsWith(u'*');
    if (all)
        word.chop(1);
    // The position in this list is cast to ConflictChoice, so the order must match that of the
    // enum. A misspelt word gives -1, which is none of the four.
    const QStringList words{u"replace"_qs, u"keepBoth"_qs, u"skip"_qs, u"cancel"_qs};
    return Prompt::ConflictAnswer{ConflictChoice(words.indexOf(word)), all};
}

} // namespace

// Runs real transfers on small trees in temporary folders and compares listings of source,
// destination and trash afterwards. A ScriptedPrompt takes the place of the user: it hands out
// prepared answers and records the questions, so a test can also check how often, and with what
// words, the user was asked.
class TestTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and each data row. An empty trash lets trashAfter list
    // just what the row itself threw away.
    void init() { QDir(Trash::homeTrash()).removeRecursively(); }

    // (sources, destination content, answers) → (destination content, errors). Items named
    // "dst:…" lie in the destination folder itself.
    void transfer_data()
    {
        QTest::addColumn<TransferOperation>("operation");
        // Trees are written as lists: "a.txt=A" is a file with its contents, "f/" a folder,
        // "rel->t.txt" a link with its target. The "After" columns must be in the order in which
        // tree::list gives the entries.
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("destination");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("destinationAfter");
        QTest::addColumn<QStringList>("sourceAfter");
        QTest::addColumn<QStringList>("trashAfter");
        // Counts the questions put to the user, not the conflicts: one answer for all covers many
        // conflicts.
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("errors");
        // False when the completion already comes during the call to transfer(), because nothing
        // is left to do.
        QTest::addColumn<bool>("runs");
        const auto copy = TransferOperation::copy;
        const auto move = TransferOperation::move;
        using L = QStringList;
        // The contents "n" for new and "o" for old show in the result which of two items with the
        // same name survived.
        const L five{u"1.txt=n"_qs, u"2.txt=n"_qs, u"3.txt=n"_qs, u"4.txt=n"_qs, u"5.txt=n"_qs};
        const L fiveOld{u"1.txt=o"_qs, u"2.txt=o"_qs, u"3.txt=o"_qs, u"4.txt=o"_qs, u"5.txt=o"_qs};
        const L fiveNames{u"1.txt"_qs, u"2.txt"_qs, u"3.txt"_qs, u"4.txt"_qs, u"5.txt"_qs};

        // The hidden file inside the folder must come along, and a copy leaves the source as it
        // was.
        QTest::newRow("copy a file and a folder")
            << copy << L{u"a.txt=A"_qs, u"f/"_qs, u"f/b.txt=B"_qs, u"f/.hidden=H"_qs} << L{}
            << L{u"a.txt"_qs, u"f"_qs} << L{}
            << L{u"a.txt=A"_qs, u"f/"_qs, u"f/.hidden=H"_qs, u"f/b.txt=B"_qs}
            << L{u"a.txt=A"_qs, u"f/"_qs, u"f/.hidden=H"_qs, u"f/b.txt=B"_qs} << L{} << 0 << 0 << true;
        // A copy beside its own original is no conflict and asks nothing. "a 2.txt" is taken, so
        // the copy becomes "a 3.txt".
        QTest::newRow("copy into its own folder takes the next free number")
            << copy << L{} << L{u"a.txt=A"_qs, u"a 2.txt=A2"_qs} << L{u"dst:a.txt"_qs} << L{}
            << L{u"a 2.txt=A2"_qs, u"a 3.txt=A"_qs, u"a.txt=A"_qs} << L{} << L{} << 0 << 0 << true;
        // Source and target are the same item here, so neither a question nor a job may come of
        // it.
        QTest::newRow("move into its own folder does nothing")
            << move << L{} << L{u"a.txt=A"_qs} << L{u"dst:a.txt"_qs} << L{} << L{u"a.txt=A"_qs} << L{} << L{}
            << 0 << 0 << false;
        // The first answer settles all five conflicts, hence one question. Each old file stays and
        // each new one gets the number 2.
        QTest::newRow("keep both for all remaining conflicts")
            << copy << five << fiveOld << fiveNames << L{u"keepBoth*"_qs}
            << L{u"1 2.txt=n"_qs, u"1.txt=o"_qs,   u"2 2.txt=n"_qs, u"2.txt=o"_qs,   u"3 2.txt=n"_qs,
                 u"3.txt=o"_qs,   u"4 2.txt=n"_qs, u"4.txt=o"_qs,   u"5 2.txt=n"_qs, u"5.txt=o"_qs}
            << five << L{} << 1 << 0 << true;
        // The first two answers, replace and keepBoth, must not have been carried out when the
        // third one cancels. So all questions come before the first change on disk.
        QTest::newRow("cancel at the third conflict changes nothing")
            << copy << five << fiveOld << fiveNames << L{u"replace"_qs, u"keepBoth"_qs, u"cancel"_qs}
            << fiveOld << five << L{} << 3 << 0 << false;
        // Nothing is left to move once all five are skipped, so no job starts and the sources stay
        // where they are.
        QTest::newRow("skipping every conflict runs nothing")
            << move << five << fiveOld << fiveNames << L{u"skip*"_qs} << fiveOld << five << L{} << 1 << 0
            << false;
        // Skipping affects only the item in question; "b" has no conflict and is copied unasked.
        QTest::newRow("skip one, copy the other")
            << copy << L{u"a=1"_qs, u"b=2"_qs} << L{u"a=old"_qs} << L{u"a"_qs, u"b"_qs} << L{u"skip"_qs}
            << L{u"a=old"_qs, u"b=2"_qs} << L{u"a=1"_qs, u"b=2"_qs} << L{} << 1 << 0 << true;
        // The replaced folder goes to the trash whole, with its contents, and is not deleted.
        QTest::newRow("replacing a folder with a file trashes the folder")
            << copy << L{u"x=new"_qs} << L{u"x/"_qs, u"x/old.txt=O"_qs} << L{u"x"_qs} << L{u"replace"_qs}
            << L{u"x=new"_qs} << L{u"x=new"_qs} << L{u"x/"_qs, u"x/old.txt=O"_qs} << 1 << 0 << true;
        // old.txt must not turn up beside new.txt: the old folder leaves as a unit before the new
        // one takes its name.
        QTest::newRow("replacing a sub-folder does not merge")
            << copy << L{u"f/"_qs, u"f/new.txt=N"_qs} << L{u"f/"_qs, u"f/old.txt=O"_qs} << L{u"f"_qs}
            << L{u"replace"_qs} << L{u"f/"_qs, u"f/new.txt=N"_qs} << L{u"f/"_qs, u"f/new.txt=N"_qs}
            << L{u"f/"_qs, u"f/old.txt=O"_qs} << 1 << 0 << true;
        QTest::newRow("replacing a file with a folder")
            << copy << L{u"x/"_qs, u"x/in=I"_qs} << L{u"x=old"_qs} << L{u"x"_qs} << L{u"replace"_qs}
            << L{u"x/"_qs, u"x/in=I"_qs} << L{u"x/"_qs, u"x/in=I"_qs} << L{u"x=old"_qs} << 1 << 0 << true;
        // Following the links would fail for "far", which leads nowhere, and would turn "rel" into
        // a file. The target text is kept even though t.txt is not copied and "rel" dangles at the
        // destination.
        QTest::newRow("links are copied as links")
            << copy << L{u"t.txt=T"_qs, u"rel->t.txt"_qs, u"far->../elsewhere/none"_qs} << L{}
            << L{u"rel"_qs, u"far"_qs} << L{} << L{u"far->../elsewhere/none"_qs, u"rel->t.txt"_qs}
            << L{u"far->../elsewhere/none"_qs, u"rel->t.txt"_qs, u"t.txt=T"_qs} << L{} << 0 << 0 << true;
        // Both folders lie under one temporary root. The source listing must be empty afterwards,
        // the folder itself included.
        QTest::newRow("move within the volume")
            << move << L{u"a.txt=A"_qs, u"f/"_qs, u"f/b=B"_qs} << L{} << L{u"a.txt"_qs, u"f"_qs} << L{}
            << L{u"a.txt=A"_qs, u"f/"_qs, u"f/b=B"_qs} << L{} << L{} << 0 << 0 << true;
        QTest::newRow("move replacing")
            << move << L{u"a=new"_qs} << L{u"a=old"_qs} << L{u"a"_qs} << L{u"replace"_qs} << L{u"a=new"_qs}
            << L{} << L{u"a=old"_qs} << 1 << 0 << true;
        // A test for existence that follows links would call this name free. The link itself takes
        // the name, so the file becomes "a 2" and the link stays.
        QTest::newRow("a dangling link at the destination is a conflict")
            << copy << L{u"a=A"_qs} << L{u"a->nowhere"_qs} << L{u"a"_qs} << L{u"keepBoth"_qs}
            << L{u"a 2=A"_qs, u"a->nowhere"_qs} << L{u"a=A"_qs} << L{} << 1 << 0 << true;
        // The target of dst/x/x is dst/x, the folder it lies in. Trashing that folder would take
        // the source along, so even after "replace" the job reports one error and leaves the tree
        // and the trash untouched.
        QTest::newRow("replacing the folder that holds the source is refused")
            << copy << L{} << L{u"x/"_qs, u"x/x=inner"_qs} << L{u"dst:x/x"_qs} << L{u"replace"_qs}
            << L{u"x/"_qs, u"x/x=inner"_qs} << L{} << L{} << 1 << 1 << true;
        // The missing item comes first in the list, so this also shows that its error does not
        // stop the items after it.
        QTest::newRow("a source gone before the job")
            << copy << L{u"a=A"_qs} << L{} << L{u"missing"_qs, u"a"_qs} << L{} << L{u"a=A"_qs} << L{u"a=A"_qs}
            << L{} << 0 << 1 << true;
    }

    void transfer()
    {
        QFETCH(TransferOperation, operation);
        QFETCH(QStringList, source);
        QFETCH(QStringList, destination);
        QFETCH(QStringList, items);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, destinationAfter);
        QFETCH(QStringList, sourceAfter);
        QFETCH(QStringList, trashAfter);
        QFETCH(int, questions);
        QFETCH(int, errors);
        QFETCH(bool, runs);

        QTemporaryDir root;
        const QString src = root.filePath(u"src"_qs);
        const QString dst = root.filePath(u"dst"_qs);
        // Made even when a row's list is empty, since both are listed at the end.
        QVERIFY(QDir().mkpath(src) && QDir().mkpath(dst));
        QVERIFY(tree::make(src, source));
        QVERIFY(tree::make(dst, destination));

        // It is not passed to transfer(), but questions reach it all the same, so it has to exist
        // before the call.
        ScriptedPrompt prompt;
        for (const QString& a : answers)
            prompt.conflictAnswers.append(answerFor(a));

        QList<QUrl> urls;
        // "dst:a.txt" becomes dst/a.txt by cutting off the four characters of the prefix; other
        // names lie in src. The paths are not checked here, because one row wants a missing
        // source.
        for (const QString& item : items)
            urls.append(
                QUrl::fromLocalFile(item.startsWith(u"dst:") ? dst + u'/' + item.mid(4) : src + u'/' + item));

        // Lives until the end of the function, so the completion can be delivered;
        // callbacksFollowTheContext() covers a context that dies early.
        QObject context;
        int completions = 0;
        int reports = 0;
        QList<Error> result;
        FileOperations::transfer(
            urls, QUrl::fromLocalFile(dst), operation, &context,
            [&](std::optional<double>, const QString&) { ++reports; },
            [&](const QList<Error>& e) {
                ++completions;
                result = e;
            });
        // Must be read before QTRY_COMPARE runs the event loop; after that a completion from the
        // job could no longer be told from one made during the call.
        const bool finishedAtOnce = completions == 1;
        QTRY_COMPARE(completions, 1);
        QCOMPARE(!finishedAtOnce, runs);
        // Without a job not even the first "Připravuji…" may be reported.
        if (!runs)
            QCOMPARE(reports, 0);

        QCOMPARE(prompt.questions.size(), questions);
        QCOMPARE(result.size(), errors);
        QCOMPARE(tree::list(dst), destinationAfter);
        QCOMPARE(tree::list(src), sourceAfter);
        // In the freedesktop.org layout "files" holds the trashed items themselves, and their
        // records lie in a folder beside it. init() has removed the trash, so an untouched one
        // must list as empty.
        QCOMPARE(tree::list(Trash::homeTrash() + u"/files"_qs), trashAfter);
        // Lets the job end fully and delivers what it has posted, so a second completion would be
        // counted below.
        BackgroundPool::instance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(completions, 1);
    }

    void conflictQuestion()
    {
        QTemporaryDir root;
        // One letter against 18 gives the two files different sizes, which the check of the text
        // relies on.
        QVERIFY(tree::make(root.path(), {u"src/Zpráva.pdf=1"_qs, u"dst/Zpráva.pdf=the older contents"_qs}));
        const QString incoming = root.filePath(u"src/Zpráva.pdf"_qs);
        const QString existing = root.filePath(u"dst/Zpráva.pdf"_qs);
        // Fixed dates more than a year apart, because two files made in the same moment would show
        // the same text.
        setModified(incoming, QDateTime(QDate(2025, 5, 4), QTime(9, 0)));
        setModified(existing, QDateTime(QDate(2024, 1, 2), QTime(14, 30)));
        ScriptedPrompt prompt;
        // Cancel leaves both files in place, so the FileItems made below read the same sizes and
        // dates that the question showed.
        prompt.conflictAnswers = {{ConflictChoice::cancel, false}};
        bool done = false;
        QObject window;
        FileOperations::transfer(
            {QUrl::fromLocalFile(root.filePath(u"src/Zpráva.pdf"_qs))},
            QUrl::fromLocalFile(root.filePath(u"dst"_qs)), TransferOperation::copy, &window,
            [](std::optional<double>, const QString&) {}, [&](const QList<Error>&) { done = true; });
        // Checked with no event loop in between: a cancelled transfer calls its completion before
        // transfer() returns.
        QVERIFY(done);
        QCOMPARE(prompt.questions.size(), 1);
        const Prompt::Message& q = prompt.questions.first();
        QCOMPARE(q.style, Prompt::Style::warning);
        QCOMPARE(q.title, u"Položka „Zpráva.pdf“ již v cílové složce existuje."_qs);
        // Both items' size and date, each under its own label; the kind only when they differ.
        const FileItem old(existing.toUtf8());
        const FileItem arriving(incoming.toUtf8());
        // With equal dates the comparison below would pass even if the two labels were swapped;
        // the check on the sizes further down serves the same end.
        QVERIFY(old.text(ColumnID::modified) != arriving.text(ColumnID::modified));
        QCOMPARE(q.text,
                 u"Chcete ji nahradit? Původní položka bude přesunuta do koše.\n\nStávající položka: "_qs +
                     old.text(ColumnID::size) + u", změněno "_qs + old.text(ColumnID::modified) +
                     u"\nNová položka: "_qs + arriving.text(ColumnID::size) + u", změněno "_qs +
                     arriving.text(ColumnID::modified));
        QVERIFY(old.text(ColumnID::size) != arriving.text(ColumnID::size));
        // The same order as the words in answerFor(): replace, keep both, skip, cancel.
        QCOMPARE(q.buttons, (QStringList{u"Nahradit"_qs, u"Ponechat obě"_qs, u"Přeskočit"_qs, u"Zrušit"_qs}));
        QCOMPARE(q.checkBox, u"Použít pro všechny další kolize"_qs);
    }

    // A folder in the way of a file: the kinds are named, and a folder has no size.
    void conflictQuestionNamesDifferentKinds()
    {
        QTemporaryDir root;
        // The folder dst/data comes into being as the parent of inner.txt, under the name that the
        // incoming file has.
        QVERIFY(tree::make(root.path(), {u"src/data=4"_qs, u"dst/data/inner.txt=1"_qs}));
        // No answer is prepared: the question is recorded even so, and its text is all that is
        // needed here.
        ScriptedPrompt prompt;
        QObject window;
        FileOperations::transfer(
            {QUrl::fromLocalFile(root.filePath(u"src/data"_qs))},
            QUrl::fromLocalFile(root.filePath(u"dst"_qs)), TransferOperation::copy, &window,
            [](std::optional<double>, const QString&) {}, [](const QList<Error>&) {});
        QCOMPARE(prompt.questions.size(), 1);
        const FileItem folder(root.filePath(u"dst/data"_qs).toUtf8());
        const FileItem file(root.filePath(u"src/data"_qs).toUtf8());
        // Makes sure of the premise: with equal kinds the question would leave them out.
        QVERIFY(folder.kind != file.kind);
        const QString text = prompt.questions.first().text;
        // Only the end of the text is compared, as the opening sentences are checked in
        // conflictQuestion(). The folder's line goes from the kind straight to the date, while the
        // file's line has a size between them.
        QVERIFY2(text.endsWith(u"Stávající položka: "_qs + folder.kind + u", změněno "_qs +
                               folder.text(ColumnID::modified) + u"\nNová položka: "_qs + file.kind +
                               u", "_qs + file.text(ColumnID::size) + u", změněno "_qs +
                               file.text(ColumnID::modified)),
                 qPrintable(text));
    }

    // "apply to all" with Cancel is not remembered; an unanswered question cancels.
    void cancelIsNeverRemembered()
    {
        // Passed to each call of askConflict(), which fills it when an answer is given for all. A
        // caller keeps one such variable for a whole job.
        std::optional<ConflictChoice> remembered;
        ScriptedPrompt prompt;
        // Used up in this order, one for each call below.
        prompt.conflictAnswers = {{ConflictChoice::cancel, true}, {}, {ConflictChoice::skip, true}};
        QCOMPARE(FileOperations::askConflict(u"a"_qs, remembered), ConflictChoice::cancel);
        QCOMPARE(remembered, std::nullopt);
        QCOMPARE(FileOperations::askConflict(u"a"_qs, remembered), ConflictChoice::cancel);
        // Getting the third answer proves that a question was really asked, so neither of the two
        // cancels before it was stored.
        QCOMPARE(FileOperations::askConflict(u"a"_qs, remembered), ConflictChoice::skip);
        QCOMPARE(remembered, ConflictChoice::skip);
    }

    // The one planner of every destination: a free name passes unasked, one given out
    // earlier in the job counts as taken, Keep Both never hands out one name twice, an
    // answer for all holds for the rest, the refused Trash's too; Cancel ends the planning.
    void plannerDecidesForAWholeJob()
    {
        ScriptedPrompt prompt;
        QObject window;
        ConflictPlanner conflicts(&window);
        // Stands in for the destination folder. The planner learns about existing names only
        // through the function it is given, so the test needs no disk.
        const QSet<QByteArray> there{"a.txt", "a 2.txt", "b.txt", "c.txt"};
        const ConflictPlanner::Taken taken = [&](const QByteArray& name) { return there.contains(name); };
        using Kind = ConflictPlanner::Placement::Kind;

        const auto fresh = conflicts.place("new.txt", taken);
        QVERIFY(fresh && fresh->kind == Kind::free && fresh->name == "new.txt");
        QVERIFY(prompt.questions.isEmpty());
        // Given out once: a second item of that name is a conflict.
        prompt.conflictAnswers = {{ConflictChoice::keepBoth, false}};
        // "new.txt" is not in the set above, so the conflict can only come from the planner's own
        // record of the names it gave out. "new 2.txt" is free in both.
        const auto again = conflicts.place("new.txt", taken);
        QVERIFY(again && again->kind == Kind::keepBoth && again->name == "new 2.txt");
        QCOMPARE(prompt.questions.size(), 1);

        // Keep Both for all: asked once, and each gets a name of its own.
        prompt.conflictAnswers = {{ConflictChoice::keepBoth, true}};
        // Both sources of taken names count: "a 2.txt" is in the folder, so the first item gets 3;
        // "a 3.txt" has then been given out, so the second gets 4.
        const auto first = conflicts.place("a.txt", taken);
        const auto second = conflicts.place("a.txt", taken);
        const auto third = conflicts.place("b.txt", taken);
        QVERIFY(first && second && third);
        QCOMPARE(first->name, QByteArray("a 3.txt"));
        QCOMPARE(second->name, QByteArray("a 4.txt"));
        QCOMPARE(third->name, QByteArray("b 2.txt"));
        // choose() settles a conflict without handing out a name. It uses the same remembered
        // answer, so the count of questions stays at 2.
        QCOMPARE(conflicts.choose(u"c.txt"_qs), ConflictChoice::keepBoth);
        QCOMPARE(prompt.questions.size(), 2);

        // The refused Trash: asked once for all; Cancel is never remembered.
        prompt.refusedTrashAnswers = {{RefusedTrashChoice::cancel, true}, {RefusedTrashChoice::skip, true}};
        // Keep Both for all, given above, does not answer this question, which has a memory of its
        // own.
        QCOMPARE(conflicts.refusedTrash(u"a.txt"_qs, u"tento svazek nemá koš"_qs), RefusedTrashChoice::cancel);
        QCOMPARE(conflicts.refusedTrash(u"a.txt"_qs, u"tento svazek nemá koš"_qs), RefusedTrashChoice::skip);
        // Skip was given for all in the call before, so this one asks nothing: 2 earlier questions
        // and 2 about the trash make 4.
        QCOMPARE(conflicts.refusedTrash(u"b.txt"_qs, u"tento svazek nemá koš"_qs), RefusedTrashChoice::skip);
        QCOMPARE(prompt.questions.size(), 4);

        // Cancel in a question of another job's planner: no placement at all.
        ConflictPlanner other(&window);
        prompt.conflictAnswers = {{ConflictChoice::cancel, true}};
        // An empty result is the sign to stop the whole job. It differs from a placement that
        // skips one item.
        QVERIFY(!other.place("c.txt", taken));
    }

    // With the job's window gone nobody can agree to a permanent deletion: Skip.
    void plannerWithoutItsWindowSkipsTheRefusedTrash()
    {
        ScriptedPrompt prompt;
        // Held by pointer so that it can be destroyed while the planner lives on. The planner has
        // to notice this by itself, as nobody tells it.
        auto window = std::make_unique<QObject>();
        ConflictPlanner conflicts(window.get());
        window.reset();
        // Prepared so that a mistake would show: if the planner did ask, it would get
        // deletePermanently and not the expected skip.
        prompt.refusedTrashAnswers = {{RefusedTrashChoice::deletePermanently, true}};
        QCOMPARE(conflicts.refusedTrash(u"a.txt"_qs, u"tento svazek nemá koš"_qs), RefusedTrashChoice::skip);
        QVERIFY(prompt.questions.isEmpty());
    }

    // With no one to ask (no window, no prompt installed) a conflict cancels the job: the
    // old item is never replaced on nobody's word.
    void withoutAUserAConflictCancels()
    {
        // No ScriptedPrompt is made in this test and the context below is null, so there is nobody
        // who could answer.
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"src/a=new"_qs, u"src/b=B"_qs, u"dst/a=old"_qs}));
        bool done = false;
        // Only "a" is in conflict, but "b" must stay in src as well, since a cancel ends the whole
        // job and not just one item.
        FileOperations::transfer(
            {QUrl::fromLocalFile(root.filePath(u"src/a"_qs)),
             QUrl::fromLocalFile(root.filePath(u"src/b"_qs))},
            QUrl::fromLocalFile(root.filePath(u"dst"_qs)), TransferOperation::move, nullptr,
            [](std::optional<double>, const QString&) {},
            [&](const QList<Error>& errors) { done = errors.isEmpty(); });
        QVERIFY(done);
        QCOMPARE(tree::list(root.path()),
                 (QStringList{u"dst/"_qs, u"dst/a=old"_qs, u"src/"_qs, u"src/a=new"_qs, u"src/b=B"_qs}));
    }

    void uniqueURL_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unique");
        // A free name comes back unchanged; numbering starts at 2 and only when the name is taken.
        QTest::newRow("free") << QStringList{} << u"Report.pdf"_qs << u"Report.pdf"_qs;
        QTest::newRow("file") << QStringList{u"Report.pdf=x"_qs} << u"Report.pdf"_qs << u"Report 2.pdf"_qs;
        QTest::newRow("next number") << QStringList{u"Report.pdf=x"_qs, u"Report 2.pdf=x"_qs}
                                     << u"Report.pdf"_qs << u"Report 3.pdf"_qs;
        QTest::newRow("folder") << QStringList{u"Folder/"_qs} << u"Folder"_qs << u"Folder 2"_qs;
        // Only the last extension is split off, so the number lands after "archive.tar".
        QTest::newRow("double extension")
            << QStringList{u"archive.tar.gz=x"_qs} << u"archive.tar.gz"_qs << u"archive.tar 2.gz"_qs;
        // Folders are split at the last dot too, even where it starts no extension: "Photos" and
        // ".2024".
        QTest::newRow("folder with a dot")
            << QStringList{u"Photos.2024/"_qs} << u"Photos.2024"_qs << u"Photos 2.2024"_qs;
        // A number already in the name is not read as a counter, so the result is "Report 2 2.pdf"
        // and not "Report 3.pdf".
        QTest::newRow("number not continued")
            << QStringList{u"Report 2.pdf=x"_qs} << u"Report 2.pdf"_qs << u"Report 2 2.pdf"_qs;
        // A dot at the very start does not begin an extension, so the number goes to the end.
        QTest::newRow("hidden name") << QStringList{u".profile=x"_qs} << u".profile"_qs << u".profile 2"_qs;
        // The slash must neither hide the conflict nor appear in the result.
        QTest::newRow("folder URL ending in a slash")
            << QStringList{u"Photos/"_qs} << u"Photos/"_qs << u"Photos 2"_qs;
        // The link's target does not exist, but the name is taken all the same.
        QTest::newRow("dangling link") << QStringList{u"a.txt->gone"_qs} << u"a.txt"_qs << u"a 2.txt"_qs;
    }
    void uniqueURL()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QString, unique);
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), existing));
        QCOMPARE(FileOperations::uniqueURL(QUrl::fromLocalFile(root.filePath(name))),
                 QUrl::fromLocalFile(root.filePath(unique)));
    }

    // A server folder's names follow the same rule, checked against a list instead of the disk.
    void uniqueName_data()
    {
        // Must come first, because it also adds the columns that the extra row fills.
        uniqueURL_data();
        // The names in the set are compared exactly, so "report.pdf" does not take "Report.pdf".
        // On a disk the result would depend on the file system, so this row is only for the list.
        QTest::newRow("case counts") << QStringList{u"report.pdf=x"_qs} << u"Report.pdf"_qs
                                     << u"Report.pdf"_qs;
    }
    void uniqueName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QString, unique);
        if (name.endsWith(u'/'))
            name.chop(1); // a folder's name
        QSet<QString> names;
        // Cuts each tree entry down to its bare name: "Report.pdf=x" gives "Report.pdf",
        // "a.txt->gone" gives "a.txt" and "Photos/" gives "Photos".
        for (const QString& entry : existing)
            names.insert(entry.section(u'=', 0, 0).section(u"->"_qs, 0, 0).section(u'/', 0, 0));
        QCOMPARE(FileOperations::uniqueName(name, names), unique);
    }

    // Progress starts with "Připravuji…"; a context that is gone gets no completion.
    void callbacksFollowTheContext()
    {
        QTemporaryDir root;
        QVERIFY(tree::make(root.path(), {u"src/a=1"_qs, u"dst/"_qs}));
        QStringList texts;
        int completions = 0;
        // Made with new, because it has to die in the middle of the test, while the job may still
        // be running.
        auto* context = new QObject;
        FileOperations::transfer(
            {QUrl::fromLocalFile(root.filePath(u"src/a"_qs))}, QUrl::fromLocalFile(root.filePath(u"dst"_qs)),
            TransferOperation::copy, context,
            [&](std::optional<double> f, const QString& t) {
                QVERIFY(!f);
                texts.append(t);
            },
            [&](const QList<Error>&) { ++completions; });
        // The first report comes during the call itself. No later one can have arrived, as the
        // event loop has not run yet.
        QCOMPARE(texts, QStringList{u"Připravuji…"_qs});
        // Deleted before any event is handled, so the completion cannot have been delivered
        // already.
        delete context;
        BackgroundPool::instance()->waitForDone();
        QCoreApplication::processEvents();
        // processEvents() is not sure to carry out deleteLater() requests outside a running event
        // loop, so they are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The loss of the context silences the completion but does not stop the copy.
        QVERIFY(QFile::exists(root.filePath(u"dst/a"_qs)));
        QCOMPARE(completions, 0);
    }
};

TANDRO_TEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
