// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TempFolder.h"

#include "core/Localization.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace TempFolder {

namespace {

bool ownedRealFolder(const QString& path, bool needPrivateMode)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (!needPrivateMode || (st.st_mode & 07777) == 0700);
}

// Makes the folder when missing, then checks it; a folder we did not make is never repaired,
// since someone else may have planted it.
Result prepare(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) {
        // The umask may have taken bits away; a private folder needs exactly 0700.
        if (::chmod(native.constData(), 0700) != 0)
            return Result{QString(), Error::fromErrno(errno, path)};
    } else if (errno != EEXIST) {
        return Result{QString(), Error::fromErrno(errno, path)};
    }
    if (!ownedRealFolder(path, true))
        return Result{QString(),
                      Error::withMessage(L(u"Dočasnou složku „%@“ nelze bezpečně použít: musí to být vaše "
                                           u"vlastní složka (ne odkaz), přístupná jen vám.",
                                           path))};
    return Result{path, std::nullopt};
}

QString base()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && ownedRealFolder(runtime, false))
        return runtime + QStringLiteral("/tandro");
    return QDir::tempPath() + QStringLiteral("/tandro-") + QString::number(::getuid());
}

} // namespace

Result path()
{
    return prepare(base());
}

Result subfolder(const QString& name)
{
    Result parent = path();
    if (!parent.ok())
        return parent;
    return prepare(parent.path + u'/' + name);
}

} // namespace TempFolder
