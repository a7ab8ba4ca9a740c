// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteFolder.h"

#include "core/FileKinds.h"
#include "core/LocalName.h"
#include "core/Localization.h"
#include "core/ServerName.h"
#include "operations/FileOperations.h"
#include "operations/ProgressTracker.h"
#include "remote/RemoteAddress.h"
#include "remote/RemoteListingParser.h"

#include <cerrno>

namespace {

// Compares what identifies a login: protocol, host, port and user. Password, key and certificate
// settings may differ, and the host is compared letter by letter.
bool sameServer(const RemoteConfig& a, const RemoteConfig& b)
{
    return a.proto == b.proto && a.host == b.host && a.port == b.port && a.user == b.user;
}

} // namespace

// With a session, the server's settings are copied from it, so they outlast it. With a null
// session `server` keeps its defaults, and the creator must set it, as sibling() and
// rememberedForm() do.
RemoteFolder::RemoteFolder(RemoteSessionPtr session, QString path)
    : live(std::move(session)), folder(std::move(path))
{
    if (live)
        server = live->config;
}

FileItemPtr RemoteFolder::item(const RemoteEntry& entry, const QString& folder, const RemoteSession& session)
{
    FileItem::RemoteFields fields;
    // The order decides: a directory is a folder even if it is also marked as a link, and a link
    // named "a.txt" is shown as a link, not as a text file.
    if (entry.isDirectory)
        fields.kind = FileKinds::folder().description;
    else if (entry.isLink)
        fields.kind = L(u"Odkaz");
    else
        fields.kind = FileKinds::byName(entry.name).description;

    // The server path is what itemAddress(), opened(), remove() and fetch() work with later; the
    // url is not used by them.
    fields.remotePath = RemoteSession::childPath(folder, entry.name);
    // Encoded as a URL fragment would be: spaces, "%" and "#" escaped; "/", ":" and "@" kept.
    const QByteArray encoded =
        QUrl::toPercentEncoding(session.displayURL(fields.remotePath), "!$&'()*+,;=:@/?");
    fields.url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    // An address that does not parse even when encoded leaves the item with the url of the local
    // root, so that url must not be taken for the item's place on the server.
    if (!fields.url.isValid())
        fields.url = QUrl::fromLocalFile(QStringLiteral("/"));

    fields.name = entry.name;
    fields.isDirectory = entry.isDirectory;
    fields.isSymlink = entry.isLink;
    fields.size = entry.size;
    // A time the listing did not give stays a null QDateTime; others are kept in UTC.
    fields.modified = entry.modified.isValid() ? entry.modified.toUTC() : QDateTime();
    fields.permissions = entry.permissions;
    return std::make_shared<const FileItem>(fields);
}

// Another folder of the same server, sharing the session. `server` and `held` are passed on by
// hand because the constructor takes the settings from a live session only; without them a
// remembered folder's siblings would lose their server.
Location RemoteFolder::sibling(const QString& path) const
{
    auto there = std::make_shared<RemoteFolder>(live, path);
    there->server = server;
    there->held = held;
    return Location(std::move(there));
}

// Finds a session in three steps: the one this folder owns, the one it remembers if somebody still
// owns it, or a new one from the saved settings. A new session is not stored here, so each further
// call would create another; callers that need the same one must keep the result, as list() does.
RemoteSessionPtr RemoteFolder::running() const
{
    if (live)
        return live;
    if (RemoteSessionPtr session = held.lock())
        return session;
    return std::make_shared<RemoteSession>(server);
}

bool RemoteFolder::equals(const Place& other) const
{
    const auto* there = dynamic_cast<const RemoteFolder*>(&other);
    if (!there || there->folder != folder)
        return false;
    // Two folders that both own a session are equal only if it is the same one. When either has
    // none, the server and the path decide, so two sessions to one server can differ here and
    // still be the samePlace().
    if (live && there->live)
        return live == there->live;
    return samePlace(other);
}

bool RemoteFolder::samePlace(const Place& other) const
{
    const auto* there = dynamic_cast<const RemoteFolder*>(&other);
    return there && there->folder == folder && sameServer(there->server, server);
}

// The same for every folder, without asking the server: what it forbids shows only when an
// operation fails.
Capabilities RemoteFolder::capabilities() const
{
    Capabilities can;
    can.writable = true;
    can.canPreview = true;
    can.canOpen = true;
    can.copiesOut = true;
    can.groups = true;
    can.hasAddress = true;
    can.changesAreJobs = true;
    return can;
}

// A copy that does not keep the session alive: it holds only a weak reference, taken from the live
// session or passed on from this folder. running() can pick the session up again as long as
// another owner has it.
Location RemoteFolder::rememberedForm() const
{
    auto remembered = std::make_shared<RemoteFolder>(nullptr, folder);
    remembered->server = server;
    remembered->held = live ? std::weak_ptr<RemoteSession>(live) : held;
    return Location(std::move(remembered));
}

