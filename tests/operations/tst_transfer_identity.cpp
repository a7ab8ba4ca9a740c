// SPDX-License-Identifier: GPL-3.0-or-later
// "The same item" and "inside itself" through bind mounts and links to folders: decided by
// device and inode, never by path strings.
#include "support/ScriptedPrompt.h"
#include "support/TreeFixture.h"
#include "operations/FileOperations.h"
#include "platform/FileIdentity.h"
#include "platform/Trash.h"
#include "support/TestMain.h"

// Runs real copies and moves over a folder that can be reached under two paths, then checks the
// folder itself, the questions asked and the errors reported. Each data row describes a tree, two
// paths and the expected outcome; transfer() builds that tree in a temporary folder, bind-mounts
// it and turns the row's prefixes into real paths. The job reports through a callback, so the test
// waits on the event loop before it compares anything. The second pair of functions calls the
// identity check directly, without starting a job.
Q_DECLARE_METATYPE(TransferOperation)

class TestTransferIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every data row, so whatever lies in the Trash afterwards was put
    // there by that row alone.
    void init() { QDir(Trash::homeTrash()).removeRecursively(); }

    // The fixture is a folder "base" and a bind mount "bind" of it; paths below start with
    // either. Answers are given to conflict questions, in order.
    void transfer_data()
    {
        // Column names and types must match the QFETCH lines in transfer(), and each row streams
        // its values in this order.
        QTest::addColumn<TransferOperation>("operation");
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("baseAfter");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("errors");
        using L = QStringList;
        const auto copy = TransferOperation::copy;
        const auto move = TransferOperation::move;
        // Compared with the reported message character for character. The item's name is part of
        // the text, so a row that expects it has to call its folder F.
        const QString insideItself = u"Složku „F“ nelze vložit samu do sebe."_qs;
        const QString holdsSource = u"„report“ nelze nahradit, protože obsahuje přenášenou položku."_qs;

        // The destination is the folder the file already lies in, so there is no conflict to
        // settle: zero questions, the scripted "replace" stays unused, and the copy takes the free
        // name "thesis 2.odt".
        QTest::newRow("copy a file into a bind mount of its folder")
            << copy << L{u"thesis.odt=T"_qs} << u"base/thesis.odt"_qs << u"bind"_qs << L{u"replace"_qs}
            << L{u"thesis 2.odt=T"_qs, u"thesis.odt=T"_qs} << 0 << L{};
        // A move to where the file already is changes nothing and is no error either.
        QTest::newRow("move a file into a bind mount of its folder")
            << move << L{u"thesis.odt=T"_qs} << u"base/thesis.odt"_qs << u"bind"_qs << L{u"replace"_qs}
            << L{u"thesis.odt=T"_qs} << 0 << L{};
        QTest::newRow("copy a folder into itself through a bind mount")
            << copy << L{u"F/a=1"_qs} << u"base/F"_qs << u"bind/F"_qs << L{} << L{u"F/"_qs, u"F/a=1"_qs} << 0
            << L{insideItself};
        QTest::newRow("copy a folder into its sub-folder through a bind mount")
            << copy << L{u"F/a=1"_qs, u"F/sub/"_qs} << u"bind/F"_qs << u"base/F/sub"_qs << L{}
            << L{u"F/"_qs, u"F/a=1"_qs, u"F/sub/"_qs} << 0 << L{insideItself};
        QTest::newRow("move a folder into itself through a bind mount")
            << move << L{u"F/a=1"_qs} << u"base/F"_qs << u"bind/F"_qs << L{} << L{u"F/"_qs, u"F/a=1"_qs} << 0
            << L{insideItself};
        // The link "up" leads back to base, where the incoming "report" meets the folder of that
        // name that contains it. The clash of names is real, so one question is asked; carrying
        // out the answer would take the source away with its parent, hence the error and an
        // unchanged tree.
        QTest::newRow("replace the folder holding the source, through a link")
            << move << L{u"report/report=R"_qs, u"up->."_qs} << u"base/report/report"_qs << u"base/up"_qs
            << L{u"replace"_qs} << L{u"report/"_qs, u"report/report=R"_qs, u"up->."_qs} << 1
            << L{holdsSource};
        QTest::newRow("replace the folder holding the source, through a bind mount")
            << copy << L{u"report/report=R"_qs} << u"base/report/report"_qs << u"bind"_qs << L{u"replace"_qs}
            << L{u"report/"_qs, u"report/report=R"_qs} << 1 << L{holdsSource};
    }

    void transfer()
    {
        QFETCH(TransferOperation, operation);
        QFETCH(QStringList, base);
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, baseAfter);
        QFETCH(int, questions);
        QFETCH(QStringList, errors);

        QTemporaryDir root;
        const QString basePath = root.filePath(u"base"_qs);
        QVERIFY(QDir().mkpath(basePath));
        QVERIFY(tree::make(basePath, base));
        // Declared after root, so it is destroyed before the temporary folder it was made from.
        BindMount bind(basePath);
        REQUIRE_VOLUME(bind);
        // Swaps the four letters of "bind" for the mount's path: "bind/F" becomes bind.path() +
        // "/F", and a bare "bind" the mount itself. Other paths are taken relative to the
        // temporary folder.
        const auto resolve = [&](const QString& path) {
            return path.startsWith(u"bind") ? bind.path() + path.mid(4) : root.filePath(path);
        };

        ScriptedPrompt prompt;
        for (const QString& answer : answers)
            prompt.conflictAnswers.append(
                {answer == u"replace" ? ConflictChoice::replace : ConflictChoice::skip});
        // Empty until the callback runs. A job that ends without errors stores an empty list, so
        // "not finished" and "no errors" stay distinct.
        std::optional<QList<Error>> result;
        FileOperations::transfer(
            {QUrl::fromLocalFile(resolve(source))}, QUrl::fromLocalFile(resolve(destination)), operation,
            nullptr, [](std::optional<double>, const QString&) {},
            [&](const QList<Error>& e) { result = e; });
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 20000));

        QStringList messages;
        for (const Error& e : *result)
            messages.append(e.message);
        QCOMPARE(messages, errors);
        QCOMPARE(prompt.questions.size(), questions);
        QCOMPARE(tree::list(basePath), baseAfter);
        QCOMPARE(tree::list(Trash::homeTrash() + u"/files"_qs), QStringList{});
    }

    // The one check the panel and the worker share, on the shapes that fooled path strings.
    void landsInsideItself_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("inside");
        QTest::newRow("itself") << u"base/F"_qs << u"base/F"_qs << true;
        QTest::newRow("its sub-folder") << u"base/F"_qs << u"base/F/sub"_qs << true;
        QTest::newRow("itself through the bind mount") << u"base/F"_qs << u"bind/F"_qs << true;
        QTest::newRow("sub-folder through a link") << u"base/F"_qs << u"base/shortcut"_qs << true;
        // A plain comparison of path prefixes would say yes here, as "F 2" begins with "F".
        QTest::newRow("a sibling with a longer name") << u"base/F"_qs << u"base/F 2"_qs << false;
        QTest::newRow("its own folder") << u"base/F"_qs << u"base"_qs << false;
        // The source link itself is not followed: it is an entry beside F, so it may go into the
        // folder it points to. A link given as the destination is followed, as the "shortcut" row
        // shows.
        QTest::newRow("a link to the folder is an item of its own")
            << u"base/link"_qs << u"base/F/sub"_qs << false;
    }

    void landsInsideItself()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(bool, inside);
        QTemporaryDir root;
        const QString basePath = root.filePath(u"base"_qs);
        QVERIFY(tree::make(basePath, {u"F/sub/"_qs, u"F 2/"_qs, u"shortcut->F/sub"_qs, u"link->F"_qs}));
        BindMount bind(basePath);
        REQUIRE_VOLUME(bind);
        const auto resolve = [&](const QString& path) {
            return QFile::encodeName(path.startsWith(u"bind") ? bind.path() + path.mid(4)
                                                              : root.filePath(path));
        };
        QCOMPARE(FileIdentity::landsInsideItself(resolve(source), resolve(destination)), inside);
    }
};

TANDRO_TEST_MAIN(TestTransferIdentity)
#include "tst_transfer_identity.moc"
