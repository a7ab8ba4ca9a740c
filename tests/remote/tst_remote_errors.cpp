// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// What the tools say when they fail, turned into the program's words: curl's exit codes,
// the messages of ssh and sftp, the SMB helper's and the mount service's; the tool's text
// stays as the detail, and a text without words of ours is shown as it is.
#include "core/Error.h"
#include "remote/RemoteErrors.h"
#include "smb/SMBMountService.h"
#include "smb/SMBShareListing.h"
#include "support/TestMain.h"

#include <cerrno>

// Feeds sample failure texts and status codes through the classifiers and checks which
// NetworkFailure, if any, comes back. The slots ending in _data fill a table, and QtTest runs the
// slot of the same name once for each row. RemoteErrors::classify names the kind, worded builds a
// message and a detail from it, and forItem puts an item's name in front of that message. An empty
// optional stands for a failure without a kind. The expected sentences follow the test language,
// so an edit to a wording has to be made here in both languages.
Q_DECLARE_METATYPE(std::optional<NetworkFailure>)

namespace {

using Kind = std::optional<NetworkFailure>;

bool english()
{
    return testsupport::testLanguage() == u"en";
}

} // namespace

// The inputs are literals and errno constants, so no server has to be present. To cover a new
// phrase of a tool, add a row; the checking slots stay as they are.
class TestRemoteErrors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows that share an exit code or a phrase but expect different kinds matter most: they show
    // that neither the code nor the phrase alone decides.
    void toolTexts_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<Kind>("kind");
        // curl, as it ends a run or reports one transfer of a batch.
        QTest::newRow("curl 6") << u"curl: (6) Could not resolve host: nas.example"_qs
                                << Kind(NetworkFailure::hostNotFound);
        // Exit code 7 covers every failed connect, so the text after it has to decide: without
        // "Connection refused" the row expects unreachable, with it the next row expects refused.
        QTest::newRow("curl 7, nothing there")
            << u"curl: (7) Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server"_qs
            << Kind(NetworkFailure::unreachable);
        QTest::newRow("curl 7, refused")
            << u"curl: (7) Failed to connect to h port 21: Connection refused"_qs << Kind(NetworkFailure::refused);
        QTest::newRow("curl 28") << u"curl: (28) Operation timed out after 120001 milliseconds"_qs
                                 << Kind(NetworkFailure::timedOut);
        QTest::newRow("curl 56") << u"curl: (56) Recv failure: Connection reset by peer"_qs
                                 << Kind(NetworkFailure::connectionLost);
        QTest::newRow("curl 67") << u"curl: (67) Access denied: 530"_qs << Kind(NetworkFailure::login);
        QTest::newRow("curl 60") << u"curl: (60) SSL certificate problem: self-signed certificate"_qs
                                 << Kind(NetworkFailure::certificate);
        QTest::newRow("curl 35, certificate")
            << u"curl: (35) error:0A000086:SSL routines::certificate verify failed"_qs
            << Kind(NetworkFailure::certificate);
        // Same exit code as the row above, but nothing here speaks of a certificate. The empty
        // Kind keeps a protocol mismatch from being shown as a certificate problem.
        QTest::newRow("curl 35, no common protocol")
            << u"curl: (35) error:0A00042E:SSL routines::tlsv1 alert protocol version"_qs << Kind();
        QTest::newRow("curl 51") << u"curl: (51) SSL: no alternative certificate subject name matches"_qs
                                 << Kind(NetworkFailure::certificate);
        QTest::newRow("curl 9") << u"curl: (9) Server denied you to change to the given directory"_qs
                                << Kind(NetworkFailure::notOpened);
        QTest::newRow("curl 78") << u"curl: (78) The file does not exist"_qs << Kind(NetworkFailure::notOpened);
        // Code 25 only says that the upload failed; the FTP reply at the end tells why. 552
        // expects noSpace and 553 in the next row expects permission.
        QTest::newRow("curl 25, full") << u"curl: (25) Failed FTP upload: 552"_qs << Kind(NetworkFailure::noSpace);
        QTest::newRow("curl 25, refused") << u"curl: (25) Failed FTP upload: 553"_qs
                                          << Kind(NetworkFailure::permission);
        // The 550 reply is not enough to pick a kind here, because a QUOT command can fail for
        // many reasons. The text has to come through unchanged.
        QTest::newRow("curl 21 stays as it is") << u"curl: (21) QUOT command failed with 550"_qs << Kind();
        // ssh and sftp.
        QTest::newRow("ssh login")
            << u"tandrosftp@127.0.0.1: Permission denied (publickey,password).\nConnection closed"_qs
            << Kind(NetworkFailure::login);
        // The closing line "Connection closed" follows many ssh failures. It must not win over the
        // line that names the cause, or this row would come out as connectionLost.
        QTest::newRow("ssh unknown name")
            << u"ssh: Could not resolve hostname nas: Name or service not known\nConnection closed"_qs
            << Kind(NetworkFailure::hostNotFound);
        QTest::newRow("ssh refused") << u"ssh: connect to host 127.0.0.1 port 9: Connection refused"_qs
                                     << Kind(NetworkFailure::refused);
        QTest::newRow("ssh no route") << u"ssh: connect to host 10.0.0.9 port 22: No route to host"_qs
                                      << Kind(NetworkFailure::unreachable);
        QTest::newRow("ssh timeout") << u"Connection timed out during banner exchange\nConnection closed"_qs
                                     << Kind(NetworkFailure::timedOut);
        QTest::newRow("ssh server gone silent") << u"Timeout, server 127.0.0.1 not responding."_qs
                                                << Kind(NetworkFailure::timedOut);
        // "Permission denied" means two things: with the list of login methods in brackets, as in
        // the ssh login row, it is a refused login; after a remote operation it is a missing right
        // on the file.
        QTest::newRow("sftp permission") << u"remote open(\"/home/u/x\"): Permission denied"_qs
                                         << Kind(NetworkFailure::permission);
        QTest::newRow("sftp missing") << u"File \"/home/u/no such file\" not found."_qs
                                      << Kind(NetworkFailure::noSuchItem);
        QTest::newRow("sftp full") << u"Couldn't write to remote file \"/x\": No space left on device"_qs
                                   << Kind(NetworkFailure::noSpace);
        // Here the closed connection is the only thing said, so it is the cause itself and not the
        // trailing line of another failure.
        QTest::newRow("ssh lost") << u"Connection closed by 127.0.0.1 port 22"_qs
                                  << Kind(NetworkFailure::connectionLost);
        QTest::newRow("sftp, unknown words") << u"remote readdir(\"/x\"): Bad message"_qs << Kind();
    }
    // Checks classify and worded on the same text, so the kind and the sentence built from it
    // can't drift apart.
    void toolTexts()
    {
        QFETCH(QString, said);
        QFETCH(Kind, kind);
        QCOMPARE(RemoteErrors::classify(said), kind);
        const RemoteError error = RemoteErrors::worded(said);
        // With a kind, the message is the program's sentence and the detail keeps the tool's text.
        // Without one, the tool's text is the message and the detail stays empty, so the same text
        // isn't shown twice.
        if (kind) {
            QCOMPARE(error.message, NetworkFailures::text(*kind));
            QCOMPARE(error.detail, said);
        } else {
            QCOMPARE(error.message, said);
            QVERIFY(error.detail.isEmpty());
        }
    }

    // The words themselves, in the language in force; one item of a batch is named in front.
    void wordsInBothLanguages()
    {
        const RemoteError login = RemoteErrors::worded(u"curl: (67) Access denied: 530"_qs);
        QCOMPARE(login.message, english() ? u"The server refused the login: check the user name and password."_qs
                                          : u"Server odmítl přihlášení: zkontrolujte uživatelské jméno a heslo."_qs);
        // The name goes in front in the quotation marks of the language, then a colon, then the
        // sentence for the kind. The detail checked below keeps the tool's text without the name.
        const RemoteError item = RemoteErrors::forItem(u"docs/a.txt"_qs, u"remote open(\"a\"): Permission denied"_qs);
        QCOMPARE(item.message, english() ? u"“docs/a.txt”: You don’t have permission."_qs
                                         : u"„docs/a.txt“: Nemáte potřebná oprávnění."_qs);
        QCOMPARE(item.detail, u"remote open(\"a\"): Permission denied"_qs);
        QCOMPARE(NetworkFailures::text(NetworkFailure::certificate),
                 english() ? u"The server’s certificate isn’t trusted."_qs : u"Certifikát serveru není důvěryhodný."_qs);
        QCOMPARE(NetworkFailures::text(NetworkFailure::timedOut),
                 english() ? u"The server didn’t answer in time."_qs : u"Server neodpověděl včas."_qs);
    }

    // One table serves two sources: a status of 0 sends the row to the helper's text, any other
    // status to the mount service's errno value. A row therefore fills only the column that is
    // read.
    void smbHelperAndMountService_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("status"); // 0: the helper's text is read instead
        QTest::addColumn<Kind>("kind");
        QTest::newRow("helper: credentials") << u"tandro-smbutil: //u@nas: Authentication error"_qs << 0
                                             << Kind(NetworkFailure::login);
        QTest::newRow("helper: refused") << u"tandro-smbutil: //127.0.0.1:1: Connection refused"_qs << 0
                                         << Kind(NetworkFailure::refused);
        QTest::newRow("helper: unknown host") << u"tandro-smbutil: //nas: Unknown host"_qs << 0
                                              << Kind(NetworkFailure::hostNotFound);
        QTest::newRow("helper: timed out") << u"tandro-smbutil: //nas: Connection timed out"_qs << 0
                                           << Kind(NetworkFailure::timedOut);
        QTest::newRow("helper: no route") << u"tandro-smbutil: //nas: No route to host"_qs << 0
                                          << Kind(NetworkFailure::unreachable);
        // "Invalid argument" expects no kind: the helper's known prefix alone must not lead to
        // one.
        QTest::newRow("helper: other") << u"tandro-smbutil: //nas: Invalid argument"_qs << 0 << Kind();
        QTest::newRow("mount: refused") << QString() << ECONNREFUSED << Kind(NetworkFailure::refused);
        // EACCES from a mount is expected to mean refused credentials, unlike sftp's "Permission
        // denied" on a single file, which is a matter of rights.
        QTest::newRow("mount: credentials") << QString() << EACCES << Kind(NetworkFailure::login);
        QTest::newRow("mount: unreachable") << QString() << EHOSTUNREACH << Kind(NetworkFailure::unreachable);
        QTest::newRow("mount: other") << QString() << EIO << Kind();
    }
    void smbHelperAndMountService()
    {
        QFETCH(QString, said);
        QFETCH(int, status);
        QFETCH(Kind, kind);
        // 0 can serve as the switch because no errno constant has that value; ECONNREFUSED, for
        // example, is non-zero and so goes to SMBMountService.
        QCOMPARE(status ? SMBMountService::failureOf(status) : SMBShareListing::failureOf(said), kind);
    }
};

TANDRO_TEST_MAIN(TestRemoteErrors)
#include "tst_remote_errors.moc"
