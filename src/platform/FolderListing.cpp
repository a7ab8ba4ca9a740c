// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderListing.h"

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <dirent.h>

FolderListing FolderListing::read(const QString& folder, bool showHidden)
{
    return read(QFile::encodeName(folder), showHidden);
}

FolderListing FolderListing::read(const QByteArray& folder, bool showHidden)
{
    FolderListing result;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        result.error = Error::fromErrno(errno, QFile::decodeName(folder));
        return result;
    }
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                result.error = Error::fromErrno(errno, QFile::decodeName(folder));
                result.items.clear();
            }
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (name[0] == '.' && !showHidden)
            continue;
        result.items.append(std::make_shared<const FileItem>(prefix + name));
    }
    ::closedir(dir);
    return result;
}
