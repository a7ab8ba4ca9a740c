// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The operations every kind of place goes through, the same for each: the test programs of
// the kinds (tst_locations for local folders and the computer view, tst_locations_servers for
// FTP and SFTP folders) run these checks on a fixture of their kind, one test function per
// operation, one row per kind.

#include "core/Localization.h"
#include "location/Location.h"
#include "operations/ProgressTracker.h"

#include <QSet>
#include <QStringList>
#include <QTest>

#include <algorithm>

namespace placecheck {

/// A place of one kind with known contents, and a way to look at them behind its back.
/// A writable kind's place holds "a.txt" ("a"), "b.txt" ("b"), ".hidden" ("h") and the
/// folder "sub" when made.
class Fixture
{
public:
    virtual ~Fixture() = default;
    virtual Location place() const = 0;
    /// The names a listing must give, dot-files only with `withHidden`.
    virtual QStringList entries(bool withHidden) const = 0;
    /// Whether a listing without hidden entries names the ones it left out.
    virtual bool reportsHidden() const = 0;
    virtual Capabilities expected() const = 0;
    virtual QString displayPath() const = 0;
    /// Each crumb's title and the display path of the place it leads to ("" for nowhere).
    virtual QList<QPair<QString, QString>> crumbs() const = 0;
    /// The display path of the enclosing place; empty at the top.
    virtual QString parentPath() const = 0;
    virtual QString storedForm() const = 0;

    // The contents of a writable kind, read where the place keeps them.
    virtual bool exists(const QString&) const { return false; }
    virtual bool isFolder(const QString&) const { return false; }
    virtual QByteArray read(const QString&) const { return {}; }
    /// An item removed from the place is in the Trash (where the place has one).
    virtual bool inTrash(const QString&) const { return false; }
};

inline QStringList sortedNames(const QList<FileItemPtr>& items)
{
    QStringList names;
    for (const FileItemPtr& item : items)
        names.append(item->name);
    names.sort();
    return names;
}

inline FileItemPtr itemNamed(const Fixture& fixture, const QString& name)
{
    ListOptions options;
    options.showHidden = true;
    for (const FileItemPtr& item : fixture.place()->list(options).items)
        if (item->name == name)
            return item;
    return nullptr;
}

inline QSet<QString> listedNames(const Fixture& fixture)
{
    ListOptions options;
    options.showHidden = true;
    const QStringList names = sortedNames(fixture.place()->list(options).items);
    return QSet<QString>(names.begin(), names.end());
}

/// The whole listing and the listing in batches give the same items, with and without the
/// hidden ones.
inline void listing(const Fixture& fixture)
{
    for (const bool hidden : {false, true}) {
        ListOptions options;
        options.showHidden = hidden;
        QStringList expected = fixture.entries(hidden);
        expected.sort();

        const Listing whole = fixture.place()->list(options);
        QCOMPARE(int(whole.outcome), int(Listing::Outcome::listed));
        QVERIFY(whole.location == fixture.place());
        QCOMPARE(sortedNames(whole.items), expected);
        if (!hidden && fixture.reportsHidden()) {
            QStringList left = fixture.entries(true);
            left.removeIf([&](const QString& name) { return expected.contains(name); });
            QCOMPARE(QSet<QString>(left.begin(), left.end()), whole.hiddenNames);
        }

        QList<QList<FileItemPtr>> batches;
        const Listing streamed = fixture.place()->list(
            options, [&](QList<FileItemPtr>&& batch) { batches.append(std::move(batch)); });
        QCOMPARE(int(streamed.outcome), int(Listing::Outcome::listed));
        QVERIFY(streamed.items.isEmpty());
        QList<FileItemPtr> all;
        for (const QList<FileItemPtr>& batch : std::as_const(batches)) {
            QVERIFY(!batch.isEmpty());
            all += batch;
        }
        QCOMPARE(sortedNames(all), expected);
    }
}

inline void makingFolders(const Fixture& fixture)
{
    const QString base = L(u"Nová složka");
    if (!fixture.expected().writable) {
        QVERIFY_THROWS_EXCEPTION(Error, fixture.place()->makeFolder(base, {})());
        return;
    }
    // The second one finds the name taken.
    for (const QString& name : {base, base + u" 2"_qs}) {
        const Change made = fixture.place()->makeFolder(base, listedNames(fixture))();
        QCOMPARE(made.name, name);
        QVERIFY(fixture.isFolder(name));
        // Changes of this computer's files can be taken back.
        QCOMPARE(made.undo.has_value(), fixture.expected().localFiles);
        if (made.undo)
            QCOMPARE(made.undo->kind, UndoHistory::Kind::newFolder);
    }
    QVERIFY(listedNames(fixture).contains(base + u" 2"_qs));
}

inline void renaming(const Fixture& fixture)
{
    const FileItemPtr a = itemNamed(fixture, u"a.txt"_qs);
    if (!fixture.expected().writable) {
        const QList<FileItemPtr> items = fixture.place()->list({}).items;
        QVERIFY(!items.isEmpty());
        QVERIFY_THROWS_EXCEPTION(Error, fixture.place()->rename(*items.first(), u"x"_qs)());
        return;
    }
    QVERIFY(a);

    // A taken name: refused before anything is tried, or by the rename itself; nothing changes.
    int refusal = 0;
    if (const std::optional<Error> refused =
            fixture.place()->refusesRename(*a, u"b.txt"_qs, listedNames(fixture)))
        refusal = refused->code;
    else
        try {
            fixture.place()->rename(*a, u"b.txt"_qs)();
        } catch (const Error& error) {
            refusal = error.code;
        }
    QCOMPARE(refusal, EEXIST);
    QCOMPARE(fixture.read(u"a.txt"_qs), QByteArray("a"));
    QCOMPARE(fixture.read(u"b.txt"_qs), QByteArray("b"));

    QVERIFY(!fixture.place()->refusesRename(*a, u"c.txt"_qs, listedNames(fixture)));
    const Change renamed = fixture.place()->rename(*a, u"c.txt"_qs)();
    QCOMPARE(renamed.name, u"c.txt"_qs);
    QVERIFY(!fixture.exists(u"a.txt"_qs));
    QCOMPARE(fixture.read(u"c.txt"_qs), QByteArray("a"));
    QCOMPARE(renamed.undo.has_value(), fixture.expected().localFiles);
    if (renamed.undo)
        QCOMPARE(renamed.undo->kind, UndoHistory::Kind::rename);
}

inline void removing(const Fixture& fixture)
{
    ProgressTracker tracker;
    std::optional<UndoHistory::Change> undo;
    if (!fixture.expected().writable) {
        const QList<FileItemPtr> items = fixture.place()->list({}).items;
        QVERIFY(!items.isEmpty());
        QCOMPARE(fixture.place()->remove(items)(tracker, &undo).size(), items.size());
        QVERIFY(!undo);
        return;
    }
    const QList<FileItemPtr> items{itemNamed(fixture, u"b.txt"_qs), itemNamed(fixture, u"sub"_qs)};
    QVERIFY(items[0] && items[1]);
    // What cannot be taken back is asked about first.
    QCOMPARE(fixture.place()->removalQuestion(items).has_value(), !fixture.expected().hasTrash);
    QVERIFY(!fixture.place()->removalTitle(items).isEmpty());

    const QList<Error> errors = fixture.place()->remove(items)(tracker, &undo);
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().message));
    QVERIFY(!fixture.exists(u"b.txt"_qs));
    QVERIFY(!fixture.exists(u"sub"_qs));
    QVERIFY(fixture.exists(u"a.txt"_qs));
    const ProgressTracker::Snapshot counted = tracker.snapshot();
    QVERIFY(counted.total >= 2);
    QCOMPARE(counted.done, counted.total);
    QCOMPARE(fixture.inTrash(u"b.txt"_qs), fixture.expected().hasTrash);
    QCOMPARE(fixture.inTrash(u"sub"_qs), fixture.expected().hasTrash);
    QCOMPARE(undo.has_value() && undo->paths.size() == 2, fixture.expected().hasTrash);
}

