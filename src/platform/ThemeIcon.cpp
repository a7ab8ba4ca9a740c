// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ThemeIcon.h"

#include <QFile>

// Prefers the desktop theme's icon to the bundled SVG; a name found in neither place can yield a
// null QIcon.
QIcon themeIcon(const QString& name)
{
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    const QString bundled = QStringLiteral(":/icons/fallback/") + name + QStringLiteral(".svg");
    if (QFile::exists(bundled))
        return QIcon(bundled);
    return QIcon::fromTheme(name);
}
