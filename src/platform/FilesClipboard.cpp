// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FilesClipboard.h"

#include "platform/NativePath.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

// Turns lists of native paths into clipboard and drag data, and back. Writing goes from put()
// through mimeData() and dragData() to uriLines(). Reading goes from current() through read() and
// pathsOf() to localPath(), which drops whatever is not an absolute path on this machine. The
// choice between cut and copy travels beside the URIs, as the first line of the GNOME format and
// as a KDE flag of its own. hasFiles() caches its answer until the clipboard signals a change.
const QString gnomeFormat = QStringLiteral("x-special/gnome-copied-files");
const QString kdeCutFormat = QStringLiteral("application/x-kde-cutselection");
const QString uriListFormat = QStringLiteral("text/uri-list");

// A file URL of this machine; file://otherhost/… names a file elsewhere.
std::optional<QByteArray> localPath(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != u"file")
        return std::nullopt;
    if (!url.host().isEmpty() && url.host() != u"localhost")
        return std::nullopt;
    QByteArray path = NativePath::fromUrl(url);
    // "file:notes.txt" is a valid URL with a relative path, which names no definite file here.
    if (!path.startsWith('/'))
        return std::nullopt;
    return NativePath::clean(path);
}

QList<QByteArray> pathsOf(const QList<QByteArray>& lines)
{
    QList<QByteArray> paths;
    for (QByteArray line : lines) {
        // Splitting at LF leaves the CR of a CR LF ending on the line; trimming takes it off
        // before the URL is parsed.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (const std::optional<QByteArray> path = localPath(QUrl::fromEncoded(line)))
            paths.append(*path);
    }
    return paths;
}

QByteArray uriLines(const QList<QByteArray>& paths, const char* separator)
{
    QList<QByteArray> uris;
    for (const QByteArray& path : paths)
        uris.append(NativePath::toUrl(path).toEncoded());
    return uris.join(separator);
}

} // namespace

namespace FilesClipboard {

QMimeData* dragData(const QList<QByteArray>& paths)
{
    auto* data = new QMimeData;
    // RFC 2483: one URI per line, CR LF between them.
    data->setData(uriListFormat, uriLines(paths, "\r\n") + "\r\n");
    return data;
}

QMimeData* mimeData(const QList<QByteArray>& paths, Operation operation)
{
    QMimeData* data = dragData(paths);
    const QByteArray verb = operation == Operation::cut ? "cut" : "copy";
    data->setData(gnomeFormat, verb + '\n' + uriLines(paths, "\n"));
    if (operation == Operation::cut)
        data->setData(kdeCutFormat, "1");
    // Pasted into a text field, the files become their paths.
    QStringList lines;
    for (const QByteArray& path : paths)
        lines.append(NativePath::display(path));
    data->setText(lines.join(u'\n'));
    return data;
}

std::optional<Contents> read(const QMimeData* data)
{
    if (!data)
        return std::nullopt;
    Contents contents;
    if (data->hasFormat(gnomeFormat)) {
        QList<QByteArray> lines = data->data(gnomeFormat).split('\n');
        const QByteArray verb = lines.isEmpty() ? QByteArray() : lines.takeFirst().trimmed();
        // Anything but "cut" reads as a copy, so an unknown verb cannot cause files to be moved.
        // Without the GNOME format the KDE flag decides, and a missing flag also means copy.
        contents.operation = verb == "cut" ? Operation::cut : Operation::copy;
        contents.paths = pathsOf(lines);
    } else if (data->hasFormat(uriListFormat)) {
        contents.paths = pathsOf(data->data(uriListFormat).split('\n'));
        contents.operation = data->data(kdeCutFormat).trimmed() == "1" ? Operation::cut : Operation::copy;
    }
    if (contents.paths.isEmpty())
        return std::nullopt;
    return contents;
}

void put(const QList<QByteArray>& paths, Operation operation)
{
    QGuiApplication::clipboard()->setMimeData(mimeData(paths, operation));
}

std::optional<Contents> current()
{
    return read(QGuiApplication::clipboard()->mimeData());
}

bool hasFiles()
{
    static std::optional<bool> known;
    // Static, so the connection is made once, on the first call. The slot only empties the cache;
    // the clipboard is read at the next question, not at every change.
    static const QMetaObject::Connection watch =
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [] { known.reset(); });
    Q_UNUSED(watch);
    if (!known)
        known = current().has_value();
    return *known;
}

void clearCut(const Contents& pasted)
{
    // Read afresh, because something else may have been put on the clipboard since the paste
    // began, and that must stay. The paths have to match in order too.
    const std::optional<Contents> now = current();
    if (now && now->operation == Operation::cut && now->paths == pasted.paths)
        QGuiApplication::clipboard()->clear();
}

} // namespace FilesClipboard
