// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Paths.h"

#include <QDir>

namespace Paths {

QString standardized(const QString& path)
{
    // A relative path is joined to the working folder first, since cleanPath alone would leave it
    // relative.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QString standardized(const QUrl& url)
{
    return standardized(url.toLocalFile());
}

QString parent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // Index 0 is an item directly under the root, such as "/home", and -1 a text without a slash;
    // both give "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    // Nothing follows the slash in "/", so the path itself is returned.
    return name.isEmpty() ? path : name;
}

} // namespace Paths
