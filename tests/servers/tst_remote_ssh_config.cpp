// SPDX-License-Identifier: GPL-3.0-or-later
// tandro-test: bilingual
// SFTP the way OpenSSH users have it set up: a Host of ~/.ssh/config chosen in the connect
// dialog, a ProxyJump through a second loopback sshd, a key held by ssh-agent, a key with a
// passphrase.
#include "core/Localization.h"
#include "connect/RemoteConnectDialog.h"
#include "remote/HostKeys.h"
#include "support/ModalScript.h"
#include "support/PanelTestSupport.h"
#include "support/RemoteServers.h"
#include "support/ScriptedPrompt.h"
#include "support/TestMain.h"
#include "support/TestSshd.h"
#include "support/ToolLaunches.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>

using namespace paneltest;
using testsupport::Server;
using testsupport::ServerFolder;
using testsupport::TestSshd;

namespace {

const QString sshConfigPath()
{
    return QDir::homePath() + u"/.ssh/config"_qs;
}

void writeSshConfig(const QByteArray& text)
{
    QDir().mkpath(QDir::homePath() + u"/.ssh"_qs);
    QFile file(sshConfigPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the ssh configuration");
    file.write(text);
}

/// The known_hosts record of the second sshd, which shows the services' host key.
void trustSecondServer(int port)
{
    QFile known(QDir::homePath() + u"/.ssh/known_hosts"_qs);
    if (known.open(QIODevice::Append))
        known.write(testsupport::testServerRecord(port));
}

/// The connect dialog filled in and confirmed as the user would; when the connection does
/// not come about, the dialog says why (in `said`: empty when the user said no to a question
/// of the login) and is cancelled.
testsupport::ModalScript::Step typeConnection(const RemoteConfig& c, const QString& folder, QString* said)
{
    return testsupport::ModalScript::on<RemoteConnectDialog>([c, folder, said](RemoteConnectDialog* d) {
        d->protocolControl()->segment(2)->click();
        d->hostField()->setText(c.host);
        d->portField()->setText(QString::number(c.port));
        d->userField()->setText(c.user);
        d->passwordField()->setText(c.password);
        d->keyField()->setText(c.keyPath);
        d->pathField()->setText(folder);
        d->accept();
        if (!QTest::qWaitFor([d] { return !d->isConnecting(); }, 60000) || !d->isVisible())
            return;
        *said = d->statusLabel()->isHidden() ? QString() : d->statusLabel()->text();
        d->reject();
    });
}

/// A copy of the services' client key (the one the servers accept), under a passphrase.
QString keyWithPassphrase(const QTemporaryDir& dir, const QString& passphrase)
{
    const QString key = dir.filePath(u"protected_key"_qs);
    QFile::remove(key);
    QFile::copy(testsupport::serverConfig(Server::sftpKey).keyPath, key);
    QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess keygen;
    keygen.start(u"ssh-keygen"_qs,
                 {u"-q"_qs, u"-p"_qs, u"-P"_qs, QString(), u"-N"_qs, passphrase, u"-f"_qs, key});
    keygen.waitForFinished();
    return keygen.exitCode() == 0 ? key : QString();
}

} // namespace

class TestRemoteSshConfig : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<FilePanelView> panel;
    QByteArray knownHosts;

    /// What the connect dialog said when the connection did not come about.
    QString dialogSaid;

    [[nodiscard]] bool connectThroughDialog(const RemoteConfig& c, const QString& folder)
    {
        testsupport::ModalScript dialogs;
        dialogSaid.clear();
        dialogs.steps = {typeConnection(c, folder, &dialogSaid)};
        panel->connectFTP();
        return dialogs.steps.isEmpty() && listed(*panel, 60000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVERS();
        // No session bus: the key ring finds nothing, quickly, and no stored password helps.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tandro-test-bus");
        QFile known(QDir::homePath() + u"/.ssh/known_hosts"_qs);
        QVERIFY(known.open(QIODevice::ReadOnly));
        knownHosts = known.readAll();
    }

    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        panel = std::make_unique<FilePanelView>(u"panelA"_qs);
        QVERIFY(load(*panel, tmp->path()));
        QFile::remove(sshConfigPath());
        qunsetenv("SSH_AUTH_SOCK");
    }

    void cleanup()
    {
        panel.reset();
        QFile::remove(sshConfigPath());
        QFile known(QDir::homePath() + u"/.ssh/known_hosts"_qs);
        QVERIFY(known.open(QIODevice::WriteOnly | QIODevice::Truncate));
        known.write(knownHosts);
    }

