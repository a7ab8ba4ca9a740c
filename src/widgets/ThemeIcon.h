// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

/// Makes the bundled resources (icons, images) reachable under ":/"; once per process.
void ensureResources();

/// A freedesktop theme icon by name ("go-home"), with a bundled fallback so a missing theme
/// icon never leaves a blank button.
QIcon themeIcon(const QString& name);

/// Tandro's own icon (windows, the desktop entry).
QIcon appIcon();

/// When the icon theme in force has no file-type icons (bare X sessions, the offscreen
/// platform), looks for the desktop's themes in the XDG data folders and uses Adwaita (or
/// breeze, or hicolor), so file-type icons are not blank. Once per process; GUI thread.
void ensureIconTheme();