// The opposite of rememberedForm(): a folder with a session returns itself, another one is built
// anew around what running() finds or creates.
Location RemoteFolder::revivedForm() const
{
    return live ? Location(shared_from_this()) : at(running(), folder);
}

QString RemoteFolder::displayPath() const
{
    return RemoteSession::displayURL(server, folder);
}

QList<Crumb> RemoteFolder::crumbs() const
{
    // The first crumb is the login folder, whose path is empty, labelled with the server's
    // address.
    QList<Crumb> crumbs{{RemoteSession::displayURL(server, QString()), QStringLiteral("network-workgroup"),
                         QString(), sibling(QString())}};
    QString walked;
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        // The path grows with each part: "pub/a" gives the crumbs "pub" and "pub/a" after the
        // server's.
        walked = RemoteSession::childPath(walked, part);
        crumbs.append({part, QStringLiteral("folder"), walked, sibling(walked)});
    }
    return crumbs;
}

QString RemoteFolder::listingMessage(const Location& shown) const
{
    const RemoteFolder* there = shown.as<RemoteFolder>();
    const QString address = displayPath();
    // A session the panel does not use yet connects first.
    return there && live && there->live == live ? L(u"Načítám %@…", address) : L(u"Připojuji k %@…", address);
}

QString RemoteFolder::itemAddress(const FileItem& item) const
{
    return item.remotePath ? RemoteSession::displayURL(server, *item.remotePath) : QString();
}

std::optional<HotlistEntry> RemoteFolder::hotlistEntry() const
{
    HotlistEntry entry;
    // The address carries protocol, user, host, port and path, but no password. The settings below
    // have no place in it and are stored beside it.
    entry.address = RemoteAddress::address(server, folder);
    entry.keyPath = server.keyPath;
    entry.anonymous = server.anonymous;
    entry.ignoreCertificate = server.ignoreCertificate;
    entry.activeMode = server.activeMode;
    // The last part of the path: "pub/a" is titled "a". The login folder has no name, so it takes
    // the host's.
    const QString name = folder.section(u'/', -1);
    entry.title = name.isEmpty() ? server.host : name;
    return entry;
}

std::optional<QPair<Location, QString>> RemoteFolder::parent() const
{
    // The login folder is the top.
    if (folder.isEmpty())
        return std::nullopt;
    // Gives the folder above and the name of this one in it: "pub/a" yields "pub" and "a". "pub"
    // has no slash, so the index is -1, the parent is the login folder and mid(0) is the whole
    // "pub".
    const qsizetype slash = folder.lastIndexOf(u'/');
    return QPair<Location, QString>{sibling(slash < 0 ? QString() : folder.left(slash)),
                                    folder.mid(slash + 1)};
}

std::optional<Location> RemoteFolder::opened(const FileItem& item) const
{
    // "../x" leads outside this folder: it is no folder of it.
    if (!item.isFolderLike || !item.remotePath || refusesItem(item))
        return std::nullopt;
    return sibling(*item.remotePath);
}

// The one test for entries whose names cannot be used as items of this folder; opened(),
// refusesRename() and fetchKey() all rely on it.
std::optional<Error> RemoteFolder::refusesItem(const FileItem& item) const
{
    return ServerName::refusal(item);
}

Listing RemoteFolder::list(const ListOptions& options, const BatchSink& batches) const
{
    // Taken once, so that the entries, their addresses and the returned location belong to one
    // session even if running() had to create it.
    const RemoteSessionPtr session = running();
    Listing result;
    result.location = at(session, folder);
    try {
        const QList<RemoteEntry> entries = session->list(folder);
        QList<FileItemPtr> items;
        items.reserve(entries.size());
        for (const RemoteEntry& entry : entries) {
            if (!options.showHidden && entry.name.startsWith(u'.')) {
                // Entries left out are still reported by name, so the caller knows that ".profile"
                // exists although it is not shown.
                result.hiddenNames.insert(entry.name);
                continue;
            }
            items.append(item(entry, folder, *session));
        }
        // The tool hands the whole folder over at once: one batch.
        if (batches)
            batches(std::move(items));
        else
            result.items = std::move(items);
    } catch (const Error& error) {
        // An Error does not leave this method: it becomes a failed listing without items or hidden
        // names, whose location is still set.
        result.outcome = Listing::Outcome::failed;
        result.error = error;
        result.items.clear();
        result.hiddenNames.clear();
    }
    return result;
}

Place::ChangeWork RemoteFolder::makeFolder(const QString& name, const QSet<QString>& taken) const
{
    // The name is settled now, against the names in `taken`; the server is first contacted when
    // the returned work runs.
    const QString unique = FileOperations::uniqueName(name, taken);
    // The work may run after the panel has left this folder, so it holds a shared pointer to it.
    // That pointer is to the base Place, hence the cast.
    return [self = shared_from_this(), path = RemoteSession::childPath(folder, unique), unique] {
        static_cast<const RemoteFolder&>(*self).running()->makeDirectory(path);
        return Change{unique, std::nullopt};
    };
}

