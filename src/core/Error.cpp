// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Error.h"

#include "core/Localization.h"

#include <QFileInfo>

#include <cstring>

Error Error::fromErrno(int errnum, const QString& path)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(errnum));
    return Error{errnum, L(u"„%@“: %@", QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName(),
                           reason)};
}
