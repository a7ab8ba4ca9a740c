// SPDX-License-Identifier: GPL-3.0-or-later
// A folder on the loopback FTP and SFTP servers through the operations every kind of place
// has (tst_locations runs the same on a local folder and the computer view).
#include "remote/RemoteFolder.h"
#include "support/PlaceChecks.h"
#include "support/RemoteServers.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

using testsupport::Server;

namespace {

// Puts one folder on a loopback server through the shared placecheck checks, once over FTP and
// once over SFTP. The constructor fills the folder, the overrides say what the checks should find
// there, and the test class below builds a new fixture for each row and hands it on. The place is
// reached through a session, while names and contents are looked up through the server folder
// itself, so the two views can be compared. The last test leaves the fixture aside and follows the
// lifetime of a session.
class ServerFixture : public placecheck::Fixture
{
public:
    explicit ServerFixture(Server server)
        : config(testsupport::serverConfig(server)), folder(config),
          session(std::make_shared<RemoteSession>(config))
    {
        // These four entries are what entries() promises, so a change here has to be made there
        // too. The dot in .hidden is what keeps it out of a listing without hidden entries.
        folder.makeFolder(u"sub"_qs);
        folder.write(u"a.txt"_qs, "a");
        folder.write(u"b.txt"_qs, "b");
        folder.write(u".hidden"_qs, "h");
    }
    Location place() const override { return RemoteFolder::at(session, folder.remote()); }
    QStringList entries(bool withHidden) const override
    {
        QStringList names{u"a.txt"_qs, u"b.txt"_qs, u"sub"_qs};
        if (withHidden)
            names.append(u".hidden"_qs);
        return names;
    }
    bool reportsHidden() const override { return true; }
    Capabilities expected() const override
    {
        // A flag not named here keeps the default of Capabilities, so a new capability of server
        // folders has to be added to this chain.
        Capabilities can;
        can.writable = can.canPreview = can.canOpen = can.copiesOut = can.groups = can.hasAddress =
            can.changesAreJobs = true;
        return can;
    }
    QString displayPath() const override { return session->displayURL(folder.remote()); }
    QList<QPair<QString, QString>> crumbs() const override
    {
        // Two crumbs, because the test folder lies directly in the login folder: the first is the
        // login folder, titled by its address, the second the folder, titled by its name alone.
        return {{session->displayURL(QString()), session->displayURL(QString())},
                {folder.remote(), session->displayURL(folder.remote())}};
    }
    QString parentPath() const override { return session->displayURL(QString()); }
    // A server folder is never a start place.
    QString storedForm() const override { return QString(); }

    bool exists(const QString& name) const override { return folder.exists(name); }
    bool isFolder(const QString& name) const override { return QFileInfo(folder.local(name)).isDir(); }
    QByteArray read(const QString& name) const override { return folder.read(name); }

    // Declared before folder and session, since members are initialised in this order and both are
    // built from config.
    RemoteConfig config;
    testsupport::ServerFolder folder;
    RemoteSessionPtr session;
};

void addKinds()
{
    QTest::addColumn<Server>("server");
    QTest::newRow("ftp") << Server::ftp;
    QTest::newRow("sftp") << Server::sftpPassword;
}

} // namespace

class TestLocationsServers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listing_data() { addKinds(); }
    void listing()
    {
        QFETCH(Server, server);
        placecheck::listing(ServerFixture(server));
    }

    void makingFolders_data() { addKinds(); }
    void makingFolders()
    {
        QFETCH(Server, server);
        placecheck::makingFolders(ServerFixture(server));
    }

    void renaming_data() { addKinds(); }
    void renaming()
    {
        QFETCH(Server, server);
        placecheck::renaming(ServerFixture(server));
    }

    void removing_data() { addKinds(); }
    void removing()
    {
        QFETCH(Server, server);
        placecheck::removing(ServerFixture(server));
    }

    void showing_data() { addKinds(); }
    void showing()
    {
        QFETCH(Server, server);
        placecheck::showing(ServerFixture(server));
    }

    void capabilities_data() { addKinds(); }
    void capabilities()
    {
        QFETCH(Server, server);
        placecheck::capabilities(ServerFixture(server));
    }

    // The history keeps a server folder without its connection: once nobody holds the
    // session, the folder comes back on a new one, and it is still the same place.
    void aRememberedFolderLetsItsSessionGo_data() { addKinds(); }
    void aRememberedFolderLetsItsSessionGo()
    {
        QFETCH(Server, server);
        const RemoteConfig config = testsupport::serverConfig(server);
        testsupport::ServerFolder folder(config);
        folder.write(u"kept.txt"_qs, "k");
        auto session = std::make_shared<RemoteSession>(config);
        // A weak pointer watches the session without keeping it alive, which a second shared
        // pointer would do.
        const std::weak_ptr<RemoteSession> watched = session;
        const Location remembered = RemoteFolder::at(session, folder.remote()).remembered();
        // While somebody still holds the session, reviving hands back that very one and opens no
        // other.
        QCOMPARE(remembered.revived().as<RemoteFolder>()->session(), session);
        // This drops the last strong reference. The locations made above were temporaries and are
        // gone, so expired() shows that the remembered one holds none.
        session.reset();
        QVERIFY(watched.expired());

        const Location revived = remembered.revived();
        QVERIFY(revived.as<RemoteFolder>()->session());
        QVERIFY(revived.isSamePlace(remembered));
        // The same folder on yet another session is not equal, so equality is stricter than
        // isSamePlace().
        QVERIFY(!(revived == RemoteFolder::at(std::make_shared<RemoteSession>(config), folder.remote())));
        QCOMPARE(placecheck::sortedNames(revived->list({}).items), QStringList{u"kept.txt"_qs});
    }
};

TANDRO_SERVER_TEST_MAIN(TestLocationsServers)
#include "tst_locations_servers.moc"
