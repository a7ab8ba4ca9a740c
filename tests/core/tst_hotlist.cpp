// SPDX-License-Identifier: GPL-3.0-or-later
// The folder hotlist as the preferences keep it: local folders (their bytes, also names that
// are no valid UTF-8) and server addresses with their login options, renamed, reordered and
// removed, read back by a second process as a restart would; never a password in the file.
#include "core/Hotlist.h"
#include "core/Preferences.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QSettings>

#include <sys/stat.h>

namespace {

/// One line per entry, as the second process prints them.
QString describe(const HotlistEntry& entry)
{
    return entry.title + u'|' + QString::fromLatin1(entry.folder.toPercentEncoding("/")) + u'|' +
           entry.address.toString(QUrl::FullyEncoded) + u'|' + entry.keyPath + u'|' +
           QString::number(entry.anonymous) + QString::number(entry.ignoreCertificate) +
           QString::number(entry.activeMode);
}

QStringList describe(const QList<HotlistEntry>& entries)
{
    QStringList lines;
    for (const HotlistEntry& entry : entries)
        lines.append(describe(entry));
    return lines;
}

HotlistEntry folder(const QString& title, const QByteArray& path)
{
    HotlistEntry entry;
    entry.title = title;
    entry.folder = path;
    return entry;
}

HotlistEntry server(const QString& title, const QString& address)
{
    HotlistEntry entry;
    entry.title = title;
    entry.address = QUrl(address, QUrl::StrictMode);
    return entry;
}

QString settingsFile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, u"Tandro"_qs, u"Tandro"_qs).fileName();
}

} // namespace

class TestHotlist : public QObject
{
    Q_OBJECT

    /// The hotlist as a fresh run of the program reads it from the file.
    QStringList afterRestart()
    {
        Preferences::sync();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--print-hotlist"_qs});
        if (!child.waitForFinished(20000) || child.exitCode() != 0)
            return {u"the second process failed: "_qs + QString::fromUtf8(child.readAllStandardError())};
        return QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void init() { Hotlist::setEntries({}); }

    void entriesKeepTheirOrderTitlesAndOptionsAcrossARestart()
    {
        // A name that is no valid UTF-8 ("café" in Latin-1) must come back byte for byte.
        const QByteArray latin1 = QByteArray("/data/caf\xe9/100% done");
        QVERIFY(Hotlist::add(folder(u"Projekty"_qs, "/home/anna/Projekty")));
        QVERIFY(Hotlist::add(folder(u"Kavárna"_qs, latin1)));
        HotlistEntry sftp = server(u"web"_qs, u"sftp://anna@files.example.com:2222/var/www"_qs);
        sftp.keyPath = u"~/.ssh/id_ed25519"_qs;
        QVERIFY(Hotlist::add(sftp));
        HotlistEntry ftp = server(u"pub"_qs, u"ftps://ftp.example.com/pub"_qs);
        ftp.anonymous = true;
        ftp.ignoreCertificate = true;
        ftp.activeMode = true;
        QVERIFY(Hotlist::add(ftp));
        QVERIFY(Hotlist::add(server(u"Tým"_qs, u"smb://nas.local/team%20data/docs"_qs)));
        QCOMPARE(afterRestart(), describe(Hotlist::entries()));
        QCOMPARE(Hotlist::entries().at(1).folder, latin1);
        QCOMPARE(Hotlist::entries().at(2).keyPath, u"~/.ssh/id_ed25519"_qs);

        // Renamed, moved, removed: each change is the list a restart finds.
        QList<HotlistEntry> list = Hotlist::entries();
        list[0].title = u"Práce"_qs;
        list.move(4, 0);
        list.removeAt(2); // the Latin-1 folder, now third
        Hotlist::setEntries(list);
        QCOMPARE(afterRestart(),
                 (QStringList{
                     u"Tým||smb://nas.local/team%20data/docs||000"_qs,
                     u"Práce|/home/anna/Projekty|||000"_qs,
                     u"web||sftp://anna@files.example.com:2222/var/www|~/.ssh/id_ed25519|000"_qs,
                     u"pub||ftps://ftp.example.com/pub||111"_qs,
                 }));

        Hotlist::setEntries({});
        QCOMPARE(afterRestart(), QStringList());
    }

    void onePlaceIsKeptOnce_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("added");
        QTest::addColumn<bool>("samePlace");
        QTest::newRow("trailing slash") << u"sftp://anna@h/pub"_qs << u"sftp://anna@h/pub/"_qs << true;
        QTest::newRow("host in capitals")
            << u"ftp://h.example.com/pub"_qs << u"ftp://H.Example.com/pub"_qs << true;
        QTest::newRow("another user") << u"sftp://anna@h/pub"_qs << u"sftp://petr@h/pub"_qs << false;
        QTest::newRow("another port") << u"sftp://anna@h/pub"_qs << u"sftp://anna@h:2222/pub"_qs << false;
        QTest::newRow("another protocol") << u"ftp://h/pub"_qs << u"ftps://h/pub"_qs << false;
        QTest::newRow("folder names differ in case")
            << u"smb://h/share/Docs"_qs << u"smb://h/share/docs"_qs << false;
    }

