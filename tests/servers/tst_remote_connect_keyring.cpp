// SPDX-License-Identifier: GPL-3.0-or-later
// The connect dialog with the test session's real Secret Service: a missing password comes
// from the key ring, a typed one is stored there on request; the items are read back with
// secret-tool, as another program would see them.
#include "connect/RemoteConnectDialog.h"
#include "core/Localization.h"
#include "support/DesktopSession.h"
#include "support/KeyringItems.h"
#include "support/ModalScript.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using testsupport::keyringItems;
using testsupport::ModalScript;
using testsupport::uniqueKeyringHost;

namespace {

struct Typed
{
    int protocol = 0;
    QString host;
    QString user;
    QString password;
    bool remember = false;
    bool anonymous = false;
    QString port; ///< empty: the protocol's default
};

// One dialog, confirmed with `typed`; what it returned and what its password field held
// after the key-ring lookup.
RemoteConfig connectWith(const Typed& typed, QString* passwordFieldAfter = nullptr)
{
    ScriptedPrompt prompt;
    ModalScript script;
    script.steps = {ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
        if (d->protocolControl()->selectedSegment() != typed.protocol)
            d->protocolControl()->segment(typed.protocol)->click();
        d->hostField()->setText(typed.host);
        // The port the dialog remembers from the last connection would carry over.
        d->portField()->setText(typed.port.isEmpty() ? (typed.protocol == 2 ? u"22"_qs : u"21"_qs)
                                                     : typed.port);
        d->userField()->setText(typed.user);
        d->passwordField()->setText(typed.password);
        // Remember first: ticking anonymous afterwards leaves it ticked but disabled.
        d->rememberCheckbox()->setChecked(typed.remember);
        d->anonymousCheckbox()->setChecked(typed.anonymous);
        d->accept();
    })};
    RemoteConnectDialog dialog;
    const std::optional<RemoteConfig> result = dialog.run();
    if (passwordFieldAfter)
        *passwordFieldAfter = dialog.passwordField()->text();
    if (!result || !script.steps.isEmpty() || !script.unexpected.isEmpty() || !prompt.questions.isEmpty())
        QTest::qFail("the dialog did not run as scripted", __FILE__, __LINE__);
    return result.value_or(RemoteConfig{});
}

} // namespace

