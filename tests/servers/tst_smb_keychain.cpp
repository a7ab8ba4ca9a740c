// SPDX-License-Identifier: GPL-3.0-or-later
// The key ring against the test session's real Secret Service (gnome-keyring); the items
// are read back independently with secret-tool.
#include "platform/SMBKeychain.h"
#include "support/DesktopSession.h"
#include "support/KeyringItems.h"

#include <QProcess>
#include <QRegularExpression>

using SMBKeychain::Protocol;
using testsupport::KeyringItem;

namespace {

// An SMB network-password item for user "anna" at `host` written by another program (as
// GVfs writes them), with `extra` attributes.
bool storeWithSecretTool(const QString& host, const QStringList& extra, const QByteArray& secret)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               QStringList{QStringLiteral("store"), QStringLiteral("--label=other"), QStringLiteral("server"),
                           host, QStringLiteral("protocol"), QStringLiteral("smb"), QStringLiteral("user"),
                           QStringLiteral("anna"), QStringLiteral("xdg:schema"),
                           QStringLiteral("org.gnome.keyring.NetworkPassword")} +
                   extra);
    if (!tool.waitForStarted())
        return false;
    tool.write(secret);
    tool.closeWriteChannel();
    return tool.waitForFinished(20000) && tool.exitCode() == 0;
}

} // namespace

class TestSMBKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_SERVERS(); }

    void storesAnItemOthersCanRead()
    {
        const QString host = testsupport::uniqueKeyringHost("store");
        SMBKeychain::save(host, u"anna"_qs, u"heslo ž:@ 1"_qs, Protocol::smb);
        const QList<KeyringItem> items = testsupport::keyringItems(host);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().label, u"Tandro – "_qs + host);
        QCOMPARE(items.first().user, u"anna"_qs);
        QCOMPARE(items.first().protocol, u"smb"_qs);
        QCOMPARE(items.first().secret, u"heslo ž:@ 1"_qs);

        const auto loaded = SMBKeychain::load(host, u"anna"_qs, Protocol::smb);
        QVERIFY(loaded);
        QCOMPARE(loaded->user, u"anna"_qs);
        QCOMPARE(loaded->password, u"heslo ž:@ 1"_qs);
    }

    void secondSaveReplaces()
    {
        const QString host = testsupport::uniqueKeyringHost("replace");
        // Another program's item for the same account, with attributes of its own, goes too.
        QVERIFY(storeWithSecretTool(host, {u"domain"_qs, u"WORKGROUP"_qs}, "other"));
        SMBKeychain::save(host, u"anna"_qs, u"first"_qs, Protocol::smb);
        SMBKeychain::save(host, u"anna"_qs, u"second"_qs, Protocol::smb);
        const QList<KeyringItem> items = testsupport::keyringItems(host);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().secret, u"second"_qs);
        QCOMPARE(SMBKeychain::load(host, u"anna"_qs, Protocol::smb)->password, u"second"_qs);
    }

    void protocolsAndUsersAreSeparateItems()
    {
        const QString host = testsupport::uniqueKeyringHost("protocols");
        SMBKeychain::save(host, u"anna"_qs, u"ftp-pw"_qs, Protocol::ftp);
        SMBKeychain::save(host, u"anna"_qs, u"ftps-pw"_qs, Protocol::ftps);
        SMBKeychain::save(host, u"anna"_qs, u"ssh-pw"_qs, Protocol::ssh);
        SMBKeychain::save(host, u"bob"_qs, u"bob-pw"_qs, Protocol::smb);
        QCOMPARE(testsupport::keyringItems(host).size(), 4);

        QCOMPARE(SMBKeychain::load(host, u"anna"_qs, Protocol::ftp)->password, u"ftp-pw"_qs);
        QCOMPARE(SMBKeychain::load(host, u"anna"_qs, Protocol::ftps)->password, u"ftps-pw"_qs);
        QCOMPARE(SMBKeychain::load(host, u"anna"_qs, Protocol::ssh)->password, u"ssh-pw"_qs);
        // Without a preferred user the only SMB item is the match; a user without an item finds nothing.
        const auto anySmb = SMBKeychain::load(host, std::nullopt, Protocol::smb);
        QVERIFY(anySmb);
        QCOMPARE(anySmb->user, u"bob"_qs);
        QCOMPARE(anySmb->password, u"bob-pw"_qs);
        QVERIFY(!SMBKeychain::load(host, u"anna"_qs, Protocol::smb));
        QVERIFY(!SMBKeychain::load(testsupport::uniqueKeyringHost("nothing"), std::nullopt, Protocol::smb));
    }

    void otherProgramsItemWithInvalidTextIsIgnored()
    {
        // An item with a password that is not UTF-8 (written by another program) reads as none.
        const QString host = testsupport::uniqueKeyringHost("binary");
        QVERIFY(storeWithSecretTool(host, {}, QByteArray("\xff\xfe\x80", 3)));
        QCOMPARE(testsupport::keyringItems(host).size(), 1);
        QVERIFY(!SMBKeychain::load(host, u"anna"_qs, Protocol::smb));
    }
};

TANDRO_SESSION_TEST_MAIN(TestSMBKeychain)
#include "tst_smb_keychain.moc"
