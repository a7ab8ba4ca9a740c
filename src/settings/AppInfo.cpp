// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AppInfo.h"

#include "widgets/ThemeIcon.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Supplies the program's fixed texts and its images. Both logos go through image(), which first
// calls registerImages(); the function-local static there adds the search path at the first load,
// and later loads skip it.
void registerImages()
{
    static const bool done = [] {
        ensureResources();
        QDir::addSearchPath(QStringLiteral("tandro"), QStringLiteral(":/images"));
        return true;
    }();
    Q_UNUSED(done);
}

QImage image(const QString& name)
{
    registerImages();
    return QImage(QStringLiteral("tandro:") + name);
}

} // namespace

namespace AppInfo {

QString version()
{
    const QString set = QCoreApplication::applicationVersion();
    return set.isEmpty() ? QStringLiteral("2026.10.1") : set;
}

QString copyright()
{
    return QStringLiteral("Copyright © 2026 Orvel");
}

QImage logo()
{
    return image(QStringLiteral("Logo.png"));
}

std::optional<QImage> companyLogo()
{
    QImage loaded = image(QStringLiteral("OrvelLogo.png"));
    // QImage signals a missing or unreadable file by a null image, which becomes nullopt for the
    // caller.
    if (loaded.isNull())
        return std::nullopt;
    return loaded;
}

QUrl websiteURL()
{
    return QUrl(QStringLiteral("https://www.orvel.cz"));
}

} // namespace AppInfo