class TestRemoteConnectKeyring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void rememberStoresOneItemPerProtocol_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("attribute");
        QTest::newRow("ftp") << 0 << u"ftp"_qs;
        QTest::newRow("ftps") << 1 << u"ftps"_qs;
        QTest::newRow("sftp") << 2 << u"ssh"_qs;
    }
    void rememberStoresOneItemPerProtocol()
    {
        QFETCH(int, protocol);
        QFETCH(QString, attribute);
        const QString host = uniqueKeyringHost("remember");
        const RemoteConfig config = connectWith(Typed{protocol, host, u"anna"_qs, u"pw \"1\" \\ ž"_qs, true});
        QCOMPARE(config.password, u"pw \"1\" \\ ž"_qs);
        const auto items = keyringItems(host);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().label, u"Tandro – "_qs + host);
        QCOMPARE(items.first().protocol, attribute);
        QCOMPARE(items.first().user, u"anna"_qs);
        QCOMPARE(items.first().secret, u"pw \"1\" \\ ž"_qs);

        // A second remembered password for the same host, user and protocol replaces it.
        connectWith(Typed{protocol, host, u"anna"_qs, u"second"_qs, true});
        const auto replaced = keyringItems(host);
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(replaced.first().secret, u"second"_qs);
    }

    void emptyPasswordComesFromTheKeyring()
    {
        const QString host = uniqueKeyringHost("lookup");
        SMBKeychain::save(host, u"anna"_qs, u"ftp-pw"_qs, SMBKeychain::Protocol::ftp);
        SMBKeychain::save(host, u"anna"_qs, u"ftps-pw"_qs, SMBKeychain::Protocol::ftps);
        SMBKeychain::save(host, u"bob"_qs, u"bob-pw"_qs, SMBKeychain::Protocol::ssh);

        // The FTP and FTPS items of one host are different items.
        QString field;
        QCOMPARE(connectWith(Typed{0, host, u"anna"_qs, {}}, &field).password, u"ftp-pw"_qs);
        QVERIFY(field.isEmpty()); // the form never shows the stored password
        QCOMPARE(connectWith(Typed{1, host, u"anna"_qs, {}}).password, u"ftps-pw"_qs);
        // Only the item of the user typed counts.
        QVERIFY(connectWith(Typed{2, host, u"anna"_qs, {}}).password.isEmpty());
        QCOMPARE(connectWith(Typed{2, host, u"bob"_qs, {}}).password, u"bob-pw"_qs);
        // A typed password wins over the stored one.
        QCOMPARE(connectWith(Typed{0, host, u"anna"_qs, u"typed"_qs}).password, u"typed"_qs);
        // An anonymous login looks nothing up.
        const auto anonymous = connectWith(Typed{0, host, u"anna"_qs, {}, false, true});
        QVERIFY(anonymous.anonymous);
        QVERIFY(anonymous.password.isEmpty());
        QCOMPARE(keyringItems(host).size(), 3);
    }

    // Two servers on one host keep a password each; an item stored without a port still serves.
    void itemsCarryThePort()
    {
        const QString host = uniqueKeyringHost("port");
        connectWith(Typed{0, host, u"anna"_qs, u"on-21"_qs, true});
        connectWith(Typed{0, host, u"anna"_qs, u"on-2121"_qs, true, false, u"2121"_qs});
        QList<QString> stored;
        for (const auto& item : keyringItems(host))
            stored.append(item.port + u'=' + item.secret);
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, (QList<QString>{u"2121=on-2121"_qs, u"21=on-21"_qs}));
        QCOMPARE(connectWith(Typed{0, host, u"anna"_qs, {}}).password, u"on-21"_qs);
        QCOMPARE(connectWith(Typed{0, host, u"anna"_qs, {}, false, false, u"2121"_qs}).password,
                 u"on-2121"_qs);

        const QString old = uniqueKeyringHost("portless");
        SMBKeychain::save(old, u"anna"_qs, u"old"_qs, SMBKeychain::Protocol::ftp);
        QCOMPARE(connectWith(Typed{0, old, u"anna"_qs, {}, false, false, u"2121"_qs}).password, u"old"_qs);
        // A port's own item wins over the old one.
        connectWith(Typed{0, old, u"anna"_qs, u"new"_qs, true, false, u"2121"_qs});
        QCOMPARE(connectWith(Typed{0, old, u"anna"_qs, {}, false, false, u"2121"_qs}).password, u"new"_qs);
        QCOMPARE(connectWith(Typed{0, old, u"anna"_qs, {}}).password, u"old"_qs);
    }

    // FTPS may use the FTP password (it travels encrypted), FTP never the FTPS one; an FTPS
    // login without any says so.
    void emptyPasswordWithoutAStoredOne_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("ftpItem");
        QTest::addColumn<bool>("ftpsItem");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("told"); // the "no stored password" alert
        QTest::newRow("ftps takes the ftp item") << 1 << true << false << u"ftp-pw"_qs << false;
        QTest::newRow("ftps prefers its own") << 1 << true << true << u"ftps-pw"_qs << false;
        QTest::newRow("ftp never the ftps item") << 0 << false << true << QString() << false;
        QTest::newRow("ftps without any") << 1 << false << false << QString() << true;
    }
    void emptyPasswordWithoutAStoredOne()
    {
        QFETCH(int, protocol);
        QFETCH(bool, ftpItem);
        QFETCH(bool, ftpsItem);
        QFETCH(QString, expected);
        QFETCH(bool, told);
        const QString host = uniqueKeyringHost("fallback");
        if (ftpItem)
            SMBKeychain::save(host, u"anna"_qs, u"ftp-pw"_qs, SMBKeychain::Protocol::ftp, 21);
        if (ftpsItem)
            SMBKeychain::save(host, u"anna"_qs, u"ftps-pw"_qs, SMBKeychain::Protocol::ftps, 21);
        ScriptedPrompt prompt;
        ModalScript script;
        script.steps = {ModalScript::on<RemoteConnectDialog>([&](RemoteConnectDialog* d) {
            if (d->protocolControl()->selectedSegment() != protocol)
                d->protocolControl()->segment(protocol)->click();
            d->hostField()->setText(host);
            d->portField()->setText(u"21"_qs);
            d->userField()->setText(u"anna"_qs);
            d->accept();
        })};
        RemoteConnectDialog dialog;
        const std::optional<RemoteConfig> config = dialog.run();
        QVERIFY(config);
        QCOMPARE(config->password, expected);
        QCOMPARE(prompt.alerts.size(), told ? 1 : 0);
        if (told)
            QCOMPARE(
                prompt.alerts.first().title,
                L(u"V klíčence není uložené heslo pro uživatele „%@“ na serveru „%@“.", u"anna"_qs, host));
    }

    void storedOnlyWhenAskedAndMeaningful()
    {
        const QString host = uniqueKeyringHost("nothing");
        // Not asked to remember; anonymous; no password at all: nothing is stored.
        connectWith(Typed{0, host, u"anna"_qs, u"pw"_qs, false});
        connectWith(Typed{0, host, u"anna"_qs, u"pw"_qs, true, true});
        connectWith(Typed{2, host, u"anna"_qs, {}, true});
        QVERIFY(keyringItems(host).isEmpty());

        // A password that came from the key ring is written back unchanged, now with its
        // port; the older item without one stays for the other ports it may serve.
        SMBKeychain::save(host, u"anna"_qs, u"stored"_qs, SMBKeychain::Protocol::ssh);
        QCOMPARE(connectWith(Typed{2, host, u"anna"_qs, {}, true}).password, u"stored"_qs);
        QStringList items;
        for (const auto& item : keyringItems(host))
            items.append(item.port + u'=' + item.secret);
        items.sort();
        QCOMPARE(items, (QStringList{u"22=stored"_qs, u"=stored"_qs}));
        connectWith(Typed{2, host, u"anna"_qs, {}, true});
        QCOMPARE(keyringItems(host).size(), 2);
    }
};

TANDRO_SESSION_TEST_MAIN(TestRemoteConnectKeyring)
#include "tst_remote_connect_keyring.moc"
