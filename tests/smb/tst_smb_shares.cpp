// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the share-listing helper's answer, and the target it is given.
#include "smb/SMBShareListing.h"
#include "support/TestMain.h"

// Checks how SMBShareListing turns a listing into sorted share names, tells connection failures
// from other errors, builds the target string, and reports a helper that cannot start. The first
// three are table-driven and work on plain strings and values, so they need no server. The last
// one changes the helper path, a setting that outlives the call, and puts it back to empty
// afterwards.
class TestSMBShares : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseShares_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("shares");
        // The header puts "Type" at column 24, counting from 0, and the dash line marks where the
        // rows begin.
        const QString header =
            u"Share                   Type      Comments\n---------------------------------\n"_qs;
        // Pipes, printers and names ending in "$" drop out, even ADMIN$, which is a disk. Sorting
        // ignores case and compares numbers by value, so 2 precedes 10. The types stand at column
        // 12 here, not under the header's 24, and must still be found.
        QTest::newRow("disk shares only, in the file browser's order")
            << header + u"Public      Disk\nIPC$        Pipe        IPC Service\nADMIN$      Disk\n"
                        "photos 2    Disk\nPhotos 10   Disk\nPrinter1    Printer\n"_qs
            << QStringList{u"photos 2"_qs, u"Photos 10"_qs, u"Public"_qs};
        // Rows count only after a dash line, so the valid-looking "Public  Disk" is not read.
        QTest::newRow("no dashes, no shares") << u"Share  Type\nPublic  Disk\n"_qs << QStringList();
        QTest::newRow("a name with spaces stays whole")
            << header + u"Team Data               Disk      Shared by the team\n"_qs
            << QStringList{u"Team Data"_qs};
        QTest::newRow("comment and footer ignored")
            << header + u"public                  Disk      Disk space for all\n\n3 shares listed\n"_qs
            << QStringList{u"public"_qs};
        // "Disks" is no type, while a tab separates name and type as well as spaces do.
        QTest::newRow("type word must be whole")
            << header + u"Media   Disks\nData\tDisk\n"_qs << QStringList{u"Data"_qs};
        // The carriage return must not stick to the dash line or the type word, and "a" sorts
        // before "B" regardless of case.
        QTest::newRow("Windows line ends")
            << u"Share Type\r\n------\r\nB  Disk\r\na  Disk\r\n"_qs << QStringList{u"a"_qs, u"B"_qs};
        QTest::newRow("later dash lines skipped")
            << header + u"x  Disk\n-----\ny  Disk\n"_qs << QStringList{u"x"_qs, u"y"_qs};
        QTest::newRow("only the header") << header << QStringList();
        // The type column is where the header says; names and comments may hold type words.
        QTest::newRow("a type word inside a name")
            << header + u"My Disk Share           Disk      \n"_qs << QStringList{u"My Disk Share"_qs};
        // Column 24 holds the second "Disk", so everything before it is the name; the words in the
        // comment have no say.
        QTest::newRow("a name ending in a type word, a comment full of them")
            << header + u"Backup Disk             Disk      Printer Disk Pipe\n"_qs
            << QStringList{u"Backup Disk"_qs};
        // Column 24 says "Printer", so the row is dropped despite "Disk" on both sides.
        QTest::newRow("a printer whose name holds Disk")
            << header + u"Disk Printer            Printer   Disk\n"_qs << QStringList();
        // printf pads by bytes: "á" takes two, so the type word comes one character early.
        QTest::newRow("columns counted in bytes")
            << header + u"Zálohy Disk            Disk      Printer\nPublic                  Disk\n"_qs
            << QStringList{u"Public"_qs, u"Zálohy Disk"_qs};
        // Taking the first "Disk" would cut "My Disk Share" down to "My". The "Data" line ends in
        // "space", so there the first type word decides.
        QTest::newRow("without a type column, the type word that ends the line")
            << u"Share\n-----\nMy Disk Share  Disk\nIPC$  Pipe  IPC Service\nData  Disk  Disk space\n"_qs
            << QStringList{u"Data"_qs, u"My Disk Share"_qs};
    }

    void parseShares()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, shares);
        QCOMPARE(SMBShareListing::parseShares(output), shares);
    }

    void connectionProblem_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("problem");
        QTest::newRow("refused") << u"tandro-smbutil: //127.0.0.1:1: Connection refused"_qs << true;
        QTest::newRow("unknown host") << u"tandro-smbutil: //nas: Unknown host"_qs << true;
        QTest::newRow("timed out") << u"tandro-smbutil: //nas: Connection timed out"_qs << true;
        QTest::newRow("no route") << u"tandro-smbutil: //nas: No route to host"_qs << true;
        // These messages come without the program name and host, so recognition cannot depend on
        // that prefix.
        QTest::newRow("network") << u"Network is unreachable"_qs << true;
        QTest::newRow("host down") << u"Host is down"_qs << true;
        QTest::newRow("could not connect") << u"Could not connect to server"_qs << true;
        // An authentication error means the server did answer, so it must not count as a
        // connection problem.
        QTest::newRow("authentication") << u"tandro-smbutil: //anna@nas: Authentication error"_qs << false;
        QTest::newRow("helper missing") << u"execve: No such file or directory"_qs << false;
    }

    void connectionProblem()
    {
        QFETCH(QString, output);
        QFETCH(bool, problem);
        QCOMPARE(SMBShareListing::isConnectionProblem(output), problem);
    }

    void target_data()
    {
        QTest::addColumn<QString>("user"); // "-" for none
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("target");
        QTest::newRow("host only") << u"-"_qs << u"nas"_qs << -1 << u"//nas"_qs;
        QTest::newRow("port") << u"-"_qs << u"nas"_qs << 139 << u"//nas:139"_qs;
        // An empty name is passed as a present but empty value and must not leave a stray "@"
        // before the host.
        QTest::newRow("empty user is none") << QString() << u"nas"_qs << -1 << u"//nas"_qs;
        QTest::newRow("user with a space") << u"anna novak"_qs << u"nas"_qs << -1 << u"//anna%20novak@nas"_qs;
        // Left raw, "@" would look like the end of the user part and ":" like the start of a
        // password, so they become %40 and %3A.
        QTest::newRow("user with at and colon")
            << u"anna@corp:x"_qs << u"nas"_qs << 445 << u"//anna%40corp%3Ax@nas:445"_qs;
        // The semicolon stays unescaped because it separates the domain from the name.
        QTest::newRow("domain account") << u"CORP;anna"_qs << u"nas"_qs << -1 << u"//CORP;anna@nas"_qs;
        // The brackets keep the colons of the address apart from the one before the port.
        QTest::newRow("IPv6") << u"-"_qs << u"::1"_qs << 4450 << u"//[::1]:4450"_qs;
    }

    void target()
    {
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, target);
        // Table cells cannot be left out, so "-" and a negative port stand for absent values and
        // become empty optionals here.
        const std::optional<QString> u = user == u"-" ? std::nullopt : std::optional<QString>(user);
        const std::optional<int> p = port < 0 ? std::nullopt : std::optional<int>(port);
        QCOMPARE(SMBShareListing::target(u, host, p), target);
    }

    void missingHelperIsAFailureWithReason()
    {
        SMBShareListing::setSmbutilPath(u"/nonexistent/tandro-smbutil"_qs);
        const SMBShareListing::Result result =
            SMBShareListing::runSmbutil({u"view"_qs, u"-N"_qs, u"//nas"_qs});
        // Restored before the checks, because a failing QCOMPARE returns at once and would leave
        // the bad path set for later tests.
        SMBShareListing::setSmbutilPath(QString());
        QCOMPARE(result.status, -1);
        QVERIFY(!result.output.isEmpty());
        // A helper that cannot start is a local fault, so its reason must not be taken for an
        // unreachable server.
        QVERIFY(!SMBShareListing::isConnectionProblem(result.output));
    }
};

TANDRO_TEST_MAIN(TestSMBShares)
#include "tst_smb_shares.moc"