    void onePlaceIsKeptOnce()
    {
        QFETCH(QString, kept);
        QFETCH(QString, added);
        QFETCH(bool, samePlace);
        QVERIFY(Hotlist::add(server(u"first"_qs, kept)));
        QCOMPARE(Hotlist::add(server(u"second"_qs, added)), !samePlace);
        QCOMPARE(Hotlist::entries().size(), samePlace ? 1 : 2);
        QCOMPARE(Hotlist::entries().first().title, u"first"_qs);
        // Folders are their bytes: one byte apart is another folder.
        QVERIFY(Hotlist::add(folder(u"a"_qs, "/srv/caf\xe9")));
        QVERIFY(Hotlist::add(folder(u"b"_qs, "/srv/caf\xe8")));
        QVERIFY(!Hotlist::add(folder(u"c"_qs, "/srv/caf\xe9")));
    }

    // A password typed into an address is never written down, whichever way it comes in.
    void noPasswordReachesTheSettingsFile()
    {
        const QString secret = u"Tajn3-heslo"_qs;
        QVERIFY(Hotlist::add(server(u"web"_qs, u"sftp://anna:"_qs + secret + u"@files.example.com/www"_qs)));
        QList<HotlistEntry> list = Hotlist::entries();
        list.append(server(u"nas"_qs, u"smb://anna:"_qs + secret + u"@nas.local/data"_qs));
        Hotlist::setEntries(list);
        Preferences::sync();

        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("files.example.com") && text.contains("nas.local"), text.constData());
        QVERIFY2(!text.contains(secret.toUtf8()), text.constData());
        QVERIFY(!text.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)));
        QCOMPARE(afterRestart(), (QStringList{u"web||sftp://anna@files.example.com/www||000"_qs,
                                              u"nas||smb://anna@nas.local/data||000"_qs}));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(file.fileName()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    // What another version, or a hand, left in the file that names no place is left out.
    void entriesWithoutAPlaceAreLeftOut()
    {
        Preferences::setHotlist({
            {{u"title"_qs, u"relative"_qs}, {u"path"_qs, u"home/anna"_qs}},
            {{u"title"_qs, u"no host"_qs}, {u"address"_qs, u"sftp:///pub"_qs}},
            {{u"title"_qs, u"nothing"_qs}},
            {{u"path"_qs, u"/srv/data"_qs}},
        });
        QCOMPARE(describe(Hotlist::entries()), QStringList{u"/srv/data|/srv/data|||000"_qs});
    }
};

// "--print-hotlist": a second run of the program that prints the hotlist it finds.
int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--print-hotlist") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Tandro"));
        QCoreApplication::setApplicationName(QStringLiteral("Tandro"));
        QTextStream out(stdout);
        for (const HotlistEntry& entry : Hotlist::entries())
            out << describe(entry) << '\n';
        return 0;
    }
    testsupport::isolateHome();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tandro"));
    QApplication::setApplicationName(QStringLiteral("Tandro"));
    TestHotlist tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_hotlist.moc"
