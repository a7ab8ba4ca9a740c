// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"

/// File items with exactly the values a test gives, made as server entries: nothing is read
/// from the local file system.
namespace itemtest {

inline FileItem remote(const QString& name, std::optional<qint64> size = std::nullopt,
                       QDateTime modified = {}, bool directory = false, const QString& kind = {},
                       const QString& permissions = {})
{
    FileItem::RemoteFields f;
    f.url = QUrl(QStringLiteral("sftp://host/") + name);
    f.name = name;
    f.remotePath = name;
    f.isDirectory = directory;
    f.size = size;
    f.modified = modified;
    f.kind = kind;
    f.permissions = permissions;
    return FileItem(f);
}

} // namespace itemtest
