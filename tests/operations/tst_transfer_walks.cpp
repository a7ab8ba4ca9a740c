// SPDX-License-Identifier: GPL-3.0-or-later
// Every local walk ends: a folder that holds itself through a bind mount, a mounted share that
// shows a link on the server back up its tree as a new folder at every level (as GVfs does),
// and a tree deeper than any real one; a real deep tree still copies whole.
#include "operations/FileOperations.h"
#include "operations/TransferWorker.h"
#include "platform/FileIdentity.h"
#include "support/LoopMount.h"
#include "support/TestMain.h"
#include "support/TreeFixture.h"

#include <QtConcurrent>

#include <sched.h>

namespace {

QStringList messages(const QList<Error>& errors)
{
    QStringList out;
    for (const Error& e : errors)
        out.append(e.message);
    return out;
}

/// The job's errors, or nothing when it did not end within `seconds`.
std::optional<QList<Error>> copied(const QString& source, const QString& destination, int seconds)
{
    std::optional<QList<Error>> result;
    FileOperations::transfer(
        {QUrl::fromLocalFile(source)}, QUrl::fromLocalFile(destination), TransferOperation::copy, nullptr,
        [](std::optional<double>, const QString&) {}, [&](const QList<Error>& e) { result = e; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, seconds * 1000);
    return result;
}

/// `levels` folders "d" inside each other, a file in the last.
QString deepTree(const QString& root, int levels)
{
    QString path = root;
    for (int i = 0; i < levels; ++i)
        path += u"/d"_qs;
    QDir().mkpath(path);
    QFile file(path + u"/bottom.txt"_qs);
    if (file.open(QIODevice::WriteOnly))
        file.write("bottom");
    return root + u"/d"_qs;
}

/// `folder` mounted inside itself, at `folder`/sub: the same folder (device and inode) one
/// level down.
class SelfBind
{
public:
    explicit SelfBind(const QString& folder) : at(QFile::encodeName(folder + u"/sub"_qs))
    {
        QDir().mkpath(folder + u"/sub"_qs);
        if (::mount(QFile::encodeName(folder).constData(), at.constData(), nullptr, MS_BIND, nullptr) == 0)
            isMounted = true;
        else
            why = u"bind mounts need root (%1)"_qs.arg(QString::fromLocal8Bit(strerror(errno)));
    }
    ~SelfBind()
    {
        if (isMounted)
            ::umount2(at.constData(), MNT_DETACH);
    }
    bool mounted() const { return isMounted; }
    QString why;

private:
    QByteArray at;
    bool isMounted = false;
};

} // namespace

class TestTransferWalks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A copy of a folder that holds itself ends with one error naming the folder where the
    // walk turned back; the source is left as it was.
    void copyOfAFolderInsideItself()
    {
        QTemporaryDir root;
        const QString top = root.filePath(u"top"_qs);
        QVERIFY(tree::make(top, {u"a.txt=A"_qs}));
        SelfBind bind(top);
        REQUIRE_VOLUME(bind);
        QVERIFY(FileIdentity::sameItem(QFile::encodeName(top), QFile::encodeName(top + u"/sub"_qs)));
        QVERIFY(QDir().mkpath(root.filePath(u"dst"_qs)));

        const std::optional<QList<Error>> errors = copied(top, root.filePath(u"dst"_qs), 60);
        QVERIFY2(errors, "the copy did not end");
        QCOMPARE(messages(*errors), QStringList{u"„sub“ nelze zkopírovat: složka obsahuje sama sebe"_qs});
        QCOMPARE(tree::list(top),
                 (QStringList{u"a.txt=A"_qs, u"sub/"_qs, u"sub/a.txt=A"_qs, u"sub/sub/"_qs}));
        // The folder is counted once in the job's size.
        QCOMPARE(TransferWorker::treeSize(QFile::encodeName(top)), 1);
    }

    // A share whose server holds "self -> ." shows a new folder at every level, without end:
    // the size walk and the copy stop at the depth limit, with an error that says so.
    void copyOfAShareThatLoops()
    {
        LoopMount share;
        REQUIRE_VOLUME(share);
        QTemporaryDir root;

        const QFuture<qint64> size =
            QtConcurrent::run([&] { return TransferWorker::treeSize(QFile::encodeName(share.path())); });
        QVERIFY2(QTest::qWaitFor([&] { return size.isFinished(); }, 60000), "the size walk did not end");
        QVERIFY2(share.foldersSeen() <= FileIdentity::WalkChain::maxDepth + 1,
                 qPrintable(QString::number(share.foldersSeen())));

        const std::optional<QList<Error>> errors = copied(share.path(), root.path(), 60);
        QVERIFY2(errors, "the copy did not end");
        QCOMPARE(messages(*errors),
                 QStringList{
                     u"„self“ nelze zkopírovat: složky jsou vnořené příliš hluboko (víc než 256 úrovní)"_qs});
        QVERIFY2(share.foldersSeen() <= FileIdentity::WalkChain::maxDepth + 1,
                 qPrintable(QString::number(share.foldersSeen())));
    }

    // A real tree as deep as the limit copies whole; one level more is refused the same way.
    void deepTrees_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("copies");
        QTest::newRow("200 levels") << 200 << true;
        QTest::newRow("256 levels, the limit") << 256 << true;
        QTest::newRow("257 levels") << 257 << false;
    }
    void deepTrees()
    {
        QFETCH(int, levels);
        QFETCH(bool, copies);
        QTemporaryDir root;
        const QString source = deepTree(root.filePath(u"src"_qs), levels);
        const QString destination = root.filePath(u"dst"_qs);
        QVERIFY(QDir().mkpath(destination));

        const std::optional<QList<Error>> errors = copied(source, destination, 60);
        QVERIFY2(errors, "the copy did not end");
        if (copies) {
            QCOMPARE(messages(*errors), QStringList());
            QCOMPARE(tree::list(destination + u"/d"_qs), tree::list(source));
        } else {
            QCOMPARE(
                messages(*errors),
                QStringList{
                    u"„d“ nelze zkopírovat: složky jsou vnořené příliš hluboko (víc než 256 úrovní)"_qs});
        }
    }
};

int main(int argc, char* argv[])
{
    // Mounts of its own, before any thread starts, so no other program meets them.
    if (::unshare(CLONE_NEWNS) == 0)
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    testsupport::isolateHome();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tandro"));
    QApplication::setApplicationName(QStringLiteral("Tandro"));
    TestTransferWalks tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_transfer_walks.moc"
