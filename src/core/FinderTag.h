// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

/// A colour tag of a file: its name and its colour number (0 = none, 1..7 as in the
/// colour table). Stored in the extended attribute user.com.apple.metadata:_kMDItemUserTags.
struct FinderTag
{
    QString name;
    int colorIndex = 0;

    bool operator==(const FinderTag&) const = default;

    /// The displayed colour, or none for 0 and numbers outside 1..7.
    std::optional<QColor> color() const;

    /// The item's tags (never fails; falls back to user.xdg.tags). Never follows links.
    static QList<FinderTag> read(const QString& path);
    /// Replaces the stored tags (empty list removes them). Writes user.xdg.tags too.
    static std::optional<Error> write(const QList<FinderTag>& tags, const QString& path);
    /// The same for a path in the file system's bytes (a name that is no UTF-8 keeps them).
    static std::optional<Error> write(const QList<FinderTag>& tags, const QByteArray& nativePath);

    /// Tag names match without regard to letter case.
    static bool sameName(const QString& a, const QString& b)
    {
        return QString::compare(a, b, Qt::CaseInsensitive) == 0;
    }
    /// One of `tags` is named `name`.
    static bool isAmong(const QString& name, const QList<FinderTag>& tags)
    {
        return std::any_of(tags.begin(), tags.end(),
                           [&](const FinderTag& tag) { return sameName(tag.name, name); });
    }

    /// The seven standard tags, named in the system's language.
    static const QList<FinderTag>& standard();
    /// A 12 × 12 dot for menus: filled with the colour, or an outline when none.
    static QImage dotImage(const std::optional<QColor>& color, qreal devicePixelRatio = 1.0);

    /// One piece of the Tags column's styled text.
    struct Run
    {
        enum class Style
        {
            plain,
            dot,
            tertiaryDot,
            name
        };
        QString text;
        Style style = Style::plain;
        QColor color; ///< the tag colour for Style::dot
    };
    /// "● Work  ○ Later": dots in the tag colours (tertiary colour for no colour), names in
    /// the text colour, two spaces between tags. The delegate paints the runs.
    static QList<Run> attributedString(const QList<FinderTag>& tags);
};
