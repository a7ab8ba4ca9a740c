// SPDX-License-Identifier: GPL-3.0-or-later
// Server addresses as typed into the path bar and kept in the hotlist: what each names, and
// the address of a server folder, which reads back as the same login, never with a password.
#include "remote/RemoteAddress.h"
#include "support/TestMain.h"

class TestRemoteAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("proto");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<QString>("path");
        QTest::newRow("sftp with everything")
            << u"sftp://anna:p%40ss@files.example.com:2222/var/www/"_qs << true << u"sftp"_qs
            << u"files.example.com"_qs << 2222 << u"anna"_qs << u"p@ss"_qs << false << u"var/www"_qs;
        QTest::newRow("sftp, default port, no user")
            << u"sftp://127.0.0.1"_qs << true << u"sftp"_qs << u"127.0.0.1"_qs << 22 << QString() << QString()
            << false << QString();
        QTest::newRow("ftp without a user is anonymous")
            << u"ftp://ftp.example.com/pub/linux"_qs << true << u"ftp"_qs << u"ftp.example.com"_qs << 21
            << QString() << QString() << true << u"pub/linux"_qs;
        QTest::newRow("ftp as anonymous") << u"ftp://anonymous@h/"_qs << true << u"ftp"_qs << u"h"_qs << 21
                                          << QString() << QString() << true << QString();
        QTest::newRow("ftps with a user") << u"FTPS://petr@h:990/a%20b"_qs << true << u"ftps"_qs << u"h"_qs
                                          << 990 << u"petr"_qs << QString() << false << u"a b"_qs;
        QTest::newRow("IPv6") << u"sftp://anna@[::1]:2200/x"_qs << true << u"sftp"_qs << u"::1"_qs << 2200
                              << u"anna"_qs << QString() << false << u"x"_qs;
        QTest::newRow("no host") << u"sftp:///pub"_qs << false << QString() << QString() << 0 << QString()
                                 << QString() << false << QString();
        QTest::newRow("another scheme") << u"http://h/pub"_qs << false << QString() << QString() << 0
                                        << QString() << QString() << false << QString();
        QTest::newRow("smb is not a login of these") << u"smb://h/share"_qs << false << QString() << QString()
                                                     << 0 << QString() << QString() << false << QString();
    }

    void typedAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(bool, read);
        const std::optional<RemoteConfig> config = RemoteAddress::config(QUrl(typed, QUrl::TolerantMode));
        QCOMPARE(config.has_value(), read);
        if (!read)
            return;
        QFETCH(QString, proto);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, anonymous);
        QFETCH(QString, path);
        QCOMPARE(RemoteProtocols::rawValue(config->proto), proto);
        QCOMPARE(config->host, host);
        QCOMPARE(config->port, qint64(port));
        QCOMPARE(config->user, user);
        QCOMPARE(config->password, password);
        QCOMPARE(config->anonymous, anonymous);
        QCOMPARE(config->initialPath, path);

        // The folder's address is the same login and folder, without the password.
        const QUrl kept = RemoteAddress::address(*config, config->initialPath);
        QVERIFY(kept.password().isEmpty());
        if (!password.isEmpty())
            QVERIFY2(!kept.toString(QUrl::FullyEncoded)
                             .contains(QString::fromLatin1(QUrl::toPercentEncoding(password))) &&
                         !kept.toDisplayString().contains(password),
                     qPrintable(kept.toString()));
        const std::optional<RemoteConfig> again = RemoteAddress::config(kept);
        QVERIFY(again);
        QCOMPARE(again->proto, config->proto);
        QCOMPARE(again->host, config->host);
        QCOMPARE(again->port, config->port);
        QCOMPARE(again->user, config->user);
        QCOMPARE(again->anonymous, config->anonymous);
        QCOMPARE(again->initialPath, config->initialPath);
        QVERIFY(again->password.isEmpty());
    }

    void addressesOfServerFolders()
    {
        RemoteConfig login;
        login.proto = RemoteProtocol::sftp;
        login.host = u"files.example.com"_qs;
        login.port = 22;
        login.user = u"anna"_qs;
        login.password = u"secret"_qs;
        QCOMPARE(RemoteAddress::address(login, u"var/www"_qs).toString(),
                 u"sftp://anna@files.example.com/var/www"_qs);
        QCOMPARE(RemoteAddress::address(login, QString()).toString(), u"sftp://anna@files.example.com/"_qs);
        login.port = 2222;
        QCOMPARE(RemoteAddress::address(login, u"a b/#1"_qs).toString(QUrl::FullyEncoded),
                 u"sftp://anna@files.example.com:2222/a%20b/%231"_qs);
        login.proto = RemoteProtocol::ftp;
        login.anonymous = true;
        login.port = 21;
        QCOMPARE(RemoteAddress::address(login, u"pub"_qs).toString(), u"ftp://files.example.com/pub"_qs);
    }
};

TANDRO_TEST_MAIN(TestRemoteAddress)
#include "tst_remote_address.moc"
