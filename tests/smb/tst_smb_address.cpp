// SPDX-License-Identifier: GPL-3.0-or-later
// Reading typed SMB addresses, and the address history.
#include "connect/SMBConnector.h"
#include "core/Preferences.h"
#include "smb/SMBAddress.h"
#include "support/SMBDialogScript.h"
#include "support/TestMain.h"

#include <sys/stat.h>

namespace {

// Every character a password may hold that the URL grammar gives a meaning of its own.
const QString specialCharacters = u"#\\@:%/?[] &;=+,\"'"_qs;

QString configPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Tandro/Tandro.conf"_qs;
}

QByteArray configText()
{
    Preferences::sync();
    QFile file(configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSMBAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");     // -1: none
        QTest::addColumn<QString>("user"); // empty: none
        QTest::addColumn<QString>("share");
        QTest::addColumn<QStringList>("subpath");
        QTest::addColumn<QString>("mountURL"); // empty: none

        const QString onlySMB = u"Podporovány jsou jen adresy SMB (smb://server/sdileni)."_qs;
        const QString noHost = u"V adrese chybí název nebo IP adresa serveru."_qs;
        auto unreadable = [](const QString& typed) {
            return u"Adresu „"_qs + typed + u"“ se nepodařilo přečíst."_qs;
        };

        QTest::newRow("bare name lists shares") << u"server"_qs << QString() << u"server"_qs << -1
                                                << QString() << QString() << QStringList() << QString();
        QTest::newRow("backslashes") << u"\\\\server\\Data\\Projects"_qs << QString() << u"server"_qs << -1
                                     << QString() << u"Data"_qs << QStringList{u"Projects"_qs}
                                     << u"smb://server/Data"_qs;
        QTest::newRow("backslashes, server only") << u"\\\\server"_qs << QString() << u"server"_qs << -1
                                                  << QString() << QString() << QStringList() << QString();
        QTest::newRow("double slash") << u"//server/Data"_qs << QString() << u"server"_qs << -1 << QString()
                                      << u"Data"_qs << QStringList() << u"smb://server/Data"_qs;
        QTest::newRow("cifs mounts as smb")
            << u"cifs://server/Data"_qs << QString() << u"server"_qs << -1 << QString() << u"Data"_qs
            << QStringList() << u"smb://server/Data"_qs;
        QTest::newRow("upper-case scheme, trailing slash")
            << u"SMB://Server/Share/a/b/"_qs << QString() << u"server"_qs << -1 << QString() << u"Share"_qs
            << QStringList{u"a"_qs, u"b"_qs} << u"smb://server/Share"_qs;
        QTest::newRow("ftp refused") << u"ftp://server"_qs << onlySMB << QString() << -1 << QString()
                                     << QString() << QStringList() << QString();
        QTest::newRow("http refused") << u"http://server/share"_qs << onlySMB << QString() << -1 << QString()
                                      << QString() << QStringList() << QString();
        QTest::newRow("scheme only") << u"smb://"_qs << noHost << QString() << -1 << QString() << QString()
                                     << QStringList() << QString();
        QTest::newRow("empty") << QString() << noHost << QString() << -1 << QString() << QString()
                               << QStringList() << QString();
        QTest::newRow("port without host") << u"smb://:445"_qs << noHost << QString() << -1 << QString()
                                           << QString() << QStringList() << QString();
        QTest::newRow("share with a space")
            << u"server/My Share"_qs << QString() << u"server"_qs << -1 << QString() << u"My Share"_qs
            << QStringList() << u"smb://server/My%20Share"_qs;
        QTest::newRow("folders with spaces")
            << u"server/Data/Sub Folder/x y"_qs << QString() << u"server"_qs << -1 << QString() << u"Data"_qs
            << QStringList{u"Sub Folder"_qs, u"x y"_qs} << u"smb://server/Data"_qs;
        QTest::newRow("user and port")
            << u"smb://user@server:139/Data"_qs << QString() << u"server"_qs << 139 << u"user"_qs
            << u"Data"_qs << QStringList() << u"smb://user@server:139/Data"_qs;
        QTest::newRow("password never reaches the mount address")
            << u"smb://user:pw@host/share"_qs << QString() << u"host"_qs << -1 << u"user"_qs << u"share"_qs
            << QStringList() << u"smb://user@host/share"_qs;
        QTest::newRow("encoded at sign in the user")
            << u"smb://us%40er@host/s"_qs << QString() << u"host"_qs << -1 << u"us@er"_qs << u"s"_qs
            << QStringList() << u"smb://us%40er@host/s"_qs;
        QTest::newRow("IPv6 literal")
            << u"smb://[::1]:4450/public"_qs << QString() << u"::1"_qs << 4450 << QString() << u"public"_qs
            << QStringList() << u"smb://[::1]:4450/public"_qs;
        QTest::newRow("encoded slash stays in the share")
            << u"smb://host/a%2Fb"_qs << QString() << u"host"_qs << -1 << QString() << u"a/b"_qs
            << QStringList() << u"smb://host/a%2Fb"_qs;
        QTest::newRow("non-ASCII share")
            << u"server/Účetnictví"_qs << QString() << u"server"_qs << -1 << QString() << u"Účetnictví"_qs
            << QStringList() << u"smb://server/%C3%9A%C4%8Detnictv%C3%AD"_qs;
        QTest::newRow("percent sign in a typed share")
            << u"server/100% Data"_qs << QString() << u"server"_qs << -1 << QString() << u"100% Data"_qs
            << QStringList() << u"smb://server/100%25%20Data"_qs;
        QTest::newRow("space in the host")
            << u"smb://ho st/x"_qs << unreadable(u"smb://ho st/x"_qs) << QString() << -1 << QString()
            << QString() << QStringList() << QString();
        // The folders are opened inside the mounted share: none may lead out of it.
        const auto climbing = [](const QString& typed, const QString& folder) {
            return u"Adresa „"_qs + typed + u"“ obsahuje složku „"_qs + folder +
                   u"“, kterou nelze otevřít: názvy složek v adrese nesmějí být „.“ ani „..“ ani obsahovat „/“."_qs;
        };
        for (const auto& [typed, folder] :
             {std::pair{u"smb://host/share/../../etc"_qs, u".."_qs},
              std::pair{u"smb://host/share/a%2F..%2F..%2Fetc"_qs, u"a/../../etc"_qs},
              std::pair{u"smb://host/share/%2E%2E/x"_qs, u".."_qs},
              std::pair{u"\\\\host\\share\\..\\x"_qs, u".."_qs}, std::pair{u"host/share/./x"_qs, u"."_qs}})
            QTest::newRow(qPrintable(u"folder "_qs + folder + u" in "_qs + typed))
                << typed << climbing(typed, folder) << QString() << -1 << QString() << QString()
                << QStringList() << QString();
        QTest::newRow("at sign in a folder after a port")
            << u"smb://host:445/s/a@b"_qs << QString() << u"host"_qs << 445 << QString() << u"s"_qs
            << QStringList{u"a@b"_qs} << u"smb://host:445/s"_qs;
        QTest::newRow("hash in a folder")
            << u"server/s/a#b"_qs << QString() << u"server"_qs << -1 << QString() << u"s"_qs
            << QStringList{u"a#b"_qs} << u"smb://server/s"_qs;
        QTest::newRow("question mark in a share")
            << u"server/what?"_qs << QString() << u"server"_qs << -1 << QString() << u"what?"_qs
            << QStringList() << u"smb://server/what%3F"_qs;
        QTest::newRow("slash in the password")
            << u"smb://anna:p/w@host/s"_qs << QString() << u"host"_qs << -1 << u"anna"_qs << u"s"_qs
            << QStringList() << u"smb://anna@host/s"_qs;
        QTest::newRow("port out of range")
            << u"server:99999/x"_qs << unreadable(u"server:99999/x"_qs) << QString() << -1 << QString()
            << QString() << QStringList() << QString();
    }

    void parse()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        SMBAddress address;
        const std::optional<QString> result = address.parse(typed);
        if (!error.isEmpty()) {
            QCOMPARE(result.value_or(u"(accepted)"_qs), error);
            return;
        }
        QVERIFY2(!result, qPrintable(result.value_or(QString())));
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, share);
        QFETCH(QStringList, subpath);
        QFETCH(QString, mountURL);
        QCOMPARE(address.host, host);
        QCOMPARE(address.port.value_or(-1), port);
        QCOMPARE(address.userFromURL.value_or(QString()), user);
        QCOMPARE(address.share, share);
        QCOMPARE(address.subpath, subpath);
        QCOMPARE(address.mountURL.has_value(), !mountURL.isEmpty());
        if (address.mountURL)
            QCOMPARE(address.mountURL->toString(QUrl::FullyEncoded), mountURL);
    }

    void chosenShareMakesTheMountAddress()
    {
        SMBAddress address;
        QVERIFY(!address.parse(u"smb://anna@server:4450"_qs));
        QVERIFY(!address.mountURL);
        address.share = u"Team Data"_qs;
        address.makeMountURL();
        QVERIFY(address.mountURL);
        QCOMPARE(address.mountURL->toString(QUrl::FullyEncoded), u"smb://anna@server:4450/Team%20Data"_qs);
    }

    void withoutPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("url") << u"smb://user:secret@host/share"_qs << u"smb://user@host/share"_qs;
        QTest::newRow("no scheme") << u"user:secret@host/share"_qs << u"user@host/share"_qs;
        QTest::newRow("double slash") << u"//user:secret@host"_qs << u"//user@host"_qs;
        QTest::newRow("backslashes") << u"\\\\user:secret@host\\share"_qs << u"\\\\user@host\\share"_qs;
        QTest::newRow("at sign in the password")
            << u"smb://user:se@cret@host:445/s"_qs << u"smb://user@host:445/s"_qs;
        QTest::newRow("no password") << u"smb://user@host:445/s"_qs << u"smb://user@host:445/s"_qs;
        QTest::newRow("port, no user") << u"host:445/s"_qs << u"host:445/s"_qs;
        QTest::newRow("at sign in a folder") << u"host/s/a:b@c"_qs << u"host/s/a:b@c"_qs;
        // The grammar reads these as a host "user" with a port and the rest as a path or
        // fragment, which kept the secret.
        QTest::newRow("hash after digits") << u"smb://user:1#2@host:445/s"_qs << u"smb://user@host:445/s"_qs;
        // The one reading that connects decides, never a scan of the text: this is the server
        // "user" on port 12 (as a browser reads it), with a share "ab@host"; nothing to strip.
        QTest::newRow("port and a share with an at sign")
            << u"smb://user:12/ab@host/s"_qs << u"smb://user:12/ab@host/s"_qs;
        QTest::newRow("at sign in a folder after a port")
            << u"smb://host:445/s/a@b"_qs << u"smb://host:445/s/a@b"_qs;
        QTest::newRow("slash in the password") << u"smb://user:p/w@host/s"_qs << u"smb://user@host/s"_qs;
        QTest::newRow("question mark after digits") << u"smb://user:1?2@host/s"_qs << u"smb://user@host/s"_qs;
        QTest::newRow("unreadable is never stored") << u"smb://user:pw@ho st/s"_qs << QString();
        QTest::newRow("backslash form, hash")
            << u"\\\\user:SEC#RET@host\\share"_qs << u"\\\\user@host\\share"_qs;
        QTest::newRow("no scheme, slash") << u"user:SE/CRET@host/share"_qs << u"user@host/share"_qs;
        QTest::newRow("at sign in the user name")
            << u"smb://anna@corp:pw@host/s"_qs << u"smb://anna%40corp@host/s"_qs;
    }

    void withoutPassword()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(SMBAddress::withoutPassword(typed), stored);
    }

    // Whatever a password holds, neither the stored history nor the settings file keeps any
    // of it, and what is stored still reads as the same server and share.
    void historyNeverKeepsAPassword_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("url") << u"smb://anna:%1@nas.local/Team"_qs;
        QTest::newRow("url with port") << u"smb://anna:%1@nas.local:4450/Team"_qs;
        QTest::newRow("cifs") << u"cifs://anna:%1@nas.local/Team"_qs;
        QTest::newRow("no scheme") << u"anna:%1@nas.local/Team"_qs;
        QTest::newRow("double slash") << u"//anna:%1@nas.local/Team"_qs;
    }

    void historyNeverKeepsAPassword()
    {
        QFETCH(QString, form);
        Preferences::setSmbHistory({});
        QStringList history;
        QStringList secrets;
        for (const QChar c : specialCharacters) {
            const QString secret = u"Se"_qs + c + u"cr"_qs + c + u"T9"_qs;
            secrets.append(secret);
            const QString typed = form.arg(secret);
            history = SMBAddress::historyAfterAccepting(history, typed);
            Preferences::setSmbHistory(history);
            QVERIFY2(!history.isEmpty(), qPrintable(typed));
            const QString stored = history.first();
            QVERIFY2(!stored.contains(u"cr"_qs), qPrintable(typed + u" -> "_qs + stored));
            SMBAddress address;
            QCOMPARE(address.parse(stored), std::nullopt);
            QCOMPARE(address.host, u"nas.local"_qs);
            QCOMPARE(address.share, u"Team"_qs);
            QCOMPARE(address.userFromURL, std::optional<QString>(u"anna"_qs));
        }
        const QByteArray file = configText();
        QVERIFY(file.contains("nas.local"));
        for (const QString& secret : secrets) {
            QVERIFY2(!file.contains(secret.toUtf8()), qPrintable(secret));
            QVERIFY2(!file.contains(QUrl::toPercentEncoding(secret)), qPrintable(secret));
        }
    }

    // A history written by an older version, password and all, is cleaned as soon as the
    // address dialog reads it.
    void storedPasswordsGoWhenTheDialogOpens()
    {
        Preferences::setSmbHistory(
            {u"smb://anna:SEC#RET@nas/Team"_qs, u"nas2"_qs, u"smb://bob:x\\y@nas3/s"_qs});
        QVERIFY(configText().contains("RET"));
        SMBDialogScript script;
        QStringList offered;
        script.steps = {[&](QDialog* dialog) {
            auto* d = qobject_cast<SMBAddressDialog*>(dialog);
            for (int i = 0; d && i < d->addressBox()->count(); ++i)
                offered.append(d->addressBox()->itemText(i));
            dialog->reject();
            return d != nullptr;
        }};
        SMBConnector::connect(
            nullptr, [](const std::optional<QString>&) {}, [](const QString&) {});
        QTRY_COMPARE(SMBConnector::runningCount(), 0);
        QTRY_VERIFY(script.steps.isEmpty());
        QCOMPARE(script.failures, QStringList());
        const QStringList cleaned{u"smb://anna@nas/Team"_qs, u"nas2"_qs, u"smb://bob@nas3/s"_qs};
        QCOMPARE(offered, cleaned);
        QCOMPARE(Preferences::smbHistory(), cleaned);
        QVERIFY(!configText().contains("RET"));
    }

    // The settings file is the owner's alone: the test's home starts with one made readable
    // by all (as an older version left it), and every write leaves it 0600, also after it
    // was widened or deleted meanwhile.
    void settingsFileIsPrivate()
    {
        const QByteArray path = QFile::encodeName(configPath());
        const auto mode = [&] {
            Preferences::sync();
            struct stat st;
            return ::stat(path.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        const mode_t previous = ::umask(022);
        Preferences::setShowHidden(true);
        QCOMPARE(mode(), 0600);
        QCOMPARE(::chmod(path.constData(), 0644), 0);
        Preferences::setSmbLastUser(u"anna"_qs);
        QCOMPARE(mode(), 0600);
        QCOMPARE(::unlink(path.constData()), 0);
        Preferences::setSmbHistory({u"nas"_qs});
        QCOMPARE(mode(), 0600);
        QCOMPARE(Preferences::smbHistory(), QStringList{u"nas"_qs});
        ::umask(previous);
    }

    void history_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("first") << QStringList() << u"server"_qs << QStringList{u"server"_qs};
        QTest::newRow("one entry for every spelling") << QStringList{u"server"_qs, u"nas"_qs, u"SERVER"_qs}
                                                      << u"Server"_qs << QStringList{u"Server"_qs, u"nas"_qs};
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten.append(u"host%1"_qs.arg(i));
        QTest::newRow("eleventh pushes the oldest out")
            << ten << u"new"_qs << (QStringList{u"new"_qs} + ten.mid(0, 9));
        QTest::newRow("moving an entry keeps ten")
            << ten << u"HOST10"_qs << (QStringList{u"HOST10"_qs} + ten.mid(0, 9));
        QTest::newRow("password never stored")
            << QStringList{u"smb://user@host/s"_qs} << u"smb://user:secret@host/s"_qs
            << QStringList{u"smb://user@host/s"_qs};
        QTest::newRow("a port is no password") << QStringList{u"nas"_qs} << u"smb://host:445/s/a@b"_qs
                                               << QStringList{u"smb://host:445/s/a@b"_qs, u"nas"_qs};
        QTest::newRow("password with an at sign and a folder with one")
            << QStringList() << u"smb://anna:a@b@host:445/s/c@d"_qs
            << QStringList{u"smb://anna@host:445/s/c@d"_qs};
    }

    void history()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, accepted);
        QFETCH(QStringList, after);
        QCOMPARE(SMBAddress::historyAfterAccepting(before, accepted), after);
    }
};

TANDRO_TEST_MAIN(TestSMBAddress)
#include "tst_smb_address.moc"
