// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelItemDelegate.h"

#include "core/FinderTag.h"
#include "core/Localization.h"
#include "panel/PanelModel.h"
#include "panel/PanelRow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>

namespace {

// Draws a panel's cells and handles the mouse on its group headers, reading rows through the
// PanelModel behind each index. Painting, clicks and tool tips all first ask whether the row is a
// group, and all derive the toggle's place from the same full-row rectangle, so the spot that
// reacts is the spot that is drawn. The delegate keeps no state of its own: a click on a toggle is
// only reported by a signal, and whether a group is open is read from the model each time. An
// index of another model has no row here and is treated as an ordinary cell.
const PanelModel* modelOf(const QModelIndex& index)
{
    return qobject_cast<const PanelModel*>(index.model());
}

const PanelRow* rowAt(const QModelIndex& index)
{
    const PanelModel* model = modelOf(index);
    return model ? model->row(index.row()) : nullptr;
}

// Groups are identified by their title, so a header counts as closed until its exact title is in
// the model's set.
bool isExpanded(const QModelIndex& index)
{
    const PanelRow* row = rowAt(index);
    return row && modelOf(index)->expandedGroups().contains(row->title);
}

bool isGroup(const QModelIndex& index)
{
    const PanelRow* row = rowAt(index);
    return row && row->isGroup();
}

// A header row is drawn across the whole table whatever the order of the columns: each cell
// paints its slice of the full row.
QRect fullRowRect(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    if (!view)
        return option.rect;
    // The row spans all columns, or the viewport when the columns are narrower. Its left edge
    // moves with horizontal scrolling: at a header offset of 120 it lies at -120 in viewport
    // coordinates.
    const int width = qMax(view->horizontalHeader()->length(), view->viewport()->width());
    return QRect(-view->horizontalHeader()->offset(), option.rect.top(), width, option.rect.height());
}

QColor systemBlue()
{
    return QColor(0, 122, 255);
}

QColor faded(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

PanelItemDelegate::PanelItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// A 16 by 16 square, 6 from the left edge and centred in height: in a row 24 high it starts 4
// below the top. paintGroup repeats the 6 and the 16 to place its text, so they have to change
// together.
QRect PanelItemDelegate::toggleRect(const QRect& rowRect)
{
    return QRect(rowRect.left() + 6, rowRect.top() + (rowRect.height() - 16) / 2, 16, 16);
}

QString PanelItemDelegate::headerText(const QString& title, int count)
{
    return title + QStringLiteral("  (") +
           czechPlural(count, QStringLiteral("položka"), QStringLiteral("položky"),
                       QStringLiteral("položek")) +
           QLatin1Char(')');
}

void PanelItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    // Tested before the column, because a header row covers every column, the tags column
    // included.
    if (isGroup(index)) {
        paintGroup(painter, option, index);
        return;
    }
    if (PanelModel::columnAt(index.column()) == ColumnID::tags) {
        paintTags(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    // A name keeps its end (the extension) in sight; other texts are read from their start.
    opt.textElideMode =
        PanelModel::columnAt(index.column()) == ColumnID::name ? Qt::ElideMiddle : Qt::ElideRight;
    QStyledItemDelegate::paint(painter, opt, index);
}

bool PanelItemDelegate::isElided(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // Fills in the text, font and icon of this index, so that the measurement below is made on
    // what the cell really shows.
    initStyleOption(&opt, index);
    if (opt.text.isEmpty())
        return false;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // Qt's common style leaves this margin on both sides of an item's text, so it is taken off
    // twice: with a margin of 3, a text rectangle 100 wide holds 94 of text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return QFontMetrics(opt.font).horizontalAdvance(opt.text) > textRect.width() - 2 * margin;
}

void PanelItemDelegate::paintGroup(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const QRect rect = fullRowRect(option);
    const QPalette& palette = option.palette;
    painter->save();
    // Each cell draws the whole header, but only its own slice gets through the clip. Without it,
    // one cell would paint over its neighbours.
    painter->setClipRect(option.rect);
    painter->fillRect(rect, palette.color(QPalette::Window));
    painter->setPen(faded(palette.color(QPalette::Text), 0.12f));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    // The toggle: a blue disc with a white plus or minus.
    const PanelRow* row = rowAt(index);
    // `row` is not null here: paint calls this method only after isGroup has found the row.
    const bool isOpen = isExpanded(index);
    const QRectF disc = QRectF(toggleRect(rect)).adjusted(1, 1, -1, -1);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(systemBlue());
    painter->drawEllipse(disc);
    painter->setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = disc.center();
    painter->drawLine(QPointF(c.x() - 3.5, c.y()), QPointF(c.x() + 3.5, c.y()));
    // The horizontal stroke alone is the minus of an open group; the vertical one makes it the
    // plus of a closed group.
    if (!isOpen)
        painter->drawLine(QPointF(c.x(), c.y() - 3.5), QPointF(c.x(), c.y() + 3.5));

    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(palette.color(QPalette::Text));
    // The text starts 28 from the row's left edge, past the toggle and a gap, and stops 8 before
    // the right one: a row 300 wide gives it 264. The qMax keeps a very narrow row from giving a
    // negative width.
    const QRect textRect(rect.left() + 6 + 16 + 6, rect.top(), qMax(0, rect.width() - (6 + 16 + 6) - 8),
                         rect.height());
    const QString text =
        QFontMetrics(font).elidedText(headerText(row->title, row->count), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

void PanelItemDelegate::paintTags(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // Background and selection as for any cell, without text.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Has to follow initStyleOption, which would put the display text back.
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const PanelRow* row = rowAt(index);
    if (!row || !row->item || row->item->tags.isEmpty())
        return;

    const bool selected = option.state & QStyle::State_Selected;
    // The highlighted text colour differs between an active and an inactive window in some
    // palettes, so the group follows the cell's state.
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const QColor text = selected ? option.palette.color(group, QPalette::HighlightedText)
                                 : faded(option.palette.color(QPalette::Text), 0.62f);
    const QColor tertiary = faded(option.palette.color(QPalette::Text), 0.35f);
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);

    painter->save();
    painter->setFont(font);
    // This inset width is also the one given to fittedTagRuns, so the runs are fitted to the very
    // area they are drawn in.
    const QRect area = option.rect.adjusted(2, 0, -2, 0);
    painter->setClipRect(area);
    int x = area.left();
    for (const FinderTag::Run& run :
         fittedTagRuns(FinderTag::attributedString(row->item->tags), metrics, area.width())) {
        switch (run.style) {
        case FinderTag::Run::Style::dot:
            painter->setPen(run.color);
            break;
        case FinderTag::Run::Style::tertiaryDot:
            painter->setPen(tertiary);
            break;
        case FinderTag::Run::Style::name:
        case FinderTag::Run::Style::plain:
            painter->setPen(text);
            break;
        }
        const int width = metrics.horizontalAdvance(run.text);
        // The rectangle is one pixel wider than the measured text, so that rounding does not clip
        // the last glyph; `x` still moves by the measured width, as fittedTagRuns counted it.
        painter->drawText(QRect(x, area.top(), width + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          run.text);
        x += width;
    }
    painter->restore();
}

QList<FinderTag::Run> PanelItemDelegate::fittedTagRuns(const QList<FinderTag::Run>& runs,
                                                       const QFontMetrics& metrics, int width)
{
    int total = 0;
    for (const FinderTag::Run& run : runs)
        total += metrics.horizontalAdvance(run.text);
    // Tested first, because the loop below reserves room for the marker after each run and would
    // cut a list that fits exactly.
    if (total <= width)
        return runs;
    // What does not fit ends in "…", as any cut text does.
    const QString ellipsis = QStringLiteral("…");
    QList<FinderTag::Run> fitted;
    int x = 0;
    for (const FinderTag::Run& run : runs) {
        const int advance = metrics.horizontalAdvance(run.text);
        // A run is kept only if "…" still fits after it. With a width of 50, a marker of 8 and
        // three runs of 20, two are kept (20 + 20 + 8 = 48) and the third gets the remaining 10.
        // Since the total exceeds the width, some run always fails this test, so the result ends
        // in a cut one.
        if (x + advance + metrics.horizontalAdvance(ellipsis) <= width) {
            fitted.append(run);
            x += advance;
            continue;
        }
        FinderTag::Run cut = run;
        cut.style = FinderTag::Run::Style::plain;
        // A name is cut where it must; a dot gives way to the marker alone.
        cut.text = run.style == FinderTag::Run::Style::name
                       ? metrics.elidedText(run.text, Qt::ElideRight, width - x)
                       : ellipsis;
        // elidedText returns a name unchanged when it fits the rest of the width by itself. With
        // 30 left, a name of 28 and a marker of 8, the name would stay whole and hide that more
        // runs follow, so the marker replaces it.
        if (!cut.text.endsWith(ellipsis))
            cut.text = ellipsis;
        fitted.append(cut);
        break;
    }
    return fitted;
}

bool PanelItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress && isGroup(index)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            toggleRect(fullRowRect(option)).contains(mouse->position().toPoint())) {
            // Only the row number is reported; opening or closing the group is left to whoever
            // receives the signal. Returning true marks the press as handled.
            Q_EMIT toggleRequested(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool PanelItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && isGroup(index)) {
        if (toggleRect(fullRowRect(option)).contains(event->pos())) {
            const bool isOpen = isExpanded(index);
            QToolTip::showText(event->globalPos(), isOpen ? L(u"Sbalit") : L(u"Rozbalit"), view);
        } else {
            // Removes the toggle's tip once the mouse is elsewhere on the header. Every tool tip
            // event on a header ends here, so the base class shows none for it.
            QToolTip::hideText();
        }
        return true;
    }
    // A cut text shows whole in a tool tip (names and tags have their own).
    if (event->type() == QEvent::ToolTip && !index.data(Qt::ToolTipRole).isValid() &&
        isElided(option, index)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