std::optional<Error> RemoteFolder::refusesRename(const FileItem& item, const QString& entered,
                                                 const QSet<QString>& names) const
{
    // Neither the entry nor its new name may name an item outside the folder shown.
    if (std::optional<Error> refused = refusesItem(item))
        return refused;
    if (std::optional<Error> notPlain = LocalName::check(entered))
        return notPlain;
    // Servers replace an item of that name without a word.
    if (std::optional<Error> taken = Place::refusesRename(item, entered, names))
        return taken;
    // The listing turned bytes that are no valid UTF-8 into U+FFFD: the server would be asked
    // for an item that is not there, or the new name would lose those bytes.
    if (item.name.contains(QChar::ReplacementCharacter))
        return Error::withMessage(L(u"Položku „%@“ nelze na serveru přejmenovat: její název obsahuje bajty, "
                                    u"které nejsou platné UTF-8.",
                                    item.name));
    return std::nullopt;
}

Place::ChangeWork RemoteFolder::rename(const FileItem& item, const QString& entered) const
{
    // Makes no checks of its own: refusesRename() must have passed first. Both paths are joined to
    // the same folder, so a plain new name cannot move the item elsewhere.
    return [self = shared_from_this(), from = RemoteSession::childPath(folder, item.name), to = RemoteSession::childPath(folder, entered),
            entered] {
        static_cast<const RemoteFolder&>(*self).running()->rename(from, to);
        return Change{entered, std::nullopt};
    };
}

std::optional<Prompt::Message> RemoteFolder::removalQuestion(const QList<FileItemPtr>& items) const
{
    Prompt::Message question;
    question.style = Prompt::Style::warning;
    question.title = items.size() == 1
                         ? L(u"Opravdu trvale smazat „%@“ ze serveru?", items.first()->name)
                         : L(u"Opravdu trvale smazat %@ ze serveru?", itemsPhrase(items.size()));
    question.text = L(u"Na serveru není koš, smazání nejde vrátit.");
    // defaultButton below is an index into this list, so the two must change together: 0 deletes,
    // 1 cancels.
    question.buttons = {L(u"Smazat"), L(u"Zrušit")};
    // Nothing on a server can be undone: Return must not delete.
    question.defaultButton = 1;
    return question;
}

QString RemoteFolder::removalTitle(const QList<FileItemPtr>&) const
{
    return L(u"Mažu ze serveru…");
}

Place::RemovalWork RemoteFolder::remove(const QList<FileItemPtr>& items) const
{
    // Paths and folder flags are copied now, so the work does not depend on the items later. An
    // item without a server path is left out.
    QList<RemoteSession::DeleteTarget> targets;
    for (const FileItemPtr& item : items)
        if (item->remotePath)
            targets.append({*item->remotePath, item->isFolderLike});
    return
        [self = shared_from_this(), targets](ProgressTracker& tracker, std::optional<UndoHistory::Change>*) {
            // Counted in items deleted, the contents of folders included.
            qint64 counted = 0;
            // The callbacks refer to `tracker` and `counted` of this call, so deleteItems must be
            // done with them when it returns.
            return static_cast<const RemoteFolder&>(*self).running()->deleteItems(
                targets, [&tracker](qint64 total) { tracker.setTotal(total); },
                [&tracker, &counted](qint64 done) {
                    // `done` is a running total while the tracker takes increments: reports of 3,
                    // 3 and 7 add 3, nothing and 4. A lower number is ignored, so progress never
                    // goes back.
                    if (done > counted) {
                        tracker.addDone(done - counted);
                        counted = done;
                    }
                });
        };
}

QStringList RemoteFolder::jobPlaces() const
{
    // Built with an empty path, so all folders of one server and login give the same place.
    return {u"server:"_qs + RemoteSession::displayURL(server, QString())};
}

Place::FetchWork RemoteFolder::fetch(const FileItem& item) const
{
    // An item without a server path is left to the base class.
    if (!item.remotePath)
        return Place::fetch(item);
    // A listed link shows its own size, not that of what arrives.
    const std::optional<qint64> size = item.isSymlink ? std::nullopt : item.size;
    // The path and size are copied into the work, which connects only when it runs. A link passes
    // no size, so the download is not measured against the link's own.
    return [self = shared_from_this(), path = *item.remotePath, size](const QString& localPath) {
        static_cast<const RemoteFolder&>(*self).running()->download(path, localPath, size);
    };
}

QString RemoteFolder::fetchKey(const FileItem& item) const
{
    // An empty path is the login folder itself, never a file; "../x" another file.
    return item.remotePath && !item.remotePath->isEmpty() && !refusesItem(item) ? itemAddress(item) : QString();
}
