// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringDecoder>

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

std::optional<QByteArray> editedName(const QByteArray& original, const QString& edited)
{
    // The original as units of text and the bytes each stands for: a character of valid
    // UTF-8, or one byte that is none (shown as U+FFFD).
    QList<qsizetype> textEnds; // end of each unit in `shown`
    QList<qsizetype> byteEnds; // end of each unit in `original`
    QString shown;
    for (qsizetype i = 0; i < original.size();) {
        const uchar lead = uchar(original.at(i));
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        QString unit;
        if (length > 0 && i + length <= original.size()) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            unit = decoder(original.mid(i, length));
            if (decoder.hasError() || unit.contains(QChar::ReplacementCharacter))
                unit.clear();
        }
        const qsizetype taken = unit.isEmpty() ? 1 : length;
        shown += unit.isEmpty() ? QString(QChar::ReplacementCharacter) : unit;
        i += taken;
        textEnds.append(shown.size());
        byteEnds.append(i);
    }
    // Where a text offset falls on a unit boundary: the byte offset there.
    auto bytesAt = [&](qsizetype textOffset) -> std::optional<qsizetype> {
        if (textOffset == 0)
            return 0;
        const qsizetype unit = textEnds.indexOf(textOffset);
        return unit < 0 ? std::nullopt : std::optional<qsizetype>(byteEnds[unit]);
    };
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(shown.size(), edited.size());
    while (prefix < shorter && shown[prefix] == edited[prefix])
        ++prefix;
    while (prefix > 0 && !bytesAt(prefix))
        --prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           shown[shown.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
        ++suffix;
    while (suffix > 0 && !bytesAt(shown.size() - suffix))
        --suffix;
    const QString middle = edited.mid(prefix, edited.size() - prefix - suffix);
    if (middle.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    const qsizetype headBytes = *bytesAt(prefix);
    const qsizetype tailBytes = *bytesAt(shown.size() - suffix);
    return original.left(headBytes) + middle.toUtf8() + original.mid(tailBytes);
}

} // namespace NativePath
