// SPDX-License-Identifier: GPL-3.0-or-later
// The share-listing helper against the test smbd: shares as guest and as the test user,
// user names the server maps ("tandro user", "tandro@corp"), and the two kinds of failure.
#include "smb/SMBShareListing.h"
#include "support/DesktopSession.h"

using testsupport::ServerEnvironment;

namespace {

// Runs the helper directly, without the connector or its dialogs, and returns its exit status and
// raw output. A missing user means guest.
SMBShareListing::Result list(const std::optional<QString>& user, const std::optional<QString>& password,
                             const QString& host = u"127.0.0.1"_qs, std::optional<int> port = std::nullopt)
{
    // The test server listens on a port known only at run time, so a missing port is filled in
    // from the environment. A port given by the caller, such as 1 in the "refused port" row, is
    // left alone.
    if (!port)
        port = ServerEnvironment::instance().port(u"SMB_PORT"_qs);
    // User, host and port are joined into one target argument; the password travels separately and
    // is not part of the argument list.
    return SMBShareListing::runSmbutil({u"view"_qs, u"-N"_qs, SMBShareListing::target(user, host, port)},
                                       password);
}

} // namespace

class TestSMBListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVERS();
        SMBShareListing::setSmbutilPath(QStringLiteral(TANDRO_SMBUTIL_PATH));
    }

    void listsShares_data()
    {
        QTest::addColumn<QString>("user"); // empty: guest
        QTest::addColumn<QStringList>("shares");
        // Both lists are in the order expected from parseShares(), since QStringList compares by
        // position. They differ in "private" alone.
        const QStringList guest{u"public"_qs, u"Team Data"_qs, u"Zálohy Disk"_qs};
        const QStringList member{u"private"_qs, u"public"_qs, u"Team Data"_qs, u"Zálohy Disk"_qs};
        // The private share is listed only to the user who may open it.
        QTest::newRow("guest") << QString() << guest;
        QTest::newRow("test user") << ServerEnvironment::instance().value(u"SMB_USER"_qs) << member;
        // This name and the next are accounts the server maps to one that may open "private". The
        // space and the at sign must survive being put into the target, where a plain "@" could be
        // taken for the end of the user part.
        QTest::newRow("user name with a space") << u"tandro user"_qs << member;
        QTest::newRow("user name with an at sign") << u"tandro@corp"_qs << member;
        // The domain stands before the user, divided by a semicolon: WORKGROUP;name.
        QTest::newRow("domain account")
            << u"WORKGROUP;"_qs + ServerEnvironment::instance().value(u"SMB_USER"_qs) << member;
    }

    void listsShares()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, shares);
        // A guest gets neither user nor password. The other rows share one password, as the names
        // lead to the same rights.
        const auto result = user.isEmpty()
                                ? list(std::nullopt, std::nullopt)
                                : list(user, ServerEnvironment::instance().value(u"SMB_PASSWORD"_qs));
        QVERIFY2(result.status == 0, qPrintable(result.output));
        QCOMPARE(SMBShareListing::parseShares(result.output), shares);
        // The layout promised to the reader: a header ending in dashes, a type word per share.
        QVERIFY(result.output.contains(QRegularExpression(u"^---"_qs, QRegularExpression::MultilineOption)));
        // The raw output must name the IPC$ pipe, while the exact comparison above shows that
        // parseShares() leaves it out of the shares.
        QVERIFY(result.output.contains(
            QRegularExpression(u"^IPC\\$\\s+Pipe\\b"_qs, QRegularExpression::MultilineOption)));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: the test server's
        QTest::addColumn<bool>("connectionProblem");
        QTest::addColumn<QString>("words");
        const QString user = ServerEnvironment::instance().value(u"SMB_USER"_qs);
        QTest::newRow("wrong password")
            << user << u"wrong"_qs << u"127.0.0.1"_qs << 0 << false << u"Authentication error"_qs;
        // The empty password becomes nullopt in failures(), so the helper gets none at all and
        // must fail instead of listing as a guest.
        QTest::newRow("no password for a user")
            << user << QString() << u"127.0.0.1"_qs << 0 << false << u"Authentication error"_qs;
        // The mapping of names must not let a wrong password through.
        QTest::newRow("mapped name, wrong password") << u"tandro user"_qs << u"Sm:b p@s"_qs << u"127.0.0.1"_qs
                                                     << 0 << false << u"Authentication error"_qs;
        // Counts as a connection problem, unlike the rows above: the server was not reached, so
        // asking for another password would not help.
        QTest::newRow("refused port")
            << QString() << QString() << u"127.0.0.1"_qs << 1 << true << u"Connection refused"_qs;
        // Names resolve through loopback only here, so this one fails at once.
        QTest::newRow("unknown host")
            << QString() << QString() << u"no-such-host.invalid"_qs << 0 << true << u"Unknown host"_qs;
    }

    void failures()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, connectionProblem);
        QFETCH(QString, words);
        const auto result = list(user.isEmpty() ? std::nullopt : std::optional<QString>(user),
                                 password.isEmpty() ? std::nullopt : std::optional<QString>(password), host,
                                 port ? std::optional<int>(port) : std::nullopt);
        QVERIFY(result.status != 0);
        QVERIFY2(result.output.contains(words), qPrintable(result.output));
        // The caller can tell the two kinds of failure apart by the output text alone; the exit
        // status is only checked for being other than 0.
        QCOMPARE(SMBShareListing::isConnectionProblem(result.output), connectionProblem);
        // Error text must not be read as share names.
        QVERIFY(SMBShareListing::parseShares(result.output).isEmpty());
    }
};

TANDRO_SESSION_TEST_MAIN(TestSMBListing)
#include "tst_smb_listing.moc"
