// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"

#include <QObject>
#include <QTimer>

#include <vector>

class QAbstractItemView;
class QHeaderView;

/// A panel's columns on its table header: one section per ColumnID with its title, width and
/// minimum width, default visibility, the user's order and widths (restored and stored per
/// panel key), the hidden list, and the reset to the defaults.
///
/// The columns fill the table's width. When the table grows or shrinks, every visible column
/// keeps its share of the width (none below its minimum: only then does the table scroll
/// sideways); when the user widens or narrows a column, or shows, hides or moves one, the
/// last column takes up the difference.
class PanelColumns : public QObject
{
    Q_OBJECT
public:
    static QString title(ColumnID column);
    /// The date columns' widths fit a typical date of the date style in force in their font.
    static int defaultWidth(ColumnID column);
    static int minimumWidth(ColumnID column);
    static bool visibleByDefault(ColumnID column);

    /// Sets the table's header up for the panel of `key`: defaults, then the stored order,
    /// widths, sort column and hidden list; name ascending when nothing sorts.
    PanelColumns(QAbstractItemView* table, QHeaderView* header, const QString& key,
                 QObject* parent = nullptr);

    bool isHidden(ColumnID column) const;
    /// Shows or hides a column (never "name") and stores the hidden list.
    void toggle(ColumnID column);
    /// Default order, widths and visibility; stores the hidden list.
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<int> visibleSections() const;
    /// The table's width changed: every visible column scaled to its share.
    void scaleToWidth();
    /// The columns changed: the last visible one takes up the difference to the table's width.
    void fillWidth();
    void resize(int section, int size);
    void rememberShares();
    void saveHiddenColumns();
    void saveState();

    QAbstractItemView* table;
    QHeaderView* header;
    QString key;
    std::vector<double> share; ///< per section: its width when the columns last changed
    bool adjusting = false;
    QTimer saving;
};
