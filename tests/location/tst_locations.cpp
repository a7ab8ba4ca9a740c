// SPDX-License-Identifier: GPL-3.0-or-later
// A local folder and the computer view through the operations every kind of place has.
// tandro-test: bilingual
#include "location/ComputerView.h"
#include "location/LocalFolder.h"
#include "platform/NativePath.h"
#include "platform/Volumes.h"
#include "support/PlaceChecks.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

// Puts a local folder and the computer view through the same checks from placecheck. A fixture
// supplies the Location together with what is expected of it: entries, capabilities, crumbs and
// stored form. Each data row names a kind, from which fixture() builds a new fixture, so what one
// check creates or removes can't reach the next. Two tests at the end stand apart and cover
// batched listing and comparing locations.
class LocalFixture : public placecheck::Fixture
{
public:
    LocalFixture()
    {
        // The temporary folder is a member, so it already exists when the constructor's body runs.
        QDir().mkpath(folder.path() + u"/sub"_qs);
        write(u"a.txt"_qs, "a");
        write(u"b.txt"_qs, "b");
        write(u".hidden"_qs, "h");
    }
    // Locations take a path as bytes in the file system's encoding, not as a QString.
    Location place() const override { return LocalFolder::at(QFile::encodeName(folder.path())); }
    QStringList entries(bool withHidden) const override
    {
        QStringList names{u"a.txt"_qs, u"b.txt"_qs, u"sub"_qs};
        if (withHidden)
            names.append(u".hidden"_qs);
        return names;
    }
    bool reportsHidden() const override { return false; }
    Capabilities expected() const override
    {
        // Only what a local folder can do is switched on. The rest keeps its default, so a new
        // capability that applies to local folders has to be added here.
        Capabilities can;
        can.writable = can.hasTrash = can.canPreview = can.canOpen = can.canWatch = can.localFiles =
            can.copiesOut = can.groups = can.hasAddress = true;
        return can;
    }
    QString displayPath() const override { return folder.path(); }
    QList<QPair<QString, QString>> crumbs() const override
    {
        // Builds each crumb's path from the parts walked so far: "/tmp/x" gives "/" for "/", "tmp"
        // for "/tmp" and "x" for "/tmp/x". The root is put in first because skipping empty parts
        // drops it.
        QList<QPair<QString, QString>> crumbs{{u"/"_qs, u"/"_qs}};
        QString walked;
        for (const QString& part : folder.path().split(u'/', Qt::SkipEmptyParts)) {
            walked += u'/' + part;
            crumbs.append({part, walked});
        }
        return crumbs;
    }
    QString parentPath() const override { return QFileInfo(folder.path()).path(); }
    QString storedForm() const override { return folder.path(); }

    bool exists(const QString& name) const override { return QFileInfo::exists(folder.filePath(name)); }
    bool isFolder(const QString& name) const override { return QFileInfo(folder.filePath(name)).isDir(); }
    QByteArray read(const QString& name) const override
    {
        QFile file(folder.filePath(name));
        // A file that can't be opened reads as empty, the same as one without content, so exists()
        // has to tell them apart.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool inTrash(const QString& name) const override
    {
        // An item counts as trashed only if both the file and its .trashinfo record are there. The
        // name must be unchanged: an item the trash had to rename would not be found.
        const QString trash =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Trash"_qs;
        return QFileInfo::exists(trash + u"/files/"_qs + name) &&
               QFileInfo::exists(trash + u"/info/"_qs + name + u".trashinfo"_qs);
    }

    void write(const QString& name, const QByteArray& data) const
    {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(data);
    }

    // Deletes the folder with all its content when the fixture is destroyed.
    QTemporaryDir folder;
};

// Describes a place whose entries depend on the machine, so the expected names are asked from
// Volumes at run time. The base class's answers stand for what is not overridden, such as exists()
// and read().
class ComputerFixture : public placecheck::Fixture
{
public:
    Location place() const override { return ComputerView::at(); }
    // The argument is ignored: the expected entries are the same with and without hidden ones.
    QStringList entries(bool) const override
    {
        QStringList names;
        for (const Volume& volume : Volumes::mounted(false))
            names.append(volume.name);
        if (Volumes::networkFolder())
            names.append(L(u"Síť"));
        return names;
    }
    bool reportsHidden() const override { return false; }
    Capabilities expected() const override
    {
        Capabilities can;
        // Not writable and without a trash, unlike the local folder.
        can.canPreview = can.canOpen = can.canWatch = can.localFiles = true;
        return can;
    }
    QString displayPath() const override { return L(u"Počítač  (disky a síť)"); }
    QList<QPair<QString, QString>> crumbs() const override { return {{L(u"Počítač"), QString()}}; }
    // The view is the top of all places, so its parent path is empty.
    QString parentPath() const override { return QString(); }
    QString storedForm() const override { return u"::computer"_qs; }
};

// Any kind other than "computer view" gives the local folder, so a new kind needs its own branch
// here as well as a row in addKinds().
std::unique_ptr<placecheck::Fixture> fixture(const QString& kind)
{
    if (kind == u"computer view")
        return std::make_unique<ComputerFixture>();
    return std::make_unique<LocalFixture>();
}

void addKinds()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"local folder", "computer view"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

} // namespace

