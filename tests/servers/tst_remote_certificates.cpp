// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// FTPS servers whose certificate nobody vouches for, against a vsftpd of the test's own with
// its self-signed certificate: the panel asks with the certificate's SHA-256 fingerprint,
// Trust pins it for that server and later connections ask nothing; another vsftpd with
// another certificate on the same port is refused, and no name or password goes to a server
// before its certificate is trusted.
#include "core/Localization.h"
#include "core/Preferences.h"
#include "connect/RemoteConnectDialog.h"
#include "remote/CertificateTrust.h"
#include "support/ModalScript.h"
#include "support/OwnFtpServer.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace paneltest;
using testsupport::OwnFtpServer;
using testsupport::ServerFolder;

namespace {

/// "A1:81:…", as `openssl x509 -fingerprint -sha256` prints it for the file.
QString opensslFingerprint(const QString& certificate)
{
    QProcess tool;
    tool.start(u"openssl"_qs,
               {u"x509"_qs, u"-in"_qs, certificate, u"-noout"_qs, u"-fingerprint"_qs, u"-sha256"_qs});
    if (!tool.waitForFinished(30000))
        return QString();
    return QString::fromLatin1(tool.readAllStandardOutput().trimmed()).section(u'=', 1);
}

QString failureOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const Error& e) {
        return e.message;
    }
    return QString();
}

/// What the tool said about the failure: behind our words where there are any.
QString toolTextOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const Error& e) {
        return e.detail.isEmpty() ? e.message : e.detail;
    }
    return QString();
}

/// The connect dialog answered for an FTPS server, the certificate checked; when the
/// connection does not come about, the dialog says why (in `said`) and is cancelled.
testsupport::ModalScript::Step answer(const RemoteConfig& config, const QString& folder, QString* said)
{
    return testsupport::ModalScript::on<RemoteConnectDialog>([config, folder, said](RemoteConnectDialog* d) {
        d->protocolControl()->segment(1)->click();
        d->hostField()->setText(config.host);
        d->portField()->setText(QString::number(config.port));
        d->userField()->setText(config.user);
        d->passwordField()->setText(config.password);
        d->pathField()->setText(folder);
        d->certificateCheckbox()->setChecked(false);
        d->accept();
        if (!QTest::qWaitFor([d] { return !d->isConnecting(); }, 60000) || !d->isVisible())
            return;
        *said = d->statusLabel()->text();
        d->reject();
    });
}

} // namespace

class TestRemoteCertificates : public QObject
{
    Q_OBJECT

    /// What the connect dialog said when the connection did not come about.
    QString said;

