// SPDX-License-Identifier: GPL-3.0-or-later
// scripts/check-layers on a copy of src/ with one include planted: an include from a layer
// above fails the check (and so the build), one from below or beside does not.
#include "support/TestMain.h"

#include <QDirIterator>
#include <QProcess>

namespace {

// Runs the layer check script as a process of its own, first on the real source tree and then on
// temporary copies with one include added. For each row, plantedIncludes copies src, plants the
// line, runs the script on the copy and judges its exit code and output. The real tree has to pass
// for the rows to mean anything, since a row expects either no problem at all or exactly the
// planted one. Planting changes the copy only.
QString sourceDir()
{
    return qEnvironmentVariable("TANDRO_SOURCE_DIR");
}

// Cutting off from.size() characters keeps the slash: with from "/x/src", the file
// "/x/src/core/Error.h" becomes to + "/core/Error.h". Neither path may therefore end in a slash.
// QFile::copy does not overwrite, so the target has to be new, and a failure leaves a partial copy
// behind.
bool copyTree(const QString& from, const QString& to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// Adds the line after the file's first line (its licence), making the file when it is new.
bool plant(const QString& file, const QByteArray& line)
{
    QByteArray text;
    QFile existing(file);
    // A file that does not exist fails to open, and the text stays empty.
    if (existing.open(QIODevice::ReadOnly))
        text = existing.readAll();
    existing.close();
    const qsizetype end = text.indexOf('\n');
    // In "// L\nrest" the newline is at 4, so the line goes in at 5, before "rest". In an empty
    // text indexOf gives -1 and the line becomes the whole content.
    text.insert(end < 0 ? text.size() : end + 1, line + '\n');
    // QFile creates no folders, so a row that names a new one needs it made first.
    if (!QDir().mkpath(QFileInfo(file).path()))
        return false;
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
}

struct Run
{
    // Differs from both 0 and 1, the codes the tests compare with, so a crashed script passes
    // neither as a clean tree nor as a refusal.
    int exitCode = -1;
    QString output;
};

Run check(const QString& source)
{
    QProcess process;
    // Problems count whether the script writes them to its standard output or its error output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The script is taken from the real tree even when a copy is checked, because the copies hold
    // only src.
    process.start(sourceDir() + u"/scripts/check-layers"_qs,
                  {source, u"--widgets-headers"_qs, QStringLiteral(TANDRO_WIDGETS_HEADERS)});
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

} // namespace

class TestLayerRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // When this check fails, QtTest runs none of the test functions. With an empty variable the
    // paths would start at "/src" and "/scripts".
    void initTestCase() { QVERIFY2(!sourceDir().isEmpty(), "TANDRO_SOURCE_DIR is not set"); }

    void theSourcesKeepTheirLayers()
    {
        const Run run = check(sourceDir());
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }

    void plantedIncludes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("include");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("says"); ///< what the one problem reported names
        QTest::newRow("an engine includes a shared widget")
            << u"src/smb/SMBAddress.cpp"_qs << QByteArray("#include \"widgets/ThemeIcon.h\"") << true
            << u"widgets is a layer above smb"_qs;
        QTest::newRow("the places include the panel")
            << u"src/location/Location.h"_qs << QByteArray("#include \"panel/FilePanelView.h\"") << true
            << u"panel is a layer above location"_qs;
        QTest::newRow("the places include a server engine")
            << u"src/location/LocalFolder.cpp"_qs << QByteArray("#include \"remote/RemoteSession.h\"") << true
            << u"remote is a layer above location"_qs;
        QTest::newRow("core includes the jobs")
            << u"src/core/Error.h"_qs << QByteArray("#include \"operations/Job.h\"") << true
            << u"operations is a layer above core"_qs;
        QTest::newRow("the panel includes the main window")
            << u"src/panel/PanelRow.h"_qs << QByteArray("#include \"app/MainWindowController.h\"") << true
            << u"app is a layer above panel"_qs;
        QTest::newRow("a connect dialog includes the panel")
            << u"src/connect/SMBDialogs.h"_qs << QByteArray("#include \"panel/Command.h\"") << true
            << u"panel is a layer above connect"_qs;
        QTest::newRow("an engine includes a widget of Qt")
            << u"src/remote/RemoteConfig.h"_qs << QByteArray("#include <QWidget>") << true
            << u"<QWidget>: src/remote has no widgets"_qs;
        // The folder itself is the problem here; the include it carries is harmless, so exactly
        // one problem is due.
        QTest::newRow("a folder without a layer")
            << u"src/archive/Archive.h"_qs << QByteArray("#include \"core/Error.h\"") << true
            << u"src/archive has no layer"_qs;
        // Even core, which other folders may include, is refused to src/tools.
        QTest::newRow("the share-listing helper includes ours")
            << u"src/tools/tandro-smbutil.cpp"_qs << QByteArray("#include \"core/Error.h\"") << true
            << u"src/tools includes nothing of ours"_qs;
        // From here on the rows must pass. They leave "says" empty because plantedIncludes returns
        // before it reads that column.
        QTest::newRow("the panel includes a place")
            << u"src/panel/PanelRow.h"_qs << QByteArray("#include \"location/Location.h\"") << false
            << QString();
        QTest::newRow("a server engine includes the places")
            << u"src/smb/SMBAddress.cpp"_qs << QByteArray("#include \"location/Location.h\"") << false
            << QString();
        QTest::newRow("core and platform share a layer")
            << u"src/platform/Trash.h"_qs << QByteArray("#include \"core/FileItem.h\"") << false << QString();
        QTest::newRow("the main window includes a connect dialog")
            << u"src/app/AppDelegate.h"_qs << QByteArray("#include \"connect/SMBConnector.h\"") << false
            << QString();
        // The counterpart of the row with src/remote: the same <QWidget> is refused there and
        // allowed here.
        QTest::newRow("a dialog includes a widget of Qt")
            << u"src/connect/SMBDialogs.h"_qs << QByteArray("#include <QWidget>") << false << QString();
    }

    void plantedIncludes()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, include);
        QFETCH(bool, refused);
        QFETCH(QString, says);
        // A new folder for each row, so planted lines never add up.
        QTemporaryDir copy;
        QVERIFY(copyTree(sourceDir() + u"/src"_qs, copy.path() + u"/src"_qs));
        QVERIFY(plant(copy.path() + u'/' + file, include));
        const Run run = check(copy.path());
        if (!refused) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.output));
            return;
        }
        QCOMPARE(run.exitCode, 1);
        // The one problem, named by the file and the line it was planted at.
        const QStringList problems = run.output.split(u'\n', Qt::SkipEmptyParts);
        // Any further line of output fails the row, so a planted include must not set off a second
        // problem.
        QCOMPARE(problems.size(), 1);
        // The row's path is relative to the root, so the script has to report it that way and not
        // with the temporary folder in front.
        QVERIFY2(problems.first().startsWith(file + u':'), qPrintable(run.output));
        QVERIFY2(problems.first().contains(says), qPrintable(run.output));
    }
};

TANDRO_TEST_MAIN(TestLayerRule)
#include "tst_layer_rule.moc"
