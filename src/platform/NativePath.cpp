// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace NativePath {

// Converts between file URLs, native byte paths and display text, and cleans, splits and joins
// paths by their bytes alone. Nothing here checks whether a path exists; absolute() alone looks
// outside its argument, for the working folder. The text from display() may have lost bytes, so it
// must not be turned back into a path.
QByteArray fromUrl(const QUrl& url)
{
    // The encoded form keeps bytes that are no valid UTF-8 as "%E9"; decoding it gives the
    // bytes back, where toLocalFile() would give replacement characters.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QUrl toUrl(const QByteArray& path)
{
    const QString text = QFile::decodeName(path);
    // The round trip shows whether the text form lost anything. "caf\xe9.txt" comes back changed,
    // so its bytes are encoded directly, as "caf%E9.txt".
    if (QFile::encodeName(text) == path)
        return QUrl::fromLocalFile(text);
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

QByteArray clean(const QByteArray& path)
{
    const bool absolute = path.startsWith('/');
    QList<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // "a/../../b" gives "../b", but "/a/../../b" gives "/b", as nothing lies above the root.
        // This works on the text alone: "link/.." becomes the folder holding the link, not the
        // parent of its target.
        if (part == ".." && !parts.isEmpty() && parts.last() != "..")
            parts.removeLast();
        else if (part != ".." || !absolute)
            parts.append(part);
    }
    QByteArray result = absolute ? QByteArray("/") : QByteArray();
    result += parts.join('/');
    return result.isEmpty() ? QByteArray(".") : result;
}

QByteArray absolute(const QByteArray& path)
{
    if (path.startsWith('/'))
        return clean(path);
    return clean(QFile::encodeName(QDir::currentPath()) + '/' + path);
}

QString display(const QByteArray& path)
{
    return QFile::decodeName(path);
}

QByteArray fileName(const QByteArray& path)
{
    qsizetype end = path.size();
    // "/a/b//" is cut to "/a/b" and gives "b". Stopping at one character keeps the root's slash;
    // its name is then empty, so the path itself is returned.
    while (end > 1 && path.at(end - 1) == '/')
        --end;
    const qsizetype slash = path.lastIndexOf('/', end - 1);
    const QByteArray name = path.mid(slash + 1, end - slash - 1);
    return name.isEmpty() ? path : name;
}

QByteArray child(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace NativePath
