// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"

#include <QObject>

class QHeaderView;

/// A panel's columns on its table header: one section per ColumnID with its title, width and
/// minimum width, default visibility, the user's order and widths (restored and stored per
/// panel key), the hidden list, and the reset to the defaults.
class PanelColumns : public QObject
{
    Q_OBJECT
public:
    static QString title(ColumnID column);
    static int defaultWidth(ColumnID column);
    static int minimumWidth(ColumnID column);
    static bool visibleByDefault(ColumnID column);

    /// Sets the header up for the panel of `key`: defaults, then the stored order, widths,
    /// sort column and hidden list; name ascending when nothing sorts.
    PanelColumns(QHeaderView* header, const QString& key, QObject* parent = nullptr);

    bool isHidden(ColumnID column) const;
    /// Shows or hides a column (never "name") and stores the hidden list.
    void toggle(ColumnID column);
    /// Default order, widths and visibility; stores the hidden list.
    void reset();

private:
    void saveHiddenColumns();
    void saveState();

    QHeaderView* header;
    QString key;
    bool restoring = false;
};