    /// Connects `panel` through the dialog; the questions go to `prompt`.
    void connectThroughTheDialog(FilePanelView& panel, const RemoteConfig& config, const QString& folder)
    {
        testsupport::ModalScript dialogs;
        said.clear();
        dialogs.steps = {answer(config, folder, &said)};
        panel.connectFTP();
        QVERIFY(dialogs.steps.isEmpty());
    }

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }
    void init() { Preferences::setRemoteServers({}); }

    // The check itself: what the server shows, pinned, then another server on its port.
    void checkTrustAndChange()
    {
        QTemporaryDir firstState, secondState;
        auto server = std::make_unique<OwnFtpServer>(RemoteProtocol::ftps, firstState.path());
        QVERIFY(server->running());
        RemoteConfig config = server->config();
        ServerFolder folder(config);
        folder.write(u"hello.txt"_qs, "hi");

        CertificateTrust::Check check = CertificateTrust::check(config);
        QCOMPARE(check.state, CertificateTrust::Check::State::unknown);
        QCOMPARE(check.presented.fingerprint, opensslFingerprint(server->certificate()));
        QCOMPARE(check.presented.subject, u"CN = 127.0.0.1"_qs);
        // Nobody vouches for it: a connection that checks it the usual way fails.
        QCOMPARE(failureOf([&] { RemoteSession(config).list(folder.remote()); }),
                 L(u"Certifikát serveru není důvěryhodný."));
        QVERIFY(toolTextOf([&] { RemoteSession(config).list(folder.remote()); }).startsWith(u"curl: (60)"_qs));
        // The check logged in as nobody: the user's name went nowhere.
        QCOMPARE(server->logins(), 0);
        QFile log(firstState.path() + u"/ftps.log"_qs);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().contains("[" + config.user.toUtf8() + "]"));

        CertificateTrust::trust(config.host, config.port, check.presented);
        check = CertificateTrust::check(config);
        QCOMPARE(check.state, CertificateTrust::Check::State::trusted);
        QCOMPARE(check.pin, CertificateTrust::remembered(config.host, config.port).pin);
        RemoteConfig pinned = config;
        pinned.certificatePin = check.pin;
        QCOMPARE(RemoteSession(pinned).list(folder.remote()).size(), 1);

        // Another server with another certificate on the same port.
        const int port = server->port();
        server.reset();
        OwnFtpServer other(RemoteProtocol::ftps, secondState.path(), port);
        QVERIFY(other.running());
        check = CertificateTrust::check(config);
        QCOMPARE(check.state, CertificateTrust::Check::State::changed);
        QCOMPARE(check.storedFingerprint, opensslFingerprint(firstState.path() + u"/cert.pem"_qs));
        QCOMPARE(check.presented.fingerprint, opensslFingerprint(other.certificate()));
        QVERIFY(check.storedFingerprint != check.presented.fingerprint);
        // A session that still holds the old pin is refused in our words.
        QCOMPARE(failureOf([&] { RemoteSession(pinned).list(folder.remote()); }),
                 RemoteSession::changedCertificateText());
        QCOMPARE(other.logins(), 0);

        // Not verifying, by the user's choice for this server: no question, it connects.
        RemoteConfig ignoring = config;
        ignoring.ignoreCertificate = true;
        QCOMPARE(CertificateTrust::check(ignoring).state, CertificateTrust::Check::State::trusted);
        QCOMPARE(RemoteSession(ignoring).list(folder.remote()).size(), 1);
    }

    // In the panel: Cancel trusts nothing, Trust connects and the next connection asks
    // nothing; a changed certificate is refused (Cancel the default), Forget asks anew.
    void panelAsksOnceAndRefusesAChange()
    {
        QTemporaryDir firstState, secondState;
        auto server = std::make_unique<OwnFtpServer>(RemoteProtocol::ftps, firstState.path());
        QVERIFY(server->running());
        const RemoteConfig config = server->config();
        ServerFolder folder(config);
        folder.write(u"hello.txt"_qs, "hi");
        const QString fingerprint = opensslFingerprint(server->certificate());

        FilePanelView panel(u"panelA"_qs);
        QVERIFY(listed(panel));
        ScriptedPrompt prompt;
        prompt.answers = {Prompt::Answer{1, false}};
        connectThroughTheDialog(panel, config, folder.remote());
        QTRY_COMPARE_WITH_TIMEOUT(prompt.questions.size(), 1, 30000);
        const Prompt::Message question = prompt.questions.first();
        QCOMPARE(question.title, L(u"Neznámý certifikát serveru %@", config.host));
        QVERIFY2(question.text.contains(fingerprint) && question.text.contains(u"CN = 127.0.0.1"_qs),
                 qPrintable(question.text));
        QCOMPARE(question.buttons, (QStringList{L(u"Důvěřovat a připojit"), L(u"Zrušit")}));
        QCOMPARE(question.defaultButton, 1);
        QCOMPARE(said, L(u"Certifikát serveru není důvěryhodný."));
        QVERIFY(listed(panel));
        QVERIFY(!panel.isRemote());
        QVERIFY(CertificateTrust::remembered(config.host, config.port).pin.isEmpty());

        prompt.answers = {Prompt::Answer{0, false}};
        connectThroughTheDialog(panel, config, folder.remote());
        QVERIFY(listed(panel, 60000));
        QCOMPARE(prompt.questions.size(), 2);
        QVERIFY(panel.isRemote());
        QCOMPARE(itemNames(panel), QStringList{u"hello.txt"_qs});
        QCOMPARE(CertificateTrust::remembered(config.host, config.port).fingerprint, fingerprint);

        FilePanelView second(u"panelB"_qs);
        QVERIFY(listed(second));
        connectThroughTheDialog(second, config, folder.remote());
        QVERIFY(listed(second, 60000));
        QVERIFY(second.isRemote());
        QCOMPARE(prompt.questions.size(), 2);
        QVERIFY(prompt.alerts.isEmpty());

        // Another server takes the port with another certificate.
        const int port = server->port();
        server.reset();
        OwnFtpServer other(RemoteProtocol::ftps, secondState.path(), port);
        QVERIFY(other.running());
        second.goHome();
        QVERIFY(listed(second));
        prompt.answers = {Prompt::Answer{1, false}};
        connectThroughTheDialog(second, config, folder.remote());
        QTRY_COMPARE_WITH_TIMEOUT(prompt.questions.size(), 3, 30000);
        const Prompt::Message refusal = prompt.questions.last();
        QCOMPARE(refusal.title, L(u"Certifikát serveru %@ se změnil", config.host));
        QVERIFY(refusal.text.startsWith(RemoteSession::changedCertificateText()));
        QVERIFY2(refusal.text.contains(fingerprint) &&
                     refusal.text.contains(opensslFingerprint(other.certificate())),
                 qPrintable(refusal.text));
        QCOMPARE(refusal.buttons, (QStringList{L(u"Zapomenout uložený certifikát"), L(u"Zrušit")}));
        QCOMPARE(refusal.defaultButton, 1);
        QCOMPARE(said, RemoteSession::changedCertificateText());
        QVERIFY(listed(second));
        QVERIFY(!second.isRemote());
        QCOMPARE(CertificateTrust::remembered(config.host, config.port).fingerprint, fingerprint);
        // The panel still connected with the old pin lists nothing from the new server.
        panel.reloadInPlace();
        QTRY_COMPARE_WITH_TIMEOUT(prompt.alerts.size(), 1, 30000);
        QVERIFY(prompt.alerts.first().text.contains(RemoteSession::changedCertificateText()) ||
                prompt.alerts.first().title.contains(RemoteSession::changedCertificateText()));
        QCOMPARE(other.logins(), 0);

        // Forget: the next connection asks about the new certificate.
        prompt.answers = {Prompt::Answer{0, false}, Prompt::Answer{0, false}};
        connectThroughTheDialog(second, config, folder.remote());
        QTRY_COMPARE_WITH_TIMEOUT(prompt.questions.size(), 4, 30000);
        QVERIFY(CertificateTrust::remembered(config.host, config.port).pin.isEmpty());
        QVERIFY(listed(second));
        connectThroughTheDialog(second, config, folder.remote());
        QTRY_COMPARE_WITH_TIMEOUT(prompt.questions.size(), 5, 30000);
        QVERIFY(prompt.questions.last().text.contains(opensslFingerprint(other.certificate())));
        QVERIFY(listed(second, 60000));
        QVERIFY(second.isRemote());
        QCOMPARE(itemNames(second), QStringList{u"hello.txt"_qs});
    }
};

TANDRO_SERVER_TEST_MAIN(TestRemoteCertificates)
#include "tst_remote_certificates.moc"
