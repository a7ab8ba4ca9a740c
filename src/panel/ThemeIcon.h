// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

/// A freedesktop theme icon by name ("go-home"), with a bundled fallback so a missing theme
/// icon never leaves a blank button.
QIcon themeIcon(const QString& name);

/// When the platform names no icon theme (bare X sessions, the offscreen platform), looks for
/// the desktop's themes in the XDG data folders and uses Adwaita (or breeze, or hicolor), so
/// file-type icons are not blank. Does nothing when a theme is in force. GUI thread.
void ensureIconTheme();
