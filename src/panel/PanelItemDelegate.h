// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FinderTag.h"

#include <QFontMetrics>

#include <QStyledItemDelegate>

/// Paints a panel's cells: group header rows across the table with their +/- toggle and
/// "Title  (N items)", the tags cell as coloured dots, every other cell as Qt does.
class PanelItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PanelItemDelegate(QObject* parent = nullptr);

    /// Where the toggle of a header row painted in `rowRect` sits.
    static QRect toggleRect(const QRect& rowRect);
    /// "Složky  (3 položky)".
    static QString headerText(const QString& title, int count);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    /// The tag runs that fit `width`; when they do not all fit, the last one shown ends in "…".
    static QList<FinderTag::Run> fittedTagRuns(const QList<FinderTag::Run>& runs, const QFontMetrics& metrics,
                                               int width);
    /// The cell's text does not fit its cell and is shown cut.
    bool isElided(const QStyleOptionViewItem& option, const QModelIndex& index) const;

Q_SIGNALS:
    void toggleRequested(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void paintGroup(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintTags(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
