// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

/// What the About content shows about the program and its maker, each with a fallback.
/// Images are looked up under the "tandro:" search prefix, which holds the program's own
/// resources (":/images").
namespace AppInfo {

/// The version the build set as the application version, else "2026.10.1".
QString version();
/// The maker's copyright line.
QString copyright();
/// The program's logo ("Logo.png"); a null image when absent.
QImage logo();
/// The maker's logo ("OrvelLogo.png"), when present. Shown in the text colour
/// (CompanyLogoView), so its shape follows light and dark appearances.
std::optional<QImage> companyLogo();
/// The maker's web address.
QUrl websiteURL();

} // namespace AppInfo