    // A Host chosen in the dialog fills it from ~/.ssh/config, and the connection names the
    // Host to ssh alone: HostName, Port, User and IdentityFile come from the configuration.
    void hostOfSshConfigChosenInTheDialog()
    {
        const RemoteConfig server = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(server);
        folder.write(u"docs/readme.txt"_qs, "hello");
        writeSshConfig("Host tandro-alias\n  HostName 127.0.0.1\n  Port " + QByteArray::number(server.port) +
                       "\n  User " + server.user.toUtf8() + "\n  IdentityFile " + server.keyPath.toUtf8() +
                       "\n  IdentitiesOnly yes\nHost *.corp\n  User nobody\n");

        ScriptedPrompt prompt;
        testsupport::ToolLaunches launches;
        QStringList filled;
        testsupport::ModalScript dialogs;
        dialogs.steps = {testsupport::ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            d->protocolControl()->segment(0)->click();
            d->hostField()->clear();
            d->offerServers();
            QAbstractItemView* list = d->serverCompleter()->popup();
            QStringList shown;
            for (int row = 0; row < list->model()->rowCount(); ++row)
                shown.append(list->model()->index(row, 0).data().toString());
            const qsizetype row = shown.indexOf(L(u"%@ (z ~/.ssh/config)", u"tandro-alias"_qs));
            if (row >= 0) {
                list->setCurrentIndex(list->model()->index(int(row), 0));
                QTest::keyClick(list, Qt::Key_Return);
            }
            (void)QTest::qWaitFor([&] { return d->userField()->text() == server.user; }, 10000); // compared below
            filled << shown.join(u'|') << d->hostField()->text() << d->portField()->text()
                   << d->userField()->text() << d->keyField()->text();
            d->pathField()->setText(folder.remote(u"docs"_qs));
            d->accept();
        })};
        panel->connectFTP();
        QVERIFY(listed(*panel, 60000));
        QCOMPARE(filled, (QStringList{L(u"%@ (z ~/.ssh/config)", u"tandro-alias"_qs), u"tandro-alias"_qs,
                                      QString::number(server.port), server.user, server.keyPath}));
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
        QVERIFY(prompt.questions.isEmpty());
        QVERIFY(panel->isRemote());
        QCOMPARE(itemNames(*panel), QStringList{u"readme.txt"_qs});
        QCOMPARE(panel->posixPath(), u"sftp://%1@tandro-alias:%2/%3"_qs.arg(server.user)
                                         .arg(server.port)
                                         .arg(folder.remote(u"docs"_qs)));

        // ssh was told the Host and nothing it would take from the configuration.
        const QList<QStringList> logins = launches.logins();
        QVERIFY(!logins.isEmpty());
        for (const QStringList& run : logins) {
            QCOMPARE(run.last(), u"tandro-alias"_qs);
            for (const QString& option : {u"-p"_qs, u"-P"_qs, u"-i"_qs})
                QVERIFY2(!run.contains(option), qPrintable(run.join(u' ')));
        }
    }

    // ProxyJump, as in a terminal: the server is reached through a second sshd, whose log
    // shows the login; without it the server cannot be reached by that name.
    void proxyJumpThroughASecondServer()
    {
        TestSshd jump;
        QVERIFY(jump.start());
        trustSecondServer(jump.port());
        const RemoteConfig server = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(server);
        folder.write(u"behind.txt"_qs, "through the jump host");
        const QByteArray key = server.keyPath.toUtf8();
        writeSshConfig("Host tandro-jump\n  HostName 127.0.0.1\n  Port " + QByteArray::number(jump.port()) +
                       "\n  User " + server.user.toUtf8() + "\n  IdentityFile " + key +
                       "\nHost tandro-behind\n  HostName 127.0.0.1\n  Port " +
                       QByteArray::number(server.port) + "\n  User " + server.user.toUtf8() +
                       "\n  IdentityFile " + key + "\n  ProxyJump tandro-jump\n");
        RemoteConfig behind = server;
        behind.host = u"tandro-behind"_qs;

        ScriptedPrompt prompt;
        QVERIFY(connectThroughDialog(behind, folder.remote()));
        QVERIFY2(prompt.alerts.isEmpty(),
                 qPrintable(prompt.alerts.value(0).text + prompt.alerts.value(0).title));
        QCOMPARE(itemNames(*panel), QStringList{u"behind.txt"_qs});
        QVERIFY2(jump.logText().contains("Accepted publickey for " + server.user.toUtf8()), jump.logText());

        // The server's key unknown: it is shown as the server shows it through the jump host.
        QFile known(QDir::homePath() + u"/.ssh/known_hosts"_qs);
        QVERIFY(known.open(QIODevice::WriteOnly | QIODevice::Truncate));
        known.write(testsupport::testServerRecord(jump.port()));
        known.close();
        const HostKeys::Check unknown = HostKeys::check(behind);
        QCOMPARE(unknown.state, HostKeys::Check::State::unknown);
        QCOMPARE(unknown.key.type, u"ED25519"_qs);
        HostKeys::trust(behind, unknown.key);
        QCOMPARE(HostKeys::check(behind).state, HostKeys::Check::State::known);

        // Without the jump host the name leads nowhere.
        panel.reset();
        jump.stop();
        bool failed = false;
        try {
            RemoteSession(behind).list(folder.remote());
        } catch (const Error&) {
            failed = true;
        }
        QVERIFY(failed);
    }

    // A key held by ssh-agent logs in; no password is asked for, none is needed.
    void agentHoldsTheKey()
    {
        const RemoteConfig server = testsupport::serverConfig(Server::sftpKey);
        ServerFolder folder(server);
        folder.write(u"agent.txt"_qs, "a");
        RemoteConfig config = server;
        config.keyPath.clear();

        // Without the agent the server wants a password, and the panel asks for it.
        {
            ScriptedPrompt prompt;
            QVERIFY(connectThroughDialog(config, folder.remote()));
            QCOMPARE(prompt.questions.size(), 1);
            QCOMPARE(prompt.questions.first().title, L(u"Heslo pro %@", server.user + u"@127.0.0.1"_qs));
            QVERIFY(!panel->isRemote());
            QCOMPARE(dialogSaid, QString()); // not answered: nothing more to say
        }

        const QString socket = tmp->filePath(u"agent.sock"_qs);
        QProcess agent;
        agent.start(u"ssh-agent"_qs, {u"-D"_qs, u"-a"_qs, socket});
        QVERIFY(agent.waitForStarted());
        const auto stopAgent = qScopeGuard([&] {
            agent.kill();
            agent.waitForFinished();
        });
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 5000));
        QProcess add;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"SSH_AUTH_SOCK"_qs, socket);
        add.setProcessEnvironment(env);
        add.start(u"ssh-add"_qs, {server.keyPath});
        QVERIFY(add.waitForFinished());
        QCOMPARE(add.exitCode(), 0);
        qputenv("SSH_AUTH_SOCK", socket.toUtf8());

        ScriptedPrompt prompt;
        QVERIFY(connectThroughDialog(config, folder.remote()));
        QVERIFY2(prompt.alerts.isEmpty(), qPrintable(prompt.alerts.value(0).title));
        QVERIFY(prompt.questions.isEmpty());
        QVERIFY(panel->isRemote());
        QCOMPARE(itemNames(*panel), QStringList{u"agent.txt"_qs});
    }

    // A key under a passphrase: the question names the key and asks for its passphrase, which
    // the key then gets. The password typed in the dialog (here the very passphrase, so that
    // handing it over would log in unasked) never answers for the key. The server takes keys
    // only.
    void passphraseProtectedKey_data()
    {
        QTest::addColumn<QString>("answer"); ///< empty: cancelled
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("wrongSaid");
        const QString password = testsupport::serverConfig(Server::sftpPassword).password;
        QTest::newRow("right passphrase") << password << true << false;
        QTest::newRow("wrong passphrase") << u"wrong"_qs << false << true;
        QTest::newRow("cancelled") << QString() << false << false;
    }
    void passphraseProtectedKey()
    {
        QFETCH(QString, answer);
        QFETCH(bool, connects);
        QFETCH(bool, wrongSaid);
        TestSshd keysOnly(false);
        QVERIFY(keysOnly.start());
        trustSecondServer(keysOnly.port());
        RemoteConfig config = testsupport::serverConfig(Server::sftpPassword);
        ServerFolder folder(config);
        folder.write(u"locked.txt"_qs, "l");
        config.port = keysOnly.port();
        config.keyPath = keyWithPassphrase(*tmp, config.password);
        QVERIFY(!config.keyPath.isEmpty());

        ScriptedPrompt prompt;
        if (!answer.isEmpty())
            prompt.secretAnswers = {answer};
        QVERIFY(connectThroughDialog(config, folder.remote()));
        QCOMPARE(prompt.questions.size(), 1);
        const Prompt::Message& question = prompt.questions.first();
        QCOMPARE(question.title, L(u"Heslo ke klíči „%@“", config.keyPath));
        QVERIFY2(question.text.contains(config.keyPath), qPrintable(question.text));
        QCOMPARE(panel->isRemote(), connects);
        if (connects)
            QCOMPARE(itemNames(*panel), QStringList{u"locked.txt"_qs});
        // A wrong passphrase is said as such, in the dialog, which stays for another try.
        QVERIFY(prompt.alerts.isEmpty());
        QCOMPARE(dialogSaid, wrongSaid ? L(u"Heslo ke klíči „%@“ není správné.", config.keyPath) : QString());
    }
};

TANDRO_SERVER_TEST_MAIN(TestRemoteSshConfig)
#include "tst_remote_ssh_config.moc"
