// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

/// A freedesktop theme icon by name ("go-home"), with a bundled fallback so a missing theme
/// icon never leaves a blank button.
QIcon themeIcon(const QString& name);