class TestLocations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listing_data() { addKinds(); }
    void listing()
    {
        QFETCH(QString, kind);
        // The temporary pointer lives until the end of the statement, so the fixture and its
        // folder last for the whole check and are gone right after it. A reference kept beyond
        // this line would dangle.
        placecheck::listing(*fixture(kind));
    }

    void makingFolders_data() { addKinds(); }
    void makingFolders()
    {
        QFETCH(QString, kind);
        placecheck::makingFolders(*fixture(kind));
    }

    void renaming_data() { addKinds(); }
    void renaming()
    {
        QFETCH(QString, kind);
        placecheck::renaming(*fixture(kind));
    }

    void removing_data() { addKinds(); }
    void removing()
    {
        QFETCH(QString, kind);
        placecheck::removing(*fixture(kind));
    }

    void showing_data() { addKinds(); }
    void showing()
    {
        QFETCH(QString, kind);
        placecheck::showing(*fixture(kind));
    }

    void capabilities_data() { addKinds(); }
    void capabilities()
    {
        QFETCH(QString, kind);
        placecheck::capabilities(*fixture(kind));
    }

    // A large folder arrives in batches of a fixed size, in the order of the whole listing.
    void aLargeFolderStreamsInBatches()
    {
        QTemporaryDir folder;
        // Two full batches and one item more, so that the last, partly filled batch is tested too.
        // With a batch size of 100 this makes 201 files, arriving as 100, 100 and 1.
        const int count = int(LocalFolder::batchSize) * 2 + 1;
        for (int i = 0; i < count; ++i)
            QFile(folder.filePath(QString::number(i))).open(QIODevice::WriteOnly);
        const Location place = LocalFolder::at(QFile::encodeName(folder.path()));
        QList<qsizetype> sizes;
        QStringList streamed;
        // With a callback the items arrive in batches. The call below has none and finds them in
        // the returned result instead.
        place->list({}, [&](QList<FileItemPtr>&& batch) {
            sizes.append(batch.size());
            for (const FileItemPtr& item : batch)
                streamed.append(item->name);
        });
        QCOMPARE(sizes, (QList<qsizetype>{LocalFolder::batchSize, LocalFolder::batchSize, 1}));
        QStringList whole;
        for (const FileItemPtr& item : place->list({}).items)
            whole.append(item->name);
        // Compares the order as well as the names, so sorting each batch only within itself would
        // fail here.
        QCOMPARE(streamed, whole);
    }

    // Locations compare by place; the history's remembered form is the same place.
    void locationsCompareByPlace()
    {
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(folder.path());
        QVERIFY(LocalFolder::at(path) == LocalFolder::at(path));
        // The folder "sub" is never created: locations are compared without the place having to
        // exist.
        QVERIFY(!(LocalFolder::at(path) == LocalFolder::at(path + "/sub")));
        QVERIFY(!(LocalFolder::at("/") == ComputerView::at()));
        QVERIFY(LocalFolder::at(path).remembered() == LocalFolder::at(path));
        QVERIFY(Location::restored(u"::computer"_qs) == ComputerView::at());
        QVERIFY(Location::restored(folder.path()) == LocalFolder::at(path));
        QVERIFY(!Location().isValid());
        // Two locations that lead nowhere are equal to each other, but not to a valid one.
        QVERIFY(Location() == Location());
        QVERIFY(!(Location() == ComputerView::at()));
        // Going up from the root reaches the computer view, selecting the root's volume.
        const std::optional<QPair<Location, QString>> up = LocalFolder::at("/")->parent();
        // Tests that there is a parent before looking into it, and the next line relies on that
        // too.
        QVERIFY(up && up->first == ComputerView::at());
        QCOMPARE(up->second, Volumes::holding(u"/"_qs)->name);
    }
};

TANDRO_TEST_MAIN(TestLocations)
#include "tst_locations.moc"