/// The display path, the path bar's crumbs with the places they lead to, the enclosing place
/// and the stored form.
inline void showing(const Fixture& fixture)
{
    const Location place = fixture.place();
    QCOMPARE(place->displayPath(), fixture.displayPath());
    QVERIFY(!place->title().isEmpty());
    QCOMPARE(place->storedForm(), fixture.storedForm());

    QList<QPair<QString, QString>> crumbs;
    for (const Crumb& crumb : place->crumbs())
        crumbs.append({crumb.title, crumb.target.isValid() ? crumb.target->displayPath() : QString()});
    QCOMPARE(crumbs, fixture.crumbs());
    const Crumb last = place->crumbs().last();
    QVERIFY(!last.target.isValid() || last.target == place);

    const std::optional<QPair<Location, QString>> up = place->parent();
    QCOMPARE(up ? up->first->displayPath() : QString(), fixture.parentPath());
    if (up && fixture.expected().writable) {
        // The parent lists the place's own folder, which opens as the place again.
        const FileItemPtr self = [&]() -> FileItemPtr {
            for (const FileItemPtr& item : up->first->list({}).items)
                if (item->name == up->second)
                    return item;
            return nullptr;
        }();
        QVERIFY(self);
        const std::optional<Location> opened = up->first->opened(*self);
        QVERIFY(opened && *opened == place);
    }
    if (fixture.expected().writable) {
        const FileItemPtr sub = itemNamed(fixture, u"sub"_qs);
        QVERIFY(sub);
        const std::optional<Location> inside = place->opened(*sub);
        QVERIFY(inside);
        QCOMPARE((*inside)->displayPath(), fixture.displayPath() +
                                               (fixture.displayPath().endsWith(u'/') ? u""_qs : u"/"_qs) +
                                               u"sub"_qs);
        QVERIFY(!place->opened(*itemNamed(fixture, u"a.txt"_qs)));
    }
}

inline void capabilities(const Fixture& fixture)
{
    const Capabilities got = fixture.place()->capabilities();
    const Capabilities want = fixture.expected();
    const std::pair<const char*, bool Capabilities::*> fields[] = {
        {"writable", &Capabilities::writable},
        {"hasTrash", &Capabilities::hasTrash},
        {"canPreview", &Capabilities::canPreview},
        {"canOpen", &Capabilities::canOpen},
        {"canWatch", &Capabilities::canWatch},
        {"localFiles", &Capabilities::localFiles},
        {"copiesOut", &Capabilities::copiesOut},
        {"groups", &Capabilities::groups},
        {"changesAreJobs", &Capabilities::changesAreJobs},
    };
    for (const auto& [name, field] : fields)
        QVERIFY2(got.*field == want.*field, name);
    QVERIFY(got == want);
}

} // namespace placecheck
