// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/ThemeIcon.h"

#include <QFile>

static void initResources()
{
    // The resources live in a static library: make sure the linker keeps them.
    static const bool done = [] {
        Q_INIT_RESOURCE(tandro);
        return true;
    }();
    Q_UNUSED(done);
}

QIcon themeIcon(const QString& name)
{
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    initResources();
    const QString bundled = QStringLiteral(":/icons/fallback/") + name + QStringLiteral(".svg");
    if (QFile::exists(bundled))
        return QIcon(bundled);
    return QIcon::fromTheme(name);
}
