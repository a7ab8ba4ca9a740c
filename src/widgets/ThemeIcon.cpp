// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ThemeIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The resources live in a static library: naming them here makes the linker keep them.
void ensureResources()
{
    // The static's initializer runs on the first call only, so callers may call this before each
    // use of a bundled resource.
    static const bool done = [] {
        Q_INIT_RESOURCE(tandro);
        return true;
    }();
    Q_UNUSED(done);
}

QIcon appIcon()
{
    ensureResources();
    return QIcon(QStringLiteral(":/icons/tandro.svg"));
}

QIcon themeIcon(const QString& name)
{
    // The desktop's theme wins over the bundled SVG. If neither has the name, the last line
    // returns what Qt finds, which may be a null icon.
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    ensureResources();
    const QString bundled = QStringLiteral(":/icons/fallback/") + name + QStringLiteral(".svg");
    if (QFile::exists(bundled))
        return QIcon(bundled);
    return QIcon::fromTheme(name);
}

void ensureIconTheme()
{
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    // A theme that can supply "folder" counts as working and is left as it is.
    if (QIcon::hasThemeIcon(QStringLiteral("folder")))
        return;
    QStringList dataDirs;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or empty variable falls back to the standard directories.
    dataDirs.append(dataHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : dataHome);
    const QString systemDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    dataDirs += systemDirs.isEmpty()
                    ? QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}
                    : systemDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir : std::as_const(dataDirs)) {
        const QString icons = dir + QStringLiteral("/icons");
        // Existing search paths keep their place in front; only directories that exist and are not
        // yet listed are added.
        if (QFileInfo(icons).isDir() && !paths.contains(icons))
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    // The theme is the outer loop, so Adwaita in the last path still beats breeze in the first. If
    // none has an index.theme, the theme name stays unchanged.
    for (const char* theme : {"Adwaita", "breeze", "hicolor"})
        for (const QString& path : std::as_const(paths))
            if (QFileInfo::exists(path + u'/' + QLatin1String(theme) + QStringLiteral("/index.theme"))) {
                QIcon::setThemeName(QLatin1String(theme));
                return;
            }
}
